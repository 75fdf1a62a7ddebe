// LibusbPath, unmodified, against simulated instruments behind mocked USB devices (a umockdev
// test bed): libusb finds them by vendor and product ID under /dev/bus/usb and exchanges URBs with
// them through the emulated usbdevfs interface. The test program runs with umockdev's preload
// library (ctest sets LD_PRELOAD); without it the cases are skipped.

#include "CommandCodes.h"
#include "LibusbPath.h"
#include "ManualClock.h"
#include "MockUsbBus.h"
#include "RecordingFrontEnd.h"
#include "SimAnalyzerModule.h"
#include "SimFpga.h"
#include "SimulatedInstrument.h"
#include "capture/RunControl.h"
#include "core/AnalyzerState.h"
#include "setup/HardwareModes.h"
#include "setup/StartUp.h"
#include "view/Pages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <ostream>
#include <thread>

using namespace seiran;

namespace {

bool underUmockdev()
{
    const char* preload = std::getenv("LD_PRELOAD");
    return preload && std::strstr(preload, "libumockdev-preload");
}

#define REQUIRE_UMOCKDEV()                                                                                     \
    if (!underUmockdev())                                                                                      \
    GTEST_SKIP() << "not run with umockdev's preload library (ctest sets LD_PRELOAD=libumockdev-preload.so.0)"

QString builtConfigurationFolder()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

// The analyzer's core on one transport: start-up, capture, the log.
struct HostRig {
    explicit HostRig(int deviceType)
        : state(clock, frontEnd, folder.path())
    {
        copyConfiguration(startMode(deviceType), deviceType);
    }

    void use(UsbTransport& usb) { state.commands.setUsbTransport(&usb); }

    void copyConfiguration(const QString& mode, int deviceType)
    {
        const QString file = configurationFileName(mode, deviceType);
        QFile::copy(QDir(builtConfigurationFolder()).filePath(file), folder.filePath(file));
    }

    bool capture(int page)
    {
        StartCapture(state, page);
        return clock.runUntil([&] { return !state.pages[std::size_t(page)].running && !state.pages[std::size_t(page)].stopRequested; },
                              600 * 1000);
    }

    QString log() const { return state.log.lines().join(QLatin1Char('\n')); }

    ManualClock clock;
    RecordingFrontEnd frontEnd;
    QTemporaryDir folder;
    AnalyzerState state;
};

// One simulated instrument behind a mocked device, on the host rig's clock.
struct MockedInstrument {
    MockedInstrument(usbmock::MockUsbBus& bus, Clock& clock, int deviceType, std::uint16_t productId = 0)
        : instrument(sim::makeSimulatedInstrument(deviceType, &clock))
        , index(bus.attach(*instrument, InstrumentVendorId, productId ? productId : std::uint16_t(deviceType)))
    {
    }
    std::unique_ptr<sim::SimInstrument> instrument;
    int index;
};

void expectSamePage(const PageState& a, const PageState& b)
{
    ASSERT_TRUE(a.hasData);
    ASSERT_EQ(a.hasData, b.hasData);
    ASSERT_EQ(a.compressed, b.compressed);
    ASSERT_EQ(a.channelCount, b.channelCount);
    if (a.compressed) {
        ASSERT_EQ(a.recCount, b.recCount);
        EXPECT_EQ(a.sampleCount, b.sampleCount);
        EXPECT_EQ(a.recTriggerSample, b.recTriggerSample);
        for (int i = 0; i < a.recCount; ++i) {
            ASSERT_EQ(a.displayList.value(i), b.displayList.value(i)) << "record " << i;
            ASSERT_EQ(a.displayList.runLength(i), b.displayList.runLength(i)) << "record " << i;
        }
        return;
    }
    ASSERT_EQ(a.dataCount, b.dataCount);
    EXPECT_EQ(a.triggerPosition, b.triggerPosition);
    for (int j = 0; j < a.dataCount; ++j)
        for (int c = 0; c < a.channelCount; ++c)
            ASSERT_EQ(a.sampleBits.level(c, j), b.sampleBits.level(c, j)) << "sample " << j << " channel " << c;
}

} // namespace

