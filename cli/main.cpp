// seiran-cli: the analyzer core without a window, for scripts and tests. Log lines are printed as
// UTF-8, one per line, as they are written.

#include "CliFrontEnd.h"
#include "CliOptions.h"
#include "BusOption.h"
#include "DecodeCommand.h"
#include "SigrokCommand.h"
#include "ExportCommand.h"
#include "FileFit.h"
#include "FindOption.h"
#include "GenerateCommand.h"
#include "GeneratorFileCommand.h"
#include "HoverOption.h"
#include "PictureCommand.h"
#include "RemoteOption.h"
#include "SelftestCommand.h"
#include "LibusbPath.h"
#include "WallClockPacing.h"
#include "ManualClock.h"
#include "ProductVersion.h"
#include "SimFaults.h"
#include "SimulatedInstrument.h"
#include "capture/CaptureSettings.h"
#include "capture/RunControl.h"
#include "core/AnalyzerState.h"
#include "core/Timers.h"
#include "cursor/Measurement.h"
#include "files/DataFile.h"
#include "render/Navigation.h"
#include "setup/ConfigurationDownload.h"
#include "setup/HardwareModes.h"
#include "setup/OfflinePage.h"
#include "setup/StartUp.h"
#include "view/PageLists.h"
#include "view/PageTime.h"
#include "view/Pages.h"
#include "view/TimeText.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <algorithm>
#include <bit>
#include <cstdio>
#include <unistd.h>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <utility>
#include <string>

using namespace seiran;

