#pragma once

#include <QDialog>

class QLineEdit;

namespace seiran::server {

struct ServerState;
class ServerLog;

// The security dialog ("セキュリティ"): the user ID and password clients must present. The boxes
// open with one "*" a character of the current setting; OK applies them (a box left at "*" only
// keeps its setting), Cancel changes nothing.
class SecurityBox final : public QDialog {
    Q_OBJECT
public:
    SecurityBox(ServerState& state, ServerLog& log, QWidget* parent = nullptr);

    // Fills the boxes from the settings and shows the dialog modally.
    int openModal();
    QLineEdit* userIdEdit() const { return m_userId; }
    QLineEdit* passwordEdit() const { return m_password; }

private:
    void okClicked();

    ServerState& m_state;
    ServerLog& m_log;
    QLineEdit* m_userId = nullptr;
    QLineEdit* m_password = nullptr;
};

} // namespace seiran::server
