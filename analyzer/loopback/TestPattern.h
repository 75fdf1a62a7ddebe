#pragma once

#include <cstdint>

namespace seiran {

class AnalyzerState;

// The pattern the self-test plays: channel 0 is H in the first cell only (the mark the capture
// triggers on, so every capture starts at the same place of the pattern), every other channel
// a fixed pseudo-random sequence; played continuously at the page's default interval over all
// the cells of the page.
inline constexpr int kTestMarkChannel = 0;
bool TestPatternLevel(int channel, int cell);

// Puts the pattern and its play-out settings into a generator page and tells the module the
// settings (interval, cell count, "連続").
void SetTestPattern(AnalyzerState& state, int page);

} // namespace seiran
