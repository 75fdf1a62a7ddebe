#pragma once

#include "render/Canvas.h"

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <vector>

namespace seiran {

// A canvas that writes an enhanced metafile. One canvas unit is 0.01 mm: the reference device has
// 100000 units on 1000 mm each way, and the picture frame is the canvas size in 0.01 mm. It uses
// the records a waveform picture needs: header, pens, brushes, lines (move and line-to), polylines,
// poly-polylines, rectangles, fonts and UTF-16 text, end of file. Text widths are those of a
// fixed-pitch Gothic face: half a character height for a half-width character, a whole one for
// the rest; the text records carry these advances so every reader spaces them alike.
class EmfCanvas final : public Canvas {
public:
    EmfCanvas(int width, int height, QString faceName = QStringLiteral("VL Gothic"));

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

    // The finished file: header, the records drawn so far, end of file.
    QByteArray finish() const;
    int recordCount() const { return m_records + 2; }

private:
    class Record;
    void add(const Record& record);
    void selectPen();
    void selectFont();
    int advanceOf(QChar c) const;

    int m_width;
    int m_height;
    QString m_faceName;
    QByteArray m_body;
    int m_records = 0;
    Pen m_pen{kBlack, 1, false};
    bool m_penDirty = true;
    CanvasFont m_font{FontFace::Fixed, 400};
    bool m_fontDirty = true;
    std::uint32_t m_textColour = 0xFFFFFFFF; // none set yet
    // Object table slots: 1 the pen, 2 the font, 3 a brush while a rectangle is filled.
    static constexpr std::uint32_t kPenSlot = 1;
    static constexpr std::uint32_t kFontSlot = 2;
    static constexpr std::uint32_t kBrushSlot = 3;
    bool m_penMade = false;
    bool m_fontMade = false;
};

} // namespace seiran
