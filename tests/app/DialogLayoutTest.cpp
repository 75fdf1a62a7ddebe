// The hardware and interface dialogs as they are drawn, on the smallest and the largest models:
// every cell of the hardware tables in full view with no scroll bar, the dialog inside the
// screen, and the interface dialog's port, user ID and server boxes as the user types into them.
// Each opened dialog is also saved as a picture (hardware_dialog_type1.png, ...) beside the test.

#include "HardwareDialog.h"
#include "InterfaceDialog.h"
#include "ManualClock.h"
#include "ServerHarness.h"
#include "WindowFixture.h"
#include "core/AnalyzerState.h"
#include "setup/HardwareModes.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QSpinBox>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace seiran;

namespace {

// findChild searches every descendant of the window, so the name only has to match the object name
// set on the menu item's action, wherever that action sits in the menus.
QAction* menuItem(app::MainWindow& window, const char* name)
{
    return window.findChild<QAction*>(QString::fromLatin1(name));
}

// Every cell and header section of the table lies inside what the table shows, wide and high
// enough for its text, and the table itself is not clipped by the dialog.
void expectEveryCellVisible(QTableWidget* grid, const char* what)
{
    // The function is called once per table and once per mode name, so the trace label tells which
    // call a failure came from.
    SCOPED_TRACE(what);
    EXPECT_FALSE(grid->horizontalScrollBar()->isVisible());
    EXPECT_FALSE(grid->verticalScrollBar()->isVisible());
    // visibleRegion leaves out whatever a parent or sibling covers, so it equals the whole rect
    // only when no part of the table is clipped.
    EXPECT_EQ(grid->visibleRegion().boundingRect(), grid->rect()) << "the table is cut off by the dialog";
    // The viewport is the area the cells are drawn in, without headers or frame, and visualRect
    // reports cells in the same coordinates, so containment is checked in one space.
    const QRect shown = grid->viewport()->rect();
    const QFontMetrics metrics = grid->fontMetrics();
    for (int r = 0; r < grid->rowCount(); ++r) {
        for (int c = 0; c < grid->columnCount(); ++c) {
            const QRect cell = grid->visualRect(grid->model()->index(r, c));
            EXPECT_TRUE(shown.contains(cell)) << "row " << r << " column " << c;
            const QTableWidgetItem* item = grid->item(r, c);
            // A cell with no item is checked only for its position; it has no text to measure.
            if (!item)
                continue;
            // With flags 0, QFontMetrics::size treats newlines as line breaks, so a two-line cell
            // must be two lines high.
            const QSize text = metrics.size(0, item->text());
            EXPECT_LE(text.width(), cell.width()) << item->text().toStdString();
            EXPECT_LE(text.height(), cell.height()) << item->text().toStdString();
        }
    }
    const QHeaderView* header = grid->horizontalHeader();
    for (int c = 0; c < grid->columnCount(); ++c) {
        // The section's right edge must not pass the header's viewport: for example, a section at
        // 400 that is 120 wide fails in a 500-pixel viewport.
        EXPECT_LE(header->sectionViewportPosition(c) + header->sectionSize(c), header->viewport()->width()) << c;
        const QSize text = header->fontMetrics().size(0, grid->horizontalHeaderItem(c)->text());
        EXPECT_LE(text.width(), header->sectionSize(c)) << c;
        EXPECT_LE(text.height(), header->height()) << c;
    }
}

void expectInsideScreen(const QWidget& box)
{
    // availableGeometry leaves out task bars and docks, and frameGeometry includes the title bar
    // and border, so the whole decorated window must fit.
    const QRect available = box.screen()->availableGeometry();
    EXPECT_TRUE(available.contains(box.frameGeometry()))
        << box.frameGeometry().width() << "x" << box.frameGeometry().height() << " at " << box.frameGeometry().x() << ","
        << box.frameGeometry().y() << " on " << available.width() << "x" << available.height() << " at " << available.x()
        << "," << available.y();
}

void savePicture(QWidget& box, const QString& name)
{
    // The relative name saves the picture in the working directory; the format follows the .png
    // suffix.
    const QPixmap picture = box.grab();
    EXPECT_FALSE(picture.isNull());
    EXPECT_TRUE(picture.save(name));
}

// The parameter is the model number given to the simulated window; the suite runs three of them.
class DialogLayout : public ::testing::TestWithParam<int> {};

TEST_P(DialogLayout, HardwareDialogShowsEveryCellInsideTheScreen)
{
    const int type = GetParam();
    ManualClock clock;
    test::SimulatedWindow rig(clock, type);
    app::MainWindow& window = *rig.window;
    window.show();
    ASSERT_TRUE(menuItem(window, "mnuHardwareSettings")->isEnabled());
    bool checked = false;
    // The zero-delay timer fires inside the dialog's modal loop, after the trigger below has
    // opened it. Cancel ends that loop, and only then does the trigger return.
    QTimer::singleShot(0, &window, [&] {
        app::HardwareDialog& box = window.hardwareDialog();
        // Lets layout and show events run before anything is measured.
        QApplication::processEvents();
        EXPECT_TRUE(box.isVisible());
        EXPECT_EQ(box.sgrModeOutline()->rowCount(), 1);
        EXPECT_EQ(box.sgrModeOutline()->columnCount(), 5);
        EXPECT_GE(box.sgrModule()->rowCount(), 8);
        expectEveryCellVisible(box.sgrModeOutline(), "mode outline");
        expectEveryCellVisible(box.sgrModule(), "module list");
        expectInsideScreen(box);
        const QString words = box.edtHardInfo()->text();
        // The whole information text, measured as one advance, must fit with at least 6 pixels to
        // spare.
        EXPECT_LT(box.edtHardInfo()->fontMetrics().horizontalAdvance(words), box.edtHardInfo()->width() - 6) << words.toStdString();
        savePicture(box, QStringLiteral("hardware_dialog_type%1.png").arg(type));
        // Every mode of the model keeps the outline whole.
        for (int i = 0; i < box.cmbMode()->count(); ++i) {
            // Each mode refills the outline, so events are processed again before it is measured.
            box.cmbMode()->setCurrentIndex(i);
            QApplication::processEvents();
            expectEveryCellVisible(box.sgrModeOutline(), qPrintable(box.cmbMode()->itemText(i)));
            expectInsideScreen(box);
            // sizeHint is the width the combo asks for to show its text, so a smaller width means
            // a cut-off name.
            EXPECT_GE(box.cmbMode()->width(), box.cmbMode()->sizeHint().width()) << "the mode's name is cut";
        }
        checked = true;
        box.cancelButton()->click();
    });
    menuItem(window, "mnuHardwareSettings")->trigger();
    // Stays false if the dialog never opened modally, because the timer then fires only after this
    // check.
    EXPECT_TRUE(checked);
}

TEST_P(DialogLayout, InterfaceDialogKeepsWhatIsTypedAndMasksOnlyThePassword)
{
    const int type = GetParam();
    ManualClock clock;
    test::SimulatedWindow rig(clock, type);
    app::MainWindow& window = *rig.window;
    window.show();
    AnalyzerState& state = window.state();
    // Stored credentials of five and two characters, shown below as five and two asterisks.
    state.remote.UserID = QStringLiteral("alice");
    state.remote.Password = QStringLiteral("pw");
    bool checked = false;
    QTimer::singleShot(0, &window, [&] {
        app::InterfaceDialog& box = window.interfaceDialog();
        QApplication::processEvents();
        EXPECT_EQ(box.cmbInterface()->currentText(), QStringLiteral("USB"));
        EXPECT_EQ(box.edtServerPort()->value(), 55000);
        EXPECT_EQ(box.edtUserID()->text(), QStringLiteral("*****"));
        EXPECT_EQ(box.edtPassword()->text(), QStringLiteral("**"));
        // Each control must be fully uncovered; the object name in the message tells which one
        // failed.
        for (QWidget* w : std::initializer_list<QWidget*>{box.cmbInterface(), box.edtServerHost(), box.edtServerAD(),
                                                          box.edtServerPort(), box.edtUserID(), box.edtPassword(),
                                                          box.okButton()})
            EXPECT_EQ(w->visibleRegion().boundingRect(), w->rect()) << w->objectName().toStdString();
        expectInsideScreen(box);

        // The user ID shows as typed; the password does not.
        box.edtUserID()->selectAll();
        QTest::keyClicks(box.edtUserID(), QStringLiteral("bob"));
        EXPECT_EQ(box.edtUserID()->displayText(), QStringLiteral("bob"));
        box.edtPassword()->selectAll();
        QTest::keyClicks(box.edtPassword(), QStringLiteral("word"));
        EXPECT_EQ(box.edtPassword()->text(), QStringLiteral("word"));
        // text() holds the real password, while displayText() is the masked form.
        EXPECT_NE(box.edtPassword()->displayText(), QStringLiteral("word"));
        // With USB chosen, a host and an address typed in are kept at once.
        box.edtServerAD()->selectAll();
        QTest::keyClicks(box.edtServerAD(), QStringLiteral("192.0.2.44"));
        QTest::keyClicks(box.edtServerHost(), QStringLiteral("lab-pc"));
        EXPECT_FALSE(box.edtServerAD()->isEnabled());
        savePicture(box, QStringLiteral("interface_dialog_type%1.png").arg(type));
        checked = true;
        // After Cancel, the typed host and address are in the state, but the stored user ID is
        // unchanged and the interface stays USB.
        box.findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    });
    window.mnuInterfaceClick();
    ASSERT_TRUE(checked);
    EXPECT_EQ(state.remote.ServerHost, QStringLiteral("lab-pc"));
    EXPECT_EQ(state.remote.ServerAddress, QStringLiteral("192.0.2.44"));
    EXPECT_EQ(state.remote.UserID, QStringLiteral("alice")) << "Cancel takes no credential";
    EXPECT_TRUE(state.device.isUsb());
}

// The name generator turns parameter 7 into "Type7", which becomes part of each generated test
// name.
INSTANTIATE_TEST_SUITE_P(Models, DialogLayout, ::testing::Values(1, 7, 13),
                         [](const ::testing::TestParamInfo<int>& model) { return "Type" + std::to_string(model.param); });

// The port typed into the interface dialog is the one connected to: a server on another port
// than 55000 is reached through the dialog alone.
TEST(InterfaceDialogPort, TheTypedPortReachesTheServer)
{
    // A server thread for model 11 that accepts the given credentials, listening on a port of its
    // own.
    server::test::ServerThread server(11, {}, QStringLiteral("alice"), QStringLiteral("pw"));
    ManualClock clock;
    test::SimulatedWindow rig(clock, 7);
    app::MainWindow& window = *rig.window;
    // Puts a configuration for model 11's start mode in the rig's folder before the window
    // connects.
    rig.folder.addConfiguration(startMode(11), 11);
    AnalyzerState& state = window.state();
    // If the server had landed on the default port, the test would pass without the typed port
    // being used.
    ASSERT_NE(server.port(), 55000);
    QTimer::singleShot(0, &window, [&] {
        app::InterfaceDialog& box = window.interfaceDialog();
        // findText returns -1 when no item matches, and that index leaves the combo with no
        // choice.
        box.cmbInterface()->setCurrentIndex(box.cmbInterface()->findText(QStringLiteral("リモート")));
        box.edtServerHost()->clear();
        box.edtServerAD()->selectAll();
        QTest::keyClicks(box.edtServerAD(), QStringLiteral("127.0.0.1"));
        box.edtServerPort()->selectAll();
        QTest::keyClicks(box.edtServerPort(), QString::number(server.port()));
        box.edtUserID()->selectAll();
        QTest::keyClicks(box.edtUserID(), QStringLiteral("alice"));
        box.edtPassword()->selectAll();
        QTest::keyClicks(box.edtPassword(), QStringLiteral("pw"));
        // OK ends the modal loop. The connection is checked right after the menu call returns.
        QTest::mouseClick(box.okButton(), Qt::LeftButton);
    });
    window.mnuInterfaceClick();
    EXPECT_EQ(state.remote.port, server.port());
    EXPECT_TRUE(state.device.isRemote());
    // On failure the whole log is printed, to show why no model 11 was found.
    EXPECT_EQ(state.device.DeviceType, 11) << state.log.lines().join(u'\n').toStdString();
    EXPECT_EQ(server.ownerAddress(), QStringLiteral("127.0.0.1"));
}

} // namespace
