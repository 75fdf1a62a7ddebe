/*
 * Edits generator pattern pages cell by cell. A mouse press stores the anchor, channel and mark
 * mode in `state.generatorEdit.gesture`, moves extend marks in `cellSelection` from that anchor,
 * and release ends the gesture. Button handlers then act on the marks: they write them into
 * `sampleBits` as high or low, tile a mark period across the channel, or clear marks or the whole
 * pattern. Edits that change the pattern flag the page unsaved, and each button edit ends by
 * resetting the selected length and requesting a redraw. Channels are 1-based in `cellSelection`
 * and 0-based in `sampleBits`.
 */
#include "generator/CellEdit.h"

#include "FrontEnd.h"
#include "core/AnalyzerState.h"
#include "generator/GeneratorCells.h"
#include "view/TimeText.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

namespace seiran {

namespace {

using Words = CellSelection::ConstChannelWords;
// Bounds the word index when the lookahead reads the following word.
constexpr int kCellWords = CellSelection::kWordsPerChannel;

// The page when it is a cell page that can be edited, else nullptr.
PageState* editablePage(AnalyzerState& state, int page)
{
    if (!IsGeneratorPage(page))
        return nullptr;
    PageState& p = state.pages[std::size_t(page)];
    return IsCellPage(page, p) ? &p : nullptr;
}

// The clamps keep the word loops inside the fixed arrays even when the stored counts are negative
// or too large.
int playedCells(const PageState& p) { return std::clamp(p.GenDataCount, 0, kMaxPatternCells); }
int pageChannels(const PageState& p) { return std::clamp(p.channelCount, 0, kMaxGeneratorChannels); }

// Bits 0 to n − 1 of word w of a run of cells (all ones for full words, none past the end).
std::uint64_t cellMask(int w, int cells)
{
    // With 70 cells, word 0 gets 64 bits (all ones), word 1 gets 6 bits (0x3F), and word 2 gets
    // none.
    const int bits = std::clamp(cells - w * 64, 0, 64);
    // A full word is handled on its own because shifting a 64-bit value by 64 is undefined.
    return bits == 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << bits) - 1;
}

// Smallest i in from … cells − 1 (1-based) whose mark differs from that of cell i + 1; 0 if none.
int nextMarkChange(Words marks, int from, int cells)
{
    // Cell i is bit i − 1, so cell i + 1 is the next bit up. The last pair compared is cells − 1
    // against cells, and a start past it returns 0.
    const int lo = from - 1; // bit of cell i
    const int hi = cells - 2;
    for (int w = std::max(lo, 0) / 64; lo <= hi && w <= hi / 64; ++w) {
        const std::uint64_t word = marks[std::size_t(w)];
        const std::uint64_t next = w + 1 < kCellWords ? marks[std::size_t(w + 1)] & 1U : 0U;
        // Shifting right lines each cell up with the next cell, and bit 0 of the next word fills
        // bit 63. With cells 1–3 marked, word 0b0111 against 0b0011 gives diff 0b0100, so the
        // result is 3.
        std::uint64_t diff = word ^ ((word >> 1) | (next << 63));
        if (w == lo / 64)
            diff &= ~std::uint64_t(0) << unsigned(lo % 64);
        // Drops the bits past cell cells − 1, so the last cell is never compared with an unplayed
        // cell.
        if (w == hi / 64 && hi % 64 != 63)
            diff &= (std::uint64_t(1) << unsigned(hi % 64 + 1)) - 1;
        if (diff)
            return w * 64 + std::countr_zero(diff) + 1;
    }
    return 0;
}

// After an edit that changed the pattern or many marks: the page is drawn again, the channel
// list loses its selection and the selected length goes back to zero.
void finishPageEdit(AnalyzerState& state, int page, bool clearChannelSelection)
{
    PageState& p = state.pages[std::size_t(page)];
    if (clearChannelSelection)
        p.channelSelected.fill(false);
    ResetSelectedLength(state, page);
    state.frontEnd().requestRedraw(page);
}

void setMarkedCells(AnalyzerState& state, int page, bool high)
{
    PageState* p = editablePage(state, page);
    if (!p)
        return;
    const int cells = playedCells(*p);
    for (int c = 1; c <= pageChannels(*p); ++c) {
        CellSelection::ChannelWords marks = p->cellSelection.words(c);
        BitPlanes::ChannelWords pattern = p->sampleBits.words(c - 1);
        for (int w = 0; w * 64 < cells; ++w) {
            // Only marked cells within the played cells are written; the marks are then consumed,
            // so each mark is written once.
            const std::uint64_t m = marks[std::size_t(w)] & cellMask(w, cells);
            if (!m)
                continue;
            pattern[std::size_t(w)] = high ? pattern[std::size_t(w)] | m : pattern[std::size_t(w)] & ~m;
            marks[std::size_t(w)] &= ~m;
        }
    }
    // The page is flagged unsaved even if no cell was marked.
    state.controls.pageUnsaved[std::size_t(page)] = true;
    finishPageEdit(state, page, true);
}

// The channel repeats its first `period` marks over cells 1 … cells.
void fillWithPeriod(PageState& p, int channel, int period, int cells)
{
    const Words marks = p.cellSelection.words(channel);
    std::array<std::uint64_t, kCellWords> filled{};
    // Cells 1 … period are tiled: period 4 with cells 1–2 marked gives 1100 1100 …
    for (int i = 0; i < cells; ++i) {
        const int source = i % period;
        if ((marks[std::size_t(source / 64)] >> unsigned(source % 64)) & 1U)
            filled[std::size_t(i / 64)] |= std::uint64_t(1) << unsigned(i % 64);
    }
    BitPlanes::ChannelWords pattern = p.sampleBits.words(channel - 1);
    for (int w = 0; w * 64 < cells; ++w) {
        // Bits past the played cells are kept. Within them the tiled marks replace the pattern, so
        // unmarked cells become low.
        const std::uint64_t keep = ~cellMask(w, cells);
        pattern[std::size_t(w)] = (pattern[std::size_t(w)] & keep) | filled[std::size_t(w)];
    }
}

} // namespace

