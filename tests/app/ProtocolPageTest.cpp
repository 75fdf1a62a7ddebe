// The protocol page of the window: the definition loaded at start, the grid's clicks and drags,
// and the Edit menu on it and on the signal names of the analyzer and generator pages.

#include "ManualClock.h"
#include "AnalyzerPanel.h"
#include "GeneratorPanel.h"
#include "ProtocolPanel.h"
#include "SignalGrid.h"
#include "WaveImage.h"
#include "WindowFixture.h"
#include "DecodedTraffic.h"
#include "annotation/AnnotationRows.h"
#include "annotation/Annotations.h"
#include "capture/RunControl.h"
#include "render/Navigation.h"
#include "core/AnalyzerState.h"
#include "generator/GeneratorCells.h"
#include "protocol/ProtocolAnalysis.h"
#include "protocol/ProtocolPage.h"
#include "view/Pages.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QSignalBlocker>
#include <QTimer>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QTreeWidget>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace seiran {
namespace {

QPoint cellCentre(app::ProtocolGridView& grid, int row, int column)
{
    return grid.visualRect(grid.model()->index(row, column)).center();
}

TEST(ProtocolPageWindow, ShowsThe232CDefinitionLoadedAtStart)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    window.showPage(kProtocolPage);
    app::ProtocolPanel& panel = window.protocolPanel();

    EXPECT_EQ(panel.cmbProtocol()->currentText(), u"232C.ptc"_qs);
    EXPECT_EQ(panel.cmbProtocol()->count(), 10);
    EXPECT_EQ(panel.cmbProtocol()->itemText(9), u"ﾌﾟﾛﾄｺﾙに名前を付けて保存"_qs);
    QAbstractItemModel* grid = panel.sgrProtocol()->model();
    EXPECT_EQ(grid->index(0, 2).data().toString(), u"値／メモ"_qs);
    EXPECT_EQ(grid->index(1, 1).data().toString(), u"非同期シリアル"_qs);
    EXPECT_EQ(grid->index(3, 1).data().toString(), u"4"_qs);
    EXPECT_EQ(panel.sgrProtocol()->columnWidth(0), 120);
    EXPECT_GE(panel.sgrProtocol()->columnWidth(2), 140); // the value column takes the width left
    EXPECT_TRUE(panel.btnAnalysis()->isEnabled());
    EXPECT_TRUE(panel.btnPtcUpDate()->isEnabled());
    ASSERT_NE(panel.resultSlot(), nullptr);
    EXPECT_EQ(panel.resultSlot()->objectName(), u"rchPtcTextSlot"_qs);
    EXPECT_FALSE(window.memMessage().toPlainText().contains(u"見つかりません"_qs));
}

TEST(ProtocolPageWindow, ClicksCycleChoicesAndADragCopiesTheCells)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    window.showPage(kProtocolPage);
    app::ProtocolGridView& grid = *window.protocolPanel().sgrProtocol();
    QWidget* cells = grid.viewport();

    QTest::mouseClick(cells, Qt::LeftButton, {}, cellCentre(grid, 8, 1)); // パリティ
    EXPECT_EQ(grid.model()->index(8, 1).data().toString(), u"偶数"_qs);

    // Press on (row 5, column 1), drag to (row 7, column 2), release: two columns, three rows.
    QTest::mousePress(cells, Qt::LeftButton, {}, cellCentre(grid, 5, 1));
    QMouseEvent move(QEvent::MouseMove, cellCentre(grid, 7, 2), cells->mapToGlobal(cellCentre(grid, 7, 2)),
                     Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(cells, &move);
    QTest::mouseRelease(cells, Qt::LeftButton, {}, cellCentre(grid, 7, 2));
    const GridSelection& s = window.state().gridSelection[kProtocolPage];
    EXPECT_EQ((std::array{s.left, s.right, s.top, s.bottom}), (std::array{1, 2, 5, 7}));

    QAction* copy = window.findChild<QAction*>(u"mnuCopy"_qs);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->isEnabled());
    // The press on row 5 cycled AUTO once.
    copy->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), u"ビット幅指定\t\r\n8\t\r\n1\t\r\n"_qs);

    // Pasted from a single cell further down.
    QTest::mouseClick(cells, Qt::LeftButton, {}, cellCentre(grid, 20, 0));
    window.findChild<QAction*>(u"mnuPaste"_qs)->trigger();
    EXPECT_EQ(grid.model()->index(22, 0).data().toString(), u"1"_qs);

    // Shift with the arrow keys moves the selection's end from the cell clicked.
    QTest::mouseClick(cells, Qt::LeftButton, {}, cellCentre(grid, 3, 0));
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_Down, Qt::ShiftModifier);
    QTest::keyClick(&grid, Qt::Key_Right, Qt::ShiftModifier);
    EXPECT_EQ((std::array{s.left, s.right, s.top, s.bottom}), (std::array{0, 1, 3, 5}));

    // Leaving the page writes the grid into the definition text.
    window.showPage(0);
    EXPECT_TRUE(window.state().protocol.ProtocolText.contains(u"パリティ= 偶数"_qs));
}

