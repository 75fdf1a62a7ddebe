#pragma once

#include "WireFormat.h"

#include <QString>

#include <cstdint>

namespace seiran::server {

class DeviceRelay;
class ServerLog;
struct ServerState;

// The client a request came from: its remote address and the number of its connection (never 0;
// each connection the server accepts gets a number of its own).
struct Peer {
    QString address;
    std::uint64_t connection = 0;
};

// Serves one request of a client, as a function on the server state: the login and its result
// for anyone, everything else only on the connection that logged in last, relayed to the
// instrument. Knows nothing of sockets, so tests and the fuzz target call it directly.
class RequestDispatcher {
public:
    RequestDispatcher(ServerState& state, DeviceRelay& relay, ServerLog& log);

    // Serves `request` from `peer`. True when `answer` holds the answer to send; false when the
    // request is not answered (a connection that does not own the instrument).
    bool dispatch(const wire::Request& request, const Peer& peer, wire::Answer& answer);

    // Whether the request is a login (the connection layer paces those).
    static bool isLogin(const wire::Request& request);
    // Whether the last login checked succeeded.
    bool lastLoginAccepted() const;

private:
    void login(const wire::Request& request, const Peer& peer);
    void loginResult(const wire::Request& request, wire::Answer& answer) const;
    void instrumentInfo(const wire::Request& request, wire::Answer& answer) const;
    void allSlots(const wire::Request& request, wire::Answer& answer, bool properties);

    ServerState& m_state;
    DeviceRelay& m_relay;
    ServerLog& m_log;
};

} // namespace seiran::server
