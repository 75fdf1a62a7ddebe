// RUN, STOP and the end check of the generator pages, with the range fields, against the
// simulated instrument on the manual clock.

#include "GeneratorRig.h"

#include "CommandCodes.h"
#include "core/Timers.h"
#include "generator/GeneratorRange.h"
#include "generator/GeneratorRun.h"
#include "view/PageLists.h"

#include <gtest/gtest.h>

using namespace seiran;
using namespace seiran::gentest;

namespace {

constexpr int kGen = 4;

bool clockPattern(int channel, int cell)
{
    return (cell >> channel) & 1;
}

// Picks the interval list entry of a generator page (the settings command goes out as the list's
// change handler sends it).
void chooseInterval(GeneratorRig& rig, int index)
{
    rig.page(kGen).intervalIndex = index;
    SendGeneratorInterval(rig.state, kGen);
}

void chooseTimes(GeneratorRig& rig, const char* text)
{
    rig.page(kGen).runModeText = QString::fromUtf8(text);
    SendGeneratorTimes(rig.state, kGen);
}

bool runControlsIdle(const ControlState& c)
{
    return c.generatorRunEnabled && !c.generatorStopEnabled && c.generatorIntervalEnabled && c.generatorTimesEnabled
        && c.generatorDataCountEnabled;
}

} // namespace

// The whole command sequence of a run on a range page: start cell 0, the load, 0xA4, sixteen
// 0xA5, the range, then 0xA4 and the start with the words of the range end.
TEST(GeneratorRun, RangePageSendsTheRunSequence)
{
    GeneratorRig rig({4}); // TK-A3: a version 4.6 generator plays ranges
    PageState& p = rig.page(kGen);
    ASSERT_TRUE(rig.state.instrument.module(p.PageModule).ModuleRangeMode);
    rig.fillPattern(kGen, 256, clockPattern);
    p.GenStartCell = 10;
    p.GenEndCell = 99;
    StartGeneration(rig.state, kGen);

    std::vector<std::pair<int, std::uint32_t>> sequence;
    for (const sim::SimRecord& f : rig.instrument->frames())
        if (f.module == p.PageModule && f.code != cmd::kGenPatternEntry)
            sequence.emplace_back(f.code, f.params.empty() ? 0 : f.params[0]);
    std::vector<std::pair<int, std::uint32_t>> expected{{cmd::kGenRangeStart, 0}, {cmd::kGenLoadFraming, 0}};
    for (int i = 0; i < 16; ++i)
        expected.emplace_back(cmd::kGenAfterLoad, 0);
    expected.insert(expected.end(), {{cmd::kGenRangeStart, 10}, {cmd::kGenRangeEnd, 99}, {cmd::kGenLoadFraming, 99},
                                     {cmd::kStartGeneration, 99}});
    EXPECT_EQ(sequence, expected);
    EXPECT_EQ(rig.frames(kGen, cmd::kGenPatternEntry).size(), 256u);
    EXPECT_EQ(rig.generator(kGen).firstPlayedCell(), 10);
    EXPECT_EQ(rig.generator(kGen).lastPlayedCell(), 99);
    EXPECT_EQ(rig.state.log.lastLine(), QStringLiteral("信号発生１ 信号発生中です。"));
    EXPECT_EQ(rig.clock.timer(kTimCheckEnd).interval(), 200);
    EXPECT_FALSE(rig.state.controls.hardwareMenuEnabled);
    EXPECT_FALSE(rig.state.controls.interfaceMenuEnabled);
}

// "1回" ends after one pass of the played cells: the page is idle again, the end is logged, the
// poll stops and the menus come back.
TEST(GeneratorRun, OnceEndsAfterOnePass)
{
    GeneratorRig rig({11});
    rig.state.controls.currentPage = kGen;
    rig.fillPattern(kGen, 1024, clockPattern);
    chooseInterval(rig, 20); // 50 mS a cell on the 10 nS clock: a pass takes 51.2 s
    StartGeneration(rig.state, kGen);
    EXPECT_FALSE(rig.state.controls.generatorRunEnabled);
    EXPECT_TRUE(rig.state.controls.generatorStopEnabled);
    EXPECT_EQ(rig.generator(kGen).cellIntervalNs(), 50'000'000);

    rig.clock.advance(51000);
    EXPECT_TRUE(rig.page(kGen).running);
    ASSERT_TRUE(rig.runUntilIdle(kGen, 2000));
    EXPECT_GE(rig.clock.nowMs(), 51200);
    EXPECT_EQ(rig.state.log.lastLine(), QStringLiteral("信号発生１ 信号発生が終わりました。"));
    EXPECT_TRUE(runControlsIdle(rig.state.controls));
    EXPECT_EQ(rig.clock.timer(kTimCheckEnd).interval(), 0);
    EXPECT_TRUE(rig.state.controls.hardwareMenuEnabled);
}

