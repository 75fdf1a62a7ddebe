/*
 * Tests that OpenDataFile fills a PageState from an analyzer file, using files written by
 * SaveDataFile or WriteAnalyzerFile and read onto a second page on module 9, checked-in sample
 * files, and copies of those files edited line by line. The helpers build display and measured
 * record lists and row layouts by hand, then compare two record lists entry by entry. The cases
 * cover round trips, fitting a file whose channel or data count differs from the page's, files
 * that are refused and leave the page unchanged, and taking the hardware description from the file
 * when no module is usable.
 */
#include "FilesFixture.h"
#include "files/AnalyzerFile.h"
#include "files/DataFile.h"

#include <gtest/gtest.h>

using namespace seiran;
using namespace seiran::filestest;

namespace {

using Ev = RecordingFrontEnd::EventKind;
// Each successful open in these tests logs this line, and the bit-plane case splits the log at it
// to examine only what was logged after it.
const QString kOpened = QStringLiteral("データファイルを開きました。");

// A compressed capture as the transfer leaves it: the display and measured lists alike.
void fillRecords(PageState& p, const std::vector<std::pair<std::uint64_t, int>>& runs, int trigger)
{
    // Each record's start is the sum of the earlier run lengths: runs 100, 1, 5000 and 23 start at
    // 0, 100, 101 and 5101, and the end entry holds 5124.
    int start = 0;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        p.displayList.set(int(i), runs[i].first, runs[i].second, start);
        start += runs[i].second;
    }
    // The extra entry at index runs.size() marks the sample total, and expectSameRecords compares
    // it along with the records.
    p.displayList.setEnd(int(runs.size()), start);
    p.recCount = int(runs.size());
    p.sampleCount = start;
    p.recTriggerSample = trigger;
    // The measured list gets the same records, counts and trigger, so after a round trip both
    // lists must compare equal.
    p.measuredList.copyFrom(p.displayList, p.recCount);
    p.measRecCount = p.recCount;
    p.measSampleCount = p.sampleCount;
    p.measTriggerSample = trigger;
}

// Bus rows first, then one row a channel up to `channels`.
void setRows(PageState& p, const std::vector<std::pair<QString, int>>& buses, int channels)
{
    // row counts the rows written and used counts the channels they cover. One 4-channel bus on 16
    // channels gives the bus row plus S4 to S15, 13 rows in all.
    int row = 0, used = 0;
    for (const auto& [name, width] : buses) {
        p.signalName[std::size_t(row)] = name;
        p.rowChannelCount[std::size_t(row)] = width;
        p.rowRadix[std::size_t(row)] = QStringLiteral("HEX");
        ++row;
        used += width;
    }
    // Starting from the channels the buses already cover, one BIN row is added per channel until
    // `channels` is reached; if the buses reach it already, none are added.
    for (; used < channels; ++used, ++row) {
        p.signalName[std::size_t(row)] = QStringLiteral("S%1").arg(used);
        p.rowChannelCount[std::size_t(row)] = 1;
        p.rowRadix[std::size_t(row)] = QStringLiteral("BIN");
    }
    p.rowCount = row;
}

void expectSameRecords(const RecordListView& a, const RecordListView& b)
{
    // The count is checked with ASSERT first so the loop below never indexes past the shorter
    // list.
    ASSERT_EQ(a.count(), b.count());
    EXPECT_EQ(a.sampleTotal(), b.sampleTotal());
    EXPECT_EQ(a.triggerSample(), b.triggerSample());
    for (int i = 0; i <= a.count(); ++i) { // end entry included
        EXPECT_EQ(a.value(i), b.value(i)) << i;
        EXPECT_EQ(a.runLength(i), b.runLength(i)) << i;
        EXPECT_EQ(a.start(i), b.start(i)) << i;
    }
}

} // namespace

