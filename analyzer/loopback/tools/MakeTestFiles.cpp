// seiran-make-testfiles FOLDER: writes the self-test's files into FOLDER (the program folder,
// which must already hold the configuration files) by running the simulated instrument's
// loop-back: the pattern of the test page ("compress(4).gen") played on the first generator page,
// captured on the second analyzer page, and saved as the expected waveforms; a capture of the
// first analyzer page as "RAMWE (2).ana". Exits non-zero when any step fails.

#include "ManualClock.h"
#include "NullFrontEnd.h"
#include "SimulatedInstrument.h"
#include "capture/CaptureSettings.h"
#include "capture/RunControl.h"
#include "core/AnalyzerState.h"
#include "files/DataFile.h"
#include "generator/GeneratorRun.h"
#include "loopback/TestPattern.h"
#include "loopback/TestSequence.h"
#include "setup/StartUp.h"
#include "view/PageLists.h"

#include <QCoreApplication>
#include <QDir>

#include <algorithm>
#include <cmath>
#include <cstdio>

using namespace seiran;

namespace {

constexpr int kLimitMs = 600000;
constexpr int kTestPatternCells = 256;

struct Rig {
    explicit Rig(const QString& folder, int deviceType)
        : state(clock, frontEnd, ProgramPaths(folder))
        , instrument(sim::makeSimulatedInstrument(deviceType, &clock))
    {
        state.commands.setUsbTransport(instrument.get());
    }
    ManualClock clock;
    NullFrontEnd frontEnd;
    AnalyzerState state;
    std::unique_ptr<sim::SimInstrument> instrument;
};

bool fail(const char* what)
{
    std::fprintf(stderr, "seiran-make-testfiles: %s\n", what);
    return false;
}

// Triggers on `markChannel` rising (none: at once), trigger at the left, single run.
void setUpCapture(AnalyzerState& state, int page, int markChannel)
{
    PageState& p = state.pages[std::size_t(page)];
    for (int c = 0; c < kMaxChannels; ++c)
        p.triggerText[std::size_t(1 + c)] = c == markChannel ? QStringLiteral("Rise") : QStringLiteral("-");
    p.triggerText[0] = QStringLiteral("左");
    cmbRunModeChange(state, page, QStringLiteral("シングル"));
}

// The analyzer interval equal to the generator's cell interval, else -1.
int intervalMatching(AnalyzerState& state, int page, double generatorNs)
{
    const int period = state.pageClockPeriod(page);
    const int entries = int(BuildIntervalList(page, period, state.instrument.HardwareMode).size());
    for (int i = 0; i < entries; ++i)
        if (std::abs(IntervalNanoseconds(period, i) - generatorNs) < 1e-9)
            return i;
    return -1;
}

bool capture(Rig& rig, int page)
{
    StartCapture(rig.state, page);
    PageState& p = rig.state.pages[std::size_t(page)];
    return rig.clock.runUntil([&] { return !p.running && !p.stopRequested; }, kLimitMs) && p.hasData;
}

// Starts up in the loop-back mode of deviceType and writes the expected waveform of page 1 to
// `expected`, and (when not empty) the capture of page 0 to `first`.
bool makeFiles(const QString& folder, int deviceType, const QString& expected, const QString& first)
{
    Rig rig(folder, deviceType);
    AnalyzerState& state = rig.state;
    RunStartUp(state, {std::uint32_t(1)});
    if (!ChangeHardwareMode(state, QStringLiteral("内部折返しテスト")) || state.instrument.NoModule)
        return fail("the loop-back mode did not start");
    if (state.instrument.AnalyzerPageCount < 2 || state.instrument.GeneratorPageCount < 1)
        return fail("the loop-back mode has no second analyzer page");

    if (!first.isEmpty()) {
        setUpCapture(state, kTestCapturePage, -1);
        SendTriggerSettings(state, kTestCapturePage);
        if (!capture(rig, kTestCapturePage) || !SaveDataFile(state, kTestCapturePage, QDir(folder).filePath(first)))
            return fail("the capture of the first analyzer page failed");
    }

    // A pattern every loop-back generator plays: 256 cells (the depth of the smallest, whose
    // range then spans them all) at the page's default interval, whose cell every analyzer of a
    // loop-back configuration can sample once.
    PageState& pattern = state.pages[std::size_t(kTestPatternPage)];
    pattern.GenDataCount = std::min(kTestPatternCells, pattern.dataCount);
    pattern.GenStartCell = 0;
    pattern.GenEndCell = pattern.GenDataCount - 1;
    SetTestPattern(state, kTestPatternPage);
    if (!first.isEmpty() && !SaveDataFile(state, kTestPatternPage, QDir(folder).filePath(kTestPatternFile)))
        return fail("the pattern file could not be written");
    const PageState& gen = state.pages[std::size_t(kTestPatternPage)];
    const double generatorNs = IntervalNanoseconds(state.pageClockPeriod(kTestPatternPage), gen.intervalIndex);
    const int index = intervalMatching(state, kTestComparePage, generatorNs);
    if (index < 0)
        return fail("the analyzer has no interval of the generator's cell");
    cmbAnaIntervalChange(state, kTestComparePage, index);
    setUpCapture(state, kTestComparePage, kTestMarkChannel);
    SendTriggerSettings(state, kTestComparePage);
    StartGeneration(state, kTestPatternPage);
    if (!capture(rig, kTestComparePage))
        return fail("the loop-back capture failed");
    StopGeneration(state, kTestPatternPage);
    rig.clock.runUntil([&] { return !gen.running && !gen.stopRequested; }, kLimitMs);
    if (!SaveDataFile(state, kTestComparePage, QDir(folder).filePath(expected)))
        return fail("the expected waveform could not be written");
    CloseProgram(state);
    return true;
}

} // namespace

int main(int argc, char* argv[])
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: seiran-make-testfiles FOLDER\n");
        return 2;
    }
    const QString folder = QString::fromLocal8Bit(argv[1]);
    // The 16-channel waveform of a TK-C4's loop-back, with the first page's capture; the
    // 8-channel one of a TK-B3's.
    const bool ok = makeFiles(folder, 11, kTestExpected16File, kTestCaptureFile)
        && makeFiles(folder, 7, kTestExpected8File, QString());
    return ok ? 0 : 1;
}
