#pragma once

namespace seiran {

class AnalyzerState;

// The cell selection of a page's grid (pages 0 to 8): on analyzer and generator pages the signal
// list, whose rows are counted as signal-name numbers (row r stands for signalName[r - 1]); on
// the protocol page the settings grid, whose rows are grid rows. The Edit menu's Cut, Copy and
// Paste act on it.
struct GridSelection {
    int left = 0;
    int right = 0;
    int top = 1;
    int bottom = 1;
    int anchorColumn = 0; // where the current drag started
    int anchorRow = 1;
    int endColumn = 0; // where it is now
    int endRow = 1;
    bool dragging = false; // a mouse button is held on the grid
};

inline constexpr int kGridSelectionPages = 9;

// A cell was selected without a drag (a click, or a key moved the current cell): the selection
// becomes that cell.
void GridSelectCell(GridSelection& selection, int column, int row);
// The mouse entered another cell with the button held: the end follows it.
void GridDragTo(GridSelection& selection, int column, int row);

// The Edit menu on page 0 to 8 (other pages: nothing happens). Copy puts the selected signal
// names (one a line) or protocol grid cells (TAB between cells, CR LF after each row) on the
// clipboard; Cut copies and empties what was copied; Paste writes the clipboard's rows into the
// selection, or from the selected cell on when a single cell is selected.
void mnuCopyClick(AnalyzerState& state, int page);
void mnuCutClick(AnalyzerState& state, int page);
void mnuPasteClick(AnalyzerState& state, int page);

} // namespace seiran
