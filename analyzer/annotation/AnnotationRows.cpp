// Annotation rows: a box a decoded unit under the signal rows, drawn with the waveform's own
// mapping so it follows every zoom and scroll. The cost follows the pixels: the first unit in the
// window is found by binary search, and where units are narrower than a pixel the walk jumps to
// the first unit right of the pixel column just filled.

#include "annotation/AnnotationRows.h"

#include "annotation/Annotations.h"
#include "render/Navigation.h"

#include <algorithm>

namespace seiran {

namespace {

constexpr int kHeaderPixels = signalHeaderHeight + 1;
constexpr int kBoxInset = 2;                  // space above and below a box in its row
constexpr int kBoxHeight = rowHeight - 2 * kBoxInset;
constexpr Rgb kBoxEdge{96, 96, 96};
constexpr Rgb kRowTitle{110, 110, 110};
constexpr int kTitleInset = 2; // the title's plate reaches this far left and right of its text
constexpr CanvasFont kAnnotationFont{FontFace::Proportional, 11};

// Box fills waiting to go out: touching boxes of one colour are drawn as one rectangle.
struct FillRun {
    int left = 0;
    int right = 0; // one past
    Rgb colour;
    int width() const { return right - left; }
    void flush(Canvas& canvas, int y)
    {
        if (width() > 0)
            canvas.fillRect(left, y, width(), kBoxHeight, colour);
        left = right = 0;
    }
};

int rowCount(const PageState& page) { return page.annotations ? int(page.annotations->rows.size()) : 0; }

} // namespace

int AnnotationRowsPixels(const PageState& page) { return rowCount(page) * rowPitch; }

int AnnotationRowTop(const PageView& view, int index)
{
    const int top = view.rows.count > 0 ? view.rows.rows[std::size_t(view.rows.count - 1)].lowY + 5 : kHeaderPixels;
    return top + index * rowPitch;
}

int AnnotationSampleX(const PageState& page, PageView& view, std::int64_t sample) { return SampleX(page, view, sample); }

void DrawAnnotationRows(const PageState& page, PageView& view, Canvas& canvas)
{
    if (!page.annotations || !page.hasData)
        return;
    const int v = std::min(ViewWidth(view), canvas.width());
    if (v <= 0)
        return;
    canvas.setFont(kAnnotationFont);
    const auto xOf = [&](std::int64_t s) { return AnnotationSampleX(page, view, s); };
    std::vector<LineSegment> edges;
    FillRun run;
    int index = 0;
    for (const AnnotationRow& row : page.annotations->rows) {
        const int top = AnnotationRowTop(view, index++);
        if (top + rowHeight > canvas.height())
            break;
        const int y = top + kBoxInset;
        edges.clear();
        // The first unit whose right edge (its last sample's end) lies right of the window's left edge.
        std::size_t i = row.firstVisible([&](std::int64_t last) { return xOf(last + 1) > 0; });
        while (i < row.size()) {
            const Annotation& unit = row.at(i);
            const int x1 = xOf(unit.first);
            if (x1 >= v)
                break;
            const int x2 = std::max(xOf(unit.last + 1), x1 + 1); // one past the box, at least a pixel
            const int left = std::max(x1, 0);
            const int right = std::min(x2, v);
            // Boxes of a pixel or two that touch and share a colour go out as one rectangle.
            if (run.width() > 0 && (left > run.right || !(unit.colour == run.colour) || x2 - x1 >= 3))
                run.flush(canvas, y);
            if (run.width() > 0)
                run.right = std::max(run.right, right);
            else
                run = {left, right, unit.colour};
            if (x2 - x1 >= 3)
                run.flush(canvas, y);
            if (x2 - x1 >= 3) {
                if (x1 >= 0)
                    edges.push_back({x1, y, x1, y + kBoxHeight - 1});
                if (x2 <= v)
                    edges.push_back({x2 - 1, y, x2 - 1, y + kBoxHeight - 1});
            }
            const int room = right - left - 4;
            if (room > 0) {
                const QString* text = nullptr;
                if (!unit.text.isEmpty() && canvas.textWidth(unit.text) <= room)
                    text = &unit.text;
                else if (!unit.shortText.isEmpty() && canvas.textWidth(unit.shortText) <= room)
                    text = &unit.shortText;
                if (text)
                    canvas.drawText(left + (right - left - canvas.textWidth(*text)) / 2, y, *text, unit.textColour);
            }
            if (x2 - x1 <= 1) {
                // A unit within one pixel column: the next unit drawn is the first right of it.
                const auto begin = row.units().begin();
                const auto next = std::partition_point(begin + std::ptrdiff_t(i) + 1, row.units().end(),
                                                       [&](const Annotation& u) { return xOf(u.first) <= x1; });
                i = std::size_t(next - begin);
            } else {
                ++i;
            }
        }
        run.flush(canvas, y);
        if (!edges.empty()) {
            canvas.setPen(Pen{kBoxEdge, 1, false});
            canvas.drawLines(edges);
        }
        // The row's title last, on a plate of the background, so that no box hides it.
        if (!row.title.isEmpty()) {
            canvas.fillRect(0, y, std::min(canvas.textWidth(row.title) + 2 * kTitleInset, v), kBoxHeight, kWhite);
            canvas.drawText(kTitleInset, y, row.title, kRowTitle);
        }
    }
}

std::optional<AnnotationHit> AnnotationAt(const PageState& page, PageView& view, int x, int y)
{
    if (!page.annotations)
        return std::nullopt;
    const int rows = rowCount(page);
    for (int r = 0; r < rows; ++r) {
        const int top = AnnotationRowTop(view, r) + kBoxInset;
        if (y < top || y >= top + kBoxHeight)
            continue;
        const AnnotationRow& row = page.annotations->rows[std::size_t(r)];
        const auto xOf = [&](std::int64_t s) { return AnnotationSampleX(page, view, s); };
        std::size_t i = row.firstVisible([&](std::int64_t last) { return std::max(xOf(last + 1), xOf(last) + 1) > x; });
        // Of the units under x the last one drawn is on top.
        std::optional<AnnotationHit> hit;
        for (; i < row.size(); ++i) {
            const Annotation& unit = row.at(i);
            const int x1 = xOf(unit.first);
            if (x1 > x)
                break;
            if (std::max(xOf(unit.last + 1), x1 + 1) > x)
                hit = AnnotationHit{r, i};
        }
        return hit;
    }
    return std::nullopt;
}

void ShowAnnotation(PageState& page, PageView& view, const Annotation& unit)
{
    CentreOnSample(page, view, (unit.first + unit.last + 1) / 2);
    const std::int64_t total = ScrollableSamples(page);
    page.cursorA = std::int32_t(std::clamp<std::int64_t>(unit.first, 0, total));
    page.cursorB = std::int32_t(std::clamp<std::int64_t>(unit.last + 1, 0, total));
}

} // namespace seiran