TEST(ProtocolPageWindow, EditMenuCutsTheSignalNamesSelectedInTheList)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    app::SignalGrid* list = window.analyzerPanel().sgrSignal();
    const QPoint first = list->visualRect(list->model()->index(1, 0)).center();
    const QPoint third = list->visualRect(list->model()->index(3, 0)).center();
    QTest::mousePress(list->viewport(), Qt::LeftButton, {}, first);
    QMouseEvent move(QEvent::MouseMove, third, list->viewport()->mapToGlobal(third), Qt::NoButton, Qt::LeftButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(list->viewport(), &move);
    QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, third);

    const PageState& page = window.state().pages[0];
    const QString expected = page.signalName[0] + u"\r\n"_qs + page.signalName[1] + u"\r\n"_qs + page.signalName[2]
                             + u"\r\n"_qs;
    ASSERT_FALSE(page.signalName[0].isEmpty());
    window.findChild<QAction*>(u"mnuCut"_qs)->trigger();
    EXPECT_EQ(QGuiApplication::clipboard()->text(), expected);
    EXPECT_TRUE(page.signalName[0].isEmpty() && page.signalName[2].isEmpty());
    EXPECT_FALSE(page.signalName[3].isEmpty());
    EXPECT_TRUE(list->model()->index(1, 0).data().toString().isEmpty());
}

struct GeneratorNamesCase {
    const char* what;
    int deviceType;
    const char16_t* mode;
    bool largePage;
    int firstShown; // the name in the column's first row
};

