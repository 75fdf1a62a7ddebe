// The value search from any place in both directions, checked against a sample-by-sample reading
// of the same page: bit planes (runs across word boundaries, at sample 0 and at the last sample)
// and record lists.

#include "CursorFixture.h"

#include "find/Find.h"

#include <random>

namespace seiran::test {
namespace {

class FindDirectionFixture : public CursorFixture {
protected:
    // The value of channels 3-0 at every sample, read one sample at a time.
    std::vector<unsigned> samplesOf(int count)
    {
        std::vector<unsigned> v(std::size_t(count), 0);
        for (int n = 0; n < count; ++n) {
            if (page().compressed) {
                v[std::size_t(n)] = unsigned(page().displayList.value(FindRecordAtSample(n)) & 0xF);
            } else {
                for (int c = 0; c < 4; ++c)
                    v[std::size_t(n)] |= unsigned(page().sampleBits.level(c, n)) << c;
            }
        }
        return v;
    }
    int FindRecordAtSample(int n)
    {
        int b = 0;
        while (b + 1 < page().recCount && page().displayList.start(b + 1) <= n)
            ++b;
        return b;
    }
    // Every place from −1 to past the end, both directions, against the naive answer.
    void checkEveryPlace(int count, unsigned value)
    {
        const std::vector<unsigned> v = samplesOf(count);
        const auto startsRun = [&](int n) { return v[std::size_t(n)] == value && (n == 0 || v[std::size_t(n - 1)] != value); };
        for (int from = -1; from <= count; ++from) {
            std::optional<std::int64_t> after;
            for (int n = std::max(from + 1, 0); n < count && !after; ++n)
                if (startsRun(n))
                    after = n;
            std::optional<std::int64_t> before;
            for (int n = std::min(from - 1, count - 1); n >= 0 && !before; --n)
                if (startsRun(n))
                    before = n;
            EXPECT_EQ(FindValueRunStart(page(), 0, 4, value, from, SearchDirection::Forward), after) << from;
            EXPECT_EQ(FindValueRunStart(page(), 0, 4, value, from, SearchDirection::Backward), before) << from;
        }
    }
};

TEST_F(FindDirectionFixture, BitPlanesFromEveryPlaceBothWays)
{
    constexpr int kCount = 300;
    makePlanePage(16, kCount);
    std::mt19937 random(7);
    // Runs of 1 to 70 samples of random values, so that runs cross word boundaries; the value 5
    // also stands at sample 0 and at the last sample.
    for (int n = 0; n < kCount;) {
        const int length = int(random() % 70) + 1;
        const unsigned value = n == 0 ? 5 : random() % 8;
        for (int k = n; k < std::min(n + length, kCount); ++k)
            for (int c = 0; c < 4; ++c)
                page().sampleBits.set(c, k, ((value >> c) & 1U) != 0);
        n += length;
    }
    for (int c = 0; c < 4; ++c)
        page().sampleBits.set(c, kCount - 1, ((5U >> c) & 1U) != 0);
    page().sampleBits.set(1, kCount - 2, true); // the sample before the last is not 5
    checkEveryPlace(kCount, 5);
    checkEveryPlace(kCount, 0);
}

TEST_F(FindDirectionFixture, RecordListsFromEveryPlaceBothWays)
{
    makeRecordPage(16, {{5, 3}, {2, 10}, {5, 1}, {5 | 0x10, 4}, {7, 20}, {5, 2}, {1, 5}, {5, 1}});
    const int count = page().sampleCount;
    checkEveryPlace(count, 5);
    checkEveryPlace(count, 7);
}

TEST_F(FindDirectionFixture, FromCursorBMovesItAndNextResumesAfterTheRun)
{
    makePlanePage(16, 1000);
    for (const int start : {100, 400, 800})
        setHigh(2, start, start + 20); // value 4 on channels 3-0
    FindSettings dialog;
    dialog.FindKind = SearchKind::Value;
    dialog.FindAfterText = QStringLiteral("最初");
    dialog.FindChannelText = QStringLiteral("3-0");
    dialog.FindValueText = QStringLiteral("4");
    ASSERT_EQ(FindOk(state, 0, dialog).sample, 100);

    // The user puts cursor B at 600: forwards finds 800, backwards from there 400, then 100.
    page().cursorB = 600;
    EXPECT_EQ(FindValueFromCursor(state, 0, SearchDirection::Forward).sample, 800);
    EXPECT_EQ(page().cursorB, 800);
    EXPECT_EQ(FindValueFromCursor(state, 0, SearchDirection::Backward).sample, 400);
    // NEXT goes on after the run it stands on.
    EXPECT_EQ(FindNext(state, 0).sample, 800);
    EXPECT_EQ(FindValueFromCursor(state, 0, SearchDirection::Backward).sample, 400);
    EXPECT_EQ(FindValueFromCursor(state, 0, SearchDirection::Backward).sample, 100);
    const FindResult none = FindValueFromCursor(state, 0, SearchDirection::Backward);
    EXPECT_FALSE(none.hit);
    EXPECT_EQ(page().cursorB, 100);

    // Only a stored value search steps; a refused field is refused as NEXT refuses it.
    state.find[0].FindValueText = QStringLiteral("XY");
    EXPECT_TRUE(FindValueFromCursor(state, 0, SearchDirection::Forward).refused);
    EXPECT_EQ(state.log.lastLine(), QStringLiteral("値指定欄に16進数を入れてください。"));
    state.find[0].FindKind = SearchKind::Time;
    EXPECT_FALSE(FindValueFromCursor(state, 0, SearchDirection::Forward).hit);
}

} // namespace
} // namespace seiran::test
