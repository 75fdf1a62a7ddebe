/*
 * Draws the cell view of a generator cell page onto a Canvas and passes large pages to the row
 * drawing of the analyzer-style view. Cell drawing works in image coordinates through
 * ShiftedCanvas, which subtracts the scroll offsets. Only the cells that visibleCells finds in the
 * window are traced. DrawCellPage paints background, time labels, grid and level lines, and then
 * DrawSelectedCells paints the marked cells over them. DrawCellRange repaints only the cells a
 * CellRange names, with the same per-cell drawing.
 */
#include "generator/GeneratorDraw.h"

#include "generator/GeneratorCells.h"
#include "render/RowLayout.h"
#include "render/WaveRender.h"
#include "view/PageState.h"
#include "view/TimeText.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace seiran {

namespace {

constexpr int kLabelStep = 100;       // pixels between time labels
constexpr int kGridTop = cursorLineTop; // the cell grid starts at the top of the cursor-line band

// A canvas seen through a scroll box: image coordinates in, window coordinates out.
class ShiftedCanvas final : public Canvas {
public:
    // window.scrollX and scrollY are the image coordinates of the window's top-left pixel.
    ShiftedCanvas(Canvas& target, CellWindow window) : m_target(target), m_dx(window.scrollX), m_dy(window.scrollY) {}