// The generator pages' name column: a press and a drag select names, drawn as on the analyzer
// list, and the Edit menu copies, pastes and cuts them. The cell page's column begins with
// channel 1 beside the cell view whatever the page's first row; the large page's column with its
// first row, here scrolled down by two.
TEST(GeneratorNamesWindow, EditMenuCopiesPastesAndCutsTheNamesDraggedInTheColumn)
{
    const GeneratorNamesCase cases[] = {
        {"cell page", 11, u"", false, 1},
        {"large page scrolled", 7, u"信号発生 8ch 32Kbit", true, 3},
    };
    for (const GeneratorNamesCase& c : cases) {
        SCOPED_TRACE(c.what);
        ManualClock clock;
        test::SimulatedWindow rig(clock, c.deviceType, QString::fromUtf16(c.mode));
        app::MainWindow& window = *rig.window;
        AnalyzerState& state = window.state();
        int page = -1;
        for (int g = kFirstGeneratorPage; g < kFirstGeneratorPage + kGeneratorPageCount && page < 0; ++g)
            if (state.controls.pageTabVisible[std::size_t(g)]
                && IsLargeGeneratorPage(g, state.pages[std::size_t(g)]) == c.largePage)
                page = g;
        ASSERT_GE(page, 0);
        PageState& p = state.pages[std::size_t(page)];
        ASSERT_GE(p.channelCount, 8);
        for (int k = 0; k < p.channelCount; ++k)
            p.signalName[std::size_t(k)] = QStringLiteral("G%1").arg(k + 1);
        window.showPage(page);
        app::GeneratorPanel& panel = window.generatorPanel();
        if (c.largePage) {
            // Room for five rows of eight, so the page can show from its third row.
            const int viewHeight = kCellRowsTop + 5 * kCellRowPitch + 10;
            window.resize(window.width(), window.height() - (panel.imgWave2()->height() - viewHeight));
            QCoreApplication::processEvents();
        }
        p.firstRow = 2;
        panel.redrawPage();
        if (c.largePage) {
            ASSERT_EQ(p.firstRow, 2);
        }

        QWidget* column = panel.sgrSignal();
        const auto rowPoint = [&](int shownRow) {
            return QPoint(column->width() / 2, CellRowTop(shownRow) + kCellRowPitch / 2);
        };
        const auto drag = [&](int from, int to) {
            QTest::mousePress(column, Qt::LeftButton, {}, rowPoint(from));
            QMouseEvent move(QEvent::MouseMove, QPointF(rowPoint(to)), column->mapToGlobal(QPointF(rowPoint(to))),
                             Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
            QCoreApplication::sendEvent(column, &move);
            QTest::mouseRelease(column, Qt::LeftButton, {}, rowPoint(to));
        };
        const auto edit = [&](const char16_t* action) {
            window.findChild<QAction*>(QString::fromUtf16(action))->trigger();
        };
        const auto name = [&](int number) { return p.signalName[std::size_t(number - 1)]; };
        // The pixels of a shown row's cell, as the column draws it now, that pass a test.
        const auto rowPixels = [&](int shownRow, const std::function<bool(QRgb)>& test) {
            const QImage image = column->grab().toImage();
            int n = 0;
            for (int y = CellRowTop(shownRow) + 1; y < CellRowTop(shownRow) + kCellRowPitch - 2; ++y)
                for (int x = 1; x < column->width() - 2; ++x)
                    n += test(image.pixel(x, y));
            return n;
        };
        const auto navy = [](QRgb pixel) { return pixel == qRgb(0, 0, 128); };
        const auto light = [](QRgb pixel) { return qGray(pixel) > 160; }; // white text on navy
        const int a = c.firstShown;

        drag(1, 2);
        EXPECT_GT(rowPixels(1, navy), 0);
        EXPECT_GT(rowPixels(2, navy), 0);
        EXPECT_EQ(rowPixels(3, navy), 0);
        edit(u"mnuCopy");
        const QString copied = QStringLiteral("G%1\r\nG%2\r\n").arg(a).arg(a + 1);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), copied);

        // A single name selected elsewhere takes both, from its row down.
        drag(4, 4);
        EXPECT_EQ(rowPixels(1, navy), 0);
        edit(u"mnuPaste");
        EXPECT_EQ(name(a + 3), QStringLiteral("G%1").arg(a));
        EXPECT_EQ(name(a + 4), QStringLiteral("G%1").arg(a + 1));
        EXPECT_EQ(name(a + 5), QStringLiteral("G%1").arg(a + 5));

        // Cut empties the two names; their rows show no text any more.
        drag(2, 1); // upwards: the same two rows
        const int textBefore = rowPixels(1, light);
        edit(u"mnuCut");
        EXPECT_EQ(QGuiApplication::clipboard()->text(), copied);
        EXPECT_TRUE(name(a).isEmpty() && name(a + 1).isEmpty());
        EXPECT_EQ(name(a + 2), QStringLiteral("G%1").arg(a + 2));
        EXPECT_GT(textBefore, 0);
        EXPECT_EQ(rowPixels(1, light), 0);
        EXPECT_EQ(state.log.lines().filter(u"ペースト"_qs), QStringList());
    }
}

