// Every state-display range the range cell can hold (numbers on the page, and -1 for a side that
// was no number) is saved and opens as it was, in both layouts the program writes; older layouts
// bring a range off the page back onto it.

#include "FilesFixture.h"
#include "cursor/StateDisplay.h"
#include "files/DataFile.h"

#include <gtest/gtest.h>

#include <random>

using namespace seiran;
using namespace seiran::filestest;

namespace {

// A text typed into the range cell: each side a channel number of the page or no number at all.
QString rangeText(std::mt19937& random, int channels, int origin)
{
    const auto side = [&] {
        static const char* const kNoNumber[] = {"", "x", " ", "a1", "1.5"};
        if (random() % 3 == 0)
            return QString::fromLatin1(kNoNumber[random() % 5]);
        return QString::number(origin + int(random() % unsigned(channels)));
    };
    if (random() % 10 == 0)
        return side(); // no "-": both sides become -1
    return side() + QLatin1Char('-') + side();
}

} // namespace

TEST(StateRangeFile, EveryRangeTheCellCanHoldOpensAsSaved)
{
    std::mt19937 random(20261213);
    for (const bool compressed : {false, true}) {
        for (const int origin : {0, 1}) {
            FilesFixture f;
            f.state.settings.channelOrigin = origin;
            for (int round = 0; round < 40; ++round) {
                const int channels = round % 2 ? 16 : 8;
                PageState& p = f.setPage(0, 8, channels, 1024, compressed);
                const QString text = round == 0 ? QStringLiteral("x") : rangeText(random, channels, origin);
                SCOPED_TRACE(QStringLiteral("%1 origin %2 range '%3'")
                                 .arg(compressed ? QStringLiteral("compressed") : QStringLiteral("bit planes"))
                                 .arg(origin)
                                 .arg(text)
                                 .toStdString());
                const StateRange range = ParseStateRange(text);
                p.stateMsb = range.msb;
                p.stateLsb = range.lsb;
                const QString name = f.path(QStringLiteral("range%1.ana").arg(round));
                ASSERT_TRUE(SaveDataFile(f.state, 0, name));

                PageState& q = f.setPage(1, 9, channels, 1024, compressed);
                f.state.log.clear();
                ASSERT_TRUE(OpenDataFile(f.state, 1, name)) << f.log().join(u'\n').toStdString();
                EXPECT_EQ(q.stateMsb, range.msb);
                EXPECT_EQ(q.stateLsb, range.lsb);
                EXPECT_EQ(StateRangeText(q), StateRangeText(p));
            }
        }
    }
}
