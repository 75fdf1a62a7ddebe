#pragma once

#include "files/DataFile.h"
#include "protocol/ResultDocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>
#include <vector>

namespace seiran {

class AnalyzerState;

// The protocol data file keeps the protocol page's result listing as Rich Text Format, headed by
// six black paragraphs: "[セイラン]", "(Ver 3.3)", "(プロトコルアナライザデータファイル)",
// "(プロトコルファイル)", the definition chosen when it was saved, "(解析結果)". Read as plain
// lines it therefore passes the same header and version checks as every other data file.

// The data file needs two things of the protocol page's definition chooser, which owns them: the
// name it shows (written into the header) and choosing a name again, with the protocol change
// that loads that definition (when a file is opened). The page sets both at start; unset, the
// name is empty and choosing does nothing.
struct ProtocolChooserLink {
    std::function<QString()> currentName;
    std::function<void(const QString&)> choose;
};

inline constexpr int kProtocolHeaderLines = 6;
inline const QString kProtocolFileVersion = QStringLiteral("(Ver 3.3)");
inline const QString kProtocolDataFileLine = QStringLiteral("(プロトコルアナライザデータファイル)");

// The whole file for `result` and the definition name `protocolName`.
QByteArray ProtocolDataFileBytes(const ResultDocument& result, const QString& protocolName);

// Writes the protocol page's listing to fileName, replacing the file in one step. False, with
// the error box shown, when it could not be written (the old file is then unchanged).
bool WriteProtocolFile(AnalyzerState& state, const QString& fileName);

// Opens the bytes of a protocol data file into the protocol page, with the data file checks and
// their messages; a file that is not readable rich text shows the error box. On any refusal the
// page is unchanged.
OpenResult OpenProtocolDataFileBytes(AnalyzerState& state, QByteArrayView bytes, const QString& fileName);

// Restores the protocol page from the paragraphs of a checked file: the definition named in its
// fifth paragraph is chosen, and the paragraphs after the header become the listing.
void ReadProtocolFile(AnalyzerState& state, std::vector<ResultLine>&& paragraphs);

} // namespace seiran