TEST(AnalyzerFileReader, CompressedPageRoundTripsOnTheSameModule)
{
    FilesFixture f;
    PageState& p = f.setPage(0, 8, 16, 1024, true);
    // The 5124 samples exceed the page's 1024 data count, which a compressed page can hold as
    // runs. The trigger at 101 is the first sample of the 0xFFFF run.
    fillRecords(p, {{0x0000, 100}, {0xA5A5, 1}, {0xFFFF, 5000}, {0x0001, 23}}, 101);
    // This gives 13 rows: DATA over channels 0 to 3, then S4 to S15.
    setRows(p, {{QStringLiteral("DATA"), 4}}, 16);
    p.runModeText = QStringLiteral("リピート");
    p.intervalIndex = 4;
    p.measureTimeText = QStringLiteral("51.24μS");
    p.zoomCode = 64;
    p.atobMode = QStringLiteral("CtoD");
    p.stateCursorName = QStringLiteral("C");
    p.stateMode = QStringLiteral("BIN(上位)");
    p.stateMsb = 11;
    p.stateLsb = 2;
    p.channelSelected[3] = true;
    p.channelSelected[15] = true;
    p.triggerText[0] = QStringLiteral("10");
    p.triggerText[16] = QStringLiteral("R");
    // A negative cursor and a negative centre sample are included to show that values below zero
    // are read back as they were saved.
    p.cursorA = -5;
    p.cursorB = 7;
    p.cursorC = 300;
    p.cursorD = 5123;
    p.firstRow = 2;
    p.centreSample = -40;
    p.hasData = true;
    const QString name = f.path(QStringLiteral("round.ana"));
    ASSERT_TRUE(SaveDataFile(f.state, 0, name));

    // A second page on an identical module reads the file back.
    PageState& q = f.setPage(1, 9, 16, 1024, true);
    ASSERT_TRUE(OpenDataFile(f.state, 1, name));
    // Every hardware-mismatch message checked in these tests contains this fragment, so an empty
    // filter means no mismatch was reported.
    EXPECT_EQ(f.log().filter(QStringLiteral("ﾊｰﾄﾞｳｪｱ")), QStringList{}); // same hardware: no mismatch
    EXPECT_EQ(f.log().last(), kOpened);
    expectSameRecords(q.displayRecords(), p.displayRecords());
    expectSameRecords(q.measuredRecords(), p.measuredRecords());
    EXPECT_EQ(q.rowCount, p.rowCount);
    // The file holds one name a channel; rows past the row count carry no channels.
    for (int r = 0; r < kMaxRows; ++r) {
        // Only the first 16 rows, one per channel, get their names back; from row 16 on, the name
        // is empty.
        EXPECT_EQ(q.signalName[std::size_t(r)], r < 16 ? p.signalName[std::size_t(r)] : QString()) << r;
        const bool used = r < p.rowCount;
        EXPECT_EQ(q.rowChannelCount[std::size_t(r)], used ? p.rowChannelCount[std::size_t(r)] : 0) << r;
        EXPECT_EQ(q.rowRadix[std::size_t(r)], used ? p.rowRadix[std::size_t(r)] : QString()) << r;
    }
    EXPECT_EQ(q.channelSelected, p.channelSelected);
    EXPECT_EQ(q.triggerText, p.triggerText);
    EXPECT_EQ(std::tie(q.cursorA, q.cursorB, q.cursorC, q.cursorD), std::tie(p.cursorA, p.cursorB, p.cursorC, p.cursorD));
    EXPECT_EQ(q.firstRow, 2);
    // The scroll limit is derived on open as the row count less one, here 12.
    EXPECT_EQ(q.rowScrollMax, p.rowCount - 1);
    EXPECT_EQ(q.centreSample, -40);
    EXPECT_EQ(q.zoomCode, 64);
    // The previous zoom code is set to the zoom code just read.
    EXPECT_EQ(q.previousZoomCode, 64);
    EXPECT_EQ(q.runModeText, QStringLiteral("リピート"));
    EXPECT_EQ(q.intervalIndex, 4);
    EXPECT_EQ(q.measureTimeText, p.measureTimeText);
    EXPECT_EQ(q.atobMode, QStringLiteral("CtoD"));
    EXPECT_EQ(q.stateCursorName, QStringLiteral("C"));
    EXPECT_EQ(q.stateMode, QStringLiteral("BIN(上位)")); // kept on a compressed page
    EXPECT_EQ(q.stateMsb, 11);
    EXPECT_EQ(q.stateLsb, 2);
    EXPECT_TRUE(q.hasData);
    EXPECT_FALSE(q.hasCompareResult);
}

