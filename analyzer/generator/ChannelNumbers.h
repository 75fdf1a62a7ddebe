#pragma once

#include <QString>

#include <vector>

namespace seiran {

class AnalyzerState;

// The channel numbers of a generator page (4 to 7): the first column of its channel grid
// sgrTrigger, one cell a signal row beside the row's name. The numbers show which channels are
// selected (`channelSelected`, which the generator file keeps); "1", "0", "選択解除" and
// "ALL CLEAR" clear that selection.

struct ChannelNumberCell {
    QString text;          // the channel in the display origin; "last-first" for a row of several
    bool selected = false; // white on navy: the row's (last) channel is selected
};

// The cell of signal row `row` (from 0). Empty past the page's rows and on other pages.
ChannelNumberCell GeneratorChannelNumberCell(const AnalyzerState& state, int page, int row);

// A click on the number of signal row `row` (from 0): a single channel's selection toggles; the
// channels of a row of several all become selected when its first is not, else all unselected.
// Nothing is sent to the instrument. False when the row is not on the page.
bool GeneratorChannelNumberClick(AnalyzerState& state, int page, int row);

// Exactly the given channels (from 0) selected, every other channel of the page not. False, with
// nothing changed, when a channel is not on the page.
bool SelectGeneratorChannels(AnalyzerState& state, int page, const std::vector<int>& channels);

// The selected channels of the page, from 0.
std::vector<int> SelectedGeneratorChannels(const AnalyzerState& state, int page);

} // namespace seiran
