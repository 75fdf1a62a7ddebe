/*
 * Draws the canvas with a QPainter on an image, but lines that ImageSpans can write skip the
 * painter; polylines, rectangles, text and slanted or dotted lines go through it. The pen is kept
 * both as a canvas Pen, for the span test, and as a QPen that is put back after each text draw.
 * Fonts are set lazily: the first text call without setFont installs kWaveFont, and each font
 * change caches the ascent and the ASCII advances that textWidth sums.
 */
#include "QtImageCanvas.h"

#include <QFontMetrics>
#include <QPen>

namespace seiran {

namespace {

QColor toQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

} // namespace

// m_spans is declared before m_painter, so it is built first and takes the pixel pointer before
// the painter begins. m_useSpans also needs an image format the spans accept.
QtImageCanvas::QtImageCanvas(QImage& image, Route route)
    : m_width(image.width()), m_height(image.height()), m_spans(image),
      m_useSpans(route == Route::Spans && m_spans.usable()), m_painter(&image)
{
    m_painter.setRenderHint(QPainter::Antialiasing, false);
    setPen(Pen{});
}

QtImageCanvas::~QtImageCanvas() { m_painter.end(); }

QFont QtImageCanvas::fontFor(const CanvasFont& font)
{
    QFont f;
    f.setFamilies(font.face == FontFace::Fixed ? QStringList{QStringLiteral("VL Gothic"), QStringLiteral("VL PGothic")}
                                               : QStringList{QStringLiteral("VL PGothic"), QStringLiteral("VL Gothic")});
    f.setPixelSize(font.pixelSize);
    return f;
}

void QtImageCanvas::setPen(const Pen& pen)
{
    m_pen = pen;
    // Width 1 is Qt's cosmetic one-pixel pen; wider pens end flat so a two-pixel low line ends
    // where a one-pixel line would.
    m_qpen = QPen(toQColor(pen.colour), pen.width <= 1 ? 0 : pen.width, pen.dotted ? Qt::DotLine : Qt::SolidLine,
                  pen.width <= 1 ? Qt::SquareCap : Qt::FlatCap);
    m_painter.setPen(m_qpen);
}

void QtImageCanvas::drawLine(int x1, int y1, int x2, int y2)
{
    if (m_useSpans && ImageSpans::handles(m_pen) && (x1 == x2 || y1 == y2)) {
        const LineSegment line{x1, y1, x2, y2};
        // A straight segment never lands in m_rest, so the buffer is only cleared here.
        m_rest.clear();
        m_spans.draw({&line, 1}, m_pen, m_rest);
        return;
    }
    m_painter.drawLine(x1, y1, x2, y2);
}

void QtImageCanvas::drawLines(std::span<const LineSegment> lines)
{
    if (m_useSpans && ImageSpans::handles(m_pen)) {
        m_rest.clear();
        m_spans.draw(lines, m_pen, m_rest);
        // Only the slanted segments are left for the painter, and when every segment was straight
        // nothing is converted.
        lines = m_rest;
        if (lines.empty())
            return;
    }
    m_lines.resize(lines.size());
    for (std::size_t i = 0; i < lines.size(); ++i)
        m_lines[i] = QLine(lines[i].x1, lines[i].y1, lines[i].x2, lines[i].y2);
    m_painter.drawLines(m_lines.data(), int(m_lines.size()));
}

void QtImageCanvas::drawPolyline(std::span<const CanvasPoint> points)
{
    m_points.resize(points.size());
    for (std::size_t i = 0; i < points.size(); ++i)
        m_points[i] = QPoint(points[i].x, points[i].y);
    m_painter.drawPolyline(m_points.data(), int(m_points.size()));
}

void QtImageCanvas::fillRect(int x, int y, int w, int h, Rgb colour) { m_painter.fillRect(x, y, w, h, toQColor(colour)); }

void QtImageCanvas::setFont(const CanvasFont& font)
{
    // Setting the current font again skips rebuilding the QFont and its 128 advance lookups.
    if (m_fontSet && font == m_font)
        return;
    m_font = font;
    m_fontSet = true;
    m_painter.setFont(fontFor(font));
    updateMetrics();
}

void QtImageCanvas::updateMetrics()
{
    const QFontMetrics metrics(m_painter.font());
    m_ascent = metrics.ascent();
    for (int c = 0; c < int(m_asciiAdvance.size()); ++c)
        m_asciiAdvance[std::size_t(c)] = c < 32 ? 0 : metrics.horizontalAdvance(QChar(c));
}

void QtImageCanvas::drawText(int x, int y, const QString& text, Rgb colour)
{
    if (!m_fontSet)
        setFont(kWaveFont);
    // Text is drawn with a plain colour pen, and the line pen is restored afterwards so later
    // lines keep their colour, width and caps.
    m_painter.setPen(toQColor(colour));
    // y is the top of the text, so adding the ascent gives the baseline that drawText takes.
    m_painter.drawText(x, y + m_ascent, text);
    m_painter.setPen(m_qpen);
}

int QtImageCanvas::textWidth(const QString& text)
{
    if (!m_fontSet)
        setFont(kWaveFont);
    int w = 0;
    for (QChar c : text) {
        // A character at 128 or above makes the whole string be measured by QFontMetrics instead
        // of summed.
        if (c.unicode() >= m_asciiAdvance.size())
            return QFontMetrics(m_painter.font()).horizontalAdvance(text);
        w += m_asciiAdvance[c.unicode()];
    }
    return w;
}

} // namespace seiran
