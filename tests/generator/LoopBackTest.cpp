// The loop-back modes end to end: a pattern drawn on the first generator page with the cell
// view's edit operations (mouse drags, "1", "CLOCK"), played continuously,
// captured on an analyzer page that samples the generator (in "内部折返しテスト" the analyzer of
// slot 8, page 1; in the generator mode of type 13 page 0). The analyzer samples at the
// generator's cell interval where its list has it (a ratio of 1), otherwise at the longest
// interval that divides it: every cell then shows as `ratio` samples, and the captured levels
// must equal the pattern at every sample, from some cell of the pattern on.

#include "GeneratorRig.h"

#include "SimAnalyzerModule.h"
#include "SimulatedInstrument.h"
#include "capture/CaptureSettings.h"
#include "capture/RunControl.h"
#include "core/Timers.h"
#include "generator/CellEdit.h"
#include "generator/GeneratorCells.h"
#include "generator/GeneratorRun.h"
#include "view/PageLists.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <span>
#include <vector>

using namespace seiran;
using namespace seiran::gentest;

namespace {

constexpr int kGen = 4;
// In "内部折返しテスト" the analyzer of slot 8; page 0 is the configuration's small test analyzer.
constexpr int kAna = 1;

bool scrambled(int channel, int cell)
{
    const std::uint32_t x = std::uint32_t(cell) * 2246822519u + std::uint32_t(channel) * 3266489917u;
    return ((x >> 15) ^ (x >> 5)) & 1u;
}

// A drag along one channel row of the cell view, from cell `first` to cell `last` (rows and cells
// counted from 1, as the view shows them).
struct Stroke {
    int channel, first, last;
};

// The mouse goes down on the middle of the first cell, moves to the middle of the last and goes up:
// on unmarked cells the gesture marks them.
void dragStroke(GeneratorRig& rig, const Stroke& s)
{
    const double zoom = rig.page(kGen).zoomFactor;
    const auto middle = [&](int cell) { return (CellLeftX(zoom, cell) + CellRightX(zoom, cell)) / 2; };
    const int y = CellRowTop(s.channel) + kCellRowPitch / 2;
    imgWaveMouseDown(rig.state, kGen, middle(s.first), y);
    imgWaveMouseMove(rig.state, kGen, middle(s.last), y);
    imgWaveMouseUp(rig.state);
}

// Each stroke dragged, then "1": its cells become H.
void drawStrokes(GeneratorRig& rig, std::span<const Stroke> strokes)
{
    for (const Stroke& s : strokes) {
        dragStroke(rig, s);
        btnGenSetHClick(rig.state, kGen);
    }
}

// The pattern of the table (channel and cell from 0): on odd rows k (channel k - 1) a clock of k
// cells L and k + 1 cells H, on even rows a scrambled sequence.
bool tableLevel(int channel, int cell)
{
    const int k = channel + 1;
    return k % 2 == 1 ? cell % (2 * k + 1) >= k : scrambled(channel, cell);
}

// Draws tableLevel as a user would: on the odd rows one period of the clock is marked (cells k + 1
// to 2k + 1, after k unmarked ones) and "CLOCK" repeats it over the row; on the even rows every
// run of H is dragged and set with "1".
void drawTablePattern(GeneratorRig& rig)
{
    const PageState& gen = rig.page(kGen);
    for (int k = 1; k <= gen.channelCount; k += 2)
        dragStroke(rig, {k, k + 1, 2 * k + 1});
    btnClockClick(rig.state, kGen);
    std::vector<Stroke> runs;
    for (int k = 2; k <= gen.channelCount; k += 2) {
        for (int n = 1; n <= gen.GenDataCount; ++n) {
            if (!tableLevel(k - 1, n - 1))
                continue;
            int last = n;
            while (last < gen.GenDataCount && tableLevel(k - 1, last))
                ++last;
            runs.push_back({k, n, last});
            n = last;
        }
    }
    drawStrokes(rig, runs);
}

// The analyzer interval index whose interval divides the generator's, the longest such.
int analyzerIntervalFor(GeneratorRig& rig, int ana, double generatorNs)
{
    const int period = rig.state.pageClockPeriod(ana);
    const int entries = int(BuildIntervalList(ana, period, rig.state.instrument.HardwareMode).size());
    int best = 0;
    for (int i = 0; i < entries; ++i) {
        const double ns = IntervalNanoseconds(period, i);
        const double ratio = generatorNs / ns;
        if (ns <= generatorNs && std::abs(ratio - std::round(ratio)) < 1e-9)
            best = i;
    }
    return best;
}

// Plays the first generator page's pattern continuously, captures it on analyzer page `anaPage`
// and expects the captured levels to be the pattern at every sample, from some cell on.
void PlayAndExpectCaptured(GeneratorRig& rig, int anaPage = kAna)
{
    PageState& gen = rig.page(kGen);
    PageState& ana = rig.page(anaPage);
    const int cells = gen.GenDataCount;
    gen.runModeText = QStringLiteral("連続");
    SendGeneratorTimes(rig.state, kGen);
    StartGeneration(rig.state, kGen);

    const double generatorNs = IntervalNanoseconds(rig.state.pageClockPeriod(kGen), gen.intervalIndex);
    ASSERT_EQ(std::int64_t(generatorNs), rig.generator(kGen).cellIntervalNs()) << "host and instrument clocks agree";
    const int index = analyzerIntervalFor(rig, anaPage, generatorNs);
    cmbAnaIntervalChange(rig.state, anaPage, index);
    const double analyzerNs = IntervalNanoseconds(rig.state.pageClockPeriod(anaPage), index);
    const int ratio = int(std::lround(generatorNs / analyzerNs));
    ASSERT_NEAR(ratio * analyzerNs, generatorNs, 1e-6) << "an analyzer interval divides the generator's";
    for (int c = 0; c < kMaxChannels; ++c)
        ana.triggerText[std::size_t(1 + c)] = QStringLiteral("-");
    SendTriggerSettings(rig.state, anaPage);

    StartCapture(rig.state, anaPage);
    ASSERT_TRUE(rig.runUntilIdle(anaPage, 60000));
    ASSERT_TRUE(ana.hasData);
    EXPECT_TRUE(gen.running) << "連続 plays on after the capture";
    EXPECT_GT(rig.clock.timer(kTimCheckEnd).interval(), 0) << "the poll goes on for the generator";

    sim::SimAnalyzerModule* module = sim::simulatedAnalyzer(*rig.instrument, ana.PageModule);
    ASSERT_NE(module, nullptr);
    const sim::GroundTruth& truth = module->groundTruth();
    const int shown = ana.dataCount - (ana.dataCount > 32000 ? module->startupSamples() : 0);
    std::vector<std::uint64_t> captured(std::size_t(shown), 0);
    std::vector<bool> carried(std::size_t(shown), true);
    for (int j = 0; j < shown; ++j) {
        for (int c = 0; c < ana.channelCount; ++c)
            if (ana.sampleBits.level(c, j))
                captured[std::size_t(j)] |= std::uint64_t(1) << c;
        if (!truth.carried.empty())
            carried[std::size_t(j)] = truth.carried[std::size_t(j)] != 0;
    }
    std::vector<std::uint64_t> pattern(std::size_t(cells), 0);
    for (int n = 0; n < cells; ++n)
        pattern[std::size_t(n)] = rig.cellWord(kGen, n); // channels above the generator's stay L

    int found = -1;
    for (int phase = 0; phase < cells * ratio && found < 0; ++phase) {
        bool all = true;
        for (int j = 0; j < shown && all; ++j)
            all = !carried[std::size_t(j)]
                || captured[std::size_t(j)] == pattern[std::size_t(((phase + j) / ratio) % cells)];
        if (all)
            found = phase;
    }
    EXPECT_GE(found, 0) << "the capture is not the pattern at any phase (ratio " << ratio << ", " << cells
                        << " cells, " << shown << " samples)";

    StopGeneration(rig.state, kGen);
    EXPECT_TRUE(rig.runUntilIdle(kGen, 600000));
}

} // namespace

