// Value Change Dumps read onto analyzer pages: what the writer wrote comes back level for level,
// other tools' dumps are resampled onto the page's interval, and broken dumps change nothing.

#include "FilesFixture.h"

#include "files/DataFile.h"
#include "files/VcdReader.h"
#include "files/VcdWriter.h"
#include "view/PageLists.h"

#include <QFile>

#include <gtest/gtest.h>

using namespace seiran;
using namespace seiran::filestest;

namespace {

bool scrambled(int channel, int sample)
{
    const std::uint32_t x = std::uint32_t(sample / 3) * 2654435761u + std::uint32_t(channel) * 40503u;
    return ((x >> 13) ^ (x >> 7)) & 1u;
}

class VcdReader : public FilesFixture, public ::testing::Test {
protected:
    double intervalNs(int page)
    {
        return IntervalNanoseconds(state.pageClockPeriod(page), state.pages[std::size_t(page)].intervalIndex);
    }
    std::vector<std::uint64_t> words(int page, int channel)
    {
        const auto w = std::as_const(state.pages[std::size_t(page)].sampleBits).words(channel);
        return {w.begin(), w.end()};
    }
};

} // namespace

// A bit-plane capture and a compressed one, written and read back onto a bit-plane page of the
// same shape: every channel has the same level at every sample.
TEST_F(VcdReader, ExportThenImportGivesTheSameLevels)
{
    PageState& src = setPage(0, 8, 32, 4096, false);
    for (int c = 0; c < 32; ++c)
        for (int j = 0; j < 4096; ++j)
            src.sampleBits.set(c, j, scrambled(c, j));
    src.signalName[0] = QStringLiteral("CLK");
    setPage(1, 9, 32, 4096, false);
    const QByteArray dump = BuildVcd(src, intervalNs(0));
    ASSERT_EQ(intervalNs(0), intervalNs(1));
    const OpenResult opened = OpenDataFileBytes(state, 1, dump, QStringLiteral("x.vcd"));
    ASSERT_TRUE(opened.loaded);
    EXPECT_FALSE(opened.samplesDropped);
    for (int c = 0; c < 32; ++c)
        ASSERT_EQ(words(1, c), words(0, c)) << "channel " << c;
    EXPECT_EQ(state.pages[1].signalName[0], QStringLiteral("CLK"));
    EXPECT_TRUE(log().filter(QStringLiteral("失われました")).isEmpty());

    // A compressed capture: its records become runs of samples.
    PageState& packed = setPage(2, 10, 16, 4096, true);
    packed.displayList.allocate();
    const std::uint64_t values[] = {0x0001, 0x8003, 0x0000, 0xFFFF};
    const int runs[] = {5, 100, 1, 30};
    int start = 0;
    for (int i = 0; i < 4; ++i) {
        packed.displayList.set(i, values[i], runs[i], start);
        start += runs[i];
    }
    packed.displayList.setEnd(4, start);
    packed.recCount = 4;
    packed.sampleCount = start;
    setPage(3, 11, 16, 1024, false);
    ASSERT_TRUE(OpenDataFileBytes(state, 3, BuildVcd(packed, intervalNs(3)), QStringLiteral("p.VCD")).loaded);
    const PageState& back = state.pages[3];
    for (int c = 0; c < 16; ++c) {
        int j = 0;
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < runs[i]; ++k, ++j)
                ASSERT_EQ(back.sampleBits.level(c, j), ((values[i] >> c) & 1) != 0) << "channel " << c << " sample " << j;
        // After the dump's end the last levels hold.
        EXPECT_EQ(back.sampleBits.level(c, 1023), ((values[3] >> c) & 1) != 0);
    }
}

// Onto a compressed page the changes become records: one a sample where something changes, each
// run as long as the levels hold.
TEST_F(VcdReader, CompressedPageGetsRecords)
{
    setPage(0, 8, 16, 4096, true);
    const double ns = intervalNs(0);
    const auto at = [&](int sample) { return QByteArray::number(qint64(sample * ns)); };
    const QByteArray dump = "$timescale 1ns $end\n$var wire 1 ! a $end\n$var wire 1 \" b $end\n$enddefinitions $end\n"
                            "#0\n0!\n0\"\n#" + at(5) + "\n1!\n#" + at(7) + "\n1\"\n#" + at(12) + "\n0!\n0\"\n#" + at(20) + "\n";
    ASSERT_TRUE(OpenDataFileBytes(state, 0, dump, QStringLiteral("c.vcd")).loaded);
    const PageState& p = state.pages[0];
    ASSERT_EQ(p.recCount, 4);
    const std::uint64_t values[] = {0, 1, 3, 0};
    const int starts[] = {0, 5, 7, 12};
    const int runs[] = {5, 2, 5, 8};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(p.displayList.value(i), values[i]) << i;
        EXPECT_EQ(p.displayList.start(i), starts[i]) << i;
        EXPECT_EQ(p.displayList.runLength(i), runs[i]) << i;
    }
    EXPECT_EQ(p.sampleCount, 20);
    EXPECT_EQ(p.measRecCount, 4);
}

