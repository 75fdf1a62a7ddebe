// Parts, their printing and their scripts, and the number test of value fields.

#include "ProtocolSettingsBuilder.h"

#include "MessageLog.h"
#include "protocol/NumberText.h"
#include "protocol/PartScripts.h"

#include <gtest/gtest.h>

using namespace seiran;
using namespace seiran::test;

namespace {

// printer is built from references to settings, log and listing. Those members are declared before
// it, so they are constructed first and must keep that order.
struct Printing {
    explicit Printing(DecodeSettings s) : settings(std::move(s)), printer(settings, log, listing) {}

    // Only the text of each listing line; colours are checked separately.
    QStringList texts() const
    {
        QStringList out;
        for (const ListingLine& line : listing.lines)
            out << line.text;
        return out;
    }

    DecodeSettings settings;
    MessageLog log;
    ListingBuffer listing;
    PartPrinter printer;
};

// Async settings with one part. Its RX mask is empty and its RX display is fixed to "RX:,HEX,,黒".
DecodeSettings onePart(const QString& length, const QString& txMask, const QString& txDisplay,
                       const QStringList& scripts = {})
{
    DecodeSettings s = AsyncSettings({});
    AddPart(s, length, txMask, txDisplay, QString(), QStringLiteral("RX:,HEX,,黒"), scripts);
    return s;
}

// The character 'A', and 'A' followed by 'B'.
const std::uint8_t kA[] = {0x41};
const std::uint8_t kAB[] = {0x41, 0x42};

} // namespace

// Each byte is shifted into the value and a zero byte follows: 'A' gives 0x4100 and "AB" gives
// 0x414200. For bytes 1..9 the 64-bit value keeps 03..09 and the trailing 00, so bytes 1 and 2 are
// lost.
TEST(PartValues, ByteParts_AreTheirCharactersFollowedByAZeroByte)
{
    Printing p(onePart("2", "", "T:,HEX,SP,黒"));
    ASSERT_TRUE(p.printer.readParts(PartPrinter::Unit::Characters));
    p.printer.printBytePart(Direction::Tx, "t ", 1, kA);
    EXPECT_EQ(p.printer.part(1).txValue, 0x4100u);
    p.printer.printBytePart(Direction::Tx, "t ", 1, kAB);
    EXPECT_EQ(p.printer.part(1).txValue, 0x414200u);
    const std::uint8_t nine[] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    p.printer.printBytePart(Direction::Tx, "t ", 1, nine);
    EXPECT_EQ(p.printer.part(1).txValue, 0x0304050607080900u) << "only the last seven characters remain";
    EXPECT_EQ(p.texts(), QStringList({"t T:41", "t T:41 42", "t T:01 02 03 04 05 06 07 08 09"}));
}

// One row of kBitCases: the part's length, mask and display settings, the TX value, and the
// expected line.
struct BitPrintCase {
    const char* name;
    const char* length;
    const char* mask;
    const char* display;
    std::uint64_t value;
    const char* expected; // nullptr: nothing printed
};

class BitPartPrinting : public ::testing::TestWithParam<BitPrintCase> {};

// Bit cases: mask $0F gives 0x41 & 0x0F = 1, printed as "01" for 8 bits. Length 12 gives three hex
// digits, "041". A mask of "15" without $ is decimal. DEC is signed, so 64 one-bits print -1.
// Length 12 in ASCll covers two characters.
TEST_P(BitPartPrinting, PrintsTheMaskedValueInItsRadix)
{
    const BitPrintCase& c = GetParam();
    Printing p(onePart(c.length, c.mask, c.display));
    ASSERT_TRUE(p.printer.readParts(PartPrinter::Unit::Bits)) << p.log.lines().join('\n').toStdString();
    // The value is set directly, so printing is tested without feeding bytes.
    p.printer.part(1).txValue = c.value;
    p.printer.printBitPart(Direction::Tx, "0nS ", 1);
    if (!c.expected)
        EXPECT_TRUE(p.listing.lines.empty());
    else
        EXPECT_EQ(p.texts(), QStringList({QString::fromUtf8(c.expected)}));
}

