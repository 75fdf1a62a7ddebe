// The simulated generator module on its own: what each load command stores, the played range,
// the status bits along the simulated clock and the outputs. The words here are built by hand
// from the instrument's contract, not by the analyzer's code.

#include "CommandCodes.h"
#include "ManualClock.h"
#include "SimGeneratorModule.h"
#include "SimInstrument.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace seiran;
using namespace seiran::sim;

namespace {

constexpr int kSlot = 9;

struct Bench {
    Bench(int deviceType, ModuleDescriptor d, int firmwareLevel = 2)
        : instrument(deviceType, &clock)
    {
        instrument.setFirmwareLevel(firmwareLevel);
        auto m = std::make_unique<SimGeneratorModule>(kSlot, d, PropertyLayout::New);
        module = m.get();
        instrument.installModule(kSlot, std::move(m));
        module->setClockPeriodNs(10);
    }
    void send(int code, std::initializer_list<std::uint32_t> words) { module->command(code, std::vector<std::uint32_t>(words)); }
    void sendWords(int code, std::span<const std::uint32_t> words) { module->command(code, words); }

    ManualClock clock;
    SimInstrument instrument;
    SimGeneratorModule* module = nullptr;
};

constexpr ModuleDescriptor kGen16x1K{ModuleFunction::Generator, 4, 10, 0, 1, 5, 1};
constexpr ModuleDescriptor kGen8x256{ModuleFunction::Generator, 3, 8, 0, 1, 3, 0};
constexpr ModuleDescriptor kGen8x32K{ModuleFunction::Generator, 3, 15, 0, 1, 5, 0};
constexpr ModuleDescriptor kGen16x32K{ModuleFunction::Generator, 4, 15, 0, 1, 5, 0};
constexpr ModuleDescriptor kRangeGen{ModuleFunction::Generator, 3, 15, kRangeMode, 1, 5, 2};

} // namespace

TEST(SimGenerator, EntryLoadsStoreOneCellEach)
{
    Bench b(11, kGen16x1K);
    b.send(cmd::kGenRangeStart, {0, 0});
    b.send(cmd::kGenPatternEntry, {0x12345, 0}); // bits above channel 15 are not stored
    std::array<std::uint32_t, 32> sixteen{};
    for (int e = 0; e < 16; ++e)
        sixteen[std::size_t(2 * e)] = 0x100u + std::uint32_t(e);
    b.sendWords(cmd::kGenSixteenEntries, sixteen);
    std::array<std::uint32_t, 256> remote{};
    for (int e = 0; e < 128; ++e)
        remote[std::size_t(2 * e)] = 0x8000u | std::uint32_t(e);
    b.sendWords(cmd::kGenEntriesRemote, std::span(remote.data(), 64)); // 32 entries as a server hands them on
    EXPECT_EQ(b.module->pattern()[0], 0x2345u);
    EXPECT_EQ(b.module->pattern()[1], 0x100u);
    EXPECT_EQ(b.module->pattern()[16], 0x10Fu);
    EXPECT_EQ(b.module->pattern()[17], 0x8000u);
    EXPECT_EQ(b.module->pattern()[48], 0x801Fu);
    EXPECT_EQ(b.module->loadedCells(), 49);
    EXPECT_EQ(b.module->lastPlayedCell(), 48);
    EXPECT_EQ(b.module->loadCommands(cmd::kGenSixteenEntries), 1);

    // A new load starts again at cell 0 after 0xA4; a run without a load keeps the last one.
    b.send(cmd::kGenLoadFraming, {0, 0});
    EXPECT_EQ(b.module->loadedCells(), 49);
    b.send(cmd::kGenPatternEntry, {7, 0});
    EXPECT_EQ(b.module->loadedCells(), 1);
    EXPECT_EQ(b.module->pattern()[0], 7u);
}

