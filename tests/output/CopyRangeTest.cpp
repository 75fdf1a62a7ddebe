// The range and size checks of the waveform copy, with the messages they log.

#include "../render/RenderFixtures.h"

#include "output/CopyRange.h"

#include <gtest/gtest.h>

namespace seiran {
namespace {

using namespace test;

// Builds settings whose three size texts are the given UTF-8 strings while every other field keeps
// its default, so each case varies only what CheckCopySizes reads.
CopySettings sizes(const char* pen, const char* spacing, const char* height)
{
    CopySettings s;
    s.copyPenWidthText = QString::fromUtf8(pen);
    s.copyRowSpacingText = QString::fromUtf8(spacing);
    s.copyTextHeightText = QString::fromUtf8(height);
    return s;
}

// A default-constructed CopySettings holds the dialog's starting values. ResetCopySettings then
// returns a page's stored settings to exactly those values.
TEST(CopyRange, DefaultsOfTheDialog)
{
    const CopySettings s;
    EXPECT_EQ(s.copyRange, 1);
    EXPECT_EQ(s.copyFromText, QStringLiteral("0"));
    EXPECT_EQ(s.copyToText, QStringLiteral("10"));
    EXPECT_EQ(s.copyPenWidthText, QStringLiteral("0.3"));
    EXPECT_EQ(s.copyRowSpacingText, QStringLiteral("7"));
    EXPECT_EQ(s.copyTextHeightText, QStringLiteral("4"));
    EXPECT_EQ(s.copyPaperText, QStringLiteral("A4横"));
    EXPECT_EQ(s.copyAddConditions, 1);
    EXPECT_EQ(s.copySaveToFile, 0);
    // Reset brings changed settings back.
    auto page = MakePlanePage(2, 10);
    // Changing only the paper makes the page's settings differ from the defaults, so the equality
    // after the reset shows that the reset took effect.
    CopySettingsOf(*page).copyPaperText = QStringLiteral("A3横");
    ResetCopySettings(*page);
    EXPECT_EQ(CopySettingsOf(*page), CopySettings{});
}

// The accepted bounds seen here are pen 0.1 to 1, spacing 5 to 10 and height 3 to 5, and a value
// just outside any bound is refused. Pen is checked before spacing and spacing before height, so
// when all three are blank or all three are out of range, only the pen message comes back.
TEST(CopyRange, SizeChecksInOrder)
{
    const struct {
        const char* pen;
        const char* spacing;
        const char* height;
        const char* message;
    } cases[] = {
        {"0.1", "5", "3", ""},
        {"1", "10", "5", ""},
        {"0.05", "7", "4", "線幅の範囲を超えています。"},
        {"0.3", "11", "4", "行間隔の範囲を超えています。"},
        {"0.3", "7", "6", "文字高さの範囲を超えています。"},
        {"", "", "", "線幅が空白です。"},
        {"0.3", "x", "4", "行間隔には数字(半角)を入れてください。"},
        {"0.3", "7", "", "文字高さが空白です。"},
        {"2", "11", "6", "線幅の範囲を超えています。"}, // the first refusal wins
    };
    for (const auto& c : cases) {
        const CopySizes s = CheckCopySizes(sizes(c.pen, c.spacing, c.height));
        EXPECT_EQ(s.error, QString::fromUtf8(c.message)) << c.pen << " " << c.spacing << " " << c.height;
    }
    // Valid texts come back as numbers with an empty error; the cases above check only the
    // message.
    const CopySizes ok = CheckCopySizes(sizes("0.3", "7", "4"));
    EXPECT_DOUBLE_EQ(ok.penWidth, 0.3);
    EXPECT_DOUBLE_EQ(ok.rowSpacing, 7);
    EXPECT_DOUBLE_EQ(ok.textHeight, 4);
}

TEST(CopyRange, BitPlaneTimeRange)
{
    // 100 samples at 10 nS, trigger at index 50; times typed in nS.
    auto page = MakePlanePage(2, 100);
    // With the trigger at index 50, a time t in nS maps to 50 + t / 10. So -100 gives 40, reported
    // as from 41, and 200 gives to 70. -510 lands at -1 and is too small. 100 to 110 gives 61 and
    // 61, so the end must exceed the start by at least one interval.
    page->triggerPosition = 50;
    PageView view;
    CopySettings s;
    // Range kind 2 makes the from and to texts count as times; the default kind 1 gives the screen
    // range instead, as the compressed test shows.
    s.copyRange = 2;
    const struct {
        const char* from;
        const char* to;
        int first;
        int last;
        const char* message;
    } cases[] = {
        {"-100", "200", 41, 70, ""},
        {"-500", "490", 1, 99, ""},
        {"-510", "0", 0, 0, "指定の時間が小さ過ぎます。"},
        {"0", "510", 0, 0, "指定の時間が大き過ぎます。"},
        {"100", "100", 0, 0, "右の欄の時間を左より大きくしてください。"},
        {"100", "110", 0, 0, "右の欄の時間を左より大きくしてください。"}, // one interval is not enough
        {"100", "120", 61, 62, ""},
        {"", "10", 0, 0, "時間指定欄が空白です。"},
        {"1a", "10", 0, 0, "時間指定欄には数字(半角)を入れてください。"},
    };
    for (const auto& c : cases) {
        s.copyFromText = QString::fromUtf8(c.from);
        s.copyToText = QString::fromUtf8(c.to);
        // The last two arguments are the sampling interval text and the measuring time text, and
        // the unit in each one takes part in the conversion.
        const CopyRange r = ComputeCopyRange(*page, view, CopyPageKind::BitPlanes, s, QStringLiteral("10nS"),
                                             QStringLiteral("1000nS"));
        EXPECT_EQ(r.error, QString::fromUtf8(c.message)) << c.from << " " << c.to;
        // Sample positions are compared only when the range was accepted; a refused range is
        // checked by its message alone.
        if (r.ok()) {
            EXPECT_EQ(r.from, c.first) << c.from;
            EXPECT_EQ(r.to, c.last) << c.to;
        }
    }
    // Times in μS against an interval in nS: the factor 1000.
    s.copyFromText = QStringLiteral("-0.1");
    // -0.1 μS and 0.2 μS are -100 nS and 200 nS, so the result matches the first case: 41 to 70.
    s.copyToText = QStringLiteral("0.2");
    const CopyRange r = ComputeCopyRange(*page, view, CopyPageKind::BitPlanes, s, QStringLiteral("10nS"), QStringLiteral("1μS"));
    EXPECT_EQ(r.from, 41);
    EXPECT_EQ(r.to, 70);
}

// A generator page of 256 cells playing 64 of them: its time range reaches the whole depth, the
// latest time the dialog shows (interval × depth), and not only the played cells.
TEST(CopyRange, GeneratorTimeRangeReachesTheDepth)
{
    auto page = MakePlanePage(2, 256);
    // Only 64 cells are played, yet the limit is the 256-cell depth: 2560 nS maps to cell 256, and
    // 2570 nS maps to 257, past the depth. A start of 0 nS maps to cell 1.
    page->GenDataCount = 64;
    PageView view;
    CopySettings s;
    s.copyRange = 2;
    const struct {
        const char* to;
        int last;
        const char* message;
    } cases[] = {
        {"640", 64, ""},
        {"650", 65, ""},   // past the played cells
        {"2560", 256, ""}, // the latest time shown
        {"2570", 0, "指定の時間が大き過ぎます。"},
    };
    for (const auto& c : cases) {
        s.copyFromText = QStringLiteral("0");
        s.copyToText = QString::fromUtf8(c.to);
        const CopyRange r = ComputeCopyRange(*page, view, CopyPageKind::Generator, s, QStringLiteral("10nS"),
                                             QStringLiteral("2560nS"));
        EXPECT_EQ(r.error, QString::fromUtf8(c.message)) << c.to;
        if (r.ok()) {
            EXPECT_EQ(r.from, 1) << c.to;
            EXPECT_EQ(r.to, c.last) << c.to;
        }
    }
}

TEST(CopyRange, CompressedScreenAndTime)
{
    // Three samples in all are too few for the screen range that the default settings select.
    auto page = MakeRecordPage(4, {{0, 2}, {1, 1}});
    PageView view;
    // With the whole data shown over a wave box 1000 wide, the screen range of the 1000-sample
    // page runs from 0 to 999.
    view.waveBoxWidth = 1000;
    CopySettings s;
    page->zoomCode = kWholeDataZoomCode;
    CopyRange r = ComputeCopyRange(*page, view, CopyPageKind::Compressed, s, QStringLiteral("10nS"), QStringLiteral("30nS"));
    EXPECT_EQ(r.error, QStringLiteral("時間範囲が狭すぎます。")); // 3 samples
    page = MakeRecordPage(4, {{0, 600}, {1, 400}});
    // The new page is a separate object, so the zoom code is set on it again.
    page->zoomCode = kWholeDataZoomCode;
    r = ComputeCopyRange(*page, view, CopyPageKind::Compressed, s, QStringLiteral("10nS"), QStringLiteral("10000nS"));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.from, 0);
    EXPECT_EQ(r.to, 999);
    // Time range: sample = trigger + t / M × sampleCount.
    s.copyRange = 2;
    // With a measuring time of 10000 nS over 1000 samples and the trigger at 0, 1000 nS maps to
    // 1000 / 10000 × 1000 = 100, and 5000 nS maps to 500.
    s.copyFromText = QStringLiteral("1000");
    s.copyToText = QStringLiteral("5000");
    r = ComputeCopyRange(*page, view, CopyPageKind::Compressed, s, QStringLiteral("10nS"), QStringLiteral("10000nS"));
    EXPECT_TRUE(r.ok());
    EXPECT_EQ(r.from, 100);
    EXPECT_EQ(r.to, 500);
    // 10000 nS maps to sample 1000, one past the last index 999, and is refused.
    s.copyToText = QStringLiteral("10000");
    r = ComputeCopyRange(*page, view, CopyPageKind::Compressed, s, QStringLiteral("10nS"), QStringLiteral("10000nS"));
    EXPECT_EQ(r.error, QStringLiteral("指定の時間が大き過ぎます。"));
}

} // namespace
} // namespace seiran
