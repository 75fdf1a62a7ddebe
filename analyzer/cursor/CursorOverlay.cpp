/*
 * Builds, places, paints and hit-tests the cursor overlay of an analyzer page.
 * InitialCursorOverlay gives the starting items. PlaceCursorLines moves the time items from the
 * page's cursor values, and the voltage pairs from the analog row layout the last draw left in the
 * view. drawCursorOverlay then paints the visible items, and HitTestCursorOverlay reports which
 * one lies under a point. Time tags are spread apart after every placement so letters of
 * neighbouring cursors do not print over each other. Voltage items come in pairs per analog slot:
 * slot s owns items 2·s and 2·s+1.
 */
#include "cursor/CursorOverlay.h"

#include "cursor/CursorPosition.h"
#include "cursor/VoltCursors.h"
#include "render/WaveMapping.h"

#include <cstdlib>

namespace seiran {

namespace {

// Starting pixels, one per cursor in table order; the voltage items start hidden, so their y only
// matters until they are first placed.
constexpr std::array<int, kTimeCursorCount> kInitialTimeX{15, 115, 315, 415};
constexpr std::array<int, kVoltCursorCount> kInitialVoltY{100, 200, 300, 400};

// The tag's y is reset to the top row here, so spreadTimeTags must run after each placement to
// lift overlapping tags again.
void placeTimeItem(TimeCursorItem& item, int x, bool visible)
{
    item.x = x;
    item.lineVisible = visible;
    item.tag = {x - kTimeTagOffset, kTimeTagTop, kTimeTagWidth, kTagHeight};
    item.tagVisible = visible;
}

// The tag sits at the fixed left edge with its top kVoltTagOffset above the line, e.g. y = 200
// gives a tag at (5, 194), 16 by 13 pixels.
void placeVoltItem(VoltCursorItem& item, int left, int y, bool visible)
{
    item.y = y;
    item.left = left;
    item.lineVisible = visible;
    item.tag = {kVoltTagLeft, y - kVoltTagOffset, kVoltTagWidth, kTagHeight};
    item.tagVisible = visible;
}

// Slot 0 covers items 0 and 1 (V1, V2) and slot 1 items 2 and 3; only visibility changes, so the
// last positions remain for the next show.
void hideVoltPair(CursorOverlay& overlay, int slot)
{
    for (int i = 2 * slot; i < 2 * slot + 2; ++i) {
        overlay.volt[std::size_t(i)].lineVisible = false;
        overlay.volt[std::size_t(i)].tagVisible = false;
    }
}

// With a slack of 2, a line at 100 is hit from 98 to 102 inclusive.
bool nearLine(int position, int line) { return std::abs(position - line) <= kLineHitSlack; }

// Letters of cursors that stand on or next to each other would print over one another: a tag
// that meets one placed before it goes one tag lower (three levels fit above the first row), and
// where none is free, beside the others.
void spreadTimeTags(CursorOverlay& overlay)
{
    constexpr int kLevels = 3;
    // Tags are handled in cursor order and each is tested only against visible tags before it, so
    // A keeps its place and later letters move.
    for (std::size_t i = 0; i < overlay.time.size(); ++i) {
        TimeCursorItem& item = overlay.time[i];
        if (!item.tagVisible)
            continue;
        const auto meets = [&](const OverlayRect& tag) {
            for (std::size_t j = 0; j < i; ++j)
                if (overlay.time[j].tagVisible && overlay.time[j].tag.intersects(tag))
                    return true;
            return false;
        };
        OverlayRect tag = item.tag;
        int level = 0;
        // Tries levels 0, 1 and 2 in turn: tag tops 4, 17 and 30 with a tag height of 13.
        while (meets(tag) && level + 1 < kLevels) {
            ++level;
            tag.y = kTimeTagTop + level * kTagHeight;
        }
        // All three levels are taken: back to the top row, stepping right one tag width (9 pixels)
        // at a time until no earlier tag is met.
        if (meets(tag)) {
            tag.y = kTimeTagTop;
            while (meets(tag))
                tag.x += kTimeTagWidth;
        }
        item.tag = tag;
    }
}

} // namespace

CursorOverlay InitialCursorOverlay()
{
    CursorOverlay overlay;
    // Captions and colours come from the cursor tables by the same index, so index i names the
    // same cursor in every array.
    for (std::size_t i = 0; i < overlay.time.size(); ++i) {
        TimeCursorItem& item = overlay.time[i];
        item.caption = QString(QChar(kTimeCursors[i].letter));
        item.colour = kTimeCursors[i].colour;
        placeTimeItem(item, kInitialTimeX[i], true);
    }
    // Voltage items are created hidden, with a left edge for a zoom step of 32 until
    // PlaceVoltCursors sets it from the page.
    for (std::size_t i = 0; i < overlay.volt.size(); ++i) {
        VoltCursorItem& item = overlay.volt[i];
        item.caption = QString::fromUtf16(kVoltCursors[i].caption);
        item.colour = kVoltCursors[i].colour;
        placeVoltItem(item, 32 + kVoltLineIndent, kInitialVoltY[i], false); // zoomStep 32 at ×1
    }
    return overlay;
}

void PlaceTimeCursors(const PageState& page, PageView& view, CursorOverlay& overlay)
{
    const CursorLineMapping map(page, view);
    for (std::size_t i = 0; i < overlay.time.size(); ++i) {
        // x is stored even when the place is not visible; only the visibility flags hide the line
        // and tag.
        const CursorLinePlace place = map.place(CursorValue(page, TimeCursor(i)));
        placeTimeItem(overlay.time[i], place.x, place.visible);
    }
    // Spreading runs once all four are placed, since each tag is tested against those of lower
    // cursors.
    spreadTimeTags(overlay);
}

void PlaceVoltCursors(PageState& page, const PageView& view, int slot, CursorOverlay& overlay)
{
    // No analog row for this slot: both items are hidden and the readout is not written.
    if (FindAnalogRowExact(page, slot) < 0) {
        hideVoltPair(overlay, slot);
        return;
    }
    // The layout is that of the last draw; a row the draw did not reach has none to place by.
    const AnalogRowView& analog = view.analog[std::size_t(slot)];
    // Lines start past the scale labels, e.g. zoom step 32 gives left = 62.
    const int left = zoomStep(page) + kVoltLineIndent;
    for (int i = 2 * slot; i < 2 * slot + 2; ++i) {
        const std::int32_t level = VoltLevel(page, i);
        const std::int64_t y = VoltCursorY(page, analog, slot, level);
        // A level outside the row's analog band, or a row the draw did not show, hides the item
        // and keeps its previous y instead of clamping it to the band.
        const bool inside = analog.visible && y >= analog.analogTopY && y <= analog.analogBottomY;
        placeVoltItem(overlay.volt[std::size_t(i)], left, inside ? int(y) : overlay.volt[std::size_t(i)].y, inside);
    }
    // The readout is written from both levels of the pair even when one or both lines are hidden.
    ShowVoltReadout(page, VoltLevel(page, 2 * slot), VoltLevel(page, 2 * slot + 1), slot);
}

void PlaceCursorLines(PageState& page, PageView& view, CursorOverlay& overlay)
{
    PlaceTimeCursors(page, view, overlay);
    // Only compressed pages with analog rows carry voltage cursors; elsewhere both pairs are
    // hidden and no readout is written.
    if (page.compressed && page.analogCount > 0) {
        PlaceVoltCursors(page, view, 0, overlay);
        PlaceVoltCursors(page, view, 1, overlay);
    } else {
        hideVoltPair(overlay, 0);
        hideVoltPair(overlay, 1);
    }
}

void drawCursorOverlay(Canvas& canvas, const CursorOverlay& overlay)
{
    canvas.setFont(kCursorTagFont);
    // Voltage lines, then time lines, then voltage tags, then time tags: every tag paints over
    // every line.
    for (const VoltCursorItem& item : overlay.volt) {
        if (item.lineVisible) {
            canvas.setPen({item.colour, 1, false});
            // Both ends are inclusive, hence width − 1.
            canvas.drawLine(item.left, item.y, item.left + item.width - 1, item.y);
        }
    }
    for (const TimeCursorItem& item : overlay.time) {
        if (item.lineVisible) {
            canvas.setPen({item.colour, 1, false});
            canvas.drawLine(item.x, item.top, item.x, item.top + item.height - 1);
        }
    }
    for (const VoltCursorItem& item : overlay.volt) {
        if (item.tagVisible)
            canvas.drawText(item.tag.x, item.tag.y, item.caption, item.colour);
    }
    for (const TimeCursorItem& item : overlay.time) {
        if (!item.tagVisible)
            continue;
        canvas.drawText(item.tag.x, item.tag.y, item.caption, item.colour);
        // Bold is made by drawing the caption a second time one pixel to the right.
        if (item.tagBold)
            canvas.drawText(item.tag.x + 1, item.tag.y, item.caption, item.colour);
    }
}

OverlayHit HitTestCursorOverlay(const CursorOverlay& overlay, int x, int y)
{
    // The search order sets priority: time tags, voltage tags, time lines, then voltage lines;
    // within a kind the lowest index wins.
    for (std::size_t i = 0; i < overlay.time.size(); ++i) {
        if (overlay.time[i].tagVisible && overlay.time[i].tag.contains(x, y))
            return {OverlayItemKind::TimeTag, int(i)};
    }
    for (std::size_t i = 0; i < overlay.volt.size(); ++i) {
        if (overlay.volt[i].tagVisible && overlay.volt[i].tag.contains(x, y))
            return {OverlayItemKind::VoltTag, int(i)};
    }
    for (std::size_t i = 0; i < overlay.time.size(); ++i) {
        const TimeCursorItem& item = overlay.time[i];
        // A time line is hit with x within the slack and y in the half-open span from top to top +
        // height.
        if (item.lineVisible && nearLine(x, item.x) && y >= item.top && y < item.top + item.height)
            return {OverlayItemKind::TimeLine, int(i)};
    }
    for (std::size_t i = 0; i < overlay.volt.size(); ++i) {
        const VoltCursorItem& item = overlay.volt[i];
        if (item.lineVisible && nearLine(y, item.y) && x >= item.left && x < item.left + item.width)
            return {OverlayItemKind::VoltLine, int(i)};
    }
    // Nothing hit: kind None, which tests false.
    return {};
}

} // namespace seiran
