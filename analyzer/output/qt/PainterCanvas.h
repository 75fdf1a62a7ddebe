#pragma once

#include "render/Canvas.h"

#include <QFont>
#include <QPainter>

namespace seiran {

// A canvas on a painter that the caller has set up (an SVG or PDF writer, an image, a printer),
// with its logical coordinates in canvas units. Pens are as wide as the canvas says, in those
// units, with flat ends; texts use the VL Gothic faces at the canvas's pixel size. Needs a
// QGuiApplication for the fonts.
class PainterCanvas final : public Canvas {
public:
    PainterCanvas(QPainter& painter, int width, int height);

    int width() const override { return m_width; }
    int height() const override { return m_height; }
    void setPen(const Pen& pen) override;
    void drawLine(int x1, int y1, int x2, int y2) override;
    void drawLines(std::span<const LineSegment> lines) override;
    void drawPolyline(std::span<const CanvasPoint> points) override;
    void fillRect(int x, int y, int w, int h, Rgb colour) override;
    void setFont(const CanvasFont& font) override;
    void drawText(int x, int y, const QString& text, Rgb colour) override;
    int textWidth(const QString& text) override;

private:
    QPainter& m_painter;
    int m_width;
    int m_height;
    QPen m_pen;
    QFont m_font;
    double m_ascent = 0;
};

} // namespace seiran
