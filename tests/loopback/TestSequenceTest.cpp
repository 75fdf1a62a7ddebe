// The self-test sequence on the simulated loop-back: the steps of a tick, the files it needs, the
// faults it exists to find, and whole runs of 500 cycles on the manual clock.

#include "SelfTestRig.h"

#include "capture/CaptureSettings.h"
#include "capture/RunControl.h"
#include "core/Timers.h"
#include "generator/GeneratorRun.h"
#include "loopback/TestPattern.h"
#include "view/PageLists.h"
#include "loopback/TestCompare.h"
#include "view/TimeText.h"
#include "view/Pages.h"
#include "setup/HardwareModes.h"
#include "SimFaults.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace seiran;
using namespace seiran::looptest;

namespace {

constexpr int kCycleLimitMs = 4 * kTestSlowCycleMs;

QString compareError(int cycle)
{
    return kTestCompareError + QString::number(cycle);
}

} // namespace

TEST(TestSequenceFiles, ExpectedWaveformFollowsTheModeName)
{
    EXPECT_EQ(ExpectedWaveformFile(QStringLiteral("内部折返しテスト")), kTestExpected16File);
    EXPECT_EQ(ExpectedWaveformFile(QStringLiteral("200MHz 16ch 32Kbit")), kTestExpected16File);
    EXPECT_EQ(ExpectedWaveformFile(QStringLiteral("圧縮 100MHz 16ch 256Kbit")), kTestExpected16File);
    EXPECT_EQ(ExpectedWaveformFile(QStringLiteral("200MHz 8ch 32Kbit")), kTestExpected8File);
    EXPECT_EQ(ExpectedWaveformFile(QStringLiteral("100MHz 32ch 32Kbit")), kTestExpected8File);
    EXPECT_EQ(ExpectedWaveformFile(QStringLiteral("TK-C4_AX-9")), kTestExpected8File);
}

TEST(TestSequence, FirstTickComparesNothingAndStartsCycleOne)
{
    SelfTestRig rig;
    ClockTimer& timer = rig.clock.timer(kTimTestSeq);
    EXPECT_EQ(timer.interval(), 0) << "idle until the button";
    rig.sequence->btnTestSeqClick();
    EXPECT_EQ(timer.interval(), kTestFirstTickMs);
    EXPECT_EQ(rig.sequence->TestSeqNo(), 0);

    rig.clock.advance(kTestFirstTickMs);
    EXPECT_EQ(rig.log().value(0), QStringLiteral("TestSeqNo=0"));
    for (const QString& line : rig.log())
        EXPECT_FALSE(line.startsWith(QStringLiteral("波形比較エラー"))) << line.toStdString();
    EXPECT_EQ(rig.sequence->TestSeqNo(), 1) << rig.log().join(u'\n').toStdString();
    EXPECT_EQ(timer.interval(), rig.state.device.AltTransferMode ? kTestCycleMs : kTestSlowCycleMs);
    EXPECT_TRUE(rig.page(kTestComparePage).running) << "page 1 captures the pattern";
    EXPECT_TRUE(rig.page(kTestPatternPage).running) << "page 4 plays it";
    EXPECT_TRUE(rig.page(kTestCapturePage).running || rig.page(kTestCapturePage).hasData) << "page 0 ran its capture";
}

TEST(TestSequence, CycleTimeFollowsAltTransferMode)
{
    for (const bool alt : {true, false}) {
        SelfTestRig rig;
        rig.state.device.AltTransferMode = alt;
        rig.sequence->btnTestSeqClick();
        rig.clock.advance(kTestFirstTickMs);
        EXPECT_EQ(rig.clock.timer(kTimTestSeq).interval(), alt ? kTestCycleMs : kTestSlowCycleMs);
    }
}

