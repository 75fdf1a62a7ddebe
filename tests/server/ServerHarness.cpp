/*
 * Implements the shared harness: a recording log guarded by a mutex, little-endian word packing
 * and request builders for the wire format, a blocking TCP client with a deadline on every wait,
 * and a server run on a QThread of its own. The ServerThread constructor starts the thread and
 * blocks until the thread has built its runtime and handed back the port through a promise. After
 * that, run posts work to an object living on the server's thread and waits for it, so tests can
 * read the runtime without locks. runInStepWithServer moves a manual clock forward only as far as
 * real time has moved.
 */
#include "ServerHarness.h"

#include "ManualClock.h"

#include "ServerState.h"
#include "TobiraServer.h"

#ifdef SEIRAN_SERVER_WINDOW_TESTS
#include <QApplication>
using TestApplication = QApplication;
#else
#include <QCoreApplication>
using TestApplication = QCoreApplication;
#endif
#include <QMetaObject>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

namespace seiran::server::test {

// The static argc and argv outlive the call because Qt keeps references to them for the
// application's lifetime. The application object is never deleted.
void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    static int argc = 1;
    static char name[] = "server_tests";
    static char* argv[] = {name, nullptr};
    new TestApplication(argc, argv);
}

void RecordingLog::addLine(const QString& line)
{
    // The server's thread appends while the test's thread reads, hence the lock in every member.
    std::lock_guard lock(m_mutex);
    m_lines.append(line);
}

QStringList RecordingLog::lines() const
{
    std::lock_guard lock(m_mutex);
    // Returns a copy taken under the lock, so callers may iterate it while the server goes on
    // logging.
    return m_lines;
}

int RecordingLog::count(const QString& text) const
{
    std::lock_guard lock(m_mutex);
    return int(m_lines.count(text));
}

int RecordingLog::countContaining(const QString& text) const
{
    std::lock_guard lock(m_mutex);
    return int(std::count_if(m_lines.begin(), m_lines.end(), [&](const QString& l) { return l.contains(text); }));
}

void RecordingLog::clear()
{
    std::lock_guard lock(m_mutex);
    m_lines.clear();
}

// Writes little-endian, growing the buffer first; at offset 20 of a 20-byte buffer it appends four
// bytes.
void putWord(Bytes& out, std::size_t at, std::uint32_t value)
{
    if (out.size() < at + 4)
        out.resize(at + 4);
    for (int b = 0; b < 4; ++b)
        out[at + std::size_t(b)] = std::uint8_t(value >> (8 * b));
}

// bytes.at throws std::out_of_range when fewer than four bytes remain from at.
std::uint32_t wordAt(const Bytes& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (int b = 0; b < 4; ++b)
        value |= std::uint32_t(bytes.at(at + std::size_t(b))) << (8 * b);
    return value;
}

// For example, 8 parameter bytes to module 8, code 0x44 give the first word 0x04500000 + 28, the
// third 0x8044, and the fourth 0x0002000A. From 32 bytes on, the fourth word's high half is 6
// instead of 2.
Bytes commandRequest(std::uint32_t sequence, int module, int code, const Bytes& params)
{
    const int count = int(params.size());
    Bytes out(20);
    putWord(out, 0, 0x04500000u + std::uint32_t(20 + count));
    putWord(out, 4, sequence);
    putWord(out, 8, std::uint32_t(module * 4096 + code) & 0xFFFF);
    putWord(out, 12, std::uint32_t(count >= 32 ? 6 : 2) << 16 | std::uint32_t(count + 2));
    putWord(out, 16, 0);
    out.insert(out.end(), params.begin(), params.end());
    return out;
}

Bytes readRequest(std::uint32_t sequence, int module, int code, int count)
{
    Bytes out(20);
    putWord(out, 0, 0x04500014u);
    putWord(out, 4, sequence);
    putWord(out, 8, std::uint32_t(module * 4096 + code) & 0xFFFF);
    putWord(out, 12, 0x00020002u);
    // The requested count goes in the low half; 8 gives 0x00550008.
    putWord(out, 16, 0x00550000u + std::uint32_t(count));
    return out;
}

// Both strings are cut to 32 bytes, and the rest stays zero. The 64-byte block takes the 6 form of
// commandRequest.
Bytes loginRequest(std::uint32_t sequence, const std::string& userId, const std::string& password)
{
    Bytes params(64, 0);
    std::copy_n(password.begin(), std::min<std::size_t>(password.size(), 32), params.begin());
    std::copy_n(userId.begin(), std::min<std::size_t>(userId.size(), 32), params.begin() + 32);
    return commandRequest(sequence, 0, 0xC1, params);
}

RawClient::~RawClient()
{
    close();
}

bool RawClient::connectTo(quint16 port, const char* source)
{
    // Closing first lets one object reconnect. Binding a loopback source before connect makes the
    // server see that address.
    close();
    m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
    if (m_fd < 0)
        return false;
    if (source) {
        sockaddr_in local{};
        local.sin_family = AF_INET;
        ::inet_pton(AF_INET, source, &local.sin_addr);
        if (::bind(m_fd, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0) {
            close();
            return false;
        }
    }
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(m_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        close();
        return false;
    }
    // With TCP_NODELAY, small requests and split pieces go out at once instead of being held back
    // to be merged.
    const int one = 1;
    ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    return true;
}

void RawClient::close()
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

bool RawClient::send(const Bytes& bytes)
{
    std::size_t sent = 0;
    while (m_fd >= 0 && sent < bytes.size()) {
        // Loops because send may take only part. MSG_NOSIGNAL turns a write to a closed peer into
        // an error rather than a SIGPIPE that would end the process.
        const ssize_t n = ::send(m_fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n <= 0)
            return false;
        sent += std::size_t(n);
    }
    return m_fd >= 0;
}

bool RawClient::readExactly(std::uint8_t* out, std::size_t count, int timeoutMs)
{
    // One deadline covers all reads, so the whole count must arrive within timeoutMs however it is
    // split, and each poll waits only the time left. On false, bytes already read stay in out.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::size_t got = 0;
    while (got < count) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0)
            return false;
        const ssize_t n = ::recv(m_fd, out + got, count - got, 0);
        if (n <= 0)
            return false;
        got += std::size_t(n);
    }
    return true;
}

