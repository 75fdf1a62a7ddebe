#pragma once

#include "bus/BusTrigger.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace seiran {
class AnalyzerState;
}

namespace seiran::app {

class AnalyzerPanel;

// The bus trigger dialog TdlgBusTriggerBox ("トリガ"), opened by a click on the condition cell of a
// bus row in the trigger grid. The grid sgrBusTrigger shows a band of three rows for every 16
// channels of the page, channels running right to left; a click on a condition cycles it, and
// edtBusValue sets the whole bus from one hexadecimal value (or rise, fall, either, high, low, --).
// OK keeps the conditions; Cancel puts back those the bus had when the dialog opened.
class BusTriggerBox final : public QDialog {
    Q_OBJECT
public:
    // Installs itself as the trigger grid's dialog for bus rows.
    BusTriggerBox(AnalyzerState& state, AnalyzerPanel& panel, QWidget* parent = nullptr);

    QTableWidget* sgrBusTrigger() const { return m_grid; }
    QLineEdit* edtBusValue() const { return m_edtBusValue; }
    QLabel* lblBusValue() const { return m_lblBusValue; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }
    const BusTriggerDialog& dialog() const { return m_dialog; }

    // OpenBusTrigger: fills the dialog for the bus in `row` (from 1) of the page.
    void load(int page, int row);

    // ---- handlers
    void sgrBusTriggerMouseDown(int gridRow, int column);
    void edtBusValueChange(const QString& text);
    void CancelBtnClick();
    // Esc and the close button cancel as Cancel does.
    void reject() override;

private:
    void showCells();

    AnalyzerState& m_state;
    BusTriggerDialog m_dialog;
    QTableWidget* m_grid;
    QLabel* m_lblBusValue;
    QLineEdit* m_edtBusValue;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace seiran::app
