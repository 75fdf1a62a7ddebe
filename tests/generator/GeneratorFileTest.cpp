// Generator data files on the generator pages of a simulated instrument: save and open round
// trips, the exports, analyzer files played by a large page, and files that are refused.

#include "GeneratorRig.h"

#include "CommandCodes.h"
#include "Cp932Text.h"
#include "files/DataFile.h"
#include "files/FileMenu.h"
#include "files/GeneratorFile.h"
#include "SourceFolders.h"
#include "generator/GeneratorCells.h"
#include "generator/GeneratorRun.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

using namespace seiran;
using namespace seiran::gentest;

namespace {

constexpr int kGen = 4;
const QString kLarge = QStringLiteral("信号発生 8ch 32Kbit");

bool scrambled(int channel, int cell)
{
    const std::uint32_t x = std::uint32_t(cell) * 2654435761u + std::uint32_t(channel) * 40503u;
    return ((x >> 13) ^ (x >> 7) ^ std::uint32_t(channel)) & 1u;
}

QString path(const GeneratorRig& rig, const QString& name) { return QDir(rig.folder.path()).filePath(name); }
QStringList readLines(const QString& file) { return readCp932Lines(file).lines; }
bool writeLines(const QString& file, const QStringList& lines) { return writeCp932Lines(file, lines).ok(); }
QString expected(const char* name) { return sourcefolders::file(sourcefolders::generatorFiles, name); }
QString older(const char* name) { return sourcefolders::file(sourcefolders::olderAnalyzerFiles, name); }

std::vector<std::uint32_t> cellWords(GeneratorRig& rig, int cells)
{
    std::vector<std::uint32_t> words;
    for (int n = 0; n < cells; ++n)
        words.push_back(rig.cellWord(kGen, n));
    return words;
}

} // namespace

// A 16-channel cell page playing a quarter of its cells: the file holds the played cells, then
// zeros up to the depth; opening it restores cells, fields and names, leaves the unplayed cells
// low and pushes the settings to the instrument.
TEST(GeneratorFile, CellPageRoundTrip)
{
    GeneratorRig rig({11});
    PageState& p = rig.page(kGen);
    ASSERT_TRUE(IsCellPage(kGen, p));
    const int depth = p.dataCount;
    const int played = depth / 4;
    rig.fillPattern(kGen, depth, scrambled);
    p.GenDataCount = played;
    p.intervalIndex = 5;
    p.runModeText = QStringLiteral("連続");
    p.zoomFactor = 0.5;
    p.signalName[0] = QStringLiteral("CLK");
    p.signalName[3] = QStringLiteral("データ");
    p.channelSelected[2] = true;
    const std::vector<std::uint32_t> saved = cellWords(rig, played);

    const QString file = path(rig, QStringLiteral("cells.gen"));
    ASSERT_TRUE(SaveDataFile(rig.state, kGen, file));
    EXPECT_EQ(rig.state.log.lastLine(), QStringLiteral("データの保存が終わりました。"));
    const QStringList lines = readLines(file);
    ASSERT_EQ(lines.size(), 63 + depth);
    EXPECT_EQ(lines.mid(0, 3), (QStringList{QStringLiteral("[セイラン]"), QStringLiteral("(Ver 5.0)"), QStringLiteral("(信号発生データファイル)")}));
    EXPECT_EQ(lines[17], QString::number(played));
    EXPECT_EQ(lines[21], QStringLiteral("0.500000"));
    EXPECT_EQ(lines[29], QStringLiteral("CLK"));
    EXPECT_EQ(lines[48], QStringLiteral("1"));
    EXPECT_EQ(lines[62], QStringLiteral("(データ)"));
    EXPECT_EQ(lines[63 + played], QStringLiteral("0000000000000000"));
    EXPECT_EQ(lines.last(), QStringLiteral("0000000000000000"));

    // Everything changes, then the file brings it back.
    rig.fillPattern(kGen, depth, [](int, int) { return true; });
    p.GenDataCount = depth;
    p.intervalIndex = 3;
    p.runModeText = QStringLiteral("1回");
    p.zoomFactor = 1.0;
    p.signalName[0].clear();
    p.channelSelected[2] = false;
    p.GenUploaded = true;
    rig.instrument->clearRecords();
    rig.instrument->setRecording(true);

    const OpenResult opened = OpenDataFile(rig.state, kGen, file);
    ASSERT_TRUE(opened.loaded);
    EXPECT_EQ(opened.missing, 0);
    EXPECT_EQ(cellWords(rig, played), saved);
    for (int n = played; n < depth; ++n)
        ASSERT_EQ(rig.cellWord(kGen, n), 0u) << "cell " << n;
    EXPECT_EQ(p.GenDataCount, played);
    EXPECT_EQ(p.intervalIndex, 5);
    EXPECT_EQ(p.runModeText, QStringLiteral("連続"));
    EXPECT_EQ(p.zoomFactor, 0.5);
    EXPECT_EQ(p.signalName[0], QStringLiteral("CLK"));
    EXPECT_EQ(p.signalName[3], QStringLiteral("データ"));
    EXPECT_TRUE(p.channelSelected[2]);
    EXPECT_FALSE(p.GenUploaded);
    EXPECT_TRUE(rig.state.log.lines().contains(QStringLiteral("データファイルを開きました。")));
    EXPECT_EQ(rig.frames(kGen, cmd::kGenInterval).size(), 1u);
    EXPECT_EQ(rig.frames(kGen, cmd::kGenDataCount).size(), 1u);
    EXPECT_EQ(rig.frames(kGen, cmd::kGenTimes).size(), 1u);
}

