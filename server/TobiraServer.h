#pragma once

#include "LoginThrottle.h"
#include "WireFormat.h"

#include <QElapsedTimer>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <array>
#include <memory>

class QHostAddress;
class QHostInfo;
class QTcpServer;
class QTcpSocket;

namespace seiran::server {

class DeviceRelay;
class RequestDispatcher;
class ServerLog;
struct ServerState;

// How much the server gives each client before it stops serving it.
struct ServerLimits {
    int maxConnections = 64;
    // Connections that have not logged in, in all and from one address: beyond these the oldest
    // of them is closed for a newcomer, so no client can keep a login out by holding places.
    int maxUnauthenticated = 48;
    int maxUnauthenticatedPerAddress = 16;
    // A request that has begun must be complete within this time, or its connection is closed.
    int requestDeadlineMs = 10000;
    // Answers a client has not taken yet; above this the server reads nothing more from it, and
    // a client that stays above it past the request deadline is closed.
    int maxUnsentAnswerBytes = 64 * 1024;
    // Bytes read ahead from one socket; the rest waits in the network stack (TCP flow control).
    int readBufferBytes = 16 * 1024;
    // The client list is refreshed, and a gone owner's instrument freed, this often.
    int clientListIntervalMs = 30000;
    LoginThrottle::Policy loginPolicy;
};

// The listening socket and its clients: frames each client's bytes into requests by their length
// field (a request split over reads is assembled, several in one read are served in order), hands
// them to the dispatcher one at a time, writes the answers, and logs connections. A client that
// sends what can never be a request, stalls in the middle of one, or does not take its answers is
// closed; one that keeps failing to log in is slowed down. No client's bytes are ever waited for:
// everything runs from the socket events of the thread that made the server.
class TobiraServer final : public QObject {
    Q_OBJECT
public:
    TobiraServer(ServerState& state, DeviceRelay& relay, ServerLog& log, const ServerLimits& limits = {},
                 QObject* parent = nullptr);
    ~TobiraServer() override;

    // Listens at `port` (0: any free port) on `address`: every address of the machine unless one
    // is named. False, with a log line, when the port cannot be had there.
    bool listen(quint16 port, const QHostAddress& address);
    quint16 port() const;
    // Stops listening and closes every connection.
    void close();

    int connectionCount() const { return int(m_connections.size()); }
    // The lines of the client list as last refreshed.
    const QStringList& clientList() const { return m_clientList; }
    // Refreshes the client list and frees the instrument when no connection comes from its owner.
    void refreshClients();

signals:
    void clientListChanged(const QStringList& lines);

private:
    struct Connection;
    void acceptConnections();
    void serve(QTcpSocket* socket);
    // Reads toward the next whole request; true when one is complete in the buffer.
    bool assemble(Connection& c);
    void handle(Connection& c, const wire::Request& request);
    void answer(Connection& c, const wire::Request& request);
    void resumeAfterPause(QTcpSocket* socket);
    void sweep();
    void drop(QTcpSocket* socket, const QString& why);
    void forget(QTcpSocket* socket);
    // Closes the oldest connection that may give its place (from `address` when not empty);
    // false when none may.
    bool evictOldest(const QString& address);
    // Connections that have not logged in (from `address` when not empty).
    int unauthenticatedFrom(const QString& address) const;
    void scheduleRefresh();
    Connection* find(QTcpSocket* socket) const;
    // The host name of a client address as far as known ("" while unknown or when it has none);
    // asks the name service once for an address not seen yet, without waiting for it.
    QString hostName(const QString& address);
    void hostNameFound(const QString& address, const QHostInfo& info);
    // The address part of log lines and of the client list: A, then "　マシン名=" + H when known.
    QString clientText(const QString& address);

    ServerState& m_state;
    DeviceRelay& m_relay;
    ServerLog& m_log;
    ServerLimits m_limits;
    std::unique_ptr<RequestDispatcher> m_dispatcher;
    LoginThrottle m_throttle;
    QTcpServer* m_listener = nullptr;
    QHash<QTcpSocket*, Connection*> m_connections;
    QTimer m_sweepTimer;
    QTimer m_listTimer;
    QElapsedTimer m_clock;
    QStringList m_clientList;
    bool m_refreshQueued = false;
    std::uint64_t m_lastConnectionId = 0;
    QHash<QString, QString> m_hostNames;  // address -> host name, "" for none; bounded
    QSet<QString> m_lookups;              // addresses being looked up
    // The name lookups run here, not in Qt's shared lookup threads, so that the server can wait for
    // them before it goes: no lookup outlives the object it answers to.
    QThreadPool m_lookupPool;
    wire::Answer m_answer;
};

// The remote address of a socket as the log and the owner check use it: IPv4 addresses in their
// dotted form also when they arrive on an IPv6 socket.
QString addressText(const QTcpSocket& socket);

} // namespace seiran::server
