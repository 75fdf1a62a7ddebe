// The generator page of the window on the simulated TK-C4: the page shows its pattern, a drag on
// the cell view and the edit buttons change the page's state through the core, and the picture
// follows.

#include "GeneratorCellView.h"
#include "GeneratorPanel.h"
#include "ManualClock.h"
#include "WindowFixture.h"
#include "core/AnalyzerState.h"
#include "generator/GeneratorCells.h"
#include "generator/GeneratorDraw.h"
#include "view/Pages.h"
#include "WaveImage.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>

namespace seiran {
namespace {

constexpr int kPage = kFirstGeneratorPage;

QRgb rgb(Rgb c) { return qRgb(c.r, c.g, c.b); }

// The middle of cell n of channel k in widget coordinates of a cell view scrolled to 0.
QPoint cellPoint(const PageState& p, int n, int k)
{
    return {(CellLeftX(p.zoomFactor, n) + CellRightX(p.zoomFactor, n)) / 2, CellRowTop(k) + 10};
}

TEST(GeneratorWindow, DragAndOneWriteThePatternAndThePictureFollows)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    ASSERT_TRUE(state.controls.pageTabVisible[std::size_t(kPage)]);
    window.showPage(kPage);
    app::GeneratorPanel& panel = window.generatorPanel();
    ASSERT_EQ(panel.page(), kPage);
    ASSERT_TRUE(panel.imgWave()->isVisible());
    PageState& p = state.pages[std::size_t(kPage)];
    ASSERT_TRUE(IsCellPage(kPage, p));
    EXPECT_EQ(panel.edtGenTime()->text(), p.GenTimeText);
    EXPECT_EQ(panel.cmbGenInterval()->currentText(), QStringLiteral("100nS"));

    // A drag along channel 2 from cell 3 to cell 6, the pointer straying onto channel 3's row.
    app::GeneratorCellView* view = panel.imgWave();
    QTest::mousePress(view, Qt::LeftButton, {}, cellPoint(p, 3, 2));
    QMouseEvent move(QEvent::MouseMove, QPointF(cellPoint(p, 6, 3)), view->mapToGlobal(QPointF(cellPoint(p, 6, 3))),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, cellPoint(p, 6, 3));
    for (int n = 1; n <= 8; ++n) {
        EXPECT_EQ(p.cellSelection.marked(2, n), n >= 3 && n <= 6) << n;
        EXPECT_FALSE(p.cellSelection.marked(3, n)) << n;
    }
    EXPECT_EQ(panel.edtGenSelectTime()->text(), QStringLiteral("400nS"));
    const QPoint selected = cellPoint(p, 4, 2) + QPoint(0, -8);
    EXPECT_EQ(view->picture().pixel(selected), rgb(kSelectedCellNavy));

    // "1" writes the marked cells high; the picture loses the navy and shows the high level.
    panel.btnGenSetH()->click();
    for (int n = 1; n <= 8; ++n)
        EXPECT_EQ(p.sampleBits.level(1, n - 1), n >= 3 && n <= 6) << n;
    EXPECT_FALSE(p.cellSelection.any(p.channelCount, p.GenDataCount));
    EXPECT_EQ(panel.edtGenSelectTime()->text(), QStringLiteral("0nS"));
    EXPECT_EQ(view->picture().pixel(selected), qRgb(255, 255, 255));
    EXPECT_EQ(view->picture().pixel(cellPoint(p, 4, 2).x(), CellHighY(2)), qRgb(0, 0, 0));
    EXPECT_EQ(view->picture().pixel(cellPoint(p, 4, 2).x(), CellLowY(2)), qRgb(255, 255, 255));
}

TEST(GeneratorWindow, SettingsAndTheRunButtonGoThroughTheCore)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    int runs = 0;
    state.generatorEdit.runControl.run = [&runs](AnalyzerState& s, int page) {
        ++runs;
        s.pages[std::size_t(page)].running = true;
        s.controls.generatorRunEnabled = false;
        s.controls.generatorStopEnabled = true;
    };
    window.showPage(kPage);
    app::GeneratorPanel& panel = window.generatorPanel();
    PageState& p = state.pages[std::size_t(kPage)];

    const int index = panel.cmbGenDataCnt()->findText(QString::number(p.dataCount / 2));
    ASSERT_GE(index, 0);
    panel.cmbGenDataCnt()->setCurrentIndex(index);
    panel.cmbGenDataCntChange(index);
    EXPECT_EQ(p.GenDataCount, p.dataCount / 2);
    EXPECT_EQ(panel.edtGenTime()->text(), p.GenTimeText);

