// The transitions the decoders walk, against a sample-by-sample reading of the same capture: word
// and record boundaries, ranges starting and ending inside words, one and two channels.

#include "SignalPage.h"

#include "protocol/Transitions.h"

#include <gtest/gtest.h>

#include <random>

using namespace seiran;
using namespace seiran::test;

namespace {

// Runs of random length (1 to 150 samples) on channels 3 and 5, some changing together.
Wave randomWave(unsigned seed)
{
    // A fixed seed makes each wave the same on every run, so a failure printed with its seed can
    // be replayed.
    std::mt19937 random(seed);
    Wave w(3000);
    int at = 0;
    while (at < w.size()) {
        const int run = 1 + int(random() % 150);
        const unsigned pick = random() % 4;
        // The level just before the run, flipped when bit 0 of pick is set, so channel 3 changes
        // at this run's start for two of the four picks; when pick is 0 neither channel changes
        // and the run simply lengthens the one before.
        const bool three = (w.at(std::max(at - 1, 0)) >> 3 & 1) != (pick & 1);
        const bool five = (w.at(std::max(at - 1, 0)) >> 5 & 1) != ((pick >> 1) & 1);
        w.put(3, at, w.size(), three);
        w.put(5, at, w.size(), five);
        at += run;
    }
    return w;
}

} // namespace

TEST(Transitions, MatchASampleBySampleReadingOnBothForms)
{
    // The ranges include the whole capture, single samples at both ends, ranges that end on, start
    // on or straddle sample 64, and one with first after last, for which want stays empty.
    const std::pair<int, int> ranges[] = {{0, 2999}, {0, 0}, {63, 64}, {64, 127}, {1, 2998},
                                          {100, 101}, {777, 2047}, {2999, 2999}, {1500, 1400}};
    for (unsigned seed = 1; seed <= 4; ++seed) {
        const Wave w = randomWave(seed);
        for (const bool compressed : {false, true}) {
            PageState page;
            LoadPage(page, w, compressed);
            for (const std::uint64_t channels : {std::uint64_t(1) << 3, (std::uint64_t(1) << 3) | (std::uint64_t(1) << 5)}) {
                for (const auto& [first, last] : ranges) {
                    TransitionList got;
                    // A stale entry put in first: the check against want fails unless
                    // CollectTransitions empties the list before filling it.
                    got.changes.push_back({-1, 0}); // left over from an earlier call: must go
                    CollectTransitions(page, channels, first, last, got);
                    std::vector<std::pair<int, std::uint64_t>> want;
                    // Position first is never a change, only the level there, which goes in
                    // initial; for the range {0, 0} want is empty and initial is the level of
                    // sample 0.
                    for (int i = first + 1; i <= last; ++i)
                        if ((w.at(i) ^ w.at(i - 1)) & channels)
                            want.emplace_back(i, w.at(i) & channels);
                    std::vector<std::pair<int, std::uint64_t>> seen;
                    for (const Transition& t : got.changes)
                        seen.emplace_back(t.position, t.levels);
                    EXPECT_EQ(seen, want) << "seed " << seed << (compressed ? " records " : " planes ") << first
                                          << ".." << last;
                    EXPECT_EQ(got.initial, w.at(first) & channels) << first;
                }
            }
        }
    }
}

TEST(Transitions, LevelWalkGivesTheLevelAtEveryPosition)
{
    const Wave w = randomWave(9);
    PageState page;
    LoadPage(page, w, false);
    TransitionList list;
    // Only channel 5 between samples 200 and 2900, so levels elsewhere must be masked out of every
    // answer.
    CollectTransitions(page, std::uint64_t(1) << 5, 200, 2900, list);
    LevelWalk walk(list);
    // Positions are asked for in rising order, seven samples apart; ASSERT stops at the first
    // wrong level.
    for (int i = 200; i <= 2900; i += 7)
        ASSERT_EQ(walk.at(i), w.at(i) & (std::uint64_t(1) << 5)) << i;
}