TEST(AnalyzerFileReader, BitPlanePageRoundTripsThroughRecordLines)
{
    // The repeat-save path writes any layout it is given; a bit-plane capture written as records
    // comes back sample for sample on channels 0-31.
    FilesFixture f;
    // The page is a 32-channel page without compression that holds 2048 samples as bit planes.
    PageState& p = f.setPage(0, 8, 32, 2048, false);
    for (int s = 0; s < 2048; ++s)
        for (int c = 0; c < 32; ++c)
            p.sampleBits.set(c, s, ((s * 7 + c * 13) % 11) < 4);
    SamplesToRecords(p, 2048, 300);
    // The measured list is filled just as fillRecords does, so the file carries both lists.
    p.measuredList.copyFrom(p.displayList, p.recCount);
    p.measRecCount = p.recCount;
    p.measSampleCount = p.sampleCount;
    p.measTriggerSample = p.recTriggerSample;
    const QString name = f.path(QStringLiteral("planes.ana"));
    // Version 5.4 is written as records even though the page holds bit planes; on open, the
    // records are expanded back into planes.
    ASSERT_TRUE(WriteAnalyzerFile(f.state, 0, {kSeiranHeader, kVersion54}, name));

    PageState& q = f.setPage(1, 9, 32, 2048, false);
    ASSERT_TRUE(OpenDataFile(f.state, 1, name));
    int differing = 0;
    for (int s = 0; s < 2048; ++s)
        for (int c = 0; c < 32; ++c)
            differing += q.sampleBits.level(c, s) != p.sampleBits.level(c, s);
    EXPECT_EQ(differing, 0);
    // The 300 passed to SamplesToRecords reappears as the page's trigger position.
    EXPECT_EQ(q.triggerPosition, 300);
    EXPECT_EQ(q.rowCount, p.rowCount);
    EXPECT_EQ(q.cursorB, p.cursorB);
}

TEST(AnalyzerFileReader, EightChannelFileOnSixteenChannelPageGainsOneChannelHexRows)
{
    FilesFixture f;
    PageState& p = f.setPage(0, 8, 16, 1024, true);
    ASSERT_TRUE(OpenDataFile(f.state, 0, FilesFixture::data("eight_channels.ana")));
    // The file's seven rows are kept, and channels 8 to 15 each get a one-channel HEX row with no
    // name.
    EXPECT_EQ(p.rowCount, 7 + 8);
    EXPECT_EQ(p.signalName[0], QStringLiteral("BUS01"));
    EXPECT_EQ(p.rowChannelCount[0], 2);
    for (int r = 7; r < 15; ++r) {
        EXPECT_EQ(p.rowChannelCount[std::size_t(r)], 1) << r;
        EXPECT_EQ(p.rowRadix[std::size_t(r)], QStringLiteral("HEX")) << r;
        EXPECT_TRUE(p.signalName[std::size_t(r)].isEmpty()) << r;
    }
    // Rows past the 15 in use carry no channels and no radix.
    for (int r = 15; r < kMaxRows; ++r) {
        EXPECT_EQ(p.rowChannelCount[std::size_t(r)], 0) << r;
        EXPECT_TRUE(p.rowRadix[std::size_t(r)].isEmpty()) << r;
    }
    EXPECT_TRUE(p.channelSelected[6]);
    EXPECT_FALSE(p.channelSelected[8]); // past the file's channels
    EXPECT_EQ(p.triggerText[8], QStringLiteral("X"));
    EXPECT_EQ(p.triggerText[9], QStringLiteral("-"));
    EXPECT_EQ(p.triggerText[64], QStringLiteral("-"));
    EXPECT_EQ(p.recCount, 2);
    EXPECT_EQ(p.displayList.value(1), 0x80u);
    // With two records, the end entry at index 2 starts at the file's sample total, 10.
    EXPECT_EQ(p.displayList.start(2), 10); // end entry at the sample total
    EXPECT_EQ(p.firstRow, 2);
    EXPECT_TRUE(f.log().contains(
        QStringLiteral("このﾌｧｲﾙのﾁｬﾝﾈﾙ数は8ですが、ﾊｰﾄﾞｳｪｱのﾁｬﾝﾈﾙ数16で表示しています。")));
}