struct LoopBackCase {
    int type;
    const char* mode;
    int analyzerPage; // the analyzer page that samples the generator
    const char* name;
    friend void PrintTo(const LoopBackCase& c, std::ostream* os) { *os << c.name; }
};

class LoopBack : public ::testing::TestWithParam<LoopBackCase> {};

TEST_P(LoopBack, AnalyzerCapturesWhatTheGeneratorPlays)
{
    const LoopBackCase& c = GetParam();
    GeneratorRig rig({c.type, c.mode});
    ASSERT_EQ(rig.state.instrument.HardwareMode, QString::fromUtf8(c.mode));
    PageState& gen = rig.page(kGen);
    ASSERT_GT(rig.state.instrument.AnalyzerPageCount, c.analyzerPage);
    ASSERT_GE(rig.state.instrument.GeneratorPageCount, 1);
    drawTablePattern(rig);
    for (int n = 0; n < gen.GenDataCount; ++n) {
        std::uint32_t expected = 0;
        for (int ch = 0; ch < gen.channelCount; ++ch)
            expected |= std::uint32_t(tableLevel(ch, n)) << ch;
        ASSERT_EQ(rig.cellWord(kGen, n), expected) << "cell " << n + 1 << " as drawn";
    }
    PlayAndExpectCaptured(rig, c.analyzerPage);
}

