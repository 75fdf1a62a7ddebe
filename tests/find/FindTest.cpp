/*
 * Tests the find dialog's OK and NEXT actions on one capture built two ways, as bit planes and as
 * compressed record lists, and expects the same hits from both. The fixture rebuilds the page
 * before each case. The free builder functions fill a FindSettings for one search kind. Each test
 * then calls FindOk, which stores the settings in state.find[0], and FindNext, which reuses them.
 * The checks cover hit samples, the moves of cursors A and B, the scroll position, log lines and
 * error dialogs. The time-text and channel-range parsers and the decoded-text search over
 * annotation rows are also checked.
 */
#include "CursorFixture.h"

#include "annotation/Annotations.h"
#include "capture/Compare.h"
#include "find/Find.h"
#include "render/Navigation.h"

#include <optional>
#include <vector>

namespace seiran::test {
namespace {

using Kind = RecordingFrontEnd::EventKind;

// A capture of 1000 samples of 8 channels at 10 nS, the same on both kinds of page: the value A5
// on channels 7-0 at samples 200-209 and 600-604, 0 elsewhere. The compare errors (or the
// reference's differences on compressed pages) are at samples 300-302 and 800.
class FindFixture : public CursorFixture {
protected:
    // Frees the compare lists that makePage(true) fills through CompareListOf(state, 0).
    ~FindFixture() override { ReleaseCompareLists(state); }

    // Every call builds a fresh page, so a loop can call it once per case and start from the same
    // cursors and data each time.
    void makePage(bool compressed)
    {
        if (compressed) {
            // Runs of {value, length}: 200 + 10 + 390 + 5 + 395 = 1000 samples, which puts A5 at
            // 200-209 and 600-604, as on the bit-plane page.
            makeRecordPage(8, {{0, 200}, {0xA5, 10}, {0, 390}, {0xA5, 5}, {0, 395}});
            // The reference differs on channel 3 at 300-302 and 800; the page shows the compare view.
            FillRuns(page().referenceList, {{0, 200}, {0xA5, 10}, {0, 90}, {8, 3}, {0, 297}, {0xA5, 5}, {0, 195}, {8, 1}, {0, 199}});
            page().refRecCount = 9;
            page().refSampleCount = 1000;
            page().refTriggerSample = 0;
            // The display and reference records are merged into the compare list before the result
            // is flagged and the compare view loaded; the compare search reads that view.
            MergeRecordLists(page().displayRecords(), page().referenceRecords(), CompareListOf(state, 0));
            page().hasCompareResult = true;
            LoadCompareView(state, 0, page(), false);
        } else {
            makePlanePage(8, 1000);
            // The error planes are cleared after allocation so that only the bits set below count
            // as compare errors.
            page().compareErrorBits.allocate();
            page().compareErrorBits.clear();
            // A5 is binary 1010 0101, so channels 0, 2, 5 and 7 are high over 200-209 and 600-604.
            for (int n : {200, 600})
                for (int k = 0; k < (n == 200 ? 10 : 5); ++k)
                    for (int c : {0, 2, 5, 7})
                        page().sampleBits.set(c, n + k, true);
            for (int n : {300, 301, 302})
                page().compareErrorBits.set(3, n, true);
            // The error at 800 sits on channel 6 here but on channel 3 on compressed pages; only
            // its sample is checked.
            page().compareErrorBits.set(6, 800, true);
        }
        // 10 μS over 1000 samples is 10 nS a sample, so a time text of 2.5 becomes sample 250 and
        // 4 becomes 400.
        page().measureTimeText = QStringLiteral("10μS");
        page().runModeText = QStringLiteral("波形比較");
        // Clearing the log here lets the tests expect an empty log or exactly one message from the
        // search under test.
        state.log.clear();
    }

