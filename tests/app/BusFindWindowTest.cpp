// The signal list's pop-up menu, the bus dialog, the bus trigger dialog and FIND / NEXT on the
// window of the simulated TK-C4, driven as a user drives them.

#include "AnalyzerPanel.h"
#include "BusBox.h"
#include "BusTriggerBox.h"
#include "FindBox.h"
#include "ManualClock.h"
#include "SignalGrid.h"
#include "SignalListMenu.h"
#include "TriggerGridView.h"
#include "WindowFixture.h"
#include "bus/BusCommands.h"
#include "core/AnalyzerState.h"
#include "render/Navigation.h"

#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace seiran {
namespace {

const QString kCaptureDone = QStringLiteral("ロジアナ１ 測定が終わりました。");

bool captureOnce(test::SimulatedWindow& rig, ManualClock& clock)
{
    AnalyzerState& state = rig.window->state();
    const int before = state.log.lineCount();
    QTest::mouseClick(rig.window->analyzerPanel().btnAnaRun(), Qt::LeftButton);
    const bool done = clock.runUntil(
        [&] { return state.log.lineCount() > before && state.log.lastLine() == kCaptureDone; }, 60 * 1000);
    rig.window->flushRedraws();
    return done;
}

// Runs `act` on the dialog once its modal loop runs; `act` ends it.
void whenShown(QDialog* dialog, const std::function<void()>& act)
{
    QTimer::singleShot(0, dialog, [dialog, act] {
        ASSERT_TRUE(dialog->isVisible());
        act();
    });
}

// The level of channels first … first + count − 1 at a sample of the bit planes.
unsigned valueAt(const PageState& p, int first, int count, std::int64_t s)
{
    unsigned v = 0;
    for (int k = 0; k < count; ++k)
        v |= unsigned((p.sampleBits.words(first + k)[std::size_t(s / 64)] >> (s % 64)) & 1U) << k;
    return v;
}

TEST(BusWindow, PopupMakesABusOfRowsTwelveToFifteenShowsItsValueAndSplitsItAgain)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    app::AnalyzerPanel& panel = window.analyzerPanel();
    app::SignalListMenu& menu = window.signalListMenu();
    app::BusBox& box = window.busBox();
    PageState& page = window.state().pages[0];
    ASSERT_TRUE(captureOnce(rig, clock));

    // Rows 13-16 (channels 12-15, the counter's bits 4-7) selected, the pop-up on the first.
    app::SignalListSelection& rows = panel.sgrSignal()->selection(0);
    rows = app::SignalListSelection{13, 16, 13, 16};
    menu.PopupSgrSignalPopup(13);
    EXPECT_TRUE(menu.pmnuBus()->isEnabled());
    EXPECT_FALSE(menu.pmnuWire()->isEnabled() || menu.pmnuDEC()->isEnabled() || menu.pmnuHEX()->isEnabled());

    whenShown(&box, [&] {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("バス"));
        EXPECT_EQ(box.edtBusName()->text(), QStringLiteral("CH12[3..0]"));
        EXPECT_EQ(box.cmbBusRadix()->count(), 2); // a bit-plane page: HEX and DEC only
        EXPECT_EQ(box.cmbBusRadix()->currentText(), QStringLiteral("HEX(16進)"));
        EXPECT_EQ(box.lblVoltPerDBus()->text(), QStringLiteral("ロジアナ1のアナログ表示パラメータ設定"));
        box.edtBusName()->setText(QStringLiteral("CNT[7..4]"));
        QTest::mouseClick(box.okButton(), Qt::LeftButton);
    });
    menu.menu()->actions().first()->trigger(); // "Bus"
    window.flushRedraws();
    EXPECT_EQ(page.rowCount, 13);
    EXPECT_EQ(page.signalName[12], QStringLiteral("CNT[7..4]"));
    EXPECT_EQ(page.rowChannelCount[12], 4);
    EXPECT_EQ(page.rowRadix[12], QStringLiteral("HEX"));
    EXPECT_EQ(rows.top, 13);
    EXPECT_EQ(rows.bottom, 13);
    // The signal list and the trigger grid show the bus row.
    EXPECT_EQ(panel.sgrSignal()->model()->rowCount(), 1 + 13);
    EXPECT_EQ(panel.sgrSignal()->model()->index(13, 0).data().toString(), QStringLiteral("CNT[7..4]"));

    // On the bus: Wire and DEC; DEC, then HEX is offered.
    menu.PopupSgrSignalPopup(13);
    EXPECT_TRUE(menu.pmnuWire()->isEnabled() && menu.pmnuDEC()->isEnabled());
    EXPECT_FALSE(menu.pmnuBus()->isEnabled() || menu.pmnuHEX()->isEnabled());
    menu.pmnuDEC()->trigger();
    EXPECT_EQ(page.rowRadix[12], QStringLiteral("DEC"));
    menu.PopupSgrSignalPopup(13);
    EXPECT_TRUE(menu.pmnuHEX()->isEnabled());
    EXPECT_FALSE(menu.pmnuDEC()->isEnabled());

    // A single row: the dialog does not open, the log says why.
    rows = app::SignalListSelection{3, 3, 3, 3};
    menu.PopupSgrSignalPopup(3);
    menu.pmnuBus()->trigger();
    EXPECT_EQ(window.state().log.lastLine(), QStringLiteral("複数の行を[Shift+矢印キー]で選択してください。"));
    EXPECT_FALSE(box.isVisible());

    menu.PopupSgrSignalPopup(13);
    menu.pmnuWire()->trigger();
    window.flushRedraws();
    EXPECT_EQ(page.rowCount, 16);
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(page.signalName[std::size_t(12 + k)], QStringLiteral("CNT[%1]").arg(4 + k));
        EXPECT_EQ(page.rowRadix[std::size_t(12 + k)], QStringLiteral("DEC"));
    }
    EXPECT_EQ(rows.top, 13);
    EXPECT_EQ(rows.bottom, 16);
    EXPECT_EQ(panel.sgrSignal()->model()->rowCount(), 1 + 16);
}

