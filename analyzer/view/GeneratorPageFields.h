#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <span>

namespace seiran {

inline constexpr int kMaxGeneratorChannels = 64;
inline constexpr int kMaxPatternCells = 1024; // cells of a cell page, the largest edited pattern

// The selection marks of a generator page's cells: one bit a cell, packed like the bit planes so
// that the edit operations work a word at a time. Channels and cells are counted from 1, as the
// page shows them; bit n - 1 of a channel's words is cell n. Reads outside give "not marked" and
// writes outside are ignored.
class CellSelection {
public:
    static constexpr int kWordsPerChannel = kMaxPatternCells / 64; // 16
    using ChannelWords = std::span<std::uint64_t, kWordsPerChannel>;
    using ConstChannelWords = std::span<const std::uint64_t, kWordsPerChannel>;

    bool marked(int channel, int cell) const
    {
        if (!inRange(channel, cell))
            return false;
        const unsigned bit = unsigned(cell - 1);
        return (m_words[wordIndex(channel, bit)] >> (bit & 63U)) & 1U;
    }
    void set(int channel, int cell, bool mark) { setRange(channel, cell, cell, mark); }
    // Cells first to last (inclusive) of the channel, limited to 1 … kMaxPatternCells.
    void setRange(int channel, int first, int last, bool mark);
    // Cells 1 to cells of channels 1 to channels lose their marks.
    void clear(int channels, int cells);
    void clear() { m_words.fill(0); }
    // Whether any of cells 1 to cells of channels 1 to channels is marked.
    bool any(int channels, int cells) const;

    ConstChannelWords words(int channel) const;
    ChannelWords words(int channel); // channel 1 to 64

private:
    static bool inRange(int channel, int cell)
    {
        return channel >= 1 && channel <= kMaxGeneratorChannels && cell >= 1 && cell <= kMaxPatternCells;
    }
    static std::size_t wordIndex(int channel, unsigned bit)
    {
        return std::size_t(channel - 1) * kWordsPerChannel + bit / 64;
    }

    std::array<std::uint64_t, std::size_t(kMaxGeneratorChannels) * kWordsPerChannel> m_words{};
};

// The plain values of a generator page (4 to 7).
struct GeneratorPageFields {
    std::int32_t GenDataCount = 0;   // cells per channel that are played
    QString GenTimeText;             // interval × cells, in the interval's unit
    QString GenSelectTimeText;       // length of the current mouse selection
    QString GenStartText;            // range start as typed (number only)
    QString GenEndText;              // range end as typed (number only)
    std::int32_t GenStartCell = 0;   // first played cell, 0-based
    std::int32_t GenEndCell = 0;     // last played cell, 0-based, inclusive
    bool GenRangeError = false;      // the range fields hold an invalid value
    bool GenUploaded = false;        // the large pattern is already in the instrument

    // ---- cell editing
    CellSelection cellSelection;     // selection marks of the cells; they survive page switches
};

} // namespace seiran
