#pragma once

#include "WireFormat.h"

#include <QString>

namespace seiran::server {

class DeviceRelay;
class ServerLog;
struct ServerState;

// Serves one request of a client, as a function on the server state: the login and its result
// for anyone, everything else only for the client at the owner's address, relayed to the
// instrument. Knows nothing of sockets, so tests and the fuzz target call it directly.
class RequestDispatcher {
public:
    RequestDispatcher(ServerState& state, DeviceRelay& relay, ServerLog& log);

    // Serves `request` from the client at `peerAddress`. True when `answer` holds the answer to
    // send; false when the request is not answered (a client that does not own the instrument).
    bool dispatch(const wire::Request& request, const QString& peerAddress, wire::Answer& answer);

    // Whether the request is a login (the connection layer paces those).
    static bool isLogin(const wire::Request& request);
    // Whether the last login checked succeeded.
    bool lastLoginAccepted() const;

private:
    void login(const wire::Request& request, const QString& peerAddress);
    void loginResult(const wire::Request& request, wire::Answer& answer) const;
    void instrumentInfo(const wire::Request& request, wire::Answer& answer) const;
    void allSlots(const wire::Request& request, wire::Answer& answer, bool properties);

    ServerState& m_state;
    DeviceRelay& m_relay;
    ServerLog& m_log;
};

} // namespace seiran::server
