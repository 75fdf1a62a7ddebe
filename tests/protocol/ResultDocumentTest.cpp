// The listing the decoders fill and the view shows.

#include "ListingPrinters.h"
#include "protocol/ResultDocument.h"

#include <gtest/gtest.h>

namespace seiran {
namespace {

TEST(ResultDocument, AppendsInOrderAndTellsViewsWhenLinesWereRemoved)
{
    ResultDocument doc;
    // Appending keeps the generation, while removing or clearing lines changes it; a view uses
    // this to tell growth from a rebuild.
    const auto g0 = doc.generation();
    doc.appendLine(QStringLiteral("a"));
    doc.appendLine(QStringLiteral("b"), kListingRed);
    std::vector<ResultLine> batch = {{QStringLiteral("c"), kListingBlue, {}}, {QStringLiteral("d"), kListingGreen, {}}};
    doc.appendLines(std::move(batch));
    EXPECT_EQ(doc.plainLines(), (QStringList{"a", "b", "c", "d"}));
    EXPECT_EQ(doc.line(1).colour, kListingRed);
    EXPECT_EQ(doc.line(3).colour, kListingGreen);
    EXPECT_EQ(doc.generation(), g0) << "appending keeps the generation: a view adds the new lines";

    // Removing the first three of four lines leaves only "d", and the generation changes.
    doc.removeFirstLines(3);
    EXPECT_EQ(doc.plainLines(), QStringList{"d"});
    const auto g1 = doc.generation();
    EXPECT_NE(g1, g0);
    // Asking to remove more lines than there are empties the document instead of failing.
    doc.removeFirstLines(5);
    EXPECT_TRUE(doc.isEmpty());

    doc.appendLine(QStringLiteral("x"));
    doc.clear();
    EXPECT_TRUE(doc.isEmpty());
    EXPECT_NE(doc.generation(), g1);

    std::vector<ResultLine> first = {{QStringLiteral("only"), kListingPurple, {}}};
    doc.appendLines(std::move(first)); // into an empty document
    EXPECT_EQ(doc.plainLines(), QStringList{"only"});
}

TEST(ResultDocument, ColourAtFollowsTheRuns)
{
    // Each run gives a start index and a colour. Before the first run the line colour applies, so
    // indices 0–1 are green, 2–3 red and 4–5 black.
    const ResultLine line{QStringLiteral("abcdef"), kListingGreen, {{2, kListingRed}, {4, kListingBlack}}};
    const std::vector<Rgb> expected = {kListingGreen, kListingGreen, kListingRed, kListingRed, kListingBlack, kListingBlack};
    for (qsizetype i = 0; i < 6; ++i)
        EXPECT_EQ(line.colourAt(i), expected[std::size_t(i)]) << i;
}

} // namespace
} // namespace seiran