// Every instrument type with a loop-back test mode, and the generator mode of type 13, whose
// configuration loops back too.
INSTANTIATE_TEST_SUITE_P(Modes, LoopBack,
                         ::testing::Values(LoopBackCase{1, "内部折返しテスト", 1, "type1"},
                                           LoopBackCase{2, "内部折返しテスト", 1, "type2"},
                                           LoopBackCase{4, "内部折返しテスト", 1, "type4"},
                                           LoopBackCase{5, "内部折返しテスト", 1, "type5"},
                                           LoopBackCase{6, "内部折返しテスト", 1, "type6"},
                                           LoopBackCase{7, "内部折返しテスト", 1, "type7"},
                                           LoopBackCase{8, "内部折返しテスト", 1, "type8"},
                                           LoopBackCase{9, "内部折返しテスト", 1, "type9"},
                                           LoopBackCase{10, "内部折返しテスト", 1, "type10"},
                                           LoopBackCase{11, "内部折返しテスト", 1, "type11"},
                                           LoopBackCase{12, "内部折返しテスト", 1, "type12"},
                                           LoopBackCase{13, "内部折返しテスト", 1, "type13"},
                                           LoopBackCase{13, "信号発生 16ch 1Kbit", 0, "type13_generator_mode"}),
                         [](const auto& p) { return std::string(p.param.name); });

// Outside a play the generator's outputs rest at L: a capture while it is idle shows none of the
// pattern.
TEST(LoopBackIdle, IdleGeneratorGivesLowInputs)
{
    GeneratorRig rig({11, "内部折返しテスト"});
    rig.fillPattern(kGen, rig.page(kGen).GenDataCount, scrambled);
    PageState& ana = rig.page(kAna);
    for (int c = 0; c < kMaxChannels; ++c)
        ana.triggerText[std::size_t(1 + c)] = QStringLiteral("-");
    SendTriggerSettings(rig.state, kAna);
    StartCapture(rig.state, kAna);
    ASSERT_TRUE(rig.runUntilIdle(kAna, 60000));
    ASSERT_TRUE(ana.hasData);
    for (int c = 0; c < ana.channelCount; ++c)
        for (int j = 0; j < ana.dataCount; j += 97)
            ASSERT_FALSE(ana.sampleBits.level(c, j)) << "channel " << c << " sample " << j;
}

// The whole path a user takes: strokes drawn with the cell view's mouse gestures and "1" give the
// pattern in the page, and that pattern is what the analyzer captures.
TEST(LoopBackDrawn, PatternDrawnWithTheEditOperationsIsCaptured)
{
    GeneratorRig rig({11, "内部折返しテスト"});
    PageState& gen = rig.page(kGen);
    const Stroke strokes[] = {{1, 1, 4}, {2, 3, 8}, {3, 2, 2}, {4, 5, 16}, {2, 12, 13}};
    drawStrokes(rig, strokes);
    for (int n = 1; n <= gen.GenDataCount; ++n) {
        std::uint32_t expected = 0;
        for (const Stroke& s : strokes)
            if (n >= s.first && n <= s.last)
                expected |= 1u << (s.channel - 1);
        ASSERT_EQ(rig.cellWord(kGen, n - 1), expected) << "cell " << n;
    }
    PlayAndExpectCaptured(rig);
}
