#pragma once

#include <cstdint>
#include <span>

namespace seiran {

class AnalyzerState;
struct PageState;

// Moving a generator page's pattern into its module. The pattern is the page's bit planes:
// channel c (0-based) at cell n (0-based) is sampleBits level (c, n).

inline constexpr int kLargePatternDepth = 32000; // pages this deep load packed words
inline constexpr int kMaxCellWordChannels = 32; // a cell word holds one bit a channel

// The cell words of cells first .. first + out.size() - 1: bit c = channel c, for the page's
// channels only. Works a 64-cell word of each channel at a time.
void GatherCellWords(const PageState& page, int first, std::span<std::uint32_t> out);

// Packs cell words `cellsPerWord` to a 32-bit word: bit (j × channelCount + c) is channel c of
// the j-th cell of the word. words.size() × cellsPerWord cells are taken from cells.
void PackCellWords(std::span<const std::uint32_t> cells, int channelCount, int cellsPerWord,
                   std::span<std::uint32_t> words);

// Step 3 of a run: logs " データ転送中です。" (and the progress of slow packed loads) and sends
// the pattern in the form the instrument type, the interface, the module and the firmware level
// call for. On a large page whose pattern is already in the instrument (GenUploaded) nothing is
// sent or logged.
void LoadGeneratorPattern(AnalyzerState& state, int page);

} // namespace seiran
