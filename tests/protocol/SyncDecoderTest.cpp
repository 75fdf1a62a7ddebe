// The synchronous bit-serial decoder on hand-made captures.

#include "ProtocolSettingsBuilder.h"
#include "SignalPage.h"

#include <gtest/gtest.h>

using namespace seiran;
using namespace seiran::test;

namespace {

// Clock, TX and RX are channels 0, 1 and 2. A bit lasts 2 * kHalf = 20 samples.
constexpr int kClock = 0;
constexpr int kTx = 1;
constexpr int kRx = 2;
constexpr int kHalf = 10;

// Bits clocked from sample 100: data set while the clock is low, a rising edge in each bit's middle.
// With `inverted` the clock is high in the first half of each bit and falls in its middle.
Wave clockedWave(const std::vector<int>& tx, const std::vector<int>& rx, int samples = 4000, bool inverted = false)
{
    // All channels start low, the default idle level.
    Wave w(samples);
    for (std::size_t i = 0; i < tx.size(); ++i) {
        // Bit i starts at sample 100 + 20i. For example, bit 2 starts at 140: its clock is high
        // from 150 to 159 and rises at 150, or, when inverted, is high from 140 to 149 and falls
        // at 150.
        const int at = 100 + int(i) * 2 * kHalf;
        w.put(kClock, inverted ? at : at + kHalf, kHalf, true);
        w.put(kTx, at, 2 * kHalf, tx[i] != 0);
        // RX bits beyond the end of the RX list stay low.
        if (i < rx.size())
            w.put(kRx, at, 2 * kHalf, rx[i] != 0);
    }
    return w;
}

SyncItems items(const char* order = "MSB", const char* edge = "Rise")
{
    SyncItems i;
    i.clock = QString::number(kClock);
    i.tx = QString::number(kTx);
    i.rx = QString::number(kRx);
    i.order = QString::fromUtf8(order);
    i.edge = QString::fromUtf8(edge);
    return i;
}

DecodeSettings hexPart(SyncItems i, const char* length = "8")
{
    DecodeSettings s = SyncSettings(i);
    AddPart(s, QString::fromUtf8(length), "", "T=,HEX,,黒", "", "R=,HEX,,赤");
    return s;
}

} // namespace

class SyncForms : public ::testing::TestWithParam<bool> {};

TEST_P(SyncForms, BitOrderAndClockEdge)
{
    // MSB first, 1000 0010 reads as 82, and LSB first it reads as 41. The inverted RX bits give 7D
    // and BE.
    const std::vector<int> bits = {1, 0, 0, 0, 0, 0, 1, 0};
    const std::vector<int> inverted = {0, 1, 1, 1, 1, 1, 0, 1};
    struct Case {
        const char* order;
        const char* edge;
        const char* tx;
        const char* rx;
    } cases[] = {
        {"LSB", "Rise", "T=41", "R=BE"},
        {"MSB", "Rise", "T=82", "R=7D"},
        {"LSB", "Fall", "T=41", "R=BE"},
        {"MSB", "Fall", "T=82", "R=7D"},
    };
    for (const Case& c : cases) {
        DecodeRig rig;
        const bool falling = std::string(c.edge) == "Fall";
        // The falling-edge cases get the inverted clock, so the edge used is still in the middle
        // of each bit. GetParam() chooses a record list (true) or bit planes (false).
        LoadPage(rig.pages->at(0), clockedWave(bits, inverted, 4000, falling), GetParam());
        EXPECT_TRUE(rig.run(hexPart(items(c.order, c.edge)))) << rig.log.lines().join('\n').toStdString();
        EXPECT_EQ(rig.texts(), QStringList({c.tx, c.rx})) << c.order << c.edge;
        ASSERT_EQ(rig.listing.lines.size(), 2u);
        // The second line takes the colour of the R format.
        EXPECT_EQ(rig.listing.lines[1].colour, 0xFF0000u);
    }
}