void ResetSelectedLength(AnalyzerState& state, int page)
{
    if (!IsGeneratorPage(page))
        return;
    // Writes a zero length in the interval's unit.
    state.pages[std::size_t(page)].GenSelectTimeText = FormatTimeText(state.intervalText(page), 0);
}

CellRange imgWaveMouseDown(AnalyzerState& state, int page, int x, int y)
{
    GeneratorEditGesture& g = state.generatorEdit.gesture;
    PageState* p = editablePage(state, page);
    const CellHit hit = p ? HitTestCell(*p, x, y) : CellHit{};
    if (!hit.inside) {
        g.EditPressing = false;
        return {};
    }
    g.EditPressing = true;
    p->GenSelectTimeText = state.intervalText(page); // one cell
    g.EditAnchorCell = g.EditMinCell = g.EditMaxCell = hit.cell;
    g.EditChannel = hit.channel;
    // A press on an unmarked cell starts marking and a press on a marked cell starts unmarking;
    // every move of the gesture keeps this mode.
    g.EditSelecting = !p->cellSelection.marked(hit.channel, hit.cell);
    p->cellSelection.set(hit.channel, hit.cell, g.EditSelecting);
    return {hit.channel, hit.cell, hit.cell};
}

CellRange imgWaveMouseMove(AnalyzerState& state, int page, int x, int y)
{
    GeneratorEditGesture& g = state.generatorEdit.gesture;
    PageState* p = editablePage(state, page);
    const CellHit hit = p ? HitTestCell(*p, x, y) : CellHit{};
    if (!hit.inside)
        return {};
    const int t = hit.cell;
    // Min and max record the farthest cells reached, so cells passed over and then left behind can
    // be unmarked again.
    g.EditMaxCell = std::max(g.EditMaxCell, t);
    g.EditMinCell = std::min(g.EditMinCell, t);
    if (!g.EditPressing)
        return {};

    CellSelection& marks = p->cellSelection;
    // The pointer's channel is ignored; its cell column is applied to the channel that was
    // pressed.
    const int channel = g.EditChannel;
    const int anchor = g.EditAnchorCell;
    CellRange written{channel, 0, -1};
    if (g.EditSelecting) {
        // Marks beyond the anchor on the side away from the pointer are left as they are.
        written.first = t;
        written.last = t;
        // Anchor 5, farthest 8, pointer 6: cells 7–8 are unmarked, cells 5–6 are marked, and the
        // range 5–8 is returned. When the pointer is on the anchor, both branches run.
        if (t >= anchor) {
            marks.setRange(channel, t + 1, g.EditMaxCell, false);
            marks.setRange(channel, anchor, t, true);
            written.first = anchor;
            written.last = std::max(t, g.EditMaxCell);
        }
        if (t <= anchor) {
            marks.setRange(channel, g.EditMinCell, t - 1, false);
            marks.setRange(channel, t, anchor, true);
            written.first = std::min(g.EditMinCell, t);
            written.last = std::max(written.last, anchor);
        }
    } else {
        // In unmark mode, cells from the pointer to the farthest cell reached are unmarked. Cells
        // on the anchor's side below the pointer keep their marks.
        marks.setRange(channel, t, g.EditMaxCell, false);
        written.first = t;
        written.last = g.EditMaxCell;
    }

    const QString interval = state.intervalText(page);
    // Interval times the anchor-to-pointer span: interval 10 with the pointer three cells from the
    // anchor gives 40.
    p->GenSelectTimeText = FormatTimeText(interval, ParseTimeText(interval) * (std::abs(t - anchor) + 1));
    return written;
}