// STOP disables itself at once; RUN and the lists come back only once the module no longer
// reports bit 3 (it finishes the pass under way).
TEST(GeneratorRun, StopWaitsForTheModuleToFinish)
{
    GeneratorRig rig({11});
    rig.state.controls.currentPage = kGen;
    rig.fillPattern(kGen, 1024, clockPattern);
    chooseInterval(rig, 17); // 5 mS a cell: a pass takes 5.12 s
    chooseTimes(rig, "連続");
    StartGeneration(rig.state, kGen);
    // One whole pass: the second has just begun. The last poll tick read the status words, so
    // the next one judges the stop by a word read before it.
    rig.clock.advance(5120);
    EXPECT_TRUE(rig.page(kGen).running) << "連続 plays until it is stopped";

    StopGeneration(rig.state, kGen);
    EXPECT_FALSE(rig.state.controls.generatorStopEnabled);
    EXPECT_FALSE(rig.state.controls.generatorRunEnabled);
    ASSERT_EQ(rig.frames(kGen, cmd::kStopGeneration).size(), 1u);
    EXPECT_TRUE(rig.generator(kGen).stopping());

    rig.clock.advance(400); // two polls: the status shows bit 3
    EXPECT_TRUE(rig.page(kGen).stopRequested);
    EXPECT_FALSE(rig.state.controls.generatorRunEnabled);
    ASSERT_TRUE(rig.runUntilIdle(kGen, 6000));
    EXPECT_GE(rig.clock.nowMs() - rig.generator(kGen).playStartNs() / 1000000, 10240);
    EXPECT_FALSE(rig.generator(kGen).stopping());
    EXPECT_EQ(rig.state.log.lastLine(), QStringLiteral("信号発生１ 信号発生を中断しました。"));
    EXPECT_TRUE(runControlsIdle(rig.state.controls));
    EXPECT_EQ(rig.clock.timer(kTimCheckEnd).interval(), 0);
}

// A page left while it generates still ends and logs its end; the shared controls then belong to
// the page shown and are not touched.
TEST(GeneratorRun, PageSwitchDuringARun)
{
    GeneratorRig rig({11});
    rig.state.controls.currentPage = kGen;
    rig.fillPattern(kGen, 1024, clockPattern);
    chooseInterval(rig, 14); // 500 μS a cell
    StartGeneration(rig.state, kGen);
    rig.state.controls.currentPage = 0; // the user looks at an analyzer page
    rig.state.controls.generatorRunEnabled = false;
    ASSERT_TRUE(rig.runUntilIdle(kGen, 5000));
    EXPECT_EQ(rig.state.log.lastLine(), QStringLiteral("信号発生１ 信号発生が終わりました。"));
    EXPECT_FALSE(rig.state.controls.generatorRunEnabled);
    EXPECT_TRUE(rig.state.controls.generatorStopEnabled);
    EXPECT_EQ(rig.clock.timer(kTimCheckEnd).interval(), 0);
}

// An instrument that leaves the bus while it generates: the page is given up with its message
// and the poll stops, instead of the page staying busy with nothing left to end it.
TEST(GeneratorRun, VanishedInstrumentEndsTheRun)
{
    GeneratorRig rig({11});
    rig.state.controls.currentPage = kGen;
    rig.fillPattern(kGen, 1024, clockPattern);
    chooseTimes(rig, "連続");
    StartGeneration(rig.state, kGen);
    rig.clock.advance(1000);
    rig.instrument->setVanished(true);
    ASSERT_TRUE(rig.runUntilIdle(kGen, 5000));
    EXPECT_TRUE(rig.state.log.lines().contains(QStringLiteral("信号発生１ 信号発生を中断しました。")));
    EXPECT_TRUE(runControlsIdle(rig.state.controls));
    EXPECT_EQ(rig.clock.timer(kTimCheckEnd).interval(), 0);
    EXPECT_TRUE(rig.state.controls.hardwareMenuEnabled);
}

// An instrument that refuses commands (gone, not opened): RUN says so once and claims no
// generation.
TEST(GeneratorRun, RefusingInstrumentIsNotClaimedToPlay)
{
    GeneratorRig rig({11});
    rig.state.controls.currentPage = kGen;
    rig.state.device.InterfaceError = true;
    rig.state.log.clear();
    StartGeneration(rig.state, kGen);
    EXPECT_FALSE(rig.page(kGen).running);
    EXPECT_EQ(rig.state.log.lines(), QStringList{QStringLiteral("現在InterfaceError状態のため、コマンドを送信できません。")});
    EXPECT_EQ(rig.clock.timer(kTimCheckEnd).interval(), 0);
}

