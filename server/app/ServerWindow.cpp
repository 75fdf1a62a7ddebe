/*
 * Builds the main window, routes the server's log lines into its log pane, and runs the windowed
 * mode from credentials to event loop. The window itself is the ServerLog given to ServerRuntime
 * and SecurityBox, so their log lines arrive through addLine. runWindow keeps this order: create
 * the window, load the credentials (a failure returns 1 before anything listens), apply them, show
 * the window, then start the server so its start-up lines appear in the log. Closing or destroying
 * the window stops the runtime.
 */
#include "ServerWindow.h"

#include "SecurityBox.h"
#include "ServerMessages.h"
#include "ServerOptions.h"
#include "ServerVersionBox.h"

#include <QApplication>
#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QScrollBar>

namespace seiran::server {

namespace {
// The log pane keeps this many lines; older ones scroll away (a connection flood must not fill memory).
constexpr int kLogLines = 20000;
}

ServerWindow::ServerWindow(QWidget* parent)
    : QMainWindow(parent)
    , m_runtime(*this)
{
    setObjectName(QStringLiteral("MainForm"));
    setWindowTitle(msg::kCaption);
    setWindowIcon(QIcon(serverIconPixmap(32)));

    auto* central = new QWidget(this);
    auto* layout = new QGridLayout(central);
    auto* logLabel = new QLabel(QStringLiteral("接続履歴"), central);
    m_log = new QPlainTextEdit(central);
    m_log->setObjectName(QStringLiteral("memMessage"));
    m_log->setReadOnly(true);
    m_log->setMaximumBlockCount(kLogLines);
    m_log->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    m_clientsLabel = new QLabel(QStringLiteral("クライアント"), central);
    m_clients = new QPlainTextEdit(central);
    m_clients->setObjectName(QStringLiteral("memClient"));
    m_clients->setReadOnly(true);
    layout->addWidget(logLabel, 0, 0);
    layout->addWidget(m_log, 1, 0);
    layout->addWidget(m_clientsLabel, 0, 1);
    layout->addWidget(m_clients, 1, 1);
    setCentralWidget(central);

    // The client list and its label are hidden; the log takes their room.
    m_clients->hide();
    m_clientsLabel->hide();
    resize(620, 420);

    QMenu* file = menuBar()->addMenu(QStringLiteral("ファイル(&F)"));
    QAction* exit = file->addAction(QStringLiteral("終了(&X)"));
    exit->setObjectName(QStringLiteral("mnuExit"));
    connect(exit, &QAction::triggered, this, &QWidget::close);
    QMenu* settings = menuBar()->addMenu(QStringLiteral("設定(&S)"));
    QAction* security = settings->addAction(QStringLiteral("セキュリティ(&S)"));
    security->setObjectName(QStringLiteral("mnuSecurity"));
    QMenu* info = menuBar()->addMenu(QStringLiteral("情報(&I)"));
    QAction* about = info->addAction(QStringLiteral("バージョン(&A)"));
    about->setObjectName(QStringLiteral("mnuAbout"));

    // The security dialog edits the runtime's state and logs through this window. Both dialogs are
    // children of the window, so Qt deletes them along with it.
    m_security = new SecurityBox(m_runtime.state(), *this, this);
    m_version = new ServerVersionBox(this);
    // Each opening goes through openModal, so the boxes are refilled from the current settings
    // every time.
    connect(security, &QAction::triggered, m_security, &SecurityBox::openModal);
    connect(about, &QAction::triggered, m_version, &QDialog::exec);
}

ServerWindow::~ServerWindow()
{
    // Stopping here as well covers a window that is destroyed without ever receiving a close
    // event.
    m_runtime.stop();
}

bool ServerWindow::startServer(const RuntimeOptions& options)
{
    const bool ok = m_runtime.start(options);
    // The connection is made whenever a server object exists, whatever start returned, so the
    // hidden client list is kept current.
    if (TobiraServer* server = m_runtime.server())
        connect(server, &TobiraServer::clientListChanged, this, &ServerWindow::showClients);
    return ok;
}

void ServerWindow::addLine(const QString& line)
{
    m_log->appendPlainText(line);
    // Scrolls to the newest line after each append. With the block limit at kLogLines, the oldest
    // lines drop off the top.
    m_log->verticalScrollBar()->setValue(m_log->verticalScrollBar()->maximum());
}

void ServerWindow::showClients(const QStringList& lines)
{
    m_clients->setPlainText(lines.join(u'\n'));
}

void ServerWindow::closeEvent(QCloseEvent* event)
{
    // Closing is always allowed: the instrument is released and the port closed.
    m_runtime.stop();
    event->accept();
}

int runWindow(const ServerOptions& options)
{
    QApplication::setApplicationDisplayName(msg::kApplicationTitle);
    ServerWindow window;
    QString error;
    const std::optional<ServiceCredentials> credentials = startCredentials(options, &error);
    if (!credentials) {
        QMessageBox::critical(&window, msg::kCaption, error);
        return 1;
    }
    // Credentials are applied only when at least one part was found. A missing part is passed as
    // an empty string.
    if (credentials->userId || credentials->password)
        setCredentials(window.runtime().state(), credentials->userId.value_or(QString()),
                       credentials->password.value_or(QString()), window);
    window.show();
    if (!window.startServer(options.runtime))
        QMessageBox::warning(&window, msg::kCaption, msg::kListenFailed.arg(options.runtime.port));
    return QApplication::exec();
}

} // namespace seiran::server
