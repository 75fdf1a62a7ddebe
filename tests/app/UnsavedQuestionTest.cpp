// A capture that no file holds is not lost without a word: quitting and opening a file over it
// ask first (save, do not save, cancel), unless 設定 → 表示 turns the question off.

#include "AnalyzerPanel.h"
#include "DisplayBox.h"
#include "GeneratorPanel.h"
#include "ManualClock.h"
#include "WindowFixture.h"
#include "core/AnalyzerState.h"
#include "files/SettingsFile.h"
#include "view/Pages.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>

namespace seiran {
namespace {


// Answers the modal boxes as they come up: the question with the button of `answer`, a file
// dialog with `file` (rejected when empty).
struct Answers {
    QString answer;
    QString file;
    QStringList questions;
    int fileDialogs = 0;
    QStringList otherDialogs; // the titles of other dialogs, cancelled
    QTimer timer;
    QWidget* handled = nullptr;

    Answers()
    {
        timer.setInterval(5);
        QObject::connect(&timer, &QTimer::timeout, [this] { step(); });
        timer.start();
    }
    void step()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == handled || !modal->isVisible())
            return;
        handled = modal;
        if (auto* box = qobject_cast<QMessageBox*>(modal); box && box->objectName() == QStringLiteral("UnsavedQuestion")) {
            questions << box->text();
            for (QAbstractButton* b : box->buttons())
                if (b->text() == answer)
                    QTest::mouseClick(b, Qt::LeftButton);
        } else if (auto* dialog = qobject_cast<QFileDialog*>(modal)) {
            ++fileDialogs;
            if (file.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(file);
                static_cast<QDialog*>(dialog)->accept();
            }
        } else if (auto* other = qobject_cast<QDialog*>(modal)) {
            otherDialogs << other->windowTitle();
            other->reject();
        }
    }
};

QAction* action(app::MainWindow& window, const char* name) { return window.findChild<QAction*>(QString::fromUtf8(name)); }

TEST(UnsavedQuestion, OpeningAndQuittingAskAboutACaptureInNoFile)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Nothing captured yet: File → Open goes straight to its dialog.
    {
        Answers answers;
        action(window, "mnuOpen")->trigger();
        EXPECT_TRUE(answers.questions.isEmpty());
        EXPECT_EQ(answers.fileDialogs, 1);
    }
    ASSERT_TRUE(test::CaptureWithRunButton(rig, clock));
    EXPECT_TRUE(state.controls.pageUnsaved[0]);

    // Cancel: no file dialog; 保存しない: the file dialog.
    struct Case {
        const char16_t* answer;
        int fileDialogs;
    };
    for (const Case c : {Case{u"キャンセル", 0}, Case{u"保存しない(&N)", 1}}) {
        Answers answers;
        answers.answer = QString::fromUtf16(c.answer);
        action(window, "mnuOpen")->trigger();
        ASSERT_EQ(answers.questions.size(), 1);
        EXPECT_TRUE(answers.questions[0].contains(QStringLiteral("保存されていません")));
        EXPECT_EQ(answers.fileDialogs, c.fileDialogs);
        EXPECT_TRUE(state.controls.pageUnsaved[0]);
    }

    // Quitting: Cancel keeps the window; 保存 saves through the save dialog and quits.
    {
        Answers answers;
        answers.answer = QStringLiteral("キャンセル");
        EXPECT_FALSE(window.close());
        EXPECT_EQ(answers.questions.size(), 1);
        EXPECT_TRUE(window.isVisible());
    }
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("kept.ana"));
    {
        Answers answers;
        answers.answer = QStringLiteral("保存(&S)");
        answers.file = file;
        EXPECT_TRUE(window.close());
        EXPECT_EQ(answers.questions.size(), 1);
        EXPECT_EQ(answers.fileDialogs, 1);
    }
    EXPECT_FALSE(window.isVisible());
    EXPECT_GT(QFileInfo(file).size(), 0);
    EXPECT_FALSE(state.controls.pageUnsaved[0]);
}

TEST(UnsavedQuestion, TheDisplaySettingsTurnTheQuestionOff)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    ASSERT_TRUE(test::CaptureWithRunButton(rig, clock));

    app::DisplayBox* box = window.findChild<app::DisplayBox*>();
    ASSERT_NE(box, nullptr);
    QTimer::singleShot(0, box, [box] {
        EXPECT_TRUE(box->cboxAskUnsaved()->isChecked());
        QTest::mouseClick(box->cboxAskUnsaved(), Qt::LeftButton);
        QTest::mouseClick(box->okButton(), Qt::LeftButton);
    });
    action(window, "mnuDisplay")->trigger();
    EXPECT_FALSE(state.settings.askUnsaved);

    Answers answers;
    action(window, "mnuOpen")->trigger();
    EXPECT_TRUE(answers.questions.isEmpty());
    EXPECT_EQ(answers.fileDialogs, 1);
    // The choice is kept for the next start.
    LoadSettings(state);
    EXPECT_FALSE(state.settings.askUnsaved);
}

// The hardware and interface dialogs would reset the pages: a pattern drawn on a generator page
// and in no file is asked about first, the dialog opening only when the user goes on.
TEST(UnsavedQuestion, HardwareAndInterfaceAskAboutAPatternInNoFile)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    window.showPage(kFirstGeneratorPage);
    QTest::mouseClick(window.generatorPanel().btnClock(), Qt::LeftButton);
    QTest::mouseClick(window.generatorPanel().btnGenSetH(), Qt::LeftButton);
    ASSERT_TRUE(state.controls.pageUnsaved[std::size_t(kFirstGeneratorPage)]);
    for (const char* menu : {"mnuHardwareSettings", "mnuInterfaceSettings"}) {
        SCOPED_TRACE(menu);
        {
            Answers answers;
            answers.answer = QStringLiteral("キャンセル");
            action(window, menu)->trigger();
            ASSERT_EQ(answers.questions.size(), 1);
            EXPECT_TRUE(answers.questions[0].contains(QStringLiteral("保存されていません")));
            EXPECT_TRUE(answers.otherDialogs.isEmpty()) << "the dialog opened after Cancel";
        }
        {
            Answers answers;
            answers.answer = QStringLiteral("保存しない(&N)");
            action(window, menu)->trigger();
            EXPECT_EQ(answers.questions.size(), 1);
            EXPECT_EQ(answers.otherDialogs.size(), 1); // the dialog itself, cancelled
        }
    }
}

} // namespace
} // namespace seiran
