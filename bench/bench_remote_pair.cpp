// The analyzer's remote link against tobira-server's own core on loopback, the two sides a user
// runs: the server (request framing, login, relays) serves a simulated TK-C4 from its own thread
// and event loop, and the client is the analyzer state's command layer over RemoteLink. Measured:
// a full-memory read (512 data reads of 2048 bytes, 262144 samples of a 32-channel page), a
// 32768-cell pattern load as 32 blocks 0xAA of 1024 four-cell words and as 256 requests 0xA9 of
// 128 entries, and one command's round trip for comparison.

#include "CommandCodes.h"
#include "ManualClock.h"
#include "NullFrontEnd.h"
#include "ServerLog.h"
#include "ServerRuntime.h"
#include "SimInstrument.h"
#include "core/AnalyzerState.h"
#include "link/RemoteLink.h"
#include "link/RemoteLogin.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMetaObject>
#include <QTemporaryDir>
#include <QThread>

#include <array>
#include <future>
#include <memory>

namespace {

using namespace seiran;

constexpr int kBlocks = 512;
constexpr int kBlockBytes = 2048;
constexpr int kGeneratorModule = 9; // the TK-C4's built-in generator

class QuietLog final : public server::ServerLog {
public:
    void addLine(const QString&) override {}
};

// tobira-server's runtime on its own thread, as the program runs it.
class ServerThread {
public:
    ServerThread()
    {
        std::promise<quint16> started;
        std::future<quint16> port = started.get_future();
        m_thread.reset(QThread::create([this, &started] {
            QuietLog log;
            server::ServerRuntime runtime(log);
            server::setCredentials(runtime.state(), QStringLiteral("bench"), QStringLiteral("bench"), log);
            server::RuntimeOptions options;
            options.port = 0;
            options.simulatedType = 11;
            runtime.start(options);
            if (auto* instrument = dynamic_cast<sim::SimInstrument*>(runtime.usb()))
                instrument->setRecording(false);
            QEventLoop loop;
            m_loop = &loop;
            started.set_value(runtime.server()->port());
            loop.exec();
            runtime.stop();
        }));
        m_thread->start();
        m_port = port.get();
    }
    ~ServerThread()
    {
        QMetaObject::invokeMethod(m_loop, &QEventLoop::quit, Qt::QueuedConnection);
        m_thread->wait();
    }
    quint16 port() const { return m_port; }

private:
    std::unique_ptr<QThread> m_thread;
    QEventLoop* m_loop = nullptr;
    quint16 m_port = 0;
};

struct Rig {
    Rig()
        : state(clock, frontEnd, folder.path())
    {
        // The start-up download reads the configuration files next to the program.
        const QDir from(QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath());
        for (const QString& name : from.entryList({QStringLiteral("*.ttf")}, QDir::Files))
            QFile::copy(from.filePath(name), QDir(folder.path()).filePath(name));
        state.device.InterfaceKind = kInterfaceRemote;
        state.remote.ServerAddress = QStringLiteral("127.0.0.1");
        state.remote.port = server.port();
        state.remote.UserID = QStringLiteral("bench");
        state.remote.Password = QStringLiteral("bench");
        loggedIn = ConnectRemote(state);
    }

    ServerThread server;
    ManualClock clock;
    NullFrontEnd frontEnd;
    QTemporaryDir folder;
    AnalyzerState state;
    bool loggedIn = false;
};

// Made on first use and ended in main while the application object still lives: the server
// thread's event loop can be told to quit only then (at exit the quit was never delivered and
// the program hung after printing nothing).
std::unique_ptr<Rig> g_rig;

Rig& rig()
{
    if (!g_rig)
        g_rig = std::make_unique<Rig>();
    return *g_rig;
}

bool ready(benchmark::State& bench)
{
    if (!rig().loggedIn)
        bench.SkipWithError("no login to tobira-server");
    return rig().loggedIn;
}

void BM_PairFullMemoryRead(benchmark::State& bench)
{
    if (!ready(bench))
        return;
    Rig& r = rig();
    const int module = r.state.pages[0].PageModule;
    std::array<std::uint32_t, kBlockBytes / 4> block{};
    const std::uint32_t failures = r.state.commands.failureCount();
    for (auto _ : bench) {
        for (int i = 0; i < kBlocks; ++i)
            r.state.commands.ReceiveData(module, cmd::kMemoryBlock, kBlockBytes, block);
        benchmark::DoNotOptimize(block);
    }
    if (r.state.commands.failureCount() != failures)
        bench.SkipWithError("an exchange failed");
    bench.SetBytesProcessed(bench.iterations() * kBlocks * kBlockBytes);
    bench.counters["requests"] = benchmark::Counter(double(bench.iterations() * kBlocks), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PairFullMemoryRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void patternLoad(benchmark::State& bench, int code, int requests)
{
    if (!ready(bench))
        return;
    Rig& r = rig();
    std::array<std::uint32_t, 256> words{};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = std::uint32_t(i * 0x01010101u);
    const std::uint32_t failures = r.state.commands.failureCount();
    for (auto _ : bench)
        for (int i = 0; i < requests; ++i)
            r.state.commands.SendCommand(kGeneratorModule, code, 1024, words);
    if (r.state.commands.failureCount() != failures)
        bench.SkipWithError("an exchange failed");
    bench.SetItemsProcessed(bench.iterations() * 32768);
}

void BM_PairPatternLoadPacked(benchmark::State& bench) { patternLoad(bench, cmd::kGenPackedBlockRemote, 32); }
BENCHMARK(BM_PairPatternLoadPacked)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PairPatternLoadEntries(benchmark::State& bench) { patternLoad(bench, cmd::kGenEntriesRemote, 256); }
BENCHMARK(BM_PairPatternLoadEntries)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_PairCommandRoundTrip(benchmark::State& bench)
{
    if (!ready(bench))
        return;
    Rig& r = rig();
    const std::array<std::uint32_t, 2> words{4, 0};
    for (auto _ : bench)
        r.state.commands.SendCommand(cmd::kSettingsModule, cmd::kSamplingDelay, 8, words);
    bench.counters["requests"] = benchmark::Counter(double(bench.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PairCommandRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    g_rig.reset();
    return 0;
}
