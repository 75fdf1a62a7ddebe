#pragma once

#include "generator/CellEdit.h"
#include "render/Canvas.h"

#include <QString>

namespace seiran {

struct PageState;
struct PageView;

inline constexpr Rgb kSelectedCellNavy{0, 0, 128};

// The part of the cell view's image a canvas shows: the canvas is the window of a scroll box
// whose left top corner is at (scrollX, scrollY) of the image. Only the cells in the window
// are drawn.
struct CellWindow {
    int scrollX = 0;
    int scrollY = 0;
};

// Full redraw of a generator cell page: white ground, the time labels, the cell grid (every
// fifth edge blue), the traces of all channels, then the selected cells in their look.
void DrawCellPage(int page, const PageState& p, Canvas& canvas, const QString& intervalText, CellWindow window = {});
// The selected cells of the page (inside the window) in the selected look: navy with white lines.
void DrawSelectedCells(int page, const PageState& p, Canvas& canvas, CellWindow window = {});
// The cells of a range each in its look (selected or not), after a gesture wrote their marks.
void DrawCellRange(int page, const PageState& p, Canvas& canvas, const CellRange& range, CellWindow window = {});

// A large generator page: the pattern in the analyzer-style view (time axis and rows).
void DrawLargeGeneratorPage(PageState& p, PageView& view, Canvas& canvas, const QString& intervalText,
                            bool heavyLowLine);

} // namespace seiran