TEST_P(SyncForms, PartsCycleAndAnIncompleteLastPartIsNotPrinted)
{
    DecodeRig rig;
    // Eleven bits with the trigger at 50. The first part's first edge is at 110, which gives (110
    // - 50) * 100 nS = 6 uS. The parts take 3 + 2 + 3 + 2 bits, which leaves one bit over.
    LoadPage(rig.pages->at(0), clockedWave({1, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0}, {}), GetParam(), 16, 50);
    SyncItems i = items();
    i.rx.clear();
    i.range.time = QStringLiteral("絶対");
    DecodeSettings s = SyncSettings(i);
    AddPart(s, "3", "", "a=,HEX,,黒", "", "b=,HEX,,黒");
    AddPart(s, "2", "", "c=,DEC,,黒", "", "d=,DEC,,黒");
    EXPECT_TRUE(rig.run(s));
    // Bits 101 | 10 | 011 | 11 | (0): stamps at each part's first edge, 100 nS a sample, trigger at 50.
    EXPECT_EQ(rig.texts(), QStringList({"6uS a=5", "12uS c=2", "16uS a=3", "22uS c=3"}));
}

TEST_P(SyncForms, ARangeWithoutAnEdgeListsNothing)
{
    DecodeRig rig;
    PageState& page = rig.pages->at(0);
    LoadPage(page, clockedWave({1, 0, 1}, {}), GetParam());
    // Both cursors are past the last bit, which ends at sample 160, so the range holds no clock
    // edge.
    page.cursorA = 1000;
    page.cursorB = 1100;
    SyncItems i = items();
    i.range.start = QStringLiteral("カーソルA");
    i.range.end = QStringLiteral("カーソルB");
    EXPECT_TRUE(rig.run(hexPart(i))) << "a synchronous range may be shorter than 200 samples";
    EXPECT_TRUE(rig.texts().isEmpty());
    EXPECT_EQ(rig.log.lastLine(), kAnalysisDone);
}

TEST_P(SyncForms, ClockSettingMessages)
{
    struct Case {
        std::function<void(DecodeSettings&)> change;
        const char* message;
    } cases[] = {
        {[](DecodeSettings& s) { RemoveItem(s, "クロックCH"); }, "設定項目「クロックCH」が見つかりません。"},
        {[](DecodeSettings& s) { Item(s, "クロックCH").setting.clear(); }, "クロックCHが空白です。"},
        {[](DecodeSettings& s) { Item(s, "クロックCH").setting = "x"; }, "クロックCHの範囲は、0～15です。"},
        {[](DecodeSettings& s) { RemoveItem(s, "クロックエッジ"); }, "設定項目「クロックエッジ」が見つかりません。"},
        {[](DecodeSettings& s) { RemoveItem(s, "MSB/LSBファースト"); }, "設定項目「MSB/LSBファースト」が見つかりません。"},
        {[](DecodeSettings& s) { s.partItems[0].setting = "65"; }, "パート1 パート長の範囲は、1～64です。"},
    };
    // Each case breaks one setting. The run must fail, and the log must hold only that message
    // followed by the failure line.
    for (const Case& c : cases) {
        DecodeRig rig;
        LoadPage(rig.pages->at(0), clockedWave({1}, {}), GetParam());
        DecodeSettings s = hexPart(items());
        c.change(s);
        EXPECT_FALSE(rig.run(s));
        EXPECT_EQ(rig.log.lines(), QStringList({c.message, kAnalysisFailed}));
    }
}

TEST_P(SyncForms, TwoThousandEdgesAskFirstAndCancelPrintsNothing)
{
    DecodeRig rig;
    rig.answer = false;
    // 2000 clocked bits fill 100 + 80000 + 100 samples. The answer no is given to the one question
    // asked.
    LoadPage(rig.pages->at(0), clockedWave(std::vector<int>(2000, 1), {}, 100 + 2000 * 2 * kHalf + 100), GetParam());
    // A declined question still counts as a run that succeeded: nothing is listed and the log ends
    // with the done message.
    EXPECT_TRUE(rig.run(hexPart(items())));
    EXPECT_EQ(rig.questions, QStringList({kDisplayQuestion}));
    EXPECT_TRUE(rig.texts().isEmpty());
    EXPECT_EQ(rig.log.lastLine(), kAnalysisDone);
}

TEST_P(SyncForms, WithoutPartsBytesAreListedInHex)
{
    DecodeRig rig;
    // 0101 0101, read MSB first by default, is 55. Without parts, each byte is listed as "TX"
    // followed by its hex value.
    LoadPage(rig.pages->at(0), clockedWave({0, 1, 0, 1, 0, 1, 0, 1}, {}), GetParam());
    SyncItems i = items();
    i.rx.clear();
    EXPECT_TRUE(rig.run(SyncSettings(i)));
    EXPECT_EQ(rig.texts(), QStringList({"TX 55"}));
}

// The true parameter loads the page as a record list and is named "records".
INSTANTIATE_TEST_SUITE_P(Forms, SyncForms, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "records" : "planes"; });