    // Both always act on page 0; find() reads the settings OK stored, which NEXT goes on from.
    FindResult ok(FindSettings dialog) { return FindOk(state, 0, dialog); }
    FindResult next() { return FindNext(state, 0); }
    const FindSettings& find() { return state.find[0]; }
};

// The start time defaults to "0", so a value search starts at the first sample unless a case says
// otherwise.
FindSettings valueSearch(const QString& range, const QString& value, const QString& after = QStringLiteral("0"))
{
    FindSettings s;
    s.FindKind = SearchKind::Value;
    s.FindChannelText = range;
    s.FindValueText = value;
    s.FindAfterText = after;
    return s;
}

FindSettings cursorJump(const QString& letter)
{
    FindSettings s;
    s.FindKind = SearchKind::Cursor;
    s.FindCursorText = letter;
    return s;
}

FindSettings timeJump(const QString& time)
{
    FindSettings s;
    s.FindKind = SearchKind::Time;
    s.FindTimeText = time;
    return s;
}

// A compare-error search takes only its own start time, in FindCompareAfterText.
FindSettings compareSearch(const QString& after = QStringLiteral("0"))
{
    FindSettings s;
    s.FindKind = SearchKind::CompareError;
    s.FindCompareAfterText = after;
    return s;
}

TEST_F(FindFixture, EveryKindOnBothPageKindsHitsThenNextsThenFindsNothing)
{
    struct Case {
        const char* name;
        FindSettings dialog;
        // OK, then two NEXT presses: the sample of each hit, nullopt for none.
        std::vector<std::optional<int>> hits;
    };
    const std::vector<Case> cases{
        {"cursor", cursorJump("B"), {100, 300, 400}},
        {"cursor D wraps to A", cursorJump("D"), {400, 0, 100}},
        {"cursor other text counts as D", cursorJump("x"), {400, 0, 100}},
        // 2.5 μS of 10 μS over 1000 samples; NEXT does not search for a time.
        {"time", timeJump("2.5"), {250, std::nullopt, std::nullopt}},
        {"value", valueSearch("7-0", "A5"), {200, 600, std::nullopt}},
        {"value in lower case", valueSearch("7-0", "a5"), {200, 600, std::nullopt}},
        {"value on a narrower range", valueSearch("3-0", "5"), {200, 600, std::nullopt}},
        {"value zero after the first run", valueSearch("7-0", "0"), {0, 210, 605}},
        {"value not there", valueSearch("7-0", "A4"), {std::nullopt, std::nullopt, std::nullopt}},
        {"compare error", compareSearch(), {300, 800, std::nullopt}},
    };
    // Each case runs once per page kind with a freshly built page, so cursor moves from one case
    // do not leak into the next.
    for (const bool compressed : {false, true}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (compressed ? " (compressed)" : " (bit planes)"));
            makePage(compressed);
            // Kept to check that cursor B does not move when no press found anything.
            const std::int32_t cursorBBefore = page().cursorB;
            std::optional<int> last;
            for (std::size_t i = 0; i < c.hits.size(); ++i) {
                // The first press is OK with the case's dialog; every later press is NEXT on the
                // stored settings.
                const FindResult r = i == 0 ? ok(c.dialog) : next();
                EXPECT_FALSE(r.refused) << i;
                // An ASSERT, because a hit mismatch makes the sample comparison below meaningless.
                ASSERT_EQ(r.hit, c.hits[i].has_value()) << i;
                if (r.hit) {
                    EXPECT_EQ(r.sample, *c.hits[i]) << i;
                    last = *c.hits[i];
                }
            }
            // The searches move cursor B, the time jump cursor A on compressed pages only; with
            // nothing found cursor B stays where it was.
            if (c.dialog.FindKind == SearchKind::Value || c.dialog.FindKind == SearchKind::CompareError) {
                EXPECT_EQ(page().cursorB, last.value_or(cursorBBefore));
            }
            if (c.dialog.FindKind == SearchKind::Time) {
                EXPECT_EQ(page().cursorA, compressed ? 250 : 0);
            }
            if (c.dialog.FindKind == SearchKind::Value) {
                // For value searches cursorBBold follows only the last press: true after a final
                // hit, false after a final miss.
                EXPECT_EQ(find().cursorBBold, c.hits.back().has_value());
            }
            // No search here may log a message or open an error dialog, not even one that finds
            // nothing.
            EXPECT_TRUE(state.log.lines().isEmpty()) << state.log.lines().join(u'\n').toStdString();
            EXPECT_EQ(frontEnd.count(Kind::ShowError), 0);
        }
    }
}

TEST_F(FindFixture, ValueSearchOnBitPlanesAlwaysStartsAtTheFirstSample)
{
    makePage(false);
    // The start time shows "最初" there and is not used.
    const FindResult r = ok(valueSearch("7-0", "A5", QStringLiteral("最初")));
    EXPECT_TRUE(r.hit);
    EXPECT_EQ(r.sample, 200);
}

