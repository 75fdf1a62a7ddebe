/*
 * Opens a generator data file on a generator page, optionally selects channels, and prints the
 * page, its pattern and the selection. It reports data the file could not fill or the page could
 * not keep, then saves with --save and writes a picture when one is asked for. The page option is
 * checked before start-up and again against the mode's page count after it; from start-up on,
 * every return closes the program. The selection, printing and saving helpers are also used by
 * `generate`.
 */
#include "GeneratorFileCommand.h"

#include "PictureCommand.h"

#include "CliOptions.h"
#include "core/AnalyzerState.h"
#include "files/DataFile.h"
#include "generator/ChannelNumbers.h"
#include "generator/GeneratorCells.h"
#include "setup/StartUp.h"
#include "view/Pages.h"

#include <QCommandLineParser>
#include <QStringList>

#include <cstdio>
#include <cstdlib>

namespace seiran::cli {

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

void complain(const QString& text) { std::fprintf(stderr, "seiran-cli: %s\n", text.toUtf8().constData()); }

// The page and its pattern as `generate` prints them: the first 32 played cells of each channel
// and the transitions over all of them.
void printGeneratorPage(const AnalyzerState& state, int page)
{
    const PageState& p = state.pages[std::size_t(page)];
    // The played count is clamped to the page depth, and the depth to 0..kMaxSamples, so the loop
    // never reads past the bit planes.
    const int cells = std::clamp(p.GenDataCount, 0, std::clamp(p.dataCount, 0, kMaxSamples));
    std::printf("generator page=%d channels=%d depth=%d cells=%d interval=%s times=%s\n", page, p.channelCount,
                p.dataCount, cells, state.intervalText(page).toUtf8().constData(), p.runModeText.toUtf8().constData());
    for (int c = 0; c < p.channelCount; ++c) {
        QString head;
        int transitions = 0;
        for (int n = 0; n < cells; ++n) {
            const bool level = p.sampleBits.level(c, n);
            if (n < 32)
                head += level ? QLatin1Char('1') : QLatin1Char('0');
            // Transitions count over every played cell, while the pattern text shows only the
            // first 32.
            transitions += n > 0 && level != p.sampleBits.level(c, n - 1);
        }
        // Names are a row's: on a cell page one a channel, on a large page a bus may take several.
        const QString name = IsCellPage(page, p) ? QStringLiteral(" name=") + p.signalName[std::size_t(c)] : QString();
        std::printf("CH%d%s pattern=%s%s transitions=%d\n", c + state.settings.channelOrigin, name.toUtf8().constData(),
                    head.toUtf8().constData(), cells > 32 ? "..." : "", transitions);
    }
}

} // namespace

bool opensGeneratorPage(const QCommandLineParser& parser, const QString& fileName)
{
    // With --page, only a number from 0 to kProtocolPage that is a generator page counts. Without
    // it the extension decides, and only ".gen" or ".GEN" match.
    if (parser.isSet(QStringLiteral("page"))) {
        const std::optional<int> page = parseBoundedInt(parser.value(QStringLiteral("page")), 0, kProtocolPage);
        return page && IsGeneratorPage(*page);
    }
    return fileName.endsWith(QStringLiteral(".gen")) || fileName.endsWith(QStringLiteral(".GEN"));
}