TEST(AnalyzerFileReader, ThirtyTwoChannelFileOnSixteenChannelPageTrimsTheStraddlingBus)
{
    FilesFixture f;
    PageState& wide = f.setPage(0, 8, 32, 1024, true);
    // ADDR covers channels 0 to 7 and DATA covers 8 to 17, followed by S18 to S31: 16 rows.
    setRows(wide, {{QStringLiteral("ADDR"), 8}, {QStringLiteral("DATA"), 10}}, 32);
    // Both values set bits above channel 15, and they are still there after a 16-channel open.
    fillRecords(wide, {{0x89ABCDEF, 3}, {0x00010000, 2}}, 0);
    const QString name = f.path(QStringLiteral("wide.ana"));
    ASSERT_TRUE(SaveDataFile(f.state, 0, name));

    PageState& p = f.setPage(1, 9, 16, 1024, true);
    ASSERT_TRUE(OpenDataFile(f.state, 1, name));
    EXPECT_EQ(p.rowCount, 2);
    EXPECT_EQ(p.rowChannelCount[0], 8);
    // The rows stop at the one that straddles channel 16, so only two rows remain.
    EXPECT_EQ(p.rowChannelCount[1], 8); // 10, less the two channels past 16
    EXPECT_EQ(p.rowChannelCount[2], 0);
    // Names past the page's 16 channels are not read in.
    EXPECT_TRUE(p.signalName[16].isEmpty());
    EXPECT_TRUE(f.log().contains(QStringLiteral("信号名DATAの一部分のみ表示しています。")));
    EXPECT_TRUE(f.log().contains(
        QStringLiteral("このﾌｧｲﾙのﾁｬﾝﾈﾙ数は32ですが、ﾊｰﾄﾞｳｪｱのﾁｬﾝﾈﾙ数16で表示しています。")));
    EXPECT_EQ(p.displayList.value(0), 0x89ABCDEFu); // the record values are kept whole
    // The two remaining rows give a scroll limit of 1.
    EXPECT_EQ(p.rowScrollMax, 1);
}

TEST(AnalyzerFileReader, ThirtyTwoChannelFileEndsAtTheRowThatReachesTheLastChannelExactly)
{
    FilesFixture f;
    PageState& wide = f.setPage(0, 8, 32, 1024, true);
    // LOW covers channels 0 to 14 and S15 covers channel 15, so the second row ends exactly at the
    // page's 16 channels.
    setRows(wide, {{QStringLiteral("LOW"), 15}}, 32); // LOW, then S15 reaches channel 16 exactly
    const QString name = f.path(QStringLiteral("exact.ana"));
    ASSERT_TRUE(SaveDataFile(f.state, 0, name));

    PageState& p = f.setPage(1, 9, 16, 1024, true);
    ASSERT_TRUE(OpenDataFile(f.state, 1, name));
    EXPECT_EQ(p.rowCount, 2);
    EXPECT_EQ(p.rowChannelCount[0], 15);
    EXPECT_EQ(p.rowChannelCount[1], 1);
    EXPECT_EQ(p.signalName[1], QStringLiteral("S15"));
    EXPECT_EQ(p.rowChannelCount[2], 0);
    // No partial-display message is logged, because no row was cut short.
    EXPECT_EQ(f.log().filter(QStringLiteral("の一部分のみ表示しています。")), QStringList{});
}

