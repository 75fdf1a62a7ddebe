// The rich text writer and reader: what we write reads back the same, what word processors write
// for coloured text reads as they show it, and hostile bytes end in an error or the text read so
// far, never in a crash or a hang.

#include "ListingPrinters.h"
#include "protocol/RichText.h"
#include "SourceFolders.h"

#include <QFile>

#include <gtest/gtest.h>

namespace seiran {
namespace {

ResultLine line(const QString& text, Rgb colour = kListingBlack, std::vector<ColourRun> runs = {})
{
    return ResultLine{text, colour, std::move(runs)};
}

std::vector<ResultLine> roundTrip(const std::vector<ResultLine>& lines)
{
    // Whatever the read reports, the paragraphs are returned, so a failed read shows both the
    // error text and how far it got.
    const QByteArray bytes = WriteRichText({}, lines);
    RichTextReadResult read = ReadRichText(bytes);
    EXPECT_TRUE(read.ok()) << RichTextErrorText(read.error).toStdString();
    return std::move(read.paragraphs);
}

QByteArray dataFile(const char* name)
{
    // A missing file is reported by name, and the read then yields no bytes, which the test's own
    // checks catch.
    QFile f(sourcefolders::file(sourcefolders::testData, name));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
    return f.readAll();
}

TEST(RichText, ListingReadsBackWithTextAndColours)
{
    // The lines cover what must be escaped or encoded: braces, backslashes, a tab, text shaped
    // like control words, a DEL, half-width kana, characters outside code page 932 and one outside
    // the 16-bit range.
    const std::vector<ResultLine> lines = {
        line(QStringLiteral("[セイラン]")),
        line(QStringLiteral("TX 0.000uS データ: Hello"), kListingRed),
        line(QStringLiteral("RX 1.250mS 41 42 FF"), kListingBlue),
        line(QString(), kListingGreen), // an empty line keeps its colour
        line(QStringLiteral("茶 brown"), kListingBrown),
        line(QStringLiteral("紫 purple"), kListingPurple),
        line(QStringLiteral("ﾌﾟﾛﾄｺﾙ 半角カナ"), kListingGreen),
        line(QStringLiteral("{braces} \\backslash\\ and\ta tab")),
        line(QStringLiteral("(CR)(LF)(DEL)？ ～ ① Ⅻ ㈱ del:\u007F")),
        line(QStringLiteral("mixed: green, then red"), kListingGreen, {{15, kListingRed}}),
        line(QStringLiteral("no CP932: é € 😀 and back"), kListingBlue),
        line(QStringLiteral("\\par \\u12475? {\\*\\x} \\'41 text that looks like RTF")),
    };
    // Whole ResultLines are compared, so text, line colour and runs must all survive the round
    // trip.
    EXPECT_EQ(roundTrip(lines), lines);
}

TEST(RichText, WrittenFileIsPlainAsciiWithUnicodeEscapes)
{
    const QByteArray bytes = WriteRichText({}, std::vector<ResultLine>{line(QStringLiteral("セイﾗﾝ"), kListingRed)});
    EXPECT_TRUE(bytes.startsWith("{\\rtf1\\ansi\\ansicpg932"));
    for (const char c : bytes)
        ASSERT_LT(static_cast<unsigned char>(c), 0x80) << "every byte of the file is ASCII";
    EXPECT_TRUE(bytes.contains("\\red0\\green0\\blue0;\\red255\\green0\\blue0;"));
    // セ and イ have two bytes in code page 932 and fall back to '?' (3F); ﾗ and ﾝ have one (D7, DD),
    // which is their fallback; code points above 32767 are written negative (signed 16 bits).
    EXPECT_TRUE(bytes.contains("\\uc1")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("\\u12475\\'3f\\u12452\\'3f\\u-105\\'d7\\u-99\\'dd")) << bytes.constData();
    EXPECT_TRUE(bytes.contains("\\cf2 ")) << "the line is coloured with the second table entry";
}

TEST(RichText, LibreOfficeDocumentReadsAsItShows)
{
    // Written by LibreOffice Writer 7.4 from libreoffice_listing.fodt ("soffice --headless
    // --convert-to rtf"): style sheet, info, page styles, \loch/\dbch runs, \u with '?' fallbacks.
    const RichTextReadResult read = ReadRichText(dataFile("libreoffice_listing.rtf"));
    ASSERT_TRUE(read.ok()) << RichTextErrorText(read.error).toStdString();
    // The runs of 緑と紫と茶 trace as green at 0, black at 1, purple at 2, black at 3 and brown at 4.
    const std::vector<ResultLine> expected = {
        line(QStringLiteral("[セイラン]")),
        line(QStringLiteral("(Ver 3.3)")),
        line(QStringLiteral("(プロトコルアナライザデータファイル)")),
        line(QStringLiteral("(プロトコルファイル)")),
        line(QStringLiteral("232C.ptc")),
        line(QStringLiteral("(解析結果)")),
        line(QStringLiteral("TX 0.000uS データ: Hello"), kListingRed),
        line(QStringLiteral("RX 1.250mS 受信 41 42 FF"), kListingBlue),
        line(QString()),
        line(QStringLiteral("黒の行\tタブの後")),
        line(QStringLiteral("緑と紫と茶"), kListingGreen, {{1, kListingBlack}, {2, kListingPurple}, {3, kListingBlack}, {4, kListingBrown}}),
        line(QStringLiteral("ﾌﾟﾛﾄｺﾙ {braces} \\backslash")),
    };
    EXPECT_EQ(read.paragraphs, expected);
}

// One row of the read table: a label for failure messages, the input bytes, the expected error and
// the paragraph texts.
struct ReadCase {
    const char* name;
    QByteArray bytes;
    RichTextError error;
    QStringList texts; // the paragraphs read, also when there is an error
};

QByteArray repeated(const QByteArray& piece, int times)
{
    QByteArray out;
    // Reserving once keeps the large floods below from reallocating on each append.
    out.reserve(piece.size() * times);
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

TEST(RichText, ReadsWordProcessorFormsAndSurvivesHostileInput)
{
    using E = RichTextError;
    // deep opens kMaxRichTextDepth groups inside the outer group, one more than the limit.
    // deepEnough opens one fewer, so the outer group plus kMaxRichTextDepth − 1 groups reach the
    // limit exactly.
    const QByteArray deep = "{\\rtf1 a" + repeated("{", kMaxRichTextDepth) + "b" + repeated("}", kMaxRichTextDepth) + "}";
    const QByteArray deepEnough = "{\\rtf1 a" + repeated("{", kMaxRichTextDepth - 1) + "b" + repeated("}", kMaxRichTextDepth - 1) + "}";
    // Error cases still list the paragraphs read before the error. For example, the truncated body
    // gives "line one" and the unfinished "line tw".
    const std::vector<ReadCase> cases = {
        {"code page 932 bytes without \\u", "{\\rtf1\\ansi\\ansicpg932 \\'83\\'5a\\'83\\'43\\'83\\'89\\'83\\'93\\par}", E::None, {QStringLiteral("セイラン")}},
        // A double-byte character's trail byte below 0x80 is written as itself after an escaped
        // lead byte (WordPad, Word), as a symbol when it is "\\", "{" or "}", or escaped too.
        {"WordPad: escaped lead, literal trail", "{\\rtf1\\ansi\\ansicpg932\\deff0{\\fonttbl{\\f0\\fnil\\fcharset128 MS UI Gothic;}}\\f0\\fs18 [\\'83Z\\'83C\\'83\\'89\\'83\\'93]\\par (\\'83v\\'83\\'8d\\'83g\\'83R\\'83\\'8b\\'83t\\'83@\\'83C\\'83\\'8b)\\par}", E::None, {QStringLiteral("[セイラン]"), QStringLiteral("(プロトコルファイル)")}},
        {"Word: \\uc2 fallback of an escaped lead and a literal trail", "{\\rtf1\\ansi\\ansicpg932\\uc2 \\u12486\\'83e\\u12473\\'83X\\uc1 x\\par}", E::None, {QStringLiteral("テスx")}},
        {"trail bytes written as symbols", "{\\rtf1\\ansi\\ansicpg932 \\'83\\\\\\'95\\\\\\'83\\{a\\\\\\par}", E::None, {QStringLiteral("ソ表ボa\\")}},
        {"literal lead and trail bytes", QByteArray("{\\rtf1\\ansi\\ansicpg932 \x83\x65\x83\x58\x83\x67\\par}"), E::None, {QStringLiteral("テスト")}},
        {"a single-byte code page keeps its letters apart", "{\\rtf1\\ansi\\ansicpg1252 \\'83e\\par}", E::None, {QStringLiteral("\u0192e")}},
        {"font character set 128 decides", "{\\rtf1\\ansi{\\fonttbl{\\f0\\fcharset0 A;}{\\f1\\fcharset128 MS;}}\\f1 \\'83\\'5a\\f0 \\'e9\\par}", E::None, {QStringLiteral("セé")}},
        {"\\uc2 skips two bytes", "{\\rtf1\\uc2\\u12475\\'83\\'5a!\\par}", E::None, {QStringLiteral("セ!")}},
        {"\\uc0 skips nothing", "{\\rtf1\\uc0\\u65 B\\par}", E::None, {QStringLiteral("AB")}},
        {"negative \\u", "{\\rtf1\\u-10179?\\u-8704?\\par}", E::None, {QStringLiteral("😀")}},
        {"skip ends with the group", "{\\rtf1\\uc3{\\u65}BC\\par}", E::None, {QStringLiteral("ABC")}},
        {"\\line, \\tab, symbols", "{\\rtf1 a\\line b\\tab c\\~d\\emdash\\{\\}\\\\\\par}", E::None, {QStringLiteral("a"), QStringLiteral("b\tc\u00A0d\u2014{}\\")}},
        {"ignorable and known destinations skipped", "{\\rtf1{\\*\\unknown x{y}z}{\\info{\\title T}}{\\stylesheet{\\s0 Normal;}}{\\field{\\*\\fldinst HYPERLINK}{\\fldrslt shown}}\\par}", E::None, {QStringLiteral("shown")}},
        {"colour index out of range is black", "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;}\\cf99 x\\par}", E::None, {QStringLiteral("x")}},
        {"text after the last \\par", "{\\rtf1 a\\par b}", E::None, {QStringLiteral("a"), QStringLiteral("b")}},
        {"data after the document is ignored", "{\\rtf1 a\\par}garbage{{{", E::None, {QStringLiteral("a")}},
        {"leading white space", "\r\n {\\rtf1 a\\par}", E::None, {QStringLiteral("a")}},
        {"\\bin skips its bytes", QByteArray("{\\rtf1{\\pict\\bin4 }}{}}x\\par}"), E::None, {QStringLiteral("x")}},
        {"huge parameters saturate", "{\\rtf1\\cf99999999999999999999\\u99999999999?x\\uc-5\\u65 y\\par}", E::None, {QStringLiteral("xAy")}},
        {"over-long control word", "{\\rtf1\\" + repeated("a", 5000) + "12 x\\par}", E::None, {QStringLiteral("x")}},
        {"bad hex after \\'", "{\\rtf1 a\\'zzb\\'4\\par}", E::None, {QStringLiteral("azzb4")}},
        {"nesting at the limit", deepEnough, E::None, {QStringLiteral("ab")}},
        {"empty", "", E::NotRichText, {}},
        {"plain text", "[セイラン]\r\n(Ver 3.3)\r\n", E::NotRichText, {}},
        {"truncated in the body", "{\\rtf1 line one\\par line tw", E::Truncated, {QStringLiteral("line one"), QStringLiteral("line tw")}},
        {"truncated in a group", "{\\rtf1 a\\par{\\fonttbl", E::Truncated, {QStringLiteral("a")}},
        {"backslash at the end", "{\\rtf1 a\\", E::Truncated, {QStringLiteral("a")}},
        {"\\' at the end", "{\\rtf1 a\\'8", E::Truncated, {QStringLiteral("a")}},
        {"\\bin past the end", "{\\rtf1 a\\par\\bin999999 xx}", E::Truncated, {QStringLiteral("a")}},
        {"nested too deep", deep, E::NestedTooDeep, {QStringLiteral("a")}},
        {"flood of unknown words", "{\\rtf1 a" + repeated("\\zz9", 200000) + "b\\par}", E::None, {QStringLiteral("ab")}},
        {"flood of groups", "{\\rtf1 a" + repeated("{}", 200000) + "b\\par}", E::None, {QStringLiteral("ab")}},
        {"flood of colour table entries", "{\\rtf1{\\colortbl" + repeated(";", 200000) + "}\\cf150000 x\\par}", E::None, {QStringLiteral("x")}},
    };
    // Each case must give the expected error. On error, the offset must be non-negative and the
    // message non-empty, and the paragraphs read so far must match.
    for (const ReadCase& c : cases) {
        // SCOPED_TRACE puts the case name into every failure inside the loop.
        SCOPED_TRACE(c.name);
        const RichTextReadResult read = ReadRichText(c.bytes);
        EXPECT_EQ(read.error, c.error);
        if (read.error != E::None) {
            EXPECT_GE(read.errorOffset, 0);
            EXPECT_FALSE(RichTextErrorText(read.error).isEmpty());
        }
        QStringList texts;
        // Only the texts are compared here; colours are checked by the other tests.
        for (const ResultLine& p : read.paragraphs)
            texts.append(p.text);
        EXPECT_EQ(texts, c.texts);
    }
}

TEST(RichText, ColoursFollowGroupsAndPlain)
{
    // A group's \cf2 ends with its closing brace, so red returns. \plain resets to black. The
    // second \par closes an empty paragraph while colour 2 is current.
    const QByteArray bytes = "{\\rtf1{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
                             "\\cf1 r{\\cf2 b}r\\plain k\\par\\cf2\\par}";
    const RichTextReadResult read = ReadRichText(bytes);
    ASSERT_TRUE(read.ok());
    // Trace: r red at 0, b blue at 1, r red again at 2, k black at 3; the empty paragraph takes
    // blue, the colour current at its \par.
    const std::vector<ResultLine> expected = {
        line(QStringLiteral("rbrk"), kListingRed, {{1, kListingBlue}, {2, kListingRed}, {3, kListingBlack}}),
        line(QString(), kListingBlue),
    };
    EXPECT_EQ(read.paragraphs, expected);
}

} // namespace
} // namespace seiran
