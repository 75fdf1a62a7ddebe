// The window driven through its platform window as a mouse user drives it: presses, double
// clicks and the context menu arrive as the windowing system delivers them.

#include "AnalyzerPanel.h"
#include "GeneratorCellView.h"
#include "GeneratorPanel.h"
#include "BusBox.h"
#include "ManualClock.h"
#include "ProtocolPanel.h"
#include "SignalGrid.h"
#include "SignalListMenu.h"
#include "WaveImage.h"
#include "WindowFixture.h"
#include "cursor/CursorController.h"
#include "HoverOption.h"
#include "cursor/HoverReadout.h"
#include "cursor/Measurement.h"
#include "view/TimeText.h"
#include "core/AnalyzerState.h"
#include "view/Pages.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <gtest/gtest.h>

namespace seiran {
namespace {


// A point of a widget in the coordinates of its top-level platform window.
QPoint inWindow(QWidget* widget, QPoint at) { return widget->mapTo(widget->window(), at); }

void showWindow(app::MainWindow& window)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
}

TEST(MousePaths, RightClickInAShiftSelectedRangeMakesABusOfIt)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    showWindow(window);
    ASSERT_TRUE(test::CaptureWithRunButton(rig, clock));

    app::SignalGrid* list = window.analyzerPanel().sgrSignal();
    QWidget* cells = list->viewport();
    // Centre of a grid row's first cell in viewport coordinates; inWindow then turns it into the
    // platform window's coordinates that the clicks below need.
    const auto rowCentre = [&](int gridRow) { return list->visualRect(list->model()->index(gridRow, 0)).center(); };
    // Channel 4 (grid row 5) clicked, then Shift+Down three times: channels 4-7.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, inWindow(cells, rowCentre(5)));
    // Each Shift+Down moves the selection's end one row, so three of them take it from grid row 5
    // to row 8: four rows, channels 4 to 7.
    for (int k = 0; k < 3; ++k)
        QTest::keyClick(list, Qt::Key_Down, Qt::ShiftModifier);
    // A reference to the live selection, so the checks after the right click read its state after
    // the click, not a copy.
    const app::SignalListSelection& rows = list->selection(0);
    ASSERT_EQ(rows.top, 5);
    ASSERT_EQ(rows.bottom, 8);

    // The right button inside the selection opens the menu and leaves the selection as it was.
    app::SignalListMenu& popup = window.signalListMenu();
    QTest::mouseClick(window.windowHandle(), Qt::RightButton, {}, inWindow(cells, rowCentre(6)));
    EXPECT_EQ(rows.top, 5);
    EXPECT_EQ(rows.bottom, 8);
    // The menu remembers the row under the pointer (6), which differs from the selection's top row
    // (5).
    EXPECT_EQ(popup.popupRow(), 6);
    QMenu* menu = popup.menu();
    ASSERT_TRUE(menu->isVisible());
    ASSERT_TRUE(popup.pmnuBus()->isEnabled());

