#include "CursorFixture.h"

#include "bus/BusRows.h"

namespace seiran::test {
namespace {

class BusFixture : public CursorFixture {
protected:
    BusFixture()
    {
        makePlanePage(16, 1000);
        state.log.clear();
    }
    void name(int row, const QString& text) { page().signalName[std::size_t(row - 1)] = text; }
    QStringList names()
    {
        QStringList out;
        for (int r = 0; r < page().rowCount; ++r)
            out << page().signalName[std::size_t(r)] + QStringLiteral("/%1/").arg(page().rowChannelCount[std::size_t(r)])
                       + page().rowRadix[std::size_t(r)];
        return out;
    }
    std::optional<BusProposal> propose(int top, int bottom, AnalogConditions analog = {})
    {
        return ProposeBus(page(), state.log, top, bottom, analog);
    }
    GridSelection selection;
};

TEST_F(BusFixture, BusOfRowsThreeToSixAndWireBackGiveTheOriginalRows)
{
    for (int k = 0; k < 4; ++k)
        name(3 + k, QStringLiteral("D[%1]").arg(k));
    const QStringList before = names();
    const auto proposal = propose(3, 6);
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->name, QStringLiteral("D[3..0]"));
    EXPECT_EQ(proposal->radixItems, QStringList({"HEX(16進)", "DEC(10進)"}));
    EXPECT_EQ(proposal->radixShown, QStringLiteral("HEX(16進)"));

    page().channelSelected[3] = true;
    MakeBus(page(), selection, 3, 6, proposal->name, proposal->radixShown);
    EXPECT_EQ(page().rowCount, 13);
    EXPECT_EQ(page().rowScrollMax, 12);
    EXPECT_EQ(page().signalName[2], QStringLiteral("D[3..0]"));
    EXPECT_EQ(page().rowChannelCount[2], 4);
    EXPECT_EQ(page().signalName[3], QStringLiteral("CH6"));
    EXPECT_EQ(page().rowChannelCount[13], 0);
    EXPECT_EQ(selection.bottom, 3);
    // One channel of the bus was selected: now all of channels 2-5 are.
    for (int c = 2; c <= 5; ++c)
        EXPECT_TRUE(page().channelSelected[std::size_t(c)]) << c;
    EXPECT_FALSE(page().channelSelected[6]);

    // The row under the pop-up is the bus: "Wire" and "DEC" offered.
    const BusPopupItems items = BusPopupState(page(), 3, true);
    EXPECT_TRUE(items.wire && items.dec);
    EXPECT_FALSE(items.bus || items.hex);

    SplitBus(page(), selection, 3);
    EXPECT_EQ(names(), before);
    EXPECT_EQ(selection.top, 3);
    EXPECT_EQ(selection.bottom, 6);
    EXPECT_TRUE(state.log.lines().isEmpty());
}

TEST_F(BusFixture, ProposedNames)
{
    struct Case {
        QStringList rowNames; // from row 1 down
        QString name;
    };
    const std::vector<Case> cases{
        {{"D[0]", "D[1]", "D[2]", "D[3]", "D[4]", "D[5]", "D[6]", "D[7]"}, "D[7..0]"},
        {{"CLK", "DATA"}, "CLK[1..0]"},
        // A low index other than 0 counts on from it when the bottom row has none.
        {{"A[4]", "B", "C"}, "A[6..4]"},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < c.rowNames.size(); ++i)
            name(i + 1, c.rowNames[i]);
        const auto p = propose(1, int(c.rowNames.size()));
        ASSERT_TRUE(p);
        EXPECT_EQ(p->name, c.name);
    }
    // Splitting D[7..0] gives D[0] … D[7] again.
    for (int i = 0; i < 8; ++i)
        name(i + 1, QStringLiteral("D[%1]").arg(i));
    MakeBus(page(), selection, 1, 8, QStringLiteral("D[7..0]"), QStringLiteral("DEC(10進)"));
    EXPECT_EQ(page().rowRadix[0], QStringLiteral("DEC"));
    SplitBus(page(), selection, 1);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(page().signalName[std::size_t(i)], QStringLiteral("D[%1]").arg(i));
        EXPECT_EQ(page().rowRadix[std::size_t(i)], QStringLiteral("DEC")); // a DEC bus leaves DEC wires
    }
}

