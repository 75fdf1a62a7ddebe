/*
 * Prints protocol listing sheets through a PainterCanvas on a paged device: either a printer the
 * caller set up, or a PDF file made here. The canvas uses the device's own dots as units. The
 * dots-per-mm figure taken from the device width is passed to each sheet's drawing.
 */
#include "ProtocolPrint.h"

#include "SystemErrorText.h"
#include "PainterCanvas.h"

#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

namespace seiran {

int DotsPerMmOf(const QPaintDevice& device) { return PrinterDotsPerMm(device.width()); }

void PrintProtocolSheets(QPagedPaintDevice& device, const ProtocolPrintout& printout, int first, int last)
{
    const int d = DotsPerMmOf(device);
    QPainter painter(&device);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    PainterCanvas canvas(painter, device.width(), device.height());
    // Each sheet after the first starts a new page, giving one page per sheet in one document.
    // When last is below first, no sheet is drawn.
    for (int sheet = first; sheet <= last; ++sheet) {
        if (sheet > first)
            device.newPage();
        DrawProtocolSheet(printout, sheet, d, canvas);
    }
    painter.end();
}

bool PrintProtocolToPdf(const ProtocolPrintout& printout, const QString& fileName, QString& error)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        error = fileWriteErrorText(fileName, file.errorString());
        return false;
    }
    {
        QPdfWriter pdf(&file);
        pdf.setResolution(600);
        // Landscape A4 is 297 mm wide, and 5 mm margins on each side leave the 287 mm printable
        // width that DotsPerMmOf divides by.
        pdf.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF(5, 5, 5, 5),
                                      QPageLayout::Millimeter));
        pdf.setTitle(printout.caption);
        PrintProtocolSheets(pdf, printout, 1, printout.sheetCount());
    }
    if (file.error() != QFileDevice::NoError) {
        error = file.errorString();
        return false;
    }
    file.close();
    return true;
}

} // namespace seiran
