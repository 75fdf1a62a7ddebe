/*
 * Adapts the Canvas drawing calls onto a QPainter that the caller owns and has already set up. The
 * current QPen and QFont are kept as members: drawText swaps in a temporary colour pen and must
 * put the stored pen back, and textWidth and the text baseline both depend on the stored font.
 */
#include "PainterCanvas.h"

#include <QFontMetricsF>
#include <QLine>
#include <QPen>

#include <vector>

namespace seiran {

namespace {

QColor toQColor(Rgb c) { return QColor(c.r, c.g, c.b); }

} // namespace

PainterCanvas::PainterCanvas(QPainter& painter, int width, int height) : m_painter(painter), m_width(width), m_height(height)
{
    setPen(Pen{});
    // A default pen and a 13-pixel fixed font are set at once, so drawing before any setPen or
    // setFont still has a defined width and a valid ascent.
    setFont(CanvasFont{FontFace::Fixed, 13});
}

void PainterCanvas::setPen(const Pen& pen)
{
    // Widths below 1 are raised to 1, so a zero-width cosmetic pen (one device pixel at any scale)
    // never occurs. Flat caps end lines exactly at their coordinates.
    m_pen = QPen(toQColor(pen.colour), std::max(pen.width, 1), pen.dotted ? Qt::DotLine : Qt::SolidLine, Qt::FlatCap,
                 Qt::MiterJoin);
    m_painter.setPen(m_pen);
}

void PainterCanvas::drawLine(int x1, int y1, int x2, int y2) { m_painter.drawLine(x1, y1, x2, y2); }

void PainterCanvas::drawLines(std::span<const LineSegment> lines)
{
    // Segments are copied into QLine so the whole batch goes to the painter in one call.
    std::vector<QLine> q;
    q.reserve(lines.size());
    for (const LineSegment& l : lines)
        q.emplace_back(l.x1, l.y1, l.x2, l.y2);
    m_painter.drawLines(q.data(), int(q.size()));
}

void PainterCanvas::drawPolyline(std::span<const CanvasPoint> points)
{
    std::vector<QPoint> q;
    q.reserve(points.size());
    for (const CanvasPoint& p : points)
        q.emplace_back(p.x, p.y);
    m_painter.drawPolyline(q.data(), int(q.size()));
}

void PainterCanvas::fillRect(int x, int y, int w, int h, Rgb colour) { m_painter.fillRect(x, y, w, h, toQColor(colour)); }

void PainterCanvas::setFont(const CanvasFont& font)
{
    m_font = QFont();
    // Both families are listed in preference order, so the other one serves as fallback.
    m_font.setFamilies(font.face == FontFace::Fixed ? QStringList{QStringLiteral("VL Gothic"), QStringLiteral("VL PGothic")}
                                                    : QStringList{QStringLiteral("VL PGothic"), QStringLiteral("VL Gothic")});
    m_font.setPixelSize(std::max(font.pixelSize, 1));
    m_font.setHintingPreference(QFont::PreferNoHinting);
    m_painter.setFont(m_font);
    // The ascent is cached so that drawText can turn its top y into the baseline y that QPainter
    // expects.
    m_ascent = QFontMetricsF(m_font).ascent();
}

void PainterCanvas::drawText(int x, int y, const QString& text, Rgb colour)
{
    m_painter.setPen(toQColor(colour));
    // Canvas text is placed by its top, so the ascent is added. The stored pen is restored
    // afterwards so later lines keep their width and dash style.
    m_painter.drawText(QPointF(x, y + m_ascent), text);
    m_painter.setPen(m_pen);
}

// Adding 0.5 before truncating rounds the non-negative width to the nearest whole unit.
int PainterCanvas::textWidth(const QString& text) { return int(QFontMetricsF(m_font).horizontalAdvance(text) + 0.5); }

} // namespace seiran
