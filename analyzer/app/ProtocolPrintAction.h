#pragma once

class QWidget;

namespace seiran {

class AnalyzerState;

namespace app {

// "印刷(&P)": the protocol page on the system's default printer (the one CUPS names; without one,
// Qt's print dialog offers printing to a PDF file), turned to landscape, through the print dialog
// with its sheet range. Analyzer and generator pages and printers below 6 dots per millimetre
// are refused with their messages in the log.
void PrintShownPage(AnalyzerState& state, QWidget* parent);

} // namespace app
} // namespace seiran
