#pragma once

#include "view/PageState.h"

namespace seiran {

// Geometry of the cell view imgWave of a generator cell page, in pixels of the image. Channels
// and cells are counted from 1, as the page shows them.
inline constexpr int kCellLeftMargin = 15;   // x where cell 1 starts
inline constexpr int kCellWidth = 20;        // width of a cell at zoom 1
inline constexpr int kCellRowsTop = 39;      // y where channel 1 starts (two grid rows of 19, plus 1)
inline constexpr int kCellRowPitch = 20;     // channel rows are 20 apart
inline constexpr int kCellHighOffset = 43;   // y of the high level of channel 1
inline constexpr int kCellLowOffset = 55;    // y of the low level of channel 1
inline constexpr int kCellRightMargin = 30;  // added to the scroll range
// Patterns of this many cells or more come from files and are shown like a capture.
inline constexpr int kLargePatternCells = 32000;

// A generator page that edits its pattern cell by cell (depth below 32000 bits).
bool IsCellPage(int page, const PageState& p);
// A generator page whose pattern is shown in the analyzer-style view (depth 32000 bits or more).
bool IsLargeGeneratorPage(int page, const PageState& p);

// Left and right edge of cell n: RoundToInt((n − 1) × 20 × zoom + 15) and
// RoundToInt(n × 20 × zoom + 16).
int CellLeftX(double zoom, int cell);
int CellRightX(double zoom, int cell);
// y of the high and low level of channel k, and the top of its row.
inline int CellHighY(int channel) { return kCellHighOffset + (channel - 1) * kCellRowPitch; }
inline int CellLowY(int channel) { return kCellLowOffset + (channel - 1) * kCellRowPitch; }
inline int CellRowTop(int channel) { return kCellRowsTop + (channel - 1) * kCellRowPitch; }

// The cell area: x from 15 (inclusive) to RoundToInt(GenDataCount × 20 × zoom + 15) (exclusive),
// y from 39 (inclusive) to 39 + channelCount × 20 (exclusive).
struct CellArea {
    int left = kCellLeftMargin;
    int right = kCellLeftMargin;
    int top = kCellRowsTop;
    int bottom = kCellRowsTop;
    bool contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};
CellArea CellAreaOf(const PageState& p);

// Horizontal scroll range of the cell view: RoundToInt(GenDataCount × 20 × zoom + 15 + 30).
int CellScrollRange(const PageState& p);

// The cell and channel under a point of the cell area; inside is false (and the rest 0) outside.
struct CellHit {
    bool inside = false;
    int cell = 0;
    int channel = 0;
};
CellHit HitTestCell(const PageState& p, int x, int y);

} // namespace seiran
