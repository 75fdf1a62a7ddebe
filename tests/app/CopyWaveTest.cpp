// "波形コピー" and "印刷" in the window: the dialog's fields from the page, OK putting the picture on
// the clipboard and into a file, the refusals in the log.

#include "AnalyzerPanel.h"
#include "CursorPanel.h"
#include "CliFrontEnd.h"
#include "CopyWaveDialog.h"
#include "ManualClock.h"
#include "PictureCommand.h"
#include "SimulatedInstrument.h"
#include "WindowFixture.h"
#include "bus/BusCommands.h"
#include "capture/RunControl.h"
#include "cursor/CursorController.h"
#include "cursor/StateDisplay.h"
#include "core/AnalyzerState.h"
#include "files/DataFile.h"
#include "setup/StartUp.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdio>

#include <gtest/gtest.h>

namespace seiran {
namespace {

const QString kCaptureDone = QStringLiteral("ロジアナ１ 測定が終わりました。");

TEST(CopyWave, DialogCopiesAndSavesTheCapture)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    StartCapture(state, 0);
    ASSERT_TRUE(clock.runUntil([&] { return state.log.lastLine() == kCaptureDone; }, 60 * 1000));
    window.flushRedraws();

    auto* dialog = window.findChild<app::CopyWaveDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->load(0);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("波形コピー"));
    EXPECT_TRUE(dialog->screenChoice().isChecked());
    EXPECT_EQ(dialog->fromField().text(), QStringLiteral("0"));
    EXPECT_EQ(dialog->conditionsCheck().text(), QStringLiteral("測定条件を含める"));
    EXPECT_EQ(dialog->paperList().currentText(), QStringLiteral("A4横"));
    EXPECT_FALSE(dialog->minLabel().text().isEmpty());

    // A refused size: one message, nothing on the clipboard, the field kept for next time.
    QGuiApplication::clipboard()->clear();
    dialog->penWidthField().setText(QStringLiteral("2"));
    EXPECT_FALSE(dialog->copyWave());
    EXPECT_EQ(state.log.lastLine(), QStringLiteral("線幅の範囲を超えています。"));
    const QMimeData* before = QGuiApplication::clipboard()->mimeData();
    EXPECT_TRUE(before == nullptr || !before->hasFormat(QStringLiteral("image/x-emf")));
    dialog->load(0);
    EXPECT_EQ(dialog->penWidthField().text(), QStringLiteral("2"));

    // Typing a time chooses the time range.
    dialog->penWidthField().setText(QStringLiteral("0.3"));
    dialog->fromField().clear();
    QTest::keyClicks(&dialog->fromField(), QStringLiteral("0"));
    EXPECT_TRUE(dialog->timeChoice().isChecked());
    dialog->toField().setText(QStringLiteral("50"));
    dialog->saveCheck().setChecked(true);
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("copy.emf"));
    dialog->chooseFile = [&] { return file; };
    EXPECT_TRUE(dialog->copyWave());
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasFormat(QStringLiteral("image/x-emf")));
    const QByteArray emf = data->data(QStringLiteral("image/x-emf"));
    ASSERT_GT(emf.size(), 108);
    EXPECT_EQ(emf.mid(40, 4), QByteArray(" EMF"));
    EXPECT_TRUE(data->data(QStringLiteral("image/svg+xml")).contains("<svg"));
    EXPECT_TRUE(data->hasImage());
    QFile saved(file);
    ASSERT_TRUE(saved.open(QIODevice::ReadOnly));
    EXPECT_EQ(saved.readAll(), emf);
}

TEST(CopyWave, PrintingAnAnalyzerPagePointsToTheCopy)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    QAction* print = window.findChild<QAction*>(QStringLiteral("mnuPrint"));
    ASSERT_NE(print, nullptr);
    print->trigger();
    EXPECT_EQ(window.state().log.lastLine(), QStringLiteral("ロジアナや信号発生では、波形コピーを利用してください。"));
    // The menu entries read as they stand, without "...".
    EXPECT_EQ(print->text(), QStringLiteral("印刷(&P)"));
    EXPECT_EQ(window.findChild<QAction*>(QStringLiteral("mnuCopyWave"))->text(), QStringLiteral("波形コピー(&W)"));
}

// A typed time that is no number ("1.2.3") stops OK with the conversion error box, not a log
// line, and the dialog stays open to correct it.
TEST(CopyWave, ATimeThatIsNoNumberShowsTheConversionErrorBox)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    ASSERT_TRUE(test::CaptureWithRunButton(rig, clock));
    auto* dialog = window.findChild<app::CopyWaveDialog*>();
    ASSERT_NE(dialog, nullptr);
    const int linesBefore = state.log.lineCount();
    QString caption;
    QString text;
    bool openAfterError = false;
    QTimer::singleShot(0, dialog, [&] {
        ASSERT_TRUE(dialog->isVisible());
        dialog->fromField().clear();
        QTest::keyClicks(&dialog->fromField(), QStringLiteral("1.2.3"));
        dialog->toField().clear();
        QTest::keyClicks(&dialog->toField(), QStringLiteral("5"));
        test::AnswerNextQuestion(dialog, QStringLiteral("OK"), &caption, &text);
        QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("OKBtn")), Qt::LeftButton);
        openAfterError = dialog->isVisible();
        dialog->reject();
    });
    window.findChild<QAction*>(QStringLiteral("mnuCopyWave"))->trigger();
    EXPECT_TRUE(openAfterError);
    EXPECT_EQ(text, QStringLiteral("'1.2.3' は有効な浮動小数点数値ではありません。"));
    EXPECT_EQ(state.log.lineCount(), linesBefore);
}