TEST(AnalyzerFileReader, RecordFileOnBitPlanePageIsCutOrPaddedToTheDataCount)
{
    struct Case {
        QStringList records;
        // The expected strings show each record's value laid out from its sample, and the last
        // value carried to the page's 16th sample. In the second case, value 8 covers samples 3 to
        // 15 although its run is 5. In the third, a zero-length first run still yields one sample
        // of 3.
        QString expected; // one character a sample: the hex value of channels 0-3
    };
    const Case cases[] = {
        {{QStringLiteral("0001 5 0 0"), QStringLiteral("0002 20 5 5")}, QStringLiteral("1111122222222222")},
        {{QStringLiteral("0004 3 0 0"), QStringLiteral("0008 5 3 3")}, QStringLiteral("4448888888888888")},
        {{QStringLiteral("0003 0 0 0"), QStringLiteral("0001 2 1 1")}, QStringLiteral("3111111111111111")},
    };
    for (const Case& c : cases) {
        FilesFixture f;
        // This bit-plane page holds only 16 samples.
        PageState& p = f.setPage(0, 8, 16, 16, false);
        p.stateMode = QStringLiteral("HEX");
        QStringList lines = readCp932Lines(FilesFixture::data("eight_channels.ana")).lines;
        const int data = lines.indexOf(QStringLiteral("(データ)"));
        // Everything after the data header is replaced by the two case records.
        lines = lines.mid(0, data + 1) + c.records;
        lines[7] = QStringLiteral("波形比較");
        lines[lines.indexOf(QStringLiteral("(ステート表示 モード)")) + 1] = QStringLiteral("BIN(下位)");
        // The file's state mode and its decompressed data count, 25, are both edited; 25 is more
        // than the page's 16.
        lines[lines.indexOf(QStringLiteral("(解凍後のデータ数)")) + 1] = QStringLiteral("25");
        ASSERT_TRUE(writeCp932Lines(f.path(QStringLiteral("x.ana")), lines).ok());
        ASSERT_TRUE(OpenDataFile(f.state, 0, f.path(QStringLiteral("x.ana"))));
        QString got;
        for (int s = 0; s < 16; ++s) {
            int v = 0;
            for (int ch = 0; ch < 4; ++ch)
                v |= int(p.sampleBits.level(ch, s)) << ch;
            got += QString::number(v, 16);
        }
        EXPECT_EQ(got, c.expected);
        // Sample 16 lies past the page's data count and stays low.
        EXPECT_FALSE(p.sampleBits.level(0, 16)); // nothing past dataCount
        EXPECT_EQ(p.runModeText, QStringLiteral("シングル"));
        // On a bit-plane page the state mode comes back as BIN, though the file held BIN(下位) and
        // the page held HEX; the compressed round trip above keeps the file's mode.
        EXPECT_EQ(p.stateMode, QStringLiteral("BIN"));
        // Only the lines logged from the open message onward are checked. The two closing messages
        // must be the last ones.
        const QStringList tail = f.log().mid(f.log().indexOf(kOpened));
        EXPECT_TRUE(tail.contains(QStringLiteral("このﾌｧｲﾙのﾃﾞｰﾀ数は25ですが、ﾊｰﾄﾞｳｪｱのﾃﾞｰﾀ数16で表示しています。")));
        EXPECT_EQ(tail.mid(tail.size() - 2),
                  (QStringList{QStringLiteral("測定データのみ読み込みました。"),
                               QStringLiteral("ハードウェアモードを圧縮にすれば(TK-Cシリーズ)、比較データも読み込めます。")}));
    }
}

TEST(AnalyzerFileReader, RefusedFilesLeaveThePageAsItWas)
{
    struct Case {
        const char* file;
        QStringList log;    // lines logged by the open
        bool errorBox;
    };
    const Case cases[] = {
        {"not_seiran.ana", {QStringLiteral("セイランのファイルではありません。")}, false},
        {"version_trailing_space.ana",
         {QStringLiteral("セイランのバージョンが異なります。"),
          QStringLiteral("読み込もうとしたバージョンは (Ver 5.4)  です。")},
         false},
        {"generator_file.ana",
         {QStringLiteral("ロジアナのページでは、ﾛｼﾞｯｸｱﾅﾗｲｻﾞのファイル(.ana)を開いてください。")},
         false},
        {"row_count_not_a_number.ana", {}, true},
        {"analog_text_not_a_number.ana", {}, true},
        {"invalid_bytes.ana", {}, true},
        {"missing.ana", {}, true},
    };
    for (const Case& c : cases) {
        FilesFixture f;
        PageState& p = f.setPage(0, 8, 16, 1024, true);
        // These values are set before the open so the checks below can show that a refused file
        // leaves every one of them in place.
        p.analogMvPerDigitText[0] = QStringLiteral("2.5");
        p.voltCursor1 = 17;
        p.cursorB = 1234;
        p.signalName[0] = QStringLiteral("KEEP");
        const int rows = p.rowCount;
        const int records = p.recCount;
        // The log is cleared so that it holds only what the open adds.
        f.state.log.clear();
        EXPECT_FALSE(OpenDataFile(f.state, 0, FilesFixture::data(c.file))) << c.file;
        EXPECT_EQ(f.log(), c.log) << c.file;
        // The three files refused with a logged reason show no error box, and the four with an
        // empty log show exactly one.
        EXPECT_EQ(f.frontEnd.count(Ev::ShowError), c.errorBox ? 1 : 0) << c.file;
        EXPECT_EQ(p.analogMvPerDigitText[0], QStringLiteral("2.5")) << c.file;
        EXPECT_EQ(p.voltCursor1, 17) << c.file;
        EXPECT_EQ(p.cursorB, 1234) << c.file;
        EXPECT_EQ(p.signalName[0], QStringLiteral("KEEP")) << c.file;
        EXPECT_EQ(p.rowCount, rows) << c.file;
        EXPECT_EQ(p.recCount, records) << c.file;
    }
}

