// Long runs on the simulated instrument as the programs make it: tobira-server --simulate serving
// thousands of requests and a window on --simulate capturing again and again must not grow. The
// simulated instrument keeps a record of its transfers only for tests that ask for one.

#include "DeviceRelay.h"
#include "ManualClock.h"
#include "RecordingFrontEnd.h"
#include "RequestDispatcher.h"
#include "ServerHarness.h"
#include "ServerState.h"
#include "SimInstrument.h"
#include "SimulatedInstrument.h"
#include "capture/RunControl.h"
#include "core/AnalyzerState.h"
#include "setup/HardwareModes.h"
#include "setup/StartUp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>

using namespace seiran;
using namespace seiran::server;
using namespace seiran::server::test;

namespace {

// Resident memory of this process in bytes, from /proc/self/statm.
std::int64_t residentBytes()
{
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f)
        return -1;
    long size = 0;
    long resident = 0;
    const int got = std::fscanf(f, "%ld %ld", &size, &resident);
    std::fclose(f);
    return got == 2 ? std::int64_t(resident) * 4096 : -1;
}

// The simulated instrument exactly as the programs make it: nothing recorded.
std::unique_ptr<sim::SimInstrument> programsInstrument(int type, Clock* clock)
{
    sim::SimInstrument::setRecordingByDefault(false);
    auto instrument = sim::makeSimulatedInstrument(type, clock);
    sim::SimInstrument::setRecordingByDefault(true);
    return instrument;
}

// Growth allowed over the measured part of a run: the allocator's own slack, far below what a
// kept record of every transfer costs (several kilobytes a request).
constexpr std::int64_t kAllowedGrowth = 2 * 1024 * 1024;

TEST(Soak, ServerOnTheSimulatedInstrumentStaysFlatOverTenThousandRequests)
{
    ManualClock clock;
    RecordingLog log;
    ServerState state;
    DeviceRelay relay(state, log);
    RequestDispatcher dispatcher(state, relay, log);
    std::unique_ptr<sim::SimInstrument> instrument = programsInstrument(11, &clock);
    relay.setUsbTransport(instrument.get());
    relay.open();
    setCredentials(state, QStringLiteral("user"), QStringLiteral("secret"), log);
    const Peer peer{QStringLiteral("192.0.2.1"), 1};
    wire::Answer answer;
    std::uint32_t sequence = 0;
    const auto send = [&](const Bytes& bytes) {
        wire::Request request;
        ASSERT_TRUE(wire::parseRequest(bytes, request));
        ASSERT_TRUE(dispatcher.dispatch(request, peer, answer));
    };
    send(loginRequest(++sequence, "user", "secret"));
    ASSERT_EQ(state.OwnerAddress, peer.address);

    // Status reads, the gathered module status and a module command: what a client's poll sends.
    const auto round = [&] {
        send(readRequest(++sequence, 0, 0xE1, 12));
        send(readRequest(++sequence, 0, 0x34, 64));
        send(commandRequest(++sequence, 8, 0x41, Bytes(8, 0)));
        send(readRequest(++sequence, 9, 0x30, 8));
    };
    for (int i = 0; i < 250; ++i) // warm-up: buffers and the allocator's pools
        round();
    log.clear();
    const std::int64_t before = residentBytes();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 2500; ++i) // 10 000 requests
        round();
    const std::int64_t growth = residentBytes() - before;
    EXPECT_TRUE(instrument->records().empty());
    EXPECT_LT(growth, kAllowedGrowth) << growth << " bytes more after 10 000 requests";
    EXPECT_EQ(instrument->contractErrorCount(), 0);
}

TEST(Soak, CapturesOnTheSimulatedInstrumentStayFlat)
{
    ManualClock clock;
    RecordingFrontEnd frontEnd;
    QTemporaryDir folder;
    AnalyzerState state(clock, frontEnd, folder.path());
    std::unique_ptr<sim::SimInstrument> instrument = programsInstrument(11, &clock);
    state.commands.setUsbTransport(instrument.get());
    const QString file = configurationFileName(startMode(11), 11);
    const QString built = QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
    ASSERT_TRUE(QFile::copy(QDir(built).filePath(file), folder.filePath(file)));
    RunStartUp(state, {3});
    ASSERT_EQ(state.instrument.LoadedMode, startMode(11));

    const auto capture = [&] {
        StartCapture(state, 0);
        ASSERT_TRUE(clock.runUntil([&] { return !state.pages[0].running && !state.pages[0].stopRequested; }, 600 * 1000));
        ASSERT_TRUE(state.pages[0].hasData);
    };
    for (int i = 0; i < 20; ++i)
        capture();
    state.log.clear();
    frontEnd.clearEvents();
    const std::int64_t before = residentBytes();
    ASSERT_GT(before, 0);
    for (int i = 0; i < 200; ++i) {
        capture();
        // The window keeps a bounded message log; the test's log is emptied as it goes.
        if (i % 20 == 19) {
            state.log.clear();
            frontEnd.clearEvents();
        }
    }
    const std::int64_t growth = residentBytes() - before;
    EXPECT_TRUE(instrument->records().empty());
    EXPECT_LT(growth, kAllowedGrowth) << growth << " bytes more after 200 captures";
}

} // namespace