// A bus row is written as one vector and comes back as the same bus row with the same levels.
TEST_F(VcdReader, BusRowsTravelAsVectors)
{
    PageState& src = setPage(0, 8, 16, 1024, false);
    for (int c = 0; c < 16; ++c)
        for (int j = 0; j < 1024; ++j)
            src.sampleBits.set(c, j, scrambled(c, j));
    src.rowCount = 13;
    src.signalName[0] = QStringLiteral("ADDR");
    src.rowChannelCount[0] = 4;
    for (int r = 1; r < 13; ++r) {
        src.signalName[std::size_t(r)] = QStringLiteral("S%1").arg(r);
        src.rowChannelCount[std::size_t(r)] = 1;
    }
    const QByteArray dump = BuildVcd(src, intervalNs(0));
    EXPECT_TRUE(dump.contains("$var wire 4 ! ADDR [3:0] $end\n"));
    EXPECT_TRUE(dump.contains("$var wire 1 & S1 $end\n")); // channel 4 (no "$" among the codes)
    EXPECT_FALSE(dump.contains("ADDR_0"));
    setPage(1, 9, 16, 1024, false);
    ASSERT_TRUE(OpenDataFileBytes(state, 1, dump, QStringLiteral("bus.vcd")).loaded);
    const PageState& back = state.pages[1];
    EXPECT_EQ(back.signalName[0], QStringLiteral("ADDR"));
    EXPECT_EQ(back.rowChannelCount[0], 4);
    EXPECT_EQ(back.signalName[1], QStringLiteral("S1"));
    EXPECT_EQ(back.rowCount, 13);
    for (int c = 0; c < 16; ++c)
        ASSERT_EQ(words(1, c), words(0, c)) << "channel " << c;
}

// Another tool's dump in picoseconds with a vector: resampled onto the page's interval, the
// vector a bus row, and a pulse shorter than the interval reported as lost edges.
TEST_F(VcdReader, ResamplesOntoThePageInterval)
{
    setPage(0, 8, 16, 1024, false);
    const double ns = intervalNs(0);
    const auto ps = [&](double samples) { return QByteArray::number(qint64(samples * ns * 1000)); };
    const QByteArray dump = "$date today $end\n$timescale 1ps $end\n$scope module top $end\n"
                            "$var wire 1 ! clk $end\n$var wire 4 \" nib [3:0] $end\n$upscope $end\n$enddefinitions $end\n"
                            "#0\n$dumpvars\n0!\nb0 \"\n$end\n"
                            "#" + ps(10) + "\n1!\nb1010 \"\n"
                            "#" + ps(20.5) + "\n0!\n"           // between samples 20 and 21: shows from 21
                            "#" + ps(30.2) + "\n1!\n#" + ps(30.6) + "\n0!\n" // a pulse no sample sees
                            "#" + ps(40) + "\n";
    const OpenResult opened = OpenDataFileBytes(state, 0, dump, QStringLiteral("other.vcd"));
    ASSERT_TRUE(opened.loaded);
    const PageState& p = state.pages[0];
    for (int j = 0; j < 40; ++j) {
        EXPECT_EQ(p.sampleBits.level(0, j), j >= 10 && j <= 20) << j;
        const int nib = j >= 10 ? 0b1010 : 0;
        for (int b = 0; b < 4; ++b)
            EXPECT_EQ(p.sampleBits.level(1 + b, j), ((nib >> b) & 1) != 0) << j;
    }
    EXPECT_EQ(p.rowCount, 2 + 11);
    EXPECT_EQ(p.signalName[1], QStringLiteral("nib"));
    EXPECT_EQ(p.rowChannelCount[1], 4);
    EXPECT_EQ(log().filter(QStringLiteral("1個のエッジが失われました")).size(), 1);
}

