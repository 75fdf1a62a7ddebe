// A capture over the remote link holds exactly what the same capture on USB holds: start-up by
// login and download, the mode change, RUN, the end check's gathered status read and the memory
// transfer all go through the server.

#include "LinkFixture.h"

#include "SimulatedInstrument.h"
#include "capture/RunControl.h"
#include "setup/HardwareModes.h"
#include "setup/StartUp.h"

#include <gtest/gtest.h>

using namespace seiran;
using namespace seiran::linktest;

namespace {

class UsbRig {
public:
    // This rig's analyzer state talks straight to a simulated instrument over the USB transport.
    // The remote capture is compared against it.
    explicit UsbRig(int deviceType)
        : state(clock, frontEnd, folder.path())
        , instrument(sim::makeSimulatedInstrument(deviceType, &clock))
    {
        copyConfigurations(folder.path());
        state.commands.setUsbTransport(instrument.get());
    }

    ManualClock clock;
    RecordingFrontEnd frontEnd;
    QTemporaryDir folder;
    AnalyzerState state;
    std::unique_ptr<sim::SimInstrument> instrument;
};

// Start-up in `mode` (empty: the start mode); true when the hardware check passed.
bool startUp(AnalyzerState& state, const QString& mode)
{
    // After start-up and any mode change, the last log line must be the hardware check message.
    // Any later line makes this return false.
    RunStartUp(state, {3});
    if (!mode.isEmpty())
        ChangeHardwareMode(state, mode);
    return state.log.lastLine() == QStringLiteral("ハードウェアは正常です。");
}

bool capture(AnalyzerState& state, ManualClock& clock)
{
    StartCapture(state, 0);
    // The manual clock runs until no page is busy, giving up after 600 s of clock time. It returns
    // false if that limit is reached first.
    return clock.runUntil([&] { return !anyPageBusy(state); }, 600 * 1000);
}

void expectSamePage(const PageState& usb, const PageState& remote)
{
    ASSERT_TRUE(usb.hasData);
    ASSERT_TRUE(remote.hasData);
    ASSERT_EQ(usb.compressed, remote.compressed);
    ASSERT_EQ(usb.channelCount, remote.channelCount);
    // A compressed page is compared record by record, on value and run length. A plain page is
    // compared sample by sample for each channel.
    if (usb.compressed) {
        ASSERT_EQ(usb.recCount, remote.recCount);
        EXPECT_EQ(usb.sampleCount, remote.sampleCount);
        EXPECT_EQ(usb.recTriggerSample, remote.recTriggerSample);
        for (int i = 0; i < usb.recCount; ++i) {
            ASSERT_EQ(usb.displayList.value(i), remote.displayList.value(i)) << "record " << i;
            ASSERT_EQ(usb.displayList.runLength(i), remote.displayList.runLength(i)) << "record " << i;
        }
        return;
    }
    ASSERT_EQ(usb.dataCount, remote.dataCount);
    EXPECT_EQ(usb.triggerPosition, remote.triggerPosition);
    long long transitions = 0;
    for (int c = 0; c < usb.channelCount; ++c)
        for (int j = 0; j < usb.dataCount; ++j) {
            ASSERT_EQ(usb.sampleBits.level(c, j), remote.sampleBits.level(c, j)) << "channel " << c << " sample " << j;
            // Counting level changes shows the captured data is not constant. Two flat, empty
            // pages would otherwise compare equal.
            transitions += j > 0 && usb.sampleBits.level(c, j) != usb.sampleBits.level(c, j - 1);
        }
    EXPECT_GT(transitions, 0) << "the capture should show signals";
}

} // namespace

// The parameter is a hardware mode name. An empty string keeps the start mode.
class RemoteCapture : public ::testing::TestWithParam<const char*> {};

TEST_P(RemoteCapture, PageDataIsTheSameAsOnUsb)
{
    const QString mode = QString::fromUtf8(GetParam());
    UsbRig usb(11);
    ASSERT_TRUE(startUp(usb.state, mode));

    // The remote fixture uses real-time deadlines, because start-up and the memory transfer
    // involve long exchanges.
    LinkFixture remote(11, true);
    ASSERT_TRUE(startUp(remote.state, mode)) << remote.state.log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(remote.state.instrument.LoadedMode, usb.state.instrument.LoadedMode);
    EXPECT_EQ(remote.state.pages[0].PageModule, usb.state.pages[0].PageModule);

    // Both instruments start sampling at the same simulated time.
    const std::int64_t start = std::max(usb.clock.nowMs(), remote.clock.nowMs()) + 1000;
    usb.clock.advanceTo(start);
    remote.clock.advanceTo(start);
    ASSERT_TRUE(capture(usb.state, usb.clock));
    ASSERT_TRUE(capture(remote.state, remote.clock));
    EXPECT_EQ(remote.state.commands.failureCount(), 0u) << remote.state.log.lines().join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(remote.logged(QStringLiteral(" 測定が終わりました。")) || remote.state.log.lastLine().endsWith(QStringLiteral("測定が終わりました。")));
    expectSamePage(usb.state.pages[0], remote.state.pages[0]);
    // The end check asked the server for the sixteen status words at once.
    EXPECT_GT(remote.requestsWithCode(cmd::kAllModuleStatus), 0);
}

// Runs the start mode and one compressed mode.
INSTANTIATE_TEST_SUITE_P(Modes, RemoteCapture,
                         ::testing::Values("", "圧縮 100MHz 16ch 256Kbit"));

TEST(RemoteCaptureFaults, AServerVanishingMidTransferFailsTheCaptureWithoutHanging)
{
    // The fixture uses real-time deadlines, as the transfer does.
    LinkFixture remote(11, true);
    ASSERT_TRUE(startUp(remote.state, QString()));
    int blocks = 0;
    remote.server.setHook([&](const FakeRequest& r, QByteArray&) {
        // The third memory block request closes the socket. The capture must fail through the
        // timeout and disconnect path rather than hang.
        return r.code == cmd::kMemoryBlock && ++blocks == 3 ? FakeAction::Close : FakeAction::Answer;
    });
    StartCapture(remote.state, 0);
    EXPECT_TRUE(remote.clock.runUntil([&] { return !anyPageBusy(remote.state); }, 600 * 1000));
    EXPECT_TRUE(remote.logged(QStringLiteral("127.0.0.1への接続が切断されました。")));
    EXPECT_TRUE(remote.logged(QStringLiteral("RcvDataThreadエラー Command=0033 応答なし")));
    // The capture must not report that it finished.
    EXPECT_FALSE(remote.state.log.lastLine().endsWith(QStringLiteral("測定が終わりました。")));
    EXPECT_TRUE(remote.state.device.InterfaceError);
}