    panel.btnGenRun()->click();
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(panel.btnGenRun()->isEnabled());
    EXPECT_TRUE(panel.btnGenStop()->isEnabled());

    // Another page and back: the page keeps its count, the panel shows it again.
    window.showPage(0);
    window.showPage(kPage);
    EXPECT_EQ(panel.cmbGenDataCnt()->currentText(), QString::number(p.dataCount / 2));
    EXPECT_FALSE(panel.btnGenRun()->isEnabled()); // still running
}

TEST(GeneratorWindow, LargePageShowsItsPatternLikeACapture)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 7, QStringLiteral("信号発生 8ch 32Kbit"));
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    int page = -1;
    for (int g = kFirstGeneratorPage; g < kFirstGeneratorPage + kGeneratorPageCount && page < 0; ++g)
        if (state.controls.pageTabVisible[std::size_t(g)] && IsLargeGeneratorPage(g, state.pages[std::size_t(g)]))
            page = g;
    ASSERT_GE(page, 0);
    PageState& p = state.pages[std::size_t(page)];
    for (int n = 100; n < 200; ++n)
        p.sampleBits.set(0, n, true);
    window.showPage(page);
    app::GeneratorPanel& panel = window.generatorPanel();
    EXPECT_FALSE(panel.imgWave()->isVisible());
    EXPECT_TRUE(panel.imgWave2()->isVisible());
    EXPECT_FALSE(panel.btnGenSetH()->isEnabled());
    EXPECT_FALSE(panel.btnAllClear()->isEnabled());
    EXPECT_EQ(panel.cmbGenZoom()->count(), 8);
    EXPECT_EQ(panel.cmbGenDataCnt()->currentText(), QStringLiteral("32768"));
    // Channel 0 rises at sample 100: x = 115 at ×1, a black line from the high to the low level.
    const QImage& picture = panel.imgWave2()->picture();
    EXPECT_EQ(picture.pixel(115, 49), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(150, 43), qRgb(0, 0, 0));
    EXPECT_EQ(picture.pixel(150, 55), qRgb(255, 255, 255));

    // The first interval is refused on a large page; the list shows the second.
    panel.cmbGenInterval()->setCurrentIndex(0);
    panel.cmbGenIntervalChange(0);
    EXPECT_EQ(panel.cmbGenInterval()->currentIndex(), 1);
    EXPECT_EQ(p.intervalIndex, 1);
}

// The middle of channel k's number in the channel-number column of a cell page scrolled to 0.
QPoint numberPoint(int k) { return {20, CellRowTop(k) + 10}; }

// Whether channel k's number is drawn white on navy.
bool numberShownSelected(QWidget* numbers, int k)
{
    return numbers->grab().toImage().pixel(4, CellRowTop(k) + 4) == rgb(kSelectedCellNavy);
}

// The selection lines of a generator file: "1" or "0" for channels 0 to 15, after its label.
QList<QByteArray> savedSelection(const QString& file)
{
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    const QList<QByteArray> lines = in.readAll().split('\n');
    QList<QByteArray> selection;
    for (int i = 46; i <= 61 && i < lines.size(); ++i) // lines 46 to 61, counted from 0
        selection << lines[i].trimmed();
    return selection;
}

// Answers the next file dialog with `file`.
void answerFileDialog(QObject* context, const QString& file)
{
    QTimer::singleShot(0, context, [file] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QFileDialog*>(w); dialog && dialog->isVisible()) {
                dialog->selectFile(file);
                static_cast<QDialog*>(dialog)->accept();
            }
    });
}