TEST_F(FindFixture, CompressedSearchesStartAtTheRecordOfTheStartTime)
{
    makePage(true);
    // 4 μS is sample 400: the first A5 run lies before it.
    EXPECT_EQ(ok(valueSearch("7-0", "A5", QStringLiteral("4"))).sample, 600);
    EXPECT_EQ(ok(compareSearch(QStringLiteral("4"))).sample, 800);
    // A start time inside a run finds that run (the record holding the time).
    EXPECT_EQ(ok(valueSearch("7-0", "A5", QStringLiteral("2.05"))).sample, 200);
}

TEST_F(FindFixture, ValueAtTheVeryLastSampleOfAFull64ChannelPage)
{
    // 0x8000000000000001 sets only channels 63 and 0, which are the two bits set at the last
    // sample.
    makePlanePage(64, kMaxSamples);
    page().measureTimeText = QStringLiteral("2.62144mS");
    for (int c : {0, 63})
        page().sampleBits.set(c, kMaxSamples - 1, true);
    const FindResult r = ok(valueSearch("63-0", "8000000000000001"));
    ASSERT_TRUE(r.hit);
    EXPECT_EQ(r.sample, kMaxSamples - 1);
    EXPECT_EQ(page().cursorB, kMaxSamples - 1);
    // The run reaches the end: NEXT finds nothing, rather than the same sample again.
    EXPECT_FALSE(next().hit);
    EXPECT_EQ(page().cursorB, kMaxSamples - 1);

    // The same on a compressed page whose last record holds the value.
    makeRecordPage(64, {{0, 1000}, {0x8000000000000001ULL, 1}});
    page().measureTimeText = QStringLiteral("10.01μS");
    const FindResult rc = ok(valueSearch("63-0", "8000000000000001"));
    ASSERT_TRUE(rc.hit);
    EXPECT_EQ(rc.sample, 1000);
    EXPECT_FALSE(next().hit);
}

TEST_F(FindFixture, TimeOutsideTheCaptureStaysOnIt)
{
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed ? "compressed" : "bit planes");
        makePage(compressed);
        page().cursorA = 50;
        // Before the start: sample 0; after the end: the last cursor place (one past the last sample).
        EXPECT_EQ(ok(timeJump("-5")).sample, 0);
        EXPECT_EQ(page().cursorA, compressed ? 0 : 50);
        // +99 μS is sample 9900, clamped to 1000, the cursor place one past the last sample.
        EXPECT_EQ(ok(timeJump("+99")).sample, 1000);
        EXPECT_EQ(page().cursorA, compressed ? 1000 : 50);
    }
}

TEST_F(FindFixture, TimeJumpIsMeasuredFromTheTrigger)
{
    makePage(true);
    // -2 μS is -200 samples from the trigger at 500, so 300.
    page().recTriggerSample = 500;
    EXPECT_EQ(ok(timeJump("-2")).sample, 300);
    EXPECT_EQ(page().cursorA, 300);
}

