// The self-test's comparison of a page with its reference, on hand-made planes and record lists:
// which difference is reported first, the marks it leaves, and the lines of a compressed page.

#include "SelfTestRig.h"

#include "loopback/TestCompare.h"
#include "view/TimeText.h"

#include <gtest/gtest.h>

using namespace seiran;
using namespace seiran::looptest;

namespace {

// Page 1 of the loop-back mode with reference = samples = a fixed pattern.
struct PlanesFixture {
    PlanesFixture()
    {
        PageState& p = page();
        for (int c = 0; c < p.channelCount; ++c)
            for (int j = 0; j < p.dataCount; ++j)
                p.sampleBits.set(c, j, (j / (c + 3)) % 2 == 1);
        p.referenceBits.copyFrom(p.sampleBits, p.channelCount, p.dataCount);
        p.compareErrorBits.clear(p.channelCount, p.dataCount);
        p.triggerPosition = 100;
    }
    PageState& page() { return rig.page(kTestComparePage); }
    void flip(int c, int j) { page().sampleBits.set(c, j, !page().sampleBits.level(c, j)); }
    QString lineAt(int j, int channelFrom1)
    {
        const QString entry = rig.state.intervalText(kTestComparePage);
        return QStringLiteral("波形比較エラー 時刻=") + FormatTimeText(entry, double(j - 100) * ParseTimeText(entry))
            + QStringLiteral(" CH=") + QString::number(channelFrom1);
    }
    SelfTestRig rig;
};

} // namespace

TEST(TestCompare, EqualPlanesPassAndLogNothing)
{
    PlanesFixture f;
    const qsizetype before = f.rig.log().size();
    EXPECT_TRUE(CompareTestPlanes(f.rig.state, kTestComparePage));
    EXPECT_EQ(f.rig.log().size(), before);
}

TEST(TestCompare, EarliestSampleFirstThenLowestChannel)
{
    PlanesFixture f;
    ASSERT_GE(f.page().channelCount, 16);
    f.flip(2, 5000);  // a later sample on a lower channel
    f.flip(12, 70);   // the earliest, before the trigger
    f.flip(7, 70);    // the same sample, lower channel: named
    f.flip(15, 31999); // the last sample compared
    f.flip(1, 32000);  // not compared
    EXPECT_FALSE(CompareTestPlanes(f.rig.state, kTestComparePage));
    EXPECT_EQ(f.rig.log().last(), f.lineAt(70, 8));

    const BitPlanes& marks = f.page().compareErrorBits;
    EXPECT_TRUE(marks.level(2, 5000));
    EXPECT_TRUE(marks.level(12, 70));
    EXPECT_TRUE(marks.level(7, 70));
    EXPECT_TRUE(marks.level(15, 31999));
    EXPECT_FALSE(marks.level(1, 32000)) << "beyond the compared samples";
    EXPECT_FALSE(marks.level(7, 71));
    EXPECT_FALSE(marks.level(12, 69));
}

TEST(TestCompare, MarksOfAnEarlierCompareAreClearedWhereSamplesNowAgree)
{
    PlanesFixture f;
    f.flip(4, 300);
    EXPECT_FALSE(CompareTestPlanes(f.rig.state, kTestComparePage));
    f.flip(4, 300);
    EXPECT_TRUE(CompareTestPlanes(f.rig.state, kTestComparePage));
    EXPECT_FALSE(f.page().compareErrorBits.level(4, 300));
}

TEST(TestCompare, CompressedPageReportsRecordValuesRunsAndTriggers)
{
    SelfTestRig rig(inMode(11, QStringLiteral("圧縮 100MHz 16ch 256Kbit")));
    const int page = kTestCapturePage; // the compressed analyzer of this mode
    PageState& p = rig.page(page);
    ASSERT_TRUE(p.compressed);
    // Five records each; the fourth differs in its value (low 16 bits shown) and run.
    const std::uint64_t values[] = {0x0001, 0x0003, 0x12AB, 0x10000, 0x0000};
    std::int32_t start = 0;
    for (int i = 0; i < 5; ++i) {
        p.displayList.set(i, values[i], 10, start);
        p.referenceList.set(i, i == 3 ? 0x0F0F : values[i], i == 3 ? 12 : 10, start);
        start += 10;
    }
    p.displayList.setEnd(5, start);
    p.referenceList.setEnd(5, start);
    p.recCount = p.refRecCount = 5;
    p.sampleCount = p.refSampleCount = start;
    p.recTriggerSample = 20;
    p.refTriggerSample = 20;
    EXPECT_FALSE(CompareTestCapture(rig.state, page));
    const QString entry = rig.state.intervalText(page);
    const QStringList log = rig.log();
    ASSERT_GE(log.size(), 3);
    EXPECT_EQ(log[log.size() - 3], QStringLiteral("波形比較エラー 時刻=") + FormatTimeText(entry, 10 * ParseTimeText(entry)));
    EXPECT_EQ(log[log.size() - 2], QStringLiteral("DataArrayC=0000 RefDataArrayC=0F0F RunLen=10 RefRunLen=12"));
    EXPECT_EQ(log[log.size() - 1], QStringLiteral("TrgPos=20 RefTrgPos=20"));

    // Equal lists pass; a reference one record longer does not.
    p.referenceList.set(3, values[3], 10, 30);
    EXPECT_TRUE(CompareTestRecords(rig.state, page));
    p.referenceList.set(5, 0x5, 4, 50);
    p.referenceList.setEnd(6, 54);
    p.refRecCount = 6;
    EXPECT_FALSE(CompareTestRecords(rig.state, page));
    EXPECT_EQ(rig.log().value(rig.log().size() - 2), QStringLiteral("DataArrayC=0000 RefDataArrayC=0005 RunLen=0 RefRunLen=4"));
}
