#pragma once

// What the server tests share: a log that records, request builders that speak the wire format
// byte by byte (written here from the format, not taken from either program), a raw blocking
// TCP client, and a server run on a thread of its own with a simulated instrument.

#include "ServerLog.h"
#include "ServerRuntime.h"

#include <QStringList>
#include <QThread>

#include <cstdint>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

namespace seiran {
class ManualClock;
}

namespace seiran::server::test {

using Bytes = std::vector<std::uint8_t>;

// The application every test of the server needs (event loops, widgets); made once, on first use,
// on the test's main thread.
void ensureApplication();

class RecordingLog final : public ServerLog {
public:
    void addLine(const QString& line) override;
    QStringList lines() const;
    int count(const QString& text) const;      // lines equal to text
    int countContaining(const QString& text) const;
    void clear();

private:
    mutable std::mutex m_mutex;
    QStringList m_lines;
};

void putWord(Bytes& out, std::size_t at, std::uint32_t value);
std::uint32_t wordAt(const Bytes& bytes, std::size_t at);

// A command request: length 20 + parameter bytes, endpoint 6 from 32 bytes on, Lw = bytes + 2.
Bytes commandRequest(std::uint32_t sequence, int module, int code, const Bytes& params = {});
// A data-read request of `count` bytes.
Bytes readRequest(std::uint32_t sequence, int module, int code, int count);
// The login: password in bytes 0-31, user ID in bytes 32-63, as many bytes as given (at most 32).
Bytes loginRequest(std::uint32_t sequence, const std::string& userId, const std::string& password);

// A blocking TCP client of the server on loopback, with a deadline on every wait.
class RawClient {
public:
    RawClient() = default;
    explicit RawClient(quint16 port) { connectTo(port); }
    ~RawClient();
    RawClient(const RawClient&) = delete;
    RawClient& operator=(const RawClient&) = delete;

    // From `source` (another loopback address, such as 127.0.0.2, is another client to the
    // server); the system's choice when empty.
    bool connectTo(quint16 port, const char* source = nullptr);
    bool isOpen() const { return m_fd >= 0; }
    bool send(const Bytes& bytes);
    // One whole answer (header and payload), or nullopt when none came within timeoutMs or the
    // server closed the connection.
    std::optional<Bytes> answer(int timeoutMs = 5000);
    // Whether the server closed the connection within timeoutMs (all bytes still coming are read
    // and dropped).
    bool closedByServer(int timeoutMs = 5000);
    void close();

    // The request, then its answer.
    std::optional<Bytes> exchange(const Bytes& request, int timeoutMs = 5000);

private:
    bool readExactly(std::uint8_t* out, std::size_t count, int timeoutMs);
    int m_fd = -1;
};

// A server with a simulated instrument, run on a thread of its own with its own event loop, so
// that blocking clients on the test's thread talk to it as they would over the network.
class ServerThread {
public:
    ServerThread(int simulatedType, const ServerLimits& limits = {}, const QString& userId = QStringLiteral("user"),
                 const QString& password = QStringLiteral("secret"));
    ~ServerThread();

    quint16 port() const { return m_port; }
    RecordingLog& log() { return m_log; }
    // Runs `work` on the server's thread and waits for it.
    void run(const std::function<void(ServerRuntime&)>& work);
    QString ownerAddress();
    int connectionCount();

private:
    class Thread;
    RecordingLog m_log;
    std::unique_ptr<Thread> m_thread;
    quint16 m_port = 0;
};

// The server's instrument samples in real time, so an analyzer on a manual clock must not run
// ahead of it: the clock is moved on only as far as real time has moved, until done() holds
// (true) or `limitMs` of real time have passed (false).
bool runInStepWithServer(ManualClock& clock, const std::function<bool()>& done, int limitMs);

} // namespace seiran::server::test