TEST(AnalyzerFileReader, OpenWhileRunningIsRefused)
{
    FilesFixture f;
    PageState& p = f.setPage(0, 8, 16, 1024, true);
    p.running = true;
    EXPECT_FALSE(OpenDataFile(f.state, 0, FilesFixture::data("eight_channels.ana")));
    EXPECT_EQ(f.log().last(), QStringLiteral("測定中の読み込みはできません。"));
    // The row count stays at the 16 the page already had, so nothing from the file was applied.
    EXPECT_EQ(p.rowCount, 16);
}

TEST(AnalyzerFileReader, WithoutAUsableInstrumentTheFileDescribesTheHardware)
{
    // Both spellings of the clock period label are accepted.
    for (const bool oldClockLabel : {false, true}) {
        FilesFixture f;
        PageState& p = f.setPage(0, 8, 16, 1024, false);
        f.state.instrument.NoModule = true;
        QStringList lines = readCp932Lines(FilesFixture::data("eight_channels.ana")).lines;
        lines[8] = oldClockLabel ? QStringLiteral("(クロック周期 nS)") : QStringLiteral("(クロック周期)");
        // The values 7 and 4096 written here come back as the instrument's clock period and the
        // page's data count.
        lines[9] = QStringLiteral("7");
        lines[13] = QStringLiteral("4096");
        ASSERT_TRUE(writeCp932Lines(f.path(QStringLiteral("h.ana")), lines).ok());
        ASSERT_TRUE(OpenDataFile(f.state, 0, f.path(QStringLiteral("h.ana"))));
        EXPECT_TRUE(p.compressed);
        // With no module to describe the hardware, the page and module 8 both take their layout
        // from the file.
        EXPECT_TRUE(f.state.instrument.module(8).ModuleCompressed);
        EXPECT_EQ(p.channelCount, 8);
        EXPECT_EQ(p.dataCount, 4096);
        EXPECT_EQ(f.state.instrument.AnalyzerClockPeriod(), 7);
        // The page now has the file's own 8 channels, so no rows need adding or trimming.
        EXPECT_EQ(p.rowCount, 7); // the file's own rows: nothing to reconcile
        EXPECT_EQ(f.log().filter(QStringLiteral("ﾊｰﾄﾞｳｪｱ")), QStringList{}) << oldClockLabel;
    }
}

TEST(AnalyzerFileReader, ClockPeriodDifferenceIsReportedAndTheDataStay)
{
    FilesFixture f;
    PageState& p = f.setPage(0, 8, 8, 1024, true);
    f.state.instrument.clockPeriods.analyzer = 5;
    // The file states a 10 nS clock, while the instrument is set to 5.
    ASSERT_TRUE(OpenDataFile(f.state, 0, FilesFixture::data("eight_channels.ana")));
    EXPECT_TRUE(f.log().contains(
        QStringLiteral("このﾌｧｲﾙのｸﾛｯｸ周期は10nSですが、ﾊｰﾄﾞｳｪｱのｸﾛｯｸ周期5nSで表示しています。")));
    EXPECT_EQ(p.recCount, 2);
    // The records are still read, and the instrument keeps its own clock period rather than the
    // file's.
    EXPECT_EQ(f.state.instrument.AnalyzerClockPeriod(), 5);
}

TEST(AnalyzerFileReader, RecordCountBeyondTheFileStopsAtItsLastLine)
{
    FilesFixture f;
    PageState& p = f.setPage(0, 8, 8, 1024, true);
    ASSERT_TRUE(OpenDataFile(f.state, 0, FilesFixture::data("record_count_too_large.ana")));
    // The file's stated record count is larger than the lines it holds; reading stops at its last
    // line, leaving 2 records that end at sample 10.
    EXPECT_EQ(p.recCount, 2);
    EXPECT_EQ(p.measRecCount, 2);
    EXPECT_EQ(p.displayList.value(0), 3u);
    EXPECT_EQ(p.displayList.start(2), 10);
}
