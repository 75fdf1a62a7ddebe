// The Value Change Dump writer: read back by a small reader here, every sample of every channel
// must come out as the page holds it; compressed pages are written from their records.

#include "FilesFixture.h"
#include "files/VcdWriter.h"

#include <gtest/gtest.h>

#include <map>

using namespace seiran;
using namespace seiran::filestest;

namespace {

// What a dump says: wire names by code, and the changes of each code in time order.
struct ReadBack {
    std::map<char, QString> names;
    std::map<char, std::vector<std::pair<std::int64_t, bool>>> changes;
    QString timescale;
    int timeLines = 0;
    std::int64_t lastTime = 0;

    bool at(char code, std::int64_t t) const
    {
        bool v = false;
        for (const auto& [when, level] : changes.at(code))
            if (when <= t)
                v = level;
        return v;
    }
};

ReadBack readVcd(const QByteArray& dump)
{
    ReadBack r;
    std::int64_t now = 0;
    bool body = false;
    for (const QByteArray& line : dump.split('\n')) {
        if (line.startsWith("$var")) {
            const QList<QByteArray> f = line.split(' ');
            r.names[f[3][0]] = QString::fromUtf8(f[4]);
        } else if (line.startsWith("$timescale")) {
            r.timescale = QString::fromUtf8(line.mid(11, line.size() - 16));
        } else if (line.startsWith("$enddefinitions")) {
            body = true;
        } else if (body && line.startsWith('#')) {
            now = line.mid(1).toLongLong();
            EXPECT_GE(now, r.lastTime) << "time goes back";
            r.lastTime = now;
            ++r.timeLines;
        } else if (body && (line.startsWith('0') || line.startsWith('1')) && line.size() == 2) {
            r.changes[line[1]].push_back({now, line[0] == '1'});
        }
    }
    return r;
}

} // namespace

TEST(VcdWriter, TimescaleIsTheIntervalInTheLargestUnitThatDividesIt)
{
    struct Case {
        double ns;
        const char* text;
        std::int64_t perSample;
    };
    for (const Case& c : {Case{100, "100 ns", 1}, Case{20, "10 ns", 2}, Case{5, "1 ns", 5}, Case{1000, "1 us", 1},
                          Case{50000, "10 us", 5}, Case{2.5, "100 ps", 25}, Case{1e9, "1 s", 1}}) {
        const VcdTimescale ts = VcdTimescaleFor(c.ns);
        EXPECT_EQ(ts.text, QString::fromLatin1(c.text)) << c.ns;
        EXPECT_EQ(ts.perSample, c.perSample) << c.ns;
    }
}

TEST(VcdWriter, WiresAreNamedAfterTheirRows)
{
    PageState p;
    p.rowCount = 4;
    const std::pair<const char*, int> rows[] = {{"ADDR", 3}, {"", 1}, {"TX DATA", 1}, {"ADDR_1", 1}};
    for (int r = 0; r < 4; ++r) {
        p.signalName[std::size_t(r)] = QString::fromUtf8(rows[r].first);
        p.rowChannelCount[std::size_t(r)] = rows[r].second;
    }
    EXPECT_EQ(VcdWireNames(p, 8), (QStringList{QStringLiteral("ADDR_0"), QStringLiteral("ADDR_1"), QStringLiteral("ADDR_2"),
                                               QStringLiteral("CH3"), QStringLiteral("TX_DATA"), QStringLiteral("ADDR_1_5"),
                                               QStringLiteral("CH6"), QStringLiteral("CH7")}));
}

