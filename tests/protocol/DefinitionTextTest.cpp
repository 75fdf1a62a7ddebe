// The text rules of protocol definitions: item lines, channel numbers, the grid layout, the older
// version's conversion and what broken texts do.

#include "protocol/ProtocolDefinition.h"

#include <gtest/gtest.h>

namespace seiran {
namespace {

// Each entry is one row of the reading table: a source line and the name, value and memo that
// parseItemLine must return for it.
struct ItemCase {
    const char16_t* line;
    const char16_t* name;
    const char16_t* value;
    const char16_t* memo;
};

TEST(ItemLine, NameValueAndMemoFollowTheReadingRules)
{
    // The cases fix these rules. The name runs to the first "=". One space (ASCII or full-width)
    // is then dropped and the value is the next word, so a second space leaves the value empty. A
    // memo needs "//": a tab alone gives none, and only one space after "//" is dropped. A line
    // without "=" is taken whole as the name, and its first word is the value.
    const ItemCase cases[] = {
        {u"ボーレート= 9600 bps", u"ボーレート", u"9600", u""},
        {u"ボーレート=　9600　bps", u"ボーレート", u"9600", u""},                // full-width spaces
        {u"ボーレート=9600\t// 速度", u"ボーレート", u"9600", u"速度"},
        {u"ボーレート= 9600\t//速度", u"ボーレート", u"9600", u"速度"},          // no space after //
        {u"ボーレート= 9600\t//　 速度", u"ボーレート", u"9600", u" 速度"},      // one space only is removed
        {u"ボーレート=  9600", u"ボーレート", u"", u""},                        // second space ends the word
        {u"送信表示= TX:,HEX,SP,青\tmemo", u"送信表示", u"TX:,HEX,SP,青", u""}, // a tab, no //
        {u"A= x//y", u"A", u"x//y", u"y"},                                      // // inside the word
        {u"項目数=11", u"項目数", u"11", u""},
        {u"11", u"11", u"11", u""},                                             // no "=": the whole line
        {u"no equals here", u"no equals here", u"no", u""},
        {u"a=b=c", u"a", u"b=c", u""},                                          // the first "=" counts
        {u"受信CH= ", u"受信CH", u"", u""},
        {u"受信CH= \t// 空白=使わない", u"受信CH", u"", u"空白=使わない"},
        {u"", u"", u"", u""},
        {u"=", u"", u"", u""},
    };
    for (const ItemCase& c : cases) {
        const ItemLine item = parseItemLine(QString::fromUtf16(c.line));
        SCOPED_TRACE(QString::fromUtf16(c.line).toStdString());
        EXPECT_EQ(item.name, QString::fromUtf16(c.name));
        EXPECT_EQ(item.value, QString::fromUtf16(c.value));
        EXPECT_EQ(item.memo, QString::fromUtf16(c.memo));
    }
}

TEST(ItemLine, WriterFormIsReadBackUnchanged)
{
    // The writer puts "= " before the value and adds "\t// memo" only when the memo is not empty.
    // This is the form the reader parses back.
    EXPECT_EQ(formatItemLine(u"パリティ"_qs, u"なし"_qs, QString()), u"パリティ= なし"_qs);
    EXPECT_EQ(formatItemLine(u"送信CH"_qs, u"5"_qs, u"UART"_qs), u"送信CH= 5\t// UART"_qs);
    // A line break in a cell would split the file's line: the writer keeps the first line only.
    EXPECT_EQ(formatItemLine(u"A"_qs, u"1\r\n2"_qs, u"m\nn"_qs), u"A= 1\t// m"_qs);
    // A memo with a space inside survives the round trip, because the memo is read to the end of
    // the line.
    const ItemLine back = parseItemLine(formatItemLine(u"送信CH"_qs, u"5"_qs, u"模擬 UART"_qs));
    EXPECT_EQ(back.value, u"5"_qs);
    EXPECT_EQ(back.memo, u"模擬 UART"_qs);
}

struct ChannelCase {
    const char16_t* stored;
    int origin;
    const char16_t* shown;
};

TEST(ChannelItems, ShownInTheDisplayOriginAndStoredCountedFromOne)
{
    // In origin 0 the shown number is the stored one minus 1: "16" becomes "15" and "-3" becomes
    // "-4". Text that is not a 32-bit number shows as "0" in origin 0 but passes through unchanged
    // in origin 1. Empty stays empty in both origins.
    const ChannelCase toShown[] = {
        {u"1", 0, u"0"}, {u"16", 0, u"15"}, {u"", 0, u""}, {u"abc", 0, u"0"}, {u"-3", 0, u"-4"},
        {u"1", 1, u"1"}, {u"16", 1, u"16"}, {u"", 1, u""}, {u"abc", 1, u"abc"},
        {u"99999999999", 0, u"0"}, // beyond 32 bits is no number
    };
    for (const ChannelCase& c : toShown)
        EXPECT_EQ(channelToShown(QString::fromUtf16(c.stored), c.origin), QString::fromUtf16(c.shown))
            << QString::fromUtf16(c.stored).toStdString() << " origin " << c.origin;

    // In origin 0 the stored number is the shown one plus 1. Non-numbers, including a full-width
    // digit, store as "1" in either origin. "2147483647" becomes "2147483648" rather than
    // wrapping.
    const ChannelCase toStored[] = {
        {u"1", 0, u"0"}, {u"16", 0, u"15"}, {u"", 0, u""}, {u"1", 0, u"x"}, {u"1", 0, u"２"},
        {u"1", 1, u"1"}, {u"16", 1, u"16"}, {u"", 1, u""}, {u"1", 1, u"x"},
        {u"2147483648", 0, u"2147483647"}, // no overflow
    };
    for (const ChannelCase& c : toStored)
        EXPECT_EQ(channelToStored(QString::fromUtf16(c.shown), c.origin), QString::fromUtf16(c.stored))
            << QString::fromUtf16(c.shown).toStdString() << " origin " << c.origin;

    EXPECT_TRUE(isChannelItem(u"SCL CH"_qs));
    EXPECT_TRUE(isChannelItem(u"クロックCH"_qs));
    EXPECT_FALSE(isChannelItem(u"クロックエッジ"_qs));
}

// The count line gives the number of global lines passed in, and whatever follows the globals is
// appended unchanged.
QStringList definition(const QStringList& globals, const QStringList& tail = {}, const QString& version = kPtcVersion52)
{
    QStringList text{kPtcHeader, version, kPtcGlobalHeader, QStringLiteral("項目数= %1").arg(globals.size())};
    text += globals;
    text += tail;
    return text;
}

// There are ten global items. Index 8 (解析終了点) is removed for the older layout. In a full text,
// クロックエッジ sits at text index 4 + 5 = 9.
const QStringList kSyncGlobals{
    u"通信方式= 同期シリアル(Bit単位)"_qs, u"ロジアナNo= 1"_qs, u"送信CH= 1"_qs, u"受信CH= "_qs, u"クロックCH= 3"_qs,
    u"クロックエッジ= Up"_qs, u"MSB/LSBファースト= MSB"_qs, u"解析開始点= データの最初"_qs,
    u"解析終了点= データの最後"_qs, u"時間表示= 絶対"_qs};

// A part is its header plus five item lines, one for each of the five grid rows a part takes.
QStringList partLines(int k, int length)
{
    return {partHeader(k), QStringLiteral("パート長= %1").arg(length), u"送信マスク= "_qs, u"送信表示= TX,HEX,,青"_qs,
            u"受信マスク= "_qs, u"受信表示= RX,HEX,,緑"_qs};
}

TEST(DefinitionGrid, GlobalRowsThenFivePartRowsWithTheirNames)
{
    // Only parts 1 and 3 are present, and a script line follows part 1.
    QStringList text = definition(kSyncGlobals, partLines(1, 8) + QStringList{u"if TX1 and $FF = $41 (A)"_qs} + partLines(3, 16));
    ProtocolGrid grid;
    const DefinitionLoad load = loadGridFromText(text, grid, 0);
    ASSERT_TRUE(load.ok());
    EXPECT_EQ(load.globalItemCount, 10);
    EXPECT_EQ(load.partCount, 3); // part 2 has no header, yet part 3 counts
    EXPECT_EQ(load.communicationType, u"同期シリアル(Bit単位)"_qs);
    // Global item i (counted from 0) lands on row i + 1, with its value in column 1. 送信CH is
    // stored as "1" and shows as "0" in origin 0.
    EXPECT_EQ(grid.at(1, 3), u"0"_qs);    // 送信CH 1 in origin 0
    EXPECT_EQ(grid.at(1, 4), u""_qs);     // empty stays empty
    EXPECT_EQ(grid.at(1, 6), u"Rise"_qs); // "Up" is shown as "Rise"
    // After the ten global rows, part k's five rows start at 11 + 5 × (k - 1), with names of the
    // form "パートk item" in column 0. Part 1 takes rows 11-15 and part 3 rows 21-25.
    EXPECT_EQ(grid.at(0, 11), u"パート1 パート長"_qs);
    EXPECT_EQ(grid.at(1, 11), u"8"_qs);
    EXPECT_EQ(grid.at(0, 15), u"パート1 受信表示"_qs);
    for (int row = 16; row <= 20; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_TRUE(grid.at(column, row).isEmpty()) << row; // part 2: no names either
    EXPECT_EQ(grid.at(0, 21), u"パート3 パート長"_qs);
    EXPECT_EQ(grid.at(1, 21), u"16"_qs);
    EXPECT_TRUE(grid.at(0, 26).isEmpty());

    // Written back: the same lines except the value the grid shows differently ("Up" -> "Rise").
    QStringList back = text;
    ASSERT_TRUE(writeGridToText(grid, load.globalItemCount, load.partCount, 0, back));
    QStringList expected = text;
    // Index 9 is クロックエッジ's line. It is written back in the shown form.
    expected[9] = u"クロックエッジ= Rise"_qs;
    EXPECT_EQ(back, expected);
}

struct OlderCase {
    const char* what;
    QStringList parts; // the lines after the global items, unchanged by the conversion
};

TEST(DefinitionGrid, OlderVersionGetsTheEndPointItemAndMovesItsPartsWithTheirScripts)
{
    const OlderCase cases[] = {
        {"a blank line after every part", partLines(1, 8) + QStringList{QString()} + partLines(2, 4) + QStringList{QString()}},
        {"scripts straight after the items",
         partLines(1, 8) + QStringList{u"if TX1 and $FF = $41 (A)"_qs, u"and RX1 = $42 (B)"_qs}
             + partLines(2, 4) + QStringList{u"if TX1 = $0D (CR)"_qs}},
    };
    // The older layout has no "解析終了点".
    QStringList globals = kSyncGlobals;
    // Dropping index 8 leaves nine globals, the older layout without 解析終了点.
    globals.removeAt(8);
    for (const OlderCase& c : cases) {
        SCOPED_TRACE(c.what);
        QStringList text = definition(globals, c.parts, kPtcVersion33);
        ProtocolGrid grid;
        // The load uses origin 1, so channel values stay as stored. When loadGridFromText converts
        // an older text, it rewrites the text in place.
        const DefinitionLoad load = loadGridFromText(text, grid, 1);
        ASSERT_TRUE(load.ok());
        EXPECT_TRUE(load.converted);
        EXPECT_EQ(load.globalItemCount, 10);
        EXPECT_EQ(load.partCount, 2);
        // 解析終了点 is inserted at row 9 with データの最後. 時間表示 moves to row 10 and the parts shift with
        // it, so part 2's パート長 lands on row 16.
        EXPECT_EQ(grid.at(0, 9), u"解析終了点"_qs);
        EXPECT_EQ(grid.at(1, 9), u"データの最後"_qs);
        EXPECT_EQ(grid.at(0, 10), u"時間表示"_qs);
        EXPECT_EQ(grid.at(1, 16), u"4"_qs); // パート2 パート長

        // The current version's count and items, then every line of the parts as they were.
        QStringList expected{kPtcHeader, kPtcVersion52, kPtcGlobalHeader, u"10"_qs};
        expected += kSyncGlobals;
        expected[9] = u"クロックエッジ= Rise"_qs;
        expected += c.parts;
        EXPECT_EQ(text, expected);

        // The converted text loads as the current version and gives the same grid.
        ProtocolGrid again;
        const DefinitionLoad reload = loadGridFromText(text, again, 1);
        ASSERT_TRUE(reload.ok());
        EXPECT_FALSE(reload.converted);
        EXPECT_EQ(again.cells, grid.cells);
    }
}

TEST(DefinitionGrid, OlderAsynchronousVersionInsertsAtRowTen)
{
    // Here 解析開始点 is the ninth item, on row 9. The end point therefore goes to row 10 and 時間表示 to
    // row 11, the count becomes 11, and the text has 4 + 11 lines.
    const QStringList globals{u"通信方式= 非同期シリアル"_qs, u"ロジアナNo= 1"_qs, u"送信CH= 5"_qs, u"受信CH= "_qs,
                              u"ボーレート= AUTO"_qs, u"データビット長= 8"_qs, u"ストップビット長= 1"_qs,
                              u"パリティ= なし"_qs, u"解析開始点= データの最初"_qs, u"時間表示= 絶対"_qs};
    QStringList text = definition(globals, {}, kPtcVersion33);
    ProtocolGrid grid;
    ASSERT_TRUE(loadGridFromText(text, grid, 0).ok());
    EXPECT_EQ(grid.at(0, 10), u"解析終了点"_qs);
    EXPECT_EQ(grid.at(0, 11), u"時間表示"_qs);
    EXPECT_EQ(text[1], kPtcVersion52);
    EXPECT_EQ(text[3], u"11"_qs);
    EXPECT_EQ(text.size(), 4 + 11);
    EXPECT_EQ(text.last(), u"時間表示= 絶対"_qs);
}

struct BrokenCase {
    const char* what;
    QStringList text;
    DefinitionError error;
};

TEST(DefinitionGrid, BrokenTextsAreRefusedAndLeaveTheGridAsItWas)
{
    const QStringList three{u"通信方式= I2C"_qs, u"SCL CH= 1"_qs, u"SDA CH= 2"_qs};
    QStringList countBeyond = definition(three);
    // The count is 4, but only three item lines follow.
    countBeyond[3] = u"項目数= 4"_qs;
    QStringList countZero = definition(three);
    countZero[3] = u"項目数= 0"_qs;
    QStringList countWord = definition(three);
    countWord[3] = u"項目数= three"_qs;
    QStringList countHuge = definition(three);
    // 4000000000 does not fit in 32 bits.
    countHuge[3] = u"項目数= 4000000000"_qs;
    // The text ends before the count line.
    QStringList countLast{kPtcHeader, kPtcVersion52, kPtcGlobalHeader};
    // The part header is followed by only one of its five item lines.
    QStringList partAtEnd = definition(three, {partHeader(1), u"パート長= 8"_qs});
    // 61 global rows plus one part's five rows do not fit the grid.
    QStringList tooManyRows = definition(QStringList(61, u"A= 1"_qs), partLines(1, 8));
    // Part 2's header falls inside part 1's five item lines.
    QStringList overlapping = definition(three, {partHeader(1), u"パート長= 8"_qs, partHeader(2), u"a"_qs, u"b"_qs, u"c"_qs,
                                                 u"d"_qs, u"e"_qs});
    QStringList partInGlobals = definition(three);
    // A part header is placed among the three global item lines.
    partInGlobals.insert(5, partHeader(1));
    partInGlobals[3] = u"項目数= 3"_qs;

    const BrokenCase cases[] = {
        {"empty", {}, DefinitionError::NotSeiranFile},
        {"other header", {u"[Seiran]"_qs, kPtcVersion52}, DefinitionError::NotSeiranFile},
        {"no version line", {kPtcHeader}, DefinitionError::WrongVersion},
        {"unknown version", {kPtcHeader, u"(Ver 5.3)"_qs, kPtcGlobalHeader, u"1"_qs, u"A= 1"_qs}, DefinitionError::WrongVersion},
        {"no global header", {kPtcHeader, kPtcVersion52, u"(全体設定 )"_qs, u"1"_qs, u"A= 1"_qs}, DefinitionError::NoGlobalHeader},
        {"count beyond the file", countBeyond, DefinitionError::BadItemCount},
        {"count zero", countZero, DefinitionError::BadItemCount},
        {"count no number", countWord, DefinitionError::BadItemCount},
        {"count beyond 32 bits", countHuge, DefinitionError::BadItemCount},
        {"no count line", countLast, DefinitionError::BadItemCount},
        {"part header near the end", partAtEnd, DefinitionError::PartLinesMissing},
        {"rows beyond the grid", tooManyRows, DefinitionError::PartsDoNotFit},
        {"part runs into the next header", overlapping, DefinitionError::PartLinesMissing},
        {"part header among the global items", partInGlobals, DefinitionError::PartLinesMissing},
    };
    for (const BrokenCase& c : cases) {
        SCOPED_TRACE(c.what);
        ProtocolGrid grid;
        // This marker cell shows whether a failed load wrote to the grid. The copy of the text is
        // compared as well.
        grid.at(0, 1) = u"before"_qs;
        QStringList text = c.text;
        const DefinitionLoad load = loadGridFromText(text, grid, 0);
        EXPECT_EQ(load.error, c.error);
        EXPECT_FALSE(definitionErrorText(load.error, load.failedPart).isEmpty());
        EXPECT_EQ(grid.at(0, 1), u"before"_qs);
        EXPECT_EQ(text, c.text);
    }
}

TEST(DefinitionGrid, WriteBackIntoATextWithoutItsLinesChangesNothing)
{
    QStringList text = definition(kSyncGlobals, partLines(1, 8));
    ProtocolGrid grid;
    const DefinitionLoad load = loadGridFromText(text, grid, 0);
    ASSERT_TRUE(load.ok());

    // After a failed load the text is another file's: no global header, a missing part header,
    // or too short for the rows.
    QStringList noHeader{kPtcHeader, kPtcVersion52, u"x"_qs};
    // noPart lacks part 1's header, and shorter has only four global lines where the grid has ten
    // rows.
    QStringList noPart = definition(kSyncGlobals);
    QStringList shorter = definition(kSyncGlobals.mid(0, 4));
    // Each write must fail and leave the text exactly as it was.
    for (QStringList* other : {&noHeader, &noPart, &shorter}) {
        const QStringList before = *other;
        EXPECT_FALSE(writeGridToText(grid, load.globalItemCount, load.partCount, 0, *other));
        EXPECT_EQ(*other, before);
    }
}

TEST(DefinitionGrid, PartHeadersPastTenAreReportedNotRead)
{
    // Part 11 is beyond ten, so it is not read. Its header is listed in ignoredHeaders and
    // partCount stays 1.
    QStringList text = definition(kSyncGlobals, partLines(1, 8) + partLines(11, 8));
    ProtocolGrid grid;
    const DefinitionLoad load = loadGridFromText(text, grid, 0);
    ASSERT_TRUE(load.ok());
    EXPECT_EQ(load.partCount, 1);
    EXPECT_EQ(load.ignoredHeaders, QStringList{partHeader(11)});
}

TEST(DefinitionBytes, Cp932LinesOrTheLineOfTheFirstBadByte)
{
    QStringList lines;
    // The bytes are decoded as CP932 and must give exactly the header and version lines. The
    // trailing CR LF adds no empty line.
    ASSERT_TRUE(decodeDefinitionBytes(QByteArray("[\x83Z\x83""C\x83\x89\x83\x93]\r\n(Ver 5.2)\r\n"), lines));
    EXPECT_EQ(lines, (QStringList{kPtcHeader, kPtcVersion52}));
    int badLine = -1;
    // 0x81 is a CP932 lead byte. Here CR follows it instead of a trail byte, so the third line
    // (index 2) is reported.
    EXPECT_FALSE(decodeDefinitionBytes(QByteArray("a\r\nb\r\nc\x81\r\n"), lines, &badLine));
    EXPECT_EQ(badLine, 2);
    // A lone 0xFF fails on the first line, index 0.
    EXPECT_FALSE(decodeDefinitionBytes(QByteArray("\xFF"), lines, &badLine));
    EXPECT_EQ(badLine, 0);
}

} // namespace
} // namespace seiran
