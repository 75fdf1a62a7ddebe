#pragma once

#include "protocol/DecodeSettings.h"
#include "protocol/Listing.h"
#include "protocol/Transitions.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

namespace seiran {

class AnalyzerState;
class MessageLog;
struct PageState;

// What an analysis needs of the program besides the definition: the analyzer pages, the
// instrument, the display origin of channel numbers, the message log and the OK/Cancel question.
struct DecodeEnvironment {
    std::span<const PageState> pages; // the analyzer pages, index p = "ロジアナNo" - 1
    int analyzerPageCount = 0;
    int channelOrigin = 0;            // channel numbers are shown counted from this
    int deviceType = 0;
    std::function<QString(int page)> intervalText; // the page's interval as its list shows it ("100nS")
    MessageLog* log = nullptr;
    std::function<bool(const QString& question)> askOkCancel;
};

// The environment of the program's own state.
DecodeEnvironment EnvironmentOf(AnalyzerState& state);

// Storage an analysis reuses from one run to the next, so a run allocates nothing once the lists
// have grown to the size of a capture.
struct DecodeWorkspace {
    TransitionList clock;
    TransitionList data;
    std::vector<std::int32_t> edges;
    std::vector<std::uint8_t> txBytes, rxBytes;
    std::vector<double> txTimes, rxTimes; // time of each character, written only when printed
    // first and last sample of each character: its start bit's first sample, its stop bit's sample
    std::vector<std::pair<std::int64_t, std::int64_t>> txSpans, rxSpans;
    std::vector<std::int32_t> starts, stops;
    std::vector<std::uint8_t> edgeData; // the SDA level at each SCL rising edge
};

// The messages that end an analysis.
inline const QString kAnalysisDone = QStringLiteral("解析が終わりました。");
inline const QString kAnalysisFailed = QStringLiteral("エラーのため解析できません。");
inline const QString kDisplayQuestion = QStringLiteral("解析結果の表示に時間がかかります。表示しますか？");

// "解析": decodes the page named by the settings as synchronous bit-serial, asynchronous serial or
// I2C traffic and writes the listing to `sink`. Every setting error, and the outcome, is logged;
// true when the analysis ended with "解析が終わりました。".
bool AnalyzeProtocol(const DecodeEnvironment& env, const DecodeSettings& settings, ListingSink& sink,
                     DecodeWorkspace& workspace);

// The time stamp of a position: from the trigger ("絶対"), from the previous stamp ("相対"; the
// first is 0) or none ("なし"), written in the interval's unit with a space after it and "u" for
// the first "μ".
class AnalysisTimeText {
public:
    AnalysisTimeText(QString intervalText, QString mode, std::int64_t reference);
    QString operator()(std::int64_t position) { return text(advance(position)); }

    // The two halves, for stamps that are written later or not at all: the time of a position
    // (moving the previous position on, as a stamp does), and its text.
    double advance(std::int64_t position);
    QString text(double time) const;

private:
    enum class Mode { Absolute, Relative, None };
    QString m_interval;
    double m_step;
    Mode m_mode;
    std::int64_t m_reference;
    std::int64_t m_previous = 0;
    bool m_hasPrevious = false;
};

} // namespace seiran