// A range error refuses the run with its message and sends nothing.
TEST(GeneratorRun, RangeErrorSendsNothing)
{
    GeneratorRig rig({4});
    rig.state.controls.currentPage = kGen;
    GenStartTimeExit(rig.state, kGen, QStringLiteral("abc"));
    ASSERT_TRUE(rig.page(kGen).GenRangeError);
    rig.instrument->clearRecords();
    StartGeneration(rig.state, kGen);
    EXPECT_EQ(rig.state.log.lastLine(), QStringLiteral("発生範囲のエラーのため、信号発生ができません。"));
    EXPECT_TRUE(rig.instrument->frames().empty());
    EXPECT_FALSE(rig.page(kGen).running);
    EXPECT_TRUE(rig.state.controls.generatorRunEnabled);
    EXPECT_EQ(rig.clock.timer(kTimCheckEnd).interval(), 0);
}

// The settings commands and the defaults pushed after a hardware change.
TEST(GeneratorRun, SettingsCommandsCarryTheirCodes)
{
    EXPECT_EQ(GeneratorIntervalCode(0), 0x80u);
    EXPECT_EQ(GeneratorIntervalCode(3), 0x71u);
    EXPECT_EQ(GeneratorIntervalCode(20), 0x10u);
    EXPECT_EQ(GeneratorIntervalCode(21), 0x80u);
    EXPECT_EQ(GeneratorDataCountCode(256, 32), 5u);
    EXPECT_EQ(GeneratorDataCountCode(256, 128), 7u);
    EXPECT_EQ(GeneratorDataCountCode(256, 256), 8u);
    EXPECT_EQ(GeneratorDataCountCode(32768, 32768), 8u);
    EXPECT_EQ(GeneratorDataCountCode(1024, 128), 5u);
    EXPECT_EQ(GeneratorTimesCode(QStringLiteral("1回")), 1u);
    EXPECT_EQ(GeneratorTimesCode(QStringLiteral("連続")), 0u);
    EXPECT_EQ(GeneratorTimesCode(QStringLiteral("?")), 1u);

    GeneratorRig rig({11, "圧縮 100MHz 16ch 256Kbit"});
    sim::SimGeneratorModule& g = rig.generator(kGen);
    EXPECT_EQ((*g.setting(cmd::kGenInterval))[0], 0x71u);
    EXPECT_EQ((*g.setting(cmd::kGenDataCount))[0], 8u);
    EXPECT_EQ((*g.setting(cmd::kGenTimes))[0], 1u);
    EXPECT_EQ(g.cellIntervalNs(), 100);
}

struct RangeCase {
    const char* start;
    const char* end;
    const char* message; // nullptr: accepted
    bool error;
};

// The range fields of a 256-cell range page whose generation time is 25.6μS (100 nS a cell).
TEST(GeneratorRange, FieldsCheckTheirValues)
{
    GeneratorRig rig({4});
    PageState& p = rig.page(kGen);
    ASSERT_EQ(p.GenTimeText, QStringLiteral("25.6μS"));
    const RangeCase cases[] = {
        {"0", "25.6", nullptr, false},
        {"1e3", "25.6", "発生範囲欄には数字(半角)を入れてください。", true},
        {"1-2", "25.6", "発生範囲欄には数字(半角)を入れてください。", true},
        {".", "25.6", "発生範囲欄には数字(半角)を入れてください。", true},
        {"25.5", "25.6", "発生開始時間が大き過ぎます。", true},   // depth - 1 cells
        {"25.4", "25.6", nullptr, false},                         // depth - 2 cells
        {"-0.1", "25.6", "発生開始時間はゼロ以上にしてください。", true},
        {"0", "0.2", nullptr, false},                              // two intervals: the smallest end
        {"0", "0.1", "発生終了時間は、200nS以上にしてください。", true},
        {"0", "25.7", "発生終了時間が大き過ぎます。", true},
        {"1.0", "1.1", "発生開始時間は、発生終了時間より2単位以上小さくしてください。", true},
    };
    for (const RangeCase& c : cases) {
        SCOPED_TRACE(std::string(c.start) + " - " + c.end);
        p.GenStartCell = 0;
        p.GenEndCell = 255;
        rig.state.log.clear();
        // The end first, so that a start check sees the end cell of this case.
        GenEndTimeExit(rig.state, kGen, QString::fromUtf8(c.end));
        if (!rig.state.log.lines().isEmpty()) {
            EXPECT_EQ(rig.state.log.lastLine(), QString::fromUtf8(c.message));
        } else {
            GenStartTimeExit(rig.state, kGen, QString::fromUtf8(c.start));
            if (c.message)
                EXPECT_EQ(rig.state.log.lastLine(), QString::fromUtf8(c.message));
            else
                EXPECT_TRUE(rig.state.log.lines().isEmpty());
        }
        EXPECT_EQ(p.GenRangeError, c.error);
        EXPECT_EQ(rig.state.controls.genStartFieldRed || rig.state.controls.genEndFieldRed, c.error);
        if (!c.error) {
            EXPECT_EQ(p.GenStartText, QString::fromUtf8(c.start));
            EXPECT_EQ(p.GenEndText, QString::fromUtf8(c.end));
        }
        // Clear the colours for the next case with a valid pair.
        GenEndTimeExit(rig.state, kGen, QStringLiteral("25.6"));
        GenStartTimeExit(rig.state, kGen, QStringLiteral("0"));
        ASSERT_FALSE(p.GenRangeError);
    }
}

