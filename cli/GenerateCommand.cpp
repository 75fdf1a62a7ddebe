/*
 * Runs the `generate` command, which plays a pattern on a generator page. It reads and checks
 * every option that can be checked before start-up, starts the program in the requested mode, and
 * applies interval, times, data count and range to the page the way its fields would. It then
 * writes the pattern, prints the played cells and plays them on the ManualClock's simulated time.
 * With --capture-page in a loop-back mode, it also captures the output on an analyzer page and
 * searches that capture for the pattern. After start-up, every exit goes through CloseProgram.
 */
#include "GenerateCommand.h"

#include "CliOptions.h"
#include "GeneratorFileCommand.h"
#include "ManualClock.h"
#include "capture/CaptureSettings.h"
#include "capture/RunControl.h"
#include "capture/RunModes.h"
#include "core/AnalyzerState.h"
#include "core/Timers.h"
#include "generator/GeneratorRange.h"
#include "generator/GeneratorRun.h"
#include "generator/PatternLoad.h"
#include "setup/HardwareModes.h"
#include "setup/StartUp.h"
#include "view/PageLists.h"
#include "view/Pages.h"
#include "view/TimeText.h"

#include <QCommandLineParser>

#include <cmath>
#include <cstdio>
#include <limits>

namespace seiran::cli {

namespace {

// Exit statuses: 1 when the run or comparison fails, 2 when an option is refused.
constexpr int kFailed = 1;
constexpr int kUsage = 2;
// "連続" plays until it is stopped; without --stop-after the command stops it after this long.
constexpr int kDefaultContinuousMs = 1000;
// The ceiling for every simulated-time wait here: 24 hours, 86,400,000 ms, which still fits an
// int.
constexpr int kLimitMs = 24 * 3600 * 1000;

// The run-mode texts as the page's list holds them; --times accepts these or "once"/"continuous"
// in any case.
const QString kOnce = QStringLiteral("1回");
const QString kContinuous = QStringLiteral("連続");

void usage(const QString& text)
{
    std::fprintf(stderr, "seiran-cli: %s\n", text.toUtf8().constData());
}

// Negative numbers (dataCount, stopAfterMs, capturePage) and empty strings (interval, times) mean
// the option was not given and the page keeps its own value. After readOptions succeeds, `pattern`
// is always set.
struct GenerateOptions {
    int page = kFirstGeneratorPage;
    std::optional<PatternSpec> pattern;
    QString interval;
    QString times;
    int dataCount = -1;
    QString rangeStart, rangeEnd;
    bool range = false;
    int stopAfterMs = -1;
    int capturePage = -1;
    std::optional<std::vector<int>> selection; // --select-channels
};

// The options as far as they can be checked before start-up; nothing after a message.
std::optional<GenerateOptions> readOptions(const QCommandLineParser& parser)
{
    GenerateOptions o;
    // Returns true and leaves *out at its default when the option is absent. Returns false after a
    // message when the text is not a whole number in min..max.
    const auto bounded = [&](const char* name, int min, int max, int* out) {
        if (!parser.isSet(QString::fromLatin1(name)))
            return true;
        const QString text = parser.value(QString::fromLatin1(name));
        const std::optional<int> v = parseBoundedInt(text, min, max);
        if (!v)
            usage(QStringLiteral("--%1 takes a whole number from %2 to %3, not '%4'").arg(QString::fromLatin1(name)).arg(min).arg(max).arg(text));
        else
            *out = *v;
        return v.has_value();
    };
    // The || chain stops at the first refused option, so at most one message is printed.
    if (!bounded("page", kFirstGeneratorPage, kFirstGeneratorPage + kGeneratorPageCount - 1, &o.page)
        || !bounded("data-count", 1, kMaxSamples, &o.dataCount)
        || !bounded("stop-after", 0, std::numeric_limits<int>::max(), &o.stopAfterMs)
        || !bounded("capture-page", 0, kAnalyzerPageCount - 1, &o.capturePage))
        return std::nullopt;
    // Without --pattern the pattern is "counter".
    const QString spec = parser.isSet(QStringLiteral("pattern")) ? parser.value(QStringLiteral("pattern")) : QStringLiteral("counter");
    QString error;
    o.pattern = parsePatternSpec(spec, &error);
    if (!o.pattern) {
        usage(QStringLiteral("bad --pattern '%1': %2").arg(spec, error));
        return std::nullopt;
    }
    o.interval = parser.value(QStringLiteral("interval"));
    o.selection = channelSelectionOption(parser);
    if (parser.isSet(QStringLiteral("times"))) {
        const QString t = parser.value(QStringLiteral("times"));
        // Known words map to the list texts; any other text passes through unchanged and must then
        // equal one of them exactly.
        o.times = t.compare(QLatin1String("once"), Qt::CaseInsensitive) == 0 ? kOnce
                : t.compare(QLatin1String("continuous"), Qt::CaseInsensitive) == 0 ? kContinuous : t;
        if (o.times != kOnce && o.times != kContinuous) {
            usage(QStringLiteral("--times takes 1回 or 連続 (once, continuous), not '%1'").arg(t));
            return std::nullopt;
        }
    }
    if (parser.isSet(QStringLiteral("range"))) {
        const QString r = parser.value(QStringLiteral("range"));
        // Searching from index 1 keeps a leading minus with the start: "-1-5" gives "-1" and "5",
        // "0-12.8" gives "0" and "12.8". The two times are not parsed here; applyOptions hands
        // them to the page's field handlers.
        const qsizetype dash = r.indexOf(QLatin1Char('-'), 1); // a leading sign is no separator
        if (dash < 0) {
            usage(QStringLiteral("--range takes START-END, two times in the unit of the generation time, not '%1'").arg(r));
            return std::nullopt;
        }
        o.range = true;
        o.rangeStart = r.left(dash);
        o.rangeEnd = r.mid(dash + 1);
    }
    return o;
}

// Whether the generator's outputs are wired to the analyzers in the running mode.
bool isLoopBackMode(const AnalyzerState& state)
{
    // True for kModeLoopBackTest, or for one specific signal-generation mode when DeviceType is
    // 13.
    const QString& mode = state.instrument.HardwareMode;
    return mode == kModeLoopBackTest || (state.device.DeviceType == 13 && mode == QStringLiteral("信号発生 16ch 1Kbit"));
}

QString joined(const QStringList& list)
{
    return list.join(QLatin1Char(' '));
}

// Applies the page settings as the page's lists and fields would; false after a message when an
// option names something the page does not have.
bool applyOptions(AnalyzerState& state, const GenerateOptions& o)
{
    // The steps run in the order interval, times, data count, generation time, range; each is sent
    // to the instrument right after it is set.
    const int page = o.page;
    PageState& p = state.pages[std::size_t(page)];
    const bool rangePage = state.instrument.module(p.PageModule).ModuleRangeMode;
    if (!o.interval.isEmpty()) {
        const QStringList list = BuildIntervalList(page, state.pageClockPeriod(page), state.instrument.HardwareMode);
        // findInterval gives the entry's index in the page's list, or -1 when the text is not
        // there.
        int index = findInterval(list, o.interval);
        if (index < 0) {
            usage(QStringLiteral("no interval '%1' on this page; accepted: %2").arg(o.interval, joined(list)));
            return false;
        }
        // The first interval is not offered on pages deeper than kLargePatternDepth. The log says
        // so and the next entry is used instead, as the page would do.
        if (index == 0 && p.dataCount > kLargePatternDepth) {
            state.log.AddMessage(QStringLiteral("現在、発生間隔10nSは未対応です。"));
            index = 1;
        }
        p.intervalIndex = index;
        SendGeneratorInterval(state, page);
    }
    if (!o.times.isEmpty()) {
        p.runModeText = o.times;
        SendGeneratorTimes(state, page);
    }
    if (o.dataCount >= 0) {
        const int d = p.dataCount;
        // A range page accepts no count, so any --data-count is refused there with a hint to use
        // --range. A page at least kLargePatternDepth deep accepts only its depth. Smaller pages
        // accept depth/8, /4, /2 or the depth itself, so a depth of 1024 accepts 128, 256, 512 or
        // 1024.
        const QList<int> choices = rangePage ? QList<int>{} : d >= kLargePatternDepth ? QList<int>{d} : QList<int>{d / 8, d / 4, d / 2, d};
        if (!choices.contains(o.dataCount)) {
            QStringList texts;
            for (int c : choices)
                texts << QString::number(c);
            usage(rangePage ? QStringLiteral("a range page plays a range, not a data count: use --range")
                            : QStringLiteral("no data count %1 on this page; accepted: %2").arg(o.dataCount).arg(joined(texts)));
            return false;
        }
        p.GenDataCount = o.dataCount;
        SendGeneratorDataCount(state, page);
    }
    const QString interval = state.intervalText(page);
    // The generation time is the interval's time multiplied by the cell count: the whole depth on
    // a range page, the played count on a cell page. It is formatted after the interval text.
    p.GenTimeText = FormatTimeText(interval, ParseTimeText(interval) * (rangePage ? p.dataCount : p.GenDataCount));
    if (o.range) {
        if (!rangePage) {
            usage(QStringLiteral("page %1 plays no ranges (its module has no range mode)").arg(page));
            return false;
        }
        // Start first, then end, as the two fields' exit handlers run. Their outcome is read later
        // through GenRangeError.
        GenStartTimeExit(state, page, o.rangeStart);
        GenEndTimeExit(state, page, o.rangeEnd);
    }
    return true;
}

// Transitions of one channel over one pass of the played cells.
int passTransitions(const PageState& p, int channel, int first, int last)
{
    // Counts level changes between neighbouring cells from first to last, with no wrap from last
    // back to first: 0101 gives 3.
    int n = 0;
    for (int cell = first + 1; cell <= last; ++cell)
        n += p.sampleBits.level(channel, cell) != p.sampleBits.level(channel, cell - 1);
    return n;
}

void printPattern(const AnalyzerState& state, int page, int first, int last)
{
    const PageState& p = state.pages[std::size_t(page)];
    // Cells are printed 1-based. Each channel shows at most 32 levels, with "..." when more cells
    // are played, and channels are numbered from channelOrigin.
    std::printf("generate page=%d channels=%d cells=%d-%d interval=%s times=%s\n", page, p.channelCount, first + 1,
                last + 1, state.intervalText(page).toUtf8().constData(), p.runModeText.toUtf8().constData());
    for (int c = 0; c < p.channelCount; ++c) {
        QString head;
        for (int cell = first; cell <= last && head.size() < 32; ++cell)
            head += p.sampleBits.level(c, cell) ? QLatin1Char('1') : QLatin1Char('0');
        std::printf("CH%d pattern=%s%s transitions=%d\n", c + state.settings.channelOrigin, head.toUtf8().constData(),
                    last - first + 1 > 32 ? "..." : "", passTransitions(p, c, first, last));
    }
}

// The analyzer interval that divides the generator's, the longest; its ratio goes to `ratio`.
// -1 when none does: such a capture cannot hold a whole number of samples a cell.
int captureIntervalFor(const AnalyzerState& state, int analyzerPage, double generatorNs, int* ratio)
{
    // Takes the last entry of the page's list whose time is no longer than the generator's and
    // divides it within 1e-9. With a generator at 100 ns and entries of 10, 20, 40 and 80 ns, 10
    // and 20 divide but 40 (2.5) and 80 (1.25) do not, so the result is the 20 ns entry with ratio
    // 5. *ratio is left untouched when -1 is returned.
    const int period = state.pageClockPeriod(analyzerPage);
    const int entries = int(BuildIntervalList(analyzerPage, period, state.instrument.HardwareMode).size());
    int best = -1;
    for (int i = 0; i < entries; ++i) {
        const double ns = IntervalNanoseconds(period, i);
        const double r = generatorNs / ns;
        if (ns <= generatorNs && std::abs(r - std::round(r)) < 1e-9)
            best = i;
    }
    if (best >= 0)
        *ratio = int(std::lround(generatorNs / IntervalNanoseconds(period, best)));
    return best;
}

// Whether the capture shows the played cells `ratio` samples a cell from some cell on; the phase
// (in samples) goes to `phase`. The last startup samples of deep captures hold none.
bool captureMatchesPattern(const AnalyzerState& state, int analyzerPage, int generatorPage, int first, int last,
                           int ratio, bool continuous, int* phase)
{
    const PageState& a = state.pages[std::size_t(analyzerPage)];
    const PageState& g = state.pages[std::size_t(generatorPage)];
    const int cells = last - first + 1;
    // In captures deeper than kLargePatternDepth, the last 128 samples are left out of every
    // check.
    const int samples = a.dataCount > kLargePatternDepth ? a.dataCount - 128 : a.dataCount;
    // Maps a step (sample index plus phase offset) to a cell by step / ratio. A single pass
    // expects L outside cells 0..cells-1; a continuous play wraps with cell % cells. Channels the
    // generator page lacks are expected L.
    const auto expected = [&](int channel, std::int64_t step) {
        const std::int64_t cell = step / ratio;
        if (!continuous && (cell < 0 || cell >= cells))
            return false;
        return channel < g.channelCount && g.sampleBits.level(channel, first + int(cell % cells));
    };
    // Every phase needs an H somewhere in the capture ("shown" below): a capture of L alone is
    // refused at once rather than compared at every phase.
    bool anyHigh = false;
    // Checks whole 64-bit words first, then the low samples % 64 bits of the last word. With 100
    // samples, word 0 is checked whole and only the low 36 bits of word 1.
    for (int c = 0; c < a.channelCount && !anyHigh; ++c) {
        const auto words = a.sampleBits.words(c);
        const int full = samples / 64;
        for (int w = 0; w < full && !anyHigh; ++w)
            anyHigh = words[std::size_t(w)] != 0;
        if (samples % 64 != 0)
            anyHigh = anyHigh || (words[std::size_t(full)] & ((std::uint64_t(1) << (samples % 64)) - 1)) != 0;
    }
    if (!anyHigh)
        return false;
    // A single pass must overlap the capture by one sample at least.
    const int phases = continuous ? cells * ratio : cells * ratio + samples - 1;
    for (int ph = 0; ph < phases; ++ph) {
        const std::int64_t offset = continuous ? ph : ph - (samples - 1);
        bool all = true;
        bool shown = false; // a capture of L alone shows nothing of a pattern
        for (int j = 0; j < samples && all; ++j) {
            for (int c = 0; c < a.channelCount && all; ++c) {
                const bool level = expected(c, offset + j);
                all = a.sampleBits.level(c, j) == level;
                shown = shown || level;
            }
        }
        if (all && shown) {
            *phase = int(offset);
            return true;
        }
    }
    return false;
}

// Starts a capture of what page o.page plays on analyzer page o.capturePage: no trigger
// conditions, the trigger at the left, at the analyzer interval that divides the generator's; the
// samples a cell go to `ratio`. Returns once the trigger is armed (the capture then runs from that
// instant on); false when the capture did not start (the log or a line says why).
bool startLoopBackCapture(AnalyzerState& state, ManualClock& clock, const GenerateOptions& o, int* ratio)
{
    const int q = o.capturePage;
    PageState& a = state.pages[std::size_t(q)];
    const PageState& g = state.pages[std::size_t(o.page)];
    // The generator's interval in nanoseconds, from its clock period and chosen list index.
    const double generatorNs = IntervalNanoseconds(state.pageClockPeriod(o.page), g.intervalIndex);
    const int interval = captureIntervalFor(state, q, generatorNs, ratio);
    if (interval < 0) {
        std::printf("loop-back: no interval of page %d divides the generator's %s\n", q,
                    state.intervalText(o.page).toUtf8().constData());
        return false;
    }
    // The interval is changed as the page's interval list would change it. The trigger is placed
    // at the left, and all kMaxChannels conditions are set to "-", so nothing is waited for.
    cmbAnaIntervalChange(state, q, interval);
    a.triggerText[0] = kPositionLeft;
    for (int c = 0; c < kMaxChannels; ++c)
        a.triggerText[std::size_t(1 + c)] = QStringLiteral("-");
    SendTriggerSettings(state, q);
    StartCapture(state, q);
    // A refused start leaves `running` false, with the reason in the log.
    if (!a.running)
        return false;
    // Waits until this page's trigger-start timer has run out (interval 0) or the capture has
    // ended, for kLimitMs at most. It returns true even when that limit is reached.
    ClockTimer& arm = clock.timer(kTimTrgStart[std::size_t(q)]);
    clock.runUntil([&] { return !a.running || arm.interval() == 0; }, kLimitMs);
    return true;
}

// Waits for the capture of startLoopBackCapture to end, prints its summary and compares it with
// the played cells; false (after a line saying so) when it is not the pattern.
bool finishLoopBackCapture(AnalyzerState& state, ManualClock& clock, const GenerateOptions& o,
                           const GenerateHooks& hooks, int first, int last, int ratio)
{
    const int q = o.capturePage;
    PageState& a = state.pages[std::size_t(q)];
    const PageState& g = state.pages[std::size_t(o.page)];
    // Idle means not running and no stop still pending. A capture still busy after kLimitMs is
    // stopped and then waited for again.
    const auto idle = [&] { return !a.running && !a.stopRequested; };
    if (!clock.runUntil(idle, kLimitMs)) {
        StopCapture(state, q);
        clock.runUntil(idle, kLimitMs);
    }
    hooks.printCaptureSummary(state, q);
    // The summary is printed even when there is no data to compare.
    if (!a.hasData)
        return false;
    int phase = 0;
    // The pattern is compared as repeating only when the generator page's run mode is continuous.
    if (captureMatchesPattern(state, q, o.page, first, last, ratio, g.runModeText == kContinuous, &phase)) {
        std::printf("loop-back: page %d shows the pattern of page %d, %d sample%s a cell, from sample %d\n", q, o.page,
                    ratio, ratio == 1 ? "" : "s", phase);
        return true;
    }
    std::printf("loop-back: page %d does not show the pattern of page %d\n", q, o.page);
    return false;
}

} // namespace

// Items are split on commas and trimmed. "counter" may appear any number of times. Anything else
// needs "=" after at least one character and a channel from 0 to 64; that channel is checked
// against the page only in applyPatternSpec. An empty text is one empty item and is refused.
std::optional<PatternSpec> parsePatternSpec(const QString& text, QString* error)
{
    PatternSpec spec;
    const QStringList items = text.split(QLatin1Char(','));
    for (const QString& raw : items) {
        const QString item = raw.trimmed();
        if (item == QLatin1String("counter")) {
            spec.counter = true;
            continue;
        }
        const qsizetype eq = item.indexOf(QLatin1Char('='));
        const std::optional<int> channel = eq > 0 ? parseBoundedInt(item.left(eq), 0, 64) : std::nullopt;
        if (!channel) {
            *error = QStringLiteral("'%1' is neither counter nor CH=BITS or CH=clock:N").arg(item);
            return std::nullopt;
        }
        PatternSpec::Channel ch{*channel, {}};
        const QString form = item.mid(eq + 1);
        if (form.startsWith(QLatin1String("clock:"))) {
            // N may be 1 to kMaxSamples / 2, so one period of 2N cells never exceeds kMaxSamples.
            // clock:3 gives 000111.
            const std::optional<int> n = parseBoundedInt(form.mid(6), 1, kMaxSamples / 2);
            if (!n) {
                *error = QStringLiteral("clock:N takes a whole number of cells from 1, not '%1'").arg(form.mid(6));
                return std::nullopt;
            }
            ch.bits.assign(std::size_t(*n), false);
            ch.bits.resize(std::size_t(2 * *n), true);
        } else {
            for (const QChar b : form) {
                if (b != u'0' && b != u'1') {
                    *error = QStringLiteral("'%1' holds a character other than 0 and 1").arg(form);
                    return std::nullopt;
                }
                ch.bits.push_back(b == u'1');
            }
            // "0=" leaves no bits and is refused here, as is a period longer than kMaxSamples.
            if (ch.bits.empty() || ch.bits.size() > std::size_t(kMaxSamples)) {
                *error = QStringLiteral("channel %1 needs 1 to %2 bits").arg(*channel).arg(kMaxSamples);
                return std::nullopt;
            }
        }
        spec.channels.push_back(std::move(ch));
    }
    return spec;
}

bool applyPatternSpec(const PatternSpec& spec, PageState& page, int cells, int channelOrigin, QString* error)
{
    for (const PatternSpec::Channel& ch : spec.channels) {
        // Every channel is checked before any cell is written, so a refused spec leaves the page's
        // bits as they were.
        if (ch.channel - channelOrigin < 0 || ch.channel - channelOrigin >= page.channelCount) {
            *error = QStringLiteral("the page has channels %1 to %2, not %3")
                         .arg(channelOrigin)
                         .arg(channelOrigin + page.channelCount - 1)
                         .arg(ch.channel);
            return false;
        }
    }
    // Every channel is cleared first; with counter, channel c takes bit c of the 0-based cell
    // number. Cell 5 (binary 101) sets channels 0 and 2 H. Channels from 31 up stay L, which keeps
    // the shift inside an int.
    for (int c = 0; c < page.channelCount; ++c)
        for (int n = 0; n < cells; ++n)
            page.sampleBits.set(c, n, spec.counter && c < 31 && ((n >> c) & 1) != 0);
    // Items run in the order written, so a later item for the same channel overwrites an earlier
    // one. Bits repeat by their period: "1000" over 8 cells gives 10001000.
    for (const PatternSpec::Channel& ch : spec.channels)
        for (int n = 0; n < cells; ++n)
            page.sampleBits.set(ch.channel - channelOrigin, n, ch.bits[std::size_t(n) % ch.bits.size()]);
    return true;
}

void addGenerateOptions(QCommandLineParser& parser)
{
    parser.addOption({QStringLiteral("pattern"),
                      QStringLiteral("generate: the pattern, items separated by commas: counter, CH=BITS (0/1 for cells 1, 2, ..., repeated), CH=clock:N (N cells L, N H)."),
                      QStringLiteral("SPEC")});
    parser.addOption({QStringLiteral("times"), QStringLiteral("generate: 1回 (once, the default) or 連続 (continuous)."), QStringLiteral("TIMES")});
    parser.addOption({QStringLiteral("data-count"), QStringLiteral("generate: cells played on a cell page (depth/8, /4, /2 or the depth)."), QStringLiteral("N")});
    parser.addOption({QStringLiteral("range"), QStringLiteral("generate: on a range page, the played range as two times in the unit of the generation time (0-12.8)."), QStringLiteral("START-END")});
    parser.addOption({QStringLiteral("select-channels"),
                      QStringLiteral("generate, open (generator page): select these channels as the page's channel-number column does "
                                     "(numbers as the page shows them, separated by commas; none for no channel). --save keeps the selection."),
                      QStringLiteral("LIST")});
    parser.addOption({QStringLiteral("capture-page"), QStringLiteral("generate, loop-back mode: also capture what is played on this analyzer page and compare; with 1回 the capture is armed before the pass starts."), QStringLiteral("Q")});
}

int runGenerate(AnalyzerState& state, ManualClock& clock, const QString& mode, const QCommandLineParser& parser,
                const GenerateHooks& hooks)
{
    // Options are read before start-up, so a refused option returns 2 without starting or closing
    // anything.
    const std::optional<GenerateOptions> options = readOptions(parser);
    if (!options)
        return kUsage;
    const GenerateOptions& o = *options;
    int status = hooks.startUp(state, mode);
    // Every return from here on closes the program first, including a failed start-up.
    const auto finish = [&](int result) {
        CloseProgram(state);
        return result;
    };
    if (status != 0)
        return finish(status);
    // The mode's generator page count is known only after start-up; readOptions could only check
    // the fixed range.
    if (o.page >= kFirstGeneratorPage + state.instrument.GeneratorPageCount) {
        usage(QStringLiteral("page %1 has no generator module in this mode (%2 generator pages from page 4)")
                  .arg(o.page)
                  .arg(state.instrument.GeneratorPageCount));
        return finish(kUsage);
    }
    // A capture page needs a loop-back mode and an analyzer page that the mode has.
    if (o.capturePage >= 0
        && (!isLoopBackMode(state) || o.capturePage >= state.instrument.AnalyzerPageCount)) {
        usage(QStringLiteral("--capture-page needs the mode 内部折返しテスト (or 信号発生 16ch 1Kbit on type 13) and an analyzer page of it"));
        return finish(kUsage);
    }
    state.controls.currentPage = o.page;
    PageState& p = state.pages[std::size_t(o.page)];
    QString error;
    // applyOptions prints its own message and leaves `error` empty, so the extra line appears only
    // for a pattern refusal. The pattern fills the whole depth, not just the played cells.
    if (!applyOptions(state, o) || !applyPatternSpec(*o.pattern, p, p.dataCount, state.settings.channelOrigin, &error)) {
        if (!error.isEmpty())
            usage(QStringLiteral("bad --pattern: ") + error);
        return finish(kUsage);
    }
    if (o.selection && !applyChannelSelection(state, o.page, *o.selection))
        return finish(kUsage);
    const bool rangePage = state.instrument.module(p.PageModule).ModuleRangeMode;
    // Played cells: GenStartCell..GenEndCell on a range page, 0..GenDataCount - 1 on a cell page.
    const int first = rangePage ? p.GenStartCell : 0;
    const int last = rangePage ? p.GenEndCell : p.GenDataCount - 1;
    // Nothing is printed when the page's range was refused.
    if (!(rangePage && p.GenRangeError)) {
        printPattern(state, o.page, first, last);
        printChannelSelection(state, o.page);
    }

    // Any command failure after this point makes the run fail, even when generation looks
    // complete.
    const std::uint32_t failuresBefore = state.commands.failureCount();
    // A single pass is short: the capture is armed first so that the pass falls inside it. A
    // continuous play is captured once it is under way.
    const bool captureFirst = o.capturePage >= 0 && p.runModeText != kContinuous;
    int ratio = 1;
    // A failed capture start ends the command before anything is played.
    if (captureFirst && !startLoopBackCapture(state, clock, o, &ratio))
        return finish(kFailed);
    StartGeneration(state, o.page);
    // When generation is refused, a capture already armed is stopped and waited for before the
    // program closes.
    if (!p.running) {
        if (captureFirst) {
            const PageState& a = state.pages[std::size_t(o.capturePage)];
            StopCapture(state, o.capturePage);
            clock.runUntil([&] { return !a.running && !a.stopRequested; }, kLimitMs);
        }
        return finish(kFailed); // refused: the log says why
    }
    bool matched = true;
    // A continuous play is captured now, while it runs. When the capture does not start, the
    // comparison is skipped and matched is false.
    if (o.capturePage >= 0) {
        matched = (captureFirst || startLoopBackCapture(state, clock, o, &ratio))
            && finishLoopBackCapture(state, clock, o, hooks, first, last, ratio);
    }
    const auto idle = [&] { return !p.running && !p.stopRequested; };
    // --stop-after wins. Without it, a continuous play stops after 1000 ms of simulated time, and
    // a single pass (-1) is left to end by itself.
    const int stopAfter = o.stopAfterMs >= 0 ? o.stopAfterMs : p.runModeText == kContinuous ? kDefaultContinuousMs : -1;
    if (stopAfter >= 0) {
        clock.runUntil(idle, stopAfter);
        if (p.running)
            StopGeneration(state, o.page);
    }
    // A final wait of kLimitMs; a page still busy then is stopped and waited for once more.
    if (!clock.runUntil(idle, kLimitMs)) {
        if (p.running)
            StopGeneration(state, o.page);
        clock.runUntil(idle, kLimitMs);
    }
    const bool reached = state.commands.failureCount() == failuresBefore && !state.device.InterfaceError;
    if (!reached)
        usage(QStringLiteral("the instrument did not take every command of the run"));
    // The page is saved even when the run failed, and a failed save makes the result 1.
    const bool saved = saveGeneratorPage(state, o.page, parser);
    // 0 needs every command taken, the capture matched or not asked for, the save done and the
    // page idle.
    return finish(reached && matched && saved && idle() ? 0 : kFailed);
}

} // namespace seiran::cli
