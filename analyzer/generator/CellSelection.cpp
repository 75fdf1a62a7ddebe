/*
 * Keeps each channel's cell marks as bits, one bit per cell. Cells are 1-based in the public calls
 * and become 0-based bits, so bit b of word w stands for cell w × 64 + b + 1. setRange and clear
 * clamp their arguments and write through writeBits, and any reads the same words. Both forms of
 * words hand out one channel's fixed block of kWordsPerChannel words in m_words.
 */
#include "view/GeneratorPageFields.h"

#include <algorithm>

namespace seiran {

namespace {

// Bits lo to hi (0 to 63, inclusive) of a word.
std::uint64_t bitSpan(unsigned lo, unsigned hi)
{
    // A hi of 63 takes all ones, because a shift by 64 is undefined. For example, bitSpan(2, 4)
    // gives 0b11100.
    const std::uint64_t upTo = hi >= 63 ? ~std::uint64_t(0) : (std::uint64_t(1) << (hi + 1)) - 1;
    return upTo & (~std::uint64_t(0) << lo);
}

// Applies mark or clear to bits first to last (0-based, inclusive) of a run of words.
void writeBits(std::span<std::uint64_t> words, int first, int last, bool mark)
{
    // Only the first and last word can be partial: first 60 and last 70 set bits 60–63 of word 0
    // and bits 0–6 of word 1.
    for (int w = first / 64; w <= last / 64; ++w) {
        const unsigned lo = w == first / 64 ? unsigned(first % 64) : 0U;
        const unsigned hi = w == last / 64 ? unsigned(last % 64) : 63U;
        const std::uint64_t mask = bitSpan(lo, hi);
        if (mark)
            words[std::size_t(w)] |= mask;
        else
            words[std::size_t(w)] &= ~mask;
    }
}

} // namespace

void CellSelection::setRange(int channel, int first, int last, bool mark)
{
    if (channel < 1 || channel > kMaxGeneratorChannels)
        return;
    first = std::max(first, 1);
    last = std::min(last, kMaxPatternCells);
    if (first > last)
        return;
    writeBits(words(channel), first - 1, last - 1, mark);
}

void CellSelection::clear(int channels, int cells)
{
    channels = std::clamp(channels, 0, kMaxGeneratorChannels);
    cells = std::clamp(cells, 0, kMaxPatternCells);
    // This return is needed because with cells 0, writeBits would get a last of −1.
    if (cells == 0)
        return;
    for (int c = 1; c <= channels; ++c)
        writeBits(words(c), 0, cells - 1, false);
}

bool CellSelection::any(int channels, int cells) const
{
    channels = std::clamp(channels, 0, kMaxGeneratorChannels);
    cells = std::clamp(cells, 0, kMaxPatternCells);
    for (int c = 1; c <= channels; ++c) {
        const ConstChannelWords w = words(c);
        for (int i = 0; i * 64 < cells; ++i) {
            // Bits past the cell count are masked out of the last word: with 70 cells, word 1
            // checks only bits 0–5, which are cells 65 to 70.
            const unsigned hi = (i + 1) * 64 <= cells ? 63U : unsigned(cells - 1 - i * 64);
            if (w[std::size_t(i)] & bitSpan(0, hi))
                return true;
        }
    }
    return false;
}

CellSelection::ConstChannelWords CellSelection::words(int channel) const
{
    // A channel out of range is clamped to the nearer end, so it reaches the words of channel 1 or
    // of the last channel.
    channel = std::clamp(channel, 1, kMaxGeneratorChannels);
    return ConstChannelWords(m_words.data() + std::size_t(channel - 1) * kWordsPerChannel, kWordsPerChannel);
}

CellSelection::ChannelWords CellSelection::words(int channel)
{
    channel = std::clamp(channel, 1, kMaxGeneratorChannels);
    return ChannelWords(m_words.data() + std::size_t(channel - 1) * kWordsPerChannel, kWordsPerChannel);
}

} // namespace seiran
