#pragma once

#include "output/ProtocolSheets.h"

#include <QPagedPaintDevice>
#include <QString>

namespace seiran {

// Prints sheets first … last (from 1) of the printout on a paged device already turned to
// landscape (a printer or a PDF writer), one page each, in one document. d is worked out from
// the device's printable width.
void PrintProtocolSheets(QPagedPaintDevice& device, const ProtocolPrintout& printout, int first, int last);

// The printable width of the device in dots divided by 287.
int DotsPerMmOf(const QPaintDevice& device);

// The protocol listing printed to a landscape A4 PDF file at 600 dots per inch; false with the
// reason in `error` when it cannot be written.
bool PrintProtocolToPdf(const ProtocolPrintout& printout, const QString& fileName, QString& error);

} // namespace seiran
