#pragma once

namespace seiran {

class AnalyzerState;

// Cells of one channel whose marks an edit wrote (1-based, inclusive): the cell view draws them
// again in their look. Empty when nothing was written.
struct CellRange {
    int channel = 0;
    int first = 1;
    int last = 0;
    bool empty() const { return last < first; }
};

// The cell editing of a generator cell page (4 to 7). Every operation works on the page's
// pattern (its sample planes) and selection marks; on any other page, or a page whose pattern is
// too large to edit, it does nothing. Operations that change more than a gesture's cells ask the
// front end for a redraw of the page.

// Mouse down on the cell view at (x, y): inside the cell area it starts a gesture that selects
// (on an unmarked cell) or deselects (on a marked one); outside it ends any gesture.
CellRange imgWaveMouseDown(AnalyzerState& state, int page, int x, int y);
// The pointer moved over the cell view: with the button down the gesture follows it along its own
// channel, whatever row the pointer is on, and the selected length is shown.
CellRange imgWaveMouseMove(AnalyzerState& state, int page, int x, int y);
// The button went up: the gesture ends.
void imgWaveMouseUp(AnalyzerState& state);

// "1" and "0": every marked cell gets the level and loses its mark.
void btnGenSetHClick(AnalyzerState& state, int page);
void btnGenSetLClick(AnalyzerState& state, int page);
// "CLOCK": per channel, the first two runs of equal marks make a period that fills the channel.
void btnClockClick(AnalyzerState& state, int page);
// "選択解除": all marks go.
void btnGenClearSlctClick(AnalyzerState& state, int page);
// "ALL CLEAR": after the user's OK, pattern and marks of the played cells become 0. True when
// cleared, false when cancelled.
bool btnAllClearClick(AnalyzerState& state, int page);

// The selected length back to zero in the interval's unit ("0nS").
void ResetSelectedLength(AnalyzerState& state, int page);

inline constexpr const char* kAllClearQuestion = "全ての波形およびセル選択をクリアしますか？";
inline constexpr const char* kAllClearCaption = "ALL CLEAR";

} // namespace seiran
