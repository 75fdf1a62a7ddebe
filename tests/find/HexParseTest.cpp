#include "find/HexParse.h"

#include <gtest/gtest.h>

namespace seiran {
namespace {

TEST(HexParse, ReadsFromTheLastCharacterAndFlagsWhatIsNoUpperCaseDigit)
{
    struct Case {
        QString text;
        std::uint32_t value32;
        std::uint64_t value64;
        bool error;
    };
    const std::vector<Case> cases{
        {"0", 0, 0, false},
        {"A5", 0xA5, 0xA5, false},
        {"DEADBEEF", 0xDEADBEEF, 0xDEADBEEF, false},
        {"0123456789ABCDEF", 0x89ABCDEF, 0x0123456789ABCDEF, false},
        // Too long: the digits beyond the 8th (16th) from the end count nothing.
        {"1DEADBEEF", 0xDEADBEEF, 0x1DEADBEEF, false},
        {"FF0123456789ABCDEF", 0x89ABCDEF, 0x0123456789ABCDEF, false},
        // Empty.
        {"", 0, 0, true},
        // Invalid: reading stops at the first bad character from the end, keeping what it read.
        {"a5", 5, 5, true},
        {"G12", 0x12, 0x12, true},
        {"1 2", 2, 2, true},
        {"12-", 0, 0, true},
        {"0x1F", 0x1F, 0x1F, true},
    };
    for (const Case& c : cases) {
        const Hex32 h32 = ParseHex32(c.text);
        const Hex64 h64 = ParseHex64(c.text);
        EXPECT_EQ(h32.value, c.value32) << c.text.toStdString();
        EXPECT_EQ(h32.error, c.error) << c.text.toStdString();
        EXPECT_EQ(h64.value, c.value64) << c.text.toStdString();
        EXPECT_EQ(h64.error, c.error) << c.text.toStdString();
    }
}

} // namespace
} // namespace seiran
