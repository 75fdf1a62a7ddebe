/*
 * Turns a drawing callback into the bytes of an EMF, SVG, PDF or PNG picture, and writes those
 * bytes to a file. RenderPicture picks the device for the format. For every format but EMF, paint
 * maps the picture's 0.01 mm units onto that device and wraps the painter in a PainterCanvas
 * before calling the drawer. WritePictureFile then stores the result whole, or reports why it
 * could not.
 */
#include "PictureFiles.h"

#include "SystemErrorText.h"
#include "PainterCanvas.h"
#include "output/EmfCanvas.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QPageSize>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>

namespace seiran {

namespace {

// Draws into a painter whose logical coordinates are the picture's units.
void paint(QPainter& painter, QPaintDevice& device, int width, int height, const std::function<void(Canvas&)>& draw)
{
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // The window is the picture in its own units and the viewport is the whole device, so the
    // drawer never scales coordinates itself.
    painter.setWindow(0, 0, width, height);
    painter.setViewport(0, 0, device.width(), device.height());
    PainterCanvas canvas(painter, width, height);
    draw(canvas);
}

} // namespace

QByteArray RenderPicture(PictureFormat format, int width, int height, const std::function<void(Canvas&)>& draw)
{
    // Sizes are kept at 1 or more so every device gets a non-empty area.
    width = std::max(width, 1);
    height = std::max(height, 1);
    QByteArray bytes;
    switch (format) {
    case PictureFormat::Emf: {
        EmfCanvas canvas(width, height);
        draw(canvas);
        return canvas.finish();
    }
    case PictureFormat::Svg: {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QSvgGenerator svg;
        svg.setOutputDevice(&buffer);
        // 2540 dots per inch: one SVG unit is 0.01 mm, so the picture keeps its size in mm.
        svg.setResolution(2540);
        svg.setSize(QSize(width, height));
        svg.setViewBox(QRect(0, 0, width, height));
        svg.setTitle(QStringLiteral("Seiran waveform"));
        QPainter painter(&svg);
        paint(painter, svg, width, height, draw);
        painter.end();
        return bytes;
    }
    case PictureFormat::Pdf: {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter pdf(&buffer);
        pdf.setResolution(1200);
        // The page is the picture's size in mm (units divided by 100) with no margins. The 0.01 mm
        // units therefore fill it exactly, scaled onto 1200 dots per inch.
        pdf.setPageSize(QPageSize(QSizeF(width / 100.0, height / 100.0), QPageSize::Millimeter));
        pdf.setPageMargins(QMarginsF(0, 0, 0, 0));
        pdf.setTitle(QStringLiteral("Seiran waveform"));
        QPainter painter(&pdf);
        paint(painter, pdf, width, height, draw);
        painter.end();
        return bytes;
    }
    case PictureFormat::Png: {
        // One pixel per 0.1 mm, rounding up. For example, a width of 28701 units gives (28701 + 9)
        // / 10 = 2871 pixels. The 10000 dots per metre stored below record that same density.
        QImage image((width + 9) / 10, (height + 9) / 10, QImage::Format_RGB32);
        image.fill(Qt::white);
        image.setDotsPerMeterX(10000);
        image.setDotsPerMeterY(10000);
        {
            // The painter lives in its own block so that it ends before the image is saved.
            QPainter painter(&image);
            paint(painter, image, width, height, draw);
        }
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    }
    }
    return bytes;
}

bool WritePictureFile(const QString& fileName, const QByteArray& bytes, QString& error)
{
    QSaveFile file(fileName);
    // QSaveFile replaces the target only on commit, so a failed open, a short write or a failed
    // commit leaves any existing file as it was.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        error = fileWriteErrorText(fileName, file.errorString());
        return false;
    }
    return true;
}

} // namespace seiran
