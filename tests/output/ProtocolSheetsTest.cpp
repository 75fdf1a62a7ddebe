// The printout of the protocol page: paging, heading, text lines and the ruled table, in dots.

#include "output/ProtocolSheets.h"
#include "render/RecordingCanvas.h"

#include <gtest/gtest.h>

namespace seiran {
namespace {

ProtocolPrintout printout(int lines, int gridRows)
{
    ProtocolPrintout p;
    p.caption = QStringLiteral("プロトコル");
    for (int i = 0; i < lines; ++i)
        p.lines << QStringLiteral("line %1").arg(i);
    for (int r = 0; r < gridRows; ++r)
        p.grid.push_back({QStringLiteral("item %1").arg(r), QStringLiteral("v"), QStringLiteral("note")});
    return p;
}

// Text fills 23 lines a sheet: 23 lines fit on one sheet, 24 need two, and 48 need three. An empty
// printout still takes one sheet, and 25 table rows alone also need a second sheet.
TEST(ProtocolSheets, SheetCountFromTextAndGrid)
{
    const struct {
        int lines;
        int rows;
        int sheets;
    } cases[] = {{30, 11, 2}, {0, 0, 1}, {22, 1, 1}, {23, 1, 1}, {24, 1, 2}, {5, 25, 2}, {47, 3, 2}, {48, 3, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(printout(c.lines, c.rows).sheetCount(), c.sheets) << c.lines << " " << c.rows;
}

TEST(ProtocolSheets, RefusalsAndResolution)
{
    // The result changes from 5 to 6 dots per mm between the inputs 1700 and 1722.
    EXPECT_EQ(PrinterDotsPerMm(1700), 5);
    EXPECT_EQ(PrinterDotsPerMm(1722), 6);
    // Low resolution first, whatever the page.
    EXPECT_EQ(PrintRefusal(0, 5), (QStringList{QStringLiteral("300DPI以上の高解像度プリンタをお使い下さい。"),
                                               QStringLiteral("低解像度プリンタでは正しく印刷できません。")}));
    // At 6 dots per mm the page value decides: 2 and 7 get the waveform-copy message, while 8 and
    // 9 get no refusal.
    EXPECT_EQ(PrintRefusal(2, 6), QStringList{QStringLiteral("ロジアナや信号発生では、波形コピーを利用してください。")});
    EXPECT_EQ(PrintRefusal(7, 6), QStringList{QStringLiteral("ロジアナや信号発生では、波形コピーを利用してください。")});
    EXPECT_TRUE(PrintRefusal(8, 6).isEmpty());
    EXPECT_TRUE(PrintRefusal(9, 6).isEmpty());
}

TEST(ProtocolSheets, TwoSheetsOfThirtyLines)
{
    const ProtocolPrintout p = printout(30, 11);
    // At 10 dots per mm every position below is millimetres × 10, so the heading at (20, 20) mm
    // lands at (200, 200).
    const int d = 10;
    RecordingCanvas first(2870, 2000);
    DrawProtocolSheet(p, 1, d, first);
    const auto texts = first.texts();
    ASSERT_FALSE(texts.empty());
    EXPECT_EQ(texts[0].text, QStringLiteral("プロトコル  (1/2ページ)"));
    EXPECT_EQ(texts[0].x, 200);
    EXPECT_EQ(texts[0].y, 200);
    // Line g at (20, 41 + 6 g) mm; table rows at 152, 192, 237 mm; rules from 150 to 280 mm.
    bool line0 = false, line23 = false, cell = false;
    for (const auto& t : texts) {
        line0 |= t.text == QStringLiteral("line 0") && t.x == 200 && t.y == 410;
        line23 |= t.text == QStringLiteral("line 23") && t.x == 200 && t.y == (41 + 6 * 23) * d;
        // Table row r sits at 41 + 6 r mm, so row 10 is at 101 mm, in the column 152 mm from the
        // left.
        cell |= t.text == QStringLiteral("item 10") && t.x == 1520 && t.y == (41 + 60) * d;
        EXPECT_NE(t.text, QStringLiteral("line 24"));
    }
    EXPECT_TRUE(line0 && line23 && cell);
    const auto rules = first.segments();
    // Rules run 6 mm apart from 40 mm, one above each row's text, down to 106 mm under row 10.
    ASSERT_EQ(rules.size(), 12U); // rows 0 … 10 and the rule under the last
    EXPECT_EQ(rules.front().line, (LineSegment{1500, 400, 2800, 400}));
    EXPECT_EQ(rules.back().line, (LineSegment{1500, 1060, 2800, 1060}));
    EXPECT_EQ(rules.front().pen.width, 2); // d div 5

    RecordingCanvas second(2870, 2000);
    DrawProtocolSheet(p, 2, d, second);
    const auto texts2 = second.texts();
    EXPECT_EQ(texts2[0].text, QStringLiteral("プロトコル  (2/2ページ)"));
    EXPECT_EQ(texts2[1].text, QStringLiteral("line 24"));
    EXPECT_EQ(texts2[1].y, 410);
    EXPECT_TRUE(second.segments().empty()); // no table rows left for sheet 2

    RecordingCanvas single(2870, 2000);
    DrawProtocolSheet(printout(3, 2), 1, d, single);
    // With a single sheet the heading drops the page count.
    EXPECT_EQ(single.texts()[0].text, QStringLiteral("プロトコル")); // one sheet: the caption alone
}

} // namespace
} // namespace seiran