TEST(MockUsbPath, OpensTheInstrumentByVendorAndProductId)
{
    REQUIRE_UMOCKDEV();
    for (const int type : {1, 7, 11, 13}) {
        SCOPED_TRACE(type);
        usbmock::MockUsbBus bus;
        ManualClock clock;
        MockedInstrument mocked(bus, clock, type);
        ASSERT_EQ(mocked.index, 0);
        LibusbPath path;
        const UsbOpenResult result = path.open();
        EXPECT_EQ(result.code, OpenCode::Opened) << result.details.join(QLatin1Char(' ')).toStdString();
        EXPECT_EQ(result.deviceType, type);
        path.close();
    }
}

TEST(MockUsbPath, OurVendorIdWithAnotherProductIsNotTouched)
{
    REQUIRE_UMOCKDEV();
    usbmock::MockUsbBus bus;
    ManualClock clock;
    MockedInstrument mocked(bus, clock, 11, 0x0040);
    LibusbPath path;
    EXPECT_EQ(path.open().code, OpenCode::NotThisProduct);
    EXPECT_EQ(bus.counters(0).bulkOut + bus.counters(0).controlOut + bus.counters(0).controlIn, 0);
}

TEST(MockUsbPath, TwoInstrumentsAttachedAreRefused)
{
    REQUIRE_UMOCKDEV();
    usbmock::MockUsbBus bus;
    ManualClock clock;
    MockedInstrument first(bus, clock, 11);
    MockedInstrument second(bus, clock, 11);
    ASSERT_EQ(second.index, 1);

    HostRig rig(11);
    LibusbPath path;
    rig.use(path);
    EXPECT_EQ(rig.state.commands.openUsb(), OpenCode::SeveralAttached);
    EXPECT_TRUE(rig.state.device.InterfaceError);
    EXPECT_TRUE(rig.state.log.lines().contains(QStringLiteral("複数のセイランを接続しています。"))) << rig.log().toStdString();
}

// Start-up carries bulk frames out, data phases in and vendor requests both ways; through libusb
// and the emulated kernel interface the instrument must see exactly what it sees when the host
// calls it directly, and the host must end in the same state.
TEST(MockUsbPath, StartUpCarriesTheSameTransfersAsTheDirectPath)
{
    REQUIRE_UMOCKDEV();
    for (const int type : {4, 7, 11}) {
        SCOPED_TRACE(type);
        HostRig directRig(type);
        auto direct = sim::makeSimulatedInstrument(type, &directRig.clock);
        directRig.use(*direct);
        RunStartUp(directRig.state, {3});

        usbmock::MockUsbBus bus;
        LibusbPath path;
        HostRig mockedRig(type);
        mockedRig.use(path);
        MockedInstrument mocked(bus, mockedRig.clock, type);
        RunStartUp(mockedRig.state, {3});

        EXPECT_EQ(mockedRig.log(), directRig.log());
        EXPECT_TRUE(mockedRig.state.log.lines().contains(QStringLiteral("ハードウェアは正常です。"))) << mockedRig.log().toStdString();
        const auto& want = direct->records();
        const auto& got = mocked.instrument->records();
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t i = 0; i < want.size(); ++i) {
            ASSERT_EQ(int(got[i].kind), int(want[i].kind)) << "transfer " << i;
            EXPECT_EQ(got[i].endpoint, want[i].endpoint) << "transfer " << i;
            EXPECT_EQ(got[i].request, want[i].request) << "transfer " << i;
            EXPECT_EQ(got[i].length, want[i].length) << "transfer " << i;
            EXPECT_EQ(got[i].bytes, want[i].bytes) << "transfer " << i;
        }
        const usbmock::MockDeviceCounters counters = bus.counters(0);
        EXPECT_GT(counters.bulkOut, 0);
        if (usb::isNewerGeneration(type)) { // older instruments take everything as frames
            EXPECT_GT(counters.controlOut + counters.controlIn, 0);
        }
        EXPECT_EQ(counters.nakked, 0);
        EXPECT_EQ(counters.stalled, 0);
    }
}

