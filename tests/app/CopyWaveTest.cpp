// "波形コピー" and "印刷" in the window: the dialog's fields from the page, OK putting the picture on
// the clipboard and into a file, the refusals in the log.

#include "AnalyzerPanel.h"
#include "CopyWaveDialog.h"
#include "ManualClock.h"
#include "WindowFixture.h"
#include "capture/RunControl.h"
#include "core/AnalyzerState.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QClipboard>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTest>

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
}

} // namespace
} // namespace seiran
