// Cell editing of a generator cell page: the geometry of the cell view, the mouse gestures and the
// edit buttons, on the page's pattern planes and selection marks.

#include "EditRig.h"
#include "generator/CellEdit.h"
#include "generator/ChannelNumbers.h"
#include "generator/GeneratorCells.h"

#include <gtest/gtest.h>

namespace seiran::gentest {
namespace {

// The middle of cell n of channel k at the page's zoom.
int cellX(const PageState& p, int n) { return (CellLeftX(p.zoomFactor, n) + CellRightX(p.zoomFactor, n)) / 2; }
int rowY(int k) { return CellRowTop(k) + 10; }

struct GeometryCase {
    double zoom;
    int cells;
    int firstLeft, firstRight, lastLeft, lastRight, areaRight, scrollRange;
};

TEST(CellGeometry, EdgesOfFirstAndLastCellAndOfTheArea)
{
    const GeometryCase cases[] = {
        {1.0, 256, 15, 36, 5115, 5136, 5135, 5165},
        {0.5, 256, 15, 26, 2565, 2576, 2575, 2605},
        {1.0, 32, 15, 36, 635, 656, 655, 685},
        {0.5, 32, 15, 26, 325, 336, 335, 365},
    };
    for (const GeometryCase& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ", " << c.cells << " cells");
        EditRig rig(16, 256);
        PageState& p = rig.page();
        p.zoomFactor = c.zoom;
        p.GenDataCount = c.cells;
        EXPECT_EQ(CellLeftX(c.zoom, 1), c.firstLeft);
        EXPECT_EQ(CellRightX(c.zoom, 1), c.firstRight);
        EXPECT_EQ(CellLeftX(c.zoom, c.cells), c.lastLeft);
        EXPECT_EQ(CellRightX(c.zoom, c.cells), c.lastRight);
        const CellArea area = CellAreaOf(p);
        EXPECT_EQ(area.left, 15);
        EXPECT_EQ(area.right, c.areaRight);
        EXPECT_EQ(area.top, 39);
        EXPECT_EQ(area.bottom, 39 + 16 * 20);
        EXPECT_EQ(CellScrollRange(p), c.scrollRange);

        // The area's corners hit the first and last cell and channel; one pixel out hits nothing.
        CellHit hit = HitTestCell(p, area.left, area.top);
        EXPECT_TRUE(hit.inside);
        EXPECT_EQ(hit.cell, 1);
        EXPECT_EQ(hit.channel, 1);
        hit = HitTestCell(p, area.right - 1, area.bottom - 1);
        EXPECT_TRUE(hit.inside);
        EXPECT_EQ(hit.cell, c.cells);
        EXPECT_EQ(hit.channel, 16);
        EXPECT_FALSE(HitTestCell(p, area.left - 1, area.top).inside);
        EXPECT_FALSE(HitTestCell(p, area.right, area.top).inside);
        EXPECT_FALSE(HitTestCell(p, area.left, area.top - 1).inside);
        EXPECT_FALSE(HitTestCell(p, area.left, area.bottom).inside);
        // Cell 2 begins one cell width after the margin.
        const int width = int(20 * c.zoom);
        EXPECT_EQ(HitTestCell(p, 15 + width - 1, 40).cell, 1);
        EXPECT_EQ(HitTestCell(p, 15 + width, 40).cell, 2);
        EXPECT_EQ(HitTestCell(p, 15, 39 + 19).channel, 1);
        EXPECT_EQ(HitTestCell(p, 15, 39 + 20).channel, 2);
    }
}

TEST(CellGesture, DragSelectsAndShrinksBackToThePointer)
{
    EditRig rig(16, 256);
    PageState& p = rig.page();
    AnalyzerState& s = rig.state;
    CellRange r = imgWaveMouseDown(s, kPage, cellX(p, 3), rowY(2));
    EXPECT_EQ(r.channel, 2);
    EXPECT_EQ(r.first, 3);
    EXPECT_EQ(r.last, 3);
    EXPECT_TRUE(s.generatorEdit.gesture.EditSelecting);
    EXPECT_EQ(p.GenSelectTimeText, QStringLiteral("100nS")); // one cell: the interval itself
    for (int n = 4; n <= 7; ++n)
        imgWaveMouseMove(s, kPage, cellX(p, n), rowY(2));
    EXPECT_EQ(rig.marks(2, 10), QStringLiteral("0011111000"));
    EXPECT_EQ(p.GenSelectTimeText, QStringLiteral("500nS"));

    // Back to cell 5: cells past the pointer up to the rightmost reached lose their marks.
    r = imgWaveMouseMove(s, kPage, cellX(p, 5), rowY(2));
    EXPECT_EQ(rig.marks(2, 10), QStringLiteral("0011100000"));
    EXPECT_EQ(r.first, 3);
    EXPECT_EQ(r.last, 7);

    // Left of the anchor: the marks right of it stay as they are.
    imgWaveMouseMove(s, kPage, cellX(p, 1), rowY(2));
    EXPECT_EQ(rig.marks(2, 10), QStringLiteral("1111100000"));
    EXPECT_EQ(p.GenSelectTimeText, QStringLiteral("300nS"));
    imgWaveMouseUp(s);
    EXPECT_FALSE(s.generatorEdit.gesture.EditPressing);

    // Moves without the button change nothing.
    imgWaveMouseMove(s, kPage, cellX(p, 9), rowY(2));
    EXPECT_EQ(rig.marks(2, 10), QStringLiteral("1111100000"));
    EXPECT_EQ(rig.marks(1, 10), QStringLiteral("0000000000"));
}

TEST(CellGesture, PressOnAMarkedCellDeselectsEverythingReached)
{
    EditRig rig(16, 256);
    PageState& p = rig.page();
    AnalyzerState& s = rig.state;
    rig.setMarks(1, QStringLiteral("1111111111"));
    imgWaveMouseDown(s, kPage, cellX(p, 5), rowY(1));
    EXPECT_FALSE(s.generatorEdit.gesture.EditSelecting);
    EXPECT_EQ(rig.marks(1, 10), QStringLiteral("1111011111"));
    for (int n = 6; n <= 8; ++n)
        imgWaveMouseMove(s, kPage, cellX(p, n), rowY(1));
    EXPECT_EQ(rig.marks(1, 10), QStringLiteral("1111000011"));
    // Back left past the anchor: everything from the pointer to the rightmost cell goes.
    imgWaveMouseMove(s, kPage, cellX(p, 3), rowY(1));
    EXPECT_EQ(rig.marks(1, 10), QStringLiteral("1100000011"));
    imgWaveMouseUp(s);
}

TEST(CellGesture, ADragKeepsItsChannelWhenThePointerLeavesTheRow)
{
    EditRig rig(16, 256);
    PageState& p = rig.page();
    AnalyzerState& s = rig.state;
    imgWaveMouseDown(s, kPage, cellX(p, 2), rowY(2));
    const CellRange r = imgWaveMouseMove(s, kPage, cellX(p, 6), rowY(5)); // pointer on channel 5's row
    EXPECT_EQ(r.channel, 2);
    EXPECT_EQ(rig.marks(2, 8), QStringLiteral("01111100"));
    EXPECT_EQ(rig.marks(5, 8), QStringLiteral("00000000"));
    // Above the cell area the move does nothing at all.
    EXPECT_TRUE(imgWaveMouseMove(s, kPage, cellX(p, 8), 20).empty());
    EXPECT_EQ(rig.marks(2, 8), QStringLiteral("01111100"));
    // A press outside the area ends the gesture; later moves write nothing.
    EXPECT_TRUE(imgWaveMouseDown(s, kPage, 5, rowY(2)).empty());
    EXPECT_FALSE(s.generatorEdit.gesture.EditPressing);
    imgWaveMouseMove(s, kPage, cellX(p, 8), rowY(2));
    EXPECT_EQ(rig.marks(2, 8), QStringLiteral("01111100"));
}

TEST(CellGesture, OnlyCellPagesAreEdited)
{
    EditRig rig(16, 256);
    rig.setUpPage(5, 10, 8, 32768); // a large page
    PageState& large = rig.page(5);
    EXPECT_TRUE(imgWaveMouseDown(rig.state, 5, 20, 45).empty());
    EXPECT_FALSE(rig.state.generatorEdit.gesture.EditPressing);
    EXPECT_FALSE(large.cellSelection.any(8, 1024));
    // An analyzer page index is no generator page.
    EXPECT_TRUE(imgWaveMouseDown(rig.state, 0, 20, 45).empty());
}

TEST(CellButtons, OneAndZeroWriteTheMarkedCellsAndClearTheMarks)
{
    EditRig rig(16, 256);
    AnalyzerState& s = rig.state;
    PageState& p = rig.page();
    p.GenDataCount = 128;
    rig.setLevels(1, QStringLiteral("11110000"));
    rig.setMarks(1, QStringLiteral("00111100"));
    rig.setMarks(16, QStringLiteral("10000001"));
    p.cellSelection.set(3, 70, true);  // in the second word
    p.cellSelection.set(3, 200, true); // beyond the played cells: neither written nor cleared
    p.channelSelected[2] = true;
    p.GenSelectTimeText = QStringLiteral("300nS");
    btnGenSetHClick(s, kPage);
    EXPECT_EQ(rig.levels(1, 8), QStringLiteral("11111100"));
    EXPECT_EQ(rig.levels(16, 8), QStringLiteral("10000001"));
    EXPECT_TRUE(p.sampleBits.level(2, 69));
    EXPECT_FALSE(p.sampleBits.level(2, 199));
    EXPECT_FALSE(p.cellSelection.any(16, 128));
    EXPECT_TRUE(p.cellSelection.marked(3, 200));
    EXPECT_FALSE(p.channelSelected[2]);
    EXPECT_EQ(p.GenSelectTimeText, QStringLiteral("0nS"));
    EXPECT_GE(rig.frontEnd.redrawCount(kPage), 1);

    rig.setMarks(1, QStringLiteral("11000001"));
    btnGenSetLClick(s, kPage);
    EXPECT_EQ(rig.levels(1, 8), QStringLiteral("00111100"));
    EXPECT_FALSE(p.cellSelection.any(16, 128));
}

TEST(CellButtons, ClearSelectionKeepsThePattern)
{
    EditRig rig(16, 256);
    rig.setLevels(4, QStringLiteral("0110"));
    rig.setMarks(4, QStringLiteral("1111"));
    btnGenClearSlctClick(rig.state, kPage);
    EXPECT_EQ(rig.marks(4, 4), QStringLiteral("0000"));
    EXPECT_EQ(rig.levels(4, 4), QStringLiteral("0110"));
}

struct ClockCase {
    const char* name;
    int cells;
    const char* marks;   // cells 1 … of channel 1
    const char* before;  // pattern of channel 1 before
    const char* after;   // pattern of channel 1 after, cells 1 … cells
    bool marksKept;
};

TEST(CellButtons, ClockRepeatsThePeriodOfTheFirstTwoRuns)
{
    const ClockCase cases[] = {
        // Three low, three high: period 000111, cut at cell 32.
        {"three and three", 32, "000111", "", "00011100011100011100011100011100", false},
        {"period two", 8, "101", "11111111", "10101010", false},
        // Runs 1-2 marked then 3-5 unmarked: period 11000.
        {"uneven runs", 12, "11000111", "", "110001100011", false},
        {"one change only", 32, "111", "0101", "0101", true},
        {"change at the last cell", 32, "00000000000000000000000000000001", "1010", "", true},
        {"no marks", 16, "", "1001", "1001", true},
    };
    for (const ClockCase& c : cases) {
        SCOPED_TRACE(c.name);
        EditRig rig(16, 256);
        PageState& p = rig.page();
        p.GenDataCount = c.cells;
        const QString marks = QString::fromUtf8(c.marks);
        rig.setMarks(1, marks);
        rig.setLevels(1, QString::fromUtf8(c.before));
        const QString before = rig.levels(1, c.cells);
        btnClockClick(rig.state, kPage);
        const QString expected = QString::fromUtf8(c.after).isEmpty() ? before : QString::fromUtf8(c.after).leftJustified(c.cells, u'0');
        EXPECT_EQ(rig.levels(1, c.cells), expected);
        EXPECT_EQ(rig.marks(1, marks.size()), c.marksKept ? marks : QString(marks.size(), u'0'));
        EXPECT_EQ(p.GenSelectTimeText, QStringLiteral("0nS"));
    }
}

TEST(CellButtons, ClockWorksPerChannelAndLeavesCellsBeyondTheCount)
{
    EditRig rig(16, 256);
    PageState& p = rig.page();
    p.GenDataCount = 64;
    rig.setMarks(2, QStringLiteral("0011"));      // period 4: 0011
    rig.setMarks(3, QStringLiteral("1"));         // one change: untouched
    p.sampleBits.set(1, 64, true);                // cell 65 of channel 2, past the count
    btnClockClick(rig.state, kPage);
    EXPECT_EQ(rig.levels(2, 64), QStringLiteral("0011").repeated(16));
    EXPECT_TRUE(p.sampleBits.level(1, 64));
    EXPECT_EQ(rig.levels(3, 4), QStringLiteral("0000"));
    EXPECT_EQ(rig.marks(3, 2), QStringLiteral("10"));
}

TEST(CellButtons, AllClearAsksFirstAndCancelChangesNothing)
{
    EditRig rig(16, 256);
    AnalyzerState& s = rig.state;
    rig.setLevels(1, QStringLiteral("1011"));
    rig.setMarks(2, QStringLiteral("0110"));
    rig.frontEnd.queueAnswer(false);
    EXPECT_FALSE(btnAllClearClick(s, kPage));
    EXPECT_EQ(rig.frontEnd.texts(RecordingFrontEnd::EventKind::AskOkCancel),
              QStringList{QStringLiteral("全ての波形およびセル選択をクリアしますか？")});
    EXPECT_EQ(rig.levels(1, 4), QStringLiteral("1011"));
    EXPECT_EQ(rig.marks(2, 4), QStringLiteral("0110"));

    rig.frontEnd.queueAnswer(true);
    EXPECT_TRUE(btnAllClearClick(s, kPage));
    EXPECT_EQ(rig.levels(1, 4), QStringLiteral("0000"));
    EXPECT_EQ(rig.marks(2, 4), QStringLiteral("0000"));
    EXPECT_EQ(rig.page().GenSelectTimeText, QStringLiteral("0nS"));
}

TEST(CellSelectionMarks, RangesAcrossWordsAndLimits)
{
    CellSelection s;
    s.setRange(64, 60, 130, true);
    EXPECT_FALSE(s.marked(64, 59));
    EXPECT_TRUE(s.marked(64, 60));
    EXPECT_TRUE(s.marked(64, 64));
    EXPECT_TRUE(s.marked(64, 65));
    EXPECT_TRUE(s.marked(64, 130));
    EXPECT_FALSE(s.marked(64, 131));
    EXPECT_FALSE(s.marked(63, 100));
    s.setRange(64, 1000, 5000, true); // cut at cell 1024
    EXPECT_TRUE(s.marked(64, 1024));
    s.set(65, 1, true);               // outside: ignored
    s.set(1, 0, true);
    EXPECT_FALSE(s.marked(65, 1));
    EXPECT_FALSE(s.any(63, 1024));
    EXPECT_TRUE(s.any(64, 60));
    EXPECT_FALSE(s.any(64, 59));
    s.clear(64, 128);
    EXPECT_FALSE(s.marked(64, 128));
    EXPECT_TRUE(s.marked(64, 1000));
}

TEST(ChannelNumbers, NumbersFollowTheOriginAndTheRowsAndClicksToggleTheSelection)
{
    EditRig rig(8, 256);
    AnalyzerState& s = rig.state;
    PageState& p = rig.page();
    p.channelSelected.fill(false);
    // Rows: channels 0 and 1 alone, then channels 2 to 5 as one row, then 6 and 7.
    p.rowCount = 4;
    p.rowChannelCount[0] = 1;
    p.rowChannelCount[1] = 1;
    p.rowChannelCount[2] = 4;
    p.rowChannelCount[3] = 1;
    struct Case {
        int origin;
        int row;
        const char* text;
    };
    for (const Case& c : {Case{0, 0, "0"}, Case{1, 0, "1"}, Case{0, 2, "5-2"}, Case{1, 2, "6-3"}, Case{0, 3, "6"},
                          Case{0, 4, ""}, Case{0, -1, ""}}) {
        s.settings.channelOrigin = c.origin;
        EXPECT_EQ(GeneratorChannelNumberCell(s, kPage, c.row).text, QString::fromUtf8(c.text)) << c.origin << " " << c.row;
    }

    // A single channel toggles; a row of several selects all its channels, then deselects them all.
    EXPECT_TRUE(GeneratorChannelNumberClick(s, kPage, 1));
    EXPECT_TRUE(p.channelSelected[1]);
    EXPECT_TRUE(GeneratorChannelNumberCell(s, kPage, 1).selected);
    EXPECT_TRUE(GeneratorChannelNumberClick(s, kPage, 1));
    EXPECT_FALSE(p.channelSelected[1]);
    p.channelSelected[3] = true; // one of the row's channels, not its first
    EXPECT_TRUE(GeneratorChannelNumberClick(s, kPage, 2));
    for (int c = 2; c <= 5; ++c)
        EXPECT_TRUE(p.channelSelected[std::size_t(c)]) << c;
    EXPECT_TRUE(GeneratorChannelNumberCell(s, kPage, 2).selected);
    EXPECT_TRUE(GeneratorChannelNumberClick(s, kPage, 2));
    for (int c = 2; c <= 5; ++c)
        EXPECT_FALSE(p.channelSelected[std::size_t(c)]) << c;
    EXPECT_FALSE(GeneratorChannelNumberClick(s, kPage, 4));
    EXPECT_FALSE(GeneratorChannelNumberClick(s, 0, 0)); // an analyzer page is not this column's

    // The command line's choice: exactly the channels given, or nothing when one is not on the page.
    EXPECT_TRUE(SelectGeneratorChannels(s, kPage, {0, 7}));
    EXPECT_EQ(SelectedGeneratorChannels(s, kPage), (std::vector<int>{0, 7}));
    EXPECT_FALSE(SelectGeneratorChannels(s, kPage, {3, 8}));
    EXPECT_EQ(SelectedGeneratorChannels(s, kPage), (std::vector<int>{0, 7}));
    EXPECT_TRUE(SelectGeneratorChannels(s, kPage, {}));
    EXPECT_TRUE(SelectedGeneratorChannels(s, kPage).empty());
}

} // namespace
} // namespace seiran::gentest