int runOpenGenerator(AnalyzerState& state, const QString& mode, const QString& fileName,
                     const QCommandLineParser& parser,
                     const std::function<int(AnalyzerState&, const QString& mode)>& startUp)
{
    int page = kFirstGeneratorPage;
    if (parser.isSet(QStringLiteral("page"))) {
        // Here only the fixed generator range is checked; the mode's own page count is checked
        // after start-up.
        const std::optional<int> asked = parseBoundedInt(parser.value(QStringLiteral("page")), kFirstGeneratorPage,
                                                         kFirstGeneratorPage + kGeneratorPageCount - 1);
        if (!asked) {
            complain(QStringLiteral("a generator file opens on a generator page, 4 to 7"));
            return kUsage;
        }
        page = *asked;
    }
    // Read before start-up because a refused list exits the process at once, before anything is
    // started.
    const std::optional<std::vector<int>> selection = channelSelectionOption(parser);
    const auto finish = [&](int status) {
        CloseProgram(state);
        return status;
    };
    if (const int status = startUp(state, mode); status != 0)
        return finish(status);
    if (page >= kFirstGeneratorPage + state.instrument.GeneratorPageCount) {
        complain(QStringLiteral("page %1 has no generator module in this mode (%2 generator pages from page 4)")
                     .arg(page)
                     .arg(state.instrument.GeneratorPageCount));
        return finish(kUsage);
    }
    state.controls.currentPage = page;
    const OpenResult opened = OpenDataFile(state, page, fileName);
    // An OpenResult converts to false when the file was not opened.
    if (!opened)
        return finish(kFailed); // the log or the error box says why
    if (selection && !applyChannelSelection(state, page, *selection))
        return finish(kUsage);
    printGeneratorPage(state, page);
    printChannelSelection(state, page);
    QStringList why;
    // Missing or dropped data is reported after the page is printed and saved, but makes the exit
    // status 1.
    if (opened.missing > 0)
        why << QStringLiteral("the file ends early: %1 cells it announces are missing").arg(opened.missing);
    if (opened.channelsDropped)
        why << QStringLiteral("the file has more channels than the page's %1").arg(state.pages[std::size_t(page)].channelCount);
    if (opened.samplesDropped)
        why << QStringLiteral("the file holds more cells than the page keeps");
    for (const QString& line : why)
        complain(line);
    const bool saved = saveGeneratorPage(state, page, parser);
    const PictureRequestOptions picture = pictureOptions(parser);
    // A picture is written only when a picture file is named.
    const bool pictured = picture.file.isEmpty() || WritePicture(state, page, picture) == 0;
    return finish(why.isEmpty() && saved && pictured ? 0 : kFailed);
}

std::optional<std::vector<int>> channelSelectionOption(const QCommandLineParser& parser)
{
    if (!parser.isSet(QStringLiteral("select-channels")))
        return std::nullopt;
    const QString text = parser.value(QStringLiteral("select-channels"));
    std::vector<int> numbers;
    // "none" gives an empty list, which selects no channel; an absent option gives nullopt, which
    // leaves the selection alone. Numbers are as the page shows them, 0 to kMaxChannels, and are
    // checked against the page only when applied. An empty item such as "2,,5" exits with status
    // 2.
    if (text == QLatin1String("none"))
        return numbers;
    for (const QString& item : text.split(QLatin1Char(','))) {
        const std::optional<int> n = parseBoundedInt(item.trimmed(), 0, kMaxChannels);
        if (!n) {
            complain(QStringLiteral("--select-channels takes channel numbers separated by commas (2,5), or none; not '%1'").arg(text));
            std::exit(kUsage);
        }
        numbers.push_back(*n);
    }
    return numbers;
}

bool applyChannelSelection(AnalyzerState& state, int page, const std::vector<int>& numbers)
{
    const int origin = state.settings.channelOrigin;
    std::vector<int> channels;
    // Numbers shown from channelOrigin become 0-based indices: with origin 1, "2,5" becomes 1 and
    // 4.
    for (int n : numbers)
        channels.push_back(n - origin);
    if (SelectGeneratorChannels(state, page, channels))
        return true;
    const int count = state.pages[std::size_t(page)].channelCount;
    complain(QStringLiteral("--select-channels: the page has channels %1 to %2").arg(origin).arg(origin + count - 1));
    return false;
}

void printChannelSelection(const AnalyzerState& state, int page)
{
    QStringList numbers;
    for (int c : SelectedGeneratorChannels(state, page))
        numbers << QString::number(c + state.settings.channelOrigin);
    std::printf("channels selected=%s\n", numbers.isEmpty() ? "none" : numbers.join(QLatin1Char(',')).toUtf8().constData());
}

bool saveGeneratorPage(AnalyzerState& state, int page, const QCommandLineParser& parser)
{
    // Without --save, or with an empty value, nothing is written and the result is true.
    const QString file = parser.value(QStringLiteral("save"));
    if (file.isEmpty())
        return true;
    if (!SaveDataFile(state, page, file)) {
        complain(QStringLiteral("%1 was not written").arg(file));
        return false;
    }
    return true;
}

} // namespace seiran::cli
