// The device server over loopback, as the analyzer uses it: a full sample memory read (512
// requests of 2048 bytes, a 262144-sample 32-channel page) and a 32768-cell pattern load sent as
// raw 0xAA blocks and as raw 0xA9 entries, against tobira-server's core on the simulated
// instrument (type 13), each request answered before the next goes out. A bare login-result
// round trip is measured too: the memory read should cost about 512 of them, where a client that
// polls every 100 ms would take 51 s.

#include "ServerLog.h"
#include "ServerRuntime.h"
#include "SimInstrument.h"
#include "SimModule.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QMetaObject>
#include <QThread>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <vector>

namespace {

using namespace seiran;
using namespace seiran::server;
using Bytes = std::vector<std::uint8_t>;

constexpr int kMemoryModule = 1;
constexpr int kGeneratorModule = 4;

class QuietLog final : public ServerLog {
public:
    void addLine(const QString&) override {}
};

// Serves 0x33 blocks of a fixed image and counts the pattern commands it is given.
class BenchModule final : public sim::SimModule {
public:
    void command(int code, std::span<const std::uint32_t>) override
    {
        if (code == 0xA2 || code == 0xA6)
            patternCommands.fetch_add(1, std::memory_order_relaxed);
    }
    void read(int code, std::span<std::uint8_t> answer) override
    {
        for (std::size_t i = 0; i < answer.size(); ++i)
            answer[i] = std::uint8_t(i * 13 + std::size_t(code));
    }
    std::atomic<long long> patternCommands{0};
};

void putWord(std::uint8_t* out, std::uint32_t v)
{
    std::memcpy(out, &v, 4); // little-endian host
}

Bytes request(std::uint32_t sequence, int module, int code, int paramBytes, int readCount)
{
    Bytes out(std::size_t(20 + paramBytes), 0);
    putWord(out.data(), 0x04500000u + std::uint32_t(out.size()));
    putWord(out.data() + 4, sequence);
    putWord(out.data() + 8, std::uint32_t(module * 4096 + code));
    putWord(out.data() + 12, readCount > 0 ? 0x00020002u : (std::uint32_t(paramBytes >= 32 ? 6 : 2) << 16 | std::uint32_t(paramBytes + 2)));
    putWord(out.data() + 16, readCount > 0 ? 0x00550000u + std::uint32_t(readCount) : 0);
    for (int i = 0; i < paramBytes; ++i)
        out[std::size_t(20 + i)] = std::uint8_t(i);
    return out;
}

class Server {
public:
    Server()
    {
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "bench_server";
            static char* argv[] = {name, nullptr};
            new QCoreApplication(argc, argv);
        }
        std::promise<quint16> started;
        std::future<quint16> port = started.get_future();
        m_thread.reset(QThread::create([this, &started] {
            QuietLog log;
            ServerRuntime runtime(log);
            setCredentials(runtime.state(), QStringLiteral("bench"), QStringLiteral("bench"), log);
            RuntimeOptions options;
            options.port = 0;
            options.simulatedType = 13;
            runtime.start(options);
            auto* instrument = dynamic_cast<sim::SimInstrument*>(runtime.usb());
            instrument->setRecording(false);
            auto memory = std::make_unique<BenchModule>();
            auto generator = std::make_unique<BenchModule>();
            generatorModule = generator.get();
            instrument->installModule(kMemoryModule, std::move(memory));
            instrument->installModule(kGeneratorModule, std::move(generator));
            started.set_value(runtime.server()->port());
            QEventLoop loop;
            QObject::connect(QThread::currentThread(), &QThread::finished, &loop, &QEventLoop::quit);
            m_loop = &loop;
            loopReady.set_value();
            loop.exec();
            runtime.stop();
        }));
        std::future<void> ready = loopReady.get_future();
        m_thread->start();
        connectTo(port.get());
        ready.wait();
        Bytes login = request(++m_sequence, 0, 0xC1, 64, 0);
        std::fill(login.begin() + 20, login.end(), std::uint8_t(0));
        std::memcpy(login.data() + 20, "bench", 5);
        std::memcpy(login.data() + 52, "bench", 5);
        exchange(login);
        exchange(request(++m_sequence, 0, 0xE1, 0, 12)); // the firmware level picks 0xA6 for 0xAA
    }

    ~Server()
    {
        ::close(m_fd);
        QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
        m_thread->wait();
    }

