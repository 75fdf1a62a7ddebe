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

// A range that lies off the page (a file from a wider page, or by hand) opens brought onto it: the
// MSB lowered to the page's last channel, the LSB raised to the origin, a negative LSB included;
// -1 (a side that was no number) stays as it is. Every layout: an older positional file, the
// bit-plane and the record layouts this program writes.
TEST(StateRangeFile, RangesOffThePageAreBroughtOntoItInEveryLayout)
{
    struct Layout {
        const char* name;
        bool compressed;
        const char* olderFile; // nullptr: saved by this program
    };
    struct Values {
        const char* msb;
        const char* lsb;
        int wantMsb; // with origin 0; origin 1 adds 1 to a clamped side
        int wantLsb;
        bool msbClamped;
        bool lsbClamped;
    };
    const Layout layouts[] = {{"(Ver 3.4)", false, "v34.ana"}, {"(Ver 5.0)", false, nullptr}, {"(Ver 5.4)", true, nullptr}};
    const Values values[] = {{"40", "-5", 15, 0, true, true},  {"-1", "-1", -1, -1, false, false},
                             {"99", "-1", 15, -1, true, false}, {"-1", "-2147483648", -1, 0, false, true},
                             {"12", "3", 12, 3, false, false}};
    for (const Layout& layout : layouts) {
        for (const int origin : {0, 1}) {
            for (const Values& v : values) {
                SCOPED_TRACE(std::string(layout.name) + " origin " + std::to_string(origin) + " MSB " + v.msb + " LSB " + v.lsb);
                FilesFixture f;
                f.state.settings.channelOrigin = origin;
                QString file;
                if (layout.olderFile) {
                    file = sourcefolders::file(sourcefolders::olderAnalyzerFiles, layout.olderFile);
                } else {
                    f.setPage(0, 8, 16, 1024, layout.compressed);
                    file = f.path(QStringLiteral("saved.ana"));
                    ASSERT_TRUE(SaveDataFile(f.state, 0, file));
                }
                QStringList lines = readCp932Lines(file).lines;
                ASSERT_EQ(lines.value(1), QString::fromLatin1(layout.name));
                const qsizetype msbLine = layout.compressed ? lines.indexOf(QStringLiteral("(ステート表示 チャンネルのMSB)")) + 1 : 25;
                const qsizetype lsbLine = layout.compressed ? lines.indexOf(QStringLiteral("(ステート表示 チャンネルのLSB)")) + 1 : 27;
                lines[msbLine] = QString::fromLatin1(v.msb);
                lines[lsbLine] = QString::fromLatin1(v.lsb);
                const QString edited = f.path(QStringLiteral("edited.ana"));
                ASSERT_TRUE(writeCp932Lines(edited, lines).ok());

                PageState& q = f.setPage(1, 9, 16, 1024, layout.compressed);
                ASSERT_TRUE(OpenDataFile(f.state, 1, edited)) << f.log().join(u'\n').toStdString();
                EXPECT_EQ(q.stateMsb, v.wantMsb + (v.msbClamped ? origin : 0));
                EXPECT_EQ(q.stateLsb, v.wantLsb + (v.lsbClamped ? origin : 0));
            }
        }
    }
}
