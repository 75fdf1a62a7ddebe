// Every analyzer page state the program can reach is saved and opened again, and the page comes
// back as it was, field by field. The states are drawn from a seeded generator over the page
// shapes the modules give (bit planes of 8, 16 and 32 channels, record lists of 16, 32 and 64,
// several input groups, sampling-enable modules) and over what a user can set on them: run
// mode, interval, zoom, cursors, the state display's range (empty sides included), signal names
// in code page 932 (texts that look like the file's own labels included), buses and their
// radixes, analog rows, channel selection, trigger conditions, scroll and the captured samples.
//
// Not compared, because the file does not carry them and the page works them out again: the
// cursor difference text (atobText), the voltage readout lines under an analog row's name, the
// reference of a bit-plane page (the next capture's compare takes the opened samples).

#include "FilesFixture.h"
#include "PageStateDiff.h"
#include "capture/Compare.h"
#include "capture/RunModes.h"
#include "cursor/StateDisplay.h"
#include "cursor/VoltCursors.h"
#include "files/DataFile.h"
#include "render/WaveMapping.h"
#include "view/PageLists.h"

#include <gtest/gtest.h>

#include <random>

using namespace seiran;
using namespace seiran::filestest;
using seiran::testsupport::PageStateDiff;

namespace {

constexpr std::uint32_t kSeed = 20261213;
constexpr int kCases = 120;

struct Shape {
    int channels;
    int depth;
    bool compressed;
    int banks = 1;
    bool samplingEnable = false;
};

// Analyzer module shapes of the instrument family.
const Shape kShapes[] = {
    {8, 2048, false},         {16, 1024, false},       {16, 32768, false}, {32, 32768, false},
    {16, 262144, false},      {8, 32768, false, 1, true}, {16, 262144, true}, {32, 262144, true},
    {64, 262144, true},       {16, 262144, true, 4},    {32, 1024, false, 2},
};

class Draw {
public:
    explicit Draw(std::uint32_t seed) : m_random(seed) {}
    int below(int n) { return n <= 0 ? 0 : int(m_random() % unsigned(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }
    bool chance(int percent) { return below(100) < percent; }
    std::uint64_t word() { return (std::uint64_t(m_random()) << 32) | m_random(); }
    template <typename T, std::size_t N>
    const T& pick(const T (&list)[N]) { return list[std::size_t(below(int(N)))]; }
    QString pick(const QStringList& list) { return list.value(below(int(list.size()))); }

    // A name as a user may type it into the signal list.
    QString name()
    {
        static const char* const kNames[] = {
            "CLK", "データ", "ｱﾄﾞﾚｽ", "①番", "割り込み要求", "表示", "ソ", "十", "能力", "予定", "A B", " 前", "後 ",
            "~!@#$%^&*", "ー－―", "㈱", "髙", "",
            // texts that look like the file's own lines
            "(測定データ)", "(CtoD)", "(AtoB)", "(スクロール)", "(データ)", "[セイラン]", "(Ver 5.4)", "(チャンネル数)",
            "(信号名)", "(カーソルAの位置)", "(データ(波形)があるかどうか)", "(リファレンスデータ)", "(比較エラー)",
        };
        QString n = QString::fromUtf8(pick(kNames));
        if (chance(30))
            n += QString::number(below(100));
        return n;
    }

private:
    std::mt19937 m_random;
};

const QStringList kConditions{QStringLiteral("Rise"), QStringLiteral("Fall"), QStringLiteral("Either"),
                              QStringLiteral("H"),    QStringLiteral("L"),    QStringLiteral("-")};

// Rows as the signal list makes them: runs of channels joined into buses, each a wire ("HEX"
// for one channel) or a bus shown in a radix; on a compressed page with one input group and no
// compare run up to two rows become analog rows.
void drawRows(Draw& d, PageState& p, int n, bool analogAllowed)
{
    int row = 0;
    for (int c = 0; c < n && row < kMaxRows;) {
        const int width = d.chance(70) ? 1 : std::min(n - c, d.between(2, 8));
        p.rowChannelCount[std::size_t(row)] = width;
        p.rowRadix[std::size_t(row)] = width == 1 ? QStringLiteral("HEX") : d.pick(QStringList{QStringLiteral("HEX"), QStringLiteral("DEC")});
        p.signalName[std::size_t(row)] = d.name();
        c += width;
        ++row;
    }
    p.rowCount = row;
    for (int r = row; r < kMaxRows; ++r) {
        p.rowChannelCount[std::size_t(r)] = 0;
        p.rowRadix[std::size_t(r)].clear();
        p.signalName[std::size_t(r)].clear();
    }
    p.analogCount = 0;
    if (!analogAllowed)
        return;
    for (int a = 0; a < kMaxAnalogRows; ++a) {
        if (!d.chance(30))
            continue;
        // An analog row is a bus of up to eight channels shown as a voltage.
        int r = -1;
        for (int k = 0; k < row; ++k)
            if (p.rowChannelCount[std::size_t(k)] > 1 && !p.rowRadix[std::size_t(k)].contains(QStringLiteral("Analog")))
                r = k;
        if (r < 0)
            break;
        p.rowRadix[std::size_t(r)] = QStringLiteral("Analog%1").arg(a + 1);
        const auto i = std::size_t(p.analogCount);
        p.analogMvPerDigitText[i] = d.pick(QStringList{QStringLiteral("1"), QStringLiteral("0.5"), QStringLiteral("12.5"), QStringLiteral("3")});
        p.analogMinimumText[i] = d.pick(QStringList{QStringLiteral("0"), QStringLiteral("-100"), QStringLiteral("2.5")});
        p.analogMicroVoltsPerDigit[i] = float(p.analogMvPerDigitText[i].toDouble() * 1000.0);
        p.analogMinimumMicroVolts[i] = float(p.analogMinimumText[i].toDouble() * 1000.0);
        p.analogVZoom[i] = d.pick({1, 2, 4, 8});
        p.analogVOffset[i] = d.between(-200, 200);
        ++p.analogCount;
        p.signalName[std::size_t(r)] += QStringLiteral("\r\nV1=\r\n\u30001.00V");
    }
    p.voltCursor1 = d.between(0, 255);
    p.voltCursor2 = d.between(0, 255);
    p.voltCursor3 = d.between(0, 255);
    p.voltCursor4 = d.between(0, 255);
}

// A capture in the page's sample form; a compare run also holds its reference and result.
void drawSamples(Draw& d, FilesFixture& f, int page, int n)
{
    PageState& p = f.state.pages[std::size_t(page)];
    p.hasData = d.chance(85);
    if (!p.compressed) {
        const int stored = std::min(n, 32);
        for (int c = 0; c < stored; ++c) {
            // Long runs with some toggling, as captured signals have.
            bool level = d.chance(50);
            for (int s = 0; s < p.dataCount; ++s) {
                if (d.below(64) == 0)
                    level = !level;
                p.sampleBits.set(c, s, level);
            }
        }
        if (p.runModeText == kRunCompare)
            for (int k = 0; k < 20; ++k)
                p.compareErrorBits.set(d.below(stored), d.below(p.dataCount), true);
        else
            p.compareErrorBits.clear(n, p.dataCount);
        return;
    }
    const std::uint64_t mask = n >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << n) - 1;
    auto drawList = [&](RecordList& list, std::int32_t& count, std::int32_t& samples, std::int32_t& trigger) {
        list.allocate();
        count = d.between(1, 600);
        int start = 0;
        for (int i = 0; i < count; ++i) {
            const int run = d.chance(10) ? d.between(100, 5000) : d.between(1, 40);
            list.set(i, d.word() & mask, run, start);
            start += run;
        }
        list.setEnd(count, start);
        samples = start;
        trigger = list.start(d.below(count));
    };
    drawList(p.measuredList, p.measRecCount, p.measSampleCount, p.measTriggerSample);
    p.displayList.copyFrom(p.measuredList, p.measRecCount);
    p.displayList.setEnd(p.measRecCount, p.measSampleCount);
    p.recCount = p.measRecCount;
    p.sampleCount = p.measSampleCount;
    p.recTriggerSample = p.measTriggerSample;
    if (p.runModeText == kRunCompare) {
        if (d.chance(50)) {
            drawList(p.referenceList, p.refRecCount, p.refSampleCount, p.refTriggerSample);
        } else { // the capture matched its reference
            p.referenceList.copyFrom(p.measuredList, p.measRecCount);
            p.referenceList.setEnd(p.measRecCount, p.measSampleCount);
            p.refRecCount = p.measRecCount;
            p.refSampleCount = p.measSampleCount;
            p.refTriggerSample = p.measTriggerSample;
        }
        CompareRecords(f.state, page);
    }
}

// A page of the given shape set up as a user might leave it.
void drawPage(Draw& d, FilesFixture& f, int page, int slot, const Shape& s)
{
    f.state.settings.channelOrigin = d.below(2);
    PageState& p = f.setPage(page, slot, s.channels, s.depth, s.compressed, s.banks);
    ModuleInfo& module = f.state.instrument.modules[std::size_t(slot)];
    module.ModuleSamplingEnable = s.samplingEnable;
    const int n = s.channels;
    const int origin = f.state.settings.channelOrigin;

    const QStringList modes = s.samplingEnable ? QStringList{kRunSingle, kRunOverwrite}
                                               : QStringList{kRunSingle, kRunRepeat, kRunRepeatSave, kRunCompare};
    p.runModeText = d.pick(modes);
    const bool compare = p.runModeText == kRunCompare;
    const QStringList intervals = BuildIntervalList(page, f.state.pageClockPeriod(page), f.state.instrument.HardwareMode);
    p.intervalIndex = d.below(int(intervals.size()));
    p.measureTimeText = QStringLiteral("%1μS").arg(d.between(1, 9999));

    drawRows(d, p, n, s.compressed && s.banks == 1 && !compare);
    if (p.analogCount > 0 && p.runModeText == kRunCompare)
        p.runModeText = kRunSingle;
    for (int c = 0; c < kMaxChannels; ++c)
        p.channelSelected[std::size_t(c)] = c < n && d.chance(20);
    p.triggerText[0] = d.pick(QStringList{kPositionLeft, kPositionCentre, kPositionRight});
    for (int c = 0; c < n; ++c)
        p.triggerText[std::size_t(1 + c)] = d.chance(70) ? QStringLiteral("-") : d.pick(kConditions);

    p.atobMode = d.chance(50) ? QStringLiteral("AtoB") : QStringLiteral("CtoD");
    p.stateCursorName = d.pick(QStringList{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    const QStringList stateModes = s.compressed ? QStringList{QStringLiteral("BIN(上位)"), QStringLiteral("BIN(下位)"),
                                                              QStringLiteral("HEX"), QStringLiteral("DEC")}
                                                : QStringList{QStringLiteral("BIN"), QStringLiteral("HEX"), QStringLiteral("DEC")};
    p.stateMode = d.pick(stateModes);
    // The range cell: a channel number of the page on each side, or a side that was no number.
    const auto side = [&] { return d.chance(20) ? QStringLiteral("x") : QString::number(origin + d.below(n)); };
    const StateRange range = ParseStateRange(d.chance(10) ? side() : side() + QLatin1Char('-') + side());
    p.stateMsb = range.msb;
    p.stateLsb = range.lsb;

    drawSamples(d, f, page, n);

    const QStringList zooms = BuildZoomList(p);
    ZoomFromListIndex(p, d.below(int(zooms.size())));
    PageView& view = f.state.pageViews[std::size_t(page)];
    if (p.compressed) {
        p.previousZoomCode = p.zoomCode;
        p.centreSample = d.between(-p.recTriggerSample, std::max(0, p.sampleCount - p.recTriggerSample));
        ScrollToSample(p, view, std::int64_t(p.centreSample) + p.recTriggerSample);
        const int last = std::max(p.sampleCount - p.recTriggerSample, 1);
        p.cursorA = d.between(-p.recTriggerSample, last);
        p.cursorB = d.between(-p.recTriggerSample, last);
        p.cursorC = d.between(-p.recTriggerSample, last);
        p.cursorD = d.between(-p.recTriggerSample, last);
    } else {
        p.previousZoomFactor = 1.0;
        p.scrollMax = InitialScrollMax(p.dataCount);
        RescaleScroll(p, view);
        p.scrollPosition = d.between(0, std::max(p.scrollMax, 0));
        p.cursorA = d.between(0, p.dataCount);
        p.cursorB = d.between(0, p.dataCount);
        p.cursorC = d.between(0, p.dataCount);
        p.cursorD = d.between(0, p.dataCount);
    }
    p.rowScrollMax = p.rowCount - 1;
    p.firstRow = d.between(0, std::max(p.rowScrollMax, 0));
    // Where the capture put the trigger: a module that only fills its memory has it at the start.
    if (!p.compressed && !s.samplingEnable)
        p.triggerPosition = p.triggerText[0] == kPositionCentre ? p.dataCount / 2
                          : p.triggerText[0] == kPositionRight  ? p.dataCount - 1
                                                                : 0;
}

// What an analyzer page must be after its file was opened: every field the file carries.
PageStateDiff compareAnalyzerPages(const PageState& a, const PageState& b)
{
    PageStateDiff diff;
    const int n = a.channelCount;
    diff.field("compressed", a.compressed, b.compressed)
        .field("channelCount", a.channelCount, b.channelCount)
        .field("dataCount", a.dataCount, b.dataCount)
        .field("runModeText", a.runModeText, b.runModeText)
        .field("intervalIndex", a.intervalIndex, b.intervalIndex)
        .field("measureTimeText", a.measureTimeText, b.measureTimeText)
        .field("atobMode", a.atobMode, b.atobMode)
        .field("stateCursorName", a.stateCursorName, b.stateCursorName)
        .field("stateMode", a.stateMode, b.stateMode)
        .field("stateMsb", a.stateMsb, b.stateMsb)
        .field("stateLsb", a.stateLsb, b.stateLsb)
        .field("rowCount", a.rowCount, b.rowCount);
    for (int r = 0; r < kMaxRows; ++r) {
        const auto i = std::size_t(r);
        diff.element("signalName", r, BareSignalName(a.signalName[i]), BareSignalName(b.signalName[i]))
            .element("rowChannelCount", r, a.rowChannelCount[i], b.rowChannelCount[i])
            .element("rowRadix", r, a.rowRadix[i], b.rowRadix[i]);
    }
    for (int c = 0; c < kMaxChannels; ++c)
        diff.element("channelSelected", c, a.channelSelected[std::size_t(c)], b.channelSelected[std::size_t(c)]);
    for (int t = 0; t <= n; ++t)
        diff.element("triggerText", t, a.triggerText[std::size_t(t)], b.triggerText[std::size_t(t)]);
    diff.field("cursorA", a.cursorA, b.cursorA)
        .field("cursorB", a.cursorB, b.cursorB)
        .field("cursorC", a.cursorC, b.cursorC)
        .field("cursorD", a.cursorD, b.cursorD)
        .field("firstRow", a.firstRow, b.firstRow)
        .field("rowScrollMax", a.rowScrollMax, b.rowScrollMax)
        .field("hasData", a.hasData, b.hasData)
        .field("hasCompareResult", a.hasCompareResult, b.hasCompareResult);
    // The whole-data view has no scroll position; the next zoom starts the bar afresh.
    const bool whole = a.compressed ? a.zoomCode == kWholeDataZoomCode : a.zoomFactor == kWholeDataZoomFactor;
    if (!whole)
        diff.field("scrollPosition", a.scrollPosition, b.scrollPosition).field("scrollMax", a.scrollMax, b.scrollMax);
    if (a.compressed) {
        diff.field("zoomCode", a.zoomCode, b.zoomCode)
            .field("previousZoomCode", a.previousZoomCode, b.previousZoomCode)
            .field("centreSample", a.centreSample, b.centreSample)
            .field("analogCount", a.analogCount, b.analogCount);
        for (int k = 0; k < kMaxAnalogRows; ++k) {
            const auto i = std::size_t(k);
            diff.element("analogMvPerDigitText", k, a.analogMvPerDigitText[i], b.analogMvPerDigitText[i])
                .element("analogMinimumText", k, a.analogMinimumText[i], b.analogMinimumText[i])
                .element("analogMicroVoltsPerDigit", k, a.analogMicroVoltsPerDigit[i], b.analogMicroVoltsPerDigit[i])
                .element("analogMinimumMicroVolts", k, a.analogMinimumMicroVolts[i], b.analogMinimumMicroVolts[i])
                .element("analogVZoom", k, a.analogVZoom[i], b.analogVZoom[i])
                .element("analogVOffset", k, a.analogVOffset[i], b.analogVOffset[i]);
        }
        diff.field("voltCursor1", a.voltCursor1, b.voltCursor1)
            .field("voltCursor2", a.voltCursor2, b.voltCursor2)
            .field("voltCursor3", a.voltCursor3, b.voltCursor3)
            .field("voltCursor4", a.voltCursor4, b.voltCursor4)
            .records("measured", a.measuredRecords(), b.measuredRecords())
            .records("display", a.displayRecords(), b.displayRecords());
        if (a.runModeText == kRunCompare)
            diff.records("reference", a.referenceRecords(), b.referenceRecords());
    } else {
        diff.field("zoomFactor", a.zoomFactor, b.zoomFactor)
            .field("previousZoomFactor", a.previousZoomFactor, b.previousZoomFactor)
            .field("triggerPosition", a.triggerPosition, b.triggerPosition)
            .planes("sampleBits", a.sampleBits, b.sampleBits, std::min(n, 32), a.dataCount);
        if (a.runModeText == kRunCompare)
            diff.planes("compareErrorBits", a.compareErrorBits, b.compareErrorBits, std::min(n, 32), a.dataCount);
    }
    return diff;
}

} // namespace

TEST(PageFileRoundTrip, EveryReachableAnalyzerPageOpensAsSaved)
{
    int failures = 0;
    for (int k = 0; k < kCases && failures < 5; ++k) {
        const std::uint32_t seed = kSeed + std::uint32_t(k);
        Draw d(seed);
        const Shape& shape = kShapes[std::size_t(k) % std::size(kShapes)];
        const QString what = QStringLiteral("case %1 (seed %2): %3 channels, %4 samples, %5%6%7")
                                 .arg(k)
                                 .arg(seed)
                                 .arg(shape.channels)
                                 .arg(shape.depth)
                                 .arg(shape.compressed ? QStringLiteral("record list") : QStringLiteral("bit planes"))
                                 .arg(shape.banks > 1 ? QStringLiteral(", %1 input groups").arg(shape.banks) : QString())
                                 .arg(shape.samplingEnable ? QStringLiteral(", sampling enable") : QString());
        SCOPED_TRACE(what.toStdString());

        // The page is saved from one state object and opened into another whose page has the
        // same module, so nothing of the saved page can leak into the opened one.
        FilesFixture saver;
        const int slot = 8 + d.below(4);
        drawPage(d, saver, 0, slot, shape);
        const QString file = saver.path(QStringLiteral("page.ana"));
        ASSERT_TRUE(SaveDataFile(saver.state, 0, file));

        FilesFixture opener;
        opener.state.settings.channelOrigin = saver.state.settings.channelOrigin;
        opener.setPage(0, slot, shape.channels, shape.depth, shape.compressed, shape.banks);
        opener.state.instrument.modules[std::size_t(slot)].ModuleSamplingEnable = shape.samplingEnable;
        const OpenResult opened = OpenDataFile(opener.state, 0, file);
        ASSERT_TRUE(opened.loaded) << what.toStdString() << "\n" << opener.log().join(u'\n').toStdString();
        const PageStateDiff diff = compareAnalyzerPages(saver.state.pages[0], opener.state.pages[0]);
        if (diff) {
            ++failures;
            ADD_FAILURE() << what.toStdString() << ": first difference " << diff.first()->toStdString();
        }
    }
}
