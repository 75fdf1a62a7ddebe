// A full-memory capture (TK-C1, "100MHz 32ch 256Kbit": 262144 samples of 32 channels, 1 MiB of
// sample memory) read back through the real LibusbPath, libusb and the kernel interface as
// umockdev emulates it, against the same capture on the in-process simulated instrument. Both run
// the same host code on the same simulated instrument; the difference is what the USB path costs.
// The round trip of one vendor request (the 12-byte status block) and of one 2048-byte bulk IN
// read show how much of it is a fixed cost per transfer and how much per byte.
//
// The program re-runs itself with umockdev's preload library when it was started without.

#include "CommandCodes.h"
#include "LibusbPath.h"
#include "ManualClock.h"
#include "MockUsbBus.h"
#include "NullFrontEnd.h"
#include "SimulatedInstrument.h"
#include "capture/RunControl.h"
#include "core/AnalyzerState.h"
#include "setup/HardwareModes.h"
#include "setup/StartUp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>

#include <unistd.h>

namespace {

using namespace seiran;

constexpr int kType = 13;
const char* const kMode = "100MHz 32ch 256Kbit";
constexpr std::int64_t kMemoryBytes = 262144LL * 32 / 8;

QString builtConfigurationFolder()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

struct CaptureRig {
    explicit CaptureRig(bool throughUsb)
        : state(clock, frontEnd, folder.path())
    {
        instrument = sim::makeSimulatedInstrument(kType, &clock);
        instrument->setRecording(false);
        if (throughUsb) {
            bus = std::make_unique<usbmock::MockUsbBus>();
            bus->attach(*instrument, InstrumentVendorId, kType);
            state.commands.setUsbTransport(&path);
        } else {
            state.commands.setUsbTransport(instrument.get());
        }
        for (const QString& mode : {startMode(kType), QString::fromUtf8(kMode)}) {
            const QString file = configurationFileName(mode, kType);
            QFile::copy(QDir(builtConfigurationFolder()).filePath(file), folder.filePath(file));
        }
        RunStartUp(state, {3});
        ChangeHardwareMode(state, QString::fromUtf8(kMode));
    }

    bool capture()
    {
        StartCapture(state, 0);
        return clock.runUntil([&] { return !state.pages[0].running && !state.pages[0].stopRequested; }, 600 * 1000)
            && state.pages[0].hasData && state.pages[0].dataCount >= 262144 - 256 && state.pages[0].channelCount == 32;
    }

    ManualClock clock;
    NullFrontEnd frontEnd;
    QTemporaryDir folder;
    AnalyzerState state;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::unique_ptr<usbmock::MockUsbBus> bus;
    LibusbPath path;
};

void fullMemoryCapture(benchmark::State& bench, bool throughUsb)
{
    CaptureRig rig(throughUsb);
    usbmock::MockDeviceCounters before;
    if (rig.bus)
        before = rig.bus->counters(0);
    for (auto _ : bench) {
        if (!rig.capture()) {
            const PageState& p = rig.state.pages[0];
            const std::string why = "the capture did not end with a full 32-channel page: data " + std::to_string(p.dataCount)
                + ", channels " + std::to_string(p.channelCount) + ", " + rig.state.log.lastLine().toStdString();
            bench.SkipWithError(why.c_str());
            return;
        }
    }
    bench.SetBytesProcessed(bench.iterations() * kMemoryBytes);
    if (rig.bus) {
        const usbmock::MockDeviceCounters after = rig.bus->counters(0);
        const double runs = double(bench.iterations());
        bench.counters["bulk_in_per_capture"] = (after.bulkIn - before.bulkIn) / runs;
        bench.counters["bulk_out_per_capture"] = (after.bulkOut - before.bulkOut) / runs;
        bench.counters["vendor_per_capture"] =
            (after.controlIn + after.controlOut - before.controlIn - before.controlOut) / runs;
    }
}

void BM_FullMemoryCapture_InProcess(benchmark::State& bench)
{
    fullMemoryCapture(bench, false);
}
BENCHMARK(BM_FullMemoryCapture_InProcess)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FullMemoryCapture_LibusbUmockdev(benchmark::State& bench)
{
    fullMemoryCapture(bench, true);
}
BENCHMARK(BM_FullMemoryCapture_LibusbUmockdev)->Unit(benchmark::kMillisecond)->UseRealTime();

// One vendor request in, 12 bytes: the fixed cost of a transfer through the emulated kernel.
void BM_StatusBlockRoundTrip_LibusbUmockdev(benchmark::State& bench)
{
    ManualClock clock;
    auto instrument = sim::makeSimulatedInstrument(kType, &clock);
    instrument->setRecording(false);
    usbmock::MockUsbBus bus;
    bus.attach(*instrument, InstrumentVendorId, kType);
    LibusbPath path;
    if (path.open().code != OpenCode::Opened) {
        bench.SkipWithError("the mocked instrument did not open");
        return;
    }
    std::array<std::uint8_t, vendor::kStatusBlockBytes> status{};
    for (auto _ : bench) {
        if (path.vendorIn(vendor::kStatusBlock, status) != int(status.size())) {
            bench.SkipWithError("the status block read failed");
            return;
        }
    }
}
BENCHMARK(BM_StatusBlockRoundTrip_LibusbUmockdev)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_StatusBlockRoundTrip_InProcess(benchmark::State& bench)
{
    ManualClock clock;
    auto instrument = sim::makeSimulatedInstrument(kType, &clock);
    instrument->setRecording(false);
    instrument->open();
    std::array<std::uint8_t, vendor::kStatusBlockBytes> status{};
    for (auto _ : bench)
        benchmark::DoNotOptimize(instrument->vendorIn(vendor::kStatusBlock, status));
}
BENCHMARK(BM_StatusBlockRoundTrip_InProcess)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const char* preload = std::getenv("LD_PRELOAD");
    if (!preload || !std::strstr(preload, "libumockdev-preload")) {
        const std::string joined = std::string("libumockdev-preload.so.0") + (preload && *preload ? ":" : "") + (preload ? preload : "");
        ::setenv("LD_PRELOAD", joined.c_str(), 1);
        ::execv("/proc/self/exe", argv);
        std::perror("bench_usb_mock: re-running with umockdev's preload library");
        return 1;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
