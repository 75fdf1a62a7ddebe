#pragma once

#include "DeviceRelay.h"
#include "ServerState.h"
#include "TobiraServer.h"

#include <QHostAddress>

#include <memory>

namespace seiran {
class Clock;
class UsbTransport;
}

namespace seiran::server {

class ServerLog;

// Default TCP port of the server.
inline constexpr quint16 kDefaultPort = 55000;

struct RuntimeOptions {
    quint16 port = kDefaultPort;
    QHostAddress listenAddress = QHostAddress::Any; // every address of the machine
    int simulatedType = 0;        // 1 to 13: serve the simulated instrument of that type; 0: USB
    int simulatedFirmware = -1;   // its firmware level, 0 to 2; -1: the model's own
    bool simulatedAltTransfer = false; // it reports the alternative transfer mode
    ServerLimits limits;
};

// One running server: its state, its instrument (the USB instrument, or a simulated one on wall
// time), its relay and its listening socket, started in the order the server starts: listen,
// open the instrument, tell the operator what is missing. The window and the headless program
// both own one; tests run one on a thread of their own.
class ServerRuntime {
public:
    explicit ServerRuntime(ServerLog& log);
    ~ServerRuntime();

    // False when the port could not be had (logged); the instrument's failure to open is not
    // one: the server still answers and reports it to clients.
    bool start(const RuntimeOptions& options);
    void stop();

    ServerState& state() { return m_state; }
    DeviceRelay& relay() { return m_relay; }
    TobiraServer* server() { return m_server.get(); }
    UsbTransport* usb() { return m_usb.get(); }
    ServerLog& log() { return m_log; }

private:
    ServerLog& m_log;
    ServerState m_state;
    DeviceRelay m_relay;
    std::unique_ptr<Clock> m_clock;
    std::unique_ptr<UsbTransport> m_usb;
    std::unique_ptr<TobiraServer> m_server;
};

} // namespace seiran::server
