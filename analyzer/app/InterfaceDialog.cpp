/*
 * Builds the modal interface dialog, which edits an AnalyzerState's connection choice: USB or a
 * remote server given by host name or address, a port, and two credentials. load() fills the
 * controls from interfaceDialogView() under m_loading, so only typed changes to the host or
 * address are written to the state at once. OK gathers every control into an InterfaceDialogInput
 * and applies it after the dialog has closed; Cancel only rejects.
 */
#include "InterfaceDialog.h"

#include "DeviceState.h"
#include "core/AnalyzerState.h"
#include "link/RemoteLogin.h"
#include "setup/HardwareSettings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QValidator>
#include <QVBoxLayout>

namespace seiran::app {

namespace {

// Accepts a credential while its code page 932 form fits the 32 bytes the login carries.
class CredentialValidator final : public QValidator {
public:
    using QValidator::QValidator;
    State validate(QString& input, int&) const override
    {
        // An input that would not fit is Invalid rather than Intermediate, so the edit refuses the
        // keystroke instead of showing it.
        return credentialFits(input) ? Acceptable : Invalid;
    }
};

QLineEdit* edit(QWidget* parent, const char* name)
{
    auto* line = new QLineEdit(parent);
    line->setObjectName(QString::fromLatin1(name));
    return line;
}

} // namespace

InterfaceDialog::InterfaceDialog(AnalyzerState& state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("dlgInterfaceBox"));
    setWindowTitle(QStringLiteral("インターフェース"));
    setModal(true);

    m_cmbInterface = new QComboBox(this);
    m_cmbInterface->setObjectName(QStringLiteral("cmbInterface"));
    m_cmbInterface->addItems({kInterfaceUsb, kInterfaceRemote});
    m_edtServerHost = edit(this, "edtServerHost");
    m_edtServerAD = edit(this, "edtServerAD");
    m_edtServerPort = new QSpinBox(this);
    m_edtServerPort->setObjectName(QStringLiteral("edtServerPort"));
    // Ports run from 1 to 65535; 55000 is shown until load() sets the state's port.
    m_edtServerPort->setRange(1, 65535);
    m_edtServerPort->setValue(55000);
    m_edtUserID = edit(this, "edtUserID");
    m_edtPassword = edit(this, "edtPassword");
    // Only the password is hidden while it is typed.
    m_edtPassword->setEchoMode(QLineEdit::Password);
    for (QLineEdit* credential : {m_edtUserID, m_edtPassword})
        credential->setValidator(new CredentialValidator(credential));

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("インターフェース"), m_cmbInterface);
    form->addRow(QStringLiteral("サーバードメイン名"), m_edtServerHost);
    form->addRow(QStringLiteral("サーバーIPアドレス"), m_edtServerAD);
    form->addRow(QStringLiteral("ポート番号"), m_edtServerPort);
    form->addRow(QStringLiteral("ユーザーID"), m_edtUserID);
    form->addRow(QStringLiteral("パスワード"), m_edtPassword);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_ok->setDefault(true);
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);

    connect(m_edtServerHost, &QLineEdit::textChanged, this, &InterfaceDialog::edtServerHostChange);
    connect(m_edtServerAD, &QLineEdit::textChanged, this, &InterfaceDialog::edtServerADChange);
    connect(m_ok, &QPushButton::clicked, this, &InterfaceDialog::OKBtnClick);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void InterfaceDialog::load()
{
    const InterfaceDialogView v = interfaceDialogView(m_state);
    m_loading = true;
    // A kind from the state that is not in the list finds -1 and falls back to the first entry,
    // USB.
    m_cmbInterface->setCurrentIndex(std::max(0, m_cmbInterface->findText(v.kind)));
    // Setting the host fires edtServerHostChange(), which enables the address box only when the
    // host is empty; the setEnabled call below then replaces that with the view's own value.
    m_edtServerHost->setText(v.host);
    m_edtServerAD->setText(v.address);
    m_edtServerAD->setEnabled(v.addressEnabled);
    m_edtUserID->setText(v.userMask);
    m_edtPassword->setText(v.passwordMask);
    m_edtServerPort->setValue(v.port);
    m_loading = false;
}

void InterfaceDialog::edtServerHostChange(const QString& text)
{
    // A host name, when given, names the server; the address box then waits.
    m_edtServerAD->setEnabled(text.isEmpty());
    if (!m_loading)
        serverHostEdited(m_state, text);
}

void InterfaceDialog::edtServerADChange(const QString& text)
{
    if (!m_loading)
        serverAddressEdited(m_state, text);
}

void InterfaceDialog::OKBtnClick()
{
    InterfaceDialogInput input;
    input.kind = m_cmbInterface->currentText();
    // Host and address are trimmed of surrounding spaces, while the credentials are passed exactly
    // as typed.
    input.host = m_edtServerHost->text().trimmed();
    input.address = m_edtServerAD->text().trimmed();
    input.userText = m_edtUserID->text();
    input.passwordText = m_edtPassword->text();
    input.port = m_edtServerPort->value();
    // The dialog closes before the connection is made: a login may take a while.
    accept();
    ApplyInterfaceSettings(m_state, input);
}

} // namespace seiran::app
