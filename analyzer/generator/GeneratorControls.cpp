/*
 * Fills the shared settings controls of a generator page and handles their changes, all through
 * the page's PageState. SetUpGeneratorPage builds a GeneratorPageControls after resetting the
 * selected length and recomputing the generation time. Each change handler stores the new value,
 * passes it on through the optional runControl callbacks, refreshes the generation time and asks
 * the front end for a redraw. Setup, handlers and file checks share the same list helpers, so what
 * a list shows and what it accepts stay alike.
 */
#include "generator/GeneratorControls.h"

#include "FrontEnd.h"
#include "MessageLog.h"
#include "core/AnalyzerState.h"
#include "generator/CellEdit.h"
#include "generator/GeneratorCells.h"
#include "render/WaveMapping.h"
#include "view/PageLists.h"
#include "view/TimeText.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <span>

namespace seiran {

namespace {

struct ZoomItem {
    const char* text;
    double factor;
};
// Cell pages offer two zooms and large pages eight. The numeric factors ×8 to ×1/8 are exact in
// binary, so GeneratorZoomIndex can compare them with ==.
constexpr std::array<ZoomItem, 2> kCellZoom{{{"×1/2", 0.5}, {"×1", 1.0}}};
constexpr std::array<ZoomItem, 8> kLargeZoom{{{"×8", 8}, {"×4", 4}, {"×2", 2}, {"×1", 1}, {"×1/2", 0.5},
                                              {"×1/4", 0.25}, {"×1/8", 0.125}, {"全データ", kWholeDataZoomFactor}}};

std::span<const ZoomItem> zoomItems(int page, const PageState& p)
{
    if (IsLargeGeneratorPage(page, p))
        return kLargeZoom;
    return kCellZoom;
}

bool isRangePage(const AnalyzerState& state, const PageState& p)
{
    // A page with no channels is never a range page, whatever its module's mode.
    return p.channelCount > 0 && state.instrument.module(p.PageModule).ModuleRangeMode;
}

void call(AnalyzerState& state, int page, const std::function<void(AnalyzerState&, int)>& entry)
{
    // A callback left empty is skipped, so the state still changes when nothing is passed on.
    if (entry)
        entry(state, page);
}

// Units from the smallest: nS, μS (or uS), mS, S.
int unitRank(const QString& text)
{
    // Units are found by substring, with nS tested first. A text containing none of the units
    // counts as seconds.
    if (text.contains(u"nS"))
        return 0;
    if (text.contains(u"μS") || text.contains(u"uS"))
        return 1;
    if (text.contains(u"mS"))
        return 2;
    return 3;
}

void updateGenerationTime(AnalyzerState& state, int page, int cells)
{
    PageState& p = state.pages[std::size_t(page)];
    const QString interval = state.intervalText(page);
    // The time is the interval multiplied by the cell count, formatted by FormatTimeText from the
    // interval text.
    p.GenTimeText = FormatTimeText(interval, ParseTimeText(interval) * cells);
}

} // namespace

void LoadGeneratorRunStates(AnalyzerState& state, int page)
{
    const PageState& p = state.pages[std::size_t(page)];
    // RUN and the lists are enabled only when the page neither runs nor waits to stop, the
    // interface has no error and there are channels. STOP is enabled only while running.
    const bool idle = !p.running && !p.stopRequested && !state.device.InterfaceError && p.channelCount > 0;
    ControlState& c = state.controls;
    c.generatorRunEnabled = idle;
    c.generatorIntervalEnabled = idle;
    c.generatorTimesEnabled = idle;
    c.generatorDataCountEnabled = idle;
    c.generatorStopEnabled = p.running;
}

QStringList GeneratorDataCountList(int page, const PageState& p)
{
    if (IsLargeGeneratorPage(page, p))
        return {QString::number(p.dataCount)};
    // The counts use integer division: a dataCount of 1000 offers 125, 250, 500 and 1000.
    return {QString::number(p.dataCount / 8), QString::number(p.dataCount / 4), QString::number(p.dataCount / 2),
            QString::number(p.dataCount)};
}

QStringList GeneratorZoomList(int page, const PageState& p)
{
    QStringList list;
    for (const ZoomItem& item : zoomItems(page, p))
        list.append(QString::fromUtf8(item.text));
    return list;
}

double GeneratorZoomFactor(int page, const PageState& p, int index)
{
    const std::span<const ZoomItem> items = zoomItems(page, p);
    return index >= 0 && index < int(items.size()) ? items[std::size_t(index)].factor : 0.0;
}

int GeneratorZoomIndex(int page, const PageState& p)
{
    const std::span<const ZoomItem> items = zoomItems(page, p);
    for (std::size_t i = 0; i < items.size(); ++i)
        if (items[i].factor == p.zoomFactor)
            return int(i);
    return -1;
}

bool GeneratorDataCountOffered(int page, int dataCount, int cells)
{
    if (IsGeneratorPage(page) && dataCount >= kLargePatternCells)
        return cells == dataCount;
    // Mirrors GeneratorDataCountList from the bare count. The cells > 0 test stops the 0 that a
    // small dataCount divides down to from being accepted.
    return cells > 0 && (cells == dataCount / 8 || cells == dataCount / 4 || cells == dataCount / 2 || cells == dataCount);
}

bool GeneratorZoomOffered(int page, int dataCount, double factor)
{
    const bool large = IsGeneratorPage(page) && dataCount >= kLargePatternCells;
    for (const ZoomItem& item : large ? std::span<const ZoomItem>(kLargeZoom) : std::span<const ZoomItem>(kCellZoom))
        if (item.factor == factor)
            return true;
    return false;
}

std::pair<QString, QString> RangeUnitLabels(const QString& generationTime)
{
    // The first unit found in this order wins, and none of them means seconds.
    for (const char16_t* unit : {u"nS", u"μS", u"uS", u"mS"}) {
        const QString u = QString::fromUtf16(unit);
        if (generationTime.contains(u))
            return {u + QStringLiteral(" ～"), u};
    }
    return {QStringLiteral("S ～"), QStringLiteral("S")};
}

QString RangeFieldText(const QString& intervalText, double value, const QString& generationTime)
{
    const QString formatted = FormatTimeText(intervalText, value);
    // steps counts how many thousandfold units the generation time's unit lies above the formatted
    // text's. A value of zero or less keeps the number as formatted.
    const int steps = unitRank(generationTime) - unitRank(formatted);
    if (steps <= 0)
        return TimeNumberText(formatted);
    // If ParseTimeText gives 1500 for a nS text and the generation time is in μS, steps is 1. The
    // value 1.5 is written as "1.500" and trimmed below to "1.5".
    const double scaled = ParseTimeText(formatted) / std::pow(1000.0, steps);
    QString text = QString::number(scaled, 'f', 3);
    while (text.endsWith(u'0'))
        text.chop(1);
    if (text.endsWith(u'.'))
        text.chop(1);
    // A tiny negative value formats as "-0.000", trims to "-0" and is shown as "0".
    return text == QStringLiteral("-0") ? QStringLiteral("0") : text;
}

GeneratorPageControls SetUpGeneratorPage(AnalyzerState& state, int page)
{
    GeneratorPageControls controls;
    if (!IsGeneratorPage(page))
        return controls;
    PageState& p = state.pages[std::size_t(page)];
    LoadGeneratorRunStates(state, page);
    controls.cellPage = IsCellPage(page, p);
    controls.largePage = IsLargeGeneratorPage(page, p);
    controls.rangePage = isRangePage(state, p);

    // The length is reset before GenSelectTimeText is copied, so the control shows a length of
    // zero.
    ResetSelectedLength(state, page);
    controls.selectTime = p.GenSelectTimeText;
    controls.intervals = BuildIntervalList(page, state.pageClockPeriod(page), state.instrument.HardwareMode);
    // A stored index outside the rebuilt list is pulled back into it; an empty list gives 0.
    p.intervalIndex = std::clamp(p.intervalIndex, 0, std::max(int(controls.intervals.size()) - 1, 0));
    controls.intervalIndex = p.intervalIndex;
    // Range pages show the maximum time, taken over all dataCount cells; other pages use the
    // played GenDataCount.
    updateGenerationTime(state, page, controls.rangePage ? p.dataCount : p.GenDataCount);
    controls.generationTime = p.GenTimeText;
    controls.timeLabel = controls.rangePage ? QStringLiteral("最大時間") : QStringLiteral("発生時間");

    controls.dataCounts = GeneratorDataCountList(page, p);
    controls.dataCountText = QString::number(p.GenDataCount);
    controls.timesText = p.runModeText;
    controls.zoomItems = GeneratorZoomList(page, p);
    controls.zoomIndex = GeneratorZoomIndex(page, p);

    if (controls.rangePage) {
        // This needs the GenTimeText written by updateGenerationTime above, because its unit picks
        // the labels.
        const auto [start, end] = RangeUnitLabels(p.GenTimeText);
        controls.startUnitLabel = start;
        controls.endUnitLabel = end;
        controls.startText = p.GenStartText;
        controls.endText = p.GenEndText;
    }
    return controls;
}

void cmbGenDataCntChange(AnalyzerState& state, int page, const QString& text)
{
    if (!IsGeneratorPage(page))
        return;
    PageState& p = state.pages[std::size_t(page)];
    bool ok = false;
    const int cells = text.toInt(&ok);
    // Only the counts the list offers are taken.
    if (!ok || !GeneratorDataCountList(page, p).contains(QString::number(cells)))
        return;
    // The count is stored before sendDataCount is called with the state and page, and the time
    // then follows the new count.
    p.GenDataCount = cells;
    call(state, page, state.generatorEdit.runControl.sendDataCount);
    updateGenerationTime(state, page, p.GenDataCount);
    // The cell area and scroll range follow GenDataCount, so a cell page must be redrawn.
    if (IsCellPage(page, p))
        state.frontEnd().requestRedraw(page);
}

void cmbGenTimesChange(AnalyzerState& state, int page, const QString& text)
{
    if (!IsGeneratorPage(page))
        return;
    state.pages[std::size_t(page)].runModeText = text;
    call(state, page, state.generatorEdit.runControl.sendTimes);
}

void cmbGenIntervalChange(AnalyzerState& state, int page, int index)
{
    if (!IsGeneratorPage(page))
        return;
    PageState& p = state.pages[std::size_t(page)];
    // The list is rebuilt to bound the index, because its length depends on the clock period and
    // the hardware mode.
    const int entries = int(BuildIntervalList(page, state.pageClockPeriod(page), state.instrument.HardwareMode).size());
    if (index < 0 || index >= entries)
        return;
    // With more than kLargePatternCells cells, entry 0 is replaced by entry 1 and
    // kFirstIntervalRefused is logged.
    if (p.dataCount > kLargePatternCells && index == 0) {
        index = 1;
        state.log.AddMessage(QString::fromUtf8(kFirstIntervalRefused));
    }
    p.intervalIndex = index;
    call(state, page, state.generatorEdit.runControl.sendInterval);
    updateGenerationTime(state, page, p.GenDataCount);
    ClearWholeViewCaches(state.pageViews[std::size_t(page)]);
    if (IsCellPage(page, p))
        ResetSelectedLength(state, page);
    state.frontEnd().requestRedraw(page);

    if (isRangePage(state, p)) {
        const QString interval = state.intervalText(page);
        const double step = ParseTimeText(interval);
        // The start is the left edge of GenStartCell and the end is the right edge of GenEndCell.
        // With a step of 10, cells 3 to 7 give 30 and 80, written in the unit of the new
        // GenTimeText.
        p.GenStartText = RangeFieldText(interval, step * p.GenStartCell, p.GenTimeText);
        p.GenEndText = RangeFieldText(interval, step * (double(p.GenEndCell) + 1), p.GenTimeText);
    }
}

void cmbGenZoomChange(AnalyzerState& state, int page, int index)
{
    if (!IsGeneratorPage(page))
        return;
    PageState& p = state.pages[std::size_t(page)];
    const double factor = GeneratorZoomFactor(page, p, index);
    // An index outside the list yields factor 0 and is ignored.
    if (factor <= 0)
        return;
    p.zoomFactor = factor;
    if (IsLargeGeneratorPage(page, p))
        RescaleScroll(p, state.pageViews[std::size_t(page)]);
    state.frontEnd().requestRedraw(page);
}

} // namespace seiran
