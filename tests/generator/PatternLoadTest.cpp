// Every way a pattern reaches the instrument, checked against the frames the simulated instrument
// received and the pattern memory it ended with.

#include "GeneratorRig.h"

#include "CommandCodes.h"
#include "core/Timers.h"
#include "generator/GeneratorRun.h"
#include "generator/PatternLoad.h"
#include "view/Pages.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace seiran;
using namespace seiran::gentest;

namespace {

constexpr int kGen = 4; // the first generator page

// A pattern with no period shorter than the memory, different on every channel.
bool scrambled(int channel, int cell)
{
    const std::uint32_t x = std::uint32_t(cell) * 2654435761u + std::uint32_t(channel) * 40503u;
    return ((x >> 13) ^ (x >> 7) ^ std::uint32_t(channel)) & 1u;
}

void expectSimHoldsPattern(GeneratorRig& rig, int cells)
{
    sim::SimGeneratorModule& g = rig.generator(kGen);
    int wrong = 0;
    for (int n = 0; n < cells && wrong < 5; ++n) {
        if (g.pattern()[std::size_t(n)] != rig.cellWord(kGen, n)) {
            ADD_FAILURE() << "cell " << n << ": instrument " << g.pattern()[std::size_t(n)] << ", page "
                          << rig.cellWord(kGen, n);
            ++wrong;
        }
    }
}

QStringList linesWith(const GeneratorRig& rig, const QString& part)
{
    return rig.state.log.lines().filter(part);
}

} // namespace

TEST(PackCellWords, PlacesCellsChannelCountBitsApart)
{
    // Two cells a word: 8 channels fill bits 0-15, 16 channels all 32 bits.
    const std::array<std::uint32_t, 4> cells{0x5A, 0xC3, 0xFFFF, 0x8001};
    std::array<std::uint32_t, 2> eight{};
    PackCellWords(cells, 8, 2, eight);
    EXPECT_EQ(eight[0], 0xC35Au);
    EXPECT_EQ(eight[1], 0x01FFu); // bits of the cells above channel 8 do not spill
    std::array<std::uint32_t, 2> sixteen{};
    PackCellWords(cells, 16, 2, sixteen);
    EXPECT_EQ(sixteen[0], 0x00C3005Au);
    EXPECT_EQ(sixteen[1], 0x8001FFFFu);
    // Four cells a word for 8 channels.
    std::array<std::uint32_t, 1> four{};
    PackCellWords(cells, 8, 4, four);
    EXPECT_EQ(four[0], 0x01FFC35Au);
}

TEST(GatherCellWords, ReadsTheRightCellsAcrossWordBoundaries)
{
    PageState page;
    page.channelCount = 16;
    for (int n = 0; n < 300; ++n)
        for (int c = 0; c < 20; ++c)
            page.sampleBits.set(c, n, scrambled(c, n));
    std::array<std::uint32_t, 100> words{};
    GatherCellWords(page, 50, words); // starts inside a 64-bit word and crosses two
    for (int i = 0; i < 100; ++i) {
        std::uint32_t expected = 0;
        for (int c = 0; c < 16; ++c)
            expected |= std::uint32_t(scrambled(c, 50 + i)) << c;
        ASSERT_EQ(words[std::size_t(i)], expected) << "cell " << 50 + i;
    }
}

// USB on a newer instrument: one 0xA2 a cell, or 0xAB with 16 entries where the instrument offers
// the alternative transfer; a 16-channel mask uses bits 0 to 15 and nothing above.
TEST(PatternLoad, NewerUsbSendsOneEntryACellOrSixteen)
{
    struct Case {
        bool alt;
        int code;
        int frames;
        int bytes;
    };
    for (const Case c : {Case{false, cmd::kGenPatternEntry, 1024, 8}, Case{true, cmd::kGenSixteenEntries, 64, 128}}) {
        SCOPED_TRACE(c.alt ? "0xAB" : "0xA2");
        GeneratorRig rig({11, nullptr, -1, c.alt});
        ASSERT_EQ(rig.page(kGen).channelCount, 16);
        ASSERT_EQ(rig.page(kGen).GenDataCount, 1024);
        rig.fillPattern(kGen, 1024, scrambled);
        StartGeneration(rig.state, kGen);

        const auto frames = rig.frames(kGen, c.code);
        ASSERT_EQ(int(frames.size()), c.frames);
        int cell = 0;
        for (const sim::SimRecord& f : frames) {
            ASSERT_EQ(int(f.params.size()) * 4, c.bytes);
            for (std::size_t e = 0; e < f.params.size(); e += 2, ++cell) {
                EXPECT_EQ(f.params[e] & ~0xFFFFu, 0u) << "a mask bit above channel 16, cell " << cell;
                EXPECT_EQ(f.params[e], rig.cellWord(kGen, cell));
                EXPECT_EQ(f.params[e + 1], 0u);
            }
        }
        expectSimHoldsPattern(rig, 1024);
        EXPECT_EQ(rig.generator(kGen).loadedCells(), 1024);
        EXPECT_EQ(linesWith(rig, QStringLiteral("信号発生１ データ転送中です。")).size(), 1);
    }
}

