// The asynchronous decoder on hand-made captures, on bit planes and on record lists alike.

#include "ProtocolSettingsBuilder.h"
#include "SignalPage.h"

#include <gtest/gtest.h>

using namespace seiran;
using namespace seiran::test;

namespace {

// TX and RX are bit numbers within each sample word. uartWave sets both bits in the starting value
// (0x90), so both lines idle high.
constexpr int kTx = 4;
constexpr int kRx = 7;
// This is the bit width in samples. At 100 nS a sample, which the time test below states, 40
// samples is the 4 μS bit interval the decoder is expected to log.
constexpr int kWidth = 40;

// Each character passes through std::uint8_t, so bytes above 0x7F become 128..255 rather than
// negative ints. An empty text gives an empty list.
std::vector<int> bytesOf(const char* text)
{
    std::vector<int> out;
    for (const char* c = text; *c; ++c)
        out.push_back(std::uint8_t(*c));
    return out;
}

// A TX line idle high with `bytes` sent from sample 300, and RX idle high.
Wave uartWave(const std::vector<int>& bytes, int dataBits = 8, char parity = 'N', int stopBits = 1, int samples = 12000)
{
    // Only the idle levels are set here. Wave::uart then draws frames on the TX bit alone, and
    // with the defaults one character takes 10 bits, or 400 samples.
    Wave w(samples, (std::uint64_t(1) << kTx) | (std::uint64_t(1) << kRx));
    w.uart(kTx, 300, kWidth, bytes, dataBits, parity, stopBits);
    return w;
}

// Only the TX channel is filled in, as its number. RX keeps the AsyncItems default, and the tests
// that decode RX set it themselves.
AsyncItems txItems()
{
    AsyncItems items;
    items.tx = QString::number(kTx);
    return items;
}

// One part of 16 characters printed as text.
DecodeSettings withTextPart(DecodeSettings s, const char* display = "TX:,ASCll,,青")
{
    // A part length of 16 groups up to 16 characters on one listing line. The many-characters test
    // relies on this when it counts its lines.
    AddPart(s, "16", "", QString::fromUtf8(display), "", "RX:,ASCll,,緑");
    return s;
}

} // namespace

// The bool goes to LoadPage as its form argument. True loads the capture as record lists and false
// as bit planes, which matches the instance names at the end of the file.
class AsyncForms : public ::testing::TestWithParam<bool> {};

TEST_P(AsyncForms, DecodesCharactersWithDetectedOrGivenWidth)
{
    // Each case builds its wave with one frame form and decodes it with settings that name the
    // same form in the settings' own words. The 1.5-stop-bit case sends two stop bits because
    // Wave::uart takes a whole count, so the line is still high where a 1.5-bit stop ends.
    struct Case {
        const char* name;
        int dataBits;
        char parity;
        int stopBits;
        const char* baud;
        const char* width;
        const char* parityText;
        const char* stopText;
    } cases[] = {
        {"auto 8N1", 8, 'N', 1, "AUTO", "", "なし", "1"},
        {"given 8N1", 8, 'N', 1, "ビット幅指定", "40", "なし", "1"},
        {"even parity", 8, 'E', 1, "AUTO", "", "偶数", "1"},
        {"odd parity, two stop bits", 8, 'O', 2, "AUTO", "", "奇数", "2"},
        {"1.5 stop bits", 8, 'N', 2, "AUTO", "", "なし", "1.5"},
        {"seven data bits", 7, 'N', 1, "AUTO", "", "なし", "1"},
    };
    for (const Case& c : cases) {
        DecodeRig rig;
        LoadPage(rig.pages->at(0), uartWave(bytesOf("Hello, 0x41!"), c.dataBits, c.parity, c.stopBits), GetParam());
        AsyncItems items = txItems();
        items.baud = QString::fromUtf8(c.baud);
        // Only the ビット幅指定 case fills in the width. Its "40" equals kWidth, so the given and
        // detected widths must print the same text.
        items.width = QString::fromUtf8(c.width);
        items.dataBits = QString::number(c.dataBits);
        items.parity = QString::fromUtf8(c.parityText);
        items.stopBits = QString::fromUtf8(c.stopText);
        EXPECT_TRUE(rig.run(withTextPart(AsyncSettings(items)))) << c.name << rig.log.lines().join('\n').toStdString();
        EXPECT_EQ(rig.texts(), QStringList({"TX:Hello, 0x41!"})) << c.name;
        EXPECT_TRUE(rig.log.lines().contains("ビット間隔=4μS")) << c.name;
        EXPECT_EQ(rig.log.lastLine(), kAnalysisDone);
        ASSERT_FALSE(rig.listing.lines.empty());
        EXPECT_EQ(rig.listing.lines[0].colour, 0x0000FFu);
    }
}