// A capture read back through LibusbPath: the page holds what the same capture shows when the
// host calls the simulated instrument directly (both run on clocks that start together).
struct MockedCaptureCase {
    const char* name;
    int deviceType;
    const char* mode; // nullptr: the start mode
};

void PrintTo(const MockedCaptureCase& c, std::ostream* out)
{
    *out << c.name;
}

class MockUsbCapture : public ::testing::TestWithParam<MockedCaptureCase> {};

TEST_P(MockUsbCapture, PageIsTheSameAsThroughTheDirectPath)
{
    REQUIRE_UMOCKDEV();
    const MockedCaptureCase& c = GetParam();
    auto run = [&](HostRig& rig) {
        RunStartUp(rig.state, {3});
        if (c.mode) {
            rig.copyConfiguration(QString::fromUtf8(c.mode), c.deviceType);
            ChangeHardwareMode(rig.state, QString::fromUtf8(c.mode));
        }
        EXPECT_TRUE(rig.capture(0));
        EXPECT_TRUE(rig.state.log.lines().contains(PageCaption(0) + QStringLiteral(" 測定が終わりました。"))) << rig.log().toStdString();
    };
    HostRig directRig(c.deviceType);
    auto direct = sim::makeSimulatedInstrument(c.deviceType, &directRig.clock);
    direct->setRecording(false);
    directRig.use(*direct);
    run(directRig);

    usbmock::MockUsbBus bus;
    LibusbPath path;
    HostRig mockedRig(c.deviceType);
    mockedRig.use(path);
    MockedInstrument mocked(bus, mockedRig.clock, c.deviceType);
    mocked.instrument->setRecording(false);
    run(mockedRig);

    expectSamePage(mockedRig.state.pages[0], directRig.state.pages[0]);
    EXPECT_FALSE(path.instrumentGone());
    EXPECT_EQ(bus.counters(0).nakked, 0);
}

// clang-format off
const MockedCaptureCase kCaptureCases[] = {
    {"TK-C4 bit planes", 11, nullptr},
    {"TK-C4 compressed", 11, "圧縮 100MHz 16ch 256Kbit"},
    {"TK-C1 32 channels 256K", 13, "100MHz 32ch 256Kbit"},
    {"TK-B3 bit planes", 7, nullptr},
    {"TK-A0 packets", 1, nullptr},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Models, MockUsbCapture, ::testing::ValuesIn(kCaptureCases),
                         [](const ::testing::TestParamInfo<MockedCaptureCase>& param) {
                             std::string name = std::to_string(param.index) + "_";
                             for (const char* ch = param.param.name; *ch; ++ch)
                                 name += std::isalnum(static_cast<unsigned char>(*ch)) ? *ch : '_';
                             return name;
                         });