// A large page: all 32768 cells go through the file and back, and the page shows one row a channel.
TEST(GeneratorFile, LargePageRoundTrip)
{
    GeneratorRig rig({7, "信号発生 8ch 32Kbit"});
    PageState& p = rig.page(kGen);
    ASSERT_TRUE(IsLargeGeneratorPage(kGen, p));
    ASSERT_EQ(p.dataCount, 32768);
    rig.fillPattern(kGen, p.dataCount, scrambled);
    p.GenDataCount = p.dataCount;
    const std::vector<std::uint32_t> saved = cellWords(rig, p.dataCount);
    const QString file = path(rig, QStringLiteral("large.gen"));
    ASSERT_TRUE(SaveDataFile(rig.state, kGen, file));
    rig.fillPattern(kGen, p.dataCount, [](int c, int n) { return (c + n) % 2 == 0; });
    p.rowCount = 1;

    ASSERT_TRUE(OpenDataFile(rig.state, kGen, file).loaded);
    EXPECT_EQ(cellWords(rig, p.dataCount), saved);
    EXPECT_EQ(p.GenDataCount, 32768);
    EXPECT_EQ(p.rowCount, 8);
    EXPECT_EQ(p.rowRadix[7], QStringLiteral("HEX"));
    EXPECT_EQ(p.rowChannelCount[8], 0);

    // The window's Save refuses this view; Save As does too.
    rig.state.controls.currentPage = kGen;
    rig.state.controls.pageFileName[std::size_t(kGen)] = file;
    EXPECT_FALSE(mnuSaveClick(rig.state));
    EXPECT_EQ(rig.state.log.lastLine(), QStringLiteral("信号発生のこのモードでの保存はできません。"));
}

// The exports of a 16-channel page playing 32 cells of a counter, against the files they must be.
TEST(GeneratorFile, ExportsMatchExpectedFiles)
{
    GeneratorRig rig({11});
    PageState& p = rig.page(kGen);
    ASSERT_EQ(p.channelCount, 16);
    rig.fillPattern(kGen, p.dataCount, [](int c, int n) { return ((n * 0x0101) >> c) & 1; });
    p.GenDataCount = 32;
    for (const char* name : {"counter32.mif", "counter32.csv"}) {
        SCOPED_TRACE(name);
        const QString file = path(rig, QLatin1String(name));
        ASSERT_TRUE(SaveDataFile(rig.state, kGen, file));
        QFile got(file), want(expected(name));
        ASSERT_TRUE(got.open(QIODevice::ReadOnly));
        ASSERT_TRUE(want.open(QIODevice::ReadOnly));
        EXPECT_EQ(got.readAll(), want.readAll());
    }
    // A mixed-case ending is an ordinary generator file.
    const QString mixed = path(rig, QStringLiteral("counter.Mif"));
    ASSERT_TRUE(SaveDataFile(rig.state, kGen, mixed));
    EXPECT_EQ(readLines(mixed).value(2), QStringLiteral("(信号発生データファイル)"));
}

