// Drawing of a generator cell page through the recording canvas: the traces at the cell edges,
// the grid, the labels and the look of selected cells, also when the view is scrolled.

#include "EditRig.h"
#include "render/RecordingCanvas.h"
#include "generator/GeneratorCells.h"
#include "generator/GeneratorDraw.h"
#include "render/PageView.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace seiran::gentest {
namespace {

using Kind = RecordingCanvas::Kind;

bool hasSegment(const RecordingCanvas& canvas, LineSegment line, Rgb colour)
{
    const auto segments = canvas.segments();
    return std::any_of(segments.begin(), segments.end(), [&](const RecordingCanvas::DrawnSegment& s) {
        return s.line == line && s.pen.colour == colour;
    });
}

int countFills(const RecordingCanvas& canvas, Rgb colour)
{
    int n = 0;
    for (const RecordingCanvas::Call& call : canvas.calls())
        n += call.kind == Kind::FillRect && call.colour == colour;
    return n;
}

bool hasFill(const RecordingCanvas& canvas, int x, int y, int w, int h, Rgb colour)
{
    for (const RecordingCanvas::Call& call : canvas.calls())
        if (call.kind == Kind::FillRect && call.x == x && call.y == y && call.w == w && call.h == h && call.colour == colour)
            return true;
    return false;
}

TEST(CellPageDrawing, TracesChangeAtTheCellEdges)
{
    EditRig rig(4, 256);
    PageState& p = rig.page();
    p.GenDataCount = 32;
    rig.setLevels(1, QStringLiteral("0011"));
    RecordingCanvas canvas(800, 200);
    DrawCellPage(kPage, p, canvas, rig.state.intervalText(kPage));
    // Channel 1: low over cells 1-2, high over 3-4, low again from cell 5, with the edges at
    // x = 55 and x = 95.
    EXPECT_TRUE(hasSegment(canvas, {15, 55, 55, 55}, kBlack));
    EXPECT_TRUE(hasSegment(canvas, {55, 43, 55, 55}, kBlack));
    EXPECT_TRUE(hasSegment(canvas, {55, 43, 95, 43}, kBlack));
    EXPECT_TRUE(hasSegment(canvas, {95, 43, 95, 55}, kBlack));
    EXPECT_TRUE(hasSegment(canvas, {95, 55, 655, 55}, kBlack));
    // Channel 4 stays low over all 32 cells.
    EXPECT_TRUE(hasSegment(canvas, {15, 115, 655, 115}, kBlack));
    // Grid: edge 0 and every fifth edge blue, the others grey, from the band's top to the last row.
    EXPECT_TRUE(hasSegment(canvas, {15, 38, 15, 118}, kLabelBlue));
    EXPECT_TRUE(hasSegment(canvas, {35, 38, 35, 118}, kGridGrey));
    EXPECT_TRUE(hasSegment(canvas, {115, 38, 115, 118}, kLabelBlue));
    EXPECT_FALSE(hasSegment(canvas, {675, 38, 675, 118}, kGridGrey)); // no edge after cell 32
    // Labels every 100 pixels: five cells of 100 nS each.
    const auto texts = canvas.texts();
    ASSERT_GE(texts.size(), 3u);
    EXPECT_EQ(texts[0].text, QStringLiteral("0"));
    EXPECT_EQ(texts[0].x, 13);
    EXPECT_EQ(texts[1].text, QStringLiteral("500nS"));
    EXPECT_EQ(texts[1].x, 105);
    EXPECT_EQ(texts[2].text, QStringLiteral("1μS"));
    EXPECT_EQ(countFills(canvas, kSelectedCellNavy), 0);
}

TEST(CellPageDrawing, SelectedCellsInNavyWithWhiteLevels)
{
    EditRig rig(4, 256);
    PageState& p = rig.page();
    p.GenDataCount = 32;
    p.zoomFactor = 0.5;
    rig.setLevels(2, QStringLiteral("000000000110"));
    p.cellSelection.set(2, 10, true);
    p.cellSelection.set(3, 100, true); // beyond the played cells: not drawn
    RecordingCanvas canvas(800, 200);
    DrawCellPage(kPage, p, canvas, rig.state.intervalText(kPage));
    // Cell 10 at ×1/2: x 105 to 116, channel 2's row from y 59.
    EXPECT_TRUE(hasFill(canvas, 105, 59, 11, 19, kSelectedCellNavy));
    EXPECT_EQ(countFills(canvas, kSelectedCellNavy), 1);
    EXPECT_TRUE(hasSegment(canvas, {105, 63, 115, 63}, kWhite)); // high level of channel 2
    EXPECT_TRUE(hasSegment(canvas, {105, 63, 105, 75}, kWhite)); // cell 9 was low
    EXPECT_FALSE(hasSegment(canvas, {115, 63, 115, 75}, kWhite)); // cell 11 is high too
    // Labels at ×1/2: 100 pixels are ten cells.
    EXPECT_EQ(canvas.texts()[1].text, QStringLiteral("1μS"));
}

TEST(CellPageDrawing, ARangeRedrawsEachCellInItsLook)
{
    EditRig rig(4, 256);
    PageState& p = rig.page();
    p.cellSelection.setRange(1, 3, 4, true);
    RecordingCanvas canvas(800, 200);
    DrawCellRange(kPage, p, canvas, {1, 2, 5});
    EXPECT_EQ(countFills(canvas, kSelectedCellNavy), 2);
    EXPECT_EQ(countFills(canvas, kWhite), 2);
    EXPECT_TRUE(hasFill(canvas, 35, 39, 21, 19, kWhite));          // cell 2
    EXPECT_TRUE(hasFill(canvas, 55, 39, 21, 19, kSelectedCellNavy)); // cell 3
    // Cell 5's right edge is a fifth edge: blue; its left edge grey.
    EXPECT_TRUE(hasSegment(canvas, {115, 39, 115, 57}, kLabelBlue));
    EXPECT_TRUE(hasSegment(canvas, {95, 39, 95, 57}, kGridGrey));
}

TEST(CellPageDrawing, ScrolledViewDrawsOnlyTheCellsInTheWindow)
{
    EditRig rig(4, 1024);
    PageState& p = rig.page();
    p.cellSelection.set(1, 500, true);
    p.cellSelection.set(1, 10, true);
    RecordingCanvas canvas(400, 200);
    const CellWindow window{CellLeftX(1.0, 500) - 100, 0};
    DrawCellPage(kPage, p, canvas, rig.state.intervalText(kPage), window);
    EXPECT_TRUE(hasFill(canvas, 100, 39, 21, 19, kSelectedCellNavy));
    EXPECT_EQ(countFills(canvas, kSelectedCellNavy), 1);
    // Every grid line lies in or next to the window.
    for (const auto& s : canvas.segments()) {
        EXPECT_GE(s.line.x1, -40);
        EXPECT_LE(s.line.x2, 440);
    }
}

TEST(LargeGeneratorPage, DrawsThePatternLikeACapture)
{
    EditRig rig(8, 32768);
    PageState& p = rig.page();
    for (int n = 100; n < 200; ++n)
        p.sampleBits.set(0, n, true);
    PageView view;
    view.waveBoxWidth = 600;
    view.waveBoxHeight = 300;
    RecordingCanvas canvas(600, 300);
    DrawLargeGeneratorPage(p, view, canvas, rig.state.intervalText(kPage), true);
    EXPECT_EQ(view.rows.count, 8);
    // Channel 0 goes high at sample 100 (x = 115 at ×1) and low at 200.
    EXPECT_TRUE(hasSegment(canvas, {115, 43, 115, 55}, kBlack));
    EXPECT_TRUE(hasSegment(canvas, {215, 43, 215, 55}, kBlack));
}

} // namespace
} // namespace seiran::gentest