TEST(GeneratorRange, CellsFromTimes)
{
    GeneratorRig rig({4});
    PageState& p = rig.page(kGen);
    GenEndTimeExit(rig.state, kGen, QStringLiteral("10"));
    GenStartTimeExit(rig.state, kGen, QStringLiteral("1.04")); // 10.4 cells
    EXPECT_EQ(p.GenStartCell, 10);
    EXPECT_EQ(p.GenEndCell, 99);
    EXPECT_FALSE(p.GenRangeError);
    GenEndTimeExit(rig.state, kGen, QStringLiteral("1.1"));
    EXPECT_EQ(rig.state.log.lastLine(), QStringLiteral("発生終了時間は、発生開始時間より2単位以上大きくしてください。"));
    EXPECT_TRUE(p.GenRangeError);
    EXPECT_TRUE(rig.state.controls.genEndFieldRed);
    EXPECT_FALSE(rig.state.controls.genStartFieldRed);
    // A start rejected as negative keeps the range in error when the end is then put right.
    GenStartTimeExit(rig.state, kGen, QStringLiteral("-0.1"));
    EXPECT_EQ(p.GenStartCell, -1);
    GenEndTimeExit(rig.state, kGen, QStringLiteral("25.6"));
    EXPECT_TRUE(p.GenRangeError);
    EXPECT_TRUE(rig.state.controls.genStartFieldRed);
    EXPECT_FALSE(rig.state.controls.genEndFieldRed);
    GenStartTimeExit(rig.state, kGen, QStringLiteral("0"));
    EXPECT_FALSE(p.GenRangeError);
    EXPECT_TRUE(IsRangeNumberText(QStringLiteral("+1.5")));
    EXPECT_FALSE(IsRangeNumberText(QStringLiteral("")));
    EXPECT_FALSE(IsRangeNumberText(QStringLiteral("+.")));
    EXPECT_FALSE(IsRangeNumberText(QStringLiteral("１")));
}

// A field rejected as no number stays in error when the other field is left afterwards, and RUN
// is refused instead of playing from the field's old value.
TEST(GeneratorRange, FieldThatIsNoNumberKeepsTheRangeInError)
{
    for (const bool startField : {true, false}) {
        SCOPED_TRACE(startField ? "start" : "end");
        GeneratorRig rig({4});
        PageState& p = rig.page(kGen);
        rig.state.controls.currentPage = kGen;
        GenEndTimeExit(rig.state, kGen, QStringLiteral("10"));
        GenStartTimeExit(rig.state, kGen, QStringLiteral("1"));
        ASSERT_FALSE(p.GenRangeError);
        if (startField) {
            GenStartTimeExit(rig.state, kGen, QStringLiteral("1e3"));
            GenEndTimeExit(rig.state, kGen, QStringLiteral("12"));
        } else {
            GenEndTimeExit(rig.state, kGen, QStringLiteral("1e3"));
            GenStartTimeExit(rig.state, kGen, QStringLiteral("2"));
        }
        EXPECT_TRUE(p.GenRangeError);
        EXPECT_TRUE(startField ? rig.state.controls.genStartFieldRed : rig.state.controls.genEndFieldRed);
        rig.instrument->clearRecords();
        StartGeneration(rig.state, kGen);
        EXPECT_FALSE(p.running);
        EXPECT_EQ(rig.state.log.lastLine(), QStringLiteral("発生範囲のエラーのため、信号発生ができません。"));
        EXPECT_TRUE(rig.instrument->frames().empty());
    }
}
