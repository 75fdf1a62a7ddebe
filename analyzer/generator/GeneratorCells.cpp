/*
 * Derives the cell view's page kind and geometry from PageState. dataCount decides between a cell
 * page and a large page. GenDataCount and zoomFactor give the cell area and scroll range, and
 * HitTestCell maps a point back to a cell and channel.
 */
#include "generator/GeneratorCells.h"

#include "RoundToInt.h"
#include "view/Pages.h"

#include <cmath>

namespace seiran {

bool IsCellPage(int page, const PageState& p)
{
    return IsGeneratorPage(page) && p.dataCount > 0 && p.dataCount < kLargePatternCells;
}

bool IsLargeGeneratorPage(int page, const PageState& p)
{
    return IsGeneratorPage(page) && p.dataCount >= kLargePatternCells;
}

int CellLeftX(double zoom, int cell) { return RoundToInt((cell - 1) * kCellWidth * zoom + kCellLeftMargin); }

// The extra 1 puts the right edge one pixel past the next cell's left edge: at zoom 1, cell 1
// spans 15 to 36 and cell 2 starts at 35.
int CellRightX(double zoom, int cell) { return RoundToInt(cell * kCellWidth * zoom + kCellLeftMargin + 1); }

CellArea CellAreaOf(const PageState& p)
{
    CellArea area;
    area.right = RoundToInt(double(p.GenDataCount) * kCellWidth * p.zoomFactor + kCellLeftMargin);
    area.bottom = kCellRowsTop + p.channelCount * kCellRowPitch;
    return area;
}

int CellScrollRange(const PageState& p)
{
    return RoundToInt(double(p.GenDataCount) * kCellWidth * p.zoomFactor + kCellLeftMargin + kCellRightMargin);
}

CellHit HitTestCell(const PageState& p, int x, int y)
{
    if (!CellAreaOf(p).contains(x, y) || p.zoomFactor <= 0)
        return {};
    CellHit hit;
    hit.inside = true;
    // At zoom 1, a point inside the area with x 25 gives 10 / 20 + 0.5 = 1, which is cell 1, and y
    // 59 gives channel 2.
    hit.cell = RoundToInt(double(x - kCellLeftMargin) / (kCellWidth * p.zoomFactor) + 0.5);
    hit.channel = (y - kCellRowsTop) / kCellRowPitch + 1;
    return hit;
}

} // namespace seiran