// A large page's export has no DEPTH line and 2048 rows of 16 two-digit words.
TEST(GeneratorFile, LargeMifHasNoDepthLine)
{
    GeneratorRig rig({7, "信号発生 8ch 32Kbit"});
    PageState& p = rig.page(kGen);
    p.GenDataCount = p.dataCount;
    rig.fillPattern(kGen, p.dataCount, [](int c, int n) { return c == 0 && n == 32767; });
    const QString file = path(rig, QStringLiteral("large.MIF"));
    ASSERT_TRUE(SaveDataFile(rig.state, kGen, file));
    const QStringList lines = readLines(file);
    ASSERT_EQ(lines.size(), 4 + 2048 + 1);
    EXPECT_EQ(lines[0], QStringLiteral("WIDTH = 8;"));
    EXPECT_EQ(lines[1], QStringLiteral("ADDRESS_RADIX = HEX;"));
    EXPECT_EQ(lines[4], QStringLiteral("00 : 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00;"));
    EXPECT_EQ(lines[4 + 2047], QStringLiteral("7FF0 : 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 01;"));
    EXPECT_EQ(lines.last(), QStringLiteral("END;"));
}

// Analyzer files of each sample form on a large page: the cells are the file's samples on the
// page's channels, the cells after them repeat the last, and the instrument plays exactly that.
TEST(GeneratorFile, AnalyzerFilePlaysOnLargePage)
{
    for (const char* name : {"v30.ana", "v43.ana", "v50.ana"}) {
        SCOPED_TRACE(name);
        GeneratorRig rig({7, "信号発生 8ch 32Kbit"});
        PageState& p = rig.page(kGen);
        p.GenUploaded = true;
        ASSERT_TRUE(OpenDataFile(rig.state, kGen, older(name)).loaded);
        EXPECT_FALSE(p.GenUploaded);
        EXPECT_NE(p.intervalIndex, 0);

        // The samples as the analyzer reads them, on an analyzer page of the same instrument.
        GeneratorRig ana({7});
        ASSERT_TRUE(OpenDataFile(ana.state, 0, older(name)).loaded);
        const PageState& a = ana.page(0);
        int changes = 0;
        for (int n = 0; n < p.dataCount; ++n) {
            std::uint32_t want = 0;
            for (int c = 0; c < 8; ++c)
                want |= std::uint32_t(a.sampleBits.level(c, std::min(n, 63))) << c;
            ASSERT_EQ(rig.cellWord(kGen, n), want) << "cell " << n;
            changes += n > 0 && n < 64 && want != rig.cellWord(kGen, n - 1);
        }
        EXPECT_GT(changes, 10); // the fixture's samples are not all alike

        StartGeneration(rig.state, kGen);
        ASSERT_TRUE(rig.runUntilIdle(kGen));
        const auto& played = rig.generator(kGen).pattern();
        for (int n = 0; n < p.dataCount; ++n)
            ASSERT_EQ(played[std::size_t(n)], rig.cellWord(kGen, n)) << "cell " << n;
    }
}

namespace {

struct BadCase {
    const char* name;
    bool large;          // on the large page (else a cell page)
    const char* file;    // name the file is given
    int line;            // line replaced (-1: none)
    const char* text;    // its new text
    const char* logged;  // last log line, or nullptr when an error box is expected
    const char* boxPart; // part of the error box
};

void PrintTo(const BadCase& c, std::ostream* os) { *os << c.name; }

class RefusedGeneratorFile : public ::testing::TestWithParam<BadCase> {};

} // namespace

