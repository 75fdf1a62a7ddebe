/*
 * Places a page's signal rows vertically in the wave box and maps analog values to y.
 * layoutAtPitch stacks rows from firstRow at a 20-pixel pitch (analog rows 20 per channel) until
 * the box, less the annotation rows, is full, and LayoutRows may then spread them out when
 * fillHeight is set. RowScrollMax counts how many rows fit from the bottom; LayoutPage clamps
 * firstRow to it before laying out, so its rows match the scroll range. ComputeAnalogLayout and
 * AnalogY turn an analog value into a y with a fixed-point scale where 16384 is 1.
 */
#include "render/RowLayout.h"

#include "annotation/AnnotationRows.h"
#include "render/WaveMapping.h"

#include <algorithm>

namespace seiran {

namespace {

// rowCount is held to 0 .. kMaxRows.
int usedRowCount(const PageState& page) { return std::clamp(page.rowCount, 0, kMaxRows); }

int rowChannels(const PageState& page, int row) { return page.rowChannelCount[std::size_t(row)]; }

// Space above the first row: the grid header and its line.
constexpr int kHeaderPixels = signalHeaderHeight + 1;

// The rows from firstRow that fit, 20 pixels apart (analog rows 20 per channel).
RowLayout layoutAtPitch(const PageState& page, int boxHeight);

} // namespace

bool IsAnalogRow(const PageState& page, int row)
{
    if (row < 0 || row >= kMaxRows)
        return false;
    // A one-channel row is never analog, whatever its radix.
    return rowChannels(page, row) > 1 && page.rowRadix[std::size_t(row)].contains(QStringLiteral("Analog"));
}

int AnalogSlot(const PageState& page, int row)
{
    if (row < 0 || row >= kMaxRows)
        return 0;
    // Decided by the radix alone; the row is not checked to be analog.
    return page.rowRadix[std::size_t(row)].contains(QStringLiteral("Analog2")) ? 1 : 0;
}

int RowPixels(const PageState& page, int row)
{
    return IsAnalogRow(page, row) ? rowChannels(page, row) * rowPitch : rowPitch;
}

RowLayout LayoutRows(const PageState& page, int boxHeight, bool fillHeight)
{
    RowLayout layout = layoutAtPitch(page, boxHeight);
    // Rows are spread only when they are shown from row 0 and at least one fits.
    if (!fillHeight || page.firstRow > 0 || layout.count == 0)
        return layout;
    const int rows = usedRowCount(page);
    // A next row with channels means a used row did not fit; one with 0 channels means every used
    // row fits.
    if (layout.count < rows && page.rowChannelCount[std::size_t(layout.count)] > 0)
        return layout; // not every row fits: they keep their pitch and scroll
    for (int i = 0; i < layout.count; ++i)
        if (layout.rows[std::size_t(i)].analog)
            return layout;
    // Example: box 300 with the 40-pixel header and 5 rows gives (300 − 40) / 5 = 52, cut to 40.
    const int pitch = std::min((boxHeight - kHeaderPixels) / layout.count, 2 * rowPitch);
    // With no more than 20 pixels per row there is nothing to spread.
    if (pitch <= rowPitch)
        return layout;
    // Centres the 12-pixel gap between the levels: pitch 40 gives shift 10, so row 0 has high 53
    // and low 65; gridHeight pitch − 1 leaves the separating line.
    const int shift = (pitch - rowPitch) / 2;
    for (int i = 0; i < layout.count; ++i) {
        VisibleRow& v = layout.rows[std::size_t(i)];
        v.highY = i * pitch + highLevelOffset + shift;
        v.lowY = i * pitch + lowLevelOffset + shift;
        v.gridHeight = pitch - 1;
    }
    return layout;
}

namespace {

RowLayout layoutAtPitch(const PageState& page, int boxHeight)
{
    // The annotation rows take their height off the box first.
    boxHeight -= AnnotationRowsPixels(page);
    RowLayout layout;
    const int rows = usedRowCount(page);
    int channel = 0;
    // The channels of the rows above firstRow give the first visible row its firstChannel.
    for (int r = 0; r < std::min(page.firstRow, rows); ++r)
        channel += std::max(rowChannels(page, r), 0);

    int used = kHeaderPixels;
    int extra = 0;
    for (int r = std::max(page.firstRow, 0); r < rows; ++r) {
        const int channels = rowChannels(page, r);
        // A row with 0 channels ends the layout.
        if (channels <= 0)
            break; // rows from here on are not in use
        const int pixels = RowPixels(page, r);
        // The first row that does not fit ends the layout, even if a later, shorter row would fit.
        if (used + pixels > boxHeight)
            break;
        used += pixels;
        const bool analog = IsAnalogRow(page, r);
        // extra moves this row's levels and every later row down: an analog row of 3 channels at v
        // = 0 adds 40, giving high 83 and low 95 (its last band), and the next row gets high 103.
        if (analog)
            extra += (channels - 1) * rowPitch;
        VisibleRow& v = layout.rows[std::size_t(layout.count)];
        v.row = r;
        v.firstChannel = channel;
        v.channels = channels;
        v.analog = analog;
        v.highY = layout.count * rowPitch + highLevelOffset + extra;
        v.lowY = layout.count * rowPitch + lowLevelOffset + extra;
        v.gridHeight = analog ? channels * rowPitch - 1 : rowHeight;
        ++layout.count;
        channel += channels;
    }
    return layout;
}

} // namespace

std::int32_t RowScrollMax(const PageState& page, int boxHeight)
{
    boxHeight -= AnnotationRowsPixels(page);
    const int rows = usedRowCount(page);
    int used = kHeaderPixels;
    int fitting = 0;
    // Counts how many rows fit from the last one upward: 10 rows with 6 fitting gives a maximum of
    // 4.
    for (int r = rows - 1; r >= 0; --r) {
        const int pixels = RowPixels(page, r);
        if (used + pixels > boxHeight)
            break;
        used += pixels;
        ++fitting;
    }
    return std::max(rows - fitting, 0);
}

void LayoutPage(PageState& page, PageView& view)
{
    page.rowScrollMax = RowScrollMax(page, view.waveBoxHeight);
    // Clamped after the new maximum, so a taller window brings back rows that were scrolled past.
    page.firstRow = std::clamp(page.firstRow, 0, page.rowScrollMax);
    view.rows = LayoutRows(page, view.waveBoxHeight, view.fillHeight);
    if (!page.compressed)
        UpdatePlaneScrollBar(page, view);
}

void ComputeAnalogLayout(AnalogRowView& analog, int channels, int lowY)
{
    // d is held to 1..30 so 2^d / 2 fits an int32.
    const int d = std::clamp(channels, 1, 30);
    // For d = 8, mid is 128.
    analog.analogMid = std::int32_t((std::int64_t(1) << d) / 2);
    analog.analogBottomY = lowY + 2;
    // The box runs from 4 pixels below the top of the row's first band to 2 pixels below its low
    // level.
    analog.analogTopY = lowY - d * rowPitch + 4;
    analog.analogCentreY = (analog.analogTopY + analog.analogBottomY) / 2;
    // d below 8 keeps 16384; 8..13 halves per channel (8 gives 8192, 13 gives 256); from 14, 16384
    // >> min(d − 8, 14), so 14 gives 256 and 22 or more gives 1.
    if (d < 8)
        analog.analogScale = 16384;
    else if (d <= 13)
        analog.analogScale = 16384 >> (d - 7);
    else
        analog.analogScale = std::max(16384 >> std::min(d - 8, 14), 1);
}

std::int64_t AnalogY(const AnalogRowView& analog, std::int64_t value, int vOffset, int vZoom)
{
    // Done in 64 bits and truncated: d = 8, vOffset 0, vZoom 1, value 255 gives 127 × 8192 / 16384
    // = 63.5, so y is centre − 63.
    return analog.analogCentreY
           - (value + vOffset - analog.analogMid) * analog.analogScale * std::int64_t(vZoom) / 16384;
}

double AnalogYExact(const AnalogRowView& analog, double value, int vOffset, int vZoom)
{
    // The same example gives centre − 63.5.
    return analog.analogCentreY - (value + vOffset - analog.analogMid) * analog.analogScale * double(vZoom) / 16384.0;
}

} // namespace seiran
