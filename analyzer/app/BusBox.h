#pragma once

#include "bus/BusRows.h"

#include <QDialog>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

namespace seiran {
class AnalyzerState;
}

namespace seiran::app {

// The bus dialog TdlgBusBox ("バス"): the name of the new bus, its radix and the analog parameters
// of the page's two analog rows. OK joins the rows selected in the signal list (the page's
// gridSelection) into the bus.
class BusBox final : public QDialog {
    Q_OBJECT
public:
    explicit BusBox(AnalyzerState& state, QWidget* parent = nullptr);

    // Loads the dialog for "Bus" on the page with what the command proposes.
    void load(int page, const BusProposal& proposal);

    QLineEdit* edtBusName() const { return m_edtBusName; }
    QComboBox* cmbBusRadix() const { return m_cmbBusRadix; }
    QTableWidget* sgrVoltPerDBus() const { return m_sgrVoltPerDBus; }
    QLabel* lblVoltPerDBus() const { return m_lblVoltPerDBus; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    void OKBtnClick();

private:
    AnalyzerState& m_state;
    int m_page = 0;
    QLineEdit* m_edtBusName;
    QComboBox* m_cmbBusRadix;
    QLabel* m_lblVoltPerDBus;
    QTableWidget* m_sgrVoltPerDBus;
    QPushButton* m_ok;
    QPushButton* m_cancel;
};

} // namespace seiran::app
