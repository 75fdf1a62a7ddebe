// The in-place line reader of data files must give exactly the lines and numbers the list of
// decoded lines gave before it.

#include "Cp932Text.h"
#include "files/DataFileText.h"

#include <QStringList>

#include <gtest/gtest.h>

#include <cstring>

using namespace seiran;

namespace {

// Reads each line through the indexed text(i) into one list so a whole file can be compared at
// once; lineCount() bounds the loop, so an empty file gives an empty list.
QStringList allLines(const DataFileText& t)
{
    QStringList out;
    for (qsizetype i = 0; i < t.lineCount(); ++i)
        out << t.text(i);
    return out;
}

} // namespace

TEST(DataFileText, LinesEndAsTheLineListEndsThem)
{
    struct Case {
        QByteArray bytes;
        QStringList lines;
    };
    // Each break ends one line, whether it is "\r\n", a lone "\r" or a lone "\n", and a break at
    // the very end adds no empty line. For example, "\r\r\n\n" splits into "\r", "\r\n" and "\n",
    // which is three breaks and so three empty lines.
    const Case cases[] = {
        {"", {}},
        {"a", {"a"}},
        {"a\r\n", {"a"}},
        {"a\r\n\r\n", {"a", ""}},
        {"a\nb\rc\r\nd", {"a", "b", "c", "d"}},
        {"\r\r\n\n", {"", "", ""}},
        {"0123456789ABCDEF0123\r\nx", {"0123456789ABCDEF0123", "x"}}, // longer than one word
    };
    for (const Case& c : cases) {
        const DataFileText t(c.bytes);
        EXPECT_EQ(allLines(t), c.lines) << c.bytes.toStdString();
        // When every byte decodes, the reader reports no bad line.
        EXPECT_EQ(t.firstInvalidLine(), -1);
        // The cursor walks the same lines.
        DataFileText::Cursor cursor = t.from(0);
        QStringList walked;
        while (!cursor.atEnd())
            walked << QString::fromLatin1(cursor.next());
        EXPECT_EQ(walked, c.lines) << c.bytes.toStdString();
    }
}

TEST(DataFileText, TextIsCodePage932AndBadBytesNameTheirLine)
{
    // The lines are stored as code page 932, so the reader must decode double-byte characters and
    // half-width katakana to match the UTF-8 expectations.
    const QByteArray bytes = *encodeCp932(u"[セイラン]\r\n(信号名)\r\nｱﾅﾛｸﾞ\r\n");
    const DataFileText t(bytes);
    EXPECT_EQ(allLines(t), (QStringList{"[セイラン]", "(信号名)", "ｱﾅﾛｸﾞ"}));
    EXPECT_EQ(t.find(u"(信号名)"), 1);
    EXPECT_EQ(t.find(u"(バスの要素数)"), -1);

    const DataFileText bad(QByteArray("ok\r\nok\r\n\x81\r\n"));
    EXPECT_EQ(bad.firstInvalidLine(), 2);
}

// Lines past the indexed ones are reached from the nearest label.
TEST(DataFileText, FarLinesAndLabelsAreFound)
{
    // The label sits far past the start, and the numbered checks fall on both sides of 1024 and of
    // the label.
    QByteArray bytes;
    for (int i = 0; i < 3000; ++i)
        bytes += (i == 2500 ? QByteArray("(比較エラー)") : QByteArray::number(i)) + "\r\n";
    // Only the label holds non-ASCII text, so the rest of the bytes stay the same when encoded.
    bytes = QByteArray(*encodeCp932(QString::fromUtf8(bytes)));
    const DataFileText t(bytes);
    EXPECT_EQ(t.lineCount(), 3000);
    EXPECT_EQ(t.find(u"(比較エラー)"), 2500);
    for (const int i : {0, 1023, 1024, 2000, 2499, 2501, 2999})
        EXPECT_EQ(t.text(i), QString::number(i)) << i;
    // An index outside 0 to lineCount()-1 yields an empty string rather than failing.
    EXPECT_EQ(t.text(3000), QString());
    EXPECT_EQ(t.text(-1), QString());
}

TEST(DataFileText, NumbersConvertAsQStringDoes)
{
    // QString::toInt is the judge for each text: signs, blanks, values past 32 bits, full-width
    // digits, a hex prefix and the empty string must be accepted or refused exactly as it does.
    for (const char* text : {"0", "12", "-7", "+5", " 12", "12 ", "\t3", "2147483647", "2147483648", "-2147483648",
                             "-2147483649", "99999999999999999999", "", "-", "1x", "0x10", "１２", "007", "-0"}) {
        const QString s = QString::fromUtf8(text);
        bool ok = false;
        const int expected = s.toInt(&ok);
        const QByteArray bytes = *encodeCp932(s);
        const std::optional<int> got = parseInt32(bytes);
        EXPECT_EQ(got.has_value(), ok) << text;
        // The values are compared only when both sides accept; a disagreement on acceptance has
        // already failed above.
        if (got && ok) {
            EXPECT_EQ(*got, expected) << text;
        }
    }
    // The second argument bounds the number of digits: nine digits fail against 8, while sixteen F
    // digits fill the 64-bit result.
    EXPECT_EQ(parseUpperHex("00FF", 8), 0xFFU);
    EXPECT_EQ(parseUpperHex("FFFFFFFFFFFFFFFF", 16), ~std::uint64_t(0));
    for (const char* bad : {"", "ff", "G", "123456789", " 1"})
        EXPECT_FALSE(parseUpperHex(bad, 8).has_value()) << bad;
}

// The word-at-once reading of eight digits against the digit table, for every byte at every
// place among valid digits: only '0'-'9' and 'A'-'F' pass, and the value is the digits' value.
TEST(DataFileText, EightHexDigitsAreCheckedAndReadAsTheTableReadsThem)
{
    // The base holds only valid digits, so the one replaced place decides validity; 8 places times
    // 256 bytes gives 2048 trials.
    const char base[] = "0123ABCF";
    for (int place = 0; place < 8; ++place) {
        for (int byte = 0; byte < 256; ++byte) {
            char text[8];
            std::memcpy(text, base, 8);
            text[place] = char(byte);
            std::uint32_t expected = 0;
            bool valid = true;
            for (int k = 0; k < 8; ++k) {
                // A table value of 16 or more marks a non-digit; masking with 15 keeps the
                // reference value defined even then.
                const std::uint8_t d = kHexDigitValue[static_cast<unsigned char>(text[k])];
                valid = valid && d < 16;
                expected = expected << 4U | (d & 15U);
            }
            // This sentinel must survive every refused text, which shows the parser writes nothing
            // on failure.
            std::uint32_t value = 0x5A5A5A5A;
            ASSERT_EQ(parseEightHexDigits(text, value), valid) << "byte " << byte << " at " << place;
            ASSERT_EQ(value, valid ? expected : 0x5A5A5A5A) << "byte " << byte << " at " << place;
        }
    }
    std::uint32_t value = 0;
    ASSERT_TRUE(parseEightHexDigits("FFFFFFFF", value));
    EXPECT_EQ(value, 0xFFFFFFFFU);
    ASSERT_TRUE(parseEightHexDigits("00000000", value));
    EXPECT_EQ(value, 0U);
    EXPECT_FALSE(parseEightHexDigits("0000000a", value)); // lower case is not what the files hold
}