TEST(GeneratorWindow, ChannelNumbersSelectChannelsTheFileKeepsThemAndTheEditButtonsClearThem)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    window.showPage(kPage);
    app::GeneratorPanel& panel = window.generatorPanel();
    PageState& p = state.pages[std::size_t(kPage)];
    QWidget* numbers = panel.sgrTrigger();
    ASSERT_NE(numbers, nullptr);
    ASSERT_TRUE(numbers->isVisible());
    // The numbers stand between the names and the cells.
    EXPECT_GE(numbers->x(), panel.sgrSignal()->geometry().right());
    EXPECT_LE(numbers->geometry().right(), panel.imgWave()->x());
    ASSERT_EQ(p.channelCount, 16);

    // Clicks on the numbers of channels 3 and 6 select them; a click on channel 1's takes the
    // default selection away.
    EXPECT_TRUE(numberShownSelected(numbers, 1));
    QTest::mouseClick(numbers, Qt::LeftButton, {}, numberPoint(3));
    QTest::mouseClick(numbers, Qt::LeftButton, {}, numberPoint(6));
    QTest::mouseClick(numbers, Qt::LeftButton, {}, numberPoint(1));
    QTest::mouseClick(numbers, Qt::LeftButton, {}, {20, 20}); // the header selects nothing
    for (int c = 0; c < p.channelCount; ++c)
        EXPECT_EQ(p.channelSelected[std::size_t(c)], c == 2 || c == 5) << c;
    for (int k = 1; k <= 8; ++k)
        EXPECT_EQ(numberShownSelected(numbers, k), k == 3 || k == 6) << k;

    // CLOCK keeps the channel selection.
    QTest::mouseClick(panel.btnClock(), Qt::LeftButton);
    EXPECT_TRUE(p.channelSelected[2] && p.channelSelected[5]);

    // Save as: the file holds the selection made in the window.
    QTemporaryDir files;
    const QString file = QDir(files.path()).filePath(QStringLiteral("selected.gen"));
    answerFileDialog(&window, file);
    window.mnuSaveAsClick();
    ASSERT_TRUE(QFile::exists(file));
    QList<QByteArray> expected;
    for (int c = 0; c < 16; ++c)
        expected << (c == 2 || c == 5 ? "1" : "0");
    EXPECT_EQ(savedSelection(file), expected);

    // "選択解除" clears the selection and the numbers show it; opening the file brings it back.
    QTest::mouseClick(panel.btnGenClearSlct(), Qt::LeftButton);
    EXPECT_TRUE(std::none_of(p.channelSelected.begin(), p.channelSelected.end(), [](bool b) { return b; }));
    EXPECT_FALSE(numberShownSelected(numbers, 3));
    answerFileDialog(&window, file);
    window.mnuOpenClick();
    EXPECT_TRUE(p.channelSelected[2] && p.channelSelected[5]);
    EXPECT_TRUE(numberShownSelected(numbers, 3));
    EXPECT_TRUE(numberShownSelected(numbers, 6));

    // "1" with the mouse and "0" with the keyboard each clear it.
    QTest::mouseClick(panel.btnGenSetH(), Qt::LeftButton);
    EXPECT_FALSE(p.channelSelected[2] || p.channelSelected[5]);
    EXPECT_FALSE(numberShownSelected(numbers, 6));
    QTest::mouseClick(numbers, Qt::LeftButton, {}, numberPoint(4));
    EXPECT_TRUE(numberShownSelected(numbers, 4));
    panel.btnGenSetL()->setFocus();
    QTest::keyClick(panel.btnGenSetL(), Qt::Key_Space);
    EXPECT_FALSE(p.channelSelected[3]);
    EXPECT_FALSE(numberShownSelected(numbers, 4));

    // "ALL CLEAR": Cancel keeps the selection, OK clears it.
    QTest::mouseClick(numbers, Qt::LeftButton, {}, numberPoint(16));
    QString caption;
    test::AnswerNextQuestion(&window, QStringLiteral("キャンセル"), &caption);
    QTest::mouseClick(panel.btnAllClear(), Qt::LeftButton);
    EXPECT_EQ(caption, QStringLiteral("ALL CLEAR"));
    EXPECT_TRUE(p.channelSelected[15]);
    test::AnswerNextQuestion(&window, QStringLiteral("OK"), &caption);
    QTest::mouseClick(panel.btnAllClear(), Qt::LeftButton);
    EXPECT_FALSE(p.channelSelected[15]);
    EXPECT_FALSE(numberShownSelected(numbers, 16));
}

TEST(GeneratorWindow, ChannelNumbersScrollWithTheCells)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    window.showPage(kPage);
    app::GeneratorPanel& panel = window.generatorPanel();
    PageState& p = state.pages[std::size_t(kPage)];
    // A window too low for 16 rows: the view scrolls down by two rows, the numbers with it.
    panel.resize(panel.width(), 72 + 39 + 6 * kCellRowPitch + 30);
    window.showPage(kPage);
    const QList<QScrollBar*> bar = panel.findChildren<QScrollBar*>();
    QScrollBar* vertical = nullptr;
    for (QScrollBar* b : bar)
        if (b->orientation() == Qt::Vertical && b->isVisible())
            vertical = b;
    ASSERT_NE(vertical, nullptr);
    ASSERT_GE(vertical->maximum(), 2 * kCellRowPitch);
    vertical->setValue(2 * kCellRowPitch);
    p.channelSelected.fill(false);
    // The first row shown is now channel 3: a click there selects channel 3 (index 2).
    QTest::mouseClick(panel.sgrTrigger(), Qt::LeftButton, {}, numberPoint(1));
    EXPECT_TRUE(p.channelSelected[2]);
    EXPECT_EQ(std::count(p.channelSelected.begin(), p.channelSelected.end(), true), 1);
}

} // namespace
} // namespace seiran
