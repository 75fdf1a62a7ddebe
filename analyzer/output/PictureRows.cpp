// The rows of the waveform picture. Bit-plane pages are walked change by change with word
// operations on the packed planes, compressed pages record by record; the cost follows the
// changes inside the copied range, not the samples per channel.

#include "output/PictureDraw.h"

#include "render/RowLayout.h"
#include "render/Traces.h"
#include "view/PageTime.h"

#include <algorithm>
#include <vector>

namespace seiran::picture {

namespace {

// Where a row sits, in 0.01 mm: high and low are the y of the high and low level (the edges of a
// bus band), left and right the x of the copied range's edges.
struct RowPlace {
    int high = 0;
    int low = 0;
    int left = 0;
    int right = 0; // L + (to − from + 1) × w
};

// k counts the shown rows above this one; the band runs from 0.05 to 0.55 row spacings below top +
// k spacings, plus the analog extra of the rows up to and including this one. With top 2500,
// spacing 500, k 2 and no extra: high 3475, low 3775.
RowPlace placeRow(const PageState& page, const PictureGeometry& g, const CopyRange& range, int row)
{
    const double k = row - page.firstRow;
    const double extra = AnalogExtraThrough(page, row, g.rowSpacing / 100.0);
    RowPlace p;
    p.high = at(g.top + g.rowSpacing * (k - 0.05) + extra);
    p.low = at(g.top + g.rowSpacing * (k + 0.55) + extra);
    p.left = at(g.left);
    p.right = at(g.left + double(std::int64_t(range.to) - range.from + 1) * g.sampleWidth);
    return p;
}

// A single wire: level runs and a vertical line at each change; changes on one x make one line.
class WireLines {
public:
    WireLines(const RowPlace& place, bool level) : m_place(place), m_x(place.left), m_level(level) {}
    void change(int x, bool level)
    {
        if (level == m_level)
            return;
        // Changes that round to the x of the previous change add no second vertical, but the level
        // still takes the last of them, so a pulse narrower than one unit leaves one vertical and
        // the run after it at the final level.
        if (x != m_lastChange) {
            if (x > m_x)
                m_lines.push_back({m_x, y(), x, y()});
            m_lines.push_back({x, m_place.high, x, m_place.low});
            m_x = std::max(m_x, x);
            m_lastChange = x;
        }
        m_level = level;
    }
    // Closes the last level with a run to the right edge and returns the lines, which this object
    // owns.
    const std::vector<LineSegment>& finish()
    {
        if (m_place.right > m_x)
            m_lines.push_back({m_x, y(), m_place.right, y()});
        return m_lines;
    }

private:
    int y() const { return m_level ? m_place.high : m_place.low; }
    RowPlace m_place;
    int m_x;
    bool m_level;
    int m_lastChange = -1;
    std::vector<LineSegment> m_lines;
};

// A bus: crosses at the changes, band lines between them, the value of each stretch written in it.
class BusBand {
public:
    // The first stretch starts at the left edge with the value there. With `opens` a half cross 1
    // mm wide marks a change exactly at the edge and the band starts after it; a radix of "HEX"
    // gives hexadecimal labels, any other text decimal.
    BusBand(const RowPlace& place, std::uint64_t value, int channels, const QString& radix, bool opens)
        : m_place(place), m_channels(channels), m_hex(radix == QStringLiteral("HEX")), m_value(value)
    {
        m_start = place.left;
        if (opens) {
            const int mid = (place.high + place.low) / 2;
            m_lines.push_back({place.left, mid, place.left + 100, place.high});
            m_lines.push_back({place.left, mid, place.left + 100, place.low});
            m_bandStart = place.left + 100;
        } else {
            m_bandStart = place.left;
        }
    }
    // A new value draws a full cross from x − 1 mm to x + 1 mm, ends the band 1 mm before x and
    // records the stretch from the last change to x for its label. Changes at the same x as the
    // previous one only replace the value, so the stretch after them shows the last.
    void change(int x, std::uint64_t value)
    {
        if (value == m_value)
            return;
        if (x != m_lastChange) {
            band(x - 100);
            m_stretches.push_back({m_start, x, m_value});
            m_lines.push_back({x - 100, m_place.low, x + 100, m_place.high});
            m_lines.push_back({x - 100, m_place.high, x + 100, m_place.low});
            m_bandStart = x + 100;
            m_start = x;
            m_lastChange = x;
        }
        m_value = value;
    }
    // Closes with a half cross when the value changes just after the range, draws all lines in one
    // call, then writes each stretch's value centred between its crosses in a font 0.5 mm smaller,
    // restoring the picture font afterwards.
    void finish(bool closes, Canvas& canvas, const PictureGeometry& g, Rgb colour)
    {
        const int right = m_place.right;
        if (closes) {
            const int mid = (m_place.high + m_place.low) / 2;
            band(right - 100);
            m_lines.push_back({right - 100, m_place.high, right, mid});
            m_lines.push_back({right - 100, m_place.low, right, mid});
        } else {
            band(right);
        }
        m_stretches.push_back({m_start, right, m_value});
        canvas.drawLines(m_lines);
        canvas.setFont(pictureFont(g.textHeight - 50));
        const int textTop = (m_place.high + m_place.low) / 2 - at((g.textHeight - 50) / 2);
        for (const Stretch& s : m_stretches) {
            // Hex labels are zero-padded to one digit per four channels, rounded up: 10 channels
            // give 3 digits, so 0x2A is "02A".
            QString label = m_hex ? QStringLiteral("%1").arg(s.value, (m_channels + 3) / 4, 16, QLatin1Char('0')).toUpper()
                                  : QString::number(s.value);
            const int room = s.end - s.start;
            int width = canvas.textWidth(label);
            // A label wider than its stretch becomes "-", and a stretch too narrow for that stays
            // blank.
            if (width > room) {
                label = QStringLiteral("-");
                width = canvas.textWidth(label);
                if (width > room)
                    continue;
            }
            canvas.drawText(s.start + (room - width) / 2, textTop, label, colour);
        }
        canvas.setFont(pictureFont(g.textHeight));
    }

private:
    struct Stretch {
        int start;
        int end;
        std::uint64_t value;
    };
    // Nothing is drawn when the span is empty, as when two changes lie at most 2 mm apart and
    // their crosses meet.
    void band(int end)
    {
        const int start = std::max(m_bandStart, m_place.left);
        if (end <= start)
            return;
        m_lines.push_back({start, m_place.high, end, m_place.high});
        m_lines.push_back({start, m_place.low, end, m_place.low});
    }
    RowPlace m_place;
    int m_channels;
    bool m_hex;
    std::uint64_t m_value;
    int m_start = 0;
    int m_bandStart = 0;
    int m_lastChange = -1;
    std::vector<LineSegment> m_lines;
    std::vector<Stretch> m_stretches;
};

// The low `channels` bits set, all 64 from 64 channels up because shifting a 64-bit value by 64 is
// undefined; mask(3) is 0b111.
std::uint64_t mask(int channels) { return channels >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << unsigned(channels)) - 1U; }

} // namespace