// clang-format off
const BitPrintCase kBitCases[] = {
    {"hex_mask_0F", "8", "$0F", "H=,HEX,,黒", 0x41, "0nS H=01"},
    {"hex_digits_follow_length", "12", "", "H=,HEX,,黒", 0x41, "0nS H=041"},
    {"decimal_mask", "8", "15", "D=,DEC,,黒", 0x41, "0nS D=1"},
    {"dec_is_signed", "64", "", "D=,DEC,,黒", ~std::uint64_t(0), "0nS D=-1"},
    {"mask_zero_prints_nothing", "8", "0", "H=,HEX,,黒", 0x41, nullptr},
    {"ascii_length_12_two_chars", "12", "", "A=,ASCll,,黒", 0x0D41, "0nS A=(CR)A"},
    {"ascii_del_and_high", "16", "", "A=,ASCll,,黒", 0x7F80, "0nS A=(DEL)？"},
    {"ascii_control_names", "16", "", "A=,ASCll,,黒", 0x001F, "0nS A=(NUL)(US)"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Radixes, BitPartPrinting, ::testing::ValuesIn(kBitCases),
                         [](const auto& param) { return std::string(param.param.name); });

// SP puts a space between values. HEX pads each value to two digits and DEC does not. 255 in ASCll
// prints ？. Each colour name maps to the RGB value listed beside it.
TEST(PartPrinting, SeparatorsRadixesAndColoursOfByteParts)
{
    const std::uint8_t bytes[] = {1, 2, 255};
    struct Case {
        const char* display;
        const char* text;
        std::uint32_t colour;
    } cases[] = {
        {"H:,HEX,SP,黒", "H:01 02 FF", 0x000000}, {"H:,HEX,,茶", "H:0102FF", 0x800000},
        {"D:,DEC,SP,赤", "D:1 2 255", 0xFF0000},  {"A:,ASCll,,緑", "A:(SOH)(STX)？", 0x008000},
        {"X,HEX,,青", "X0102FF", 0x0000FF},       {"X,HEX,,紫", "X0102FF", 0xFF00FF},
    };
    for (const Case& c : cases) {
        Printing p(onePart("3", "", QString::fromUtf8(c.display)));
        ASSERT_TRUE(p.printer.readParts(PartPrinter::Unit::Characters)) << c.display;
        p.printer.printBytePart(Direction::Tx, QString(), 1, bytes);
        ASSERT_EQ(p.listing.lines.size(), 1u);
        EXPECT_EQ(p.listing.lines[0].text, QString::fromUtf8(c.text));
        EXPECT_EQ(p.listing.lines[0].colour, c.colour) << c.display;
    }
}

// Rows follow AddPart's order: 0 length, 1 TX mask, 2 TX display, 3 RX mask, 4 RX display.
struct DefinitionErrorCase {
    int row; // 0 .. 4 of part 1
    const char* setting;
    const char* message;
};

TEST(PartDefinitions, TheFirstErrorIsLoggedWithTheRowName)
{
    // clang-format off
    const DefinitionErrorCase cases[] = {
        {0, "0", "パート1 パート長の範囲は、1～64です。"},
        {0, "65", "パート1 パート長の範囲は、1～64です。"},
        {0, "x", "パート1 パート長の範囲は、1～64です。"},
        {1, "$1FFFFFFFFFFFFFFFF", "パート1 送信マスクは、$1～$FFFFFFFFFFFFFFFFまたは空白です。"},
        {1, "12a", "パート1 送信マスクは、$1～$FFFFFFFFFFFFFFFFまたは空白です。"},
        {3, "-1", "パート1 受信マスクは、$1～$FFFFFFFFFFFFFFFFまたは空白です。"},
        {2, "TX", "パート1 送信表示の形式は、ヘッダー,記数法,区切文字,色です。"},
        {2, "TX,BIN,,黒", "パート1 送信表示で指定できる記数法は、DEC HEX ASCllです。"},
        {2, "TX,ASCII,,黒", "パート1 送信表示で指定できる記数法は、DEC HEX ASCllです。"},
        {4, "RX,HEX,TAB,黒", "パート1 受信表示で指定できるスペース記号は、SPまたは空白です。"},
        {4, "RX,HEX,SP,白", "パート1 受信表示で指定できる色は、黒茶赤緑青紫です。"},
        {4, "RX,HEX,SP", "パート1 受信表示で指定できる色は、黒茶赤緑青紫です。"},
    };
    // clang-format on
    for (const DefinitionErrorCase& c : cases) {
        DecodeSettings s = AsyncSettings({});
        AddPart(s, "8", "", "TX,HEX,,黒", "", "RX,HEX,,黒");
        // Only one row is broken in each case. The log must hold exactly its message, so later
        // checks add nothing.
        s.partItems[std::size_t(c.row)].setting = QString::fromUtf8(c.setting);
        Printing p(s);
        EXPECT_FALSE(p.printer.readParts(PartPrinter::Unit::Bits)) << c.setting;
        EXPECT_EQ(p.log.lines(), QStringList({QString::fromUtf8(c.message)})) << c.setting;
    }
    // A colour field ends at the first space of either width; mask 0 and 64-bit masks pass.
    DecodeSettings s = AsyncSettings({});
    AddPart(s, "64", "0", "TX,HEX,,青　memo", "$FFFFFFFFFFFFFFFF", "RX,HEX,,赤 x");
    Printing p(s);
    EXPECT_TRUE(p.printer.readParts(PartPrinter::Unit::Bits));
    EXPECT_EQ(p.printer.part(1).tx.colour, 0x0000FFu);
    EXPECT_EQ(p.printer.part(1).txMask, 0u);
}

TEST(PartScripts, StatementsPrintTheirTextWhenTheMaskedValueMatches)
{
    const QStringList scripts = {
        "if TX1 and $FF00 = $4100 (A)",
        "if TX1 and $FF = $41 (never)",
        "if TX1 and $FF000000 = $41000000",
        "and TX1 and $FF0000 = $420000 (AB)",
        "if RX1 and $FF00 = $4100 (rx only)",
    };
    // With one character, TX1 is 0x4100. Only $FF00 = $4100 matches; the low byte is 0, and
    // $FF000000 masks to 0. The RX statement does not run on a TX print.
    Printing p(onePart("1", "", "T:,HEX,,黒", scripts));
    ASSERT_TRUE(p.printer.readParts(PartPrinter::Unit::Characters));
    p.printer.printBytePart(Direction::Tx, QString(), 1, kA);
    EXPECT_EQ(p.texts(), QStringList({"T:41", "A"}));

    // The two-line statement compares both halves with the values of the moment.
    Printing two(onePart("3", "", "T:,HEX,,黒", scripts));
    ASSERT_TRUE(two.printer.readParts(PartPrinter::Unit::Characters));
    const std::uint8_t abc[] = {0x41, 0x42, 0x43};
    // "ABC" gives TX1 = 0x41424300. $FF000000 gives 0x41000000 and $FF0000 gives 0x420000, so the
    // two-line statement prints AB. $FF00 gives 0x4300, so A is not printed.
    two.printer.printBytePart(Direction::Tx, QString(), 1, abc);
    EXPECT_EQ(two.texts(), QStringList({"T:414243", "AB"}));
    EXPECT_TRUE(two.log.lines().isEmpty());
}

TEST(PartScripts, StatementsReadOtherPartsAndRxStatementsRunOnRxPrints)
{
    // Part 1 has no scripts. Part 2's scripts read TX1 from the earlier print and RX2 = 0x0D00
    // from the CR.
    DecodeSettings s = AsyncSettings({});
    AddPart(s, "1", "", "T1:,HEX,,黒", "", "R1:,HEX,,黒");
    AddPart(s, "1", "", "T2:,HEX,,黒", "", "R2:,HEX,,黒",
            {"if TX1 and $FF00 = $4100", "and RX2 and $FF00 = $0D00 (reply to A)", "if RX2 and $FF00 = $0D00 (CR)"});
    Printing p(s);
    ASSERT_TRUE(p.printer.readParts(PartPrinter::Unit::Characters));
    const std::uint8_t cr[] = {0x0D};
    p.printer.printBytePart(Direction::Tx, QString(), 1, kA);
    p.printer.printBytePart(Direction::Rx, QString(), 2, cr);
    EXPECT_EQ(p.texts(), QStringList({"T1:41", "R2:0D", "reply to A", "CR"}));
}

TEST(PartScripts, AnErrorIsLoggedWithItsLineAtEveryPrintAndSkipsTheRest)
{
    // The first line has no "(" text. Each print logs the error and the line, and the A statement
    // after it never runs.
    const QStringList scripts = {"if RX2 and $FF = $0D", "if TX1 and $FF00 = $4100 (A)"};
    Printing p(onePart("1", "", "T:,HEX,,黒", scripts));
    ASSERT_TRUE(p.printer.readParts(PartPrinter::Unit::Characters));
    p.printer.printBytePart(Direction::Tx, QString(), 1, kA);
    p.printer.printBytePart(Direction::Tx, QString(), 1, kA);
    EXPECT_EQ(p.texts(), QStringList({"T:41", "T:41"}));
    EXPECT_EQ(p.log.lines(), QStringList({"if文に(がありません。", "if RX2 and $FF = $0D", "if文に(がありません。",
                                          "if RX2 and $FF = $0D"}));
}

TEST(PartScripts, ParseErrors)
{
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"if X1 and $FF = $41 (A)", "if文にTXまたはRXの指定がありません。"},
        {"if TX and $FF = $41 (A)", "TXまたはRXの後に数字が必要です。"},
        {"if TX0 and $FF = $41 (A)", "TXまたはRXの後に数字が必要です。"},
        {"if TX1 and FF = $41 (A)", "if文のandの後に$がありません。"},
        {"if TX1 and $0 = $41 (A)", "if文のandの後の値が異常です。"},
        {"if TX1 and $ZZ = $41 (A)", "if文のandの後の値が異常です。"},
        {"if TX1 and $FF = 41 (A)", "if文の=の後に$がありません。"},
        {"if TX1 and $FF = $41 A)", "if文に(がありません。"},
        {"if TX1 and $FF = $41 (A", "if文に)がありません。"},
        {"if TX1 and $FF", ""},
    };
    // Each bad line returns its message. The last case, which stops after the mask, returns an
    // empty string.
    for (const Case& c : cases) {
        ScriptSet s;
        EXPECT_EQ(ParseScriptLine(QString::fromUtf8(c.line), s), QString::fromUtf8(c.error)) << c.line;
    }
    ScriptSet s;
    ASSERT_TRUE(ParseScriptLine("if RX12 and $F0F0 = $A0B0 (text here)", s).isEmpty());
    EXPECT_EQ(s.rxPart, 12);
    // Only the named direction gets the part number; the other stays 0.
    EXPECT_EQ(s.txPart, 0);
    EXPECT_EQ(s.mask, 0xF0F0u);
    EXPECT_EQ(s.value, 0xA0B0u);
    EXPECT_EQ(s.text, "text here");
}

