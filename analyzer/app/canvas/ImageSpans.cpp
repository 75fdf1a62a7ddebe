/*
 * Writes straight solid lines into a 32-bit image's pixel rows by filling clipped rectangles that
 * match the aliased painter's coverage. The constructor takes the pixel pointer and geometry once,
 * and draw either fills each segment or, when it is slanted, hands it to the caller's rest list.
 */
#include "ImageSpans.h"

#include <algorithm>

namespace seiran {

ImageSpans::ImageSpans(QImage& image)
{
    const QImage::Format f = image.format();
    // Any other format leaves m_bits null, so usable() is false and the canvas keeps to the
    // painter.
    if (image.isNull() || (f != QImage::Format_RGB32 && f != QImage::Format_ARGB32
                           && f != QImage::Format_ARGB32_Premultiplied))
        return;
    m_bits = reinterpret_cast<std::uint32_t*>(image.bits());
    // bytesPerLine can include padding, so rows are stepped by the stride rather than the width.
    m_stride = image.bytesPerLine() / qsizetype(sizeof(std::uint32_t));
    m_width = image.width();
    m_height = image.height();
}

void ImageSpans::fill(int x1, int x2, int y1, int y2, std::uint32_t colour)
{
    // Clipping in place: a segment from x 5 to 900 on a 640-wide image fills columns 5 to 639, and
    // one wholly outside ends with x1 > x2 and writes nothing.
    x1 = std::max(x1, 0);
    x2 = std::min(x2, m_width - 1);
    y1 = std::max(y1, 0);
    y2 = std::min(y2, m_height - 1);
    if (x1 > x2 || y1 > y2)
        return;
    for (int y = y1; y <= y2; ++y) {
        std::uint32_t* row = m_bits + qsizetype(y) * m_stride;
        std::fill(row + x1, row + x2 + 1, colour);
    }
}

void ImageSpans::draw(std::span<const LineSegment> lines, const Pen& pen, std::vector<LineSegment>& rest)
{
    const std::uint32_t colour = 0xFF000000U | (std::uint32_t(pen.colour.r) << 16) | (std::uint32_t(pen.colour.g) << 8)
                               | std::uint32_t(pen.colour.b);
    const bool wide = pen.width == 2;
    for (const LineSegment& s : lines) {
        if (!straight(s)) {
            rest.push_back(s);
            continue;
        }
        const int left = std::min(s.x1, s.x2);
        const int right = std::max(s.x1, s.x2);
        const int top = std::min(s.y1, s.y2);
        const int bottom = std::max(s.y1, s.y2);
        if (!wide) {
            fill(left, right, top, bottom, colour);
        } else if (s.y1 == s.y2) {
            if (right > left)
                fill(left, right - 1, s.y1 - 1, s.y1, colour);
        } else if (bottom > top) {
            fill(s.x1 - 1, s.x1, top, bottom - 1, colour);
        }
    }
}

} // namespace seiran
