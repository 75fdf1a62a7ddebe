// The window on a device server: started with --remote, and switched over in the interface
// dialog; it logs in, downloads, and captures through the server.

#include "FakeServer.h"
#include "InterfaceDialog.h"
#include "ManualClock.h"
#include "RemoteStart.h"
#include "SimulatedInstrument.h"
#include "WindowFixture.h"
#include "capture/RunControl.h"
#include "core/AnalyzerState.h"
#include "setup/HardwareModes.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <cstdlib>

using namespace seiran;

namespace {

const QString kHardwareOk = QStringLiteral("ハードウェアは正常です。");

QAction* menuItem(app::MainWindow& window, const char* name)
{
    return window.findChild<QAction*>(QString::fromLatin1(name));
}

} // namespace

TEST(RemoteWindow, StartsOnTheServerAndCaptures)
{
    ManualClock clock;
    linktest::FakeServer server(11, &clock);
    server.setCredentials("alice", "pw");
    server.start();
    test::ProgramFolder folder;
    folder.addConfiguration(startMode(11), 11);
    auto local = sim::makeSimulatedInstrument(7, &clock);
    app::MainWindow window(clock, *local, folder.path());
    ::setenv("SEIRAN_PASSWORD", "pw", 1);
    RemoteSettings remote;
    ASSERT_TRUE(app::prepareRemoteStart(remote, QStringLiteral("127.0.0.1:%1").arg(server.port()), QStringLiteral("alice")));
    ::unsetenv("SEIRAN_PASSWORD");
    app::startOnRemote(window.state(), remote);
    window.startUp({});
    AnalyzerState& state = window.state();
    EXPECT_TRUE(state.log.lines().contains(QStringLiteral("127.0.0.1に接続しました。")));
    ASSERT_EQ(state.log.lastLine(), kHardwareOk);
    EXPECT_EQ(state.device.DeviceType, 11) << "the server's instrument, not the local one";
    EXPECT_TRUE(menuItem(window, "mnuRun")->isEnabled());

    StartCapture(state, 0);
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
    window.state().remote.port = server.port();

    QTimer::singleShot(0, &window, [&window] {
        app::InterfaceDialog& box = window.interfaceDialog();
        box.cmbInterface()->setCurrentIndex(box.cmbInterface()->findText(QStringLiteral("リモート")));
        box.edtServerAD()->setText(QStringLiteral("127.0.0.1"));
        box.edtUserID()->setText(QStringLiteral("alice"));
        box.edtPassword()->setText(QStringLiteral("pw"));
        box.okButton()->click();
    });
    window.mnuInterfaceClick();

    AnalyzerState& state = window.state();
    EXPECT_TRUE(state.device.isRemote());
    EXPECT_EQ(state.device.DeviceType, 11);
    EXPECT_EQ(state.log.lastLine(), kHardwareOk);
    EXPECT_TRUE(menuItem(window, "mnuHardware")->isEnabled());
    EXPECT_TRUE(menuItem(window, "mnuRun")->isEnabled());
}