TEST_P(AsyncForms, ParityAndFramingErrorsAreRedLinesAndFailTheAnalysis)
{
    // Odd parity sent, even parity expected: every character with... one of them fails.
    DecodeRig rig;
    // With the trigger at sample 0, absolute times count from the start of the capture, so a
    // sample number divided by 10 is its time in μS.
    rig.pages->at(0).triggerPosition = 0;
    LoadPage(rig.pages->at(0), uartWave({0x41, 0x43}, 8, 'O'), GetParam());
    AsyncItems items = txItems();
    items.parity = QStringLiteral("偶数");
    items.range.time = QStringLiteral("絶対");
    EXPECT_FALSE(rig.run(withTextPart(AsyncSettings(items))));
    // 0x41 with odd parity: parity bit 1, sampled at the centre of bit 9 of the frame.
    const int q0 = 300 + kWidth / 2 + 9 * kWidth;
    // Odd parity never passes an even check, so both characters are flagged. In 0x41's frame from
    // 300, bit 0 is the start bit, bits 1-8 are data and bit 9 is parity, so q0 = 300 + 360 + 20 =
    // 680, or 68 μS. An 8O1 frame is 11 bits (440 samples), which puts 0x43's parity centre at
    // 1120, or 112 μS.
    const int q1 = q0 + 10 * kWidth + kWidth;
    EXPECT_EQ(rig.redLines(), QStringList({QStringLiteral("%1uS CH=4のパリティエラー").arg(q0 / 10.0),
                                           QStringLiteral("%1uS CH=4のパリティエラー").arg(q1 / 10.0)}));
    EXPECT_EQ(rig.texts().size(), 2) << "no characters are printed after an error";
    EXPECT_EQ(rig.log.lastLine(), kAnalysisFailed);

    // A stop bit held low on TX: framing error; RX, which holds good characters, is not decoded.
    DecodeRig framing;
    Wave w = uartWave({0x55});
    // In an 8N1 frame starting at 300 the stop bit is bit 9, covering samples 660 to 700. Driving
    // it low makes the framing error.
    w.put(kTx, 300 + 9 * kWidth, kWidth, false);
    // RX carries a good "ok" from sample 2000, after the TX fault. Its absence from the output
    // therefore shows that decoding stopped, not that RX failed.
    w.uart(kRx, 2000, kWidth, bytesOf("ok"));
    LoadPage(framing.pages->at(0), w, GetParam());
    AsyncItems both = txItems();
    both.rx = QString::number(kRx);
    EXPECT_FALSE(framing.run(withTextPart(AsyncSettings(both))));
    ASSERT_EQ(framing.redLines().size(), 1);
    EXPECT_TRUE(framing.redLines()[0].endsWith("CH=4のフレーミングエラー"));
    EXPECT_EQ(framing.texts().size(), 1);
    EXPECT_EQ(framing.log.lastLine(), kAnalysisFailed);
}

TEST_P(AsyncForms, ABreakInTheMiddleOfACharacterIsAFramingError)
{
    DecodeRig rig;
    Wave w = uartWave(bytesOf("AB"));
    // The line drops in the middle of 'B' and stays low for 30 bit times, then recovers and sends 'C'.
    const int breakAt = 300 + 10 * kWidth + 4 * kWidth;
    // 'A' fills samples 300-700, so 'B' starts at 700 and the break at 860 falls on its bit 4. The
    // line stays low until 2060, and 'C' starts at 2460 after 10 idle bit times. The whole break
    // must produce exactly one red line.
    w.put(kTx, breakAt, 30 * kWidth, false);
    w.uart(kTx, breakAt + 40 * kWidth, kWidth, bytesOf("C"));
    LoadPage(rig.pages->at(0), w, GetParam());
    AsyncItems items = txItems();
    items.baud = QStringLiteral("ビット幅指定");
    items.width = QStringLiteral("40");
    EXPECT_FALSE(rig.run(withTextPart(AsyncSettings(items))));
    ASSERT_EQ(rig.redLines().size(), 1) << rig.texts().join('\n').toStdString();
    EXPECT_EQ(rig.redLines()[0], "CH=4のフレーミングエラー");
}

