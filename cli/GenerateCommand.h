#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

class QCommandLineParser;

namespace seiran {
class AnalyzerState;
class ManualClock;
struct PageState;
} // namespace seiran

namespace seiran::cli {

// The text form of a generator pattern (--pattern SPEC): items separated by commas, applied in
// order to a pattern that starts all L, each later item replacing what an earlier one wrote on
// its channel:
//   counter        every channel c carries bit c of the cell number (0, 1, 2, ... from cell 1)
//   CH=BITS        channel CH (numbered as the page shows them) carries the 0/1 characters for
//                  cells 1, 2, 3, ..., repeated when they are fewer than the cells: 01 is a clock
//   CH=clock:N     N cells L, then N cells H, repeated
// Example: "counter,0=clock:3,5=1000" (a counter, channel 0 a clock of six cells, channel 5 a
// one-cell pulse every four cells).
struct PatternSpec {
    struct Channel {
        int channel = 0;        // as written (from the channel origin)
        std::vector<bool> bits; // one period
    };
    bool counter = false;
    std::vector<Channel> channels;
};

// Nothing, with `error` set, for a text that does not follow the form.
std::optional<PatternSpec> parsePatternSpec(const QString& text, QString* error);
// Writes the pattern into cells 0 .. cells - 1 of the page's bit planes. False, with `error`,
// when the SPEC names a channel the page does not have.
bool applyPatternSpec(const PatternSpec& spec, PageState& page, int cells, int channelOrigin, QString* error);

// The options only `generate` has (--pattern, --times, --data-count, --range, --capture-page).
void addGenerateOptions(QCommandLineParser& parser);

struct GenerateHooks {
    // Start-up in the hardware mode asked for: 0, or the exit status.
    std::function<int(AnalyzerState&, const QString& mode)> startUp;
    // The capture summary of an analyzer page, as `capture` prints it.
    std::function<void(const AnalyzerState&, int page)> printCaptureSummary;
};

// seiran-cli generate: plays a pattern on a generator page on simulated time and prints the log;
// with --capture-page in the loop-back mode it also captures what is played on an analyzer page
// and compares it with the pattern. Returns the exit status.
int runGenerate(AnalyzerState& state, ManualClock& clock, const QString& mode, const QCommandLineParser& parser,
                const GenerateHooks& hooks);

} // namespace seiran::cli