namespace {

// The log line with which start-up and a mode change end when the hardware check passed.
// startUpInMode compares the last log line with it, so any other last line counts as a failed
// check.
const QString kHardwareOk = QStringLiteral("ハードウェアは正常です。");

// A DeviceType number or a model name such as "TK-C4"; 0 when it names no simulated model.
int parseModel(const QString& text)
{
    // A number is taken as the device type only from 1 to 13: "14" gives 0 and is not looked up as
    // a model name. Text that is not a number goes to deviceTypeOfModel.
    bool ok = false;
    const int type = text.toInt(&ok);
    if (ok)
        return type >= 1 && type <= 13 ? type : 0;
    return deviceTypeOfModel(text);
}

// The first property that matches names the kind. On a generator page the range mode comes before
// size, and a page of 32000 or more data is large. On an analyzer page, compressed comes before
// sampling enable, which comes before edge sampling; a page with none of them is bit planes.
QString pageKind(const AnalyzerState& state, int page)
{
    const PageState& p = state.pages[std::size_t(page)];
    const ModuleInfo& m = state.instrument.module(p.PageModule);
    if (IsGeneratorPage(page)) {
        if (m.ModuleRangeMode)
            return QStringLiteral("range page");
        return p.dataCount >= 32000 ? QStringLiteral("generator large page") : QStringLiteral("generator cell page");
    }
    if (m.ModuleCompressed)
        return QStringLiteral("compressed");
    if (m.ModuleSamplingEnable)
        return QStringLiteral("sampling enable");
    if (m.ModuleEdgeSampling)
        return QStringLiteral("edge sampling");
    return QStringLiteral("bit planes");
}

void printPages(const AnalyzerState& state)
{
    // Only pages below kProtocolPage whose tab is visible are printed, one line each, with the
    // module slot, the counts and the kind.
    for (int page = 0; page < kProtocolPage; ++page) {
        if (!state.controls.pageTabVisible[std::size_t(page)])
            continue;
        const PageState& p = state.pages[std::size_t(page)];
        std::printf("%d %s slot=%d channels=%d data=%d kind=%s\n", page, PageCaption(page).toUtf8().constData(),
                    p.PageModule, p.channelCount, p.dataCount, pageKind(state, page).toUtf8().constData());
    }
}

// Start-up, then the mode of --mode as the hardware dialog applies it; true when the hardware
// check of the last of them passed.
// "auto" (open only) leaves the mode to the file.
const QString kAutoMode = QStringLiteral("auto");

// Exit statuses: 0 done, 1 the instrument, the file or the capture failed, 2 the command line
// asked for something that does not exist.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Start-up, then the mode of --mode as the hardware dialog applies it: 0 when the hardware check
// of the last of them passed, else the exit status.
int startUpInMode(AnalyzerState& state, const QString& mode)
{
    // Start-up is judged by its log alone: anything but kHardwareOk as the last line fails with
    // status 1.
    RunStartUp(state);
    if (state.log.lastLine() != kHardwareOk)
        return kFailed;
    // An empty mode keeps the mode that start-up chose. So does auto, which runOpen resolves later
    // against the file.
    if (mode.isEmpty() || mode == kAutoMode)
        return 0;
    const QStringList modes = hardwareModes(state.device.DeviceType);
    // The mode must match an entry of the model's list exactly. An empty list means the model has
    // a single fixed mode, so any --mode is refused with status 2.
    if (!modes.contains(mode)) {
        std::fprintf(stderr, "seiran-cli: %s has no hardware mode '%s'; its modes: %s\n",
                     modelName(state.device.DeviceType).toUtf8().constData(), mode.toUtf8().constData(),
                     modes.isEmpty() ? "none (the mode is fixed)" : modes.join(QStringLiteral(" | ")).toUtf8().constData());
        return kUsage;
    }
    ChangeHardwareMode(state, mode);
    // The mode change is judged like start-up, by whether it leaves kHardwareOk as the last log
    // line.
    return state.log.lastLine() == kHardwareOk ? 0 : kFailed;
}

int runInfo(AnalyzerState& state, const QString& mode)
{
    const int status = startUpInMode(state, mode);
    // The pages are printed after a failed hardware check (status 1) as well, but not after a
    // usage error. The program is closed on every path.
    if (status != kUsage)
        printPages(state);
    CloseProgram(state);
    return status;
}

// The defaults mean "not asked": empty texts leave a setting as the page has it, -1 leaves
// stopAfterMs and measureChannel unused, and no cursors leaves the page's own.
struct CaptureOptions {
    int page = 0;
    QString interval;
    QStringList triggers; // "CH=COND"
    QString position;
    QString runMode;
    int stopAfterMs = -1;
    QString saveFile; // written after the capture or the open: ".ana", or ".csv" by its ending
    int measureChannel = -1; // --measure: the channel number (from the origin) of the A-B readout
    std::optional<std::pair<int, int>> cursors; // --cursors: A and B in samples from the trigger
};

// Transitions of one channel and the sample index of the first, over the page's capture.
struct ChannelActivity {
    // transitions counts the level changes. first stays -1 when the channel never changes.
    long long transitions = 0;
    long long first = -1;
};

// Set bits of a word, counted in the word itself: without a population-count instruction in the
// baseline instruction set, std::popcount is a library call per word.
int setBits(std::uint64_t x)
{
    // Each 2-bit pair first holds its own count, then each 4-bit group, then each byte. The
    // multiply adds all eight byte counts into the top byte, and the shift reads it out. Example x
    // = 0b1011: the first step gives 0b0110 (pair counts 1 and 2), the second gives 0b0011, so the
    // result is 3.
    x -= (x >> 1U) & 0x5555555555555555ULL;
    x = (x & 0x3333333333333333ULL) + ((x >> 2U) & 0x3333333333333333ULL);
    x = (x + (x >> 4U)) & 0x0F0F0F0F0F0F0F0FULL;
    return int((x * 0x0101010101010101ULL) >> 56U);
}

ChannelActivity activityOf(const PageState& p, int channel)
{
    ChannelActivity a;
    // A compressed page holds one level per record. A transition is therefore a level change
    // between two neighbouring records, and it happens at the start of the later record.
    if (p.compressed) {
        const RecordListView records = p.displayRecords();
        for (int i = 1; i < records.count(); ++i) {
            if (records.level(channel, i) == records.level(channel, i - 1))
                continue;
            // The post-increment sets first only at the first change.
            if (a.transitions++ == 0)
                a.first = records.start(i);
        }
        return a;
    }
    // A word at a time: bit j of `changes` is set where sample j differs from sample j − 1.
    const auto words = p.sampleBits.words(channel);
    // The clamp keeps a negative dataCount from reading anything and keeps the loop within
    // kMaxSamples bits.
    const int count = std::clamp(p.dataCount, 0, kMaxSamples);
    for (int w = 0; w * 64 < count; ++w) {
        const std::uint64_t now = words[std::size_t(w)];
        // before is the sample just below bit 0: bit 63 of the previous word, or for the first
        // word bit 0 itself, so sample 0 is compared with itself and never counts as a change.
        const std::uint64_t before = w > 0 ? words[std::size_t(w - 1)] >> 63U : now & 1U;
        // Example for the first word: samples 1 and 2 high gives now = 0b0110 and before = 0. now
        // << 1 = 0b1100, and 0b0110 ^ 0b1100 = 0b1010, so there are changes at samples 1 (rise)
        // and 3 (fall).
        std::uint64_t changes = now ^ ((now << 1U) | before);
        // The bits past the last sample of a short final word are masked off. Example: count 100
        // gives the second word 36 valid bits, so only its low 36 bits are kept.
        if (count - w * 64 < 64)
            changes &= (std::uint64_t(1) << unsigned(count - w * 64)) - 1;
        // The first change is the lowest set bit of the first word that has any change.
        if (changes != 0 && a.transitions == 0)
            a.first = w * 64 + std::countr_zero(changes);
        a.transitions += setBits(changes);
    }
    return a;
}

void printCaptureSummary(const AnalyzerState& state, int page)
{
    const PageState& p = state.pages[std::size_t(page)];
    const QString interval = state.intervalText(page);
    // The interval's length, read from its text, turns a sample index into a time in SampleTime
    // below.
    const double step = ParseTimeText(interval);
    // A page without data prints only its number and interval, with no channel lines.
    if (!p.hasData) {
        std::printf("page=%d no data interval=%s\n", page, interval.toUtf8().constData());
        return;
    }
    // A compressed page reports its record count beside the sample count and its own trigger
    // sample. Other pages report dataCount and triggerPosition.
    if (p.compressed)
        std::printf("page=%d records=%d samples=%d trigger=%d interval=%s\n", page, p.recCount, p.sampleCount,
                    p.recTriggerSample, interval.toUtf8().constData());
    else
        std::printf("page=%d samples=%d trigger=%d interval=%s\n", page, p.dataCount, p.triggerPosition,
                    interval.toUtf8().constData());
    for (int c = 0; c < p.channelCount; ++c) {
        const ChannelActivity a = activityOf(p, c);
        // "-" stands for a channel without transitions. Otherwise the time of the first transition
        // is formatted in the interval's units.
        const QString first = a.first < 0 ? QStringLiteral("-") : FormatTimeText(interval, SampleTime(p, a.first, step));
        // Channel numbers are printed from the settings' channel-number origin, as the user gives
        // them to --measure and --trigger.
        std::printf("CH%d transitions=%lld first=%s\n", c + state.settings.channelOrigin, a.transitions,
                    first.toUtf8().constData());
    }
}

// The A-B readout of the window for one channel, with cursors A and B placed first when asked;
// false when the channel is not on the page.
bool printMeasurement(AnalyzerState& state, int page, const CaptureOptions& options)
{
    // With neither option, nothing is printed and the call counts as done.
    if (options.measureChannel < 0 && !options.cursors)
        return true;
    PageState& p = state.pages[std::size_t(page)];
    if (options.cursors) {
        // The cursors are placed relative to the trigger sample. Example: trigger at sample 1000
        // and --cursors -20,80 give A = 980 and B = 1080. They stay on the page when --measure is
        // not given.
        const std::int64_t trigger = TriggerSample(p);
        p.cursorA = std::int32_t(trigger + options.cursors->first);
        p.cursorB = std::int32_t(trigger + options.cursors->second);
    }
    if (options.measureChannel < 0)
        return true;
    const int origin = state.settings.channelOrigin;
    // --measure counts from the channel-number origin. Example: origin 1 and --measure 1 give
    // channel 0, and --measure 0 is refused.
    const int channel = options.measureChannel - origin;
    if (channel < 0 || channel >= p.channelCount) {
        std::fprintf(stderr, "seiran-cli: --measure takes a channel number from %d to %d\n", origin,
                     origin + p.channelCount - 1);
        return false;
    }
    // Edges are measured between the page's current cursors, which are the page's own when
    // --cursors was not given.
    const EdgeMeasurement m = MeasureEdges(p, channel, p.cursorA, p.cursorB);
    const QString interval = state.intervalText(page);
    std::printf("measure A=%d B=%d %s\n", p.cursorA, p.cursorB,
                MeasurementText(p, m, interval, origin).toUtf8().constData());
    return true;
}

// The trigger conditions in effect, as RUN will send them: "position=中央 CH0=Rise CH4=Fall".
void printTriggerConditions(const AnalyzerState& state, int page)
{
    const PageState& p = state.pages[std::size_t(page)];
    // Entry 0 of triggerText is the position. Entry 1 + c is the condition of channel c.
    QString text = QStringLiteral("trigger position=") + p.triggerText[0];
    int conditions = 0;
    for (int c = 0; c < p.channelCount; ++c) {
        const QString& condition = p.triggerText[std::size_t(1 + c)];
        // An empty entry or "-" means the channel has no condition and is left out of the line.
        if (condition.isEmpty() || condition == QStringLiteral("-"))
            continue;
        text += QStringLiteral(" CH%1=%2").arg(c + state.settings.channelOrigin).arg(condition);
        ++conditions;
    }
    if (conditions == 0)
        text += QStringLiteral(" (no channel conditions: triggers at once)");
    std::printf("%s\n", text.toUtf8().constData());
}

// Sets the page up as the options say; false (after a message naming what is accepted) when an
// option names something the page does not have.
bool applyCaptureOptions(AnalyzerState& state, const CaptureOptions& options)
{
    const int page = options.page;
    PageState& p = state.pages[std::size_t(page)];
    if (!options.interval.isEmpty()) {
        // The text is matched against the page's own interval list. The chosen index goes to the
        // same change handler as the list, so the page is set up as it would be by a selection in
        // the list.
        const QStringList intervals = BuildIntervalList(page, state.pageClockPeriod(page), state.instrument.HardwareMode);
        const int index = cli::findInterval(intervals, options.interval);
        if (index < 0) {
            std::fprintf(stderr, "seiran-cli: no interval '%s' on this page; accepted: %s (also spelt 10ns, 1us, 1µs)\n",
                         options.interval.toUtf8().constData(), intervals.join(QLatin1Char(' ')).toUtf8().constData());
            return false;
        }
        cmbAnaIntervalChange(state, page, index);
    }
    bool triggersChanged = false;
    // The accepted condition words; "-" clears a channel.
    static const QStringList kConditions{"Rise", "Fall", "Either", "H", "L", "-"};
    const int origin = state.settings.channelOrigin;
    // "none" starts from no conditions wherever it stands among the --trigger options.
    if (options.triggers.contains(QStringLiteral("none"))) {
        // "none" clears all kMaxChannels entries, not only the page's channels, before the other
        // --trigger values apply.
        for (int c = 0; c < kMaxChannels; ++c)
            p.triggerText[std::size_t(1 + c)] = QStringLiteral("-");
        triggersChanged = true;
    }
    // The values apply in order, so a later one for the same channel wins: --trigger CH4=Rise
    // --trigger CH4=Fall leaves Fall.
    for (const QString& t : options.triggers) {
        if (t == QStringLiteral("none"))
            continue;
        const int eq = int(t.indexOf(QLatin1Char('=')));
        // The channel number must lie between origin and origin + channelCount − 1. A value
        // without '=' gets no number and is refused.
        const std::optional<int> number =
            eq < 0 ? std::nullopt : cli::parseBoundedInt(t.left(eq), origin, origin + p.channelCount - 1);
        if (!number || !kConditions.contains(t.mid(eq + 1))) {
            std::fprintf(stderr, "seiran-cli: bad trigger '%s': CH=Rise|Fall|Either|H|L|- with CH from %d to %d, or none\n",
                         t.toUtf8().constData(), origin, origin + p.channelCount - 1);
            return false;
        }
        // Example: origin 0 and "4=Rise" set entry 5, which is channel 4's condition.
        p.triggerText[std::size_t(1 + *number - origin)] = t.mid(eq + 1);
        triggersChanged = true;
    }
    if (!options.position.isEmpty()) {
        p.triggerText[0] = options.position;
        triggersChanged = true;
    }
    // The trigger settings are sent only once, after every edit, and only when something changed.
    if (triggersChanged)
        SendTriggerSettings(state, page);
    // A refusal here leaves the interval and the trigger settings above already applied. The
    // caller then closes with status 2.
    if (!options.runMode.isEmpty()) {
        const QStringList modes = runModeList(state, page);
        if (!modes.contains(options.runMode)) {
            std::fprintf(stderr, "seiran-cli: no run mode '%s' on this page; accepted: %s\n",
                         options.runMode.toUtf8().constData(), modes.join(QLatin1Char(' ')).toUtf8().constData());
            return false;
        }
        cmbRunModeChange(state, page, options.runMode);
    }
    return true;
}

// Start-up, the mode change of --mode, and the analyzer page the command works on: 0, or the
// exit status (with a message where the log has none).
int startUpOnPage(AnalyzerState& state, const QString& mode, int page)
{
    if (const int status = startUpInMode(state, mode); status != 0)
        return status;
    // The page is checked after the mode change, because the mode sets AnalyzerPageCount.
    if (page >= state.instrument.AnalyzerPageCount) {
        std::fprintf(stderr, "seiran-cli: page %d has no analyzer module in this mode (pages 0 to %d)\n", page,
                     state.instrument.AnalyzerPageCount - 1);
        return kUsage;
    }
    // The page becomes the current page, on which the capture and the later outputs work.
    state.controls.currentPage = page;
    return 0;
}

int runCapture(AnalyzerState& state, ManualClock& clock, const QString& mode, const CaptureOptions& options)
{
    const int page = options.page;
    // The program is closed on every path out of the capture.
    if (const int status = startUpOnPage(state, mode, page); status != 0) {
        CloseProgram(state);
        return status;
    }
    if (!applyCaptureOptions(state, options)) {
        CloseProgram(state);
        return kUsage;
    }
    // The conditions are printed before the run, so the output shows what RUN sends.
    printTriggerConditions(state, page);

    StartCapture(state, page);
    // The capture counts as ended once no page is busy.
    const auto idle = [&] { return !anyPageBusy(state); };
    if (options.stopAfterMs >= 0) {
        // Example: --stop-after 500 runs the clock until the page is idle or 500 ms have passed. A
        // page still busy then gets STOP, as the button would give.
        clock.runUntil(idle, options.stopAfterMs);
        if (!idle())
            StopCapture(state, page);
    }
    // Captures of slow intervals take long in simulated time; a page that never ends is stopped.
    constexpr int kLimitMs = 24 * 3600 * 1000;
    // A false result is taken as the page still being busy after the limit, so it gets STOP.
    if (!clock.runUntil(idle, kLimitMs)) {
        StopCapture(state, page);
        // The second run gives the stop time to complete before the summary.
        clock.runUntil(idle, kLimitMs);
    }
    printCaptureSummary(state, page);
    const bool held = state.pages[std::size_t(page)].hasData;
    if (!held)
        std::fprintf(stderr, "seiran-cli: the page holds no capture\n");
    // The measurement runs only on a page with data. Without data it counts as done, so that the
    // missing capture returns 1 rather than 2.
    const bool measured = !held || printMeasurement(state, page, options);
    // Saving is attempted when asked, even after a refused --measure channel.
    const bool saved = options.saveFile.isEmpty() || SaveDataFile(state, page, options.saveFile);
    CloseProgram(state);
    // A refused --measure channel (2) takes precedence over a failed capture or save (1).
    if (!measured)
        return kUsage;
    return held && saved ? 0 : kFailed;
}

// Starts up, reads a data file onto the page and prints the same summary as a capture; with a
// save file the page is written again, which converts between the layouts and the spreadsheet.
// A file the page cannot show whole (channels or samples dropped, another clock, a file cut
// short) is shown as far as it goes and fails the command; --mode auto first looks for a mode
// whose page holds it. With no instrument usable, the file is viewed offline on a page laid out
// from the file itself, as the window does.
int runOpen(AnalyzerState& state, const QString& mode, const QString& fileName, const CaptureOptions& options)
{
    int page = options.page;
    const int status = startUpOnPage(state, mode, page);
    // The file is viewed offline only when start-up failed with the instrument (status 1). A usage
    // error (2) ends the command at once.
    const bool offline = status == kFailed && ViewingOffline(state);
    if (status != 0 && !offline) {
        CloseProgram(state);
        return status;
    }
    if (offline) {
        LogOfflineHints(state);
        // Offline, the page that PrepareOfflinePage lays out replaces the page of --page.
        page = PrepareOfflinePage(state);
    } else if (mode == kAutoMode) {
        const cli::FileShape shape = cli::describeDataFile(fileName);
        const QString before = state.instrument.HardwareMode;
        // A file whose shape could not be read leaves the mode as it is. When no mode holds the
        // file whole, the message is printed and the file is still opened in the mode left in
        // place.
        if (shape.read && !cli::chooseModeForFile(state, page, shape))
            std::fprintf(stderr, "seiran-cli: no hardware mode of %s holds this file whole\n",
                         modelName(state.device.DeviceType).toUtf8().constData());
        // The chosen mode is printed; "(kept)" marks a mode that did not change.
        std::printf("mode=%s%s\n", state.instrument.HardwareMode.toUtf8().constData(),
                    state.instrument.HardwareMode == before ? " (kept)" : "");
    }
    // The mode chosen for the file may give the page no analyzer module, which fails with 1 and
    // not 2.
    if (page >= state.instrument.AnalyzerPageCount) {
        std::fprintf(stderr, "seiran-cli: page %d has no analyzer module in this mode\n", page);
        CloseProgram(state);
        return kFailed;
    }
    const OpenResult opened = OpenDataFile(state, page, fileName);
    // The offline page is finished before the result is tested, with whether anything was loaded.
    if (offline)
        FinishOfflinePage(state, page, opened.loaded);
    // The open result tests false when the file could not be read onto the page.
    if (!opened) {
        CloseProgram(state);
        return kFailed;
    }
    if (offline)
        std::printf("offline: no instrument; the page is laid out from the file\n");
    printCaptureSummary(state, page);
    if (!printMeasurement(state, page, options)) {
        CloseProgram(state);
        return kUsage;
    }
    const PageState& p = state.pages[std::size_t(page)];
    // Each reason the page does not show the file as it was captured is printed. Any one of them
    // fails the command, although the page is still summarised and saved.
    QStringList why;
    if (opened.missing > 0)
        why << QStringLiteral("the file ends early: %1 samples or records it announces are missing").arg(opened.missing);
    if (opened.channelsDropped)
        why << QStringLiteral("the file has more channels than the page's %1").arg(p.channelCount);
    if (opened.samplesDropped)
        why << QStringLiteral("the file holds more samples than the page keeps");
    if (opened.clockDiffers)
        why << QStringLiteral("the file's clock period differs from the hardware's %1 nS").arg(state.pageClockPeriod(page));
    for (const QString& line : why)
        std::fprintf(stderr, "seiran-cli: %s\n", line.toUtf8().constData());
    const bool whole = why.isEmpty();
    // The hint to use --mode auto is given only when the mode was not auto and no data is missing,
    // since a file cut short does not fit any better in another mode.
    if (!whole && mode != kAutoMode && opened.missing == 0)
        std::fprintf(stderr, "seiran-cli: the page does not show the file as it was captured; "
                             "--mode auto picks a hardware mode that does\n");
    // An incomplete page is still saved, as far as the page shows it.
    const bool saved = options.saveFile.isEmpty() || SaveDataFile(state, page, options.saveFile);
    CloseProgram(state);
    return whole && saved ? 0 : kFailed;
}

// The value of an option that must be a whole number in [min, max]; exits with a message when it
// is not.
int boundedOption(const QCommandLineParser& parser, const QString& name, int min, int max, int fallback)
{
    // An option that is not given yields the fallback, even when the parser has a default text for
    // it, as --page has.
    if (!parser.isSet(name))
        return fallback;
    const QString text = parser.value(name);
    const std::optional<int> value = cli::parseBoundedInt(text, min, max);
    if (!value) {
        std::fprintf(stderr, "seiran-cli: --%s takes a whole number from %d to %d, not '%s'\n",
                     name.toUtf8().constData(), min, max, text.toUtf8().constData());
        // The process ends here, before start-up touches any instrument.
        std::exit(kUsage);
    }
    return *value;
}

// The options of capture and open, checked for what can be checked before start-up.
CaptureOptions captureOptions(const QCommandLineParser& parser)
{
    CaptureOptions options;
    // Only analyzer pages are accepted here. Generator pages reach generate and the generator
    // open, which do not read these options.
    options.page = boundedOption(parser, QStringLiteral("page"), 0, kAnalyzerPageCount - 1, 0);
    options.interval = parser.value(QStringLiteral("interval"));
    options.triggers = parser.values(QStringLiteral("trigger"));
    if (parser.isSet(QStringLiteral("position"))) {
        const QString text = parser.value(QStringLiteral("position"));
        // triggerPositionText turns an accepted spelling into the page's position text. An empty
        // result means the spelling is unknown.
        options.position = cli::triggerPositionText(text);
        if (options.position.isEmpty()) {
            std::fprintf(stderr, "seiran-cli: no trigger position '%s'; accepted: %s\n", text.toUtf8().constData(),
                         cli::triggerPositionChoices().toUtf8().constData());
            std::exit(kUsage);
        }
    }
    options.runMode = parser.value(QStringLiteral("run-mode"));
    // -1 means no STOP is pressed. 0 is accepted and stops a capture that has not ended before any
    // time passes.
    options.stopAfterMs = boundedOption(parser, QStringLiteral("stop-after"), 0, std::numeric_limits<int>::max(), -1);
    options.saveFile = parser.value(QStringLiteral("save"));
    options.measureChannel = boundedOption(parser, QStringLiteral("measure"), 0, std::numeric_limits<int>::max(), -1);
    if (parser.isSet(QStringLiteral("cursors"))) {
        const QStringList parts = parser.value(QStringLiteral("cursors")).split(QLatin1Char(','));
        // --cursors needs exactly two numbers, each within ±2 × kMaxSamples. "-20,80" passes; "5"
        // and "1,2,3" are refused.
        const int limit = 2 * kMaxSamples;
        const std::optional<int> a = parts.size() == 2 ? cli::parseBoundedInt(parts[0], -limit, limit) : std::nullopt;
        const std::optional<int> b = parts.size() == 2 ? cli::parseBoundedInt(parts[1], -limit, limit) : std::nullopt;
        if (!a || !b) {
            std::fprintf(stderr, "seiran-cli: --cursors takes A,B: two sample counts from the trigger (-20,80)\n");
            std::exit(kUsage);
        }
        options.cursors = std::make_pair(*a, *b);
    }
    return options;
}

} // namespace