TEST(ProtocolPageWindow, AnalysisButtonDecodesTheCaptureWithTheChosenDefinition)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    window.setUnattended(true);
    AnalyzerState& state = window.state();
    // The simulated I2C traffic needs a fine interval to be seen, as the user would choose it.
    app::AnalyzerPanel& analyzer = window.analyzerPanel();
    const int interval = analyzer.cmbAnaInterval()->findText(QStringLiteral("100nS"));
    ASSERT_GE(interval, 0);
    analyzer.cmbAnaInterval()->setCurrentIndex(interval);
    analyzer.cmbAnaIntervalChange(interval);
    StartCapture(state, 0);
    ASSERT_TRUE(clock.runUntil([&] { return state.pages[0].hasData && !state.pages[0].running; }, 600 * 1000));

    window.showPage(kProtocolPage);
    app::ProtocolPanel& panel = window.protocolPanel();
    const int i2c = panel.cmbProtocol()->findText(QStringLiteral("I2C.ptc"));
    ASSERT_GE(i2c, 0);
    panel.cmbProtocol()->setCurrentIndex(i2c);
    panel.cmbProtocolChange(i2c);
    ASSERT_TRUE(panel.btnAnalysis()->isEnabled());
    QTest::mouseClick(panel.btnAnalysis(), Qt::LeftButton);

    EXPECT_EQ(state.log.lastLine(), kAnalysisDone) << state.log.lines().join(u'\n').toStdString();
    QStringList lines;
    for (const ListingLine& line : ProtocolListing(state).lines)
        lines << line.text;
    // Each transfer line starts with its time (the definition shows absolute times).
    const auto listed = [&](const QString& transfer) {
        return std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.endsWith(transfer); });
    };
    EXPECT_TRUE(listed(QStringLiteral("Address=50 W Data=00 10 A5 3C"))) << lines.join(u'\n').toStdString();
    EXPECT_TRUE(listed(QStringLiteral("Address=50 R Data=5A C3")));
    const auto* pane = window.findChild<QTextEdit*>(QStringLiteral("rchPtcText"));
    ASSERT_NE(pane, nullptr);
    EXPECT_TRUE(pane->toPlainText().contains(QStringLiteral("Address=50 W Data=00 10 A5 3C")));

    // A second run is set off from the first by an empty line.
    const std::size_t first = ProtocolListing(state).lines.size();
    QTest::mouseClick(panel.btnAnalysis(), Qt::LeftButton);
    ASSERT_EQ(ProtocolListing(state).lines.size(), 2 * first + 1);
    EXPECT_TRUE(ProtocolListing(state).lines[first].text.isEmpty());

    // The analysed page draws the transfers in an annotation row (once, for the last run), and
    // the decoded listing lists them; a click on a box selects its line.
    PageState& page = state.pages[0];
    ASSERT_TRUE(page.annotations);
    ASSERT_EQ(page.annotations->rows.size(), 1U);
    const AnnotationRow& row = page.annotations->rows[0];
    EXPECT_EQ(row.title, QStringLiteral("I2C.ptc: I2C"));
    EXPECT_EQ(row.size(), first);
    auto* traffic = window.findChild<app::DecodedTraffic*>();
    ASSERT_NE(traffic, nullptr);
    EXPECT_EQ(traffic->listedPage(), 0);
    EXPECT_EQ(traffic->listing()->topLevelItemCount(), int(first));
    window.show();
    window.showPage(0);
    QCoreApplication::processEvents(); // the wave box takes its size
    PageView& view = state.pageViews[0];
    // The transfer nearest the trigger, brought into view as a click on its line would.
    std::size_t nearest = 0;
    for (std::size_t i = 0; i < row.size(); ++i)
        if (std::llabs(row.at(i).first - TriggerSample(page)) < std::llabs(row.at(nearest).first - TriggerSample(page)))
            nearest = i;
    const Annotation& unit = row.at(nearest);
    ShowAnnotation(page, view, unit);
    analyzer.redrawPage();
    window.flushRedraws();
    // The box may be wider than the window: a point of its shown part right of its centred text.
    const int left = std::max(SampleX(page, view, unit.first), 0);
    const int right = std::min(SampleX(page, view, unit.last + 1), ViewWidth(view));
    ASSERT_GT(right - left, 40) << "the transfer is wide enough to click";
    const int x = right - (right - left) / 8;
    const QImage shown = analyzer.imgWave2()->picture();
    ASSERT_LT(AnnotationRowTop(view, 0) + 3, shown.height());
    EXPECT_EQ(shown.pixelColor(x, AnnotationRowTop(view, 0) + 3), QColor(unit.colour.r, unit.colour.g, unit.colour.b))
        << x << " in " << shown.width() << "x" << shown.height();
    QTest::mouseClick(analyzer.imgWave2(), Qt::LeftButton, {}, QPoint(x, AnnotationRowTop(view, 0) + rowHeight / 2));
    ASSERT_NE(traffic->listing()->currentItem(), nullptr);
    EXPECT_EQ(traffic->listing()->currentItem()->text(3), unit.text);
}