// A transfer the instrument does not answer is NAKed: libusb ends it at the path's time-out
// (1000 ms out, 2000 ms in), the path reports a failure and stays usable; a vendor request the
// instrument refuses stalls and fails at once.
TEST(MockUsbPath, UnansweredTransfersTimeOutAndThePathStaysUsable)
{
    REQUIRE_UMOCKDEV();
    usbmock::MockUsbBus bus;
    ManualClock clock;
    MockedInstrument mocked(bus, clock, 11);
    LibusbPath path;
    ASSERT_EQ(path.open().code, OpenCode::Opened);

    std::array<std::uint8_t, vendor::kStatusBlockBytes> status{};
    ASSERT_EQ(path.vendorIn(vendor::kStatusBlock, status), int(status.size()));
    EXPECT_TRUE(std::equal(status.begin(), status.end(), mocked.instrument->statusBlock().begin()));

    mocked.instrument->failNext(sim::TransferKind::Read);
    std::array<std::uint8_t, 64> buffer{};
    EXPECT_EQ(path.readPipe(usb::kNewerInEndpoint, buffer), -1);
    mocked.instrument->failNext(sim::TransferKind::Write);
    const std::array<std::uint8_t, 8> frame{};
    EXPECT_FALSE(path.writePipe(usb::kCommandEndpoint, frame));
    usbmock::MockDeviceCounters counters = bus.counters(0);
    EXPECT_EQ(counters.nakked, 2);
    EXPECT_EQ(counters.discarded, 2);

    mocked.instrument->failNext(sim::TransferKind::VendorIn);
    EXPECT_EQ(path.vendorIn(vendor::kStatusBlock, status), -1);
    EXPECT_EQ(bus.counters(0).stalled, 1);

    EXPECT_FALSE(path.instrumentGone());
    EXPECT_EQ(path.vendorIn(vendor::kStatusBlock, status), int(status.size()));
}

// The instrument leaves the bus during the memory read of a capture: the read fails with the
// message, the page claims no data and the path knows the instrument is gone.
TEST(MockUsbPath, InstrumentVanishingDuringTheMemoryReadIsReported)
{
    REQUIRE_UMOCKDEV();
    usbmock::MockUsbBus bus;
    LibusbPath path;
    HostRig rig(11);
    rig.use(path);
    MockedInstrument mocked(bus, rig.clock, 11);
    mocked.instrument->setRecording(false);
    RunStartUp(rig.state, {3});
    ASSERT_TRUE(rig.state.log.lines().contains(QStringLiteral("ハードウェアは正常です。"))) << rig.log().toStdString();

    mocked.instrument->armFault({sim::FaultKind::Vanish, sim::FaultPoint::Transfer, 2});
    rig.capture(0);
    EXPECT_TRUE(path.instrumentGone());
    EXPECT_TRUE(bus.unplugged(0));
    EXPECT_TRUE(rig.state.log.lines().contains(QStringLiteral("セイランとの接続が切れました。"))) << rig.log().toStdString();
    EXPECT_TRUE(rig.state.log.lines().contains(PageCaption(0) + QStringLiteral(" データ転送に失敗しました。"))) << rig.log().toStdString();
    EXPECT_FALSE(rig.state.log.lines().contains(PageCaption(0) + QStringLiteral(" 測定が終わりました。"))) << rig.log().toStdString();
    EXPECT_FALSE(rig.state.pages[0].hasData);

    // Opened again, the instrument is not there.
    path.close();
    EXPECT_NE(path.open().code, OpenCode::Opened);
}

// Pulled out while the host waits on a read the instrument has not answered: the read ends with
// a failure at once instead of at its time-out, and the path knows the instrument is gone.
TEST(MockUsbPath, UnplugDuringAWaitingReadEndsIt)
{
    REQUIRE_UMOCKDEV();
    usbmock::MockUsbBus bus;
    ManualClock clock;
    MockedInstrument mocked(bus, clock, 11);
    LibusbPath path;
    ASSERT_EQ(path.open().code, OpenCode::Opened);

    mocked.instrument->failNext(sim::TransferKind::Read);
    int got = 0;
    std::thread reader([&] {
        std::array<std::uint8_t, 64> buffer{};
        got = path.readPipe(usb::kNewerInEndpoint, buffer);
    });
    while (bus.counters(0).nakked == 0)
        std::this_thread::yield();
    bus.unplug(0);
    reader.join();
    EXPECT_EQ(got, -1);
    EXPECT_TRUE(path.instrumentGone());
    EXPECT_EQ(bus.counters(0).discarded, 0) << "the read ran into its time-out instead of ending at the unplug";
    std::array<std::uint8_t, 12> status{};
    EXPECT_EQ(path.vendorIn(vendor::kStatusBlock, status), -1);
}
