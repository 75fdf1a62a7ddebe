// The hardware and interface dialogs in the window: the menus open them, a mode change downloads
// and checks the modules again, Cancel restores, the module list has both layouts.

#include "HardwareDialog.h"
#include "InterfaceDialog.h"
#include "ManualClock.h"
#include "TestPage.h"
#include "WindowFixture.h"
#include "core/AnalyzerState.h"
#include "loopback/TestSequence.h"
#include "setup/HardwareModes.h"

#include <QAction>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace seiran;

namespace {

// Returns the first mode offered for the state's device type that differs from the loaded one and
// does not start with "圧縮"; when none qualifies it returns an empty string, so the caller's
// findText gives -1.
QString otherMode(const AnalyzerState& state)
{
    for (const QString& mode : hardwareModes(state.device.DeviceType))
        if (mode != state.instrument.LoadedMode && !mode.startsWith(QStringLiteral("圧縮")))
            return mode;
    return {};
}

// Collects the horizontal header texts from left to right; every column must carry a header item,
// because each one is dereferenced.
QStringList headers(QTableWidget* grid)
{
    QStringList out;
    for (int c = 0; c < grid->columnCount(); ++c)
        out << grid->horizontalHeaderItem(c)->text();
    return out;
}

// Finds a menu action by its object name; findChild yields nullptr for an unknown name, and the
// tests call through the result at once.
QAction* menuItem(app::MainWindow& window, const char* name)
{
    return window.findChild<QAction*>(QString::fromLatin1(name));
}

} // namespace

TEST(HardwareDialogBox, AModeChangeDownloadsAndChecksTheModulesAgain)
{
    ManualClock clock;
    // Chooses the target mode for device type 11 before the rig exists, by the same rule as
    // otherMode but measured against startMode(11), so that its configuration can be placed in the
    // folder first.
    const QString mode = [] {
        for (const QString& m : hardwareModes(11))
            if (m != startMode(11) && !m.startsWith(QStringLiteral("圧縮")))
                return m;
        return QString();
    }();
    test::SimulatedWindow rig(clock, 11, QString());
    // The chosen mode needs its configuration file in the program folder; without it the download
    // fails and RUN stays disabled, as FailedModeDownloadLeavesRunDisabled shows.
    rig.folder.addConfiguration(mode, 11);
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    ASSERT_TRUE(menuItem(window, "mnuHardwareSettings")->isEnabled());
    const int channelsBefore = state.pages[0].channelCount;

    // The checks are queued with a zero timer before the menu call, because mnuHardwareClick does
    // not return until the dialog closes; the timer fires inside the dialog's own event loop, and
    // the OK click at the end is what lets the call return.
    QTimer::singleShot(0, &window, [&window, mode] {
        app::HardwareDialog& box = window.hardwareDialog();
        EXPECT_TRUE(box.isVisible());
        EXPECT_EQ(box.windowTitle(), QStringLiteral("ハードウェア設定"));
        EXPECT_EQ(box.pctlHardware()->currentIndex(), 0);
        EXPECT_EQ(box.edtProduct()->text(), modelName(11));
        EXPECT_EQ(headers(box.sgrModule()),
                  (QStringList{QStringLiteral("モジュール"), QStringLiteral("ページ"), QStringLiteral("CH数"),
                               QStringLiteral("データ数"), QStringLiteral("ﾊﾞｰｼﾞｮﾝ")}));
        EXPECT_EQ(box.sgrModule()->item(0, 1)->text(), QStringLiteral("ロジアナ1"));
        EXPECT_EQ(box.sgrModeOutline()->horizontalHeaderItem(0)->text(), QStringLiteral("ロジアナ\nCH数"));
        box.cmbMode()->setCurrentIndex(box.cmbMode()->findText(mode));
        // The outline and the notes follow the mode at once.
        EXPECT_EQ(box.sgrModeOutline()->item(0, 1)->text(), modeOutline(mode, 11, 1024)[1]);
        // The explanation moves to the clock tab with it.
        box.pctlHardware()->setCurrentIndex(1);
        EXPECT_TRUE(box.memComment()->isVisibleTo(box.pctlHardware()->widget(1)));
        // OK commits the mode, which makes the window download and check the modules before
        // mnuHardwareClick returns.
        box.okButton()->click();
    });
    window.mnuHardwareClick();

    EXPECT_EQ(state.instrument.LoadedMode, mode);
    EXPECT_EQ(state.log.lastLine(), QStringLiteral("ハードウェアは正常です。"));
    EXPECT_TRUE(menuItem(window, "mnuRun")->isEnabled());
    // The first outline entry of the new mode is its channel count; channelsBefore is printed only
    // to explain a failure.
    EXPECT_EQ(state.pages[0].channelCount, modeOutline(mode, 11, 1024)[0].toInt()) << "was " << channelsBefore;
}