// seiran-cli --picture draws what the window's copy draws: on a compressed page with an analog
// row, the same curve, scale lines and voltage lines, byte for byte in the metafile.
TEST(CopyWave, CommandLinePictureOfAnAnalogRowIsTheWindowsCopy)
{
    const QString mode = QStringLiteral("圧縮 100MHz 16ch 256Kbit");
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11, mode);
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    ASSERT_EQ(state.instrument.HardwareMode, mode);
    ASSERT_TRUE(test::CaptureWithRunButton(rig, clock));
    PageState& p = state.pages[0];
    ASSERT_TRUE(p.compressed && p.hasData);
    // Rows 1 to 8 (channels 0 to 7) become the analog row Analog1, at 10 mV a count.
    state.gridSelection[0] = GridSelection{0, 0, 1, 8, 0, 1, 0, 8, false};
    const std::optional<BusProposal> proposal = pmnuBusClick(state, 0);
    ASSERT_TRUE(proposal);
    BusDialogResult analog = BusDialogDefaults(state, 0, *proposal);
    analog.radixChoice = QStringLiteral("Analog1");
    analog.mvPerDigit[0] = QStringLiteral("10");
    ASSERT_TRUE(BusDialogOk(state, 0, analog));
    ASSERT_EQ(p.analogCount, 1);
    p.voltCursor1 = 200;
    p.voltCursor2 = 40;
    window.flushRedraws();

    // The window: 波形コピー of 0 to 2 in the measurement time's unit, saved as a file.
    QTemporaryDir dir;
    auto* dialog = window.findChild<app::CopyWaveDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->load(0);
    dialog->fromField().setText(QStringLiteral("0"));
    dialog->toField().setText(QStringLiteral("2"));
    dialog->timeChoice().setChecked(true);
    dialog->saveCheck().setChecked(true);
    const QString windowFile = dir.filePath(QStringLiteral("window.emf"));
    dialog->chooseFile = [&] { return windowFile; };
    ASSERT_TRUE(dialog->copyWave());
    const QString data = dir.filePath(QStringLiteral("analog.ana"));
    ASSERT_TRUE(SaveDataFile(state, 0, data));

    // The command line: a state of its own with no window, the file opened and pictured as
    // `open analog.ana --picture cli.emf --from 0 --to 2` does.
    ManualClock cliClock;
    std::FILE* sink = std::fopen("/dev/null", "w");
    ASSERT_NE(sink, nullptr);
    cli::CliFrontEnd frontEnd(sink);
    AnalyzerState cliState(cliClock, frontEnd, rig.folder.path());
    const auto instrument = sim::makeSimulatedInstrument(11, &cliClock);
    instrument->setRecording(false);
    cliState.commands.setUsbTransport(instrument.get());
    RunStartUp(cliState);
    ASSERT_TRUE(ChangeHardwareMode(cliState, mode));
    ASSERT_TRUE(OpenDataFile(cliState, 0, data));
    cli::PictureRequestOptions picture;
    picture.file = dir.filePath(QStringLiteral("cli.emf"));
    picture.from = QStringLiteral("0");
    picture.to = QStringLiteral("2");
    const int status = cli::WritePicture(cliState, 0, picture);
    CloseProgram(cliState);
    std::fclose(sink);
    ASSERT_EQ(status, 0);

    QFile windowCopy(windowFile);
    QFile cliCopy(picture.file);
    ASSERT_TRUE(windowCopy.open(QIODevice::ReadOnly));
    ASSERT_TRUE(cliCopy.open(QIODevice::ReadOnly));
    const QByteArray expected = windowCopy.readAll();
    const QByteArray got = cliCopy.readAll();
    EXPECT_GT(expected.size(), 1000);
    EXPECT_EQ(got.size(), expected.size());
    EXPECT_TRUE(got == expected) << "the command line's picture differs from the window's copy";
}

// The copy's heading shows the state grid's range as the grid shows it, typed in the grid with
// the keyboard, not rebuilt from the numbers read out of it.
TEST(CopyWave, HeadingShowsTheStateRangeAsTyped)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    ASSERT_TRUE(test::CaptureWithRunButton(rig, clock));
    app::CursorGrid* grid = window.analyzerPanel().cursorPanel()->sgrState();
    ASSERT_NE(grid, nullptr);
    const QPoint range = grid->visualItemRect(grid->item(1, 0)).center();
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, range);
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, range);
    auto* editor = grid->viewport()->findChild<QLineEdit*>();
    ASSERT_NE(editor, nullptr);
    editor->selectAll();
    QTest::keyClicks(editor, QStringLiteral("7-"));
    ASSERT_EQ(window.analyzerPanel().cursors().stateCells(0).range, QStringLiteral("7-"));
    ASSERT_NE(StateRangeText(state.pages[0]), QStringLiteral("7-"));

    auto* dialog = window.findChild<app::CopyWaveDialog*>();
    ASSERT_NE(dialog, nullptr);
    dialog->load(0);
    ASSERT_TRUE(dialog->copyWave());
    const QByteArray svg = QGuiApplication::clipboard()->mimeData()->data(QStringLiteral("image/svg+xml"));
    EXPECT_TRUE(svg.contains(QStringLiteral(">7-<").toUtf8())) << "no range text 7- in the heading";
    EXPECT_FALSE(svg.contains(StateRangeText(state.pages[0]).prepend(u'>').append(u'<').toUtf8()));
}

} // namespace
} // namespace seiran
