/*
 * Turns each --hover CH@T value into a channel and a time from the trigger, then finds the sample
 * a pointer at that time would rest on and prints the tooltip text for the pulse around it.
 * hoverRequests runs while the options are read and exits on text it cannot parse. HoverLine
 * checks that the page holds a capture, that the channel is on the page and that the sample lies
 * inside the capture. runHover prints one line for each request and stops at the first refusal.
 */
#include "HoverOption.h"

#include "CliOptions.h"
#include "core/AnalyzerState.h"
#include "cursor/HoverReadout.h"
#include "render/Navigation.h"
#include "view/PageLists.h"
#include "view/PageTime.h"
#include "view/TimeText.h"

#include <QCommandLineParser>

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace seiran::cli {

namespace {

constexpr int kUsage = 2;

void complain(const QString& text) { std::fprintf(stderr, "seiran-cli: %s\n", text.toUtf8().constData()); }

} // namespace

void addHoverOptions(QCommandLineParser& parser)
{
    parser.addOption({QStringLiteral("hover"),
                      QStringLiteral("capture, open: print what the waveform's tooltip shows with the pointer on channel CH at the time T "
                                     "from the trigger (2us, -300ns, 1ms): pulse width, period, frequency; repeatable."),
                      QStringLiteral("CH@T")});
}

std::vector<HoverRequest> hoverRequests(const QCommandLineParser& parser)
{
    std::vector<HoverRequest> requests;
    for (const QString& text : parser.values(QStringLiteral("hover"))) {
        const qsizetype at = text.indexOf(QLatin1Char('@'));
        // The '@' must follow at least one character (at > 0), so "@2us" or text without '@' gives
        // no channel and is refused. Here the channel is only held to 0..64; HoverLine checks it
        // against the page.
        const std::optional<int> channel = at > 0 ? parseBoundedInt(text.left(at), 0, 64) : std::nullopt;
        const std::optional<double> time = at > 0 ? parseTimeNanoseconds(text.mid(at + 1)) : std::nullopt;
        if (!channel || !time) {
            complain(QStringLiteral("bad --hover '%1': CH@T, a channel and a time from the trigger with its unit (0@2us, 4@-300ns)").arg(text));
            std::exit(kUsage);
        }
        // timeText keeps the time as typed (for example "-300ns"), so the printed line repeats it
        // instead of a reformatted value.
        requests.push_back({*channel, *time, text.mid(at + 1)});
    }
    return requests;
}

std::optional<QString> HoverLine(const AnalyzerState& state, int page, const HoverRequest& request, QString* why)
{
    const PageState& p = state.pages[std::size_t(page)];
    const int origin = state.settings.channelOrigin;
    const QString interval = state.intervalText(page);
    const double unit = ParseTimeText(interval);
    // Nanoseconds per sample at the page's clock and interval. The negated test below also refuses
    // a NaN or zero step, the same as a page without a capture.
    const double step = IntervalNanoseconds(state.pageClockPeriod(page), p.intervalIndex);
    // Compressed pages count their samples in sampleCount, others in dataCount.
    const std::int64_t samples = p.compressed ? p.sampleCount : p.dataCount;
    if (!p.hasData || samples <= 0 || !(step > 0.0)) {
        *why = QStringLiteral("--hover: the page holds no capture");
        return std::nullopt;
    }
    // Channels are written from the channel origin. With origin 1, "3@2us" gives page index 2.
    const int channel = request.channel - origin;
    if (channel < 0 || channel >= p.channelCount) {
        *why = QStringLiteral("--hover takes a channel number from %1 to %2").arg(origin).arg(origin + p.channelCount - 1);
        return std::nullopt;
    }
    // The sample a pointer at that time rests on, as a cursor line dragged there would stand.
    const double sample = double(TriggerSample(p)) + std::round(request.nanoseconds / step);
    // Written negated so that a NaN sample is refused as well. The message gives the times of the
    // first and last samples.
    if (!(sample >= 0.0 && sample < double(samples))) {
        *why = QStringLiteral("--hover: %1 is outside the capture, which runs from %2 to %3 from the trigger")
                   .arg(request.timeText, FormatTimeText(interval, SampleTime(p, 0, unit)),
                        FormatTimeText(interval, SampleTime(p, samples - 1, unit)));
        return std::nullopt;
    }
    const auto s = std::int32_t(sample);
    return QStringLiteral("hover T=%1 sample=%2 ").arg(request.timeText).arg(s)
           + HoverReadoutText(MeasurePulseAround(p, channel, s), request.channel, interval);
}

int runHover(AnalyzerState& state, int page, const std::vector<HoverRequest>& requests)
{
    // Lines for earlier requests are already printed when a later one fails; the command then
    // returns 2.
    for (const HoverRequest& r : requests) {
        QString why;
        const std::optional<QString> line = HoverLine(state, page, r, &why);
        if (!line) {
            complain(why);
            return kUsage;
        }
        std::printf("%s\n", line->toUtf8().constData());
    }
    return 0;
}

} // namespace seiran::cli
