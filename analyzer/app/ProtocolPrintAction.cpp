/*
 * Prints the protocol listing of the shown page. A high-resolution landscape printer is set up,
 * and PrintRefusal may turn the job down with messages in the log. Otherwise the printout is
 * built, the dialog offers only its sheets, and the chosen range is printed and logged.
 */
#include "ProtocolPrintAction.h"

#include "ProtocolPrint.h"
#include "core/AnalyzerState.h"

#include <QPageLayout>
#include <QPrintDialog>
#include <QPrinter>

namespace seiran::app {

void PrintShownPage(AnalyzerState& state, QWidget* parent)
{
    const int page = state.controls.currentPage;
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    const QStringList refusal = PrintRefusal(page, DotsPerMmOf(printer));
    if (!refusal.isEmpty()) {
        for (const QString& line : refusal)
            state.log.AddMessage(line);
        return;
    }
    const ProtocolPrintout printout = ProtocolPrintoutFor(state, page);
    const int sheets = printout.sheetCount();
    QPrintDialog dialog(&printer, parent);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setMinMax(1, sheets);
    printer.setFromTo(1, sheets);
    if (dialog.exec() != QDialog::Accepted)
        return;
    int first = 1;
    int last = sheets;
    // A page range is clamped to 1..sheets, with last never below first. E.g. 3 to 99 of 5 sheets
    // prints 3 to 5.
    if (printer.printRange() == QPrinter::PageRange) {
        first = std::clamp(printer.fromPage(), 1, sheets);
        last = std::clamp(printer.toPage(), first, sheets);
    }
    PrintProtocolSheets(printer, printout, first, last);
    state.log.AddMessage(PrintDoneMessage(printout.caption));
}

} // namespace seiran::app
