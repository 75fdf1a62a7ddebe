// The analyzer files of the versions before "(Ver 5.3)", read by position from the fixtures that
// tests/tools/make_older_ana.py lays out. Every fixture holds the same capture; level() is the
// generator's.

#include "FilesFixture.h"
#include "files/AnalyzerFile.h"
#include "files/DataFile.h"

#include <QFile>

#include <gtest/gtest.h>

#include <optional>
#include <vector>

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
    return sourcefolders::file(sourcefolders::olderAnalyzerFiles, name);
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

// A sample line out of its version's form does not cost the whole file: a character other than
// "1" reads low (a missing one too), and one line in the log counts such lines.
TEST(OlderAnalyzerFiles, MalformedSampleLinesReadAsFarAsTheyGo)
{
    struct Case {
        const char* file;
        int sample;   // the malformed line's sample
        int lowFrom;  // channels from this one on read low in it (32: none forced low)
    };
    const Case cases[] = {
        {"broken_v30_short_line.ana", 5, 15},      // 15 characters: channel 15 is missing
        {"broken_v42_long_line.ana", 3, 32},       // one character too many, ignored
        {"broken_v44_other_character.ana", 7, 31}, // "2" for channel 31
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        FilesFixture f;
        PageState& p = f.setPage(1, 9, 32, 1024, false);
        const OpenResult r = OpenDataFile(f.state, 1, fixture(c.file));
        ASSERT_TRUE(r.loaded) << f.log().join(u'|').toStdString();
        EXPECT_TRUE(f.frontEnd.texts(Ev::ShowError).isEmpty());
        EXPECT_EQ(f.log().filter(QStringLiteral("形式の正しくないデータ行")), QStringList{kMalformedSampleLines.arg(1)});
        const int stored = std::string_view(c.file).find("v44") != std::string_view::npos ? 32 : 16;
        for (int ch = 0; ch < stored; ++ch) {
            const bool expected = ch >= c.lowFrom ? false : bool(level(c.sample, ch));
            EXPECT_EQ(p.sampleBits.level(ch, c.sample), expected) << "channel " << ch;
        }
        EXPECT_EQ(p.sampleBits.level(0, c.sample + 1), bool(level(c.sample + 1, 0)));
    }
}

// "(Ver 5.0)" sample lines are read with the hexadecimal rule: from the last character back to the
// first that is no digit, and digits past the eighth from the end weigh nothing.
TEST(OlderAnalyzerFiles, HexSampleLinesFollowTheHexRule)
{
    FilesFixture f;
    PageState& p = f.setPage(0, 8, 32, 1024, false);
    const std::uint32_t marks[] = {0x00ABCDEFu, 0x00FEDCBAu, 0x00123456u};
    for (int k = 0; k < 3; ++k)
        for (int ch = 0; ch < 32; ++ch)
            p.sampleBits.set(ch, 10 + k, (marks[k] >> ch) & 1u);
    p.hasData = true;
    const QString name = f.path(QStringLiteral("hex.ana"));
    ASSERT_TRUE(SaveDataFile(f.state, 0, name));
    QStringList lines = f.read(QStringLiteral("hex.ana"));
    const char* replaced[] = {"G0000001", "100000008", "12X4"};
    const std::uint32_t expected[] = {1u, 8u, 4u};
    for (int k = 0; k < 3; ++k) {
        const qsizetype at = lines.indexOf(QStringLiteral("%1").arg(marks[k], 8, 16, QLatin1Char('0')).toUpper());
        ASSERT_GE(at, 0) << k;
        lines[at] = QString::fromLatin1(replaced[k]);
    }
    ASSERT_TRUE(writeCp932Lines(name, lines).ok());

    PageState& q = f.setPage(1, 9, 32, 1024, false);
    f.state.log.clear();
    ASSERT_TRUE(OpenDataFile(f.state, 1, name).loaded) << f.log().join(u'|').toStdString();
    EXPECT_EQ(f.log().filter(QStringLiteral("形式の正しくないデータ行")), QStringList{kMalformedSampleLines.arg(3)});
    for (int k = 0; k < 3; ++k)
        for (int ch = 0; ch < 32; ++ch)
            EXPECT_EQ(q.sampleBits.level(ch, 10 + k), bool((expected[k] >> ch) & 1u)) << replaced[k] << " channel " << ch;
}

