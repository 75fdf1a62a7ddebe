#include "TobiraServer.h"

#include "DeviceRelay.h"
#include "RequestDispatcher.h"
#include "ServerLog.h"
#include "ServerMessages.h"
#include "ServerState.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>

namespace seiran::server {

namespace {

constexpr int kSweepIntervalMs = 500;
// Host names remembered, and lookups in flight at once: many addresses connecting make the
// server ask the name service only this much.
constexpr int kMaxHostNames = 1024;
constexpr int kMaxLookups = 16;

QString faultText(const wire::FrameCheck& check)
{
    const QString word = QStringLiteral("%1").arg(check.word, 8, 16, QLatin1Char('0')).toUpper();
    switch (check.fault) {
    case wire::FrameCheck::Fault::WrongTag: return QStringLiteral(" (tag ") + word + u')';
    case wire::FrameCheck::Fault::TooShort:
    case wire::FrameCheck::Fault::TooLong: return QStringLiteral(" (length %1)").arg(check.length);
    case wire::FrameCheck::Fault::ReadTooLong: return QStringLiteral(" (read count)");
    case wire::FrameCheck::Fault::None: break;
    }
    return {};
}

} // namespace

QString addressText(const QTcpSocket& socket)
{
    const QHostAddress address = socket.peerAddress();
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return isV4 ? QHostAddress(v4).toString() : address.toString();
}

struct TobiraServer::Connection {
    QPointer<QTcpSocket> socket;
    std::uint64_t id = 0;         // numbered in the order accepted, from 1
    QString address;
    std::array<std::uint8_t, wire::kMaxRequestBytes> buffer{};
    int filled = 0;
    qint64 requestStartMs = -1;   // when the request now being assembled began
    qint64 lastRequestMs = 0;     // when the last whole request (or the connection) came
    qint64 backlogSinceMs = -1;   // since when answers pile up unread
    bool paused = false;          // a login waits for its turn
    bool loggedIn = false;        // a login on this connection succeeded
    wire::Request pending;        // that login
};

TobiraServer::TobiraServer(ServerState& state, DeviceRelay& relay, ServerLog& log, const ServerLimits& limits,
                           QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_relay(relay)
    , m_log(log)
    , m_limits(limits)
    , m_dispatcher(std::make_unique<RequestDispatcher>(state, relay, log))
    , m_throttle(limits.loginPolicy)
{
    m_lookupPool.setMaxThreadCount(4);
    m_clock.start();
    m_sweepTimer.setInterval(kSweepIntervalMs);
    connect(&m_sweepTimer, &QTimer::timeout, this, &TobiraServer::sweep);
    m_listTimer.setInterval(m_limits.clientListIntervalMs);
    connect(&m_listTimer, &QTimer::timeout, this, &TobiraServer::refreshClients);
}

TobiraServer::~TobiraServer()
{
    close();
    m_lookupPool.waitForDone();
}

bool TobiraServer::listen(quint16 port, const QHostAddress& address)
{
    if (!m_listener) {
        m_listener = new QTcpServer(this);
        // Connections beyond the limit are accepted only to be closed; the backlog stays small.
        m_listener->setMaxPendingConnections(m_limits.maxConnections);
        connect(m_listener, &QTcpServer::newConnection, this, &TobiraServer::acceptConnections);
    }
    if (!m_listener->listen(address, port)) {
        m_log.addLine(msg::kListenFailed.arg(port) + QStringLiteral(" (") + m_listener->errorString() + u')');
        return false;
    }
    m_sweepTimer.start();
    m_listTimer.start();
    return true;
}

quint16 TobiraServer::port() const
{
    return m_listener ? m_listener->serverPort() : 0;
}

void TobiraServer::close()
{
    m_lookupPool.clear(); // lookups not started yet; the running ones end on their own
    m_lookups.clear();
    m_sweepTimer.stop();
    m_listTimer.stop();
    if (m_listener)
        m_listener->close();
    const QList<QTcpSocket*> sockets = m_connections.keys();
    for (QTcpSocket* socket : sockets) {
        forget(socket);
        socket->abort();
        socket->deleteLater();
    }
}

TobiraServer::Connection* TobiraServer::find(QTcpSocket* socket) const
{
    return m_connections.value(socket, nullptr);
}

void TobiraServer::acceptConnections()
{
    while (QTcpSocket* socket = m_listener->nextPendingConnection()) {
        const QString address = addressText(*socket);
        // Room is made, never refused: the oldest connection that has not logged in gives its
        // place (one from this address when the address has used up its share). The owner's
        // connection is never closed for a newcomer.
        if (unauthenticatedFrom(address) >= m_limits.maxUnauthenticatedPerAddress)
            evictOldest(address);
        if (unauthenticatedFrom(QString()) >= m_limits.maxUnauthenticated
            || int(m_connections.size()) >= m_limits.maxConnections)
            evictOldest(QString());
        if (int(m_connections.size()) >= m_limits.maxConnections) {
            m_log.addLine(logTimeStamp() + msg::kTooManyConnections + address);
            socket->abort();
            socket->deleteLater();
            continue;
        }
        // Requests and answers are small and strictly one after the other: without this, Nagle's
        // algorithm and the client's delayed acknowledgement add a wait to every exchange.
        socket->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        auto* c = new Connection;
        c->socket = socket;
        c->id = ++m_lastConnectionId;
        c->address = address;
        c->lastRequestMs = m_clock.elapsed();
        m_connections.insert(socket, c);
        socket->setReadBufferSize(m_limits.readBufferBytes);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] { serve(socket); });
        connect(socket, &QTcpSocket::bytesWritten, this, [this, socket] { serve(socket); });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket] {
            if (Connection* gone = find(socket))
                m_log.addLine(logTimeStamp() + msg::kDisconnected + clientText(gone->address));
            forget(socket);
            socket->deleteLater();
        });
        connect(socket, &QTcpSocket::errorOccurred, this, [this, socket](QAbstractSocket::SocketError error) {
            // A client closing its end is the ordinary way to leave, not an error.
            if (error != QAbstractSocket::RemoteHostClosedError && find(socket))
                m_log.addLine(logTimeStamp() + u'　' + addressText(*socket) + msg::kConnectionError);
        });
        m_log.addLine(logTimeStamp() + msg::kConnected + clientText(address));
        scheduleRefresh();
        // Bytes that came with the connection are served at once.
        if (socket->bytesAvailable() > 0)
            serve(socket);
    }
}

