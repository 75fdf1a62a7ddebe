#pragma once

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace seiran {
class AnalyzerState;
}

namespace seiran::app {

// The interface dialog (TdlgInterfaceBox, "インターフェース"): the local USB instrument or a device
// server, named by host name or IPv4 address and its port, with the user ID and password it asks
// for. On opening both credentials show one "*" a character; what is typed shows as typed in the
// user ID and masked in the password; each takes at most 32 bytes. A host name or address typed
// in is kept at once; OK applies the choice; Cancel changes nothing else.
class InterfaceDialog final : public QDialog {
    Q_OBJECT
public:
    InterfaceDialog(AnalyzerState& state, QWidget* parent = nullptr);

    // Fills the controls from the state (FormShow).
    void load();

    QComboBox* cmbInterface() const { return m_cmbInterface; }
    QLineEdit* edtServerHost() const { return m_edtServerHost; }
    QLineEdit* edtServerAD() const { return m_edtServerAD; }
    QSpinBox* edtServerPort() const { return m_edtServerPort; }
    QLineEdit* edtUserID() const { return m_edtUserID; }
    QLineEdit* edtPassword() const { return m_edtPassword; }
    QPushButton* okButton() const { return m_ok; }

    // ---- handlers
    void edtServerHostChange(const QString& text);
    void edtServerADChange(const QString& text);
    void OKBtnClick();

private:
    AnalyzerState& m_state;
    QComboBox* m_cmbInterface = nullptr;
    QLineEdit* m_edtServerHost = nullptr;
    QLineEdit* m_edtServerAD = nullptr;
    QSpinBox* m_edtServerPort = nullptr;
    bool m_loading = false;
    QLineEdit* m_edtUserID = nullptr;
    QLineEdit* m_edtPassword = nullptr;
    QPushButton* m_ok = nullptr;
};

} // namespace seiran::app