TEST(PartScripts, SectionsEndAtTheNextPartHeaderAndAMissingHeaderHasNoScripts)
{
    // Part 2 has no header, so it has no section. Part 3's section runs to the end of the text.
    const QStringList text = {"(パート1 設定)", "if TX1 and $FF00 = $4100 (one)", "(パート3 設定)",
                              "if TX3 and $FF00 = $4100 (three)", "and not a statement"};
    bool has = false;
    // has reports whether the part's header was found.
    const auto one = ParseScriptSection(text, 1, &has);
    EXPECT_TRUE(has);
    ASSERT_EQ(one.size(), 1u);
    EXPECT_EQ(one[0].first.text, "one");
    EXPECT_TRUE(ParseScriptSection(text, 2, &has).empty());
    EXPECT_FALSE(has);
    const auto three = ParseScriptSection(text, 3, &has);
    ASSERT_EQ(three.size(), 1u);
    EXPECT_EQ(three[0].first.text, "three") << "a statement with its own text ignores an and line after it";
}

TEST(NumberText, DigitsSignsAndPointsOnly)
{
    // Any mix of digits, signs and points passes, even "1-2". Empty text, a lone point, signs
    // alone, letters, a leading space and full-width digits fail.
    for (const char* yes : {"52", "0", "+3", "-1", "1.5", "1-2", ".5"})
        EXPECT_TRUE(IsNumberText(QString::fromUtf8(yes))) << yes;
    for (const char* no : {"", ".", "+-", "1e3", " 52", "５２", "0x10"})
        EXPECT_FALSE(IsNumberText(QString::fromUtf8(no))) << no;
}