void imgWaveMouseUp(AnalyzerState& state) { state.generatorEdit.gesture.EditPressing = false; }

void btnGenSetHClick(AnalyzerState& state, int page) { setMarkedCells(state, page, true); }

void btnGenSetLClick(AnalyzerState& state, int page) { setMarkedCells(state, page, false); }

void btnClockClick(AnalyzerState& state, int page)
{
    PageState* p = editablePage(state, page);
    if (!p)
        return;
    const int cells = playedCells(*p);
    for (int c = 1; c <= pageChannels(*p); ++c) {
        const Words marks = p->cellSelection.words(c);
        // Marks 11001 give first = 2 (end of the first run) and second = 4 (end of the second
        // run), so cells 1–4 (1100) repeat. A change only at the last pair leaves no period.
        const int first = nextMarkChange(marks, 1, cells);
        if (first == 0 || first == cells - 1)
            continue;
        const int second = nextMarkChange(marks, first + 1, cells);
        if (second == 0)
            continue;
        fillWithPeriod(*p, c, second, cells);
        // That channel loses all its marks; skipped channels keep theirs.
        p->cellSelection.setRange(c, 1, kMaxPatternCells, false);
    }
    state.controls.pageUnsaved[std::size_t(page)] = true;
    // The channel list keeps its selection here.
    finishPageEdit(state, page, false);
}

void btnGenClearSlctClick(AnalyzerState& state, int page)
{
    PageState* p = editablePage(state, page);
    if (!p)
        return;
    // Only the marks are cleared: the pattern is unchanged and the page is not flagged unsaved.
    p->cellSelection.clear(pageChannels(*p), playedCells(*p));
    finishPageEdit(state, page, true);
}

bool btnAllClearClick(AnalyzerState& state, int page)
{
    PageState* p = editablePage(state, page);
    if (!p)
        return false;
    // Cancelling leaves everything unchanged and returns false.
    if (!state.frontEnd().askOkCancelCaptioned(QString::fromUtf8(kAllClearCaption), QString::fromUtf8(kAllClearQuestion)))
        return false;
    p->sampleBits.clear(pageChannels(*p), playedCells(*p));
    p->cellSelection.clear(pageChannels(*p), playedCells(*p));
    state.controls.pageUnsaved[std::size_t(page)] = true;
    finishPageEdit(state, page, true);
    return true;
}

} // namespace seiran
