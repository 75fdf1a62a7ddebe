// The remote link on loopback against the test device server (a simulated TK-C4 behind it): a
// full-memory read of a 32-channel page, 512 data reads of 2048 bytes (262144 samples), and the
// round trip of one 8-byte command for comparison. Waiting on the socket instead of polling it
// every 100 ms is what makes the read take milliseconds instead of about 51 s.

#include "CommandCodes.h"
#include "FakeServer.h"
#include "ManualClock.h"
#include "NullFrontEnd.h"
#include "core/AnalyzerState.h"
#include "link/RemoteLink.h"
#include "link/RemoteLogin.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <array>

namespace {

using namespace seiran;

// 512 blocks of 2048 bytes make 1048576 bytes, which at 4 bytes a sample for a 32-channel page is
// 262144 samples.
constexpr int kBlocks = 512;
constexpr int kBlockBytes = 2048;

// Members are built in declaration order, so clock, frontEnd and folder exist before state takes
// them.
struct Rig {
    Rig()
        : state(clock, frontEnd, folder.path())
        , server(11, &clock)
    {
        // The state works in a fresh temporary folder, so the .ttf files beside the executable,
        // found through /proc/self/exe, are copied into it first.
        const QDir from(QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath());
        for (const QString& name : from.entryList({QStringLiteral("*.ttf")}, QDir::Files))
            QFile::copy(from.filePath(name), QDir(folder.path()).filePath(name));
        // These must match the UserID and Password set below, or ConnectRemote cannot log in.
        server.setCredentials("bench", "bench");
        server.instrument().setRecording(false);
        server.start();
        state.device.InterfaceKind = kInterfaceRemote;
        state.remote.ServerAddress = QStringLiteral("127.0.0.1");
        state.remote.port = server.port();
        state.remote.UserID = QStringLiteral("bench");
        state.remote.Password = QStringLiteral("bench");
        loggedIn = ConnectRemote(state);
    }

    ManualClock clock;
    NullFrontEnd frontEnd;
    QTemporaryDir folder;
    AnalyzerState state;
    linktest::FakeServer server;
    bool loggedIn = false;
};

Rig& rig()
{
    // Built on the first benchmark's call and shared by both, so connecting and logging in happen
    // once per run.
    static Rig r;
    return r;
}

void BM_RemoteFullMemoryRead(benchmark::State& bench)
{
    Rig& r = rig();
    if (!r.loggedIn) {
        bench.SkipWithError("no login to the test server");
        return;
    }
    const int module = r.state.pages[0].PageModule;
    std::array<std::uint32_t, kBlockBytes / 4> block{};
    // A change in this count after the timed loop marks the run as failed instead of reporting the
    // speed of failed exchanges.
    const std::uint32_t failures = r.state.commands.failureCount();
    for (auto _ : bench) {
        for (int i = 0; i < kBlocks; ++i)
            r.state.commands.ReceiveData(module, cmd::kMemoryBlock, kBlockBytes, block);
        benchmark::DoNotOptimize(block);
    }
    if (r.state.commands.failureCount() != failures)
        bench.SkipWithError("an exchange failed");
    bench.SetBytesProcessed(bench.iterations() * kBlocks * kBlockBytes);
    // kIsRate divides the request count by elapsed time, giving requests per second.
    bench.counters["requests"] = benchmark::Counter(double(bench.iterations() * kBlocks), benchmark::Counter::kIsRate);
}
// Real time is measured because the thread mostly waits on the socket, which CPU time would not
// show.
BENCHMARK(BM_RemoteFullMemoryRead)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_RemoteCommandRoundTrip(benchmark::State& bench)
{
    Rig& r = rig();
    if (!r.loggedIn) {
        bench.SkipWithError("no login to the test server");
        return;
    }
    // Two 32-bit words, the 8 bytes passed as the size.
    const std::array<std::uint32_t, 2> words{4, 0};
    for (auto _ : bench)
        r.state.commands.SendCommand(cmd::kSettingsModule, cmd::kSamplingDelay, 8, words);
    bench.counters["requests"] = benchmark::Counter(double(bench.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_RemoteCommandRoundTrip)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    // Must exist before rig() first runs inside a benchmark, since the link uses Qt.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
