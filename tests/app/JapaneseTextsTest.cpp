// Qt's own dialogs speak Japanese beside the window once Qt's translation is installed, as the
// programs install it at start; the reasons of failed file operations are Japanese too.

#include "ManualClock.h"
#include "QtTranslation.h"
#include "SystemErrorText.h"
#include "WindowFixture.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>

#include <gtest/gtest.h>

#include <cerrno>

namespace seiran {
namespace {

// Qt's Japanese texts for the life of a test.
struct QtJapanese {
    // Installs Qt's Japanese translation on the application and records whether it worked, so a
    // test can stop with a clear message when the translation file is absent.
    QtJapanese() { installed = installQtJapanese(*QCoreApplication::instance()); }
    // Removes and deletes every QTranslator that is a direct child of the application, so later
    // tests see Qt's own texts; this reaches any such translator, not only the one installed here.
    ~QtJapanese()
    {
        for (QTranslator* t : QCoreApplication::instance()->findChildren<QTranslator*>(Qt::FindDirectChildrenOnly)) {
            QCoreApplication::removeTranslator(t);
            delete t;
        }
    }
    bool installed = false;
};

TEST(JapaneseTexts, TheSaveDialogOfSaveAsReadsQtsJapaneseTexts)
{
    QtJapanese japanese;
    ASSERT_TRUE(japanese.installed) << "Qt's Japanese translation (qtbase_ja.qm) is not installed";
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    QAction* saveAs = window.findChild<QAction*>(QStringLiteral("mnuSaveAs"));
    ASSERT_NE(saveAs, nullptr);
    ASSERT_TRUE(saveAs->isEnabled());

    QStringList buttons;
    QStringList labels;
    bool seen = false;
    // Runs inside the modal loop of the save dialog; when the active modal widget is not a
    // QFileDialog it returns at once and seen stays false, which fails the assertion after
    // trigger.
    QTimer::singleShot(0, &window, [&] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        seen = true;
        for (QAbstractButton* b : dialog->findChild<QDialogButtonBox*>()->buttons())
            buttons << b->text();
        for (QLabel* l : dialog->findChildren<QLabel*>())
            labels << l->text();
        // Closing the dialog is what lets trigger return.
        dialog->reject();
    });
    saveAs->trigger();
    ASSERT_TRUE(seen);
    EXPECT_TRUE(buttons.contains(QStringLiteral("保存(&S)"))) << buttons.join(u'|').toStdString();
    EXPECT_TRUE(buttons.contains(QStringLiteral("キャンセル"))) << buttons.join(u'|').toStdString();
    EXPECT_FALSE(buttons.contains(QStringLiteral("&Save")) || buttons.contains(QStringLiteral("Cancel")));
    EXPECT_FALSE(labels.contains(QStringLiteral("File &name:"))) << labels.join(u'|').toStdString();
}

TEST(JapaneseTexts, FileErrorsGiveAJapaneseReason)
{
    QTemporaryDir dir;
    QFile missing(dir.filePath(QStringLiteral("none.ana")));
    ASSERT_FALSE(missing.open(QIODevice::ReadOnly));
    EXPECT_EQ(fileErrorText(missing), QStringLiteral("指定されたファイルまたはフォルダが見つかりません。"));
    QFile folder(dir.path());
    // The assertion holds if opening the folder fails or the open file reports size zero; either
    // way fileErrorText must name it a folder.
    ASSERT_FALSE(folder.open(QIODevice::ReadOnly | QIODevice::Text) && folder.size() > 0);
    EXPECT_EQ(fileErrorText(folder), QStringLiteral("フォルダです。"));
    EXPECT_EQ(fileWriteErrorText(dir.filePath(QStringLiteral("no/such/x.png")), QStringLiteral("x")),
              QStringLiteral("指定されたファイルまたはフォルダが見つかりません。"));
    EXPECT_EQ(systemErrorText(ENOSPC), QStringLiteral("ディスクの空き容量が足りません。"));
    EXPECT_EQ(systemErrorText(EROFS), QStringLiteral("読み取り専用のファイルシステムです。"));
    // An errno with no Japanese text of its own falls back to "システムエラー" followed by the number and
    // an opening bracket.
    EXPECT_TRUE(systemErrorText(EPIPE).startsWith(QStringLiteral("システムエラー %1（").arg(EPIPE)));
}

} // namespace
} // namespace seiran
