#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <array>

namespace seiran {

// A protocol definition (".ptc") is a CP932 text: "[セイラン]", a version line, the global section
// "(全体設定)" with its item count and items, and up to ten part sections "(パートk 設定)" of five
// items each, followed by the part's script lines. This file holds the text rules; the page
// operations on the program state are in ProtocolPage.h.

inline const QString kPtcHeader = QStringLiteral("[セイラン]");
inline const QString kPtcVersion52 = QStringLiteral("(Ver 5.2)");
inline const QString kPtcVersion33 = QStringLiteral("(Ver 3.3)");
inline const QString kPtcGlobalHeader = QStringLiteral("(全体設定)");

inline constexpr int kMaxParts = 10;
inline constexpr int kPartItemCount = 5;
inline constexpr int kProtocolGridRows = 66; // row 0 is the header
inline constexpr int kProtocolGridColumns = 3;
inline constexpr int kLastProtocolGridRow = kProtocolGridRows - 1;

// One item line split by the reading rules: the name is the text before the first "=", the value
// one word, the memo the text after "//".
struct ItemLine {
    QString name;
    QString value;
    QString memo;
};
ItemLine parseItemLine(QStringView line);
// name + "= " + value, and TAB + "// " + memo when there is a memo.
QString formatItemLine(const QString& name, const QString& value, const QString& memo);

// "(パートk 設定)".
QString partHeader(int part);
// The five item names of a part, in file order.
const std::array<QString, kPartItemCount>& partItemNames();

// Channel items hold channel numbers counted from 1 in the file and in the display origin (0 or
// 1) in the grid. Empty values stay empty; see the .cpp for texts that are no numbers.
bool isChannelItem(const QString& name);
QString channelToShown(const QString& stored, int origin);
QString channelToStored(const QString& shown, int origin);

// The settings grid sgrProtocol: 66 rows of 3 columns (item, setting, value/memo).
struct ProtocolGrid {
    std::array<std::array<QString, kProtocolGridColumns>, kProtocolGridRows> cells{};

    QString& at(int column, int row) { return cells[std::size_t(row)][std::size_t(column)]; }
    const QString& at(int column, int row) const { return cells[std::size_t(row)][std::size_t(column)]; }
    void clearBody(); // columns 0-2 of rows 1 to 65
    void setHeader(); // "項目", "設定", "値／メモ"
};

// Why a definition text could not be shown in the grid.
enum class DefinitionError {
    None,
    NotSeiranFile,     // first line
    WrongVersion,      // second line
    NoGlobalHeader,    // no "(全体設定)"
    BadItemCount,      // count 0, no number, beyond the file or the grid
    PartsDoNotFit,     // the part rows run past the last grid row
    PartLinesMissing,  // a part header too near the end of the file for its five items
};
QString definitionErrorText(DefinitionError error, int part = 0);

// What loading a definition text into the grid found.
struct DefinitionLoad {
    DefinitionError error = DefinitionError::None;
    int failedPart = 0;       // PartLinesMissing: the part
    int globalItemCount = 0;  // GlobalItemCount as read (even when the load failed on it)
    int partCount = 0;
    QString communicationType; // the last global value containing "同期" or "I2C"
    bool converted = false;    // a "(Ver 3.3)" text was converted to "(Ver 5.2)"
    QStringList ignoredHeaders; // part headers beyond part 10 ("(パート11 設定)")
    bool ok() const { return error == DefinitionError::None; }
};

// Loads the grid from the text. On failure the grid is left as it was. A "(Ver 3.3)" text is
// converted in place: the new item "解析終了点" is inserted, the part sections move down by one
// line with their script lines and the grid is written back, so that saving the text writes the
// current version.
DefinitionLoad loadGridFromText(QStringList& text, ProtocolGrid& grid, int origin);

// Writes the grid's global and part rows back into their lines, in place. The text keeps its
// number of lines and its script lines. When a line to write is missing (no "(全体設定)", a
// missing part header, a text too short) nothing at all is written and the result is false.
bool writeGridToText(const ProtocolGrid& grid, int globalItemCount, int partCount, int origin, QStringList& text);

// The definition file's bytes as lines (CP932, CR LF). False when the bytes are no CP932 text;
// *badLine is then the 0-based line of the first bad byte.
bool decodeDefinitionBytes(QByteArrayView bytes, QStringList& lines, int* badLine = nullptr);

// The index of the line that equals `line`, or -1.
int findLine(const QStringList& text, const QString& line);

} // namespace seiran
