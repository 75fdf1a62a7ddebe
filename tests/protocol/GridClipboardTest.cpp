// Cut, Copy and Paste of the Edit menu on the protocol grid and on the signal names.

#include "ProtocolFixture.h"
#include "protocol/GridClipboard.h"

#include <gtest/gtest.h>

namespace seiran::protocoltest {
namespace {

class GridClipboard : public ProtocolFixture, public ::testing::Test {
protected:
    GridSelection& selection(int page) { return state.gridSelection[std::size_t(page)]; }
    void select(int page, int left, int top, int right, int bottom)
    {
        GridSelectCell(selection(page), left, top);
        GridDragTo(selection(page), right, bottom);
    }
    void setNames(int page, const QStringList& names)
    {
        PageState& p = state.pages[std::size_t(page)];
        p.rowCount = int(names.size());
        for (int i = 0; i < names.size(); ++i)
            p.signalName[std::size_t(i)] = names[i];
    }
    QString name(int page, int row) const { return state.pages[std::size_t(page)].signalName[std::size_t(row - 1)]; }
};

TEST_F(GridClipboard, DragSpansAnchorAndEndInEitherDirection)
{
    GridSelection s;
    GridSelectCell(s, 2, 7);
    GridDragTo(s, 0, 3);
    EXPECT_EQ((std::array{s.left, s.right, s.top, s.bottom}), (std::array{0, 2, 3, 7}));
    GridDragTo(s, 2, 9);
    EXPECT_EQ((std::array{s.left, s.right, s.top, s.bottom}), (std::array{2, 2, 7, 9}));
}

TEST_F(GridClipboard, ProtocolGridCopiesTabSeparatedRowsAndPastesThemElsewhere)
{
    InitProtocolPage(state);
    select(kProtocolPage, 1, 5, 2, 7); // two columns, three rows
    mnuCopyClick(state, kProtocolPage);
    EXPECT_EQ(frontEnd.clipboard(), u"AUTO\t\r\n8\t\r\n1\t\r\n"_qs);

    select(kProtocolPage, 0, 1, 1, 3);
    mnuCopyClick(state, kProtocolPage);
    EXPECT_EQ(frontEnd.clipboard(), u"通信方式\t非同期シリアル\r\nロジアナNo\t1\r\n送信CH\t4\r\n"_qs);

    // Into a selection of the same shape, and from a single cell on.
    select(kProtocolPage, 1, 30, 2, 32);
    mnuPasteClick(state, kProtocolPage);
    EXPECT_EQ(cell(1, 30), u"通信方式"_qs);
    EXPECT_EQ(cell(2, 30), u"非同期シリアル"_qs);
    EXPECT_EQ(cell(2, 32), u"4"_qs);
    select(kProtocolPage, 0, 40, 0, 40);
    mnuPasteClick(state, kProtocolPage);
    EXPECT_EQ(cell(0, 42), u"送信CH"_qs);
    EXPECT_EQ(cell(1, 42), u"4"_qs);
    EXPECT_TRUE(log().isEmpty());

    // A different shape is refused.
    select(kProtocolPage, 0, 50, 1, 51);
    mnuPasteClick(state, kProtocolPage);
    EXPECT_EQ(log().last(), u"コピー領域とペースト領域の形が違います。"_qs);
    EXPECT_TRUE(cell(0, 50).isEmpty());

    // Cut empties what it copied.
    select(kProtocolPage, 1, 30, 2, 31);
    mnuCutClick(state, kProtocolPage);
    EXPECT_EQ(frontEnd.clipboard(), u"通信方式\t非同期シリアル\r\nロジアナNo\t1\r\n"_qs);
    EXPECT_TRUE(cell(1, 30).isEmpty() && cell(2, 31).isEmpty());
    EXPECT_EQ(cell(2, 32), u"4"_qs);
}

TEST_F(GridClipboard, PastedTextShapes)
{
    InitProtocolPage(state);
    // Three columns into one cell: the first field, then everything after the first TAB.
    frontEnd.setClipboardText(u"a\tb\tc\r\n"_qs);
    select(kProtocolPage, 0, 20, 0, 20);
    mnuPasteClick(state, kProtocolPage);
    EXPECT_EQ(cell(0, 20), u"a"_qs);
    EXPECT_EQ(cell(1, 20), u"b\tc"_qs);

    // Two columns from the last column: the second has no cell and is dropped.
    select(kProtocolPage, 2, 21, 2, 21);
    mnuPasteClick(state, kProtocolPage);
    EXPECT_EQ(cell(2, 21), u"a"_qs);

    // A line without a TAB, and an empty line, in a two-column paste.
    frontEnd.setClipboardText(u"x\ty\r\nonly\r\n\r\n"_qs);
    state.protocol.grid.at(1, 24) = u"old"_qs;
    select(kProtocolPage, 0, 22, 0, 22);
    mnuPasteClick(state, kProtocolPage);
    EXPECT_EQ(cell(0, 23), u"only"_qs);
    EXPECT_TRUE(cell(1, 23).isEmpty());
    EXPECT_TRUE(cell(0, 24).isEmpty() && cell(1, 24).isEmpty());

    // 70 lines stop at the last row.
    QString many;
    for (int i = 1; i <= 70; ++i)
        many += QStringLiteral("L%1\r\n").arg(i);
    frontEnd.setClipboardText(many);
    select(kProtocolPage, 2, 10, 2, 10);
    mnuPasteClick(state, kProtocolPage);
    EXPECT_EQ(cell(2, 10), u"L1"_qs);
    EXPECT_EQ(cell(2, 65), u"L56"_qs);

    // No line end at all.
    frontEnd.setClipboardText(u"no line end"_qs);
    mnuPasteClick(state, kProtocolPage);
    EXPECT_EQ(log().last(), u"ペーストデータがありません。"_qs);
}

TEST_F(GridClipboard, SignalNamesCutCopyAndPaste)
{
    setNames(0, {u"CLK"_qs, u"DATA"_qs, u"CS"_qs, u"EN"_qs, u"RST"_qs});
    select(0, 0, 1, 0, 3);
    mnuCutClick(state, 0);
    EXPECT_EQ(frontEnd.clipboard(), u"CLK\r\nDATA\r\nCS\r\n"_qs);
    EXPECT_TRUE(name(0, 1).isEmpty() && name(0, 3).isEmpty());
    EXPECT_EQ(name(0, 4), u"EN"_qs);

    // Pasted from a single selected row on, as far as the page has rows.
    select(0, 0, 4, 0, 4);
    mnuPasteClick(state, 0);
    EXPECT_EQ(name(0, 4), u"CLK"_qs);
    EXPECT_EQ(name(0, 5), u"DATA"_qs);
    EXPECT_TRUE(state.pages[0].signalName[5].isEmpty()); // row 6 is beyond rowCount

    // Onto a generator page too.
    setNames(5, {u"a"_qs, u"b"_qs, u"c"_qs});
    select(5, 0, 1, 0, 3);
    mnuPasteClick(state, 5);
    EXPECT_EQ(name(5, 2), u"DATA"_qs);

    frontEnd.setClipboardText(u"a\tb\r\n"_qs);
    mnuPasteClick(state, 0);
    EXPECT_EQ(log().last(), u"信号名へのペーストデータは1列にしてください。"_qs);
    EXPECT_EQ(name(0, 4), u"CLK"_qs);
}

} // namespace
} // namespace seiran::protocoltest
