/*
 * Checks the pattern generator. parsePatternSpec turns a comma-separated text into a spec.
 * applyPatternSpec writes that spec into a page's sample bits for a given number of cells, with
 * channels counted from a given origin. The row helper reads one channel back as 0/1 text so whole
 * rows can be compared.
 */
#include "GenerateCommand.h"

#include "view/PageState.h"

#include <gtest/gtest.h>

using namespace seiran;
using namespace seiran::cli;

namespace {

// The channel's levels over the first cells as 0/1 text.
QString row(const PageState& page, int channel, int cells)
{
    // Cell n becomes character n, so "0101" means cells 1 and 3 are high.
    QString text;
    for (int n = 0; n < cells; ++n)
        text += page.sampleBits.level(channel, n) ? QLatin1Char('1') : QLatin1Char('0');
    return text;
}

} // namespace

TEST(GeneratePattern, ItemsApplyInOrder)
{
    QString error;
    // Items apply left to right. "counter" writes a binary count across channels 0, 1 and 2.
    // "1=clock:2" then rewrites channel 1 with two-cell halves (0011…), and "3=100" repeats 1, 0,
    // 0 on channel 3 from cell 0.
    const auto spec = parsePatternSpec(QStringLiteral("counter, 1=clock:2,3=100"), &error);
    ASSERT_TRUE(spec) << error.toStdString();
    PageState page;
    page.channelCount = 8;
    // A bit set before the call checks that applying a spec clears the played cells of channels it
    // does not write.
    page.sampleBits.set(7, 3, true); // left over from before: cleared
    ASSERT_TRUE(applyPatternSpec(*spec, page, 10, 0, &error));
    EXPECT_EQ(row(page, 0, 10), QStringLiteral("0101010101"));
    EXPECT_EQ(row(page, 1, 10), QStringLiteral("0011001100"));
    EXPECT_EQ(row(page, 2, 10), QStringLiteral("0000111100"));
    EXPECT_EQ(row(page, 3, 10), QStringLiteral("1001001001"));
    EXPECT_EQ(row(page, 7, 10), QStringLiteral("0000000000"));
    EXPECT_FALSE(page.sampleBits.level(0, 10)) << "cells after the played ones are not written";

    // Channels are numbered from the origin; one the page does not have is refused.
    const auto other = parsePatternSpec(QStringLiteral("8=1"), &error);
    ASSERT_TRUE(other);
    // With origin 1, the item's channel 8 is page channel 7. With origin 0 the same item names
    // channel 8, past the page's 8 channels (0 to 7), so it is refused and the error text says so.
    EXPECT_TRUE(applyPatternSpec(*other, page, 4, 1, &error));
    EXPECT_EQ(row(page, 7, 4), QStringLiteral("1111"));
    EXPECT_FALSE(applyPatternSpec(*other, page, 4, 0, &error));
    EXPECT_EQ(error, QStringLiteral("the page has channels 0 to 7, not 8"));
}

TEST(GeneratePattern, MalformedSpecsAreRefused)
{
    // Every refused text must also leave a non-empty error, so a caller can always report why it
    // failed.
    for (const char* text : {"", "count", "1=", "1=012", "x=1", "1=clock:0", "1=clock:x", "-1=1", "1:01"}) {
        QString error;
        EXPECT_FALSE(parsePatternSpec(QString::fromUtf8(text), &error)) << text;
        EXPECT_FALSE(error.isEmpty()) << text;
    }
}
