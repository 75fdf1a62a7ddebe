/*
 * Checks the command-line parsers against tables of input text and expected result. The parsers
 * cover sampling intervals matched against a fixed list, signed times in nanoseconds, trigger
 * positions mapped to the page's own words, and integers within inclusive bounds. Each row is one
 * case, and its text is streamed into the failure message so a failing row is named.
 */
#include "CliOptions.h"

#include <gtest/gtest.h>

using namespace seiran::cli;

namespace {

// findInterval returns an index into this list, so different spellings of one interval share an
// index: "1000ns", "1us" and "1µS" all give 7, the index of "1μS". A text with no match gives -1.
const QStringList kIntervals{"5nS", "10nS", "25nS", "50nS", "100nS", "250nS", "500nS", "1μS", "2.5μS", "5μS", "1mS", "1S"};

TEST(CliOptions, IntervalSpellings)
{
    struct Case {
        const char* text;
        int index;
    };
    // Units match in any letter case, with "u", "µ" or "μ" for micro and an optional space before
    // the unit. A bare number, an unknown unit, trailing text, a sign or an exponent is refused.
    const Case cases[] = {
        {"10nS", 1},     {"10ns", 1},    {"10NS", 1},   {"1μS", 7},     {"1us", 7},   {"1uS", 7},
        {"1µS", 7},      {"1µs", 7},     {"1000ns", 7}, {"2.5us", 8},   {"0.5us", 6}, {"1ms", 10},
        {"1s", 11},      {"1 us", 7},    {"3us", -1},   {"", -1},       {"us", -1},   {"1x", -1},
        {"-10ns", -1},   {"10", -1},     {"10nsx", -1}, {"1e3ns", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(findInterval(kIntervals, QString::fromUtf8(c.text)), c.index) << c.text;
}

TEST(CliOptions, SignedTimes)
{
    struct Case {
        const char* text;
        // No accepted case is worth -1e18, so that value marks a refused text. It is compared with
        // == against the literal, never after arithmetic.
        double ns; // -1e18: refused
    };
    const Case cases[] = {
        {"0us", 0},        {"2us", 2000},     {"-300ns", -300}, {"+1.5mS", 1.5e6}, {"2.5µs", 2500},
        {"1μS", 1000},     {"1s", 1e9},       {"-0.1ms", -1e5}, {"2", -1e18},      {"us", -1e18},
        {"--2us", -1e18},  {"2 u s", -1e18},  {"1e3ns", -1e18}, {"", -1e18},
    };
    // The sign is kept, so "-300ns" gives -300, and "+" is accepted. A doubled sign, a unit split
    // by spaces or an exponent yields no value.
    for (const Case& c : cases) {
        const std::optional<double> ns = parseTimeNanoseconds(QString::fromUtf8(c.text));
        if (c.ns == -1e18)
            EXPECT_FALSE(ns) << c.text;
        else
            EXPECT_DOUBLE_EQ(ns.value_or(-1e18), c.ns) << c.text;
    }
}

TEST(CliOptions, TriggerPositions)
{
    struct Case {
        const char* text;
        const char* position;
    };
    // English words in any case, including "centre", map to the same Japanese word the page uses.
    // An unknown text, an empty text or a partial word gives an empty string.
    const Case cases[] = {
        {"左", "左"},     {"中央", "中央"},  {"右", "右"},   {"left", "左"},   {"Center", "中央"},
        {"centre", "中央"}, {"RIGHT", "右"}, {"nowhere", ""}, {"", ""},         {"中", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(triggerPositionText(QString::fromUtf8(c.text)), QString::fromUtf8(c.position)) << c.text;
}

TEST(CliOptions, BoundedNumbers)
{
    EXPECT_EQ(parseBoundedInt("0", 0, 3), 0);
    EXPECT_EQ(parseBoundedInt("3", 0, 3), 3);
    // Only plain decimal digits within the bounds are taken: no sign, surrounding space, fraction,
    // hex prefix or value past the int range.
    for (const char* bad : {"abc", "", "4", "-1", "1.5", " 1", "1 ", "0x1", "99999999999"})
        EXPECT_FALSE(parseBoundedInt(bad, 0, 3).has_value()) << bad;
    // The upper bound itself is accepted, even at the largest int.
    EXPECT_EQ(parseBoundedInt("2147483647", 0, 2147483647), 2147483647);
}

} // namespace