std::optional<Bytes> RawClient::answer(int timeoutMs)
{
    if (m_fd < 0)
        return std::nullopt;
    Bytes out(8);
    if (!readExactly(out.data(), 8, timeoutMs))
        return std::nullopt;
    // The total length is the low 16 bits of the first word. Below 8, only the header is returned;
    // 4104 reads 4096 more.
    const std::uint32_t length = wordAt(out, 0) & 0xFFFF;
    if (length < 8)
        return out;
    out.resize(length);
    if (!readExactly(out.data() + 8, length - 8, timeoutMs))
        return std::nullopt;
    return out;
}

bool RawClient::closedByServer(int timeoutMs)
{
    // Drains and drops incoming bytes until recv reports end of stream or error. It returns false
    // only when the deadline passes or poll fails, and a socket already closed here counts as
    // closed.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::uint8_t sink[4096];
    while (m_fd >= 0) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd p{m_fd, POLLIN, 0};
        if (::poll(&p, 1, int(left.count())) <= 0)
            return false;
        const ssize_t n = ::recv(m_fd, sink, sizeof sink, 0);
        if (n <= 0)
            return true; // end of stream or reset
    }
    return true;
}

std::optional<Bytes> RawClient::exchange(const Bytes& request, int timeoutMs)
{
    if (!send(request))
        return std::nullopt;
    return answer(timeoutMs);
}

class ServerThread::Thread final : public QThread {
public:
    Thread(RecordingLog& log, int simulatedType, const ServerLimits& limits, QString userId, QString password)
        : m_log(log), m_type(simulatedType), m_limits(limits), m_userId(std::move(userId)), m_password(std::move(password))
    {
    }

    std::promise<quint16> started;
    ServerRuntime* runtime = nullptr;
    QObject* context = nullptr;

protected:
    void run() override
    {
        // The runtime and ctx are created inside run, so both belong to this thread, and work
        // posted to ctx runs here. Port 0 lets the system pick a free port.
        ServerRuntime server(m_log);
        QObject ctx;
        if (!m_userId.isEmpty() || !m_password.isEmpty())
            setCredentials(server.state(), m_userId, m_password, m_log);
        RuntimeOptions options;
        options.port = 0;
        options.simulatedType = m_type;
        options.limits = m_limits;
        const bool ok = server.start(options);
        runtime = &server;
        context = &ctx;
        // Setting the promise after the pointers are stored makes them visible to the waiting
        // constructor. A failed start reports port 0, and the loop still runs.
        started.set_value(ok ? server.server()->port() : 0);
        // The event loop runs until quit(); only then is the server stopped and the pointers
        // cleared.
        exec();
        server.stop();
        runtime = nullptr;
        context = nullptr;
    }

private:
    RecordingLog& m_log;
    int m_type;
    ServerLimits m_limits;
    QString m_userId;
    QString m_password;
};

ServerThread::ServerThread(int simulatedType, const ServerLimits& limits, const QString& userId, const QString& password)
    : m_thread(std::make_unique<Thread>(m_log, simulatedType, limits, userId, password))
{
    ensureApplication();
    std::future<quint16> port = m_thread->started.get_future();
    m_thread->start();
    // Blocks until the server thread has started the server and reported its port.
    m_port = port.get();
}

ServerThread::~ServerThread()
{
    // quit() ends exec(), and wait() returns once run has stopped the server.
    m_thread->quit();
    m_thread->wait();
}

void ServerThread::run(const std::function<void(ServerRuntime&)>& work)
{
    ServerRuntime* runtime = m_thread->runtime;
    // BlockingQueuedConnection runs work on the server's event loop and waits, which keeps the
    // reference captures valid. It must be called from another thread, since waiting on one's own
    // loop would deadlock.
    QMetaObject::invokeMethod(m_thread->context, [&] { work(*runtime); }, Qt::BlockingQueuedConnection);
}

QString ServerThread::ownerAddress()
{
    QString owner;
    run([&](ServerRuntime& r) { owner = r.state().OwnerAddress; });
    return owner;
}

int ServerThread::connectionCount()
{
    int count = 0;
    run([&](ServerRuntime& r) { count = r.server()->connectionCount(); });
    return count;
}

// Gives the clock the real time elapsed since the last step: after 5 ms and then 12 ms, it moves
// by 5 and then 7. When no whole millisecond has passed, it sleeps 1 ms. A condition already true
// returns at once without moving the clock.
bool runInStepWithServer(ManualClock& clock, const std::function<bool()>& done, int limitMs)
{
    const auto start = std::chrono::steady_clock::now();
    std::int64_t shown = 0;
    while (!done()) {
        const std::int64_t real =
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
        if (real >= limitMs)
            return false;
        if (real > shown) {
            clock.advance(int(real - shown));
            shown = real;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    return true;
}

} // namespace seiran::server::test
