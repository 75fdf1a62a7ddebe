// The server's window: caption, menus, the security dialog's boxes and their effect, the log.

#include "SecurityBox.h"
#include "ServerMessages.h"
#include "ServerHarness.h"
#include "ServerWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

using namespace seiran::server;

namespace {

// Each test calls this before building any widget, because Qt widgets need an application object
// to exist first.
void app()
{
    seiran::server::test::ensureApplication();
}

TEST(ServerWindow, StartsWithCaptionMenusAndTheCredentialsHint)
{
    app();
    ServerWindow window;
    RuntimeOptions options;
    options.port = 0;
    options.simulatedType = 11;
    ASSERT_TRUE(window.startServer(options));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("セイランサーバー"));
    QStringList menus;
    for (QAction* a : window.menuBar()->actions())
        menus << a->text();
    EXPECT_EQ(menus, (QStringList{QStringLiteral("ファイル(&F)"), QStringLiteral("設定(&S)"), QStringLiteral("情報(&I)")}));
    // No credentials are set when the window starts, so the log ends with the hint asking the
    // operator to set them.
    EXPECT_TRUE(window.connectionLog()->toPlainText().endsWith(msg::kSetCredentials));
    EXPECT_TRUE(window.clientList()->isHidden());
}

TEST(ServerWindow, SecurityDialogShowsStarsAndOkWithoutTypingKeepsBoth)
{
    app();
    ServerWindow window;
    SecurityBox* box = window.securityBox();
    // Type the settings in and press OK.
    QTimer::singleShot(0, box, [box] {
        box->userIdEdit()->setText(QStringLiteral("lab"));
        box->passwordEdit()->setText(QStringLiteral("pass1"));
        box->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
    });
    box->openModal();
    EXPECT_EQ(window.runtime().state().UserID.text(), QStringLiteral("lab"));
    EXPECT_TRUE(window.connectionLog()->toPlainText().endsWith(msg::kCredentialsSet));

    // Opened again: one star a character; OK as it is keeps both.
    QTimer::singleShot(0, box, [box] {
        // Each stored character shows as one star: "lab" has 3 characters, so "***", and "pass1"
        // has 5, so "*****".
        EXPECT_EQ(box->userIdEdit()->text(), QStringLiteral("***"));
        EXPECT_EQ(box->passwordEdit()->text(), QStringLiteral("*****"));
        box->findChild<QPushButton*>(QStringLiteral("OKBtn"))->click();
    });
    box->openModal();
    // Pressing OK while the boxes still hold their stars keeps the stored values rather than
    // storing the stars.
    EXPECT_EQ(window.runtime().state().UserID.text(), QStringLiteral("lab"));
    EXPECT_EQ(window.runtime().state().Password.text(), QStringLiteral("pass1"));

    // Cancel changes nothing.
    QTimer::singleShot(0, box, [box] {
        // The user ID box is emptied and then Cancel is pressed, so UserID must stay "lab".
        box->userIdEdit()->setText(QString());
        box->findChild<QPushButton*>(QStringLiteral("CancelBtn"))->click();
    });
    box->openModal();
    EXPECT_EQ(window.runtime().state().UserID.text(), QStringLiteral("lab"));
    // The password text never appears in the connection log.
    EXPECT_FALSE(window.connectionLog()->toPlainText().contains(QStringLiteral("pass1")));
}

} // namespace
