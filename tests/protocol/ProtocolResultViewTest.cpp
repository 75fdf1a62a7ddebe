// The result pane shows the listing with its colours, adds only new lines when the listing grew,
// and starts over after CLEAR or a file open.

#include "ListingPrinters.h"
#include "ProtocolResultView.h"

#include <QApplication>
#include <QTextBlock>
#include <QTextDocument>

#include <gtest/gtest.h>

namespace seiran::app {
namespace {

// The colour of every character of a block, one entry a character.
std::vector<Rgb> coloursOf(const QTextBlock& block)
{
    // Each fragment adds one entry per position of its length, so a block whose first character is
    // green and whose second is blue gives {green, blue}.
    std::vector<Rgb> out;
    for (auto it = block.begin(); !it.atEnd(); ++it) {
        const QTextFragment f = it.fragment();
        // Only red, green and blue are kept, so alpha in the fragment's foreground brush plays no
        // part in the comparison.
        const QColor c = f.charFormat().foreground().color();
        for (int i = 0; i < f.length(); ++i)
            out.push_back(Rgb{std::uint8_t(c.red()), std::uint8_t(c.green()), std::uint8_t(c.blue())});
    }
    return out;
}

TEST(ProtocolResultView, ShowsLinesWithTheirColours)
{
    ResultDocument listing;
    // "TX 送信" is five characters (T, X, space and two kanji), which is why block 0 expects five
    // red entries.
    listing.appendLine(QStringLiteral("TX 送信"), kListingRed);
    listing.appendLine(QString(), kListingBlack);
    // The run {1, blue} turns the line blue from character 1 on, so "gb" shows green then blue.
    listing.appendLine(ResultLine{QStringLiteral("gb"), kListingGreen, {{1, kListingBlue}}});
    listing.appendLine(QStringLiteral("r1"), kListingRed);
    // Blocks 1 and 4 are empty, so their colours are not checked; coloursOf would return an empty
    // vector for them.
    listing.appendLine(QString(), kListingRed);
    listing.appendLine(QStringLiteral("r3"), kListingRed);
    listing.appendLine(QStringLiteral("k"), kListingBlack);

    ProtocolResultView view;
    view.showDocument(listing);
    EXPECT_TRUE(view.isReadOnly());
    // The seven lines are joined with newlines, so each empty line shows up as two newlines in a
    // row.
    EXPECT_EQ(view.toPlainText(), QStringLiteral("TX 送信\n\ngb\nr1\n\nr3\nk"));
    const QTextDocument* doc = view.document();
    ASSERT_EQ(doc->blockCount(), 7);
    EXPECT_EQ(coloursOf(doc->findBlockByNumber(0)), std::vector<Rgb>(5, kListingRed));
    EXPECT_EQ(coloursOf(doc->findBlockByNumber(2)), (std::vector<Rgb>{kListingGreen, kListingBlue}));
    EXPECT_EQ(coloursOf(doc->findBlockByNumber(3)), std::vector<Rgb>(2, kListingRed));
    EXPECT_EQ(coloursOf(doc->findBlockByNumber(5)), std::vector<Rgb>(2, kListingRed));
    EXPECT_EQ(coloursOf(doc->findBlockByNumber(6)), std::vector<Rgb>(1, kListingBlack));
    // characterCount counts the final paragraph separator, so one less is the position just after
    // the last visible character.
    EXPECT_EQ(view.textCursor().position(), doc->characterCount() - 1) << "the caret is at the end";
}

TEST(ProtocolResultView, AddsOnlyNewLinesAndRebuildsAfterClear)
{
    ResultDocument listing;
    ProtocolResultView view;
    view.showDocument(listing);
    EXPECT_TRUE(view.toPlainText().isEmpty());

    listing.appendLine(QStringLiteral("one"), kListingPurple);
    view.showDocument(listing);
    // The document pointer is kept so the next step can prove that growth appends to the same
    // QTextDocument instead of replacing it.
    const QTextDocument* shown = view.document();
    listing.appendLine(QStringLiteral("two"), kListingBrown);
    view.showDocument(listing);
    EXPECT_EQ(view.document(), shown) << "a listing that grew is added to, not built again";
    EXPECT_EQ(view.toPlainText(), QStringLiteral("one\ntwo"));
    EXPECT_EQ(coloursOf(view.document()->findBlockByNumber(0)), std::vector<Rgb>(3, kListingPurple));
    EXPECT_EQ(coloursOf(view.document()->findBlockByNumber(1)), std::vector<Rgb>(3, kListingBrown));

    // clear changes the listing's generation, so the view must drop "one" and "two" instead of
    // appending "three" after them.
    listing.clear();
    listing.appendLine(QStringLiteral("three"));
    view.showDocument(listing);
    EXPECT_EQ(view.toPlainText(), QStringLiteral("three"));

    listing.clear();
    // An empty listing after a clear must also empty the view rather than keep the earlier text.
    view.showDocument(listing);
    EXPECT_TRUE(view.toPlainText().isEmpty());
}

} // namespace
} // namespace seiran::app

int main(int argc, char* argv[])
{
    // The offscreen platform is set only when none is given, so the widget tests run without a
    // display while an explicit choice is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication must exist before the tests create any widget; being built first, it also takes
    // its own options out of argv before gtest parses the rest.
    QApplication application(argc, argv);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
