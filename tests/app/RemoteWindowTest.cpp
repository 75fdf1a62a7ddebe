// The window on a device server: started with --remote, and switched over in the interface
// dialog; it logs in, downloads, and captures through the server (the link tests' server, and
// tobira-server's own core run on a thread of the test).

#include "AnalyzerPanel.h"
#include "FakeServer.h"
#include "InterfaceDialog.h"
#include "ManualClock.h"
#include "RemoteStart.h"
#include "ServerHarness.h"
#include "SimAnalyzerModule.h"
#include "SimulatedInstrument.h"
#include "WindowFixture.h"
#include "capture/RunControl.h"
#include "core/AnalyzerState.h"
#include "setup/HardwareModes.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

using namespace seiran;

namespace {

// The final log line of a successful start on an instrument. All three tests compare against it as
// the last line, so any later message would fail them.
const QString kHardwareOk = QStringLiteral("ハードウェアは正常です。");

// Finds a menu action among the window's children by its object name.
QAction* menuItem(app::MainWindow& window, const char* name)
{
    return window.findChild<QAction*>(QString::fromLatin1(name));
}

// Interface (インターフェース) → リモート on 127.0.0.1 with these credentials → OK, as the user does it.
void switchToServerInTheDialog(app::MainWindow& window, const QString& userId, const QString& password)
{
    // A zero-delay single shot runs only once an event loop turns. The lambda therefore acts
    // during mnuInterfaceClick below, on the dialog that call opens. userId and password are
    // captured by value, so the lambda does not refer to the caller's strings.
    QTimer::singleShot(0, &window, [&window, userId, password] {
        app::InterfaceDialog& box = window.interfaceDialog();
        box.cmbInterface()->setCurrentIndex(box.cmbInterface()->findText(QStringLiteral("リモート")));
        box.edtServerAD()->setText(QStringLiteral("127.0.0.1"));
        box.edtUserID()->setText(userId);
        box.edtPassword()->setText(password);
        box.okButton()->click();
    });
    // Returns after OK has been clicked, and the tests read the new state right away.
    window.mnuInterfaceClick();
}

} // namespace

TEST(RemoteWindow, StartsOnTheServerAndCaptures)
{
    // The server and the window share this clock, so simulated time moves only when the test runs
    // it.
    ManualClock clock;
    // The server's instrument is device type 11 and the local one is type 7. DeviceType 11
    // afterwards therefore shows that the window runs the server's instrument.
    linktest::FakeServer server(11, &clock);
    server.setCredentials("alice", "pw");
    server.start();
    test::ProgramFolder folder;
    // The window loads the configuration of the server's device type, so the type 11 start mode
    // must be in the folder.
    folder.addConfiguration(startMode(11), 11);
    auto local = sim::makeSimulatedInstrument(7, &clock);
    app::MainWindow window(clock, *local, folder.path());
    ::setenv("SEIRAN_PASSWORD", "pw", 1);
    RemoteSettings remote;
    // The address goes in as host:port. The password goes in through SEIRAN_PASSWORD, which is set
    // only around this call.
    ASSERT_TRUE(app::prepareRemoteStart(remote, QStringLiteral("127.0.0.1:%1").arg(server.port()), QStringLiteral("alice")));
    ::unsetenv("SEIRAN_PASSWORD");
    // Called before startUp, so the start connects to the server rather than to the local
    // instrument.
    app::startOnRemote(window.state(), remote);
    window.startUp({});
    AnalyzerState& state = window.state();
    EXPECT_TRUE(state.log.lines().contains(QStringLiteral("127.0.0.1に接続しました。")));
    ASSERT_EQ(state.log.lastLine(), kHardwareOk);
    EXPECT_EQ(state.device.DeviceType, 11) << "the server's instrument, not the local one";
    EXPECT_TRUE(menuItem(window, "mnuRun")->isEnabled());

    StartCapture(state, 0);
    // Runs the manual clock until no page is busy, for up to 600 seconds of simulated time.
    ASSERT_TRUE(clock.runUntil([&] { return !anyPageBusy(state); }, 600 * 1000));
    EXPECT_TRUE(state.pages[0].hasData);
    EXPECT_TRUE(state.log.lastLine().endsWith(QStringLiteral("測定が終わりました。")));
}

TEST(RemoteWindow, TheInterfaceDialogSwitchesToTheServer)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 7);
    app::MainWindow& window = *rig.window;
    rig.folder.addConfiguration(startMode(11), 11);
    linktest::FakeServer server(11, &clock);
    server.setCredentials("alice", "pw");
    server.start();
    // The dialog fills in only the host, so the server's port comes from state.remote.port.
    window.state().remote.port = server.port();

    switchToServerInTheDialog(window, QStringLiteral("alice"), QStringLiteral("pw"));

    AnalyzerState& state = window.state();
    EXPECT_TRUE(state.device.isRemote());
    EXPECT_EQ(state.device.DeviceType, 11);
    EXPECT_EQ(state.log.lastLine(), kHardwareOk);
    EXPECT_TRUE(menuItem(window, "mnuHardware")->isEnabled());
    EXPECT_TRUE(menuItem(window, "mnuRun")->isEnabled());
}