TEST(SimGenerator, PackedWordsUnpackInBothFormats)
{
    // Two cells a word: 0xA2 on a deep module of an older type, and 0xAA below level 2.
    for (const int level : {1, 2}) {
        SCOPED_TRACE(level);
        Bench b(7, kGen8x32K, level);
        ASSERT_TRUE(b.module->takesPackedWords());
        b.send(cmd::kGenLoadFraming, {0, 0});
        b.send(cmd::kGenPatternEntry, {0xBBAA, 0});
        std::array<std::uint32_t, 256> block{};
        for (int k = 0; k < 256; ++k)
            block[std::size_t(k)] = level >= 2 ? 0x04030201u * std::uint32_t(k % 7 + 1) : (k % 2 ? 0 : 0xDDCCu);
        b.sendWords(cmd::kGenPackedBlockRemote, block);
        EXPECT_EQ(b.module->pattern()[0], 0xAAu);
        EXPECT_EQ(b.module->pattern()[1], 0xBBu);
        if (level >= 2) {
            // 256 words of four cells.
            EXPECT_EQ(b.module->loadedCells(), 2 + 1024);
            EXPECT_EQ(b.module->pattern()[2], 0x01u);
            EXPECT_EQ(b.module->pattern()[5], 0x04u);
            EXPECT_EQ(b.module->pattern()[6], 0x02u);
        } else {
            // 128 entries of two cells.
            EXPECT_EQ(b.module->loadedCells(), 2 + 256);
            EXPECT_EQ(b.module->pattern()[2], 0xCCu);
            EXPECT_EQ(b.module->pattern()[3], 0xDDu);
            EXPECT_EQ(b.module->pattern()[4], 0xCCu);
        }
    }
    // Four cells a word in 0xA6; sixteen channels fill a two-cell word.
    Bench b(8, kGen8x32K);
    b.send(cmd::kGenLoadFraming, {0, 0});
    b.send(cmd::kGenPackedWords, {0x44332211, 0, 0, 0, 0, 0, 0, 0x88776655});
    EXPECT_EQ(b.module->loadedCells(), 32);
    EXPECT_EQ(b.module->pattern()[3], 0x44u);
    EXPECT_EQ(b.module->pattern()[31], 0x88u);
    Bench wide(7, kGen16x32K, 1);
    wide.send(cmd::kGenPatternEntry, {0xABCD1234, 0});
    EXPECT_EQ(wide.module->pattern()[0], 0x1234u);
    EXPECT_EQ(wide.module->pattern()[1], 0xABCDu);
}

TEST(SimGenerator, PlayedRangeFollowsTheModuleKind)
{
    Bench small(4, kGen8x256);
    EXPECT_EQ(small.module->lastPlayedCell(), 255);
    small.send(cmd::kGenDataCount, {5, 0});
    EXPECT_EQ(small.module->lastPlayedCell(), 31);
    Bench range(11, kRangeGen);
    range.send(cmd::kGenRangeStart, {100, 0});
    range.send(cmd::kGenRangeEnd, {199, 0});
    EXPECT_EQ(range.module->firstPlayedCell(), 100);
    EXPECT_EQ(range.module->lastPlayedCell(), 199);
}

// Status bit 2 for one pass in "1回", until the stop in "連続"; bit 3 while the pass under way
// finishes after 0x91. The outputs play the range at the cell interval and rest at L otherwise.
TEST(SimGenerator, PlaysOnTheClock)
{
    Bench b(11, kGen16x1K);
    for (std::uint32_t n = 0; n < 10; ++n)
        b.send(cmd::kGenPatternEntry, {n + 1, 0});
    b.send(cmd::kGenInterval, {0x22, 0}); // index 19: 10 nS x 2 x 10^6 = 20 mS a cell
    ASSERT_EQ(b.module->cellIntervalNs(), 20'000'000);
    b.clock.advance(1000);
    b.send(cmd::kStartGeneration, {0, 0});
    EXPECT_EQ(b.module->statusWord() & 0xC, 0x4u);
    const SignalSource& out = b.module->outputs();
    const std::int64_t t0 = 1000 * 1'000'000LL;
    EXPECT_EQ(out.levels(t0 - 1), 0u);
    EXPECT_EQ(out.levels(t0), 1u);
    EXPECT_EQ(out.levels(t0 + 3 * 20'000'000 + 5), 4u);
    EXPECT_EQ(out.nextChange(t0, 0xFFFF), t0 + 20'000'000);
    EXPECT_EQ(out.nextChange(t0 - 500, 0xFFFF), t0);
    b.clock.advance(199);
    EXPECT_EQ(b.module->statusWord() & 0xC, 0x4u);
    b.clock.advance(1);
    EXPECT_EQ(b.module->statusWord() & 0xC, 0u) << "one pass of 10 cells is 200 mS";
    EXPECT_EQ(out.levels(t0 + 200'000'000), 0u);

    b.send(cmd::kGenTimes, {0, 0}); // 連続
    b.send(cmd::kStartGeneration, {0, 0});
    const std::int64_t t1 = b.clock.nowMs() * 1'000'000;
    b.clock.advance(1050); // five passes and a quarter
    EXPECT_EQ(b.module->statusWord() & 0xC, 0x4u);
    EXPECT_EQ(out.levels(t1 + 1000 * 1'000'000LL + 20'000'000), 2u);
    b.send(cmd::kStopGeneration, {0, 0});
    EXPECT_EQ(b.module->statusWord() & 0xC, 0x8u);
    b.clock.advance(149);
    EXPECT_EQ(b.module->statusWord() & 0xC, 0x8u);
    b.clock.advance(1);
    EXPECT_EQ(b.module->statusWord() & 0xC, 0u);
    EXPECT_EQ(out.levels(t1 + 1200 * 1'000'000LL), 0u);
    EXPECT_EQ(b.module->starts(), 2);
}
