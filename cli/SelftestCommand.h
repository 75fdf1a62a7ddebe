#pragma once

#include <QString>

#include <functional>

class QCommandLineParser;

namespace seiran {
class AnalyzerState;
class ManualClock;
} // namespace seiran

namespace seiran::cli {

// The options only `selftest` has (--cycles).
void addSelftestOptions(QCommandLineParser& parser);

// seiran-cli selftest [--cycles N]: starts up in the hardware mode asked for and runs the test
// page's loop-back sequence on simulated time, printing its log. 0 only when the sequence ended
// with "テストシーケンスの正常終了です。"; 1 when it found a difference, missed a file or never
// ended; 2 for a usage error. startUp: start-up in the mode, 0 or the exit status.
int runSelftest(AnalyzerState& state, ManualClock& clock, const QString& mode, const QCommandLineParser& parser,
                const std::function<int(AnalyzerState&, const QString&)>& startUp);

} // namespace seiran::cli
