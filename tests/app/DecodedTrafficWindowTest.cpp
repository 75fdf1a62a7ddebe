// Decoded traffic in the window of the simulated TK-C4: a sigrok SPI decoder added through its
// dialog, decoded in the worker thread, its annotation rows drawn on the wave image, and the
// listing and the waveform leading to each other, driven with the mouse and the keyboard.

#include "AddDecoderDialog.h"
#include "AnalyzerPanel.h"
#include "DecodedTraffic.h"
#include "FindBox.h"
#include "ManualClock.h"
#include "WaveImage.h"
#include "WindowFixture.h"
#include "annotation/AnnotationCsv.h"
#include "annotation/AnnotationRows.h"
#include "annotation/Annotations.h"
#include "core/AnalyzerState.h"
#include "render/Navigation.h"

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMenuBar>
#include <QRadioButton>
#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <gtest/gtest.h>

#include <functional>

namespace seiran {
namespace {


constexpr int kTitleRoom = 200;

void clickItem(QListWidget* list, const QString& id)
{
    for (int i = 0; i < list->count(); ++i) {
        QListWidgetItem* item = list->item(i);
        if (!item->isHidden() && item->data(Qt::UserRole).toString() == id) {
            list->scrollToItem(item);
            QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(item).center());
            return;
        }
    }
    ADD_FAILURE() << "no decoder " << id.toStdString() << " listed";
}

// Runs `act` once the widget shows (a modal dialog opened by what the test clicks next).
void whenVisible(QWidget* widget, std::function<void()> act)
{
    auto* poll = new QTimer(widget);
    poll->setInterval(10);
    QObject::connect(poll, &QTimer::timeout, widget, [poll, widget, act = std::move(act)] {
        if (!widget->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        act();
    });
    poll->start();
}

// Opens the menu of the menu bar titled `title` with a click on its title and clicks `item` in it.
void chooseFromMenuBar(app::MainWindow& window, const QString& title, QAction* item)
{
    QMenuBar* bar = window.menuBar();
    QAction* top = nullptr;
    for (QAction* a : bar->actions())
        if (a->text() == title)
            top = a;
    ASSERT_NE(top, nullptr) << title.toStdString();
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->actionGeometry(top).center());
    QMenu* menu = top->menu();
    for (int i = 0; i < 100 && !menu->isVisible(); ++i)
        QTest::qWait(10);
    ASSERT_TRUE(menu->isVisible()) << "the menu did not open";
    ASSERT_TRUE(menu->actions().contains(item));
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(item).center());
}

void clickLine(QTreeWidget* listing, QTreeWidgetItem* item)
{
    listing->scrollToItem(item);
    QTest::mouseClick(listing->viewport(), Qt::LeftButton, {}, listing->visualItemRect(item).center());
}

