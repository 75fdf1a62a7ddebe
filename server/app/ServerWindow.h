#pragma once

#include "ServerLog.h"
#include "ServerRuntime.h"

#include <QMainWindow>

class QLabel;
class QPlainTextEdit;

namespace seiran::server {

class SecurityBox;
class ServerVersionBox;
struct ServerOptions;

// The server's window ("セイランサーバー"): the connection log, the client list (hidden, kept up
// to date), the file, settings and information menus. It owns the running server.
class ServerWindow final : public QMainWindow, public ServerLog {
    Q_OBJECT
public:
    explicit ServerWindow(QWidget* parent = nullptr);
    ~ServerWindow() override;

    // Starts the server (log lines appear in the window as it starts).
    bool startServer(const RuntimeOptions& options);
    ServerRuntime& runtime() { return m_runtime; }

    void addLine(const QString& line) override;

    QPlainTextEdit* connectionLog() const { return m_log; }
    QPlainTextEdit* clientList() const { return m_clients; }
    SecurityBox* securityBox() const { return m_security; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void showClients(const QStringList& lines);

    QPlainTextEdit* m_log = nullptr;
    QPlainTextEdit* m_clients = nullptr;
    QLabel* m_clientsLabel = nullptr;
    SecurityBox* m_security = nullptr;
    ServerVersionBox* m_version = nullptr;
    ServerRuntime m_runtime;
};

// Runs the server with its window until the window closes; returns the exit status.
int runWindow(const ServerOptions& options);

} // namespace seiran::server