// Channels are given out to rows in order, at least one each and counted for hidden rows too, so
// skipping a row never shifts the channels of the rows after it.
void DrawPlaneRows(const PageState& page, const PictureGeometry& g, const CopyRange& range, Canvas& canvas)
{
    // Sample number n is index n − 1 of the planes; the copy covers indices from − 1 … to − 1.
    const int first = std::max(range.from - 1, 0);
    // One past the last index, capped at the planes' length; a range that comes out empty draws no
    // rows.
    const int end = std::min(range.to, kMaxSamples); // one past the last index
    if (end <= first)
        return;
    // Index n is drawn where sample number n + 1 is: with from 1 and a sample width of 10, index 0
    // falls at the left edge and index 5 at 50 further.
    const auto xOf = [&](int index) { return at(g.left) + at(double(index + 1 - range.from) * g.sampleWidth); };
    int channel = 0;
    for (int row = 0; row < page.rowCount && row < kMaxRows; ++row) {
        const int count = std::max(page.rowChannelCount[std::size_t(row)], 1);
        const int firstChannel = channel;
        channel += count;
        if (row < page.firstRow || firstChannel + count > kMaxChannels)
            continue;
        const RowPlace place = placeRow(page, g, range, row);
        // The walks below take next(a, end) as the next index at or after a where one of the row's
        // channels changes, stopping once it reaches end.
        PlaneScanner scanner;
        for (int c = 0; c < count; ++c)
            scanner.add(page.sampleBits.words(firstChannel + c));
        const auto valueAt = [&](int index) {
            std::uint64_t v = 0;
            for (int c = 0; c < count; ++c)
                v |= std::uint64_t(PlaneBit(page.sampleBits.words(firstChannel + c), index)) << unsigned(c);
            return v;
        };
        if (count == 1) {
            WireLines wire(place, valueAt(first) != 0);
            for (int s = scanner.next(first + 1, end); s < end; s = scanner.next(s + 1, end))
                wire.change(xOf(s), valueAt(s) != 0);
            canvas.drawLines(wire.finish());
            continue;
        }
        // The left half cross is drawn only when the first copied index is itself a change, which
        // needs an index before it.
        const bool opens = first > 0 && scanner.next(first, first + 1) == first;
        BusBand bus(place, valueAt(first), count, page.rowRadix[std::size_t(row)], opens);
        for (int s = scanner.next(first + 1, end); s < end; s = scanner.next(s + 1, end))
            bus.change(xOf(s), valueAt(s));
        // Likewise on the right: the index just after the range must hold data and be a change.
        const bool closes = end < page.dataCount && scanner.next(end, end + 1) == end;
        bus.finish(closes, canvas, g, kBlack);
    }
}