TEST(DecodedTrafficWindow, ASigrokSpiDecoderDrawsItsRowsAndLinksListingAndWaveform)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11);
    app::MainWindow& window = *rig.window;
    window.show();
    ASSERT_TRUE(test::CaptureWithRunButton(rig, clock));
    AnalyzerState& state = window.state();
    PageState& page = state.pages[0];
    PageView& view = state.pageViews[0];
    auto* traffic = window.findChild<app::DecodedTraffic*>();
    ASSERT_NE(traffic, nullptr);
    app::AddDecoderDialog& dialog = traffic->addDecoderDialog();

    // The dialog as a user fills it: the decoder found by typing, chosen with a click, its
    // channels picked by typing their names into the boxes, added to the stack, decoded.
    QString stackText;
    whenVisible(&dialog, [&] {
        ASSERT_TRUE(dialog.isVisible());
        QTest::keyClicks(dialog.filterEdit(), QStringLiteral("spi"));
        clickItem(dialog.decoderList(), QStringLiteral("spi"));
        for (auto [id, channel] : {std::pair{"clk", "CH8"}, {"mosi", "CH9"}, {"miso", "CH11"}, {"cs", "CH10"}}) {
            QComboBox* box = dialog.channelBox(QString::fromLatin1(id));
            ASSERT_NE(box, nullptr) << id;
            box->setFocus();
            QTest::keyClicks(box, QString::fromLatin1(channel));
            EXPECT_TRUE(box->currentText().startsWith(QString::fromLatin1(channel))) << id;
        }
        QTest::mouseClick(dialog.addButton(), Qt::LeftButton);
        stackText = dialog.stackEdit()->text();
        QTest::mouseClick(dialog.decodeButton(), Qt::LeftButton);
    });
    chooseFromMenuBar(window, QStringLiteral("デコード(&D)"), traffic->addDecoderAction());
    EXPECT_EQ(stackText, QStringLiteral("spi:clk=CH8:miso=CH11:mosi=CH9:cs=CH10"));
    QTRY_VERIFY_WITH_TIMEOUT(!traffic->decoding(), 60000);
    ASSERT_TRUE(page.annotations) << state.log.lines().join('\n').toStdString();
    const AnnotationSet& set = *page.annotations;
    ASSERT_FALSE(set.rows.empty());
    EXPECT_EQ(set.rows[0].decoder, QStringLiteral("spi"));
    window.flushRedraws();

    // The first row's boxes are on the wave image in their colours, under the signal rows.
    const QImage picture = window.analyzerPanel().imgWave2()->picture();
    const AnnotationRow& row = set.rows[0];
    const int y = AnnotationRowTop(view, 0) + 3;
    ASSERT_LT(y, picture.height());
    int boxesSeen = 0, wideBoxes = 0;
    for (std::size_t i = 0; i < row.size(); ++i) {
        const int x1 = SampleX(page, view, row.at(i).first);
        const int x2 = SampleX(page, view, row.at(i).last + 1);
        // Left of kTitleRoom the row's title stands over the boxes.
        if (x1 < kTitleRoom || x2 >= ViewWidth(view) || x2 - x1 < 4)
            continue;
        ++wideBoxes;
        const Rgb c = row.at(i).colour;
        boxesSeen += picture.pixelColor(x1 + 1, y) == QColor(c.r, c.g, c.b) ? 1 : 0;
    }
    ASSERT_GT(wideBoxes, 0) << "no box of the first row is on the screen";
    EXPECT_EQ(boxesSeen, wideBoxes);

    // A click on a listing line: the unit in the middle, cursors A and B on its ends.
    QTreeWidget* listing = traffic->listing();
    ASSERT_TRUE(traffic->listingWindow()->isVisible());
    ASSERT_GT(listing->topLevelItemCount(), 20);
    QTreeWidgetItem* line = listing->topLevelItem(listing->topLevelItemCount() - 5);
    clickLine(listing, line);
    const AnnotationRow& lineRow = set.rows[std::size_t(line->data(0, Qt::UserRole).toInt())];
    const Annotation& unit = lineRow.at(std::size_t(line->data(0, Qt::UserRole + 1).toULongLong()));
    EXPECT_EQ(page.cursorA, unit.first);
    EXPECT_EQ(page.cursorB, unit.last + 1);
    EXPECT_NEAR(SampleX(page, view, (unit.first + unit.last + 1) / 2), ViewWidth(view) / 2, 64);

    // A click on another box on the screen selects its line, and moves no cursor.
    std::optional<std::pair<int, int>> target;
    std::size_t targetUnit = 0;
    for (std::size_t i = 0; i < row.size() && !target; ++i) {
        const int x1 = SampleX(page, view, row.at(i).first);
        const int x2 = SampleX(page, view, row.at(i).last + 1);
        if (x1 >= kTitleRoom && x2 < ViewWidth(view) && x2 - x1 >= 4 && &row.at(i) != &unit) {
            target = std::pair{(x1 + x2) / 2, AnnotationRowTop(view, 0) + rowHeight / 2};
            targetUnit = i;
        }
    }
    ASSERT_TRUE(target.has_value());
    const std::int32_t a = page.cursorA, b = page.cursorB;
    QTest::mouseClick(window.analyzerPanel().imgWave2(), Qt::LeftButton, {}, QPoint(target->first, target->second));
    ASSERT_NE(listing->currentItem(), nullptr);
    EXPECT_EQ(listing->currentItem()->data(0, Qt::UserRole).toInt(), 0);
    EXPECT_EQ(listing->currentItem()->data(0, Qt::UserRole + 1).toULongLong(), targetUnit);
    EXPECT_EQ(page.cursorA, a);
    EXPECT_EQ(page.cursorB, b);

    // FIND over the decoded texts: typed, Enter.
    listing->setCurrentItem(nullptr);
    QTest::keyClicks(traffic->findEdit(), QStringLiteral("9f"));
    QTest::keyClick(traffic->findEdit(), Qt::Key_Return);
    ASSERT_NE(listing->currentItem(), nullptr);
    EXPECT_TRUE(listing->currentItem()->text(3).contains(QStringLiteral("9F"))) << listing->currentItem()->text(3).toStdString();

    // FIND's decoded-text search: the units in the order of their start whose text holds "9f".
    std::vector<const Annotation*> holding;
    for (const AnnotationRef& ref : AnnotationsInOrder(set)) {
        const Annotation& u = set.rows[std::size_t(ref.row)].at(ref.unit);
        if (u.text.contains(QStringLiteral("9f"), Qt::CaseInsensitive))
            holding.push_back(&u);
    }
    ASSERT_GE(holding.size(), 2U);
    app::FindBox& find = window.findBox();
    QTimer::singleShot(0, &find, [&] {
        ASSERT_TRUE(find.isVisible());
        ASSERT_TRUE(find.rbtnDecoded()->isEnabled());
        find.edtFindDecoded()->setFocus();
        QTest::keyClicks(find.edtFindDecoded(), QStringLiteral("9f"));
        EXPECT_TRUE(find.rbtnDecoded()->isChecked()) << "typing chooses the kind";
        QTest::mouseClick(find.okButton(), Qt::LeftButton);
    });
    QTest::mouseClick(window.analyzerPanel().btnFind(), Qt::LeftButton);
    EXPECT_FALSE(find.isVisible());
    EXPECT_EQ(page.cursorA, holding[0]->first);
    EXPECT_EQ(page.cursorB, holding[0]->last + 1);
    QTest::mouseClick(window.analyzerPanel().btnNext(), Qt::LeftButton);
    EXPECT_EQ(page.cursorA, holding[1]->first);
    EXPECT_EQ(page.cursorB, holding[1]->last + 1);
    EXPECT_NEAR(SampleX(page, view, (holding[1]->first + holding[1]->last + 1) / 2), ViewWidth(view) / 2, 64);

    // A decode cancelled from its progress dialog leaves the page as it was.
    const auto before = page.annotations;
    ASSERT_TRUE(traffic->startDecode(0, {sigrok::Stack{{QStringLiteral("uart"), {{QStringLiteral("rx"), QStringLiteral("CH4")}}}}}));
    QPushButton* cancel = traffic->progressDialog()->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    QTest::mouseClick(cancel, Qt::LeftButton);
    QTRY_VERIFY_WITH_TIMEOUT(!traffic->decoding(), 60000);
    EXPECT_EQ(page.annotations, before);
    EXPECT_FALSE(traffic->progressDialog()->isVisible());
}

} // namespace
} // namespace seiran
