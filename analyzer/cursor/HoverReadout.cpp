/*
 * Turns a pointer position in the wave box into a tooltip about the pulse under it. HoverPointAt
 * picks the single-channel row nearest the pointer and the sample under x, using the same mapping
 * as a cursor drag. MeasurePulseAround finds the edges of that channel around the sample.
 * HoverReadoutText formats the width, period and frequency in the unit of the page's interval
 * text. Values the capture cannot give stay empty and print as "—".
 */
#include "cursor/HoverReadout.h"

#include "cursor/CursorPosition.h"
#include "cursor/EdgeSearch.h"
#include "cursor/Measurement.h"
#include "view/TimeText.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace seiran {

namespace {

// Seconds per unit of a time text: "nS", "μS" or "uS", "mS", else seconds.
double secondsPerUnit(const QString& text)
{
    // Checked as substrings in this order; a text with none of these units counts as seconds.
    if (text.contains(QStringLiteral("nS")))
        return 1e-9;
    if (text.contains(QStringLiteral("μS")) || text.contains(QStringLiteral("uS")))
        return 1e-6;
    if (text.contains(QStringLiteral("mS")))
        return 1e-3;
    return 1.0;
}

} // namespace

std::optional<HoverPoint> HoverPointAt(const PageState& page, PageView& view, int x, int y)
{
    // No data, or x outside 0 … waveBoxWidth − 1, gives no point.
    if (!page.hasData || x < 0 || x >= view.waveBoxWidth)
        return std::nullopt;
    // The row whose levels the pointer is nearest to, within half a row.
    const RowLayout& rows = view.rows;
    int best = -1;
    int bestDistance = 0;
    for (int i = 0; i < rows.count; ++i) {
        const VisibleRow& r = rows.rows[std::size_t(i)];
        // Distance from y to the midpoint of the row's high and low levels, doubled to stay in
        // integers: high 100, low 120 and y 104 give |208 − 220| / 2 = 6.
        const int distance = std::abs(2 * y - (r.highY + r.lowY)) / 2;
        if (best < 0 || distance < bestDistance) {
            best = i;
            bestDistance = distance;
        }
    }
    if (best < 0)
        return std::nullopt;
    const VisibleRow& row = rows.rows[std::size_t(best)];
    // The pitch is the gap to the next row's high level, or rowPitch for the last row; the pointer
    // must lie within half of it.
    const int pitch = best + 1 < rows.count ? rows.rows[std::size_t(best + 1)].highY - row.highY : rowPitch;
    // Bus rows with more than one channel and analog rows give no hover point.
    if (row.channels != 1 || row.analog || 2 * bestDistance > pitch)
        return std::nullopt;
    // The sample as the cursor drags place it: from cursor A's line, moved by the pixels between.
    const CursorLineMapping map(page, view);
    // Converting the pixel offset from cursor A's line through the drag rule makes the hover
    // sample equal to where a dragged cursor would land.
    const std::int32_t sample = DragToSample(page, view, page.cursorA, x - map.xOf(page.cursorA));
    return HoverPoint{row.firstChannel, sample};
}

PulseAround MeasurePulseAround(const PageState& page, int channel, std::int32_t sample)
{
    PulseAround result;
    // A channel outside 0 … min(channelCount, kMaxChannels) − 1 gives an empty result.
    if (channel < 0 || channel >= std::min(page.channelCount, kMaxChannels))
        return result;
    const std::uint64_t mask = std::uint64_t(1) << channel;
    // The pulse holds samples start … end − 1: start is the edge at or left of the sample.
    const std::optional<std::int32_t> start = FindPreviousEdge(page, sample + 1, mask);
    const std::optional<std::int32_t> end = FindNextEdge(page, sample, mask);
    if (!start || !end)
        return result;
    // Edges at 100 and 164 give a width of 64 samples.
    result.width = std::int64_t(*end) - *start;
    // The period prefers the edge after the end; only when none follows does it use the edge
    // before the start.
    if (const std::optional<std::int32_t> after = FindNextEdge(page, *end, mask))
        result.period = std::int64_t(*after) - *start;
    else if (const std::optional<std::int32_t> before = FindPreviousEdge(page, *start, mask))
        result.period = std::int64_t(*end) - *before;
    return result;
}

QString HoverReadoutText(const PulseAround& pulse, int channelNumber, const QString& intervalText)
{
    // Sample counts times the interval give a time in the interval text's own unit, formatted in
    // that unit.
    const double interval = ParseTimeText(intervalText);
    const QString none = QStringLiteral("—");
    QString text = QStringLiteral("CH%1  パルス幅：").arg(channelNumber);
    text += pulse.width ? FormatTimeText(intervalText, double(*pulse.width) * interval) : none;
    text += QStringLiteral("  周期：");
    // A frequency is shown only for a positive period: 2.56 in μS gives 1 / 2.56e-6 = 390625 Hz.
    if (pulse.period && *pulse.period > 0) {
        const double period = double(*pulse.period) * interval;
        text += FormatTimeText(intervalText, period);
        text += QStringLiteral("  周波数：") + FormatFrequency(1.0 / (period * secondsPerUnit(intervalText)));
    } else {
        text += none + QStringLiteral("  周波数：") + none;
    }
    return text;
}

} // namespace seiran