// The remote link: 32 cells go as one 0xA9 of 256 bytes, 256 cells as two of 1024 (older and
// newer instruments alike); the server
// cuts them into single entries and the instrument ends with the pattern.
TEST(PatternLoad, RemoteSendsEntryBlocks)
{
    struct Case {
        int type;
        int cells;
        int blocks;
        int bytes;
    };
    for (const Case c : {Case{1, 32, 1, 256}, Case{1, 256, 2, 1024}, Case{11, 1024, 8, 1024}}) {
        SCOPED_TRACE(c.cells);
        GeneratorRig rig({c.type});
        ASSERT_GE(rig.page(kGen).dataCount, c.cells);
        rig.page(kGen).GenDataCount = c.cells;
        rig.fillPattern(kGen, c.cells, scrambled);
        rig.goRemote();
        SendGeneratorDataCount(rig.state, kGen);
        StartGeneration(rig.state, kGen);

        const auto blocks = rig.relay->sent(cmd::kGenEntriesRemote);
        ASSERT_EQ(int(blocks.size()), c.blocks);
        for (const auto& b : blocks)
            EXPECT_EQ(b.byteCount, c.bytes);
        EXPECT_EQ(int(rig.frames(kGen, cmd::kGenPatternEntry).size()), c.cells);
        expectSimHoldsPattern(rig, c.cells);
        sim::SimGeneratorModule& g = rig.generator(kGen);
        EXPECT_EQ(g.lastPlayedCell() - g.firstPlayedCell() + 1, c.cells);
        // The poll runs once a second on the remote link and reads the gathered status words.
        EXPECT_EQ(rig.clock.timer(kTimCheckEnd).interval(), 1000);
        ASSERT_TRUE(rig.runUntilIdle(kGen, 5000));
        EXPECT_EQ(rig.state.log.lastLine(), QStringLiteral("信号発生１ 信号発生が終わりました。"));
        const auto& requests = rig.relay->requests();
        EXPECT_TRUE(std::any_of(requests.begin(), requests.end(),
                                [](const auto& r) { return !r.send && r.code == cmd::kAllModuleStatus; }));
    }
}

// Large pages of the older instruments: 0xA4, then the packed blocks in the format of the firmware
// level, over USB and the remote link; the slow format logs its progress in one line.
struct PackedCase {
    const char* name;
    int firmwareLevel;
    bool remote;
    int remoteBlocks;  // 0xAA requests
    int usbCode;       // what reaches the instrument
    int usbFrames;
    int frameBytes;
};

class PackedLoad : public ::testing::TestWithParam<PackedCase> {};

