#pragma once

#include <QString>

#include <optional>
#include <vector>

class QCommandLineParser;

namespace seiran {
class AnalyzerState;
}

// --hover CH@T of capture and open: what the window's tooltip shows with the pointer resting on
// channel CH's waveform at the time T from the trigger: the width of the pulse there, the period
// and frequency of the cycle around it.
namespace seiran::cli {

struct HoverRequest {
    int channel = 0;           // as written (from the channel origin)
    double nanoseconds = 0.0;  // from the trigger
    QString timeText;          // as written
};

void addHoverOptions(QCommandLineParser& parser);

// The requests of --hover (repeatable), in order. Exits with status 2 after a message when one has
// no known form.
std::vector<HoverRequest> hoverRequests(const QCommandLineParser& parser);

// The line of one request, or nothing with the reason in `why` (a channel not on the page, a time
// outside the capture, a page without a capture).
std::optional<QString> HoverLine(const AnalyzerState& state, int page, const HoverRequest& request, QString* why);

// One line a request: "hover T=2us sample=16339 CH0  パルス幅：2μS  周期：4μS  周波数：250kHz",
// the text after the sample being the tooltip's. 0, or 2 after a message when a channel is not on
// the page or a time falls outside the capture.
int runHover(AnalyzerState& state, int page, const std::vector<HoverRequest>& requests);

} // namespace seiran::cli
