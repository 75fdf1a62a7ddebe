// The settings controls of the generator pages: the page setup that loads the shared controls
// from a page, and the handlers of the lists, with what they tell the run control.

#include "EditRig.h"
#include "generator/CellEdit.h"
#include "generator/GeneratorControls.h"

#include <gtest/gtest.h>

#include <vector>

namespace seiran::gentest {
namespace {

// The run control's entry points, recording which setting was sent for which page.
struct SentSettings {
    // Points the run control's three entry points at lambdas that append a record, so the
    // handlers' calls can be checked in order; the lambdas capture this, so this object must
    // outlive every handler call made after its construction.
    explicit SentSettings(AnalyzerState& state)
    {
        GeneratorRunControl& rc = state.generatorEdit.runControl;
        // The value is read from the state when the handler sends, so it shows the interval the
        // page holds after the change, e.g. "1μS" after index 6.
        rc.sendInterval = [this](AnalyzerState& s, int page) { sent.push_back({"interval", page, s.intervalText(page)}); };
        rc.sendDataCount = [this](AnalyzerState& s, int page) {
            sent.push_back({"count", page, QString::number(s.pages[std::size_t(page)].GenDataCount)});
        };
        rc.sendTimes = [this](AnalyzerState& s, int page) { sent.push_back({"times", page, s.pages[std::size_t(page)].runModeText}); };
    }
    // One record per send: which setting, for which page, and the text that went out.
    struct Sent {
        const char* what;
        int page;
        QString value;
        // Compares the tags by their text, not by pointer, so a literal in the expected list
        // matches the one written by a lambda.
        bool operator==(const Sent& o) const { return QString::fromUtf8(what) == QString::fromUtf8(o.what) && page == o.page && value == o.value; }
    };
    std::vector<Sent> sent;
};

// A page of 16 channels and 256 cells is a cell page; its default interval is index 3 of 10, 20,
// 50, 100 nS, and 256 × 100 nS gives the 25.6 μS generation time.
TEST(GeneratorPageSetup, CellPageDefaults)
{
    EditRig rig(16, 256);
    const GeneratorPageControls c = SetUpGeneratorPage(rig.state, kPage);
    EXPECT_TRUE(c.cellPage);
    EXPECT_FALSE(c.largePage);
    EXPECT_FALSE(c.rangePage);
    // Three steps per decade (1, 2, 5) over seven decades make the 21 items.
    ASSERT_EQ(c.intervals.size(), 21); // 10 nS clock: seven decades
    EXPECT_EQ(c.intervals.mid(0, 4), (QStringList{"10nS", "20nS", "50nS", "100nS"}));
    EXPECT_EQ(c.intervalIndex, 3);
    EXPECT_EQ(c.generationTime, QStringLiteral("25.6μS"));
    EXPECT_EQ(c.timeLabel, QStringLiteral("発生時間"));
    EXPECT_EQ(c.dataCounts, (QStringList{"32", "64", "128", "256"}));
    EXPECT_EQ(c.dataCountText, QStringLiteral("256"));
    EXPECT_EQ(c.timesText, QStringLiteral("1回"));
    EXPECT_EQ(c.zoomItems, (QStringList{"×1/2", "×1"}));
    EXPECT_EQ(c.zoomIndex, 1);
    EXPECT_EQ(c.selectTime, QStringLiteral("0nS"));
    EXPECT_TRUE(rig.state.controls.generatorRunEnabled);
    EXPECT_FALSE(rig.state.controls.generatorStopEnabled);
}

// While the page runs, only STOP is enabled; once a stop is requested but running is false, RUN
// and STOP are both off.
TEST(GeneratorPageSetup, RunningPageKeepsItsRunControlsDisabled)
{
    EditRig rig(16, 256);
    rig.page().running = true;
    SetUpGeneratorPage(rig.state, kPage);
    EXPECT_FALSE(rig.state.controls.generatorRunEnabled);
    EXPECT_FALSE(rig.state.controls.generatorIntervalEnabled);
    EXPECT_FALSE(rig.state.controls.generatorTimesEnabled);
    EXPECT_FALSE(rig.state.controls.generatorDataCountEnabled);
    EXPECT_TRUE(rig.state.controls.generatorStopEnabled);
    rig.page().running = false;
    rig.page().stopRequested = true; // stopping: STOP is already off
    SetUpGeneratorPage(rig.state, kPage);
    EXPECT_FALSE(rig.state.controls.generatorRunEnabled);
    EXPECT_FALSE(rig.state.controls.generatorStopEnabled);
}

// Page 5 gets 8 channels and 1024 cells; changes to one page must not leak into the other, e.g. 64
// × 1 μS = 64 μS on page 4 and 512 × 20 nS = 10.24 μS on page 5.
TEST(GeneratorPageSetup, EachPageShowsItsOwnValues)
{
    EditRig rig(16, 256);
    rig.setUpPage(5, 10, 8, 1024);
    SentSettings settings(rig.state);
    cmbGenIntervalChange(rig.state, kPage, 6);       // 1μS
    cmbGenDataCntChange(rig.state, kPage, QStringLiteral("64"));
    cmbGenTimesChange(rig.state, kPage, QStringLiteral("連続"));
    cmbGenZoomChange(rig.state, kPage, 0);           // ×1/2
    cmbGenIntervalChange(rig.state, 5, 1);           // 20nS
    cmbGenDataCntChange(rig.state, 5, QStringLiteral("512"));

    const GeneratorPageControls four = SetUpGeneratorPage(rig.state, kPage);
    EXPECT_EQ(four.intervalIndex, 6);
    EXPECT_EQ(four.generationTime, QStringLiteral("64μS"));
    EXPECT_EQ(four.dataCountText, QStringLiteral("64"));
    EXPECT_EQ(four.timesText, QStringLiteral("連続"));
    EXPECT_EQ(four.zoomIndex, 0);
    EXPECT_EQ(four.selectTime, QStringLiteral("0μS")); // zero in the unit of the interval

    const GeneratorPageControls five = SetUpGeneratorPage(rig.state, 5);
    EXPECT_EQ(five.intervalIndex, 1);
    EXPECT_EQ(five.generationTime, QStringLiteral("10.24μS"));
    EXPECT_EQ(five.dataCounts, (QStringList{"128", "256", "512", "1024"}));
    EXPECT_EQ(five.dataCountText, QStringLiteral("512"));
    EXPECT_EQ(five.timesText, QStringLiteral("1回"));
    EXPECT_EQ(five.zoomIndex, 1);

    // The zoom change sends nothing, and page 5's times are never changed, so five sends are
    // expected in exactly this order.
    const std::vector<SentSettings::Sent> expected{
        {"interval", 4, "1μS"}, {"count", 4, "64"}, {"times", 4, "連続"}, {"interval", 5, "20nS"}, {"count", 5, "512"}};
    EXPECT_TRUE(settings.sent == expected);
}

// "100" is not one of 32, 64, 128, 256 and "x" is no number; both leave the count at 256 and send
// nothing.
TEST(GeneratorSettings, DataCountOutsideTheListIsIgnored)
{
    EditRig rig(16, 256);
    SentSettings settings(rig.state);
    cmbGenDataCntChange(rig.state, kPage, QStringLiteral("100"));
    cmbGenDataCntChange(rig.state, kPage, QStringLiteral("x"));
    EXPECT_EQ(rig.page().GenDataCount, 256);
    EXPECT_TRUE(settings.sent.empty());
}

TEST(GeneratorSettings, IntervalChangeResetsTheSelectedLengthAndRedraws)
{
    EditRig rig(16, 256);
    rig.page().GenSelectTimeText = QStringLiteral("300nS");
    // Index 9 is 10 μS, so 256 × 10 μS = 2.56 mS; the selected length drops to zero in the new
    // interval's unit.
    cmbGenIntervalChange(rig.state, kPage, 9); // 10μS
    EXPECT_EQ(rig.page().GenTimeText, QStringLiteral("2.56mS"));
    EXPECT_EQ(rig.page().GenSelectTimeText, QStringLiteral("0μS"));
    EXPECT_GE(rig.frontEnd.redrawCount(kPage), 1);
}

// A 32768-cell page is large: one data count, the eight zoom items, and the ×1 item at index 3.
TEST(GeneratorSettings, LargePageRefusesTheFirstInterval)
{
    EditRig rig(8, 32768);
    SentSettings settings(rig.state);
    const GeneratorPageControls c = SetUpGeneratorPage(rig.state, kPage);
    EXPECT_TRUE(c.largePage);
    EXPECT_FALSE(c.cellPage);
    EXPECT_EQ(c.dataCounts, QStringList{QStringLiteral("32768")});
    EXPECT_EQ(c.zoomItems, (QStringList{"×8", "×4", "×2", "×1", "×1/2", "×1/4", "×1/8", "全データ"}));
    EXPECT_EQ(c.zoomIndex, 3);

    // Index 0 (10 nS) is refused: the page moves to index 1, logs the message and sends 20 nS, and
    // 32768 × 20 nS = 655.36 μS.
    cmbGenIntervalChange(rig.state, kPage, 0);
    EXPECT_EQ(rig.page().intervalIndex, 1);
    EXPECT_EQ(rig.frontEnd.logLines().last(), QStringLiteral("現在、発生間隔10nSは未対応です。"));
    ASSERT_EQ(settings.sent.size(), 1u);
    EXPECT_EQ(settings.sent[0].value, QStringLiteral("20nS"));
    EXPECT_EQ(rig.page().GenTimeText, QStringLiteral("655.36μS"));

    // Index 7 is the whole-data item; index 8 lies past the list and leaves the zoom factor as it
    // was.
    cmbGenZoomChange(rig.state, kPage, 7);
    EXPECT_EQ(rig.page().zoomFactor, kWholeDataZoomFactor);
    cmbGenZoomChange(rig.state, kPage, 8); // no such item
    EXPECT_EQ(rig.page().zoomFactor, kWholeDataZoomFactor);
}

// On a cell page even of 1024 cells the 10 nS interval is kept and nothing is logged.
TEST(GeneratorSettings, FirstIntervalOnACellPageIsTaken)
{
    EditRig rig(16, 1024);
    cmbGenIntervalChange(rig.state, kPage, 0);
    EXPECT_EQ(rig.page().intervalIndex, 0);
    EXPECT_TRUE(rig.frontEnd.logLines().isEmpty());
}

// A range-mode page labels its time as the maximum and writes start and end in the unit of the
// total time: 256 × 100 nS = 25.6 μS, so μS, with the end at 25.6.
TEST(GeneratorRangePage, UnitLabelsAndRangeTextsFollowTheInterval)
{
    EditRig rig(16, 256, true);
    PageState& p = rig.page();
    GeneratorPageControls c = SetUpGeneratorPage(rig.state, kPage);
    EXPECT_TRUE(c.rangePage);
    EXPECT_EQ(c.timeLabel, QStringLiteral("最大時間"));
    EXPECT_EQ(c.startUnitLabel, QStringLiteral("μS ～"));
    EXPECT_EQ(c.endUnitLabel, QStringLiteral("μS"));
    EXPECT_EQ(c.startText, QStringLiteral("0"));
    EXPECT_EQ(c.endText, QStringLiteral("25.6"));

    // With cell 3 and cell 99, start is 3 × 100 nS = 0.3 μS and end reads 10, which is 100 cells
    // of 100 nS; each interval change rewrites both texts in the new unit.
    p.GenStartCell = 3;
    p.GenEndCell = 99;
    cmbGenIntervalChange(rig.state, kPage, 3); // 100nS, labels in μS: 300 nS is 0.3
    EXPECT_EQ(p.GenStartText, QStringLiteral("0.3"));
    EXPECT_EQ(p.GenEndText, QStringLiteral("10"));
    cmbGenIntervalChange(rig.state, kPage, 0); // 10nS × 256 = 2560nS → "2.56μS"
    EXPECT_EQ(p.GenStartText, QStringLiteral("0.03"));
    EXPECT_EQ(p.GenEndText, QStringLiteral("1"));
    cmbGenIntervalChange(rig.state, kPage, 12); // 100μS × 256 = 25.6mS
    EXPECT_EQ(p.GenStartText, QStringLiteral("0.3"));
    EXPECT_EQ(p.GenEndText, QStringLiteral("10"));
    // The setup reads the unit from the 25.6 mS total, so the labels turn to mS while the texts
    // stay 0.3 and 10.
    c = SetUpGeneratorPage(rig.state, kPage);
    EXPECT_EQ(c.startUnitLabel, QStringLiteral("mS ～"));
    EXPECT_EQ(c.startText, QStringLiteral("0.3"));
    EXPECT_EQ(c.endText, QStringLiteral("10"));
}

// The unit is the text after the number, kept as written (μS and uS alike); the start label
// appends " ～".
TEST(GeneratorRangePage, UnitLabelTable)
{
    const std::pair<const char*, const char*> cases[] = {
        {"2560nS", "nS"}, {"25.6μS", "μS"}, {"25.6uS", "uS"}, {"2.56mS", "mS"}, {"2.56S", "S"}};
    for (const auto& [time, unit] : cases) {
        const auto [start, end] = RangeUnitLabels(QString::fromUtf8(time));
        EXPECT_EQ(end, QString::fromUtf8(unit));
        EXPECT_EQ(start, QString::fromUtf8(unit) + QStringLiteral(" ～"));
    }
}

} // namespace
} // namespace seiran::gentest
