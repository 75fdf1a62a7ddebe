#pragma once

#include <QDialog>

#include <array>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QTableWidget;

namespace seiran {
class AnalyzerState;
}

namespace seiran::app {

// The hardware dialog (TdlgHardwareBox, "ハードウェア設定"): the mode, probe levels, clock source,
// sampling delay and the two clock periods, and what the module check found. Every change writes
// its setting into the state at once; OK applies them to the instrument, Cancel restores the
// applied values. The dialog only shows what hardwareDialogView() computes.
class HardwareDialog final : public QDialog {
    Q_OBJECT
public:
    HardwareDialog(AnalyzerState& state, QWidget* parent = nullptr);

    // Fills every control from the state and shows the "モード" tab (FormShow).
    void load();

    QTabWidget* pctlHardware() const { return m_tabs; }
    QComboBox* cmbMode() const { return m_cmbMode; }
    QComboBox* cmbAnaV() const { return m_cmbAnaV; }
    QComboBox* cmbGenV() const { return m_cmbGenV; }
    QComboBox* cmbSelClk() const { return m_cmbSelClk; }
    QComboBox* cmbDelay() const { return m_cmbDelay; }
    QLineEdit* edtExtClkCycle() const { return m_edtExtClkCycle; }
    QLineEdit* edtIPClkCycle() const { return m_edtIPClkCycle; }
    QLineEdit* edtProduct() const { return m_edtProduct; }
    QLineEdit* edtHardInfo() const { return m_edtHardInfo; }
    QTableWidget* sgrModeOutline() const { return m_sgrModeOutline; }
    QTableWidget* sgrModule() const { return m_sgrModule; }
    QPlainTextEdit* memComment() const { return m_memComment; }
    QLabel* lblClkJumper() const { return m_lblClkJumper; }
    QPushButton* okButton() const { return m_ok; }
    QPushButton* cancelButton() const { return m_cancel; }

    // ---- handlers
    void cmbModeChange(int index);
    void cmbSelClkChange(int index);
    void pctlHardwareChange(int index);
    void OKBtnClick();
    void CancelBtnClick();
    // Cancel, the Escape key and the close box all restore the applied values.
    void reject() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QWidget* createModeTab();
    QWidget* createClockTab();
    void loadOutlineAndNotes();
    void loadModuleList();
    void loadClockControls();
    // Sizes the dialog to its content, within the screen it is shown on.
    void fitIntoScreen();

    AnalyzerState& m_state;
    bool m_loading = false;
    QTabWidget* m_tabs = nullptr;
    std::array<QWidget*, 2> m_commentHolders{};
    QLineEdit* m_edtProduct = nullptr;
    QLineEdit* m_edtHardInfo = nullptr;
    QComboBox* m_cmbAnaV = nullptr;
    QComboBox* m_cmbGenV = nullptr;
    QComboBox* m_cmbMode = nullptr;
    QTableWidget* m_sgrModeOutline = nullptr;
    QTableWidget* m_sgrModule = nullptr;
    QPlainTextEdit* m_memComment = nullptr;
    QComboBox* m_cmbSelClk = nullptr;
    QComboBox* m_cmbDelay = nullptr;
    QLineEdit* m_edtExtClkCycle = nullptr;
    QLabel* m_lblExtClkCycle = nullptr;
    QLineEdit* m_edtIPClkCycle = nullptr;
    QLabel* m_lblClkJumper = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
};

} // namespace seiran::app
