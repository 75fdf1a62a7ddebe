/*
 * Redraws one analyzer page onto a canvas and keeps a compressed page centred when its wave box is
 * resized. RedrawInputsFor collects the values a redraw needs from the shared AnalyzerState: the
 * interval text, the line style and the log. RedrawPage then takes one of three paths. An
 * uncompressed page is drawn straight from its data. A compressed page that is not in compare
 * mode, or has no compare result, is first reset to its measured record list. A compressed compare
 * page with a result draws two record sets through the loadCompareView hook. Every path ends with
 * the annotation rows and, when that hook is set, the cursor lines.
 */
#include "render/WaveRender.h"

#include "MessageLog.h"
#include "annotation/AnnotationRows.h"
#include "core/AnalyzerState.h"
#include "render/AnalogScale.h"
#include "render/RowLayout.h"
#include "render/WaveMapping.h"
#include "view/PageLists.h"
#include "view/PageTime.h"
#include "view/Pages.h"

#include <algorithm>

namespace seiran {

namespace {

// Drawing the whole data of a long capture used to take a while; users still see this first.
constexpr int kSlowWholeViewSamples = 40000;

// Compare mode is recognised only by this exact run-mode text, so the text must match the one the
// mode selector writes.
bool inCompareMode(const PageState& page) { return page.runModeText == QStringLiteral("波形比較"); }

// The display list becomes the measured list again (records, counters, end entry).
void restoreMeasuredList(PageState& page)
{
    page.displayList.copyFrom(page.measuredList, page.measRecCount);
    // The count is clamped to both lists' capacities so the end entry set below never lies past
    // either list; e.g. measRecCount 500 with capacities 400 and 300 gives recCount 300, and a
    // negative count gives 0.
    page.recCount = std::clamp(page.measRecCount, 0, std::min(page.displayList.capacity(), page.measuredList.capacity()));
    page.sampleCount = page.measSampleCount;
    page.recTriggerSample = page.measTriggerSample;
    // The end entry is written after the counters so it matches the clamped record count and the
    // restored sample count.
    page.displayList.setEnd(page.recCount, page.sampleCount);
}

void limitCursors(PageState& page)
{
    // Only an upper bound is applied: a cursor past the restored sample count is pulled back to
    // it, and any smaller value is left as it is.
    for (std::int32_t* cursor : {&page.cursorA, &page.cursorB, &page.cursorC, &page.cursorD})
        *cursor = std::min(*cursor, page.sampleCount);
}

void drawAnalogScales(const PageState& page, const PageView& view, Canvas& canvas)
{
    // With no analog channels no scale is drawn, even if view.analog still holds entries.
    if (page.analogCount <= 0)
        return;
    for (const AnalogRowView& a : view.analog) {
        if (a.visible)
            DrawAnalogScale(page, a, canvas, ViewWidth(view));
    }
}

void log(const RedrawInputs& inputs, const QString& line)
{
    // Messages are dropped when no log is attached, so RedrawInputs built without a log still
    // redraw.
    if (inputs.log)
        inputs.log->AddMessage(line);
}

} // namespace

RedrawInputs RedrawInputsFor(AnalyzerState& state, int page)
{
    RedrawInputs inputs;
    // The page index is clamped to 0..kPageCount-1 before the lookup, so an out-of-range page
    // reads the interval text of the first or last page.
    inputs.intervalText = state.intervalText(std::clamp(page, 0, kPageCount - 1));
    inputs.heavyLowLine = state.settings.heavyLowLine;
    inputs.log = &state.log;
    return inputs;
}

void RedrawPage(PageState& page, PageView& view, Canvas& canvas, const RedrawInputs& inputs, const RedrawHooks& hooks)
{
    // Rows are laid out first on every path, because each drawing call below reads view.rows.
    view.rows = LayoutRows(page, view.waveBoxHeight, view.fillHeight);
    if (!page.compressed) {
        // The wait message is logged before drawing starts, and only when the whole-data zoom
        // meets more than kSlowWholeViewSamples samples.
        if (page.zoomFactor == kWholeDataZoomFactor && page.dataCount > kSlowWholeViewSamples)
            log(inputs, QStringLiteral("しばらくお待ちください。"));
        DrawTimeAxis(page, view, canvas, inputs.intervalText);
        if (page.hasData)
            DrawRows(page, view, canvas, inputs.heavyLowLine);
    } else if (!inCompareMode(page) || !page.hasCompareResult) {
        // Restoring first means MeasureTime, the cursor limits and the analog rows all work on the
        // measured records, replacing whatever a compare view left in the display list.
        restoreMeasuredList(page);
        MeasureTime(page, inputs.intervalText);
        limitCursors(page);
        UpdateAnalogRows(page, view);
        DrawTimeAxis(page, view, canvas, inputs.intervalText);
        drawAnalogScales(page, view, canvas);
        if (page.hasData) {
            // Without a compare result a compare page shows its reference: the last capture.
            const bool reference = inCompareMode(page);
            if (reference)
                log(inputs, QStringLiteral("リファレンス波形です。"));
            // A reference capture is drawn in the error colour and an ordinary capture in black.
            DrawRecordRows(page, view, canvas, reference ? kErrorRed : kBlack, false, inputs.heavyLowLine);
        }
    } else {
        // The hook is called with true before the rows and the axis are computed, and again with
        // false between the two record drawings. The first set is drawn in red, and the second is
        // drawn after it in black.
        if (hooks.loadCompareView)
            hooks.loadCompareView(page, true);
        UpdateAnalogRows(page, view);
        DrawTimeAxis(page, view, canvas, inputs.intervalText);
        drawAnalogScales(page, view, canvas);
        // Without the hook this path draws only the axis and the scales, and no records.
        if (hooks.loadCompareView) {
            DrawRecordRows(page, view, canvas, kErrorRed, true, inputs.heavyLowLine);
            hooks.loadCompareView(page, false);
            DrawRecordRows(page, view, canvas, kBlack, true, inputs.heavyLowLine);
        }
    }
    // Annotations and then cursor lines are drawn after the waveforms on every path, so they are
    // painted over them.
    DrawAnnotationRows(page, view, canvas);
    if (hooks.drawCursorLines)
        hooks.drawCursorLines(canvas);
}

void ResizeWaveBox(PageState& page, PageView& view, int width, int height)
{
    // The centre sample is read before the width changes, because SampleAtX maps x with the old
    // width; e.g. an 800-wide view takes the sample at x 400. An uncompressed page skips the
    // lookup and never scrolls.
    const std::int32_t centre = page.compressed ? SampleAtX(page, view, ViewWidth(view) / 2) : 0;
    view.waveBoxWidth = width;
    view.waveBoxHeight = height;
    // The cached whole-view data depends on the box size, so it is cleared before scrolling and
    // layout use the new size.
    ClearWholeViewCaches(view);
    if (page.compressed)
        ScrollToSample(page, view, centre);
    LayoutPage(page, view);
}

} // namespace seiran
