/*
 * Runs the test page's loop-back sequence on simulated time. The order is fixed: --cycles is
 * checked before start-up, so a usage error starts nothing. The sequence is then started as its
 * button would start it, and the manual clock is driven until the sequence stops or a time limit
 * passes. CloseProgram ends every path that went through start-up.
 */
#include "SelftestCommand.h"

#include "CliOptions.h"
#include "ManualClock.h"
#include "core/AnalyzerState.h"
#include "loopback/TestSequence.h"
#include "setup/StartUp.h"

#include <QCommandLineParser>

#include <cstdio>

namespace seiran::cli {

namespace {

constexpr int kFailed = 1;
constexpr int kUsage = 2;

} // namespace

void addSelftestOptions(QCommandLineParser& parser)
{
    parser.addOption({QStringLiteral("cycles"),
                      QStringLiteral("selftest: the test cycles before the sequence ends well, 1 to 500 (500)."),
                      QStringLiteral("N")});
}

int runSelftest(AnalyzerState& state, ManualClock& clock, const QString& mode, const QCommandLineParser& parser,
                const std::function<int(AnalyzerState&, const QString&)>& startUp)
{
    int cycles = kTestCycles;
    if (parser.isSet(QStringLiteral("cycles"))) {
        // The upper bound is kTestCycles, which is also the default.
        const std::optional<int> n = parseBoundedInt(parser.value(QStringLiteral("cycles")), 1, kTestCycles);
        if (!n) {
            std::fprintf(stderr, "seiran-cli: --cycles takes a whole number from 1 to %d\n", kTestCycles);
            return kUsage;
        }
        cycles = *n;
    }
    if (const int status = startUp(state, mode); status != 0) {
        // The program is closed even when start-up fails.
        CloseProgram(state);
        return status;
    }
    TestSequence sequence(state);
    sequence.setCycleCount(cycles);
    sequence.btnTestSeqClick();
    // Every cycle takes one timer period; a sequence that outlives them all by far is stuck.
    const int limitMs = (cycles + 2) * 2 * kTestSlowCycleMs;
    const bool ended = clock.runUntil([&] { return !sequence.running(); }, limitMs);
    // A sequence that did not end counts as failed, whatever passed() reports.
    const bool ok = ended && sequence.passed();
    if (!ended)
        std::fprintf(stderr, "seiran-cli: the test sequence did not end in %d ms of simulated time\n", limitMs);
    CloseProgram(state);
    return ok ? 0 : kFailed;
}

} // namespace seiran::cli