TEST(HardwareDialogBox, CancelRestoresTheLoadedModeAndSettings)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    // Values from before the dialog: the loaded mode, the delay last sent and the log length, each
    // compared after Cancel.
    const QString loaded = state.instrument.LoadedMode;
    const QString delay = state.instrument.settings.SamplingDelay.sent;
    const int lines = state.log.lineCount();

    QTimer::singleShot(0, &window, [&window, &state] {
        app::HardwareDialog& box = window.hardwareDialog();
        box.cmbMode()->setCurrentIndex(box.cmbMode()->findText(otherMode(state)));
        box.pctlHardware()->setCurrentIndex(1);
        box.cmbDelay()->setCurrentIndex(0);
        box.edtExtClkCycle()->setText(QStringLiteral("77"));
        // A mode choice writes HardwareMode at once, so before Cancel it must differ from
        // LoadedMode, which gives Cancel something to undo.
        EXPECT_NE(state.instrument.HardwareMode, state.instrument.LoadedMode) << "a choice writes its setting at once";
        box.cancelButton()->click();
    });
    window.mnuHardwareClick();

    // Cancel puts HardwareMode back to the loaded mode, the chosen delay back to the one sent and
    // the external clock period back to its committed value, while adding no log line.
    EXPECT_EQ(state.instrument.HardwareMode, loaded);
    EXPECT_EQ(state.instrument.settings.SamplingDelay.chosen, delay);
    EXPECT_EQ(state.settings.ExternalClockPeriod, state.settings.committedExternalClockPeriod);
    EXPECT_EQ(state.log.lineCount(), lines) << "nothing was sent or downloaded";
    // The controls show the restored values when the dialog opens again.
    window.hardwareDialog().load();
    EXPECT_EQ(window.hardwareDialog().cmbMode()->currentText(), loaded);
    EXPECT_EQ(window.hardwareDialog().cmbDelay()->currentText(), delay);
}

TEST(HardwareDialogBox, ModuleListWithNoModuleShowsThePropertyWords)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    AnalyzerState& state = rig.window->state();
    // NoModule switches the list to the layout of module and property pairs; module 12 gets a
    // known property so that its cell can be found.
    state.instrument.NoModule = true;
    state.instrument.modules[12].ModuleProperty = 0xCAFE0001u;
    app::HardwareDialog& box = rig.window->hardwareDialog();
    box.load();
    QTableWidget* grid = box.sgrModule();
    EXPECT_EQ(headers(grid), (QStringList{QStringLiteral("モジュール"), QStringLiteral("プロパティ"),
                                          QStringLiteral("モジュール"), QStringLiteral("プロパティ")}));
    // Eight rows of two pairs; with module 12 in row 4 of the right pair, the right pair holds
    // module 8 + row.
    ASSERT_EQ(grid->rowCount(), 8);
    EXPECT_EQ(grid->item(4, 2)->text(), QStringLiteral("12"));
    // The property appears as eight upper-case hex digits with no prefix.
    EXPECT_EQ(grid->item(4, 3)->text(), QStringLiteral("CAFE0001"));
    // Without a module, neither the clock selection nor the delay can be changed.
    EXPECT_FALSE(box.cmbSelClk()->isEnabled());
    EXPECT_FALSE(box.cmbDelay()->isEnabled());
}