// Each record start between the records holding range.from and range.to is taken as a possible
// change of the row.
void DrawRecordRows(const PageState& page, const PageView& view, const PictureGeometry& g, const CopyRange& range,
                    Canvas& canvas, Rgb colour)
{
    const RecordListView records = page.displayRecords();
    if (records.count() <= 0)
        return;
    const int firstRecord = FindRecordAt(page, range.from);
    int lastRecord = FindRecordAt(page, range.to);
    const auto xOf = [&](std::int64_t s) { return at(g.left) + at(double(s - range.from) * g.sampleWidth); };
    const Pen pen{colour, g.penWidth, false};
    canvas.setPen(pen);
    int channel = 0;
    for (int row = 0; row < page.rowCount && row < kMaxRows; ++row) {
        const int count = std::max(page.rowChannelCount[std::size_t(row)], 1);
        const int firstChannel = channel;
        channel += count;
        if (row < page.firstRow || firstChannel + count > kMaxChannels)
            continue;
        const RowPlace place = placeRow(page, g, range, row);
        // Shifts the row's channels down and keeps count bits: firstChannel 4, count 3 and value
        // 0b1010000 give 0b101.
        const auto valueOf = [&](int i) { return (records.value(i) >> unsigned(firstChannel)) & mask(count); };
        // Analog rows become polylines through the record starts, laid out as on screen; a point
        // whose screen y falls outside the row's analog band ends the current line, so out-of-band
        // stretches leave a gap.
        if (IsAnalogRow(page, row)) {
            const int slot = AnalogSlot(page, row);
            const AnalogRowView& analog = view.analog[std::size_t(slot)];
            if (analog.row != row)
                continue; // the screen has not laid the row out
            const int vOffset = page.analogVOffset[std::size_t(slot)];
            const int vZoom = std::max(page.analogVZoom[std::size_t(slot)], 1);
            std::vector<CanvasPoint> points;
            const auto flush = [&] {
                if (points.size() >= 2)
                    canvas.drawPolyline(points);
                points.clear();
            };
            const auto point = [&](int x, int i) {
                const std::int64_t value = std::int64_t(valueOf(i));
                const std::int64_t pixel = AnalogY(analog, value, vOffset, vZoom);
                if (pixel < analog.analogTopY || pixel > analog.analogBottomY) {
                    flush();
                    return;
                }
                points.push_back({x, at(ScreenYToPicture(g, AnalogYExact(analog, double(value), vOffset, vZoom)))});
            };
            // The first record's value is placed at the left edge and the last record's repeated
            // at the right edge, so the curve spans the whole range.
            point(place.left, firstRecord);
            for (int i = firstRecord + 1; i <= lastRecord; ++i)
                point(xOf(records.start(i)), i);
            point(place.right, lastRecord);
            flush();
            continue;
        }
        if (count == 1) {
            WireLines wire(place, valueOf(firstRecord) != 0);
            for (int i = firstRecord + 1; i <= lastRecord; ++i)
                wire.change(xOf(records.start(i)), valueOf(i) != 0);
            canvas.drawLines(wire.finish());
            continue;
        }
        // A record may change only other rows' channels, so `opens` also needs this row's value to
        // differ from the record before.
        const bool opens = firstRecord > 0 && records.start(firstRecord) == range.from && valueOf(firstRecord - 1) != valueOf(firstRecord);
        BusBand bus(place, valueOf(firstRecord), count, page.rowRadix[std::size_t(row)], opens);
        for (int i = firstRecord + 1; i <= lastRecord; ++i)
            bus.change(xOf(records.start(i)), valueOf(i));
        // The same on the right: the next record must start just after range.to and change this
        // row's value.
        const bool closes = lastRecord + 1 < records.count() && records.start(lastRecord + 1) == range.to + 1
                            && valueOf(lastRecord + 1) != valueOf(lastRecord);
        bus.finish(closes, canvas, g, colour);
    }
}

} // namespace seiran::picture