TEST(BusWindow, TriggerGridOpensTheBusTriggerDialogAndTheCaptureTriggersOnTheValue)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    app::AnalyzerPanel& panel = window.analyzerPanel();
    app::BusTriggerBox& box = window.busTriggerBox();
    AnalyzerState& state = window.state();
    PageState& page = state.pages[0];
    ASSERT_TRUE(MakeBusOfRows(state, 0, 12, 15, QStringLiteral("CNT[7..4]")));
    window.flushRedraws();
    for (int c = 0; c < 16; ++c)
        page.triggerText[std::size_t(1 + c)] = QStringLiteral("-");

    // The condition cell of the bus row (grid row 2 + 12) shows "*" and opens the dialog.
    const QModelIndex cell = panel.sgrTrigger()->model()->index(2 + 12, 1);
    EXPECT_EQ(cell.data().toString(), QStringLiteral("*"));
    whenShown(&box, [&] {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("トリガ"));
        EXPECT_EQ(box.sgrBusTrigger()->rowCount(), 3);
        EXPECT_EQ(box.sgrBusTrigger()->columnCount(), 17);
        EXPECT_EQ(box.sgrBusTrigger()->item(0, 16)->text(), QStringLiteral("0"));
        EXPECT_EQ(box.sgrBusTrigger()->item(1, 0)->text(), QStringLiteral("CNT"));
        EXPECT_EQ(box.sgrBusTrigger()->item(1, 4)->text(), QStringLiteral("4")); // channel 12 is bit 4
        EXPECT_EQ(box.lblBusValue()->text(), QStringLiteral("CNT[7..4]のトリガ値指定(HEX)"));
        EXPECT_EQ(box.edtBusValue()->text(), QString());
        QTest::keyClicks(box.edtBusValue(), QStringLiteral("A"));
        EXPECT_EQ(box.sgrBusTrigger()->item(2, 4)->text(), QStringLiteral("L"));
        EXPECT_EQ(box.sgrBusTrigger()->item(2, 3)->text(), QStringLiteral("H"));
        QTest::mouseClick(box.okButton(), Qt::LeftButton);
    });
    panel.sgrTriggerMouseDown(1, 2 + 12);
    EXPECT_EQ(page.triggerText[1 + 12], QStringLiteral("L"));
    EXPECT_EQ(page.triggerText[1 + 13], QStringLiteral("H"));
    EXPECT_EQ(page.triggerText[1 + 14], QStringLiteral("L"));
    EXPECT_EQ(page.triggerText[1 + 15], QStringLiteral("H"));

    // Cancel puts back what the bus had when the dialog opened, whatever was typed.
    whenShown(&box, [&] {
        EXPECT_EQ(box.edtBusValue()->text(), QStringLiteral("A"));
        QTest::keyClicks(box.edtBusValue(), QStringLiteral("F"));
        EXPECT_EQ(page.triggerText[1 + 12], QStringLiteral("H"));
        // A click on the condition of channel 12 cycles it.
        box.sgrBusTriggerMouseDown(2, 4);
        EXPECT_EQ(page.triggerText[1 + 12], QStringLiteral("L"));
        QTest::mouseClick(box.cancelButton(), Qt::LeftButton);
    });
    panel.sgrTriggerMouseDown(1, 2 + 12);
    EXPECT_EQ(page.triggerText[1 + 12], QStringLiteral("L"));
    EXPECT_EQ(page.triggerText[1 + 15], QStringLiteral("H"));

    // The capture triggers where the counter's bits 4-7 read A.
    ASSERT_TRUE(captureOnce(rig, clock));
    ASSERT_TRUE(page.hasData);
    EXPECT_EQ(valueAt(page, 12, 4, TriggerSample(page)), 0xAU);
}