    int width() const override { return m_target.width(); }
    int height() const override { return m_target.height(); }
    void setPen(const Pen& pen) override { m_target.setPen(pen); }
    void drawLine(int x1, int y1, int x2, int y2) override
    {
        m_target.drawLine(x1 - m_dx, y1 - m_dy, x2 - m_dx, y2 - m_dy);
    }
    void drawLines(std::span<const LineSegment> lines) override
    {
        // Without an offset the lines pass straight through; otherwise m_shifted is reused as a
        // buffer from call to call.
        if (m_dx == 0 && m_dy == 0) {
            m_target.drawLines(lines);
            return;
        }
        m_shifted.assign(lines.begin(), lines.end());
        for (LineSegment& l : m_shifted)
            l = {l.x1 - m_dx, l.y1 - m_dy, l.x2 - m_dx, l.y2 - m_dy};
        m_target.drawLines(m_shifted);
    }
    void drawPolyline(std::span<const CanvasPoint> points) override
    {
        std::vector<CanvasPoint> shifted(points.begin(), points.end());
        for (CanvasPoint& p : shifted)
            p = {p.x - m_dx, p.y - m_dy};
        m_target.drawPolyline(shifted);
    }
    void fillRect(int x, int y, int w, int h, Rgb colour) override { m_target.fillRect(x - m_dx, y - m_dy, w, h, colour); }
    void setFont(const CanvasFont& font) override { m_target.setFont(font); }
    void drawText(int x, int y, const QString& text, Rgb colour) override
    {
        m_target.drawText(x - m_dx, y - m_dy, text, colour);
    }
    int textWidth(const QString& text) override { return m_target.textWidth(text); }
    // left and right are the image columns the window shows, with right exclusive.
    int left() const { return m_dx; }
    int right() const { return m_dx + m_target.width(); }

private:
    Canvas& m_target;
    int m_dx;
    int m_dy;
    std::vector<LineSegment> m_shifted;
};

struct CellSpan {
    int first = 1;
    int last = 0;
};

int playedCells(const PageState& p) { return std::clamp(p.GenDataCount, 0, kMaxPatternCells); }
int shownChannels(const PageState& p) { return std::clamp(p.channelCount, 0, kMaxGeneratorChannels); }

// The cells that reach into image columns left … right − 1, a cell either side included.
CellSpan visibleCells(const PageState& p, int left, int right)
{
    const double w = kCellWidth * p.zoomFactor;
    if (w <= 0)
        return {};
    CellSpan span;
    // floor gives the cell before the first visible one: at zoom 1, left 100 gives 4 while x 100
    // lies in cell 5. The +1 on last likewise adds a cell on the right (right 400 gives 21 where
    // 20 is the last visible), so edges and run ends that reach into view are drawn.
    span.first = std::max(1, int(std::floor((left - kCellLeftMargin) / w)));
    // With no played cells, last is at most 0 and the span is empty.
    span.last = std::min(playedCells(p), int(std::ceil((right - kCellLeftMargin) / w)) + 1);
    return span;
}

// sampleBits counts both channel and cell from 0.
bool levelOf(const PageState& p, int channel, int cell) { return p.sampleBits.level(channel - 1, cell - 1); }

// Level lines over cells first … last of a channel, and a vertical line at every cell edge
// where the level changes, the edges just outside the span included (not beyond the played
// cells). Runs of equal level make one horizontal line.
void traceSegments(const PageState& p, int channel, int first, int last, std::vector<LineSegment>& out)
{
    const double z = p.zoomFactor;
    const int cells = playedCells(p);
    const int high = CellHighY(channel);
    const int low = CellLowY(channel);
    // A level change between first − 1 and first needs a vertical at first's left edge, which no
    // run inside this span draws.
    if (first > 1 && levelOf(p, channel, first - 1) != levelOf(p, channel, first)) {
        const int x = CellLeftX(z, first);
        out.push_back({x, high, x, low});
    }
    int runStart = first;
    for (int n = first; n <= last; ++n) {
        const bool level = levelOf(p, channel, n);
        const bool endOfRun = n == last || levelOf(p, channel, n + 1) != level;
        if (!endOfRun)
            continue;
        const int y = level ? high : low;
        const int x2 = CellLeftX(z, n + 1);
        out.push_back({CellLeftX(z, runStart), y, x2, y});
        // Levels 0, 0, 1 over 3 played cells give a low line from cell 1 to cell 2's right edge, a
        // vertical there, and a high line over cell 3. No vertical follows the last played cell.
        if (n < cells && levelOf(p, channel, n + 1) != level)
            out.push_back({x2, high, x2, low});
        runStart = n + 1;
    }
}

void drawCellLook(const PageState& p, Canvas& canvas, int channel, int cell, std::vector<LineSegment>& lines)
{
    const double z = p.zoomFactor;
    const int left = CellLeftX(z, cell);
    const int right = CellRightX(z, cell);
    const int top = CellRowTop(channel);
    const bool selected = p.cellSelection.marked(channel, cell);
    // The fill is one pixel wider than a cell's stride, so it also covers the edge pixel shared
    // with the next cell.
    canvas.fillRect(left, top, right - left, rowHeight, selected ? kSelectedCellNavy : kWhite);
    if (!selected) {
        // The grid edges of the cell: blue on every fifth edge.
        const bool leftBlue = cell % 5 == 1;
        // These tests match drawGrid, where edge f is blue when f % 5 == 0: cell 6's left edge is
        // edge 5 and cell 5's right edge is edge 5.
        const bool rightBlue = cell % 5 == 0;
        canvas.setPen({leftBlue ? kLabelBlue : kGridGrey, 1, true});
        canvas.drawLine(left, top, left, top + rowHeight - 1);
        canvas.setPen({rightBlue ? kLabelBlue : kGridGrey, 1, true});
        canvas.drawLine(right - 1, top, right - 1, top + rowHeight - 1);
    }
    // lines is only a buffer shared across calls, so it is emptied for each cell.
    lines.clear();
    // Tracing the single cell also adds its level-change verticals on both of its edges.
    traceSegments(p, channel, cell, cell, lines);
    canvas.setPen({selected ? kWhite : kBlack, 1, false});
    canvas.drawLines(lines);
}

void drawTimeLabels(const PageState& p, ShiftedCanvas& canvas, const QString& intervalText)
{
    canvas.setFont(kWaveFont);
    canvas.drawText(13, timeLabelY, QStringLiteral("0"), kLabelBlue);
    // 100 pixels are 5 cells at ×1 and 10 at ×1/2.
    const double cellsPerLabel = kLabelStep / (kCellWidth * p.zoomFactor);
    const double interval = ParseTimeText(intervalText);
    const int end = CellScrollRange(p);
    // Labels sit every 100 pixels at x = 100i + 5. They start one label left of the window and
    // stop at the scroll range or the window's right, whichever is less. Label i shows interval ×
    // cellsPerLabel × i, so with 10 nS cells at ×1 label 1 reads 50 in the interval's unit.
    for (int i = std::max(1, canvas.left() / kLabelStep - 1); kLabelStep * i + 5 < std::min(end, canvas.right()); ++i)
        canvas.drawText(kLabelStep * i + 5, timeLabelY, FormatTimeText(intervalText, interval * cellsPerLabel * i), kLabelBlue);
}

void drawGrid(const PageState& p, ShiftedCanvas& canvas, const CellSpan& cells)
{
    // The grid ends on the last pixel row of the last shown channel.
    const int bottom = kCellRowsTop + shownChannels(p) * kCellRowPitch - 1;
    std::vector<LineSegment> grey;
    std::vector<LineSegment> blue;
    // Edge f is the left edge of cell f + 1, so cells first to last need edges first − 1 to last.
    for (int f = cells.first - 1; f <= cells.last; ++f) {
        const int x = CellLeftX(p.zoomFactor, f + 1); // edge f: RoundToInt(f × 20 × zoom + 15)
        (f % 5 == 0 ? blue : grey).push_back({x, kGridTop, x, bottom});
    }
    canvas.setPen({kGridGrey, 1, true});
    canvas.drawLines(grey);
    canvas.setPen({kLabelBlue, 1, true});
    canvas.drawLines(blue);
}

} // namespace

