// The annotation rows of the waveform picture: under the signal rows, one row spacing each, their
// titles in the signal-name column and a box a decoded unit inside the copied range, the unit's
// text in it when it fits. Only the units of the range are visited.

#include "output/PictureDraw.h"

#include "annotation/Annotations.h"

#include <algorithm>
#include <vector>

namespace seiran::picture {

namespace {

constexpr Rgb kBoxEdge{96, 96, 96};
constexpr Rgb kRowTitle{110, 110, 110};

// Half-width character cells of a text: full-width characters take two.
int cells(const QString& text)
{
    int n = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        n += (u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F)) ? 1 : 2;
    }
    return n;
}

} // namespace

int AnnotationRowCount(const PageState& page, const PictureRequest& request)
{
    if (request.kind == CopyPageKind::Generator || !page.annotations || !page.hasData)
        return 0;
    return int(page.annotations->rows.size());
}

void DrawAnnotationRows(const PageState& page, const PictureGeometry& g, const PictureRequest& request, Canvas& canvas)
{
    const int rows = AnnotationRowCount(page, request);
    if (rows == 0)
        return;
    const AnnotationSet& set = *page.annotations;
    const std::int64_t from = request.range.from;
    const std::int64_t to = request.range.to;
    // Compressed pages place sample index s at its left edge; bit-plane pages number the samples
    // from 1, so index n is drawn where sample number n + 1 is.
    const std::int64_t shift = request.kind == CopyPageKind::Compressed ? 0 : 1;
    const std::int64_t firstIndex = from - shift;  // the first sample index of the range
    const std::int64_t lastIndex = to - shift;
    const int left = at(g.left);
    const int right = at(g.left + double(to - from + 1) * g.sampleWidth);
    const auto xOf = [&](std::int64_t s) { return at(g.left + double(s + shift - from) * g.sampleWidth); };
    const int firstLine = request.conditions ? 4 : 2;
    const int lineStep = RoundToInt(g.rowSpacing);
    const double textWidthFactor = g.textHeight / 2.0; // a half-width character cell
    std::vector<LineSegment> edges;
    for (int r = 0; r < rows; ++r) {
        const AnnotationRow& row = set.rows[std::size_t(r)];
        const int k = page.rowCount - page.firstRow + r; // the row's place under the signal rows
        if (!row.title.isEmpty())
            canvas.drawText(500, at(500.0 + double(firstLine + k) * lineStep + g.analogExtra), row.title, kRowTitle);
        const int top = at(g.top + g.rowSpacing * (k - 0.05) + g.analogExtra);
        const int bottom = at(g.top + g.rowSpacing * (k + 0.55) + g.analogExtra);
        edges.clear();
        for (std::size_t i = row.firstEndingAtOrAfter(firstIndex); i < row.size(); ++i) {
            const Annotation& unit = row.at(i);
            if (unit.first > lastIndex)
                break;
            if (unit.last < firstIndex)
                continue; // a short unit after a long one that reaches into the range
            const int x1 = std::max(xOf(unit.first), left);
            const int x2 = std::max(std::min(xOf(unit.last + 1), right), x1 + 1);
            canvas.fillRect(x1, top, x2 - x1, bottom - top, unit.colour);
            edges.push_back({x1, top, x2, top});
            edges.push_back({x1, bottom, x2, bottom});
            edges.push_back({x1, top, x1, bottom});
            edges.push_back({x2, top, x2, bottom});
            const QString& text = unit.text;
            const double width = textWidthFactor * double(cells(text));
            if (!text.isEmpty() && width + 2 * textWidthFactor <= x2 - x1)
                canvas.drawText(at((x1 + x2 - width) / 2.0), at((top + bottom - g.textHeight) / 2.0), text, unit.textColour);
        }
        canvas.setPen(Pen{kBoxEdge, std::max(g.penWidth / 2, 1), false});
        canvas.drawLines(edges);
    }
    canvas.setPen(Pen{kBlack, g.penWidth, false});
}

} // namespace seiran::picture