    app::BusBox& box = window.busBox();
    bool shown = false;
    // Queued before the menu click so it runs at the next turn of the event loop, while the box
    // opened by the Bus item is up: it records that the box showed, checks the proposed name and
    // presses OK.
    QTimer::singleShot(0, &box, [&] {
        shown = box.isVisible();
        // The proposed name joins the first channel of the selection with the bit range for its
        // four channels, 3 down to 0.
        EXPECT_EQ(box.edtBusName()->text(), QStringLiteral("CH4[3..0]"));
        QTest::mouseClick(box.okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(popup.pmnuBus()).center());
    window.flushRedraws();
    EXPECT_TRUE(shown);
    const PageState& page = state.pages[0];
    EXPECT_EQ(page.rowCount, 13);
    // Slot 4 of the page now holds the bus, and its channel count says that one row stands for the
    // four channels selected.
    EXPECT_EQ(page.signalName[4], QStringLiteral("CH4[3..0]"));
    EXPECT_EQ(page.rowChannelCount[4], 4);
    // The last log line must not be the request to select several rows with Shift and the arrow
    // keys.
    EXPECT_NE(state.log.lastLine(), QStringLiteral("複数の行を[Shift+矢印キー]で選択してください。"));
}

TEST(MousePaths, DoubleClickOnAChoiceCellCyclesItTwice)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    window.showPage(kProtocolPage);
    showWindow(window);
    app::ProtocolGridView& grid = *window.protocolPanel().sgrProtocol();
    // Row 8, column 1 is the parity cell; its centre is mapped into window coordinates because the
    // clicks go to the platform window.
    const QPoint parity = inWindow(grid.viewport(), grid.visualRect(grid.model()->index(8, 1)).center());
    const auto parityText = [&] { return grid.model()->index(8, 1).data().toString(); };
    ASSERT_EQ(parityText(), QStringLiteral("なし"));
    // Press, release, press (delivered as a double click), release: なし → 偶数 → 奇数.
    QTest::mouseDClick(window.windowHandle(), Qt::LeftButton, {}, parity);
    EXPECT_EQ(parityText(), QStringLiteral("奇数"));
    // A third press, later: なし again.
    QTest::mouseClick(window.windowHandle(), Qt::LeftButton, {}, parity, 1000);
    EXPECT_EQ(parityText(), QStringLiteral("なし"));
}

// The level of a channel at a sample of the bit planes.
int levelAt(const PageState& p, int channel, std::int64_t s)
{
    // Each channel's samples are packed 64 to a word: sample s is bit s % 64 of word s / 64, so
    // sample 130 is bit 2 of word 2.
    return int((p.sampleBits.words(channel)[std::size_t(s / 64)] >> (s % 64)) & 1U);
}

TEST(MousePaths, RestingOverAWaveformShowsThePulseAndTheCycleAroundIt)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    showWindow(window);
    ASSERT_TRUE(test::CaptureWithRunButton(rig, clock));
    PageState& page = state.pages[0];
    ASSERT_FALSE(page.compressed);
    app::AnalyzerPanel& panel = window.analyzerPanel();
    app::WaveImage& wave = *panel.imgWave2();
    const PageView& view = state.pageViews[0];
    const QString interval = state.intervalText(0);
    // The sample interval as a number; with the nS unit checked below it is in nanoseconds, which
    // is why 1e9 / period gives the frequency in hertz.
    const double i = ParseTimeText(interval);

