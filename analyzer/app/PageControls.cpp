/*
 * Turns the analyzer page's UI events into changes of its PageState and of the name list's
 * SignalListSelection. SetUpAnalyzerPage enables the capture controls and collects what the shared
 * controls show. The scroll and zoom handlers move the view and ask the front end for a redraw.
 * The sgrSignal functions map a grid row to a signal row by adding page.firstRow, then hand it to
 * the row-based selection functions. Shift+arrow runs in order: KeyDown sets shiftArrowPending,
 * SelectCell moves the end, and KeyUp scrolls one row when the edge flags from the last press or
 * key release put the end on a visible edge.
 */
#include "PageControls.h"

#include "FrontEnd.h"
#include "capture/CaptureSettings.h"
#include "core/AnalyzerState.h"
#include "render/RowLayout.h"
#include "render/WaveMapping.h"
#include "view/PageLists.h"
#include "view/PageTime.h"

#include <algorithm>

namespace seiran::app {

namespace {

// Both index the vectors directly, so page must be a valid index into state.pages and
// state.pageViews.
PageState& pageOf(AnalyzerState& state, int page) { return state.pages[std::size_t(page)]; }
PageView& viewOf(AnalyzerState& state, int page) { return state.pageViews[std::size_t(page)]; }

// Grid rows shown below the header: the rows of the last layout.
int visibleRows(const PageView& view) { return view.rows.count; }

// Recomputes top and bottom from anchor and end whichever way the end moved, e.g. anchor 5 and end
// 2 give top 2 and bottom 5; every change of anchor or end must be followed by this.
void spanSelection(SignalListSelection& s)
{
    s.top = std::min(s.anchor, s.end);
    s.bottom = std::max(s.anchor, s.end);
}

void updateEdgeFlags(const PageState& page, const PageView& view, SignalListSelection& s)
{
    const int shown = visibleRows(view);
    const bool allFit = page.rowCount <= shown;
    // Grid row 1 shows signal row firstRow + 1 and the last grid row shows firstRow + shown. When
    // every row fits nothing can scroll, so both flags stay false. E.g. with firstRow 10 and 8
    // rows shown, end 11 sets selectionAtTop and end 18 sets selectionAtBottom.
    s.selectionAtTop = !allFit && s.end == page.firstRow + 1;
    s.selectionAtBottom = !allFit && s.end == page.firstRow + shown;
}

} // namespace

AnalyzerPageControls SetUpAnalyzerPage(AnalyzerState& state, int page)
{
    PageState& p = pageOf(state, page);
    const ModuleInfo& module = state.instrument.module(p.PageModule);

    // A page without a module (no instrument, or the module check found none) has nothing to run,
    // nor has an FPGA whose last download failed.
    const bool hasModule = p.channelCount > 0 && !state.instrument.NoModule;
    // The capture controls are enabled only when the page is neither running nor stopping, the
    // interface reports no error, there is a module with channels, and the last download did not
    // fail.
    const bool idle = !p.running && !p.stopRequested && !state.device.InterfaceError && hasModule
                      && !state.instrument.DownloadFailed;
    AnalyzerControls& c = state.controls.analyzer;
    c.runEnabled = idle;
    c.intervalEnabled = idle;
    c.runModeEnabled = idle;
    c.samplingEdgeEnabled = idle;
    // Stop follows p.running alone and ignores the other conditions above.
    c.stopEnabled = p.running;

    AnalyzerPageControls controls;
    controls.samplingEdgeVisible = module.ModuleEdgeSampling;
    // A module with edge sampling shows the sampling-edge combo above the grids, so the grid top
    // moves down from 72 to 102.
    controls.gridTop = module.ModuleEdgeSampling ? kGridTopWithSamplingEdge : kGridTop;
    controls.intervals = BuildIntervalList(page, state.pageClockPeriod(page), state.instrument.HardwareMode);
    // Keeps the stored index inside the list just built, e.g. index 7 with 5 intervals becomes 4.
    // An empty list gives max(-1, 0), which is 0.
    controls.intervalIndex = std::clamp(p.intervalIndex, 0, std::max(int(controls.intervals.size()) - 1, 0));
    controls.runModes = runModeList(state, page);
    controls.runModeText = p.runModeText;
    // A page with no sampling edge set shows the first choice.
    controls.samplingEdgeText = p.samplingEdgeText.isEmpty() ? kSamplingEdgeChoices[0] : p.samplingEdgeText;
    controls.measureTime = MeasureTime(p, state.intervalText(page));
    controls.zoomItems = BuildZoomList(p);
    controls.zoomText = ZoomComboText(p);
    return controls;
}

void cmbAnaZoomChange(AnalyzerState& state, int page, int index)
{
    PageState& p = pageOf(state, page);
    PageView& view = viewOf(state, page);
    if (p.compressed) {
        // The centre sample is read under the old zoom, before ZoomFromListIndex changes it, so
        // ScrollToSample can bring the same sample back to the middle.
        const std::int32_t centre = SampleAtX(p, view, ViewWidth(view) / 2);
        // A false return leaves the page unchanged and skips the redraw.
        if (!ZoomFromListIndex(p, index))
            return;
        p.previousZoomCode = p.zoomCode;
        ScrollToSample(p, view, centre);
    } else {
        if (!ZoomFromListIndex(p, index))
            return;
        RescaleScroll(p, view);
    }
    state.frontEnd().requestRedraw(page);
}

void scrhWaveScroll(AnalyzerState& state, int page, int position)
{
    PageState& p = pageOf(state, page);
    const PageView& view = viewOf(state, page);
    // A negative scrollMax counts as 0, which pins the position at 0.
    p.scrollPosition = std::clamp(position, 0, std::max(p.scrollMax, 0));
    if (p.compressed)
        p.centreSample = SampleAtX(p, view, ViewWidth(view) / 2) - p.recTriggerSample;
    state.frontEnd().requestRedraw(page);
}

void scrvWaveScroll(AnalyzerState& state, int page, int position)
{
    PageState& p = pageOf(state, page);
    // Unlike the horizontal bar, the position is taken without clamping. LayoutPage then lays the
    // page out for the new first row before the redraw.
    p.firstRow = position;
    LayoutPage(p, viewOf(state, page));
    state.frontEnd().requestRedraw(page);
}

void sgrSignalMouseDown(const PageState& page, const PageView& view, SignalListSelection& selection, int gridRow)
{
    // Grid row 0 is the header, so a press there keeps the selection but still refreshes the edge
    // flags.
    if (gridRow >= 1)
        SelectSignalRow(selection, gridRow + page.firstRow);
    updateEdgeFlags(page, view, selection);
}

void sgrSignalMouseDrag(const PageState& page, SignalListSelection& selection, int gridRow)
{
    // The edge flags are not refreshed while dragging; only a press or a key release sets them.
    if (gridRow >= 1)
        DragSignalRowTo(selection, gridRow + page.firstRow);
}

void sgrSignalKeyDown(SignalListSelection& selection, bool shiftHeld, bool upOrDown)
{
    // Only sets the flag: the following SelectCell extends the selection and the key release
    // clears it.
    if (shiftHeld && upOrDown)
        selection.shiftArrowPending = true;
}

void sgrSignalSelectCell(const PageState& page, SignalListSelection& selection, int gridRow)
{
    if (gridRow < 1)
        return;
    const int row = gridRow + page.firstRow;
    // While Shift+arrow is pending the anchor stays put and the range grows from it. Otherwise
    // anchor and end move together to a single row.
    if (selection.shiftArrowPending) {
        selection.end = row;
    } else {
        selection.anchor = selection.end = row;
    }
    spanSelection(selection);
}

bool sgrSignalKeyUp(PageState& page, PageView& view, SignalListSelection& selection)
{
    // Without a pending Shift+arrow the selection and the flags are left untouched.
    if (!selection.shiftArrowPending)
        return false;
    selection.shiftArrowPending = false;
    bool moved = false;
    // Scrolls only while a row exists past the edge: top > 1 going up, bottom < rowCount going
    // down. E.g. at the top with top 11, end 11 and firstRow 10, they become 10, 10 and 9, so the
    // end again sits on the first visible row.
    if (selection.selectionAtTop && selection.top > 1) {
        --selection.top;
        --selection.end;
        --page.firstRow;
        moved = true;
    } else if (selection.selectionAtBottom && selection.bottom < page.rowCount) {
        ++selection.bottom;
        ++selection.end;
        ++page.firstRow;
        moved = true;
    }
    // LayoutPage runs only after firstRow changed. The flags are refreshed in every case, so the
    // next Shift+arrow sees the new edge.
    if (moved)
        LayoutPage(page, view);
    updateEdgeFlags(page, view, selection);
    return moved;
}

bool signalGridRowSelected(const PageState& page, const SignalListSelection& selection, int gridRow)
{
    // The header row 0 is never reported as selected.
    return gridRow >= 1 && SignalRowSelected(selection, gridRow + page.firstRow);
}

void SelectSignalRow(SignalListSelection& selection, int row)
{
    selection.anchor = selection.end = row;
    spanSelection(selection);
}

void DragSignalRowTo(SignalListSelection& selection, int row)
{
    selection.end = row;
    spanSelection(selection);
}

bool SignalRowSelected(const SignalListSelection& selection, int row)
{
    // Both bounds are inclusive, so a one-row selection has top equal to bottom.
    return row >= selection.top && row <= selection.bottom;
}

} // namespace seiran::app
