/*
 * Saves the protocol page's result listing as a rich text file and opens such a file back into the
 * page. The saved file starts with six fixed paragraphs built from the chooser's current name,
 * followed by the result lines. Opening checks the size first, then that the rich text reads
 * whole, then the first, second and third paragraphs, in that order. Only when every check passes
 * does ReadProtocolFile change state.protocolChooser and state.protocolResult, so a refused file
 * leaves the page as it was.
 */
#include "protocol/ProtocolDataFile.h"

#include "FileReplace.h"
#include "FrontEnd.h"
#include "core/AnalyzerState.h"
#include "files/AnalyzerFile.h"
#include "protocol/RichText.h"

#include <array>

namespace seiran {

namespace {

// The paragraph order must match the indexes the reader checks: 0 for the tool line, 1 for the
// version, 2 for the kind line and 4 for the definition name. The array size is
// kProtocolHeaderLines, so the list must name exactly that many lines.
std::array<ResultLine, kProtocolHeaderLines> headerLines(const QString& protocolName)
{
    const auto black = [](const QString& text) { return ResultLine{text, kListingBlack, {}}; };
    return {black(kSeiranHeader),
            black(kProtocolFileVersion),
            black(kProtocolDataFileLine),
            black(QStringLiteral("(プロトコルファイル)")),
            black(protocolName),
            black(QStringLiteral("(解析結果)"))};
}

QString paragraphText(const std::vector<ResultLine>& paragraphs, std::size_t index)
{
    // An index past the end gives an empty text, so a file with too few paragraphs reaches the
    // comparisons below without indexing out of range.
    return index < paragraphs.size() ? paragraphs[index].text : QString();
}

QString unreadableText(const QString& fileName, const QString& why)
{
    return QStringLiteral("ファイルを読み込めません。\n%1\n%2").arg(fileName, why);
}

} // namespace

QByteArray ProtocolDataFileBytes(const ResultDocument& result, const QString& protocolName)
{
    const auto head = headerLines(protocolName);
    return WriteRichText(head, result.lines());
}

bool WriteProtocolFile(AnalyzerState& state, const QString& fileName)
{
    // When the page has not set currentName, the fifth paragraph is written empty.
    const QString name = state.protocolChooser.currentName ? state.protocolChooser.currentName() : QString();
    // The whole file is built in memory before replaceFileContents is called.
    const TextFileError error = replaceFileContents(fileName, ProtocolDataFileBytes(state.protocolResult, name));
    if (!error.ok()) {
        state.frontEnd().showError(writeFailureText(error));
        return false;
    }
    return true;
}

OpenResult OpenProtocolDataFileBytes(AnalyzerState& state, QByteArrayView bytes, const QString& fileName)
{
    // The size is checked before ReadRichText, so an oversized file is never parsed.
    if (bytes.size() > kLargestDataFile) {
        state.frontEnd().showError(unreadableText(
            fileName, QStringLiteral("ファイルが大きすぎます（%1バイト、読み込めるのは%2バイトまで）。").arg(bytes.size()).arg(kLargestDataFile)));
        return {};
    }
    RichTextReadResult read = ReadRichText(bytes);
    // A file that was not read whole is refused: half a listing must not pass for the saved one.
    if (!read.ok()) {
        state.frontEnd().showError(unreadableText(fileName, RichTextErrorText(read.error)));
        return {};
    }
    const std::vector<ResultLine>& lines = read.paragraphs;
    // The first failing check decides the message. These refusals go to the log, while rich text
    // that cannot be read goes to the error box.
    if (paragraphText(lines, 0) != kSeiranHeader) {
        state.log.AddMessage(QStringLiteral("セイランのファイルではありません。"));
        return {};
    }
    const QString version = paragraphText(lines, 1);
    if (!IsAcceptedDataFileVersion(version)) {
        state.log.AddMessage(QStringLiteral("セイランのバージョンが異なります。"));
        state.log.AddMessage(QStringLiteral("読み込もうとしたバージョンは ") + version + QStringLiteral(" です。"));
        return {};
    }
    if (paragraphText(lines, 2) != kProtocolDataFileLine) {
        state.log.AddMessage(QStringLiteral("プロトコルのページでは、ﾌﾟﾛﾄｺﾙｱﾅﾗｲｻﾞのファイル(.ptd)を開いてください。"));
        return {};
    }
    // read.paragraphs is moved here, so `lines`, which refers to it, must not be used after this
    // call.
    ReadProtocolFile(state, std::move(read.paragraphs));
    state.log.AddMessage(QStringLiteral("データファイルを開きました。"));
    OpenResult result;
    result.loaded = true;
    return result;
}

void ReadProtocolFile(AnalyzerState& state, std::vector<ResultLine>&& paragraphs)
{
    // A file cut short after its kind line names no definition; the chooser then stays as it is
    // rather than being set to an empty name.
    if (paragraphs.size() > 4 && state.protocolChooser.choose)
        state.protocolChooser.choose(paragraphs[4].text);
    // Example: a file of 4 paragraphs gives header = 4, so everything is erased and the listing
    // becomes empty.
    const auto header = std::min(paragraphs.size(), std::size_t(kProtocolHeaderLines));
    paragraphs.erase(paragraphs.begin(), paragraphs.begin() + std::ptrdiff_t(header));
    state.protocolResult.replace(std::move(paragraphs));
}

} // namespace seiran