TEST(RemoteWindow, AfterTheInterfaceDialogRunOnPageZeroCapturesThroughTobiraServer)
{
    // Declared first, so the server outlives the window and its connection.
    server::test::ServerThread server(11, {}, QStringLiteral("alice"), QStringLiteral("pw"));
    ManualClock clock;
    test::SimulatedWindow rig(clock, 7);
    app::MainWindow& window = *rig.window;
    rig.folder.addConfiguration(startMode(11), 11);
    AnalyzerState& state = window.state();
    state.remote.port = server.port();

    switchToServerInTheDialog(window, QStringLiteral("alice"), QStringLiteral("pw"));
    ASSERT_TRUE(state.device.isRemote());
    ASSERT_EQ(state.device.DeviceType, 11) << state.log.lines().join(u'\n').toStdString();
    ASSERT_EQ(state.log.lastLine(), kHardwareOk);

    // Page 0 is shown first so that the analyzer panel's run button belongs to page 0.
    window.showPage(0);
    const PageState& p = state.pages[0];
    ASSERT_FALSE(p.hasData);
    QTest::mouseClick(window.analyzerPanel().btnAnaRun(), Qt::LeftButton);
    // The click itself marks the page as running, before any time passes.
    ASSERT_TRUE(p.running);
    // Moves the clock in step with the server thread until the page has stopped with no stop still
    // pending, within 60 simulated seconds.
    ASSERT_TRUE(server::test::runInStepWithServer(clock, [&] { return !p.running && !p.stopRequested; }, 60 * 1000))
        << state.log.lines().join(u'\n').toStdString();
    EXPECT_TRUE(p.hasData);
    EXPECT_EQ(state.log.lastLine(), QStringLiteral("ロジアナ１ 測定が終わりました。"));
    EXPECT_TRUE(state.device.isRemote());

    // The page against what the server's instrument sampled, read on the server's thread.
    bool captured = false;
    int countsWrong = 0;
    int levelsWrong = 0;
    int edges = 0;
    std::int64_t compared = 0;
    // The lambda runs on the server's thread, where the instrument lives. Its results come back
    // through the locals captured by reference.
    server.run([&](server::ServerRuntime& runtime) {
        // If the server's USB object is not a SimInstrument, or has no analyzer for the page's
        // module, the lambda returns. captured then stays false, and the assert below fails.
        auto* instrument = dynamic_cast<sim::SimInstrument*>(runtime.usb());
        sim::SimAnalyzerModule* module = instrument ? sim::simulatedAnalyzer(*instrument, p.PageModule) : nullptr;
        if (!module)
            return;
        const sim::GroundTruth& truth = module->groundTruth();
        captured = truth.captured && !truth.compressed;
        // Each mismatch of sample count or trigger position adds one, giving 0, 1 or 2.
        countsWrong = (p.dataCount != truth.dataCount) + (p.triggerPosition != truth.triggerIndex);
        // The last samples of a deep capture are the module's start-up, which the host leaves out.
        const int shown = std::min(p.dataCount, truth.dataCount) - (p.dataCount > 32000 ? module->startupSamples() : 0);
        // Compares only the samples both sides hold. For example, with 40000 samples on the page
        // and 1000 start-up samples, 39000 samples are compared.
        for (int j = 0; j < shown; ++j) {
            // Samples the instrument did not carry are skipped. An empty carried list means every
            // sample counts.
            if (!truth.carried.empty() && truth.carried[std::size_t(j)] == 0)
                continue;
            ++compared;
            for (int ch = 0; ch < p.channelCount; ++ch) {
                levelsWrong += p.sampleBits.level(ch, j) != truth.level(ch, j);
                // Edges are counted on the ground truth, so a flat capture, which would match
                // trivially, is caught below.
                edges += j > 0 && truth.level(ch, j) != truth.level(ch, j - 1);
            }
        }
    });
    ASSERT_TRUE(captured);
    EXPECT_EQ(countsWrong, 0) << "samples " << p.dataCount << ", trigger at " << p.triggerPosition;
    // Skipped samples may not cover half the capture. For example, 32768 samples need more than
    // 16384 compared.
    EXPECT_GT(compared, p.dataCount / 2);
    EXPECT_GT(edges, 0) << "the instrument's signals change over the capture";
    EXPECT_EQ(levelsWrong, 0);
}
