/*
 * Maps the signal rows of a generator page onto its channels and keeps the page's channelSelected
 * flags. rowChannels turns a row into a first channel and a count. The cell text, the click toggle
 * and the bulk setters all work on those channels in PageState.
 */
#include "generator/ChannelNumbers.h"

#include "core/AnalyzerState.h"
#include "view/Pages.h"

#include <algorithm>

namespace seiran {

namespace {

// The page's rows as far as they hold channels of the page: first channel and channel count of
// signal row `row`, or false past them.
bool rowChannels(const PageState& p, int row, int& first, int& count)
{
    if (row < 0 || row >= std::min(p.rowCount, kMaxRows))
        return false;
    first = 0;
    // Each earlier row takes at least one channel, so with rowChannelCount 1, 4, 0 row 2 starts at
    // channel 5 and holds one channel.
    for (int r = 0; r < row; ++r)
        first += std::max(p.rowChannelCount[std::size_t(r)], 1);
    count = std::max(p.rowChannelCount[std::size_t(row)], 1);
    const int channels = std::clamp(p.channelCount, 0, kMaxChannels);
    if (first >= channels)
        return false;
    // A row that reaches past channelCount is cut short: 4 channels from channel 3 of 5 leave 2.
    count = std::min(count, channels - first);
    return true;
}

} // namespace

ChannelNumberCell GeneratorChannelNumberCell(const AnalyzerState& state, int page, int row)
{
    ChannelNumberCell cell;
    if (!IsGeneratorPage(page))
        return cell;
    const PageState& p = state.pages[std::size_t(page)];
    int first = 0;
    int count = 0;
    if (!rowChannels(p, row, first, count))
        return cell;
    const int last = first + count - 1;
    const int origin = state.settings.channelOrigin;
    // The highest channel is written first: first 1 and count 4 with origin 1 read "5-2".
    cell.text = count > 1 ? QStringLiteral("%1-%2").arg(last + origin).arg(first + origin) : QString::number(first + origin);
    cell.selected = p.channelSelected[std::size_t(last)];
    return cell;
}

bool GeneratorChannelNumberClick(AnalyzerState& state, int page, int row)
{
    if (!IsGeneratorPage(page))
        return false;
    PageState& p = state.pages[std::size_t(page)];
    int first = 0;
    int count = 0;
    if (!rowChannels(p, row, first, count))
        return false;
    // The row's first channel decides for the whole row, so a partly selected row becomes uniform.
    const bool select = !p.channelSelected[std::size_t(first)];
    for (int c = first; c < first + count; ++c)
        p.channelSelected[std::size_t(c)] = select;
    return true;
}

bool SelectGeneratorChannels(AnalyzerState& state, int page, const std::vector<int>& channels)
{
    if (!IsGeneratorPage(page))
        return false;
    PageState& p = state.pages[std::size_t(page)];
    const int n = std::clamp(p.channelCount, 0, kMaxChannels);
    // Every channel is checked before anything is cleared, so a rejected list leaves the selection
    // unchanged. Duplicates just set the same flag twice.
    if (std::any_of(channels.begin(), channels.end(), [n](int c) { return c < 0 || c >= n; }))
        return false;
    // The fill also clears flags beyond channelCount.
    p.channelSelected.fill(false);
    for (int c : channels)
        p.channelSelected[std::size_t(c)] = true;
    return true;
}

std::vector<int> SelectedGeneratorChannels(const AnalyzerState& state, int page)
{
    std::vector<int> selected;
    if (!IsGeneratorPage(page))
        return selected;
    const PageState& p = state.pages[std::size_t(page)];
    // Channels come out in ascending order.
    for (int c = 0; c < std::clamp(p.channelCount, 0, kMaxChannels); ++c)
        if (p.channelSelected[std::size_t(c)])
            selected.push_back(c);
    return selected;
}

} // namespace seiran