int TobiraServer::unauthenticatedFrom(const QString& address) const
{
    return int(std::count_if(m_connections.cbegin(), m_connections.cend(), [&](const Connection* c) {
        return !c->loggedIn && (address.isEmpty() || c->address == address);
    }));
}

bool TobiraServer::evictOldest(const QString& address)
{
    // Connections that never logged in go first, the oldest of them; then one that logged in
    // but has since been taken over. The owner's never.
    Connection* victim = nullptr;
    for (Connection* c : std::as_const(m_connections)) {
        if ((!address.isEmpty() && c->address != address) || c->id == m_state.OwnerConnection)
            continue;
        if (!victim || (victim->loggedIn && !c->loggedIn) || (victim->loggedIn == c->loggedIn && c->id < victim->id))
            victim = c;
    }
    if (!victim)
        return false;
    drop(victim->socket, msg::kTooManyConnections);
    return true;
}

void TobiraServer::serve(QTcpSocket* socket)
{
    Connection* c = find(socket);
    while (c && !c->paused) {
        // A client that does not take its answers gets no more until it does.
        if (socket->bytesToWrite() > m_limits.maxUnsentAnswerBytes) {
            if (c->backlogSinceMs < 0)
                c->backlogSinceMs = m_clock.elapsed();
            return;
        }
        c->backlogSinceMs = -1;
        if (!assemble(*c))
            return;
        wire::Request request;
        const bool parsed = wire::parseRequest(std::span(c->buffer.data(), std::size_t(c->filled)), request);
        c->filled = 0;
        c->requestStartMs = -1;
        c->lastRequestMs = m_clock.elapsed();
        if (!parsed) {
            drop(socket, msg::kInvalidRequest);
            return;
        }
        handle(*c, request);
        c = find(socket); // the request may have cost the connection (a write error)
    }
}

bool TobiraServer::assemble(Connection& c)
{
    QTcpSocket* socket = c.socket;
    for (;;) {
        const wire::FrameCheck check = wire::checkFrame(std::span(c.buffer.data(), std::size_t(c.filled)));
        if (check.status == wire::FrameCheck::Status::Invalid) {
            drop(socket, msg::kInvalidRequest + c.address + faultText(check));
            return false;
        }
        if (check.status == wire::FrameCheck::Status::Ready)
            return true;
        // Read only up to the end of this request: the next one stays in the socket's buffer.
        const int need = c.filled < 4 ? 4 : (c.filled < wire::kRequestHeaderBytes ? wire::kRequestHeaderBytes
                                                                                   : check.length);
        const qint64 got = socket->read(reinterpret_cast<char*>(c.buffer.data()) + c.filled, need - c.filled);
        if (got <= 0) {
            if (c.filled > 0 && c.requestStartMs < 0)
                c.requestStartMs = m_clock.elapsed();
            return false;
        }
        if (c.filled == 0)
            c.requestStartMs = m_clock.elapsed();
        c.filled += int(got);
    }
}

void TobiraServer::handle(Connection& c, const wire::Request& request)
{
    if (RequestDispatcher::isLogin(request)) {
        const qint64 now = m_clock.elapsed();
        const qint64 turn = m_throttle.scheduleLogin(c.address, now);
        if (turn > now) {
            c.paused = true;
            c.pending = request;
            QPointer<QTcpSocket> socket = c.socket;
            QTimer::singleShot(int(turn - now), this, [this, socket] {
                if (socket)
                    resumeAfterPause(socket);
            });
            return;
        }
    }
    answer(c, request);
}

void TobiraServer::resumeAfterPause(QTcpSocket* socket)
{
    Connection* c = find(socket);
    if (!c || !c->paused)
        return;
    c->paused = false;
    answer(*c, c->pending);
    serve(socket);
}