void DrawCellPage(int page, const PageState& p, Canvas& target, const QString& intervalText, CellWindow window)
{
    ShiftedCanvas canvas(target, window);
    // The background is cleared on the target itself in window coordinates, so a page that is not
    // a cell page is left blank.
    target.fillRect(0, 0, target.width(), target.height(), kWhite);
    if (!IsCellPage(page, p))
        return;
    // Time labels are drawn before the span test, so they show even with no played cells.
    drawTimeLabels(p, canvas, intervalText);
    const CellSpan cells = visibleCells(p, canvas.left(), canvas.right());
    if (cells.first > cells.last)
        return;
    drawGrid(p, canvas, cells);
    std::vector<LineSegment> lines;
    for (int c = 1; c <= shownChannels(p); ++c)
        traceSegments(p, c, cells.first, cells.last, lines);
    canvas.setPen({kBlack, 1, false});
    canvas.drawLines(lines);
    // Marked cells are painted last, over the grid and the black level lines.
    DrawSelectedCells(page, p, target, window);
}

void DrawSelectedCells(int page, const PageState& p, Canvas& target, CellWindow window)
{
    if (!IsCellPage(page, p))
        return;
    ShiftedCanvas canvas(target, window);
    const CellSpan cells = visibleCells(p, canvas.left(), canvas.right());
    std::vector<LineSegment> lines;
    for (int c = 1; c <= shownChannels(p); ++c) {
        // Whole words without a mark are skipped.
        const CellSelection::ConstChannelWords marks = p.cellSelection.words(c);
        for (int n = cells.first; n <= cells.last; ++n) {
            const std::uint64_t word = marks[std::size_t((n - 1) / 64)];
            if (word == 0) {
                // At cell 10 in an empty word 0, n becomes 64 and ++n continues at 65, the first
                // cell of word 1.
                n = ((n - 1) / 64 + 1) * 64; // the loop's ++n goes to the next word's first cell
                continue;
            }
            if ((word >> unsigned((n - 1) % 64)) & 1U)
                drawCellLook(p, canvas, c, n, lines);
        }
    }
}

void DrawCellRange(int page, const PageState& p, Canvas& target, const CellRange& range, CellWindow window)
{
    if (!IsCellPage(page, p) || range.empty() || range.channel < 1 || range.channel > shownChannels(p))
        return;
    ShiftedCanvas canvas(target, window);
    const CellSpan cells = visibleCells(p, canvas.left(), canvas.right());
    std::vector<LineSegment> lines;
    // Only the part of the range inside the visible span is repainted.
    for (int n = std::max(range.first, cells.first); n <= std::min(range.last, cells.last); ++n)
        drawCellLook(p, canvas, range.channel, n, lines);
}

void DrawLargeGeneratorPage(PageState& p, PageView& view, Canvas& canvas, const QString& intervalText, bool heavyLowLine)
{
    // The page is laid out on every draw, before its time axis and rows are drawn from p and view.
    LayoutPage(p, view);
    DrawTimeAxis(p, view, canvas, intervalText);
    DrawRows(p, view, canvas, heavyLowLine);
}

} // namespace seiran
