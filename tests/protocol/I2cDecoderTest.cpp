// The I2C decoder on hand-made captures: transfers, acknowledge bits and the error reports.

#include "ProtocolSettingsBuilder.h"
#include "SignalPage.h"

#include <gtest/gtest.h>

using namespace seiran;
using namespace seiran::test;

namespace {

// Channel numbers: items() passes them as the SCL and SDA settings, and bus() uses them as bit
// positions in the wave's idle value.
constexpr int kScl = 5;
constexpr int kSda = 6;
// One bit takes four quarters, 20 samples, as the hand-drawn bit below shows by advancing 4 * kQ.
constexpr int kQ = 5; // samples a quarter bit

// Joins the bit vectors in the order given, so several bytes can be handed to i2cBits as one
// sequence.
std::vector<int> concat(std::initializer_list<std::vector<int>> parts)
{
    std::vector<int> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Both lines idle high; `write` draws onto the wave from sample 100 and returns where it ended.
Wave bus(const std::function<int(Wave&, int)>& write, int samples = 6000)
{
    // (1 << 5) | (1 << 6) = 0x60 sets both bus channels, so SCL and SDA start high and the first
    // drawn edge is a real START or clock edge.
    Wave w(samples, (std::uint64_t(1) << kScl) | (std::uint64_t(1) << kSda));
    const int end = write(w, 100);
    // The bus goes back to high from where write ended, so each capture closes on an idle bus.
    w.put(kScl, end, samples, true);
    w.put(kSda, end, samples, true);
    return w;
}

int transfer(Wave& w, int at, const std::vector<int>& bits)
{
    at = w.i2cStart(kScl, kSda, at, kQ);
    at = w.i2cBits(kScl, kSda, at, kQ, bits);
    // Leaves 8 * kQ = 40 idle samples after the STOP, so the next START is a separate condition.
    return w.i2cStop(kScl, kSda, at, kQ) + 8 * kQ;
}

// Settings whose SCL and SDA channels are the texts "5" and "6".
I2cItems items()
{
    I2cItems i;
    i.scl = QString::number(kScl);
    i.sda = QString::number(kSda);
    return i;
}

} // namespace

// The bool goes to LoadPage. The instantiation calls true "records" and false "planes", and every
// test must pass in both forms.
class I2cForms : public ::testing::TestWithParam<bool> {};

TEST_P(I2cForms, TransfersWithAddressDirectionAndData)
{
    DecodeRig rig;
    std::vector<int> nine;
    for (int b = 1; b <= 9; ++b)
        nine = concat({nine, I2cByte(b)});
    LoadPage(rig.pages->at(0), bus([&](Wave& w, int at) {
                 // 0xA0 is address 0x50 with W in bit 0, and 0xA1 is the same address with R. 0x3E
                 // gives address 1F W.
                 at = transfer(w, at, concat({I2cByte(0xA0), I2cByte(0x12), I2cByte(0x34)}));
                 at = transfer(w, at, concat({I2cByte(0xA1), I2cByte(0x5A), I2cByte(0xC3, 1)}));
                 return transfer(w, at, concat({I2cByte(0x3E), nine}));
             }),
             GetParam(), 16, 100);
    I2cItems i = items();
    i.range.time = QStringLiteral("絶対");
    EXPECT_TRUE(rig.run(I2cSettings(i))) << rig.log.lines().join('\n').toStdString();
    const QStringList lines = rig.texts();
    // One listing line for each START..STOP transfer.
    ASSERT_EQ(lines.size(), 3);
    // START at the fall of SDA, one quarter after sample 100; trigger at 100, 100 nS a sample.
    EXPECT_EQ(lines[0], "500nS Address=50 W Data=12 34");
    // Only the endings are checked, because the time prefix of later lines depends on where each
    // transfer falls.
    EXPECT_TRUE(lines[1].endsWith("Address=50 R Data=5A C3")) << lines[1].toStdString();
    EXPECT_TRUE(lines[2].endsWith("Address=1F W Data=01 02 03 04 05 06 07 08 Data=09")) << lines[2].toStdString();
    EXPECT_TRUE(rig.redLines().isEmpty());
}

// In every case the run still succeeds. The single red line is the last listing line, and nothing
// after the broken transfer is decoded.
TEST_P(I2cForms, BrokenTransfersAreRedLinesAndEndTheDecoding)
{
    struct Case {
        const char* name;
        std::function<int(Wave&, int)> write;
        const char* red; // nullptr: no red line
        const char* first; // the line printed before, if any
    } cases[] = {
        {"repeated start: the pulses to the STOP are not a multiple of 9",
         [](Wave& w, int at) {
             // Two whole bytes on each side of the repeated START. The expected report is still
             // the not-a-multiple-of-9 error, and no line is listed before it.
             at = w.i2cStart(kScl, kSda, at, kQ);
             at = w.i2cBits(kScl, kSda, at, kQ, concat({I2cByte(0xA0), I2cByte(0x00)}));
             at = w.i2cRepeatedStart(kScl, kSda, at, kQ);
             at = w.i2cBits(kScl, kSda, at, kQ, concat({I2cByte(0xA1), I2cByte(0x77, 1)}));
             return w.i2cStop(kScl, kSda, at, kQ);
         },
         "I2Cエラー　STARTとSTOPの間のSCLのパルスの数が9の倍数ではありません。", nullptr},
        {"stop inside a byte",
         [](Wave& w, int at) {
             at = transfer(w, at, concat({I2cByte(0xA0), I2cByte(0x11)}));
             at = w.i2cStart(kScl, kSda, at, kQ);
             // A complete first transfer, then 18 + 4 = 22 pulses. 22 mod 9 is 4, so the first
             // line is listed and the second transfer is reported.
             at = w.i2cBits(kScl, kSda, at, kQ, concat({I2cByte(0xA0), {1, 0, 1, 0}}));
             return w.i2cStop(kScl, kSda, at, kQ);
         },
         "I2Cエラー　STARTとSTOPの間のSCLのパルスの数が9の倍数ではありません。", "Address=50 W Data=11"},
        {"too few pulses",
         [](Wave& w, int at) {
             at = transfer(w, at, concat({I2cByte(0xA0), I2cByte(0x11)}));
             at = w.i2cStart(kScl, kSda, at, kQ);
             // Only three pulses between START and STOP.
             at = w.i2cBits(kScl, kSda, at, kQ, {1, 0, 1});
             return w.i2cStop(kScl, kSda, at, kQ);
         },
         "I2Cエラー　STARTとSTOPの間のSCLのパルスの数が9未満です。", "Address=50 W Data=11"},
        {"SDA rising while SCL is high is a STOP inside the byte",
         [](Wave& w, int at) {
             at = w.i2cStart(kScl, kSda, at, kQ);
             at = w.i2cBits(kScl, kSda, at, kQ, {1, 0, 1, 0});
             // Bit 5: SDA low, then up while SCL is high.
             w.put(kSda, at, 4 * kQ, false);
             // SCL is high from at + kQ to at + 3 * kQ, and SDA rises at at + 2 * kQ inside that
             // pulse. That makes a STOP after the fifth pulse, so fewer than nine pulses are
             // counted.
             w.put(kScl, at + kQ, 2 * kQ, true);
             w.put(kSda, at + 2 * kQ, kQ, true);
             at += 4 * kQ;
             // The bits after the early STOP do not add a second red line.
             at = w.i2cBits(kScl, kSda, at, kQ, concat({{0, 0, 0}, I2cByte(0x22)}));
             return w.i2cStop(kScl, kSda, at, kQ);
         },
         "I2Cエラー　STARTとSTOPの間のSCLのパルスの数が9未満です。", nullptr},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case keeps logs and listings from carrying over.
        DecodeRig rig;
        LoadPage(rig.pages->at(0), bus(c.write), GetParam());
        EXPECT_TRUE(rig.run(I2cSettings(items()))) << c.name << " ends with 解析が終わりました。";
        const QStringList lines = rig.texts();
        ASSERT_EQ(rig.redLines().size(), 1) << c.name << ": " << lines.join('\n').toStdString();
        // The red line is the message with one leading space.
        EXPECT_EQ(rig.redLines()[0], QString(u' ') + QString::fromUtf8(c.red)) << c.name;
        EXPECT_EQ(lines.last(), rig.redLines()[0]) << c.name;
        if (c.first) {
            EXPECT_EQ(lines.first(), QString::fromUtf8(c.first)) << c.name;
        }
    }
}

// Here the log holds just the message and kAnalysisDone, nothing is listed, and run still returns
// true.
TEST_P(I2cForms, MissingConditionsAreLoggedWithoutFailing)
{
    struct Case {
        const char* name;
        std::function<int(Wave&, int)> write;
        const char* message;
    } cases[] = {
        {"no clock", [](Wave&, int at) { return at; }, "I2Cエラー　クロックパルスが見つかりません（9個未満）。"},
        {"no START",
         [](Wave& w, int at) { return w.i2cBits(kScl, kSda, at, kQ, concat({I2cByte(1), I2cByte(2)})); },
         "I2Cエラー　STARTが見つかりません。"},
        {"no STOP",
         [](Wave& w, int at) {
             at = w.i2cStart(kScl, kSda, at, kQ);
             at = w.i2cBits(kScl, kSda, at, kQ, concat({I2cByte(0xA0), I2cByte(2)}));
             // SDA is held low past the last bit, so it never rises while SCL is high.
             w.put(kSda, at, 6000, false);
             return at + 6000;
         },
         "I2Cエラー　STOPが見つかりません。"},
    };
    for (const Case& c : cases) {
        DecodeRig rig;
        LoadPage(rig.pages->at(0), bus(c.write), GetParam());
        EXPECT_TRUE(rig.run(I2cSettings(items()))) << c.name;
        EXPECT_EQ(rig.log.lines(), QStringList({c.message, kAnalysisDone})) << c.name;
        EXPECT_TRUE(rig.texts().isEmpty()) << c.name;
    }
}

// Each broken setting makes run fail, and the log holds that setting's message followed by
// kAnalysisFailed.
TEST_P(I2cForms, RequiredChannels)
{
    struct Case {
        std::function<void(DecodeSettings&)> change;
        const char* message;
    } cases[] = {
        {[](DecodeSettings& s) { RemoveItem(s, "SCL CH"); }, "設定項目「SCL CH」が見つかりません。"},
        {[](DecodeSettings& s) { Item(s, "SCL CH").setting.clear(); }, "SCL CHが空白です。"},
        {[](DecodeSettings& s) { RemoveItem(s, "SDA CH"); }, "設定項目「SDA CH」が見つかりません。"},
        {[](DecodeSettings& s) { Item(s, "SDA CH").setting.clear(); }, "SDA CHが空白です。"},
        {[](DecodeSettings& s) { Item(s, "SDA CH").setting = "16"; }, "SDA CHの範囲は、0～15です。"},
        {[](DecodeSettings& s) { RemoveItem(s, "解析開始点"); }, "設定項目「解析開始点」が見つかりません。"},
    };
    for (const Case& c : cases) {
        DecodeRig rig;
        // An idle bus is enough, since each case fails on its settings.
        LoadPage(rig.pages->at(0), bus([](Wave&, int at) { return at; }), GetParam());
        DecodeSettings s = I2cSettings(items());
        c.change(s);
        EXPECT_FALSE(rig.run(s));
        EXPECT_EQ(rig.log.lines(), QStringList({c.message, kAnalysisFailed}));
    }
}

// Names the two instantiations "records" (true) and "planes" (false) in test output.
INSTANTIATE_TEST_SUITE_P(Forms, I2cForms, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "records" : "planes"; });