// Value changes are read by a quick path for the common spellings ("#<time>", "1!") and by the
// general one for the rest: the same changes spelled in different ways give the same page,
// including a channel that changes twice at one time (its first level is never sampled, one lost
// edge) and a one-bit value given to a vector.
TEST_F(VcdReader, EverySpellingOfTheSameChangesGivesTheSamePage)
{
    const QByteArray header = "$timescale 1ns $end\n$var wire 1 ! a $end\n$var wire 1 # b $end\n"
                              "$var wire 2 % v [1:0] $end\n$enddefinitions $end\n";
    struct Spelling {
        const char* name;
        QByteArray body;
    };
    const Spelling spellings[] = {
        {"plain", "#0\n1!\n0#\nb11 %\n#200\n0!\n1#\n1!\n#400\n1%\n#800\n"},
        {"crlf_and_blanks", "#0\r\n1!  0#\r\n\r\nb11 %\r\n#200\r\n0! 1#\t1!\r\n#400 1%\r\n#800\r\n"},
        {"vectors", "#0\nb1 !\nb0 #\nb11 %\n#200\nb0 !\nb1 #\nb1 !\n#400\nb01 %\n#800\n"},
        {"long_time_stamps", "#0000000000000000000\n1!\n0#\nb11 %\n#00200\n0!\n1#\n1!\n#400\n1%\n#800"},
    };
    std::vector<std::vector<std::uint64_t>> first;
    for (const Spelling& s : spellings) {
        SCOPED_TRACE(s.name);
        setPage(0, 8, 16, 1024, false);
        const qsizetype logged = log().size();
        ASSERT_TRUE(OpenDataFileBytes(state, 0, header + s.body, QStringLiteral("s.vcd")).loaded);
        EXPECT_EQ(log().mid(logged).filter(QStringLiteral("1個のエッジが失われました")).size(), 1);
        const double ns = intervalNs(0);
        ASSERT_LE(ns, 20.0);
        const PageState& p = state.pages[0];
        for (int j = 0; j < 80; ++j) {
            const double t = j * ns;
            EXPECT_TRUE(p.sampleBits.level(0, j)) << j;
            EXPECT_EQ(p.sampleBits.level(1, j), t >= 200) << j;
            EXPECT_TRUE(p.sampleBits.level(2, j)) << j;
            EXPECT_EQ(p.sampleBits.level(3, j), t < 400) << j;
        }
        std::vector<std::vector<std::uint64_t>> all;
        for (int c = 0; c < 4; ++c)
            all.push_back(words(0, c));
        if (first.empty())
            first = all;
        EXPECT_EQ(all, first);
    }
}

// A broken value change on the quick path names its line.
TEST_F(VcdReader, ErrorsAfterTheHeaderNameTheirLine)
{
    setPage(0, 8, 16, 1024, false);
    const QByteArray dump = "$var wire 1 ! a $end\n$enddefinitions $end\n#0\n1!\n\n#5\n0!\n1%\n";
    EXPECT_FALSE(OpenDataFileBytes(state, 0, dump, QStringLiteral("l.vcd")).loaded);
    EXPECT_EQ(log().filter(QStringLiteral("識別子 % は宣言されていません。（l.vcd の 8 行目）")).size(), 1) << log().join('\n').toStdString();
}

