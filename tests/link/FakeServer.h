#pragma once

// A small device server for the link tests: it listens on a loopback port, reads requests in the
// wire format, serves them on a simulated instrument through the same device operations the
// analyzer uses, and answers. A hook lets a test make it misbehave: stay silent, answer late,
// wrong or twice, or vanish.

#include "DeviceCommands.h"
#include "DeviceState.h"
#include "MessageLog.h"
#include "SimInstrument.h"

#include <QByteArray>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace seiran {
class Clock;
}

namespace seiran::linktest {

struct FakeRequest {
    std::uint32_t sequence = 0;
    int module = 0;
    int code = 0;       // low 12 bits of the command word
    int usbLength = 0;  // Lw
    int readCount = 0;  // E
    std::vector<std::uint32_t> params;
};

enum class FakeAction { Answer, Ignore, Close };

class FakeServer {
public:
    // The simulated instrument of `deviceType` reads `clock` (the test's, shared read-only).
    FakeServer(int deviceType, Clock* clock);
    ~FakeServer();

    // Starts listening on 127.0.0.1, on a free port.
    void start();
    void stop();
    int port() const { return m_port; }

    // Credentials and the version code the login answers with.
    void setCredentials(QByteArray userId, QByteArray password);
    void setVersion(std::uint32_t code) { m_version = code; }

    // Called on the server thread with each request and the answer about to go out; the hook may
    // change the bytes (prepend others, change the length) and decide what happens.
    using Hook = std::function<FakeAction(const FakeRequest&, QByteArray& answer)>;
    void setHook(Hook hook);
    // Writes every answer one byte at a time.
    void setTrickle(bool on) { setPacing(on ? 1 : 0, 0); }
    // Writes every answer in pieces of `pieceBytes` (0: whole), `pauseMs` apart, so that the
    // client reads them as separate pieces.
    void setPacing(int pieceBytes, int pauseMs)
    {
        m_pieceBytes = pieceBytes;
        m_pauseMs = pauseMs;
    }

    sim::SimInstrument& instrument() { return *m_sim; }
    int requestsServed() const { return m_served.load(); }
    int connectionsAccepted() const { return m_accepted.load(); }
    // The bytes of every request, in order (wire format checks).
    std::vector<QByteArray> requests() const;

private:
    void run();
    void serveConnection(int fd);
    QByteArray dispatch(const FakeRequest& r, const QByteArray& request);
    QByteArray relayRead(const FakeRequest& r);
    void relayCommand(const FakeRequest& r);

    DeviceState m_device;
    MessageLog m_log;
    DeviceCommands m_commands{m_device, m_log};
    std::unique_ptr<sim::SimInstrument> m_sim;
    QByteArray m_userId;
    QByteArray m_password;
    std::uint32_t m_version = 0x4500;
    bool m_idOk = false;
    bool m_passwordOk = false;
    std::array<std::uint8_t, 8> m_statusCopy{};
    Hook m_hook;
    int m_pieceBytes = 0;
    int m_pauseMs = 0;

    int m_listenFd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_served{0};
    std::atomic<int> m_accepted{0};
    std::thread m_thread;
    mutable std::mutex m_requestsLock;
    std::vector<QByteArray> m_requests;
};

} // namespace seiran::linktest
