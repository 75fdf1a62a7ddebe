/*
 * Builds a started main window on a simulated instrument in a temporary program folder, and helps
 * tests answer question boxes and run captures. ProgramFolder copies files the build wrote beside
 * the test program, first the built-in protocol definitions, then the configuration files asked
 * for. SimulatedWindow fills its folder, makes the instrument, then the window over it, and starts
 * it with a fixed random seed. The question and capture helpers work through the Qt event loop and
 * a ManualClock.
 */
#include "WindowFixture.h"

#include "AnalyzerPanel.h"
#include "core/AnalyzerState.h"

#include "SimulatedInstrument.h"
#include "protocol/ProtocolState.h"
#include "setup/HardwareModes.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QTimer>
#include <QPushButton>
#include <QTest>
#include <QDir>
#include <QFile>

namespace seiran::test {

ProgramFolder::ProgramFolder()
{
    // The built-in protocol definitions lie beside the programs too; the protocol page loads one at start.
    for (const QString& name : builtInDefinitionNames())
        QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(name), QDir(path()).filePath(name));
}

void ProgramFolder::addConfiguration(const QString& mode, int deviceType)
{
    // The build writes the configuration files beside the programs, this test among them.
    const QString file = configurationFileName(mode, deviceType);
    // QFile::copy does not overwrite an existing file, so adding the same configuration again
    // keeps the first copy.
    QFile::copy(QDir(QCoreApplication::applicationDirPath()).filePath(file), QDir(path()).filePath(file));
}

SimulatedWindow::SimulatedWindow(Clock& clock, int deviceType, const QString& mode)
{
    folder.addConfiguration(startMode(deviceType), deviceType);
    if (!mode.isEmpty())
        folder.addConfiguration(mode, deviceType);
    instrument = sim::makeSimulatedInstrument(deviceType, &clock);
    instrument->setRecording(false);
    window = std::make_unique<app::MainWindow>(clock, *instrument, folder.path());
    app::StartOptions options;
    options.mode = mode;
    // A fixed seed makes each run of a test repeat the same way.
    options.randomSeed = 3;
    window->startUp(options);
}

SimulatedWindow::~SimulatedWindow()
{
    window.reset(); // closes the instrument before it goes
}

void AnswerNextQuestion(QObject* context, const QString& button, QString* caption, QString* text)
{
    QTimer::singleShot(0, context, [context, button, caption, text] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) {
            // Re-queued with zero delay until a visible message box is the active modal widget, so
            // this may be called before the box opens.
            AnswerNextQuestion(context, button, caption, text); // not up yet
            return;
        }
        *caption = box->windowTitle();
        if (text)
            *text = box->text();
        for (QAbstractButton* b : box->buttons())
            if (b->text() == button)
                QTest::mouseClick(b, Qt::LeftButton);
    });
}

bool CaptureWithRunButton(SimulatedWindow& rig, ManualClock& clock)
{
    static const QString done = QStringLiteral("ロジアナ１ 測定が終わりました。");
    AnalyzerState& state = rig.window->state();
    // Counting lines first means that a finished line left from an earlier capture does not end
    // the wait.
    const int before = state.log.lineCount();
    QTest::mouseClick(rig.window->analyzerPanel().btnAnaRun(), Qt::LeftButton);
    const bool ended =
        clock.runUntil([&] { return state.log.lineCount() > before && state.log.lastLine() == done; }, 60 * 1000);
    // Draws the page before returning, so callers can check the view at once.
    rig.window->flushRedraws();
    return ended;
}

} // namespace seiran::test