TEST_F(FindFixture, RefusalsLogTheirMessageAndChangeNothing)
{
    struct Case {
        bool compressed;
        FindSettings dialog;
        QString message;
        bool noData = false;
    };
    // %1 is filled with the channel text as typed.
    const QString tooLong = QStringLiteral("探す値がCH[%1]に比べて長過ぎます。");
    const std::vector<Case> cases{
        {false, valueSearch("7-0", "A5"), "波形がありません。", true},
        {true, valueSearch("7-0", "A5", ""), "時間指定欄が空白です。"},
        {false, valueSearch("7-0", "A5", ""), "時間指定欄が空白です。"},
        {true, valueSearch("7-0", "A5", "1e3"), "時間指定欄には数字(半角)を入れてください。"},
        {true, valueSearch("7-0", "A5", "-"), "時間指定欄には数字(半角)を入れてください。"},
        {false, valueSearch("8-0", "A5"), "チャンネル指定欄に正しい値を入れてください。"},
        {false, valueSearch("7_0", "A5"), "チャンネル指定欄に正しい値を入れてください。"},
        {false, valueSearch("-0", "A5"), "チャンネル指定欄に正しい値を入れてください。"},
        {false, valueSearch("7-", "A5"), "チャンネル指定欄に正しい値を入れてください。"},
        {false, valueSearch("7-0", ""), "値指定欄が空白です。"},
        {false, valueSearch("7-0", "G5"), "値指定欄に16進数を入れてください。"},
        {false, valueSearch("7-0", "$A5"), "値指定欄に16進数を入れてください。"},
        // Three digits on eight channels allow two; 0-7 allows none (−7 / 4 truncates to −1).
        {false, valueSearch("7-0", "ABC"), tooLong.arg("7-0")},
        {false, valueSearch("0-7", "A"), tooLong.arg("0-7")},
        {true, compareSearch(""), "時間指定欄が空白です。"},
        {true, compareSearch("x1"), "時間指定欄には数字(半角)を入れてください。"},
        {false, timeJump(""), "時間指定欄が空白です。"},
        {true, timeJump("1μS"), "時間指定欄には数字(半角)を入れてください。"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message.toStdString() + " " + c.dialog.FindChannelText.toStdString());
        makePage(c.compressed);
        // hasData is cleared only for the case flagged noData; every other refusal comes from
        // checking the dialog's fields.
        page().hasData = !c.noData;
        const std::int32_t cursorA = page().cursorA;
        const std::int32_t cursorB = page().cursorB;
        const std::int32_t scroll = page().scrollPosition;
        const FindResult r = ok(c.dialog);
        EXPECT_TRUE(r.refused);
        EXPECT_FALSE(r.hit);
        // Exactly one line: a refusal stops at its first failed check.
        EXPECT_EQ(state.log.lines(), QStringList{c.message});
        EXPECT_EQ(page().cursorA, cursorA);
        EXPECT_EQ(page().cursorB, cursorB);
        EXPECT_EQ(page().scrollPosition, scroll);
    }
}

TEST_F(FindFixture, CompareSearchWithoutACompareResult)
{
    makePage(true);
    page().hasCompareResult = false;
    // Without a compare result the search is refused with the same message as a page without data.
    EXPECT_TRUE(ok(compareSearch()).refused);
    EXPECT_EQ(state.log.lastLine(), QStringLiteral("波形がありません。"));
}

TEST_F(FindFixture, NextRepeatsTheChecksAndFailsLikeOk)
{
    makePage(false);
    EXPECT_TRUE(ok(valueSearch("7-0", "A5")).hit);
    // NEXT checks the page again instead of trusting the earlier OK, so a refusal leaves cursor B
    // on the last hit.
    page().hasData = false;
    EXPECT_TRUE(next().refused);
    EXPECT_EQ(state.log.lastLine(), QStringLiteral("波形がありません。"));
    EXPECT_EQ(page().cursorB, 200);
}

TEST_F(FindFixture, ATimeThatIsNoNumberStopsWithTheConversionError)
{
    makePage(true);
    page().cursorA = 50;
    // "1..2" passes the character check (see IsTimeNumber below) but fails conversion, which goes
    // to an error dialog rather than the log.
    EXPECT_TRUE(ok(timeJump("1..2")).refused);
    EXPECT_EQ(frontEnd.count(Kind::ShowError), 1);
    EXPECT_EQ(page().cursorA, 50);
}

TEST_F(FindFixture, HitsCentreTheViewWhenItScrolls)
{
    // 100000 samples in 1 mS at zoom 4; after layOut the view holds less than the capture, so a
    // hit at 90000 has to scroll it.
    makePlanePage(8, 100000);
    page().measureTimeText = QStringLiteral("1mS");
    page().zoomFactor = 4.0;
    layOut();
    for (int c : {0, 2, 5, 7})
        page().sampleBits.set(c, 90000, true);
    ASSERT_TRUE(ok(valueSearch("7-0", "A5")).hit);
    EXPECT_GT(page().scrollPosition, 0);
    EXPECT_TRUE(SampleInView(page(), view(), 90000));
    EXPECT_GT(frontEnd.redrawCount(0), 0);
}

