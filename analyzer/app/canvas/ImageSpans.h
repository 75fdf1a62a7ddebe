#pragma once

#include "render/Canvas.h"

#include <QImage>

#include <cstdint>
#include <span>
#include <vector>

namespace seiran {

// Horizontal and vertical lines written straight into the pixels of a 32-bit image, a row span at
// a time, with the pixels QPainter's aliased raster engine gives them:
// - one-pixel (cosmetic) pen: every pixel from one end to the other, both ends included;
// - two-pixel pen with flat ends: a horizontal line from x1 to x2 on y covers columns
//   min .. max − 1 of rows y − 1 and y; a vertical one rows min .. max − 1 of columns x − 1 and
//   x; a line of length 0 draws nothing.
// Everything is clipped to the image. The wave rows are such lines by the thousand, where the
// painter's cost per line is what a redraw waits for; anything else (slanted lines, dotted or
// other widths) is left to the painter.
class ImageSpans {
public:
    // Null when the image is not one the spans can write (32-bit RGB or ARGB formats only). The
    // pointer is taken before a painter begins on the image, which then draws into the same
    // pixels.
    explicit ImageSpans(QImage& image);

    bool usable() const { return m_bits != nullptr; }
    // True when lines of this pen can be written here.
    static bool handles(const Pen& pen) { return !pen.dotted && pen.width <= 2; }
    static bool straight(const LineSegment& s) { return s.x1 == s.x2 || s.y1 == s.y2; }

    // Writes the straight segments of `lines` with pen (handles(pen) must hold) and appends the
    // others to `rest`, for the painter.
    void draw(std::span<const LineSegment> lines, const Pen& pen, std::vector<LineSegment>& rest);

private:
    void fill(int x1, int x2, int y1, int y2, std::uint32_t colour); // inclusive, unclipped

    std::uint32_t* m_bits = nullptr;
    qsizetype m_stride = 0; // in pixels
    int m_width = 0;
    int m_height = 0;
};

} // namespace seiran
