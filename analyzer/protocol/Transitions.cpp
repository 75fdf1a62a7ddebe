/*
 * Builds a TransitionList for a set of channels over a sample range, from either form of page
 * data. collectFromPlanes reads each watched channel's bit plane 64 samples per word and finds
 * changes by XORing each word with itself shifted by one sample, then masks the result to the
 * range. collectFromRecords walks the run records from the one holding `first` and records a
 * change only when the masked value differs. CollectTransitions clears `out` and picks one of the
 * two by page.compressed.
 */
#include "protocol/Transitions.h"

#include "view/PageState.h"
#include "view/PageTime.h"

#include <algorithm>
#include <array>
#include <bit>

namespace seiran {

namespace {

// Bit planes serve at most 8 channels; the loop below stops there, so any channels above the
// eighth lowest set bit are ignored.
constexpr int kMaxWatched = 8;

void collectFromPlanes(const PageState& page, std::uint64_t channels, std::int32_t first, std::int32_t last,
                       TransitionList& out)
{
    // `last` is cut to the last stored sample, and `first` to 0.
    last = std::min(last, std::min(page.dataCount, kMaxSamples) - 1);
    first = std::max(first, 0);
    std::array<BitPlanes::ConstChannelWords::pointer, kMaxWatched> planes{};
    std::array<int, kMaxWatched> channelOf{};
    int watched = 0;
    // rest &= rest - 1 clears the lowest set bit, and countr_zero names it: channels 0b1010 watch
    // channel 1 and then channel 3.
    for (std::uint64_t rest = channels; rest != 0 && watched < kMaxWatched; rest &= rest - 1) {
        channelOf[std::size_t(watched)] = std::countr_zero(rest);
        planes[std::size_t(watched)] = page.sampleBits.words(channelOf[std::size_t(watched)]).data();
        ++watched;
    }
    // Gathers one bit from each plane at word w, bit `bit`, and puts it at its channel's bit
    // position.
    auto levelsAt = [&](int w, int bit) {
        std::uint64_t levels = 0;
        for (int i = 0; i < watched; ++i)
            levels |= ((planes[std::size_t(i)][w] >> bit) & 1U) << channelOf[std::size_t(i)];
        return levels;
    };
    // With no channel, or `first` past the data, `out` keeps initial 0 and no changes.
    if (watched == 0 || first >= std::min(page.dataCount, kMaxSamples))
        return;
    out.initial = levelsAt(first / 64, first % 64);
    if (first >= last)
        return;
    // A change at sample n: sample n differs from sample n - 1. Only samples first + 1 .. last count.
    const int firstWord = (first + 1) / 64;
    const int lastWord = last / 64;
    for (int w = firstWord; w <= lastWord; ++w) {
        std::uint64_t changes = 0;
        for (int i = 0; i < watched; ++i) {
            const std::uint64_t* words = planes[std::size_t(i)];
            // The carry is the previous sample, so bit 0 is compared across the word boundary; for
            // word 0 it is sample 0 itself, so sample 0 never counts as a change.
            const std::uint64_t carry = w > 0 ? words[w - 1] >> 63 : words[0] & 1U;
            // Bit b is set when sample w × 64 + b differs from the sample before it on some
            // watched channel.
            changes |= words[w] ^ ((words[w] << 1) | carry);
        }
        if (changes == 0)
            continue;
        // Clears the samples up to and including `first`: with first = 70, firstWord is 1 and bits
        // 0..6 (samples 64..70) are cleared.
        if (w == firstWord)
            changes &= ~std::uint64_t(0) << ((first + 1) % 64);
        // Keeps bits 0 .. last % 64; the case 63 is skipped because that mask would need a shift
        // by 64.
        if (w == lastWord && last % 64 != 63)
            changes &= (std::uint64_t(1) << (last % 64 + 1)) - 1;
        for (; changes != 0; changes &= changes - 1) {
            const int bit = std::countr_zero(changes);
            out.changes.push_back({std::int32_t(w * 64 + bit), levelsAt(w, bit)});
        }
    }
}

void collectFromRecords(const PageState& page, std::uint64_t channels, std::int32_t first, std::int32_t last,
                        TransitionList& out)
{
    // The record count is held to the list's capacity.
    const int count = std::clamp(page.recCount, 0, page.displayList.capacity());
    const auto values = page.displayList.values();
    const auto starts = page.displayList.starts();
    if (count == 0 || values.empty()) {
        out.initial = 0;
        return;
    }
    // The record holding `first` supplies the initial levels.
    int r = FindRecordAt(page, first);
    std::uint64_t levels = values[std::size_t(r)] & channels;
    out.initial = levels;
    // Stops at the first record starting after `last`; records whose masked value is unchanged are
    // skipped, since only unwatched channels changed there.
    for (int j = r + 1; j < count && starts[std::size_t(j)] <= last; ++j) {
        const std::uint64_t now = values[std::size_t(j)] & channels;
        if (now != levels) {
            levels = now;
            out.changes.push_back({starts[std::size_t(j)], now});
        }
    }
}

} // namespace

void CollectTransitions(const PageState& page, std::uint64_t channels, std::int32_t first, std::int32_t last,
                        TransitionList& out)
{
    out.changes.clear();
    out.initial = 0;
    if (page.compressed)
        collectFromRecords(page, channels, first, last, out);
    else
        collectFromPlanes(page, channels, first, last, out);
}

} // namespace seiran