TEST_F(BusFixture, RefusalsAreLoggedAndChangeNothing)
{
    EXPECT_FALSE(propose(4, 4));
    EXPECT_EQ(state.log.lastLine(), QStringLiteral("複数の行を[Shift+矢印キー]で選択してください。"));
    MakeBus(page(), selection, 5, 8, QStringLiteral("B[3..0]"), QStringLiteral("HEX(16進)"));
    const QStringList before = names();
    // A selection that spans the bus in row 5.
    EXPECT_FALSE(propose(3, 6));
    EXPECT_EQ(state.log.lastLine(), QStringLiteral("すでにバスになった行があります。"));
    EXPECT_EQ(names(), before);
}

TEST_F(BusFixture, AtMostTwoAnalogRowsEachOnce)
{
    makeRecordPage(32, {{0, 100}});
    const AnalogConditions analog{true, false, 1};
    page().voltCursor1 = 1000;
    page().voltCursor2 = 100;
    auto p = propose(1, 8, analog);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->radixItems, QStringList({"HEX(16進)", "DEC(10進)", "Analog1", "Analog2"}));
    MakeBus(page(), selection, 1, 8, p->name, QStringLiteral("Analog1"));
    EXPECT_EQ(page().analogCount, 1);
    EXPECT_EQ(page().voltCursor1, 255); // lowered to the top of eight channels
    EXPECT_EQ(page().voltCursor2, 100);
    // The pop-up offers neither DEC nor HEX on an analog bus.
    const BusPopupItems items = BusPopupState(page(), 1, true);
    EXPECT_TRUE(items.wire);
    EXPECT_FALSE(items.dec || items.hex);

    // A bus over rows next to the analog row: Analog1 is taken.
    p = propose(2, 9, analog);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->radixItems, QStringList({"HEX(16進)", "DEC(10進)", "Analog2"}));
    MakeBus(page(), selection, 2, 9, p->name, QStringLiteral("Analog2"));
    EXPECT_EQ(page().analogCount, 2);

    // A third analog row is not offered.
    p = propose(3, 10, analog);
    ASSERT_TRUE(p);
    EXPECT_EQ(p->radixItems, QStringList({"HEX(16進)", "DEC(10進)"}));

    // Too few rows, the compare mode, two input groups, the whole view: no analog item either.
    SplitBus(page(), selection, 2);
    EXPECT_EQ(page().analogCount, 1);
    EXPECT_EQ(page().rowRadix[1], QStringLiteral("HEX"));
    EXPECT_EQ(propose(2, 6, analog)->radixItems.size(), 2);
    EXPECT_EQ(propose(2, 9, {true, true, 1})->radixItems.size(), 2);
    EXPECT_EQ(propose(2, 9, {true, false, 2})->radixItems.size(), 2);
    EXPECT_EQ(propose(2, 9, {false, false, 1})->radixItems.size(), 2);
    page().zoomCode = kWholeDataZoomCode;
    EXPECT_EQ(propose(2, 9, analog)->radixItems.size(), 2);
}

TEST_F(BusFixture, PopupStates)
{
    EXPECT_TRUE(BusPopupState(page(), 2, true).bus);
    EXPECT_FALSE(BusPopupState(page(), 0, true).bus); // the header
    EXPECT_FALSE(BusPopupState(page(), 2, false).bus); // no waveform view
    MakeBus(page(), selection, 2, 3, QStringLiteral("X[1..0]"), QStringLiteral("DEC(10進)"));
    const BusPopupItems dec = BusPopupState(page(), 2, true);
    EXPECT_TRUE(dec.hex && !dec.dec && dec.wire && !dec.bus);
    SetBusRadix(page(), 2, QStringLiteral("HEX"));
    EXPECT_TRUE(BusPopupState(page(), 2, true).dec);
}

} // namespace
} // namespace seiran::test