// sigrok-cli 0.5.2 writes "META samplerate: 1000000" in front of the header when it converts a
// file (here: sigrok-cli -i two.csv -I csv:samplerate=1000000 -O vcd). The line is passed over
// with one log line, and the levels are read as in any other dump.
TEST_F(VcdReader, TextInFrontOfTheHeaderIsPassedOverWithOneLogLine)
{
    setPage(0, 8, 16, 1024, false);
    QFile file(data("sigrok_csv_to_vcd.vcd"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    ASSERT_TRUE(bytes.startsWith("META samplerate: 1000000\n$date"));
    ASSERT_TRUE(OpenDataFileBytes(state, 0, bytes, QStringLiteral("two.vcd")).loaded);
    const QStringList skipped = log().filter(QStringLiteral("読み飛ばしました"));
    ASSERT_EQ(skipped.size(), 1);
    EXPECT_TRUE(skipped[0].contains(QStringLiteral("META"))) << skipped[0].toStdString();
    EXPECT_TRUE(skipped[0].contains(QStringLiteral("two.vcd の 1 行目"))) << skipped[0].toStdString();
    // Each microsecond of the dump holds one sample of the CSV: (1,0) (1,1) (0,0) (0,1) (1,1).
    const bool ch0[] = {true, true, false, false, true};
    const bool ch1[] = {false, true, false, true, true};
    const PageState& p = state.pages[0];
    for (int k = 0; k < 5; ++k) {
        const int j = int((k * 1000 + 500) / intervalNs(0));
        ASSERT_LT(j, 1024);
        EXPECT_EQ(p.sampleBits.level(0, j), ch0[k]) << k;
        EXPECT_EQ(p.sampleBits.level(1, j), ch1[k]) << k;
    }

    // Between sections of the header as well; after the header it is still refused.
    const QByteArray between = "$timescale 1ns $end\nstray words\n$var wire 1 ! a $end\n$enddefinitions $end\n#0\n1!\n#5\n";
    ASSERT_TRUE(OpenDataFileBytes(state, 0, between, QStringLiteral("b.vcd")).loaded);
    EXPECT_EQ(log().filter(QStringLiteral("b.vcd の 2 行目")).size(), 1);
    const QByteArray after = "$var wire 1 ! a $end\n$enddefinitions $end\n#0\nstray\n";
    EXPECT_FALSE(OpenDataFileBytes(state, 0, after, QStringLiteral("c.vcd")).loaded);
    EXPECT_EQ(log().filter(QStringLiteral("VCDの値 stray は読めません")).size(), 1);
}

namespace {

struct BadDump {
    const char* name;
    const char* text;
    const char* logged; // part of the message
};

void PrintTo(const BadDump& c, std::ostream* os) { *os << c.name; }

class RefusedDump : public FilesFixture, public ::testing::TestWithParam<BadDump> {};

} // namespace

TEST_P(RefusedDump, LeavesThePageUnchanged)
{
    PageState& p = setPage(0, 8, 16, 1024, false);
    for (int j = 0; j < 1024; ++j)
        p.sampleBits.set(3, j, j % 7 == 0);
    p.signalName[0] = QStringLiteral("keep");
    const OpenResult opened = OpenDataFileBytes(state, 0, QByteArray(GetParam().text), QStringLiteral("bad.vcd"));
    EXPECT_FALSE(opened.loaded);
    for (int j = 0; j < 1024; ++j)
        ASSERT_EQ(p.sampleBits.level(3, j), j % 7 == 0);
    EXPECT_EQ(p.signalName[0], QStringLiteral("keep"));
    ASSERT_FALSE(log().isEmpty());
    EXPECT_TRUE(log().last().contains(QString::fromUtf8(GetParam().logged))) << log().last().toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedDump,
    ::testing::Values(
        BadDump{"unknown_section", "$timescale 1ns $end\n$frobnicate x $end\n$enddefinitions $end\n", "知らないセクション $frobnicate"},
        BadDump{"huge_time", "$timescale 1s $end\n$var wire 1 ! a $end\n$enddefinitions $end\n#99999999999999999999\n1!\n", "#99999999999999999999"},
        BadDump{"time_overflows_with_unit", "$timescale 100s $end\n$var wire 1 ! a $end\n$enddefinitions $end\n#4611686018427\n1!\n", "#4611686018427"},
        BadDump{"undeclared_identifier", "$var wire 1 ! a $end\n$enddefinitions $end\n#0\n1%\n", "識別子 % は宣言されていません"},
        BadDump{"time_going_back", "$var wire 1 ! a $end\n$enddefinitions $end\n#10\n1!\n#5\n0!\n", "前の時刻より前"},
        BadDump{"too_many_channels", "$var wire 40 ! a $end\n$var wire 25 # b $end\n$enddefinitions $end\n", "64チャンネルに収まりません"},
        BadDump{"no_definitions_end", "$var wire 1 ! a $end\n#0\n1!\n", "$enddefinitions"},
        BadDump{"unclosed_section", "$comment never closed\n", "$end で終わっていません"},
        BadDump{"bad_value", "$var wire 4 ! a $end\n$enddefinitions $end\n#0\nb10q2 !\n", "b10q2"},
        BadDump{"bad_timescale", "$timescale 3 ns $end\n$enddefinitions $end\n", "時間単位"}),
    [](const ::testing::TestParamInfo<BadDump>& p) { return std::string(p.param.name); });