TEST_P(PackedLoad, SendsThePackedBlocksOfTheFirmwareLevel)
{
    const PackedCase& c = GetParam();
    GeneratorRig rig({7, "信号発生 8ch 32Kbit", c.firmwareLevel});
    PageState& p = rig.page(kGen);
    ASSERT_EQ(p.dataCount, 32768);
    ASSERT_EQ(p.channelCount, 8);
    rig.fillPattern(kGen, 32768, scrambled);
    if (c.remote)
        rig.goRemote();
    rig.frontEnd.clearEvents();
    StartGeneration(rig.state, kGen);

    if (c.remote) {
        const auto blocks = rig.relay->sent(cmd::kGenPackedBlockRemote);
        ASSERT_EQ(int(blocks.size()), c.remoteBlocks);
        for (const auto& b : blocks)
            EXPECT_EQ(b.byteCount, 1024);
    }
    const auto frames = rig.frames(kGen, c.usbCode);
    ASSERT_EQ(int(frames.size()), c.usbFrames);
    for (const auto& f : frames)
        EXPECT_EQ(int(f.params.size()) * 4, c.frameBytes);
    // Bit placement: cell 2k in bits 0-7, 2k+1 in bits 8-15 (four cells: 24-31 for the last).
    const int perWord = c.firmwareLevel >= 2 ? 4 : 2;
    const std::uint32_t first = frames.front().params[0];
    for (int j = 0; j < perWord; ++j)
        EXPECT_EQ(first >> (8 * j) & 0xFFu, rig.cellWord(kGen, j));
    expectSimHoldsPattern(rig, 32768);
    EXPECT_TRUE(p.GenUploaded);

    // A 0xA4 goes before the load: the first pattern frame follows one.
    const auto& all = rig.instrument->frames();
    for (std::size_t i = 0; i < all.size(); ++i) {
        if (all[i].code == c.usbCode) {
            ASSERT_GT(i, 0u);
            EXPECT_EQ(all[i - 1].code, cmd::kGenLoadFraming);
            break;
        }
    }
    const QStringList log = rig.frontEnd.logLines();
    const QStringList progress = log.filter(QStringLiteral("信号発生１ データ転送"));
    if (c.firmwareLevel < 2) {
        // The progress replaces its own line: one line is left, at 100 %.
        EXPECT_EQ(progress, QStringList{QStringLiteral("信号発生１ データ転送 100％")});
        std::vector<int> shown;
        for (const auto& e : rig.frontEnd.events())
            if (e.kind == RecordingFrontEnd::EventKind::AppendLogLine && e.text.contains(QStringLiteral("％")))
                shown.push_back(e.text.section(QLatin1Char(' '), 2).chopped(1).toInt());
        EXPECT_EQ(shown, (std::vector<int>{10, 19, 28, 38, 47, 57, 66, 75, 85, 94, 100}));
    } else {
        EXPECT_EQ(progress, QStringList{QStringLiteral("信号発生１ データ転送中です。")});
    }
}

INSTANTIATE_TEST_SUITE_P(
    Formats, PackedLoad,
    ::testing::Values(PackedCase{"usb_level2", 2, false, 0, cmd::kGenPackedWords, 1024, 32},
                      PackedCase{"usb_level1", 1, false, 0, cmd::kGenPatternEntry, 16384, 8},
                      PackedCase{"remote_level2", 2, true, 32, cmd::kGenPackedWords, 1024, 32},
                      PackedCase{"remote_level1", 1, true, 128, cmd::kGenPatternEntry, 16384, 8}),
    [](const auto& p) { return std::string(p.param.name); });

// A second RUN of an unchanged large page sends no pattern and says nothing of a transfer.
TEST(PatternLoad, SecondRunOfALargePageLoadsNothing)
{
    GeneratorRig rig({8, "信号発生 8ch 32Kbit"});
    rig.fillPattern(kGen, 32768, scrambled);
    StartGeneration(rig.state, kGen);
    ASSERT_TRUE(rig.runUntilIdle(kGen));
    ASSERT_FALSE(rig.frames(kGen, cmd::kGenPackedWords).empty());

    rig.instrument->clearRecords();
    rig.frontEnd.clearEvents();
    StartGeneration(rig.state, kGen);
    EXPECT_TRUE(rig.frames(kGen, cmd::kGenPackedWords).empty());
    EXPECT_TRUE(rig.frames(kGen, cmd::kGenPatternEntry).empty());
    EXPECT_EQ(rig.frames(kGen, cmd::kStartGeneration).size(), 1u);
    EXPECT_TRUE(rig.frontEnd.texts(RecordingFrontEnd::EventKind::AppendLogLine).filter(QStringLiteral("データ転送")).isEmpty());
    // The instrument plays what it was given the first time.
    EXPECT_EQ(rig.generator(kGen).loadedCells(), 32768);
    EXPECT_TRUE(rig.generator(kGen).generating());
    ASSERT_TRUE(rig.runUntilIdle(kGen));
}