TEST(FindTexts, IsTimeNumberAndParseChannelRange)
{
    EXPECT_TRUE(IsTimeNumber("12.5"));
    EXPECT_TRUE(IsTimeNumber("-3"));
    EXPECT_TRUE(IsTimeNumber("+.5"));
    EXPECT_TRUE(IsTimeNumber("1.2.3")); // characters only; the number itself is read later
    EXPECT_FALSE(IsTimeNumber(""));
    EXPECT_FALSE(IsTimeNumber("-."));
    EXPECT_FALSE(IsTimeNumber("1e3"));
    EXPECT_FALSE(IsTimeNumber("1 "));
    EXPECT_FALSE(IsTimeNumber("１"));

    // A side that is missing or not a number comes back as -1, and text without a dash gives -1
    // for both sides.
    EXPECT_EQ(ParseChannelRange("7-0"), std::make_pair(7, 0));
    EXPECT_EQ(ParseChannelRange("0-15"), std::make_pair(0, 15));
    EXPECT_EQ(ParseChannelRange("7"), std::make_pair(-1, -1));
    EXPECT_EQ(ParseChannelRange("-3"), std::make_pair(-1, 3));
    EXPECT_EQ(ParseChannelRange("a-3"), std::make_pair(-1, 3));
    EXPECT_EQ(ParseChannelRange("3-"), std::make_pair(3, -1));
}

// The decoded-text search: the units of the page's annotation rows in the order of their start
// (across rows), case ignored; a hit puts cursors A and B on the unit's ends and NEXT goes on
// after it; refused without units or without a text, with its message.
TEST_F(FindFixture, DecodedTextFindsUnitsInTheOrderOfTheirStartAcrossRows)
{
    for (const bool compressed : {false, true}) {
        SCOPED_TRACE(compressed);
        makePage(compressed);
        page().runModeText = QStringLiteral("シングル");
        FindSettings search;
        search.FindKind = SearchKind::DecodedText;
        search.FindDecodedText = QStringLiteral("ack");
        // With no annotation set the search is refused with kNoDecodedUnits, before its text is
        // looked at.
        page().annotations.reset();
        EXPECT_TRUE(ok(search).refused);
        EXPECT_EQ(state.log.lastLine(), kNoDecodedUnits);

        auto set = std::make_shared<AnnotationSet>();
        set->rows.resize(2);
        set->rows[0].decoder = QStringLiteral("i2c");
        set->rows[1].decoder = QStringLiteral("I2C.ptc");
        // last is inclusive: a unit over 400-449 puts cursor A at 400 and cursor B one past it, at
        // 450.
        const auto add = [&](int row, std::int64_t first, std::int64_t last, const char* text) {
            set->rows[std::size_t(row)].add(Annotation{first, last, 0, QString::fromUtf8(text), {}, AnnotationColour(0)});
        };
        // Units are added out of start order and split across two rows; the hits below depend on
        // the search ordering them by start after finish().
        add(0, 700, 709, "NACK");
        add(0, 100, 119, "Address write: 50");
        add(1, 400, 449, "ACK");
        add(0, 300, 309, "Data write: 10");
        set->finish();
        page().annotations = set;
        // "ack" matches "ACK" at 400 and "NACK" at 700, case ignored; ACK comes first although it
        // was added later and on the other row.
        const std::pair<std::int64_t, std::int64_t> hits[] = {{400, 450}, {700, 710}};
        FindResult r = ok(search);
        for (const auto& [a, b] : hits) {
            ASSERT_TRUE(r.hit) << a;
            EXPECT_EQ(r.sample, a);
            EXPECT_EQ(page().cursorA, a);
            EXPECT_EQ(page().cursorB, b);
            r = next();
        }
        EXPECT_FALSE(r.hit);
        EXPECT_FALSE(r.refused);
        // A NEXT that finds nothing is not a refusal and leaves the cursors on the last hit.
        EXPECT_EQ(page().cursorA, 700) << "nothing more found: the cursors stay";
        // OK starts from the first unit again.
        search.FindDecodedText = QStringLiteral("WRITE");
        // A new OK starts again from the first unit: "WRITE" matches the units at 100 and 300.
        EXPECT_EQ(ok(search).sample, 100);
        EXPECT_EQ(next().sample, 300);
        search.FindDecodedText.clear();
        state.log.clear();
        // An empty search text is refused with kDecodedTextEmpty as the only log line, and the
        // cursors stay on the 300 hit.
        EXPECT_TRUE(ok(search).refused);
        EXPECT_EQ(state.log.lines(), QStringList{kDecodedTextEmpty});
        EXPECT_EQ(page().cursorA, 300);
        page().annotations.reset();
    }
}

} // namespace
} // namespace seiran::test