TEST(TestSequence, TickThatFindsPageOneCapturingOnlyStopsIt)
{
    // With the mark channel stuck low the capture of page 1 never triggers.
    SelfTestRig rig(withFault(stuck(0, false)));
    rig.sequence->btnTestSeqClick();
    rig.clock.advance(kTestFirstTickMs);
    ASSERT_TRUE(rig.page(kTestComparePage).running);
    const qsizetype before = rig.log().size();

    rig.clock.advance(kTestSlowCycleMs);
    const QStringList tick = rig.log().mid(before);
    EXPECT_FALSE(tick.contains(QStringLiteral("TestSeqNo=1"))) << tick.join(u'\n').toStdString();
    EXPECT_EQ(rig.sequence->TestSeqNo(), 1);
    EXPECT_FALSE(rig.page(kTestComparePage).running);
    EXPECT_TRUE(rig.sequence->running());

    // The next tick compares what the stopped capture holds.
    ASSERT_TRUE(rig.clock.runUntil([&] { return !rig.sequence->running(); }, kCycleLimitMs))
        << rig.log().join(u'\n').toStdString();
    EXPECT_TRUE(rig.logged(QStringLiteral("TestSeqNo=1")));
    EXPECT_TRUE(rig.logged(compareError(1)));
}

TEST(TestSequence, MissingFilesStopTheTimerWithTheirMessage)
{
    struct Case {
        int deviceType;
        const char* mode;
        QString removed;
    };
    const Case cases[] = {
        {11, "内部折返しテスト", kTestCaptureFile},
        {11, "内部折返しテスト", kTestExpected16File},
        {11, "内部折返しテスト", kTestPatternFile},
        // An 8-channel mode looks for the 8-channel waveform.
        {11, "TK-C4_AX-9", kTestExpected8File},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.removed.toStdString() + " in " + c.mode);
        SelfTestRig rig(inMode(c.deviceType, QString::fromUtf8(c.mode)));
        rig.removeFile(c.removed);
        ASSERT_TRUE(rig.runSequence(kCycleLimitMs));
        EXPECT_EQ(rig.log().value(0), QStringLiteral("TestSeqNo=0"));
        EXPECT_TRUE(rig.logged(c.removed + QStringLiteral("が見つかりません。"))) << rig.log().join(u'\n').toStdString();
        EXPECT_EQ(rig.sequence->TestSeqNo(), 0);
        EXPECT_FALSE(rig.sequence->passed());
    }
}

// An instrument that leaves the bus ends the sequence at the first refused step with one line
// naming the cause: no stream of refusals, no generation claimed, no compare of a capture that
// never ran.
TEST(TestSequence, VanishedInstrumentEndsTheSequenceWithOneLine)
{
    for (const char* plan : {"vanish@start", "vanish@poll", "vanish@transfer"}) {
        SCOPED_TRACE(plan);
        SelfTestRig rig;
        rig.instrument->armFault(*sim::parseFaultPlan(plan));
        rig.sequence->setCycleCount(3);
        ASSERT_TRUE(rig.runSequence(8 * kCycleLimitMs));
        const QStringList log = rig.log();
        const std::string joined = log.join(u'\n').toStdString();
        EXPECT_FALSE(rig.sequence->passed());
        EXPECT_EQ(log.filter(QStringLiteral("テストシーケンスを中止しました。")).size(), 1) << joined;
        const qsizetype stop = log.indexOf(kTestInstrumentLost + QString::number(rig.sequence->TestSeqNo()));
        ASSERT_GE(stop, 0) << joined;
        // Nothing more is tried after the line; at most the step that met the fault was refused.
        for (qsizetype i = stop + 1; i < log.size(); ++i)
            EXPECT_NE(log[i], QStringLiteral("現在InterfaceError状態のため、コマンドを送信できません。")) << joined;
        EXPECT_LT(log.count(QStringLiteral("現在InterfaceError状態のため、コマンドを送信できません。")), 20) << joined;
        for (const QString& line : log) {
            EXPECT_FALSE(line.startsWith(QStringLiteral("波形比較エラー"))) << joined;
            EXPECT_FALSE(line.startsWith(kTestCompareError)) << joined;
        }
        if (std::string_view(plan) == "vanish@start") {
            EXPECT_FALSE(log.contains(PageCaption(kTestPatternPage) + QStringLiteral(" 信号発生中です。"))) << joined;
        }
        EXPECT_EQ(rig.clock.timer(kTimTestSeq).interval(), 0);
    }
}