TEST(FindWindow, FindAValueThenNextAndRefusals)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    app::AnalyzerPanel& panel = window.analyzerPanel();
    app::FindBox& box = window.findBox();
    AnalyzerState& state = window.state();
    PageState& page = state.pages[0];
    ASSERT_TRUE(captureOnce(rig, clock));
    EXPECT_TRUE(panel.btnFind()->isEnabled());
    EXPECT_TRUE(panel.btnNext()->isEnabled());

    whenShown(&box, [&] {
        EXPECT_EQ(box.windowTitle(), QStringLiteral("FIND"));
        // Nothing stored yet: no kind checked; a bit-plane page searches from the start.
        EXPECT_FALSE(box.rbtnValue()->isChecked() || box.rbtnTime()->isChecked());
        EXPECT_EQ(box.edtAfterTime()->text(), QStringLiteral("最初"));
        EXPECT_FALSE(box.edtAfterTime()->isEnabled());
        EXPECT_FALSE(box.rbtnCmpError()->isEnabled());
        QTest::keyClicks(box.edtFindCH(), QStringLiteral("3-0"));
        EXPECT_TRUE(box.rbtnValue()->isChecked()); // typing in a field chooses its kind
        QTest::keyClicks(box.edtFindValue(), QStringLiteral("5"));
        QTest::mouseClick(box.okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(panel.btnFind(), Qt::LeftButton);
    ASSERT_TRUE(box.lastResult().hit);
    const std::int32_t first = page.cursorB;
    EXPECT_EQ(valueAt(page, 0, 4, first), 5U);
    EXPECT_TRUE(first == 0 || valueAt(page, 0, 4, first - 1) != 5U);
    window.flushRedraws();
    EXPECT_TRUE(SampleInView(page, state.pageViews[0], first));

    QTest::mouseClick(panel.btnNext(), Qt::LeftButton);
    ASSERT_TRUE(box.lastResult().hit);
    EXPECT_GT(page.cursorB, first);
    EXPECT_EQ(valueAt(page, 0, 4, page.cursorB), 5U);
    EXPECT_NE(valueAt(page, 0, 4, page.cursorB - 1), 5U);
    window.flushRedraws();
    EXPECT_TRUE(SampleInView(page, state.pageViews[0], page.cursorB));

    // F3 and Shift+F3 search from wherever cursor B is put.
    const std::int32_t second = page.cursorB;
    page.cursorB = first + 1;
    box.findForwardAction()->trigger();
    EXPECT_EQ(page.cursorB, second);
    box.findBackwardAction()->trigger();
    EXPECT_EQ(page.cursorB, first);
    EXPECT_EQ(box.findForwardAction()->shortcut(), QKeySequence(Qt::Key_F3));

    // The fields come back at the next opening; a value too long for its channels is refused,
    // the cursor stays and the dialog stays open to correct the value.
    const std::int32_t before = page.cursorB;
    bool openAfterRefusal = false;
    whenShown(&box, [&] {
        EXPECT_TRUE(box.rbtnValue()->isChecked());
        EXPECT_EQ(box.edtFindCH()->text(), QStringLiteral("3-0"));
        box.edtFindValue()->clear();
        QTest::keyClicks(box.edtFindValue(), QStringLiteral("ABC"));
        QTest::mouseClick(box.okButton(), Qt::LeftButton);
        openAfterRefusal = box.isVisible();
        EXPECT_EQ(state.log.lastLine(), QStringLiteral("探す値がCH[3-0]に比べて長過ぎます。"));
        box.reject();
    });
    QTest::mouseClick(panel.btnFind(), Qt::LeftButton);
    EXPECT_TRUE(openAfterRefusal);
    EXPECT_EQ(state.log.lastLine(), QStringLiteral("探す値がCH[3-0]に比べて長過ぎます。"));
    EXPECT_EQ(page.cursorB, before);

    // A jump to cursor A, then NEXT goes on to cursor B's place.
    page.cursorA = 100;
    whenShown(&box, [&] {
        box.cmbCursor()->setCurrentIndex(0);
        box.rbtnCursor()->setChecked(true);
        QTest::mouseClick(box.okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(panel.btnFind(), Qt::LeftButton);
    EXPECT_EQ(box.lastResult().sample, 100);
    QTest::mouseClick(panel.btnNext(), Qt::LeftButton);
    EXPECT_EQ(box.lastResult().sample, page.cursorB);
}

} // namespace
} // namespace seiran
