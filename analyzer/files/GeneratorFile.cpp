/*
 * Writes a generator page's pattern to a file in one of three forms, chosen by the file name: the
 * native line-per-cell generator form, a Memory Initialization File, or a spreadsheet list of
 * hexadecimal words. All three take the same played cells through playedWords, so they agree on
 * which cells are written and how bits map to channels. WriteGeneratorFile picks the builder and
 * writes the lines as CP932. RefuseGeneratorSave is the gate the File menu checks before either
 * save path on a generator page.
 */
#include "files/GeneratorFile.h"

#include "Cp932Text.h"
#include "FileReplace.h"
#include "FrontEnd.h"
#include "core/AnalyzerState.h"
#include "files/AnalyzerFile.h"
#include "generator/GeneratorCells.h"
#include "generator/PatternLoad.h"
#include "view/Pages.h"

#include <algorithm>
#include <vector>

namespace seiran {

namespace {

constexpr int kFileChannels = 16; // name, selection and cell sections are always this wide
// Cells per MIF content row; each row is prefixed by the address of its first cell.
constexpr int kMifRowCells = 16;

QString num(int v) { return QString::number(v); }

// Zero-padded upper-case hexadecimal, e.g. v = 0xAB with 4 digits gives "00AB"; a wider value is
// not cut to digits.
QString hexWord(std::uint32_t v, int digits)
{
    return QStringLiteral("%1").arg(v, digits, 16, QLatin1Char('0')).toUpper();
}

int channelsOf(const PageState& p) { return std::clamp(p.channelCount, 0, kFileChannels); }
// Played cells are GenDataCount limited to the page depth, e.g. GenDataCount 300 with dataCount
// 256 gives 256; a negative count gives 0.
int playedCells(const PageState& p) { return std::clamp(p.GenDataCount, 0, std::clamp(p.dataCount, 0, kMaxSamples)); }

// The cell words of the played cells, gathered a 64-cell word of each channel at a time.
std::vector<std::uint32_t> playedWords(const PageState& p)
{
    std::vector<std::uint32_t> words(std::size_t(playedCells(p)));
    GatherCellWords(p, 0, words);
    return words;
}

// Hexadecimal digits of a cell word: one a group of four channels.
int wordDigits(const PageState& p) { return std::max(1, (channelsOf(p) + 3) / 4); }

} // namespace

bool IsMifName(const QString& fileName)
{
    return fileName.endsWith(QStringLiteral(".mif")) || fileName.endsWith(QStringLiteral(".MIF"));
}

QStringList BuildGeneratorLines(const AnalyzerState& state, int page, QStringList out)
{
    const PageState& p = state.pages[std::size_t(page)];
    // Module slots below kFirstBuiltInSlot are user modules, which switches the kind and
    // clock-period labels.
    const bool user = p.PageModule < kFirstBuiltInSlot;
    const int n = channelsOf(p);
    const int depth = std::clamp(p.dataCount, 0, kMaxSamples);
    out << kGeneratorFileLine << (user ? QStringLiteral("(ユーザー)") : QStringLiteral("(本体)"));
    out << (user ? QStringLiteral("(ユーザー信号発生クロック周期)") : QStringLiteral("(本体信号発生クロック周期)"))
        << num(state.pageClockPeriod(page));
    // The raw channel count is written here, while the name, selection and cell sections use the
    // clamped count n.
    out << QStringLiteral("(チャンネル数)") << num(p.channelCount);
    out << QStringLiteral("(データ数)") << num(p.dataCount);
    out << QStringLiteral("(セル選択時間)") << p.GenSelectTimeText;
    out << QStringLiteral("(発生間隔)") << num(p.intervalIndex);
    out << QStringLiteral("(発生時間)") << p.GenTimeText;
    out << QStringLiteral("(発生データ数)") << num(p.GenDataCount);
    out << QStringLiteral("(発生回数)") << p.runModeText;
    out << QStringLiteral("(ズーム)") << QString::number(p.zoomFactor, 'f', 6);
    out << QStringLiteral("(発生範囲)") << p.GenStartText << p.GenEndText;
    out << QStringLiteral("(発生範囲アドレス)") << num(p.GenStartCell) << num(p.GenEndCell);
    out << QStringLiteral("(信号名)");
    // Always 16 entries, blank past n, so the later sections stay at the fixed offsets the reader
    // expects.
    for (int c = 0; c < kFileChannels; ++c)
        out << (c < n ? p.signalName[std::size_t(c)] : QString());
    out << QStringLiteral("(チャンネルの選択状態)");
    for (int c = 0; c < kFileChannels; ++c)
        out << (c < n && p.channelSelected[std::size_t(c)] ? QStringLiteral("1") : QStringLiteral("0"));
    out << QStringLiteral("(データ)");

    const std::vector<std::uint32_t> words = playedWords(p);
    out.reserve(out.size() + depth);
    // One buffer is reused; every character is rewritten on each cell, so nothing leaks from the
    // previous line.
    QString line(kFileChannels, QLatin1Char('0'));
    for (const std::uint32_t w : words) {
        for (int c = 0; c < kFileChannels; ++c)
            line[c] = c < n && ((w >> unsigned(c)) & 1U) ? QLatin1Char('1') : QLatin1Char('0');
        out << line;
    }
    const QString zeros(kFileChannels, QLatin1Char('0'));
    // Cells past the played ones up to depth are written as zeros, so the data section has depth
    // lines.
    for (int j = int(words.size()); j < depth; ++j)
        out << zeros;
    return out;
}

QStringList BuildMifLines(const PageState& p)
{
    QStringList out;
    // Any channel count other than 8 is written as 16 bits wide.
    out << (p.channelCount == 8 ? QStringLiteral("WIDTH = 8;") : QStringLiteral("WIDTH = 16;"));
    const int cells = playedCells(p);
    if (cells == 32 || cells == 64 || cells == 128 || cells == 256)
        out << QStringLiteral("DEPTH = %1;").arg(cells);
    out << QStringLiteral("ADDRESS_RADIX = HEX;") << QStringLiteral("DATA_RADIX = HEX;") << QStringLiteral("CONTENT BEGIN");
    const std::vector<std::uint32_t> words = playedWords(p);
    const int digits = wordDigits(p);
    // Integer division: 40 played cells give 2 rows, covering cells 0 to 31.
    const int rows = cells / kMifRowCells;
    out.reserve(out.size() + rows + 1);
    for (int r = 0; r < rows; ++r) {
        // Row r starts at cell r * 16, so row 3 begins "30 :".
        QString line = hexWord(std::uint32_t(r * kMifRowCells), 2) + QStringLiteral(" :");
        for (int k = 0; k < kMifRowCells; ++k)
            line += QLatin1Char(' ') + hexWord(words[std::size_t(r * kMifRowCells + k)], digits);
        out << line + QLatin1Char(';');
    }
    out << QStringLiteral("END;");
    return out;
}

QStringList BuildGeneratorCsvLines(const PageState& p)
{
    QStringList out;
    const int digits = wordDigits(p);
    for (const std::uint32_t w : playedWords(p))
        out << hexWord(w, digits);
    return out;
}

bool WriteGeneratorFile(AnalyzerState& state, int page, const QStringList& lines, const QString& fileName)
{
    const PageState& p = state.pages[std::size_t(page)];
    // The ".mif" test comes first; a name matching neither form gets the native form after the
    // caller's lines.
    const QStringList out = IsMifName(fileName) ? BuildMifLines(p)
                          : IsSpreadsheetName(fileName) ? BuildGeneratorCsvLines(p)
                                                        : BuildGeneratorLines(state, page, lines);
    const TextFileError error = writeCp932Lines(fileName, out);
    if (!error.ok()) {
        // The error box is the only report of a failed write; the caller sees only false.
        state.frontEnd().showError(writeFailureText(error));
        return false;
    }
    return true;
}

bool RefuseGeneratorSave(AnalyzerState& state, int page)
{
    // Only large generator pages refuse; every other page returns false, which lets the save go
    // on.
    if (!IsLargeGeneratorPage(page, state.pages[std::size_t(page)]))
        return false;
    state.log.AddMessage(QStringLiteral("信号発生のこのモードでの保存はできません。"));
    return true;
}

} // namespace seiran