// Every sample of every channel, across word boundaries and a partly filled last word.
TEST(VcdWriter, BitPlanePageReadsBackAtEverySample)
{
    FilesFixture f;
    PageState& p = f.setPage(1, 9, 32, 1024, false);
    p.dataCount = 1000;
    for (int c = 0; c < 32; ++c)
        for (int s = 0; s < 1000; ++s)
            p.sampleBits.set(c, s, ((s * (c + 3)) / (c + 7) + c) % 3 == 0);
    p.triggerPosition = 500;
    const ReadBack r = readVcd(BuildVcd(p, 20.0));
    EXPECT_EQ(r.timescale, QStringLiteral("10 ns"));
    ASSERT_EQ(r.names.size(), 32U);
    EXPECT_EQ(r.lastTime, 2000); // the end of the last sample
    int wrong = 0;
    for (int c = 0; c < 32; ++c) {
        const char code = r.names.begin()->first + char(c) + (c >= 3 ? 1 : 0);
        ASSERT_TRUE(r.changes.count(code)) << c;
        for (int s = 0; s < 1000; ++s)
            if (r.at(code, std::int64_t(s) * 2) != p.sampleBits.level(c, s) && ++wrong < 5)
                ADD_FAILURE() << "channel " << c << " sample " << s;
    }
    EXPECT_EQ(wrong, 0);
}

// A compressed page is written from its records: a run of 200000 samples is one change, not
// 200000 lines, and the levels at each record's start are the record's.
TEST(VcdWriter, CompressedPageIsWrittenFromItsRecords)
{
    FilesFixture f;
    PageState& p = f.setPage(0, 8, 16, 4096, true);
    const std::uint64_t values[] = {0x0001, 0x0003, 0x8002, 0x8002, 0x0000};
    const std::int32_t runs[] = {10, 200000, 5, 7, 1};
    std::int32_t start = 0;
    for (int i = 0; i < 5; ++i) {
        p.displayList.set(i, values[i], runs[i], start);
        start += runs[i];
    }
    p.displayList.setEnd(5, start);
    p.recCount = 5;
    p.sampleCount = start;
    p.recTriggerSample = 10;
    const QByteArray dump = BuildVcd(p, 100.0);
    EXPECT_LT(dump.size(), 2000);
    EXPECT_TRUE(dump.contains("$comment trigger at sample 10"));
    const ReadBack r = readVcd(dump);
    // Record 3 repeats record 2, so it adds no time: 0, 10, 200010, 200022, and the end.
    EXPECT_EQ(r.timeLines, 5);
    EXPECT_EQ(r.lastTime, start);
    for (int i = 0, at = 0; i < 5; at += runs[i], ++i)
        for (int c = 0; c < 16; ++c) {
            const char code = char('!' + c + (c >= 3 ? 1 : 0));
            EXPECT_EQ(r.at(code, at), ((values[i] >> c) & 1U) != 0) << i << " " << c;
            EXPECT_EQ(r.at(code, at + runs[i] - 1), ((values[i] >> c) & 1U) != 0) << i << " " << c;
        }
}

// Time stamps are written two ways, as one word of eight digits below 10^8 and as a plain number
// from there on: records that start at the edges of both give exactly their times.
TEST(VcdWriter, TimeStampsAroundEveryDigitCountAreWrittenExactly)
{
    FilesFixture f;
    PageState& p = f.setPage(0, 8, 16, 4096, true);
    const std::int32_t starts[] = {0, 9, 10, 99, 100, 1000, 12345678, 99999999, 100000000, 100000001, 2000000000};
    const int records = int(std::size(starts));
    for (int i = 0; i < records; ++i) {
        const std::int32_t next = i + 1 < records ? starts[i + 1] : starts[i] + 3;
        p.displayList.set(i, std::uint64_t(i % 2), next - starts[i], starts[i]);
    }
    p.displayList.setEnd(records, starts[records - 1] + 3);
    p.recCount = records;
    p.sampleCount = starts[records - 1] + 3;
    const QByteArray dump = BuildVcd(p, 100.0);
    QByteArray expected;
    for (const std::int32_t start : starts)
        expected += '#' + QByteArray::number(start) + '\n';
    expected += "#2000000003\n";
    QByteArray stamps;
    for (const QByteArray& line : dump.split('\n'))
        if (line.startsWith('#'))
            stamps += line + '\n';
    EXPECT_EQ(stamps, expected);
}
