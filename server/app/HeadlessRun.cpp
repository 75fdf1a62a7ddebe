/*
 * Runs the server in the foreground with its log lines on standard output. It reads the
 * credentials, applies them to the runtime's state and starts the runtime. It then waits in Qt's
 * event loop until SIGTERM or SIGINT arrives through a self-pipe, and stops the runtime before it
 * returns the loop's status.
 */
#include "HeadlessRun.h"

#include "ServerLog.h"
#include "ServerMessages.h"
#include "ServerOptions.h"
#include "ServerRuntime.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QSocketNotifier>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace seiran::server {

namespace {

class StdoutLog final : public ServerLog {
public:
    void addLine(const QString& line) override
    {
        std::fputs(line.toUtf8().constData(), stdout);
        std::fputc('\n', stdout);
        std::fflush(stdout); // a service manager's journal shows each line as it happens
    }
};

// A stop signal is turned into a byte on a pipe, which the event loop reads: nothing but write()
// runs inside the handler.
int g_stopPipe[2] = {-1, -1};

void onStopSignal(int)
{
    const char byte = 1;
    // The handler calls only write(), and its result is discarded.
    [[maybe_unused]] const ssize_t written = ::write(g_stopPipe[1], &byte, 1);
}

void warnIfOthersCanRead(const QString& path)
{
    const QFileInfo info(path);
    // Group or other read permission only prints a warning; the server still starts.
    if (info.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther))
        std::fprintf(stderr, "tobira-server: warning: %s can be read by other users (chmod 600 it)\n",
                     qPrintable(path));
}

} // namespace

int runHeadless(const ServerOptions& options)
{
    StdoutLog log;
    QString error;
    const std::optional<ServiceCredentials> credentials = startCredentials(options, &error);
    if (!credentials) {
        std::fprintf(stderr, "tobira-server: %s\n", qPrintable(error));
        return 1;
    }
    if (!options.credentialsFile.isEmpty())
        warnIfOthersCanRead(options.credentialsFile);

    ServerRuntime runtime(log);
    // Credentials are applied only when a user id or a password was given; an absent one is passed
    // as an empty QString.
    if (credentials->userId || credentials->password) {
        if (!setCredentials(runtime.state(), credentials->userId.value_or(QString()),
                            credentials->password.value_or(QString()), log))
            return 1;
    }
    if (!runtime.start(options.runtime))
        return 1;
    log.addLine(msg::kListening.arg(runtime.server()->port()));

    // The handlers are installed only after the pipe exists, so onStopSignal only writes to a
    // descriptor that pipe() has opened.
    if (::pipe(g_stopPipe) == 0) {
        std::signal(SIGTERM, onStopSignal);
        std::signal(SIGINT, onStopSignal);
    }
    QSocketNotifier stopNotifier(g_stopPipe[0], QSocketNotifier::Read);
    QObject::connect(&stopNotifier, &QSocketNotifier::activated, qApp, [] { QCoreApplication::quit(); });
    const int status = QCoreApplication::exec();
    // The runtime is stopped after exec returns, while the runtime object is still alive.
    runtime.stop();
    return status;
}

} // namespace seiran::server