int main(int argc, char* argv[])
{
    // The application object must exist before the parser processes its arguments.
    const std::unique_ptr<QCoreApplication> app = cli::MakeApplication(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("seiran-cli"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Seiran without a window."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("version"), QStringLiteral("Print the version and stop.")});
    parser.addOption({QStringLiteral("simulate"),
                      QStringLiteral("Use the simulated instrument of this type (1 to 13, or a model name such as TK-C4)."),
                      QStringLiteral("MODEL")});
    parser.addOption({QStringLiteral("sim-fault"),
                      QStringLiteral("With --simulate: arm a fault of the simulated instrument, ")
                          + QString::fromUtf8(sim::faultPlanSyntax().data(), qsizetype(sim::faultPlanSyntax().size()))
                          + QStringLiteral(" (e.g. vanish@transfer)."),
                      QStringLiteral("KIND@POINT")});
    parser.addOption({QStringLiteral("sim-firmware"),
                      QString::fromUtf8(sim::simFirmwareHelp().data(), qsizetype(sim::simFirmwareHelp().size())),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("sim-alt-transfer"),
                      QString::fromUtf8(sim::simAltTransferHelp().data(), qsizetype(sim::simAltTransferHelp().size()))});
    parser.addOption({QStringLiteral("mode"),
                      QStringLiteral("Change to this hardware mode after start-up; open: auto picks a mode whose page holds the file."),
                      QStringLiteral("MODE")});
    parser.addOption({QStringLiteral("page"), QStringLiteral("capture, open: the analyzer page, 0 to 3; open, generate: a generator page, 4 to 7."), QStringLiteral("P"), QStringLiteral("0")});
    parser.addOption({QStringLiteral("interval"), QStringLiteral("capture: the sampling interval as the list shows it (10nS), or 10ns, 1us, 1µs."), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("trigger"), QStringLiteral("capture: a channel condition, CH=Rise|Fall|Either|H|L|- (repeatable); none starts from no conditions."), QStringLiteral("CH=COND")});
    parser.addOption({QStringLiteral("position"), QStringLiteral("capture: the trigger position, 左, 中央 or 右 (left, center, right)."), QStringLiteral("POS")});
    parser.addOption({QStringLiteral("run-mode"), QStringLiteral("capture: the run mode (シングル, リピート, ...)."), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("stop-after"), QStringLiteral("capture: press STOP after this many milliseconds."), QStringLiteral("MS")});
    parser.addOption({QStringLiteral("cursors"), QStringLiteral("capture, open: place cursors A and B, in samples from the trigger (-20,80)."), QStringLiteral("A,B")});
    parser.addOption({QStringLiteral("measure"), QStringLiteral("capture, open: print the A-B readout of this channel: period, frequency, duty cycle, edges."), QStringLiteral("CH")});
    parser.addOption({QStringLiteral("save"), QStringLiteral("capture, open, generate: write the page to this data file afterwards (.ana or .gen; .csv, .mif exports)."), QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("decode"), QStringLiteral("capture, open: decode the page afterwards with this protocol definition (a built-in name such as 232C.ptc, I2C.ptc, SPI.ptc, or a path)."), QStringLiteral("NAME.ptc")});
    parser.addOption({QStringLiteral("protocol"), QStringLiteral("decode: the protocol definition (a built-in name or a path)."), QStringLiteral("NAME.ptc")});
    parser.addOption({QStringLiteral("sigrok"), QStringLiteral("decode, capture, open: decode the page with a sigrok decoder stack as sigrok-cli -P takes it (uart:rx=CH4:baudrate=115200, stacked with ','); repeatable."), QStringLiteral("STACK")});
    parser.addOption({QStringLiteral("list-sigrok"), QStringLiteral("List the installed sigrok decoders.")});
    parser.addOption({QStringLiteral("find-text"), QStringLiteral("With --sigrok, --decode or decode --protocol: FIND over the decoded texts; prints the first unit whose text holds TEXT."), QStringLiteral("TEXT")});
    parser.addOption({QStringLiteral("csv"), QStringLiteral("With --sigrok, --decode or decode --protocol: write the decoded units as CSV (start, end, decoder, class, text)."), QStringLiteral("OUT.csv")});
    parser.addOption({QStringLiteral("no-color"), QStringLiteral("decode: print the listing without colours (also when not on a terminal).")});
    parser.addOption({QStringLiteral("vcd"), QStringLiteral("export: write the data file as a Value Change Dump (.vcd)."), QStringLiteral("OUT.vcd")});
    cli::addGenerateOptions(parser);
    cli::addFindOptions(parser);
    cli::addBusOptions(parser);
    cli::addHoverOptions(parser);
    cli::addPictureOptions(parser);
    cli::addSelftestOptions(parser);
    parser.addOption({QStringLiteral("test-cable"), QStringLiteral("With --simulate: plug in the test cable, the generator's outputs on the analyzer's inputs.")});
    parser.addOption({QStringLiteral("loopback-fault"),
                      QStringLiteral("With --simulate: corrupt the loop-back path, ")
                          + QString::fromUtf8(sim::loopBackFaultSyntax().data(), qsizetype(sim::loopBackFaultSyntax().size())) + QStringLiteral("."),
                      QStringLiteral("FAULT")});
    parser.addOption({QStringLiteral("remote"), QStringLiteral("Use the instrument of a device server (password from SEIRAN_PASSWORD or a prompt)."), QStringLiteral("HOST[:PORT]")});
    parser.addOption({QStringLiteral("user"), QStringLiteral("With --remote: the user ID of the device server."), QStringLiteral("ID")});
    parser.addPositionalArgument(QStringLiteral("command"), QStringLiteral("info (default), capture, open FILE, decode FILE --protocol NAME.ptc, print FILE --protocol NAME.ptc --pdf OUT.pdf, export FILE --vcd OUT.vcd, generate, or selftest"));
    parser.process(*app);
    // --version answers before any other option is checked.
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("seiran-cli %s %s\n", kAnalyzerProductName, kAnalyzerVersionText);
        return 0;
    }

    const QStringList args = parser.positionalArguments();
    const QString command = args.isEmpty() ? QStringLiteral("info") : args.first();
    const QString mode = parser.value(QStringLiteral("mode"));
    const bool printFile = command == QLatin1String("print");
    const bool decodeFile = command == QLatin1String("decode") || printFile;
    // --list-sigrok returns before the command checks, so it works whatever the command is.
    if (parser.isSet(QStringLiteral("list-sigrok")))
        return cli::ListSigrokDecoders();
    const QStringList sigrokStacks = parser.values(QStringLiteral("sigrok"));
    // decode and print take exactly one file. print needs --protocol; decode needs --protocol or
    // at least one --sigrok. "decode a.ana --sigrok uart:rx=CH4" passes; "print a.ana --sigrok
    // uart:rx=CH4" is refused.
    if (decodeFile && (args.size() != 2 || (!parser.isSet(QStringLiteral("protocol")) && (printFile || sigrokStacks.isEmpty())))) {
        std::fprintf(stderr, "seiran-cli: %s takes one data file and --protocol NAME.ptc%s\n", command.toUtf8().constData(),
                     printFile ? "" : " or --sigrok STACK");
        return kUsage;
    }
    // decodes is true when some step will produce decoded units, which --csv and --find-text need.
    const bool decodes = !sigrokStacks.isEmpty() || parser.isSet(QStringLiteral("decode")) || (decodeFile && !printFile);
    if ((parser.isSet(QStringLiteral("csv")) || parser.isSet(QStringLiteral("find-text"))) && !decodes) {
        std::fprintf(stderr, "seiran-cli: --csv and --find-text work on the units of --sigrok, --decode or decode --protocol\n");
        return kUsage;
    }
    // --pdf and print go together: one without the other is a usage error.
    if (printFile != parser.isSet(QStringLiteral("pdf"))) {
        std::fprintf(stderr, "seiran-cli: print takes --pdf OUT.pdf, and --pdf goes with print\n");
        return kUsage;
    }
    const bool generate = command == QLatin1String("generate");
    const bool exportFile = command == QLatin1String("export");
    const bool selftest = command == QLatin1String("selftest");
    if (command != QLatin1String("info") && command != QLatin1String("capture") && command != QLatin1String("open") && !decodeFile && !generate && !exportFile && !selftest) {
        std::fprintf(stderr, "seiran-cli: unknown command '%s' (info, capture, open FILE, decode FILE, print FILE, generate, selftest)\n", command.toUtf8().constData());
        return kUsage;
    }
    // This check also ensures that args[1] exists when opensGeneratorPage reads it.
    if (command == QLatin1String("open") && args.size() != 2) {
        std::fprintf(stderr, "seiran-cli: open takes one data file\n");
        return kUsage;
    }
    if (mode == kAutoMode && command != QLatin1String("open")) {
        std::fprintf(stderr, "seiran-cli: --mode auto needs a file to fit: use it with open\n");
        return kUsage;
    }
    // A generator file takes a separate path, which has no capture options, find, bus or hover.
    const bool openGenerator = command == QLatin1String("open") && cli::opensGeneratorPage(parser, args[1]);
    if (parser.isSet(QStringLiteral("select-channels")) && !generate && !openGenerator) {
        std::fprintf(stderr, "seiran-cli: --select-channels works on a generator page: generate, or open a generator file\n");
        return kUsage;
    }
    // The options are parsed, and may end the program, before any instrument is touched. Generate,
    // selftest and a generator open use the defaults, so options.page stays 0.
    const CaptureOptions options = generate || selftest || openGenerator ? CaptureOptions{} : captureOptions(parser);
    const std::optional<cli::FindRequest> find = generate || selftest || decodeFile ? std::nullopt : cli::findRequest(parser);
    const std::optional<BusRowsOption> bus = generate || selftest || decodeFile ? std::nullopt : cli::busRequest(parser);
    const cli::PictureRequestOptions picture = cli::pictureOptions(parser);
    const std::vector<cli::HoverRequest> hovers =
        generate || selftest || openGenerator ? std::vector<cli::HoverRequest>{} : cli::hoverRequests(parser);
    // The hover requests were not parsed for these commands, so --hover is refused explicitly
    // instead of being dropped.
    if (parser.isSet(QStringLiteral("hover")) && (generate || selftest || openGenerator)) {
        std::fprintf(stderr, "seiran-cli: --hover works on an analyzer page: capture, or open an analyzer file\n");
        return kUsage;
    }

    ManualClock clock;
    cli::CliFrontEnd frontEnd;
    // The state is built on the manual clock. export needs no instrument and returns before any
    // transport is set up.
    AnalyzerState state(clock, frontEnd, defaultProgramPaths());
    if (exportFile)
        return cli::runExport(state, args.size() == 2 ? args[1] : QString(), parser.value(QStringLiteral("vcd")));

    // usb owns the transport for the rest of main. The state receives only its raw pointer.
    std::unique_ptr<UsbTransport> usb;
    if (parser.isSet(QStringLiteral("remote"))) {
        // A non-zero status from the remote set-up ends the program with that status.
        if (const int status = cli::setUpRemote(state, clock, parser.value(QStringLiteral("remote")), parser.value(QStringLiteral("user"))))
            return status;
    } else if (parser.isSet(QStringLiteral("simulate"))) {
        const QString model = parser.value(QStringLiteral("simulate"));
        // A model that parseModel does not know is a usage error.
        const int type = parseModel(model);
        if (type == 0) {
            std::fprintf(stderr, "seiran-cli: no simulated instrument '%s' (1 to 13 or a model name)\n",
                         model.toUtf8().constData());
            return kUsage;
        }
        sim::SimulationOptions simOptions;
        if (parser.isSet(QStringLiteral("sim-firmware"))) {
            // The simulated firmware level must be 0, 1 or 2.
            const std::optional<int> level = cli::parseBoundedInt(parser.value(QStringLiteral("sim-firmware")), 0, 2);
            if (!level) {
                std::fprintf(stderr, "seiran-cli: --sim-firmware takes 0, 1 or 2\n");
                return kUsage;
            }
            simOptions.firmwareLevel = *level;
        }
        simOptions.altTransfer = parser.isSet(QStringLiteral("sim-alt-transfer"));
        if (parser.isSet(QStringLiteral("sim-fault"))) {
            const QString text = parser.value(QStringLiteral("sim-fault"));
            simOptions.fault = sim::parseFaultPlan(text.toStdString());
            if (!simOptions.fault) {
                std::fprintf(stderr, "seiran-cli: unknown --sim-fault '%s': %s\n", text.toUtf8().constData(),
                             std::string(sim::faultPlanSyntax()).c_str());
                return 2;
            }
        }
        // A non-empty text means the options do not suit this simulated type. It is printed and
        // the program ends with status 2.
        if (const std::string problem = sim::simulationOptionsProblem(type, simOptions); !problem.empty()) {
            std::fprintf(stderr, "seiran-cli: %s\n", problem.c_str());
            return kUsage;
        }
        auto simulated = sim::makeSimulatedInstrument(type, &clock, simOptions);
        // The test cable and the loop-back fault are set on the simulated FPGA after the
        // instrument is made.
        if (parser.isSet(QStringLiteral("test-cable")))
            sim::simulatedFpga(*simulated)->setTestCable(true);
        if (parser.isSet(QStringLiteral("loopback-fault"))) {
            const QString text = parser.value(QStringLiteral("loopback-fault"));
            const auto fault = sim::parseLoopBackFault(text.toStdString());
            if (!fault) {
                std::fprintf(stderr, "seiran-cli: unknown --loopback-fault '%s': %s\n", text.toUtf8().constData(),
                             std::string(sim::loopBackFaultSyntax()).c_str());
                return 2;
            }
            sim::simulatedFpga(*simulated)->setLoopBackFault(*fault);
        }
        usb = std::move(simulated);
    } else if (parser.isSet(QStringLiteral("sim-fault")) || parser.isSet(QStringLiteral("test-cable"))
               || parser.isSet(QStringLiteral("loopback-fault")) || parser.isSet(QStringLiteral("sim-firmware"))
               || parser.isSet(QStringLiteral("sim-alt-transfer"))) {
        // Simulator options without --simulate are refused rather than passed over.
        std::fprintf(stderr, "seiran-cli: --sim-fault, --sim-firmware, --sim-alt-transfer, --loopback-fault and --test-cable need --simulate\n");
        return 2;
    } else {
        // Only the real USB path has its clock paced to wall time here. The simulator runs on the
        // manual clock alone.
        usb = std::make_unique<LibusbPath>();
        cli::paceWithWallTime(clock);
    }
    state.commands.setUsbTransport(usb.get());

    // info needs no definition and returns before one is read.
    if (command == QLatin1String("info"))
        return runInfo(state, mode);
    // decode FILE, and --decode after a capture or an open: the listing follows the page's summary.
    const QString definition = parser.value(decodeFile ? QStringLiteral("protocol") : QStringLiteral("decode"));
    // The definition is read once here, before start-up, so a bad name fails with 2 before the
    // instrument is touched.
    if (!definition.isEmpty() && !cli::LoadDefinition(state, definition))
        return kUsage;
    // Colour is used only when --no-color is absent and standard output is a terminal.
    const bool colour = !parser.isSet(QStringLiteral("no-color")) && isatty(fileno(stdout));
    // Each requested output runs while everything before it succeeded; the ones a failure left
    // undone are named, so that no output is dropped without a word.
    const auto decoded = [&](int status) {
        QStringList skipped;
        // A requested output runs only while status is 0. Otherwise its name is collected.
        // Example: a capture that returns 1 with --csv and --picture names both, and 1 is
        // returned.
        const auto output = [&](bool requested, const QString& name, const std::function<int()>& run) {
            if (!requested)
                return;
            if (status != 0)
                skipped << name;
            else
                status = run();
        };
        // The order matters: the listing and the sigrok decode produce the units that --csv and
        // --find-text read after them.
        output(bool(bus), QStringLiteral("--bus"), [&] { return cli::runBus(state, options.page, *bus); });
        // The definition was checked before start-up; it is read again now that the settings file
        // has given the channel-number origin its grid and messages use.
        output(!definition.isEmpty(), decodeFile ? QStringLiteral("the listing") : QStringLiteral("--decode"), [&] {
            return cli::LoadDefinition(state, definition) ? cli::DecodePage(state, options.page, colour) : kUsage;
        });
        output(!sigrokStacks.isEmpty(), QStringLiteral("--sigrok"), [&] {
            return cli::DecodeWithSigrok(state, options.page, sigrokStacks);
        });
        // The entry is named --csv when --csv is set, even when --find-text is set too.
        output(parser.isSet(QStringLiteral("find-text")) || parser.isSet(QStringLiteral("csv")),
               parser.isSet(QStringLiteral("csv")) ? QStringLiteral("--csv") : QStringLiteral("--find-text"), [&] {
                   return cli::AnnotationOutputs(state, options.page, parser.value(QStringLiteral("csv")),
                                                 parser.value(QStringLiteral("find-text")));
               });
        output(bool(find), QStringLiteral("--find"), [&] { return cli::runFind(state, options.page, *find); });
        // print's PDF follows the listing that the definition step produced.
        output(printFile, QStringLiteral("--pdf"),
               [&] { return cli::PrintListingToPdf(state, parser.value(QStringLiteral("pdf"))); });
        output(!hovers.empty(), QStringLiteral("--hover"), [&] { return cli::runHover(state, options.page, hovers); });
        output(!picture.file.isEmpty(), QStringLiteral("--picture"),
               [&] { return cli::WritePicture(state, options.page, picture); });
        if (!skipped.isEmpty())
            std::fprintf(stderr, "seiran-cli: not produced after the failure above: %s\n",
                         skipped.join(QStringLiteral(", ")).toUtf8().constData());
        return status;
    };
    // A capture's status feeds the outputs the same way as an open's.
    if (command == QLatin1String("capture"))
        return decoded(runCapture(state, clock, mode, options));
    // selftest and generate receive the start-up, and for generate the summary, as callbacks.
    // Their results bypass the outputs.
    if (selftest)
        return cli::runSelftest(state, clock, mode, parser, startUpInMode);
    if (generate)
        return cli::runGenerate(state, clock, mode, parser, {startUpInMode, printCaptureSummary});
    // A generator file is refused with --find or --bus, which were parsed for it.
    if (openGenerator) {
        // Find and the bus rows work on the analyzer pages only.
        if (find || bus) {
            std::fprintf(stderr, "seiran-cli: --find and --bus work on an analyzer page, not on a generator file\n");
            return kUsage;
        }
        return cli::runOpenGenerator(state, mode, args[1], parser, startUpInMode);
    }
    // open, decode and print all reach this line: the file is read onto the page by runOpen, and
    // the listing or PDF follows as an output.
    return decoded(runOpen(state, mode, args[1], options));
}
