// The analyzer files of the versions before "(Ver 5.3)", read by position from the fixtures that
// tests/tools/make_older_ana.py lays out. Every fixture holds the same capture; level() is the
// generator's.

#include "FilesFixture.h"
#include "files/AnalyzerFile.h"
#include "files/DataFile.h"

#include <gtest/gtest.h>

#include <optional>

using namespace seiran;
using namespace seiran::filestest;

namespace {

using Ev = RecordingFrontEnd::EventKind;
const QString kOpened = QStringLiteral("データファイルを開きました。");
constexpr int kFileSamples = 64;

int level(int sample, int channel)
{
    return ((sample >> (channel % 5)) ^ (channel >> 2) ^ int(sample == channel)) & 1;
}

QString fixture(const char* name)
{
    return QStringLiteral(SEIRAN_OLDER_FILES_DIR "/") + QLatin1String(name);
}

struct Version {
    const char* file;
    int stored;      // channels a sample line holds
    bool cursorsCD;  // the file stores cursors C and D
    bool scroll;     // the file stores the scroll position and first row
    bool records;    // "(Ver 5.2)": record lines
};

const Version kVersions[] = {
    {"v30.ana", 16, false, false, false}, {"v31.ana", 16, false, false, false}, {"v33.ana", 16, false, false, false},
    {"v34.ana", 16, false, false, false}, {"v40.ana", 16, true, false, false},  {"v42.ana", 16, true, false, false},
    {"v43.ana", 32, true, false, false},  {"v44.ana", 32, true, true, false},   {"v50.ana", 32, true, true, false},
    {"v52.ana", 32, true, false, true},
};

} // namespace

// Each version on a 32-channel bit-plane page of 1024 samples: every value the version keeps,
// the 64 samples and then the last one repeated, the channels it lacks low.
TEST(OlderAnalyzerFiles, EveryVersionReadsBackAsItsLayoutSays)
{
    for (const Version& v : kVersions) {
        SCOPED_TRACE(v.file);
        FilesFixture f;
        PageState& p = f.setPage(1, 9, 32, 1024, false);
        p.cursorC = 500; // versions without C and D keep these
        p.cursorD = 600;
        p.sampleBits.set(31, 1000, true);
        const OpenResult r = OpenDataFile(f.state, 1, fixture(v.file));
        ASSERT_TRUE(r.loaded) << f.log().join(u'|').toStdString();
        EXPECT_TRUE(f.log().contains(kOpened));
        EXPECT_EQ(r.missing, 0);
        EXPECT_TRUE(f.log().contains(QStringLiteral("このﾌｧｲﾙのﾃﾞｰﾀ数は64ですが、ﾊｰﾄﾞｳｪｱのﾃﾞｰﾀ数1024で表示しています。")));
        EXPECT_EQ(f.log().contains(QStringLiteral("このﾌｧｲﾙのﾁｬﾝﾈﾙ数は16ですが、ﾊｰﾄﾞｳｪｱのﾁｬﾝﾈﾙ数32で表示しています。")),
                  v.stored == 16);

        EXPECT_EQ(p.channelCount, 32);
        EXPECT_EQ(p.dataCount, 1024);
        EXPECT_EQ(p.intervalIndex, 3);
        EXPECT_EQ(p.measureTimeText, QStringLiteral("20.48μS"));
        EXPECT_EQ(p.runModeText, QStringLiteral("リピート"));
        EXPECT_DOUBLE_EQ(p.zoomFactor, 2.0);
        EXPECT_EQ(p.zoomCode, 512);
        EXPECT_EQ(p.atobMode, QStringLiteral("AtoB"));
        EXPECT_EQ(p.stateCursorName, QStringLiteral("B"));
        EXPECT_EQ(p.stateMode, QStringLiteral("HEX"));
        EXPECT_EQ(p.stateMsb, 7);
        EXPECT_TRUE(p.hasData);

        EXPECT_EQ(p.cursorA, 10);
        EXPECT_EQ(p.cursorB, 40);
        EXPECT_EQ(p.cursorC, v.cursorsCD ? 20 : 500);
        EXPECT_EQ(p.cursorD, v.cursorsCD ? 30 : 600);
        EXPECT_EQ(p.scrollPosition, v.scroll ? 16 : 0);
        EXPECT_EQ(p.firstRow, v.scroll ? 1 : 0);

        EXPECT_EQ(p.triggerText[0], QStringLiteral("中央"));
        EXPECT_EQ(p.triggerText[1], QStringLiteral("Rise"));
        EXPECT_EQ(p.triggerText[2], QStringLiteral("Fall"));
        EXPECT_EQ(p.triggerText[3], QStringLiteral("Either"));
        EXPECT_EQ(p.triggerText[6], QStringLiteral("H"));
        EXPECT_EQ(p.triggerText[std::size_t(v.stored)], v.stored % 3 == 0 ? QStringLiteral("H") : QStringLiteral("X"));
        EXPECT_EQ(p.triggerText[std::size_t(v.stored + 1)], QStringLiteral("-"));
        for (int c = 0; c < 34; ++c)
            EXPECT_EQ(p.channelSelected[std::size_t(c)], c < v.stored && c % 2 == 1) << c;

        if (v.stored == 16) {
            // One row a channel, the page's 32; the file names the first 16.
            EXPECT_EQ(p.rowCount, 32);
            EXPECT_EQ(p.signalName[15], QStringLiteral("D15"));
            EXPECT_EQ(p.signalName[16], QString());
            EXPECT_EQ(p.rowChannelCount[31], 1);
            EXPECT_EQ(p.rowRadix[31], QStringLiteral("HEX"));
        } else {
            EXPECT_EQ(p.rowCount, 29);
            EXPECT_EQ(p.signalName[0], QStringLiteral("ADDR"));
            EXPECT_EQ(p.rowChannelCount[0], 4);
            EXPECT_EQ(p.signalName[28], QStringLiteral("S31"));
            EXPECT_EQ(p.rowRadix[28], QStringLiteral("BIN"));
        }
        EXPECT_EQ(p.rowChannelCount[32], 0);

        int wrong = 0;
        for (int c = 0; c < 32; ++c)
            for (int s = 0; s < 1024; ++s) {
                const bool expected = c < v.stored && level(std::min(s, kFileSamples - 1), c) == 1;
                if (p.sampleBits.level(c, s) != expected && ++wrong < 5)
                    ADD_FAILURE() << "channel " << c << " sample " << s;
            }
        EXPECT_EQ(wrong, 0);
    }
}