    void connectTo(quint16 port)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(port);
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        ::connect(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        const int one = 1;
        ::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }

    // One request and its whole answer; false when the answer is not the request's.
    bool exchange(const Bytes& r)
    {
        if (::send(m_fd, r.data(), r.size(), MSG_NOSIGNAL) != ssize_t(r.size()))
            return false;
        std::uint8_t header[8];
        if (!readAll(header, 8))
            return false;
        std::uint32_t first = 0;
        std::uint32_t sequence = 0;
        std::memcpy(&first, header, 4);
        std::memcpy(&sequence, header + 4, 4);
        const std::size_t payload = (first & 0xFFFF) - 8;
        m_payload.resize(payload);
        return readAll(m_payload.data(), payload) && sequence == m_sequence;
    }

    std::uint32_t next() { return ++m_sequence; }
    BenchModule* generatorModule = nullptr;

private:
    bool readAll(std::uint8_t* out, std::size_t n)
    {
        for (std::size_t got = 0; got < n;) {
            const ssize_t k = ::recv(m_fd, out + got, n - got, 0);
            if (k <= 0)
                return false;
            got += std::size_t(k);
        }
        return true;
    }

    std::unique_ptr<QThread> m_thread;
    QEventLoop* m_loop = nullptr;
    std::promise<void> loopReady;
    int m_fd = -1;
    std::uint32_t m_sequence = 0;
    Bytes m_payload;
};

Server& server()
{
    static Server instance;
    return instance;
}

void BM_LoginResultRoundTrip(benchmark::State& state)
{
    Server& s = server();
    for (auto _ : state)
        if (!s.exchange(request(s.next(), 0, 0xC2, 0, 8)))
            state.SkipWithError("no answer");
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LoginResultRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_FullMemoryRead(benchmark::State& state)
{
    Server& s = server();
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state) {
        for (int block = 0; block < 512; ++block)
            if (!s.exchange(request(s.next(), kMemoryModule, 0x33, 0, 2048))) {
                state.SkipWithError("no answer");
                return;
            }
    }
    const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
    state.SetBytesProcessed(state.iterations() * 512 * 2048);
    state.counters["requests/s"] = benchmark::Counter(double(state.iterations()) * 512, benchmark::Counter::kIsRate);
    // How many times faster than a client that waits 100 ms for each answer (51.2 s a read): a
    // plain ratio, not a rate.
    if (state.iterations() > 0 && elapsed.count() > 0)
        state.counters["times_faster_than_100ms_polling"] = 51.2 * double(state.iterations()) / elapsed.count();
}
BENCHMARK(BM_FullMemoryRead)->Unit(benchmark::kMillisecond)->UseRealTime();

// 32768 cells of a 16-channel generator page: 64 packed blocks of 1024 bytes (0xAA), which the
// server cuts into 2048 commands 0xA6.
void BM_PatternLoadPacked(benchmark::State& state)
{
    Server& s = server();
    const long long before = s.generatorModule->patternCommands.load();
    for (auto _ : state)
        for (int block = 0; block < 64; ++block)
            if (!s.exchange(request(s.next(), kGeneratorModule, 0xAA, 1024, 0))) {
                state.SkipWithError("no answer");
                return;
            }
    if (s.generatorModule->patternCommands.load() - before != state.iterations() * 64 * 32)
        state.SkipWithError("the instrument did not get every command");
    state.SetItemsProcessed(state.iterations() * 32768);
}
BENCHMARK(BM_PatternLoadPacked)->Unit(benchmark::kMillisecond)->UseRealTime();

// The same 32768 cells as single entries: 256 requests 0xA9 of 128 entries, 32768 commands 0xA2.
void BM_PatternLoadEntries(benchmark::State& state)
{
    Server& s = server();
    const long long before = s.generatorModule->patternCommands.load();
    for (auto _ : state)
        for (int block = 0; block < 256; ++block)
            if (!s.exchange(request(s.next(), kGeneratorModule, 0xA9, 1024, 0))) {
                state.SkipWithError("no answer");
                return;
            }
    if (s.generatorModule->patternCommands.load() - before != state.iterations() * 32768)
        state.SkipWithError("the instrument did not get every command");
    state.SetItemsProcessed(state.iterations() * 32768);
}
BENCHMARK(BM_PatternLoadEntries)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
