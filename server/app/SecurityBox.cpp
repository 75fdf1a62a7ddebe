/*
 * Builds the modal dialog for the user ID and password, and applies its two boxes to the shared
 * server state when OK is pressed. The constructor lays out the boxes and buttons once. Each time
 * the dialog is shown, openModal refills the boxes from ServerState through maskedCredential, so
 * text left behind by a Cancel does not reappear. okClicked passes both texts and the log to
 * applySecurityTexts before closing with accept.
 */
#include "SecurityBox.h"

#include "ServerState.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>

namespace seiran::server {

SecurityBox::SecurityBox(ServerState& state, ServerLog& log, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_log(log)
{
    setObjectName(QStringLiteral("dlgInterfaceBox"));
    setWindowTitle(QStringLiteral("セキュリティ"));
    setModal(true);

    m_userId = new QLineEdit(this);
    m_userId->setObjectName(QStringLiteral("edtUserID"));
    m_password = new QLineEdit(this);
    m_password->setObjectName(QStringLiteral("edtPassword"));
    m_password->setEchoMode(QLineEdit::Password);
    // The login carries 32 bytes of each.
    m_userId->setMaxLength(Credential::kFieldBytes);
    m_password->setMaxLength(Credential::kFieldBytes);

    auto* buttons = new QDialogButtonBox(this);
    QPushButton* ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
    ok->setObjectName(QStringLiteral("OKBtn"));
    ok->setDefault(true);
    QPushButton* cancel = buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("CancelBtn"));
    // OK goes through okClicked rather than straight to accept, so the texts are applied before
    // the dialog closes. Cancel rejects without touching the state.
    connect(ok, &QPushButton::clicked, this, &SecurityBox::okClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);

    auto* layout = new QFormLayout(this);
    layout->addRow(QStringLiteral("ユーザーID"), m_userId);
    layout->addRow(QStringLiteral("パスワード"), m_password);
    layout->addRow(buttons);
}

int SecurityBox::openModal()
{
    m_userId->setText(maskedCredential(m_state.UserID));
    m_password->setText(maskedCredential(m_state.Password));
    return exec();
}

void SecurityBox::okClicked()
{
    // Both texts go over together, so the user ID and password are applied in one step rather than
    // one at a time.
    applySecurityTexts(m_state, m_userId->text(), m_password->text(), m_log);
    accept();
}

} // namespace seiran::server