// On a compressed page each sample line becomes one record; "(Ver 5.2)" keeps its records.
TEST(OlderAnalyzerFiles, CompressedPagesGetOneRecordPerSampleOrTheFilesRecords)
{
    for (const Version& v : kVersions) {
        SCOPED_TRACE(v.file);
        FilesFixture f;
        PageState& p = f.setPage(0, 8, 32, 4096, true);
        ASSERT_TRUE(OpenDataFile(f.state, 0, fixture(v.file)).loaded) << f.log().join(u'|').toStdString();
        ASSERT_EQ(p.recCount, kFileSamples);
        EXPECT_EQ(p.measRecCount, kFileSamples);
        EXPECT_EQ(p.recTriggerSample, 3); // short files and the 5.2 fixture alike
        for (int j = 0; j < kFileSamples; ++j) {
            std::uint64_t expected = 0;
            for (int c = 0; c < v.stored; ++c)
                expected |= std::uint64_t(level(j, c)) << c;
            ASSERT_EQ(p.displayList.value(j), expected) << j;
            ASSERT_EQ(p.displayList.start(j), j);
        }
        if (v.records) {
            EXPECT_EQ(p.centreSample, 5);
        }
    }
}

// A short old file on a deeper page: the last sample repeats to the end, channels 16-31 stay low.
TEST(OlderAnalyzerFiles, ShortFileRepeatsItsLastSample)
{
    FilesFixture f;
    PageState& p = f.setPage(1, 9, 32, 1024, false);
    ASSERT_TRUE(OpenDataFile(f.state, 1, fixture("v34_512.ana")).loaded);
    for (int c = 0; c < 32; ++c) {
        EXPECT_EQ(p.sampleBits.level(c, 300), c < 16 && level(300, c) == 1) << c;
        for (const int s : {512, 700, 1023})
            EXPECT_EQ(p.sampleBits.level(c, s), c < 16 && level(511, c) == 1) << c << " " << s;
    }
}