// A full "(Ver 5.0)" page is read in two halves at once, the second taken only where the first
// holds lines as written; a line of another form anywhere (in either half, at the seam, a line
// ending without CR) must give what reading line by line gives.
TEST(OlderAnalyzerFiles, FullPagesReadTheSameWhereverALineIsOfAnotherForm)
{
    constexpr int kSamples = 262144;
    constexpr int kHalf = kSamples / 2;
    FilesFixture f;
    PageState& p = f.setPage(0, 8, 32, kSamples, false);
    std::vector<std::uint32_t> values(kSamples);
    for (int j = 0; j < kSamples; ++j)
        values[std::size_t(j)] = std::uint32_t(j) * 2654435761u ^ std::uint32_t(j >> 5);
    for (int c = 0; c < 32; ++c)
        for (int j = 0; j < kSamples; ++j)
            p.sampleBits.set(c, j, (values[std::size_t(j)] >> c) & 1u);
    p.hasData = true;
    const QString name = f.path(QStringLiteral("full.ana"));
    ASSERT_TRUE(SaveDataFile(f.state, 0, name));
    QFile file(name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray saved = file.readAll();
    file.close();
    // The first sample line: the one that follows the data label.
    const QByteArray label = QByteArray("\r\n") + QByteArray::fromHex("288366815b835e29") + "\r\n"; // "(データ)" in code page 932
    const qsizetype first = saved.indexOf(label) + label.size();
    ASSERT_GT(first, label.size());
    ASSERT_EQ(saved.size() - first, qsizetype(10) * kSamples);

    struct Case {
        const char* name;
        int line;        // the sample line changed
        bool dropCr;     // its CR removed (the line stays as it reads), else its last digit made "g"
        int kept = kSamples; // sample lines left in the file: the last one is repeated after them
    };
    const Case cases[] = {
        {"as_written", -1, false},        {"first_half", 1000, false},          {"last_of_first_half", kHalf - 1, false},
        {"first_of_second_half", kHalf, false}, {"inside_second_half", kHalf + 70, false}, {"last_line", kSamples - 1, false},
        {"lf_in_first_half", 5000, true},  {"lf_in_second_half", 200000, true}, {"short_file", -1, false, 200000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray bytes = saved.first(first + qsizetype(10) * c.kept);
        std::vector<std::uint32_t> expected = values;
        std::fill(expected.begin() + c.kept, expected.end(), values[std::size_t(c.kept - 1)]);
        if (c.line >= 0) {
            const qsizetype at = first + qsizetype(10) * c.line;
            if (c.dropCr) {
                bytes.remove(at + 8, 1);
            } else {
                bytes[at + 7] = 'g';
                expected[std::size_t(c.line)] = 0; // no digit at the end of the line: nothing is read
            }
        }
        PageState& q = f.setPage(1, 9, 32, kSamples, false);
        f.state.log.clear();
        const OpenResult opened = OpenDataFileBytes(f.state, 1, bytes, QStringLiteral("full.ana"));
        ASSERT_TRUE(opened.loaded) << f.log().join(u'|').toStdString();
        EXPECT_EQ(opened.missing, kSamples - c.kept);
        const int malformed = c.line >= 0 && !c.dropCr ? 1 : 0;
        EXPECT_EQ(f.log().filter(QStringLiteral("形式の正しくないデータ行")).size(), malformed);
        for (int ch = 0; ch < 32; ++ch) {
            const auto words = std::as_const(q.sampleBits).words(ch);
            for (int w = 0; w < kSamples / 64; ++w) {
                std::uint64_t want = 0;
                for (int b = 0; b < 64; ++b)
                    want |= std::uint64_t((expected[std::size_t(w * 64 + b)] >> ch) & 1u) << b;
                ASSERT_EQ(words[std::size_t(w)], want) << "channel " << ch << " word " << w;
            }
        }
    }
}