void TobiraServer::answer(Connection& c, const wire::Request& request)
{
    const bool login = RequestDispatcher::isLogin(request);
    if (m_dispatcher->dispatch(request, Peer{c.address, c.id}, m_answer))
        c.socket->write(reinterpret_cast<const char*>(m_answer.bytes.data()), m_answer.size);
    if (!login)
        return;
    const bool accepted = m_dispatcher->lastLoginAccepted();
    m_throttle.recordResult(c.address, accepted, m_clock.elapsed());
    if (!accepted && m_throttle.failures(c.address, m_clock.elapsed()) == m_limits.loginPolicy.freeFailures)
        m_log.addLine(logTimeStamp() + msg::kLoginDelayed + c.address);
    if (accepted) {
        c.loggedIn = true;
        scheduleRefresh();
    }
}

void TobiraServer::sweep()
{
    const qint64 now = m_clock.elapsed();
    QList<QTcpSocket*> late;
    QList<QTcpSocket*> stuck;
    for (Connection* c : std::as_const(m_connections)) {
        if (c->requestStartMs >= 0 && now - c->requestStartMs > m_limits.requestDeadlineMs)
            late.append(c->socket);
        else if (c->backlogSinceMs >= 0 && now - c->backlogSinceMs > m_limits.requestDeadlineMs)
            stuck.append(c->socket);
    }
    for (QTcpSocket* socket : std::as_const(late))
        drop(socket, msg::kRequestTimeout);
    for (QTcpSocket* socket : std::as_const(stuck))
        drop(socket, msg::kAnswerBacklog);
}

void TobiraServer::drop(QTcpSocket* socket, const QString& why)
{
    Connection* c = find(socket);
    if (!c)
        return;
    // The reason line names the address itself unless the caller already added details.
    m_log.addLine(logTimeStamp() + (why.endsWith(u'=') ? why + c->address : why));
    m_log.addLine(logTimeStamp() + msg::kDisconnected + clientText(c->address));
    forget(socket);
    // Answers already given still reach the client when they can go at once; a client that does
    // not take them is cut off without waiting.
    socket->flush();
    if (socket->bytesToWrite() == 0)
        socket->disconnectFromHost();
    else
        socket->abort();
    socket->deleteLater();
}

void TobiraServer::forget(QTcpSocket* socket)
{
    Connection* c = m_connections.take(socket);
    if (!c)
        return;
    QObject::disconnect(socket, nullptr, this, nullptr);
    delete c;
    scheduleRefresh();
}

void TobiraServer::scheduleRefresh()
{
    if (m_refreshQueued)
        return;
    m_refreshQueued = true;
    QMetaObject::invokeMethod(this, &TobiraServer::refreshClients, Qt::QueuedConnection);
}

QString TobiraServer::clientText(const QString& address)
{
    const QString host = hostName(address);
    return host.isEmpty() ? address : address + msg::kHostName + host;
}

QString TobiraServer::hostName(const QString& address)
{
    const auto known = m_hostNames.constFind(address);
    if (known != m_hostNames.constEnd())
        return *known;
    if (address.isEmpty() || m_lookups.contains(address) || m_lookups.size() >= kMaxLookups)
        return {};
    // The name service answers on a thread of its own; requests are served meanwhile, and the
    // name shows in the lines and the list from the moment it is known.
    m_lookups.insert(address);
    m_lookupPool.start([this, address] {
        const QHostInfo info = QHostInfo::fromName(address);
        // Delivered on the server's own thread; an answer still queued when the server goes is
        // dropped with the server's events.
        QMetaObject::invokeMethod(this, [this, address, info] { hostNameFound(address, info); }, Qt::QueuedConnection);
    });
    return {};
}

void TobiraServer::hostNameFound(const QString& address, const QHostInfo& info)
{
    m_lookups.remove(address);
    if (m_hostNames.size() >= kMaxHostNames)
        m_hostNames.clear();
    // A failed reverse lookup gives the address back as the name: no name then.
    QString name = info.error() == QHostInfo::NoError ? info.hostName() : QString();
    if (name == address || QHostAddress(name) == QHostAddress(address))
        name.clear();
    name.removeIf([](QChar c) { return !c.isPrint() || c.isSpace(); });
    m_hostNames.insert(address, name.left(255));
    scheduleRefresh();
}

void TobiraServer::refreshClients()
{
    m_refreshQueued = false;
    QStringList lines;
    bool ownerConnected = false;
    for (const Connection* c : std::as_const(m_connections)) {
        if (c->address.isEmpty())
            continue;
        lines.append(QStringLiteral("IPアドレス=") + clientText(c->address));
        ownerConnected = ownerConnected || c->id == m_state.OwnerConnection;
    }
    lines.sort();
    // The instrument is freed when the connection that holds it is gone, even while other
    // connections from its address remain. With no owner there is nothing to free; the flags of
    // a failed login stay for its 0xC2.
    if (!ownerConnected && (m_state.OwnerConnection != 0 || m_state.InstrumentHeld))
        m_state.freeInstrument();
    m_clientList = lines;
    emit clientListChanged(lines);
}

} // namespace seiran::server