// With no instrument the file describes the hardware: "(Ver 5.2)" is a compressed capture, the
// others bit planes of the file's channels and samples.
TEST(OlderAnalyzerFiles, WithoutAnInstrumentTheFileSetsThePage)
{
    struct Case {
        const char* file;
        bool compressed;
        int channels;
    };
    for (const Case& c : {Case{"v30.ana", false, 16}, Case{"v43.ana", false, 32}, Case{"v52.ana", true, 32}}) {
        SCOPED_TRACE(c.file);
        FilesFixture f;
        PageState& p = f.setPage(1, 9, 16, 1024, !c.compressed);
        f.state.device.InterfaceError = true;
        ASSERT_TRUE(OpenDataFile(f.state, 1, fixture(c.file)).loaded) << f.log().join(u'|').toStdString();
        EXPECT_EQ(p.compressed, c.compressed);
        EXPECT_EQ(p.channelCount, c.channels);
        EXPECT_EQ(p.dataCount, kFileSamples);
        EXPECT_EQ(f.state.instrument.clockPeriods.analyzer, 20);
    }
}

// Damaged files: the ones refused say why and where and leave the page as it was; the ones cut
// inside their samples or records load what they hold and say how much is missing.
TEST(OlderAnalyzerFiles, BrokenFilesGiveTheirMessages)
{
    struct Case {
        const char* file;
        const char* error;    // the error box, or nullptr when the file loads
        int errorLine;        // the line the error box names (from 1)
        int missing;          // samples or records missing when it loads
    };
    const Case cases[] = {
        {"broken_v30_short_line.ana", "は有効なデータ(16文字の0と1)ではありません。", 95, 0},
        {"broken_v42_long_line.ana", "は有効なデータ(16文字の0と1)ではありません。", 97, 0},
        {"broken_v44_other_character.ana", "は有効なデータ(32文字の0と1)ではありません。", 222, 0},
        {"broken_v43_64_channels.ana", "'64' は有効な範囲(1～32)の値ではありません。", 8, 0},
        {"broken_v43_cut_header.ana", "'' は有効な整数値ではありません。", 65, 0},
        {"broken_v34_truncated.ana", nullptr, 0, 24},
        {"broken_v40_count_beyond.ana", nullptr, 0, 100000 - kFileSamples},
        {"broken_v52_truncated.ana", nullptr, 0, 10},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FilesFixture f;
        PageState& p = f.setPage(1, 9, 32, 1024, false);
        p.cursorA = 77;
        p.signalName[0] = QStringLiteral("BEFORE");
        p.triggerText[1] = QStringLiteral("L");
        p.sampleBits.set(2, 5, true);
        const OpenResult r = OpenDataFile(f.state, 1, fixture(c.file));
        const QStringList errors = f.frontEnd.texts(Ev::ShowError);
        if (c.error) {
            EXPECT_FALSE(r.loaded);
            ASSERT_EQ(errors.size(), 1);
            EXPECT_TRUE(errors[0].contains(QString::fromUtf8(c.error))) << errors[0].toStdString();
            EXPECT_TRUE(errors[0].endsWith(QStringLiteral(" の %1 行目").arg(c.errorLine))) << errors[0].toStdString();
            EXPECT_FALSE(f.log().contains(kOpened));
            EXPECT_EQ(p.cursorA, 77);
            EXPECT_EQ(p.signalName[0], QStringLiteral("BEFORE"));
            EXPECT_EQ(p.triggerText[1], QStringLiteral("L"));
            EXPECT_TRUE(p.sampleBits.level(2, 5));
        } else {
            EXPECT_TRUE(r.loaded);
            EXPECT_TRUE(errors.isEmpty());
            EXPECT_EQ(r.missing, c.missing);
            EXPECT_TRUE(f.log().contains(
                QStringLiteral("ファイルが途中で終わっています。%1個のデータがありません。").arg(c.missing)))
                << f.log().join(u'|').toStdString();
        }
    }
}