// The protocol page's two questions come up captioned "CLEAR", as its button reads: the display
// question of a long analysis, and CLEAR's own; Cancel keeps the listing, OK clears it.
TEST(ProtocolPageWindow, ItsQuestionsAreCaptionedClear)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    app::AnalyzerPanel& analyzer = window.analyzerPanel();
    const int interval = analyzer.cmbAnaInterval()->findText(QStringLiteral("100nS"));
    ASSERT_GE(interval, 0);
    analyzer.cmbAnaInterval()->setCurrentIndex(interval);
    analyzer.cmbAnaIntervalChange(interval);
    ASSERT_TRUE(test::CaptureWithRunButton(rig, clock));

    window.showPage(kProtocolPage);
    app::ProtocolPanel& panel = window.protocolPanel();
    const auto choose = [&](const char* name) {
        const int index = panel.cmbProtocol()->findText(QString::fromUtf8(name));
        ASSERT_GE(index, 0);
        panel.cmbProtocol()->setCurrentIndex(index);
        panel.cmbProtocolChange(index);
    };
    // SPI over the whole capture: thousands of clock edges, so the display question comes first.
    choose("SPI.ptc");
    QString caption;
    QString text;
    test::AnswerNextQuestion(&window, QStringLiteral("キャンセル"), &caption, &text);
    QTest::mouseClick(panel.btnAnalysis(), Qt::LeftButton);
    EXPECT_EQ(caption, QStringLiteral("CLEAR"));
    EXPECT_EQ(text, QStringLiteral("解析結果の表示に時間がかかります。表示しますか？"));

    choose("I2C.ptc");
    QTest::mouseClick(panel.btnAnalysis(), Qt::LeftButton);
    const std::size_t listed = ProtocolListing(state).lines.size();
    ASSERT_GT(listed, 0U);
    caption.clear();
    test::AnswerNextQuestion(&window, QStringLiteral("キャンセル"), &caption, &text);
    QTest::mouseClick(panel.btnClear(), Qt::LeftButton);
    EXPECT_EQ(caption, QStringLiteral("CLEAR"));
    EXPECT_EQ(text, QStringLiteral("解析結果をクリアしますか？"));
    EXPECT_EQ(ProtocolListing(state).lines.size(), listed);
    caption.clear();
    test::AnswerNextQuestion(&window, QStringLiteral("OK"), &caption, &text);
    QTest::mouseClick(panel.btnClear(), Qt::LeftButton);
    EXPECT_EQ(caption, QStringLiteral("CLEAR"));
    EXPECT_EQ(ProtocolListing(state).lines.size(), 0U);
}

// The definition's open and save-as dialogs, chosen from the definition list with the keyboard,
// start at the name "*.ptc".
TEST(ProtocolPageWindow, DefinitionDialogsStartAtStarPtc)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    window.showPage(kProtocolPage);
    app::ProtocolPanel& panel = window.protocolPanel();
    QComboBox* list = panel.cmbProtocol();
    for (const QString& command : {kPtcOpenCommand, kPtcSaveAsCommand}) {
        SCOPED_TRACE(command.toStdString());
        const int index = list->findText(command);
        ASSERT_GT(index, 0);
        {
            const QSignalBlocker block(list);
            list->setCurrentIndex(index - 1);
        }
        QString name;
        QString caption;
        bool seen = false;
        QTimer::singleShot(0, &window, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            seen = true;
            caption = dialog->windowTitle();
            if (auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name = edit->text();
            dialog->reject();
        });
        list->setFocus();
        QTest::keyClick(list, Qt::Key_Down);
        ASSERT_TRUE(seen);
        EXPECT_EQ(caption, command);
        EXPECT_EQ(name, QStringLiteral("*.ptc"));
    }
}

} // namespace
} // namespace seiran