TEST_P(AsyncForms, TxAndRxPrintTxGroupsFirstWithTheTimeOfTheirFirstCharacter)
{
    DecodeRig rig;
    Wave w = uartWave(bytesOf("abc"));
    w.uart(kRx, 200, kWidth, bytesOf("XY"));
    // The trigger is at sample 100, and the comment below gives 100 nS a sample.
    LoadPage(rig.pages->at(0), w, GetParam(), 16, 100);
    AsyncItems items = txItems();
    items.rx = QString::number(kRx);
    items.range.time = QStringLiteral("絶対");
    DecodeSettings s = AsyncSettings(items);
    AddPart(s, "2", "", "T=,ASCll,,黒", "", "R=,HEX,SP,赤");
    AddPart(s, "1", "", "t=,DEC,,黒", "", "r=,DEC,,赤");
    // TX 'a' starts at 300, so (300 - 100) × 0.1 = 20 μS, and the part length of 2 groups "ab".
    // 'c' starts at 300 + 2 × 400 = 1100, which is 100 μS, and prints as 99 in decimal. RX 'X'
    // starts at 200, giving 10 μS and hex 58 59. RX comes earlier in time, yet it is listed after
    // every TX group.
    EXPECT_TRUE(rig.run(s));
    // Times from the trigger at sample 100, 100 nS a sample; each group stamped at its first start bit.
    EXPECT_EQ(rig.texts(), QStringList({"20uS T=ab", "100uS t=99", "10uS R=58 59"}));
}

TEST_P(AsyncForms, RelativeTimesCountFromThePreviousStamp)
{
    DecodeRig rig;
    LoadPage(rig.pages->at(0), uartWave(bytesOf("ab")), GetParam());
    AsyncItems items = txItems();
    items.range.time = QStringLiteral("相対");
    DecodeSettings s = AsyncSettings(items);
    AddPart(s, "1", "", "T=,ASCll,,黒", "", "R=,ASCll,,黒");
    EXPECT_TRUE(rig.run(s));
    // 'a' has no earlier stamp, so it shows 0nS. 'b' starts 400 samples later, which is 40 μS.
    EXPECT_EQ(rig.texts(), QStringList({"0nS T=a", "40uS T=b"}));
}