TEST(InterfaceDialogBox, ShowsMaskedCredentialsLimitedTo32Bytes)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    state.remote.UserID = QStringLiteral("alice");
    state.remote.ServerHost = QStringLiteral("lab-server");
    QTimer::singleShot(0, &window, [&window] {
        app::InterfaceDialog& box = window.interfaceDialog();
        EXPECT_EQ(box.windowTitle(), QStringLiteral("インターフェース"));
        EXPECT_EQ(box.cmbInterface()->currentText(), QStringLiteral("USB"));
        // The five-letter ID is shown as five asterisks, not as its text.
        EXPECT_EQ(box.edtUserID()->text(), QStringLiteral("*****"));
        EXPECT_EQ(box.edtPassword()->echoMode(), QLineEdit::Password);
        // The address field is enabled only while the host name is empty: the given host disables
        // it, and clearing the host enables it again.
        EXPECT_FALSE(box.edtServerAD()->isEnabled()) << "a host name is given";
        box.edtServerHost()->clear();
        EXPECT_TRUE(box.edtServerAD()->isEnabled());
        box.edtPassword()->clear();
        // Forty typed characters leave 32; with one-byte characters this is the 32-byte limit.
        QTest::keyClicks(box.edtPassword(), QString(40, QLatin1Char('p')));
        EXPECT_EQ(box.edtPassword()->text().size(), 32);
        // reject acts as Cancel, so after mnuInterfaceClick returns the password is still empty
        // and the interface is still USB.
        box.reject();
    });
    window.mnuInterfaceClick();
    EXPECT_TRUE(state.remote.Password.isEmpty()) << "Cancel changes nothing";
    EXPECT_TRUE(state.device.isUsb());
}

TEST(TestPageWidget, TraceFillsTheTextPane)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::TestPage& page = rig.window->testPage();
    // A click reads the trace at once; the pane then holds nine lines, the first starting with the
    // trace pointer.
    page.btnReadTrace()->click();
    const QStringList lines = page.textPane()->toPlainText().split(QLatin1Char('\n'));
    ASSERT_EQ(lines.size(), 9);
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Trace Pointer=")));
}

TEST(TestPageWidget, TestButtonRunsTheSelfTestAndShowsPageTwoAtTheEnd)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11, QStringLiteral("内部折返しテスト"));
    // The self-test reads these three files from the program folder, so they are copied there from
    // the test executable's directory.
    for (const QString& name : {kTestCaptureFile, kTestExpected16File, kTestPatternFile})
        QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(name), QDir(rig.folder.path()).filePath(name));
    QTabWidget& tabs = rig.window->pageControl();
    EXPECT_FALSE(tabs.isTabVisible(kPageCount - 1)) << "hidden unless asked for";
    rig.window->setTestPageShown(true);
    EXPECT_TRUE(tabs.isTabVisible(kPageCount - 1));

    app::TestPage& page = rig.window->testPage();
    EXPECT_EQ(page.btnTestSeq()->text(), QStringLiteral("テスト"));
    // Two cycles keep the run short; runUntil then advances the manual clock until the sequence
    // stops or 10 * kTestSlowCycleMs has passed.
    page.sequence().setCycleCount(2);
    page.btnTestSeq()->click();
    ASSERT_TRUE(clock.runUntil([&] { return !page.sequence().running(); }, 10 * kTestSlowCycleMs));
    EXPECT_TRUE(page.sequence().passed());
    EXPECT_EQ(tabs.currentIndex(), kTestComparePage) << "ロジアナ２ is shown at the end";
    EXPECT_TRUE(tabs.isTabVisible(kPageCount - 1)) << "the page resets of the cycles keep it shown";
}