// The configuration of a later cycle cannot be downloaded: the sequence ends naming that, and the
// generator of the last cycle is stopped instead of playing on.
TEST(TestSequence, FailedReloadEndsTheSequenceAndStopsTheGenerator)
{
    SelfTestRig rig;
    rig.sequence->setCycleCount(3);
    rig.sequence->btnTestSeqClick();
    ASSERT_TRUE(rig.clock.runUntil([&] { return rig.sequence->TestSeqNo() == 1; }, kCycleLimitMs));
    ASSERT_TRUE(rig.page(kTestPatternPage).running);
    rig.removeFile(configurationFileName(QStringLiteral("内部折返しテスト"), 11));
    ASSERT_TRUE(rig.clock.runUntil([&] { return !rig.sequence->running(); }, 4 * kCycleLimitMs));
    rig.clock.runUntil([&] { return !anyPageBusy(rig.state); }, kCycleLimitMs);
    const QStringList log = rig.log();
    const std::string joined = log.join(u'\n').toStdString();
    EXPECT_FALSE(rig.sequence->passed());
    EXPECT_TRUE(log.contains(kTestReloadFailed + QStringLiteral("1"))) << joined;
    EXPECT_FALSE(log.contains(QStringLiteral("信号発生中の読み込みはできません。"))) << joined;
    EXPECT_FALSE(rig.page(kTestPatternPage).running);
    EXPECT_FALSE(rig.page(kTestPatternPage).stopRequested);
    EXPECT_TRUE(log.contains(PageCaption(kTestPatternPage) + QStringLiteral(" 信号発生を中断しました。"))) << joined;
}

TEST(TestSequence, ModeWithoutTheSecondAnalyzerPageIsRefused)
{
    // One analyzer: page 1 has no module, and its empty planes would compare equal.
    SelfTestRig rig(inMode(11, QStringLiteral("200MHz 16ch 32Kbit")));
    ASSERT_EQ(rig.state.instrument.AnalyzerPageCount, 1);
    ASSERT_TRUE(rig.runSequence(kCycleLimitMs));
    EXPECT_TRUE(rig.logged(kTestNoPages)) << rig.log().join(u'\n').toStdString();
    EXPECT_FALSE(rig.sequence->passed());
    EXPECT_EQ(rig.sequence->TestSeqNo(), 0);
}

TEST(TestSequence, SixteenChannelModeDoesNotNeedTheEightChannelFile)
{
    SelfTestRig rig;
    rig.removeFile(kTestExpected8File);
    rig.sequence->setCycleCount(2);
    ASSERT_TRUE(rig.runSequence(4 * kCycleLimitMs));
    EXPECT_TRUE(rig.sequence->passed()) << rig.log().join(u'\n').toStdString();
}