TEST_P(AsyncForms, RangeAndSettingMessages)
{
    struct Case {
        const char* name;
        // change edits the settings, the page or the rig before the run. message is the log line
        // the run must produce.
        std::function<void(DecodeSettings&, PageState&, DecodeRig&)> change;
        const char* message;
    } cases[] = {
        {"cursor B to cursor A", [](DecodeSettings& s, PageState& p, DecodeRig&) {
             // Starting at B (5000) puts the start to the right of the end at A (1000).
             p.cursorA = 1000; p.cursorB = 5000;
             Item(s, "解析開始点").setting = "カーソルB"; Item(s, "解析終了点").setting = "カーソルA"; },
         "解析終了点が解析開始点より左端にあるため解析できません。"},
        {"less than 200 samples", [](DecodeSettings& s, PageState& p, DecodeRig&) {
             // 1150 - 1000 = 150 samples, which is under the 200 required.
             p.cursorC = 1000; p.cursorD = 1150;
             Item(s, "解析開始点").setting = "カーソルC"; Item(s, "解析終了点").setting = "カーソルD"; },
         "解析終了点を解析開始点+200クロックの位置より右にしてください。"},
        {"start at the right end", [](DecodeSettings& s, PageState& p, DecodeRig&) {
             // Sample 20000 lies beyond the 12000-sample capture.
             p.cursorA = 20000; Item(s, "解析開始点").setting = "カーソルA"; },
         "解析開始点が右端にあるため解析できません。"},
        {"missing TX row", [](DecodeSettings& s, PageState&, DecodeRig&) { RemoveItem(s, "送信CH"); },
         "設定項目「送信CH」が見つかりません。"},
        {"missing type row", [](DecodeSettings& s, PageState&, DecodeRig&) { RemoveItem(s, "通信方式"); },
         "設定項目「通信方式」が見つかりません。"},
        {"missing stop row", [](DecodeSettings& s, PageState&, DecodeRig&) { RemoveItem(s, "ストップビット長"); },
         "設定項目「ストップビット長」が見つかりません。"},
        {"missing time row", [](DecodeSettings& s, PageState&, DecodeRig&) { RemoveItem(s, "時間表示"); },
         "設定項目「時間表示」が見つかりません。"},
        {"both channels empty", [](DecodeSettings& s, PageState&, DecodeRig&) {
             Item(s, "送信CH").setting.clear(); Item(s, "受信CH").setting.clear(); },
         "送信CHおよび受信CHが両方とも空白です。"},
        {"channel 16 from 0", [](DecodeSettings& s, PageState&, DecodeRig&) { Item(s, "送信CH").setting = "16"; },
         "送信CHの範囲は、0～15です。"},
        {"channel 0 from 1", [](DecodeSettings& s, PageState&, DecodeRig& r) {
             // Origin 1 moves the allowed range to 1-16, so 0 falls outside. With origin 0 the
             // range is 0-15, as the previous case shows.
             r.env.channelOrigin = 1; Item(s, "受信CH").setting = "0"; },
         "受信CHの範囲は、1～16です。"},
        {"page 5", [](DecodeSettings& s, PageState&, DecodeRig&) { Item(s, "ロジアナNo").setting = "5"; },
         "ロジアナNoの範囲は、1～4です。"},
        {"unknown type", [](DecodeSettings& s, PageState&, DecodeRig&) { Item(s, "通信方式").setting = "SPI"; },
         "通信方式は、同期シリアル(Bit単位)、非同期シリアルまたはI2Cです。"},
        {"empty width", [](DecodeSettings& s, PageState&, DecodeRig&) { Item(s, "ボーレート").setting = "ビット幅指定"; },
         "ビット幅指定の値欄が空白です。"},
        {"width not a number", [](DecodeSettings& s, PageState&, DecodeRig&) {
             Item(s, "ボーレート").setting = "ビット幅指定"; Item(s, "ボーレート").memo = "1e3"; },
         "ビット幅指定の値欄には数字(半角)を入れてください。"},
        {"no edge for AUTO", [](DecodeSettings&, PageState& p, DecodeRig&) {
             // With every bit high there is no edge on any line. p.compressed keeps the form the
             // page was loaded in.
             LoadPage(p, Wave(12000, ~std::uint64_t(0)), p.compressed); },
         "エッジが1つ以下のため、ボーレートの自動検出ができません。"},
    };
    for (const Case& c : cases) {
        DecodeRig rig;
        PageState& page = rig.pages->at(0);
        LoadPage(page, uartWave(bytesOf("x")), GetParam());
        AsyncItems items = txItems();
        items.rx = QString::number(kRx);
        DecodeSettings s = withTextPart(AsyncSettings(items));
        c.change(s, page, rig);
        EXPECT_FALSE(rig.run(s)) << c.name;
        EXPECT_TRUE(rig.log.lines().contains(QString::fromUtf8(c.message)))
            << c.name << ": " << rig.log.lines().join('\n').toStdString();
        // For these two messages the test does not require the failure line to be the last log
        // line.
        if (QString::fromUtf8(c.message) != "通信方式は、同期シリアル(Bit単位)、非同期シリアルまたはI2Cです。"
            && QString::fromUtf8(c.message) != "設定項目「通信方式」が見つかりません。") {
            EXPECT_EQ(rig.log.lastLine(), kAnalysisFailed) << c.name;
        }
    }
}

TEST_P(AsyncForms, BitWidthDetectionRefusesNarrowAndWidePulses)
{
    DecodeRig narrow;
    Wave w = uartWave(bytesOf("U"));
    // The 19-sample low pulse (1.9 μS) is narrower than the 40-sample bits. The logged interval
    // shows that detection takes it as the bit width.
    w.put(kTx, 6000, 19, false);
    LoadPage(narrow.pages->at(0), w, GetParam());
    EXPECT_FALSE(narrow.run(withTextPart(AsyncSettings(txItems()))));
    EXPECT_TRUE(narrow.log.lines().contains("ビットの間隔が狭過ぎます。"));
    EXPECT_TRUE(narrow.log.lines().contains("ビット間隔=1.9μS"));

    DecodeRig wide;
    Wave one(12000, ~std::uint64_t(0));
    // One low pulse gives two edges, which is enough for AUTO to try. Its 3000 samples (300 μS)
    // are then refused as too wide.
    one.put(kTx, 1000, 3000, false);
    LoadPage(wide.pages->at(0), one, GetParam());
    EXPECT_FALSE(wide.run(withTextPart(AsyncSettings(txItems()))));
    EXPECT_TRUE(wide.log.lines().contains("ビットの間隔が広過ぎます。"));
}

