// The window's layout on the offscreen screen, as a user first sees it: without an instrument,
// the protocol page on a wide window, a 32-channel page in a tall window, coinciding cursors.

#include "AnalyzerPanel.h"
#include "LibusbPath.h"
#include "ManualClock.h"
#include "ProtocolPanel.h"
#include "RealClock.h"
#include "SignalGrid.h"
#include "WaveImage.h"
#include "WindowFixture.h"
#include "core/AnalyzerState.h"
#include "cursor/CursorController.h"
#include "view/Pages.h"

#include <QComboBox>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>

#include <gtest/gtest.h>

namespace seiran {
namespace {


void showAndSettle(app::MainWindow& window)
{
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    QCoreApplication::processEvents();
    window.flushRedraws();
}

// The first line of the log lies inside its viewport as the log is scrolled.
bool firstLogLineVisible(QPlainTextEdit& log)
{
    const QRect box = log.cursorRect(QTextCursor(log.document()->firstBlock()));
    return box.top() >= 0 && box.bottom() <= log.viewport()->height();
}

TEST(WindowLayout, WithoutAnInstrumentTheMessageAndTheProtocolPageCanBeRead)
{
    RealClock clock;
    test::ProgramFolder folder;
    LibusbPath usb;
    app::MainWindow window(clock, usb, folder.path());
    window.startUp();
    showAndSettle(window);
    QPlainTextEdit& log = window.memMessage();
    ASSERT_EQ(log.document()->firstBlock().text(), QStringLiteral("セイランが見つかりません。"));
    EXPECT_TRUE(firstLogLineVisible(log)) << log.toPlainText().toStdString();
    EXPECT_EQ(log.verticalScrollBar()->maximum(), 0) << "every start message is in view";
    // The protocol page shows a dozen rows of its grid at least.
    const app::ProtocolGridView& grid = *window.protocolPanel().sgrProtocol();
    EXPECT_GE(grid.viewport()->height(), 12 * grid.rowHeight(1));
    EXPECT_GE(window.height(), 500);
}

TEST(WindowLayout, ProtocolGridOnAWideWindowShowsItsValueColumnAndKeepsItsHeader)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    window.resize(1280, window.height());
    window.showPage(kProtocolPage);
    showAndSettle(window);
    app::ProtocolPanel& panel = window.protocolPanel();
    app::ProtocolGridView& grid = *panel.sgrProtocol();
    QAbstractItemModel& model = *grid.model();

    // Every text of the value column fits into the column, and the column into the grid.
    const QFontMetrics metrics(grid.font());
    const int valueColumn = 2;
    for (int row = 1; row < model.rowCount(); ++row) {
        const QString text = model.index(row, valueColumn).data().toString();
        EXPECT_LE(metrics.horizontalAdvance(text) + 4, grid.columnWidth(valueColumn)) << row << ' ' << text.toStdString();
    }
    EXPECT_LE(grid.columnViewportPosition(valueColumn) + grid.columnWidth(valueColumn), grid.viewport()->width());
    // The result pane keeps the larger part of the page.
    EXPECT_GT(panel.resultSlot()->width(), grid.width());

    // The header stays above the rows when they are scrolled to the end.
    QHeaderView& header = *grid.horizontalHeader();
    EXPECT_TRUE(header.isVisible());
    EXPECT_EQ(model.headerData(valueColumn, Qt::Horizontal).toString(), QStringLiteral("値／メモ"));
    grid.verticalScrollBar()->setValue(grid.verticalScrollBar()->maximum());
    ASSERT_GT(grid.verticalScrollBar()->value(), 0);
    EXPECT_TRUE(header.isVisible());
    EXPECT_EQ(header.geometry().top(), grid.frameWidth());

    // Another definition chosen in the list is shown from its first row.
    QComboBox& chooser = *panel.cmbProtocol();
    const int other = chooser.currentIndex() == 1 ? 2 : 1;
    chooser.setFocus();
    QTest::keyClick(&chooser, other > chooser.currentIndex() ? Qt::Key_Down : Qt::Key_Up);
    while (chooser.currentIndex() != other && chooser.currentIndex() >= 0)
        QTest::keyClick(&chooser, other > chooser.currentIndex() ? Qt::Key_Down : Qt::Key_Up);
    EXPECT_EQ(window.state().protocol.chooserText, chooser.itemText(other));
    EXPECT_EQ(grid.verticalScrollBar()->value(), 0);
}

TEST(WindowLayout, ThirtyTwoChannelRowsFillATallWindow)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11, QStringLiteral("100MHz 32ch 32Kbit"));
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    ASSERT_EQ(state.pages[0].channelCount, 32);
    // The window as a maximised one on a tall screen.
    window.resize(1280, 1400);
    showAndSettle(window);
    ASSERT_TRUE(test::CaptureWithRunButton(rig, clock));

    const PageView& view = state.pageViews[0];
    ASSERT_EQ(view.rows.count, 32);
    const int pitch = view.rows.rows[1].highY - view.rows.rows[0].highY;
    EXPECT_GT(pitch, 20);
    // The last row ends less than a row above the bottom of the wave box.
    const int lastBottom = 40 + 32 * pitch;
    EXPECT_LE(lastBottom, view.waveBoxHeight);
    EXPECT_GT(lastBottom + pitch, view.waveBoxHeight);
    // The signal list follows the rows.
    app::SignalGrid& list = *window.analyzerPanel().sgrSignal();
    EXPECT_EQ(list.rowHeight(32), pitch);
    EXPECT_EQ(list.rowViewportPosition(32) - list.rowViewportPosition(1), 31 * pitch);

    // A small window keeps the 20-pixel rows and scrolls them.
    window.resize(1024, 576);
    QCoreApplication::processEvents();
    window.flushRedraws();
    EXPECT_LT(view.rows.count, 32);
    EXPECT_EQ(view.rows.rows[1].highY - view.rows.rows[0].highY, 20);
}

TEST(WindowLayout, LettersOfCoincidingCursorsStayApart)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    showAndSettle(window);
    ASSERT_TRUE(test::CaptureWithRunButton(rig, clock));
    PageState& page = state.pages[0];
    // All four on one sample, then A and B one sample apart.
    for (const std::array<std::int32_t, 4>& at : {std::array<std::int32_t, 4>{40, 40, 40, 40}, {40, 41, 300, 301}}) {
        page.cursorA = at[0];
        page.cursorB = at[1];
        page.cursorC = at[2];
        page.cursorD = at[3];
        window.analyzerPanel().cursors().cursorsChanged(0);
        window.flushRedraws();
        const CursorOverlay& overlay = window.analyzerPanel().cursors().overlay(0);
        for (int i = 0; i < 4; ++i) {
            for (int j = i + 1; j < 4; ++j) {
                const OverlayRect& a = overlay.time[std::size_t(i)].tag;
                const OverlayRect& b = overlay.time[std::size_t(j)].tag;
                if (overlay.time[std::size_t(i)].tagVisible && overlay.time[std::size_t(j)].tagVisible) {
                    EXPECT_FALSE(a.intersects(b)) << at[0] << ": " << i << " and " << j;
                }
            }
        }
        // Each tag still sits above the rows and is still where a press picks its cursor up.
        for (int i = 0; i < 4; ++i) {
            const OverlayRect& t = overlay.time[std::size_t(i)].tag;
            if (!overlay.time[std::size_t(i)].tagVisible)
                continue;
            EXPECT_LE(t.y + t.h, 43);
            EXPECT_EQ(HitTestCursorOverlay(overlay, t.x + t.w / 2, t.y + t.h / 2).index, i);
        }
    }
}

} // namespace
} // namespace seiran