// Each fault of the loop-back is found in the first cycle, and the first-difference line names
// the sample and channel where the capture first departs from the expected waveform.
TEST(TestSequence, InjectedFaultsAreFoundInTheFirstCycle)
{
    struct Case {
        const char* name;
        sim::LoopBackFault fault;
        int channel;     // the channel the line must name (from 1), 0: any
        int sample;      // the sample it must be at, -1: any
    };
    const Case cases[] = {
        {"stuck high", stuck(3, true), 4, -1},
        {"stuck low", stuck(9, false), 10, -1},
        {"flipped bit", flipped(5, 1000), 6, 1000},
        {"flipped bit late", flipped(0, 31999), 1, 31999},
        {"dropped load frame", droppedFrame(7), 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SelfTestRig rig(withFault(c.fault));
        ASSERT_TRUE(rig.runSequence(3 * kCycleLimitMs));
        EXPECT_EQ(rig.sequence->TestSeqNo(), 1);
        EXPECT_FALSE(rig.sequence->passed());
        const QStringList log = rig.log();
        const qsizetype at = log.indexOf(compareError(1));
        ASSERT_GT(at, 0) << log.join(u'\n').toStdString();
        const QString line = log[at - 1];
        EXPECT_EQ(line, naiveFirstDifference(rig.state, kTestComparePage));
        if (c.channel > 0) {
            EXPECT_TRUE(line.endsWith(QStringLiteral(" CH=") + QString::number(c.channel))) << line.toStdString();
        }
        if (c.sample >= 0) {
            const PageState& p = rig.page(kTestComparePage);
            const QString entry = rig.state.intervalText(kTestComparePage);
            const QString time = FormatTimeText(entry, double(c.sample - p.triggerPosition) * ParseTimeText(entry));
            EXPECT_TRUE(line.startsWith(QStringLiteral("波形比較エラー 時刻=") + time + u' ')) << line.toStdString();
        }
        EXPECT_EQ(rig.state.controls.currentPage, kTestComparePage) << "page 1 is shown at the end";
        // Shown in the run mode that draws the compare errors, which page 1 holds.
        EXPECT_EQ(rig.page(kTestComparePage).runModeText, QStringLiteral("波形比較"));
        EXPECT_TRUE(rig.logged(kTestCompareShown));
        if (c.channel > 0 && c.sample >= 0) {
            bool marked = false;
            for (int n = c.sample - 1; n <= c.sample + 1; ++n)
                marked = marked || rig.page(kTestComparePage).compareErrorBits.level(c.channel - 1, n);
            EXPECT_TRUE(marked) << "the differing sample is marked";
        }
        EXPECT_FALSE(rig.page(kTestPatternPage).running) << "the generation is stopped";
        EXPECT_EQ(rig.clock.timer(kTimTestSeq).interval(), 0);
    }
}

class FullRun : public ::testing::TestWithParam<int> {};

// 500 cycles on a healthy instrument: a 16-channel loop-back (TK-C4) and an 8-channel one (TK-B3).
TEST_P(FullRun, FiveHundredCyclesEndWell)
{
    SelfTestRig rig(inMode(GetParam(), QStringLiteral("内部折返しテスト")));
    ASSERT_TRUE(rig.runSequence((kTestCycles + 2) * kTestSlowCycleMs));
    const QStringList log = rig.log();
    EXPECT_TRUE(rig.sequence->passed()) << log.mid(std::max<qsizetype>(0, log.size() - 20)).join(u'\n').toStdString();
    EXPECT_TRUE(log.contains(kTestPassed + QStringLiteral("500")));
    EXPECT_EQ(rig.sequence->TestSeqNo(), kTestCycles);
    EXPECT_TRUE(log.contains(QStringLiteral("TestSeqNo=500")));
    for (const QString& line : log)
        ASSERT_FALSE(line.startsWith(QStringLiteral("波形比較エラー"))) << line.toStdString();
}

INSTANTIATE_TEST_SUITE_P(LoopBack, FullRun, ::testing::Values(11, 7));

// The test cable puts the generator's outputs on the analyzer inputs of a mode without internal
// loop-back: the capture then shows the pattern from its mark on; unplugged, it does not.
TEST(TestCable, AnalyzerOfAnOrdinaryModeCapturesThePattern)
{
    for (const bool cable : {true, false}) {
        SCOPED_TRACE(cable ? "cable" : "no cable");
        RigOptions options = inMode(11, QStringLiteral("200MHz 16ch 32Kbit"));
        options.testCable = cable;
        SelfTestRig rig(options);
        AnalyzerState& state = rig.state;
        SetTestPattern(state, kTestPatternPage);
        const PageState& gen = rig.page(kTestPatternPage);
        const double cellNs = IntervalNanoseconds(state.pageClockPeriod(kTestPatternPage), gen.intervalIndex);
        const int period = state.pageClockPeriod(0);
        const int entries = int(BuildIntervalList(0, period, state.instrument.HardwareMode).size());
        int index = -1;
        for (int i = 0; i < entries; ++i)
            if (std::abs(IntervalNanoseconds(period, i) - cellNs) < 1e-9)
                index = i;
        ASSERT_GE(index, 0);
        cmbAnaIntervalChange(state, 0, index);
        PageState& ana = rig.page(0);
        for (int c = 0; c < kMaxChannels; ++c)
            ana.triggerText[std::size_t(1 + c)] = c == kTestMarkChannel ? QStringLiteral("Rise") : QStringLiteral("-");
        ana.triggerText[0] = QStringLiteral("左");
        SendTriggerSettings(state, 0);
        StartGeneration(state, kTestPatternPage);
        StartCapture(state, 0);
        ASSERT_TRUE(rig.clock.runUntil([&] { return !ana.running && !ana.stopRequested; }, 60000));
        ASSERT_TRUE(ana.hasData);

        const int cells = gen.GenDataCount;
        bool matches = true;
        for (int j = ana.triggerPosition; j < ana.triggerPosition + 2 * cells && matches; ++j)
            for (int c = 0; c < ana.channelCount && matches; ++c)
                matches = ana.sampleBits.level(c, j) == TestPatternLevel(c, (j - ana.triggerPosition) % cells);
        EXPECT_EQ(matches, cable);
    }
}