TEST_P(AsyncForms, ARangeWithoutAStartBitDecodesNothing)
{
    DecodeRig rig;
    PageState& page = rig.pages->at(0);
    LoadPage(page, uartWave(bytesOf("abc")), GetParam());
    // "abc" ends by 300 + 3 × 400 = 1500, so from cursor A at 3000 TX stays idle high and no start
    // bit appears. The run still succeeds, and because the width is given, the result does not
    // rest on AUTO detection.
    page.cursorA = 3000;
    AsyncItems items = txItems();
    items.baud = QStringLiteral("ビット幅指定");
    items.width = QStringLiteral("40");
    items.range.start = QStringLiteral("カーソルA");
    EXPECT_TRUE(rig.run(withTextPart(AsyncSettings(items))));
    EXPECT_TRUE(rig.texts().isEmpty());
    // Record lists say so; bit planes end the channel silently.
    EXPECT_EQ(rig.log.lines().contains("CH=4でスタートビットが見つかりません。"), GetParam());
    EXPECT_EQ(rig.log.lastLine(), kAnalysisDone);
}

TEST_P(AsyncForms, ManyCharactersAskBeforePrinting)
{
    std::vector<int> bytes(501, 'z');
    for (const bool answer : {false, true}) {
        DecodeRig rig;
        rig.answer = answer;
        // The capture is sized to fit all the frames: 300 + 501 × 400 + 1000 = 201700 samples.
        LoadPage(rig.pages->at(0), uartWave(bytes, 8, 'N', 1, 300 + 501 * 10 * kWidth + 1000), GetParam());
        EXPECT_TRUE(rig.run(withTextPart(AsyncSettings(txItems()))));
        EXPECT_EQ(rig.questions, QStringList({kDisplayQuestion}));
        // At 16 characters a part, 501 characters make 31 full lines and one line of 5, for 32 in
        // all. Answering no prints nothing, yet the analysis still ends as done.
        EXPECT_EQ(rig.listing.lines.size(), answer ? 32u : 0u);
        EXPECT_EQ(rig.log.lastLine(), kAnalysisDone);
    }
}

TEST_P(AsyncForms, AnEmptyLineSeparatesANewAnalysisFromEarlierResults)
{
    DecodeRig rig;
    LoadPage(rig.pages->at(0), uartWave(bytesOf("hi")), GetParam());
    const DecodeSettings s = withTextPart(AsyncSettings(txItems()));
    ASSERT_TRUE(rig.run(s));
    ASSERT_TRUE(rig.run(s));
    // The second run's output follows an empty line, and the first run's text stays in place.
    EXPECT_EQ(rig.texts(), QStringList({"TX:hi", "", "TX:hi"}));
}

INSTANTIATE_TEST_SUITE_P(Forms, AsyncForms, ::testing::Bool(),
                         [](const auto& param) { return param.param ? "records" : "planes"; });

TEST(AsyncWidthSnap, OlderInstrumentsSnapMeasuredWidthsOnBitPlanes)
{
    for (const bool compressed : {false, true}) {
        DecodeRig rig;
        rig.env.deviceType = 1;
        rig.interval = QStringLiteral("200nS");
        Wave w(12000, std::uint64_t(1) << kTx);
        // 41-sample bits at 200 nS are 8.2 μS. The record form reports exactly that, while bit
        // planes report 8.6 μS (43 samples). Only the logged interval is checked here, not the
        // run's result.
        w.uart(kTx, 300, 41, {0x55});
        LoadPage(rig.pages->at(0), w, compressed);
        rig.run(withTextPart(AsyncSettings(txItems())));
        EXPECT_TRUE(rig.log.lines().contains(compressed ? "ビット間隔=8.2μS" : "ビット間隔=8.6μS"))
            << rig.log.lines().join('\n').toStdString();
    }
}