// Files that are refused leave the page as it was: its cells, its fields and the upload mark.
TEST_P(RefusedGeneratorFile, LeavesThePageUnchanged)
{
    const BadCase& c = GetParam();
    GeneratorRig rig(c.large ? RigOptions{7, "信号発生 8ch 32Kbit"} : RigOptions{11});
    PageState& p = rig.page(kGen);
    rig.fillPattern(kGen, p.dataCount, scrambled);
    p.GenDataCount = p.dataCount;
    const QString good = path(rig, QStringLiteral("good.gen"));
    ASSERT_TRUE(SaveDataFile(rig.state, kGen, good));
    QStringList lines = readLines(good);
    if (c.line >= 0)
        lines[c.line] = QString::fromUtf8(c.text);
    const QString bad = path(rig, QString::fromUtf8(c.file));
    ASSERT_TRUE(writeLines(bad, lines));

    rig.fillPattern(kGen, p.dataCount, [](int ch, int n) { return (ch * 7 + n) % 5 == 0; });
    const std::vector<std::uint32_t> before = cellWords(rig, p.dataCount);
    p.GenUploaded = true;
    p.intervalIndex = 2;
    rig.frontEnd.clearEvents();
    const int logged = int(rig.state.log.lines().size());

    EXPECT_FALSE(OpenDataFile(rig.state, kGen, bad).loaded);
    EXPECT_EQ(cellWords(rig, p.dataCount), before);
    EXPECT_TRUE(p.GenUploaded);
    EXPECT_EQ(p.intervalIndex, 2);
    const QStringList log = rig.state.log.lines().mid(logged);
    EXPECT_FALSE(log.contains(QStringLiteral("データファイルを開きました。")));
    if (c.logged) {
        EXPECT_EQ(rig.state.log.lastLine(), QString::fromUtf8(c.logged));
    } else {
        const QStringList boxes = rig.frontEnd.texts(RecordingFrontEnd::EventKind::ShowError);
        ASSERT_EQ(boxes.size(), 1);
        EXPECT_TRUE(boxes[0].contains(QString::fromUtf8(c.boxPart))) << boxes[0].toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RefusedGeneratorFile,
    ::testing::Values(
        BadCase{"not_seiran", false, "a.gen", 0, "[other]", "セイランのファイルではありません。", nullptr},
        BadCase{"version", false, "a.gen", 1, "(Ver 6.0)", "読み込もうとしたバージョンは (Ver 6.0) です。", nullptr},
        BadCase{"analyzer_kind", false, "a.gen", 2, "(ロジックアナライザデータファイル)",
                "信号発生のページでは、信号発生器のファイル(.gen)を開いてください。", nullptr},
        BadCase{"ana_name_on_cell_page", false, "a.ana.gen", -1, "",
                "このモードでは、ﾛｼﾞｯｸｱﾅﾗｲｻﾞのファイル(.ana)は開けません。", nullptr},
        BadCase{"gen_named_ana_on_large_page", true, "a.ana", -1, "", "ロジックアナライザのファイルではありません。", nullptr},
        BadCase{"compressed_on_large_page", true, "a.gen", 1, "(Ver 5.2)",
                "信号発生のこのモードでは、圧縮データ形式は読めません。", nullptr},
        BadCase{"zoom_not_number", false, "a.gen", 21, "x1", nullptr, "x1"},
        BadCase{"interval_beyond_list", false, "a.gen", 13, "99", nullptr, "99"},
        BadCase{"range_cell_beyond_depth", false, "a.gen", 27, "5000000", nullptr, "5000000"},
        BadCase{"cell_line_short", false, "a.gen", 70, "010101", nullptr, "010101"},
        BadCase{"cell_line_other_character", false, "a.gen", 63, "01010101010101x1", nullptr, "01010101010101x1"},
        BadCase{"cell_line_long", true, "a.gen", 100, "00000000000000000", nullptr, "00000000000000000"},
        // Values the page's lists do not offer: the page would play them behind another entry.
        BadCase{"data_count_not_in_list", false, "a.gen", 17, "100", nullptr, "'100' はこのページのデータ数の一覧にありません。"},
        BadCase{"repetition_not_in_list", false, "a.gen", 19, "2回", nullptr, "'2回' はこのページの発生回数の一覧にありません。"},
        BadCase{"zoom_not_in_list", false, "a.gen", 21, "2.0", nullptr, "'2.0' はこのページのズームの一覧にありません。"},
        BadCase{"large_zoom_not_in_list", true, "a.gen", 21, "3", nullptr, "'3' はこのページのズームの一覧にありません。"}),
    [](const ::testing::TestParamInfo<BadCase>& p) { return std::string(p.param.name); });

// A file that ends early is read as far as it goes, with the cells after it low, and says so.
TEST(GeneratorFile, TruncatedFileSaysSo)
{
    GeneratorRig rig({11});
    PageState& p = rig.page(kGen);
    rig.fillPattern(kGen, p.dataCount, [](int, int) { return true; });
    p.GenDataCount = p.dataCount;
    const QString file = path(rig, QStringLiteral("cut.gen"));
    ASSERT_TRUE(SaveDataFile(rig.state, kGen, file));
    QStringList lines = readLines(file);
    lines = lines.mid(0, 63 + 10);
    ASSERT_TRUE(writeLines(file, lines));
    const OpenResult opened = OpenDataFile(rig.state, kGen, file);
    ASSERT_TRUE(opened.loaded);
    EXPECT_EQ(opened.missing, p.dataCount - 10);
    EXPECT_EQ(rig.cellWord(kGen, 9), 0xFFFFu);
    EXPECT_EQ(rig.cellWord(kGen, 10), 0u);
    EXPECT_TRUE(rig.state.log.lines().filter(QStringLiteral("ファイルが途中で終わっています")).size() == 1);
}

// Older generator versions keep their sections six lines earlier; before 4.2 the zoom line holds
// the inverse factor.
TEST(GeneratorFile, OlderGeneratorVersions)
{
    GeneratorRig rig({11});
    PageState& p = rig.page(kGen);
    rig.fillPattern(kGen, p.dataCount, scrambled);
    p.GenDataCount = p.dataCount;
    p.signalName[1] = QStringLiteral("B");
    p.zoomFactor = 0.5;
    const std::vector<std::uint32_t> saved = cellWords(rig, p.dataCount);
    const QString file = path(rig, QStringLiteral("new.gen"));
    ASSERT_TRUE(SaveDataFile(rig.state, kGen, file));
    QStringList lines = readLines(file);
    lines.erase(lines.begin() + 22, lines.begin() + 28); // the range lines
    for (const char* version : {"(Ver 4.3)", "(Ver 4.0)"}) {
        SCOPED_TRACE(version);
        lines[1] = QString::fromUtf8(version);
        lines[21] = lines[1] == QStringLiteral("(Ver 4.0)") ? QStringLiteral("2.000000") : QStringLiteral("0.500000");
        const QString old = path(rig, QStringLiteral("old.gen"));
        ASSERT_TRUE(writeLines(old, lines));
        rig.fillPattern(kGen, p.dataCount, [](int, int) { return false; });
        p.signalName[1].clear();
        p.zoomFactor = 1.0;
        ASSERT_TRUE(OpenDataFile(rig.state, kGen, old).loaded);
        EXPECT_EQ(cellWords(rig, p.dataCount), saved);
        EXPECT_EQ(p.signalName[1], QStringLiteral("B"));
        EXPECT_EQ(p.zoomFactor, 0.5);
    }
}

// A 16-channel file on an 8-channel page: the page's channels are read, the rest is reported, and
// the cells past the file's depth stay low.
TEST(GeneratorFile, WiderFileOnNarrowPage)
{
    GeneratorRig cells({11});
    cells.fillPattern(kGen, cells.page(kGen).dataCount, scrambled);
    cells.page(kGen).GenDataCount = cells.page(kGen).dataCount;
    const int depth = cells.page(kGen).dataCount;
    const QString file = path(cells, QStringLiteral("wide.gen"));
    ASSERT_TRUE(SaveDataFile(cells.state, kGen, file));

    GeneratorRig large({7, "信号発生 8ch 32Kbit"});
    large.fillPattern(kGen, large.page(kGen).dataCount, [](int, int) { return true; });
    const OpenResult opened = OpenDataFile(large.state, kGen, file);
    ASSERT_TRUE(opened.loaded);
    EXPECT_TRUE(opened.channelsDropped);
    EXPECT_TRUE(large.state.log.lines().contains(
        QStringLiteral("このﾌｧｲﾙのﾁｬﾝﾈﾙ数は16ですが、ﾊｰﾄﾞｳｪｱのﾁｬﾝﾈﾙ数8で表示しています。")));
    for (int n = 0; n < depth; ++n)
        ASSERT_EQ(large.cellWord(kGen, n), cells.cellWord(kGen, n) & 0xFFu) << "cell " << n;
    for (int n = depth; n < large.page(kGen).dataCount; n += 97)
        ASSERT_EQ(large.cellWord(kGen, n), 0u) << "cell " << n;
}
