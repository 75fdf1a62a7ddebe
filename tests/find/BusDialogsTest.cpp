// The bus dialog and the bus trigger dialog as functions on the state, and what the find dialog
// opens with.

#include "CursorFixture.h"

#include "bus/BusCommands.h"
#include "bus/BusTrigger.h"
#include "capture/RunModes.h"
#include "find/FindDialog.h"

namespace seiran::test {
namespace {

using Ev = RecordingFrontEnd::EventKind;

class BusDialogFixture : public CursorFixture {
protected:
    BusDialogFixture()
    {
        makePlanePage(16, 1000);
        state.log.clear();
    }
    // The texts a page starts with: analog parameters 1 mV and 0 mV, no trigger conditions.
    void startTexts()
    {
        page().analogMvPerDigitText.fill(QStringLiteral("1"));
        page().analogMinimumText.fill(QStringLiteral("0"));
        for (int c = 0; c < kMaxChannels; ++c)
            page().triggerText[std::size_t(1 + c)] = QStringLiteral("-");
    }
    void select(int top, int bottom)
    {
        state.gridSelection[0] = GridSelection{0, 0, top, bottom, 0, top, 0, bottom, false};
    }
    // The condition letters of channels first … last, first channel first.
    QString conditions(int first, int last)
    {
        QString out;
        for (int c = first; c <= last; ++c)
            out += page().triggerText[std::size_t(1 + c)].left(1);
        return out;
    }
};

TEST_F(BusDialogFixture, BusDialogOkJoinsTheSelectionAndTakesTheAnalogParameters)
{
    makeRecordPage(16, {{0, 100}});
    startTexts();
    select(3, 10);
    const std::optional<BusProposal> proposal = pmnuBusClick(state, 0);
    ASSERT_TRUE(proposal);
    EXPECT_EQ(proposal->radixItems, QStringList({"HEX(16進)", "DEC(10進)", "Analog1", "Analog2"}));
    BusDialogResult result = BusDialogDefaults(state, 0, *proposal);
    EXPECT_EQ(result.mvPerDigit[0], QStringLiteral("1"));
    EXPECT_EQ(AnalogParameterCaption(0), QStringLiteral("ロジアナ1のアナログ表示パラメータ設定"));
    result.radixChoice = QStringLiteral("Analog2");
    result.mvPerDigit = {QStringLiteral("2.5"), QStringLiteral("1")};
    result.minimum = {QStringLiteral("-100"), QStringLiteral("0")};
    EXPECT_TRUE(BusDialogOk(state, 0, result));
    EXPECT_EQ(page().rowChannelCount[2], 8);
    EXPECT_EQ(page().rowRadix[2], QStringLiteral("Analog2"));
    EXPECT_EQ(page().analogCount, 1);
    EXPECT_FLOAT_EQ(page().analogMicroVoltsPerDigit[0], 2500.0f);
    EXPECT_FLOAT_EQ(page().analogMinimumMicroVolts[0], -100000.0f);
    EXPECT_EQ(state.gridSelection[0].bottom, 3);

    // A parameter that is no number: the box says so, the rows are joined all the same and the
    // numbers stay.
    select(5, 6);
    result = BusDialogDefaults(state, 0, *pmnuBusClick(state, 0));
    result.mvPerDigit[1] = QStringLiteral("1.2.3");
    EXPECT_FALSE(BusDialogOk(state, 0, result));
    EXPECT_EQ(frontEnd.texts(Ev::ShowError).last(), QStringLiteral("'1.2.3' は有効な浮動小数点数値ではありません。"));
    EXPECT_EQ(page().rowChannelCount[4], 2);
    EXPECT_FLOAT_EQ(page().analogMicroVoltsPerDigit[0], 2500.0f);
}

TEST_F(BusDialogFixture, AnAnalogRadixTheListDoesNotOfferBecomesHex)
{
    makeRecordPage(16, {{0, 100}});
    startTexts();
    page().runModeText = kRunCompare; // the list offers no analog item in the compare mode
    select(1, 8);
    BusDialogResult result = BusDialogDefaults(state, 0, *pmnuBusClick(state, 0));
    result.radixChoice = QStringLiteral("Analog1");
    EXPECT_TRUE(BusDialogOk(state, 0, result));
    EXPECT_EQ(page().rowRadix[0], QStringLiteral("HEX"));
    EXPECT_EQ(page().analogCount, 0);
}

TEST_F(BusDialogFixture, MenuCommandsOnThePopupRow)
{
    startTexts();
    select(3, 6);
    BusDialogResult result = BusDialogDefaults(state, 0, *pmnuBusClick(state, 0));
    result.radixChoice = QStringLiteral("DEC(10進)");
    ASSERT_TRUE(BusDialogOk(state, 0, result));
    EXPECT_EQ(page().signalName[2], QStringLiteral("CH2[3..0]"));
    // The rows shown start at row 2: pop-up row 2 is the bus in row 3.
    page().firstRow = 1;
    pmnuHEXClick(state, 0, 2);
    EXPECT_EQ(page().rowRadix[2], QStringLiteral("HEX"));
    pmnuDECClick(state, 0, 2);
    EXPECT_EQ(page().rowRadix[2], QStringLiteral("DEC"));
    pmnuWireClick(state, 0, 1); // a wire: nothing to split
    EXPECT_EQ(page().rowCount, 13);
    pmnuWireClick(state, 0, 2);
    EXPECT_EQ(page().rowCount, 16);
    EXPECT_EQ(page().signalName[5], QStringLiteral("CH2[3]"));
    EXPECT_EQ(state.gridSelection[0].top, 3);
    EXPECT_EQ(state.gridSelection[0].bottom, 6);
}

TEST_F(BusDialogFixture, BusOfRowsFromTheCommandLine)
{
    struct Case {
        QString text;
        bool valid;
        int first, last;
        QString name;
    };
    for (const Case& c : std::vector<Case>{{"12-15", true, 12, 15, ""},
                                           {"12-15=CNT[7..4]", true, 12, 15, "CNT[7..4]"},
                                           {"12-15=", false, 0, 0, ""},
                                           {"12", false, 0, 0, ""},
                                           {"a-3", false, 0, 0, ""},
                                           {"-1-3", false, 0, 0, ""}}) {
        const std::optional<BusRowsOption> o = ParseBusRowsOption(c.text);
        ASSERT_EQ(bool(o), c.valid) << c.text.toStdString();
        if (o) {
            EXPECT_EQ(o->first, c.first);
            EXPECT_EQ(o->last, c.last);
            EXPECT_EQ(o->name, c.name);
        }
    }
    EXPECT_TRUE(MakeBusOfRows(state, 0, 12, 15, QStringLiteral("CNT[7..4]")));
    EXPECT_EQ(page().signalName[12], QStringLiteral("CNT[7..4]"));
    EXPECT_EQ(page().rowRadix[12], QStringLiteral("HEX"));
    EXPECT_EQ(page().rowCount, 13);
    EXPECT_TRUE(MakeBusOfRows(state, 0, 0, 3));
    EXPECT_EQ(page().signalName[0], QStringLiteral("CH0[3..0]"));
    // Refusals: a single row, a row past the page's rows, a selection over a bus.
    EXPECT_FALSE(MakeBusOfRows(state, 0, 4, 4));
    EXPECT_EQ(state.log.lastLine(), QStringLiteral("複数の行を[Shift+矢印キー]で選択してください。"));
    EXPECT_FALSE(MakeBusOfRows(state, 0, 8, 20));
    EXPECT_FALSE(MakeBusOfRows(state, 0, 0, 2));
    EXPECT_EQ(state.log.lastLine(), QStringLiteral("すでにバスになった行があります。"));
    EXPECT_EQ(page().rowCount, 10);
}

TEST_F(BusDialogFixture, BusTriggerBandsRunRightToLeft)
{
    struct Case {
        int channels;
        int bands;
    };
    for (const Case& c : std::vector<Case>{{8, 1}, {16, 1}, {32, 2}, {64, 4}}) {
        makePlanePage(c.channels, 100);
        startTexts();
        // A bus over channels 12-19 (across two bands) where there are more than 16 channels.
        const int first = c.channels >= 32 ? 12 : 0;
        const auto column = [](int channel) { return 16 - channel % 16; };
        ASSERT_TRUE(MakeBusOfRows(state, 0, first, first + 7, QStringLiteral("D[7..0]")));
        const BusTriggerDialog d = OpenBusTrigger(state, 0, first + 1);
        ASSERT_TRUE(d.valid()) << c.channels;
        EXPECT_EQ(d.bands, c.bands) << c.channels;
        EXPECT_EQ(d.gridRows(), 3 * c.bands);
        EXPECT_EQ(BusTriggerCellAt(state, d, 0, 0).text, QStringLiteral("CH"));
        EXPECT_TRUE(BusTriggerCellAt(state, d, 0, 0).header);
        EXPECT_EQ(BusTriggerCellAt(state, d, 16, 0).text, QStringLiteral("0")); // column 16: first channel
        EXPECT_EQ(BusTriggerCellAt(state, d, 1, 0).text, QStringLiteral("15"));
        if (c.bands > 1) {
            EXPECT_EQ(BusTriggerCellAt(state, d, 16, 3).text, QStringLiteral("16"));
        }
        // The label row: bit 0 under the first channel, the name's base in column 0 of the bands
        // holding the first and the last channel.
        EXPECT_EQ(BusTriggerCellAt(state, d, column(first), 1).text, QStringLiteral("0"));
        EXPECT_EQ(BusTriggerCellAt(state, d, 0, 1).text, QStringLiteral("D"));
        const int outside = first > 0 ? first - 1 : first + 8;
        EXPECT_EQ(BusTriggerCellAt(state, d, column(outside), 3 * (outside / 16) + 1).text, QString());
        EXPECT_EQ(BusTriggerCellAt(state, d, column(outside), 3 * (outside / 16) + 2).text, QString());
        EXPECT_EQ(BusTriggerCellAt(state, d, column(first), 2).text, QStringLiteral("-"));
        const int last = first + 7;
        EXPECT_EQ(BusTriggerCellAt(state, d, column(last), 3 * (last / 16) + 1).text, QStringLiteral("7"));
        EXPECT_EQ(BusTriggerCellAt(state, d, 0, 3 * (last / 16) + 1).text, QStringLiteral("D"));
        if (c.bands == 4) {
            EXPECT_EQ(BusTriggerCellAt(state, d, 0, 3 * 3 + 1).text, QString()); // a band without the bus
        }
    }
}

TEST_F(BusDialogFixture, BusTriggerValueClicksAndCancel)
{
    startTexts();
    ASSERT_TRUE(MakeBusOfRows(state, 0, 4, 11, QStringLiteral("D[7..0]")));
    page().triggerText[5] = QStringLiteral("Rise"); // channel 4 rises, the others don't care
    BusTriggerDialog d = OpenBusTrigger(state, 0, 5);
    ASSERT_TRUE(d.valid());
    EXPECT_EQ(d.first, 4);
    EXPECT_EQ(d.last, 11);
    EXPECT_EQ(d.valueLabel, QStringLiteral("D[7..0]のトリガ値指定(HEX)"));
    EXPECT_EQ(d.value, QString()); // edges and levels mixed: no value shown

    EXPECT_TRUE(BusTriggerValueChange(state, d, QStringLiteral("A5")));
    EXPECT_EQ(conditions(4, 11), QStringLiteral("HLHLLHLH"));
    EXPECT_EQ(page().triggerText[1 + 4], QStringLiteral("H"));
    // Lower case, other characters: nothing changes.
    for (const char* text : {"a5", "G", ""})
        EXPECT_FALSE(BusTriggerValueChange(state, d, QString::fromLatin1(text))) << text;
    EXPECT_EQ(conditions(4, 11), QStringLiteral("HLHLLHLH"));
    // A value wider than the bus: the bits beyond it are dropped.
    EXPECT_TRUE(BusTriggerValueChange(state, d, QStringLiteral("1FF")));
    EXPECT_EQ(conditions(4, 11), QStringLiteral("HHHHHHHH"));
    EXPECT_EQ(conditions(12, 12), QStringLiteral("-"));
    EXPECT_TRUE(BusTriggerValueChange(state, d, QStringLiteral("either")));
    EXPECT_EQ(page().triggerText[1 + 7], QStringLiteral("Either"));
    EXPECT_TRUE(BusTriggerValueChange(state, d, QStringLiteral("--")));
    EXPECT_EQ(conditions(4, 11), QStringLiteral("--------"));

    // A click on the condition of the first channel (column 16 of the condition row) cycles it.
    EXPECT_TRUE(BusTriggerCellClick(state, d, 16 - 4, 2));
    EXPECT_EQ(page().triggerText[1 + 4], QStringLiteral("Rise"));
    EXPECT_TRUE(BusTriggerCellClick(state, d, 16 - 4, 2));
    EXPECT_EQ(page().triggerText[1 + 4], QStringLiteral("Fall"));
    EXPECT_FALSE(BusTriggerCellClick(state, d, 16 - 3, 2)); // channel 3 is not in the bus
    EXPECT_FALSE(BusTriggerCellClick(state, d, 16 - 4, 1)); // the label row

    BusTriggerCancel(state, d);
    EXPECT_EQ(conditions(4, 11), QStringLiteral("R-------"));

    // A bus of levels only opens with its value, as many digits as the bus needs.
    BusTriggerValueChange(state, d, QStringLiteral("3C"));
    d = OpenBusTrigger(state, 0, 5);
    EXPECT_EQ(d.value, QStringLiteral("3C"));
    // The trigger grid's condition cell of the bus row is the one that opens it.
    EXPECT_EQ(BusRowOfTriggerCell(state, 0, 1, 2 + 4), 5);
    EXPECT_EQ(BusRowOfTriggerCell(state, 0, 0, 2 + 4), 0);
    EXPECT_EQ(BusRowOfTriggerCell(state, 0, 1, 2 + 3), 0);
}

TEST_F(BusDialogFixture, FindDialogOpensWithTheStoredFieldsOfThePage)
{
    FindSettings& find = state.find[0];
    find.FindKind = SearchKind::Cursor;
    find.FindAfterText = QStringLiteral("-5");
    find.FindChannelText = QStringLiteral("7-0");
    find.FindValueText = QStringLiteral("A5");
    find.cursorBBold = true;
    page().measureTimeText = QStringLiteral("327.68μS");

    // A bit-plane page without a horizontal scroll: no cursor jump, the start fields show 最初.
    FindDialogSetup d = btnFindClick(state, 0, false);
    EXPECT_FALSE(d.cursorEnabled);
    EXPECT_EQ(d.kind, SearchKind::Time);
    EXPECT_EQ(find.FindKind, SearchKind::Time);
    EXPECT_FALSE(find.cursorBBold);
    EXPECT_EQ(d.afterText, kFindFromStart);
    EXPECT_FALSE(d.afterEnabled);
    EXPECT_FALSE(d.afterUnitsVisible);
    EXPECT_FALSE(d.compareEnabled);
    EXPECT_EQ(d.channelText, QStringLiteral("7-0"));
    EXPECT_EQ(d.unit, QStringLiteral("μS"));

    makeRecordPage(16, {{0, 100}});
    page().runModeText = kRunCompare;
    page().measureTimeText = QStringLiteral("1.5mS");
    d = btnFindClick(state, 0, true);
    EXPECT_TRUE(d.cursorEnabled);
    EXPECT_EQ(d.afterText, QStringLiteral("-5"));
    EXPECT_TRUE(d.afterEnabled && d.afterUnitsVisible && d.compareEnabled && d.compareAfterEnabled);
    EXPECT_EQ(d.unit, QStringLiteral("mS"));
    for (const auto& [text, unit] : std::vector<std::pair<QString, QString>>{
             {"10nS", "nS"}, {"3uS", "uS"}, {"2S", "S"}, {"", "S"}})
        EXPECT_EQ(FindTimeUnit(text), unit) << text.toStdString();
}

} // namespace
} // namespace seiran::test