    for (const int channel : {1, 4}) {
        SCOPED_TRACE(channel);
        // Cursor A in the middle of the capture, brought into view by 表示 → カーソルAへ移動, marks
        // the place: the pointer rests on its line.
        page.cursorA = page.dataCount / 2 + 3 + channel;
        // The overlay is refreshed before the move so that the cursor's x position read below
        // matches the new cursor A.
        panel.cursors().cursorsChanged(0);
        window.findChild<QAction*>(QStringLiteral("mnuGoToCursorA"))->trigger();
        window.flushRedraws();
        const int x = panel.cursors().overlay(0).time[0].x;
        ASSERT_GE(x, 0);
        ASSERT_LT(x, wave.width());
        const VisibleRow& row = view.rows.rows[std::size_t(channel)];
        ASSERT_EQ(row.firstChannel, channel);
        // Midway between the row's high and low trace lines, so the point lies inside that
        // channel's row.
        const int y = (row.highY + row.lowY) / 2;

        // The pulse and the next one, found by walking the samples one by one.
        const std::int64_t s = page.cursorA;
        const int level = levelAt(page, channel, s);
        // start walks back to the first sample of the run holding s, and end forward to the first
        // sample after it; after then walks on from end + 1 until the level returns. For example,
        // with 1 at samples 10 to 14, 0 at 15 to 19 and 1 at 20: start is 10, end is 15, after is
        // 20, so the pulse is 5 samples and the period 10.
        std::int64_t start = s;
        while (start > 0 && levelAt(page, channel, start - 1) == level)
            --start;
        std::int64_t end = s + 1;
        while (end < page.dataCount && levelAt(page, channel, end) == level)
            ++end;
        std::int64_t after = end + 1;
        while (after < page.dataCount && levelAt(page, channel, after) != level)
            ++after;
        // The pulse must start after sample 0 and the cycle must end before the last sample;
        // otherwise the width and period would be cut off by the capture's edges.
        ASSERT_GT(start, 0);
        ASSERT_LT(after, page.dataCount);
        const double period = double(after - start) * i;
        ASSERT_EQ(interval.right(2), QStringLiteral("nS"));
        const QString expected = QStringLiteral("CH%1  パルス幅：%2  周期：%3  周波数：%4")
                                     .arg(channel + state.settings.channelOrigin)
                                     .arg(FormatTimeText(interval, double(end - start) * i))
                                     .arg(FormatTimeText(interval, period))
                                     .arg(FormatFrequency(1e9 / period));

        // A ToolTip help event sent straight to the image shows the tip at once, without waiting
        // for the pointer to rest.
        QHelpEvent hover(QEvent::ToolTip, QPoint(x, y), wave.mapToGlobal(QPoint(x, y)));
        QCoreApplication::sendEvent(&wave, &hover);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_EQ(QToolTip::text(), expected);
        // seiran-cli --hover at that time from the trigger prints the same text.
        const cli::HoverRequest request{channel + state.settings.channelOrigin, double(s - page.triggerPosition) * i,
                                        QStringLiteral("t")};
        QString why;
        const std::optional<QString> line = cli::HoverLine(state, 0, request, &why);
        ASSERT_TRUE(line) << why.toStdString();
        EXPECT_EQ(*line, QStringLiteral("hover T=t sample=%1 ").arg(s) + expected);
        QToolTip::hideText();
        // The tip may take time to go, so the test waits for it before the next channel; otherwise
        // the next isVisible check could see the old tip.
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
    }

    // Above the rows, in the time axis, nothing is shown.
    QHelpEvent above(QEvent::ToolTip, QPoint(100, 5), wave.mapToGlobal(QPoint(100, 5)));
    QCoreApplication::sendEvent(&wave, &above);
    EXPECT_FALSE(QToolTip::isVisible());
}

TEST(MousePaths, TheGeneratorPageExplainsItsCellViewAndButtons)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    int page = kFirstGeneratorPage;
    // Takes the first generator page whose tab is shown for this device; the assert below fails if
    // none is shown.
    while (page < kFirstGeneratorPage + kGeneratorPageCount && !window.state().controls.pageTabVisible[std::size_t(page)])
        ++page;
    ASSERT_LT(page, kFirstGeneratorPage + kGeneratorPageCount);
    window.showPage(page);
    showWindow(window);
    app::GeneratorPanel& panel = window.generatorPanel();
    struct Case {
        QWidget* widget;
        // Only a substring the tooltip must contain, not its whole text.
        const char16_t* words; // what the text must speak of
    };
    const Case cases[] = {
        {panel.imgWave(), u"ドラッグ"},          {panel.btnGenSetH(), u"1 にして"},
        {panel.btnGenSetL(), u"0 にして"},       {panel.btnClock(), u"周期"},
        {panel.btnGenClearSlct(), u"選択を解除"}, {panel.btnAllClear(), u"クリア"},
        {panel.sgrTrigger(), u"チャンネル番号"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.widget->objectName().toStdString());
        ASSERT_TRUE(c.widget->isVisible());
        const QPoint at = c.widget->rect().center();
        // The event takes the widget's centre both in its own coordinates and in global ones, as a
        // real hover would.
        QHelpEvent hover(QEvent::ToolTip, at, c.widget->mapToGlobal(at));
        QCoreApplication::sendEvent(c.widget, &hover);
        EXPECT_TRUE(QToolTip::isVisible());
        EXPECT_TRUE(QToolTip::text().contains(QString::fromUtf16(c.words))) << QToolTip::text().toStdString();
        QToolTip::hideText();
        ASSERT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }, 5000));
    }
}

} // namespace
} // namespace seiran
