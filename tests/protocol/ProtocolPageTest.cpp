// The protocol page's definitions on the program state: the built-in files, the chooser and its
// file commands, choice cycling and the settings the analysis reads.

#include "ProtocolFixture.h"
#include "protocol/ProtocolDataFile.h"
#include "protocol/ResultDocument.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace seiran::protocoltest {
namespace {

class ProtocolPage : public ProtocolFixture, public ::testing::Test {};

// Rows of the choice cells by communication type: the built-in files must list these items there.
struct TypeRows {
    const char16_t* type;
    std::vector<std::pair<int, const char16_t*>> rows;
};

const TypeRows kTypeRows[] = {
    {u"同期シリアル(Bit単位)",
     {{1, u"通信方式"}, {2, u"ロジアナNo"}, {3, u"送信CH"}, {4, u"受信CH"}, {5, u"クロックCH"}, {6, u"クロックエッジ"},
      {7, u"MSB/LSBファースト"}, {8, u"解析開始点"}, {9, u"解析終了点"}, {10, u"時間表示"}}},
    {u"非同期シリアル",
     {{1, u"通信方式"}, {2, u"ロジアナNo"}, {3, u"送信CH"}, {4, u"受信CH"}, {5, u"ボーレート"}, {6, u"データビット長"},
      {7, u"ストップビット長"}, {8, u"パリティ"}, {9, u"解析開始点"}, {10, u"解析終了点"}, {11, u"時間表示"}}},
    {u"I2C",
     {{1, u"通信方式"}, {2, u"ロジアナNo"}, {3, u"SCL CH"}, {4, u"SDA CH"}, {5, u"解析開始点"}, {6, u"解析終了点"},
      {7, u"時間表示"}}},
};

TEST_F(ProtocolPage, StartLoadsThe232CDefinition)
{
    InitProtocolPage(state);
    const ProtocolState& p = state.protocol;
    EXPECT_EQ(p.ProtocolFileName, u"232C.ptc"_qs);
    EXPECT_EQ(p.chooserText, u"232C.ptc"_qs);
    EXPECT_EQ(p.chooserItems.size(), 10);
    EXPECT_EQ(p.chooserItems[7], kPtcOpenCommand);
    EXPECT_TRUE(p.analysisEnabled);
    EXPECT_EQ(p.communicationType, u"非同期シリアル"_qs);
    EXPECT_EQ(cell(0, 0), u"項目"_qs);
    EXPECT_EQ(cell(2, 0), u"値／メモ"_qs);
    EXPECT_EQ(cell(1, 3), u"4"_qs); // the simulated UART's channel, in origin 0
    EXPECT_TRUE(log().isEmpty()) << log().join(u'\n').toStdString();
}

TEST_F(ProtocolPage, EveryBuiltInLoadsWithTheItemRowsOfItsTypeAndSavesUnchanged)
{
    InitProtocolPage(state);
    for (int origin : {0, 1}) {
        state.settings.channelOrigin = origin;
        for (const QString& name : builtInDefinitionNames()) {
            SCOPED_TRACE(name.toStdString() + " origin " + std::to_string(origin));
            choose(name);
            ASSERT_TRUE(state.protocol.analysisEnabled) << log().join(u'\n').toStdString();
            const TypeRows* rows = nullptr;
            for (const TypeRows& t : kTypeRows)
                if (state.protocol.communicationType == QString::fromUtf16(t.type))
                    rows = &t;
            ASSERT_NE(rows, nullptr) << state.protocol.communicationType.toStdString();
            EXPECT_EQ(state.protocol.GlobalItemCount, int(rows->rows.size()));
            for (const auto& [row, item] : rows->rows)
                EXPECT_EQ(cell(0, row), QString::fromUtf16(item));

            // Leaving and entering the page, then Save As, writes the file as it came.
            LeaveProtocolPage(state);
            EnterProtocolPage(state);
            const QString copy = QDir(folder.path()).filePath(u"copy-"_qs + name);
            frontEnd.queueSavePath(copy);
            choose(kPtcSaveAsCommand);
            EXPECT_EQ(fileBytes(copy), fileBytes(builtInPath(name)));
            EXPECT_EQ(state.protocol.ProtocolFileName, u"copy-"_qs + name);
        }
    }
    // Each name saved as was added once, after the commands, and the folder did not change.
    EXPECT_EQ(state.protocol.chooserItems.size(), 10 + 7);
    EXPECT_EQ(state.protocol.ProtocolFolder, folder.path());
    EXPECT_TRUE(log().filter(u"I2C"_qs).isEmpty());
}

TEST_F(ProtocolPage, BuiltInsAreCp932WithCrLfAndUseTheSimulatedChannels)
{
    for (const QString& name : builtInDefinitionNames()) {
        const QByteArray bytes = fileBytes(builtInPath(name));
        ASSERT_FALSE(bytes.isEmpty()) << name.toStdString();
        EXPECT_EQ(bytes.count("\n"), bytes.count("\r\n")) << name.toStdString();
        EXPECT_TRUE(bytes.endsWith("\r\n"));
        EXPECT_TRUE(decodeCp932(bytes).has_value());
    }
    InitProtocolPage(state);
    state.settings.channelOrigin = 0;
    const auto setting = [&](const char16_t* item) {
        const ProtocolSettings settings = ReadProtocolSettings(state); // find() points into it
        const ProtocolItem* found = settings.find(QString::fromUtf16(item));
        return found ? found->setting : u"(missing)"_qs;
    };
    choose(u"232C.ptc"_qs);
    EXPECT_EQ(setting(u"送信CH"), u"4"_qs);
    choose(u"非同期シリアル.ptc"_qs);
    EXPECT_EQ(setting(u"送信CH"), u"24"_qs);
    choose(u"I2C.ptc"_qs);
    EXPECT_EQ(setting(u"SCL CH"), u"5"_qs);
    EXPECT_EQ(setting(u"SDA CH"), u"6"_qs);
    EXPECT_EQ(state.protocol.PartCount, 0);
    choose(u"SPI.ptc"_qs);
    EXPECT_EQ(setting(u"クロックCH"), u"8"_qs);
    EXPECT_EQ(setting(u"送信CH"), u"9"_qs);
    EXPECT_EQ(setting(u"受信CH"), u"11"_qs);
    EXPECT_EQ(ChannelFromGrid(state, setting(u"受信CH")), 12);

    const ProtocolSettings spi = ReadProtocolSettings(state);
    ASSERT_EQ(spi.parts.size(), 5u);
    EXPECT_EQ(spi.parts[0].length.setting, u"8"_qs);
    EXPECT_EQ(spi.parts[0].txDisplay.setting, u"CMD:,HEX,,紫"_qs);
    EXPECT_EQ(spi.parts[4].rxDisplay.name, u"パート5 受信表示"_qs);
}

TEST_F(ProtocolPage, ChoiceCellsCycleByCommunicationTypeAndOtherCellsAreTyped)
{
    InitProtocolPage(state); // 232C: asynchronous
    struct Click {
        int row;
        const char16_t* after;
    };
    const Click clicks[] = {
        {5, u"ビット幅指定"}, {5, u"AUTO"}, {6, u"7"}, {6, u"8"}, {7, u"2"}, {7, u"1"},
        {8, u"偶数"}, {8, u"奇数"}, {8, u"なし"},
        {9, u"カーソルA"}, {9, u"カーソルB"}, {9, u"カーソルC"}, {9, u"カーソルD"}, {9, u"データの最初"},
        {10, u"カーソルA"}, {11, u"相対"}, {11, u"なし"}, {11, u"絶対"},
    };
    for (const Click& c : clicks) {
        sgrProtocolMouseDown(state, 1, c.row);
        EXPECT_EQ(cell(1, c.row), QString::fromUtf16(c.after)) << c.row;
        EXPECT_FALSE(state.protocol.gridEditable);
    }
    // The hint came once, when AUTO turned into the bit width.
    EXPECT_EQ(log(), QStringList{kBitWidthHint});
    sgrProtocolMouseDown(state, 1, 5);
    sgrProtocolMouseDown(state, 1, 5);
    EXPECT_EQ(log().size(), 1); // already the last line: not again

    sgrProtocolMouseDown(state, 1, 1);
    EXPECT_EQ(cell(1, 1), u"非同期シリアル"_qs);
    EXPECT_FALSE(state.protocol.gridEditable);
    sgrProtocolMouseDown(state, 1, 3); // a channel: typed
    EXPECT_TRUE(state.protocol.gridEditable);
    sgrProtocolMouseDown(state, 2, 5); // the value/memo column
    EXPECT_TRUE(state.protocol.gridEditable);
    sgrProtocolMouseDown(state, 1, 12); // a part row
    EXPECT_TRUE(state.protocol.gridEditable);

    choose(u"SPI.ptc"_qs);
    sgrProtocolMouseDown(state, 1, 6);
    EXPECT_EQ(cell(1, 6), u"Fall"_qs);
    sgrProtocolMouseDown(state, 1, 7);
    EXPECT_EQ(cell(1, 7), u"LSB"_qs);
    sgrProtocolMouseDown(state, 1, 10);
    EXPECT_EQ(cell(1, 10), u"相対"_qs);
    choose(u"I2C.ptc"_qs);
    sgrProtocolMouseDown(state, 1, 5);
    EXPECT_EQ(cell(1, 5), u"カーソルA"_qs);
    sgrProtocolMouseDown(state, 1, 3); // SCL CH: typed, not cycled
    EXPECT_EQ(cell(1, 3), u"5"_qs);
    EXPECT_TRUE(state.protocol.gridEditable);
}

TEST_F(ProtocolPage, EditsSurviveThePageButAReloadDropsThem)
{
    InitProtocolPage(state);
    state.protocol.grid.at(1, 3) = u"7"_qs;
    LeaveProtocolPage(state);
    EXPECT_EQ(state.protocol.ProtocolText[8], u"送信CH= 8\t// 模擬測定器のUART 115200bps"_qs);
    EnterProtocolPage(state);
    EXPECT_EQ(cell(1, 3), u"7"_qs);
    btnPtcUpDateClick(state);
    EXPECT_EQ(cell(1, 3), u"4"_qs);

    // Overwrite saves into ProtocolFolder under the current name.
    state.protocol.grid.at(1, 3) = u"7"_qs;
    choose(kPtcSaveCommand);
    EXPECT_EQ(state.protocol.chooserText, u"232C.ptc"_qs);
    EXPECT_TRUE(readCp932Lines(path(u"232C.ptc"_qs)).lines.contains(u"送信CH= 8\t// 模擬測定器のUART 115200bps"_qs));
}

// An older definition is converted when it is loaded; saving over it writes the current version
// with the new item, and the script lines right after a part's items stay in the file.
TEST_F(ProtocolPage, AnOlderDefinitionSavedOverKeepsEveryScriptLine)
{
    InitProtocolPage(state);
    const QStringList old{
        kPtcHeader, kPtcVersion33, kPtcGlobalHeader, u"項目数= 9"_qs,
        u"通信方式= 同期シリアル(Bit単位)"_qs, u"ロジアナNo= 1"_qs, u"送信CH= 9"_qs, u"受信CH= 11"_qs, u"クロックCH= 8"_qs,
        u"クロックエッジ= Up"_qs, u"MSB/LSBファースト= MSB"_qs, u"解析開始点= データの最初"_qs, u"時間表示= 絶対"_qs,
        partHeader(1), u"パート長= 8"_qs, u"送信マスク= "_qs, u"送信表示= CMD:,HEX,,紫"_qs, u"受信マスク= "_qs,
        u"受信表示= ,HEX,,緑"_qs,
        u"if TX1 = $9F (ID)"_qs, u"and RX1 = $EF (W25)"_qs,
        partHeader(2), u"パート長= 16"_qs, u"送信マスク= "_qs, u"送信表示= ADR:,HEX,,青"_qs, u"受信マスク= "_qs,
        u"受信表示= ,HEX,,緑"_qs,
        u"if TX1 = $0000 (先頭)"_qs};
    writeBytes(path(u"old.ptc"_qs), cp932Text(old));
    frontEnd.queueOpenPath(path(u"old.ptc"_qs));
    choose(kPtcOpenCommand);
    ASSERT_TRUE(state.protocol.analysisEnabled) << log().join(u'\n').toStdString();
    EXPECT_EQ(cell(0, 9), u"解析終了点"_qs);

    choose(kPtcSaveCommand);
    QStringList expected = old;
    expected[1] = kPtcVersion52;
    expected[3] = u"10"_qs;
    expected[9] = u"クロックエッジ= Rise"_qs;
    expected.insert(12, u"解析終了点= データの最後"_qs);
    EXPECT_EQ(readCp932Lines(path(u"old.ptc"_qs)).lines, expected);
    EXPECT_EQ(fileBytes(path(u"old.ptc"_qs)), cp932Text(expected));
}

TEST_F(ProtocolPage, AnOriginChangedWhileTheGridIsLoadedDoesNotShiftTheChannels)
{
    InitProtocolPage(state); // origin 0: the stored 5 shows as 4
    state.settings.channelOrigin = 1;
    LeaveProtocolPage(state);
    EXPECT_EQ(state.protocol.ProtocolText[8], u"送信CH= 5\t// 模擬測定器のUART 115200bps"_qs);
    EnterProtocolPage(state);
    EXPECT_EQ(cell(1, 3), u"5"_qs);
    EXPECT_EQ(ChannelFromGrid(state, cell(1, 3)), 5);
}

TEST_F(ProtocolPage, MissingAndBrokenFilesAreLoggedAndDisableTheAnalysis)
{
    InitProtocolPage(state);
    const ProtocolGrid before = state.protocol.grid;

    QFile::remove(path(u"QSPI.ptc"_qs));
    choose(u"QSPI.ptc"_qs);
    EXPECT_EQ(log().last(), u"QSPI.ptcが見つかりません。"_qs);
    EXPECT_FALSE(state.protocol.analysisEnabled);
    EXPECT_EQ(state.protocol.ProtocolFileName, u"232C.ptc"_qs);

    // Non-CP932 bytes: the line is named, the grid stays.
    writeBytes(path(u"SPI.ptc"_qs), QByteArray("[\x83Z\x83""C\x83\x89\x83\x93]\r\n(Ver 5.2)\r\n\xFF\xFF\r\n"));
    choose(u"SPI.ptc"_qs);
    EXPECT_EQ(log().last(), u"SPI.ptcの3行目にShift-JISでない文字があります。"_qs);
    EXPECT_EQ(state.protocol.grid.cells, before.cells);

    // A wrong version: the text is the new file's, the grid the old one's, and saving refuses to
    // write the grid into a text that has no place for it.
    writeBytes(path(u"MICROWIRE.ptc"_qs), cp932Text({kPtcHeader, u"(Ver 9.9)"_qs}));
    choose(u"MICROWIRE.ptc"_qs);
    EXPECT_EQ(log().last(), u"プロトコルファイルのバージョンが違います。"_qs);
    EXPECT_FALSE(state.protocol.analysisEnabled);
    EXPECT_EQ(state.protocol.grid.cells, before.cells);
    EXPECT_EQ(state.protocol.ProtocolText.size(), 2);
    const QByteArray onDisk = fileBytes(path(u"MICROWIRE.ptc"_qs));
    choose(kPtcSaveCommand);
    EXPECT_EQ(fileBytes(path(u"MICROWIRE.ptc"_qs)), onDisk);
    EXPECT_EQ(state.protocol.ProtocolText.size(), 2);

    // An I2C definition with parts loads, with a word that they are not used.
    writeBytes(path(u"I2C.ptc"_qs),
               cp932Text({kPtcHeader, kPtcVersion52, kPtcGlobalHeader, u"1"_qs, u"通信方式= I2C"_qs, partHeader(1),
                          u"a"_qs, u"b"_qs, u"c"_qs, u"d"_qs, u"e"_qs}));
    choose(u"I2C.ptc"_qs);
    EXPECT_EQ(log().last(), u"I2Cの場合、パート設定やスクリプトは無効です。"_qs);
    EXPECT_TRUE(state.protocol.analysisEnabled);
}

TEST_F(ProtocolPage, OpenAddsTheFileAndItsFolderCancelKeepsTheCurrentOne)
{
    InitProtocolPage(state);
    QTemporaryDir other;
    const QString elsewhere = QDir(other.path()).filePath(u"mine.ptc"_qs);
    QFile::copy(builtInPath(u"SPI.ptc"_qs), elsewhere);

    choose(kPtcOpenCommand); // cancelled
    EXPECT_EQ(state.protocol.chooserText, u"232C.ptc"_qs);
    EXPECT_EQ(state.protocol.ProtocolFileName, u"232C.ptc"_qs);

    frontEnd.queueOpenPath(elsewhere);
    choose(kPtcOpenCommand);
    const FileDialogRequest& asked = frontEnd.events().back().dialog;
    EXPECT_EQ(asked.filters.first(), u"ﾌﾟﾛﾄｺﾙﾌｧｲﾙ(*.ptc)"_qs);
    EXPECT_EQ(state.protocol.ProtocolFileName, u"mine.ptc"_qs);
    EXPECT_EQ(state.protocol.chooserItems.last(), u"mine.ptc"_qs);
    EXPECT_EQ(QDir(state.protocol.ProtocolFolder), QDir(other.path()));
    EXPECT_EQ(state.protocol.communicationType, u"同期シリアル(Bit単位)"_qs);

    // A built-in name is looked for in the new folder first, then in the program folder.
    choose(u"I2C.ptc"_qs);
    EXPECT_EQ(state.protocol.communicationType, u"I2C"_qs);
    frontEnd.queueOpenPath(elsewhere);
    choose(kPtcOpenCommand);
    EXPECT_EQ(state.protocol.chooserItems.count(u"mine.ptc"_qs), 1);
}

TEST_F(ProtocolPage, AFailedSaveKeepsTheOldFileAndTheChooser)
{
    InitProtocolPage(state);
    QDir(folder.path()).mkdir(u"taken.ptc"_qs); // a folder where the file would go
    frontEnd.queueSavePath(path(u"taken.ptc"_qs));
    choose(kPtcSaveAsCommand);
    EXPECT_EQ(frontEnd.count(RecordingFrontEnd::EventKind::ShowError), 1);
    EXPECT_FALSE(state.protocol.chooserItems.contains(u"taken.ptc"_qs));
    EXPECT_EQ(state.protocol.ProtocolFileName, u"232C.ptc"_qs);

    // A character with no CP932 form: nothing is written.
    const QByteArray before = fileBytes(path(u"232C.ptc"_qs));
    state.protocol.grid.at(2, 3) = u"😀"_qs;
    choose(kPtcSaveCommand);
    EXPECT_EQ(frontEnd.count(RecordingFrontEnd::EventKind::ShowError), 2);
    EXPECT_EQ(fileBytes(path(u"232C.ptc"_qs)), before);
}

// Installed, the program folder is shared and read-only: a built-in definition the user changes
// and saves goes to the user's data folder, and is what the chooser loads from then on.
TEST_F(ProtocolPage, SavedBuiltInsGoToTheUsersFolderAndShadowTheProgramFolder)
{
    QTemporaryDir user;
    state.UserDataFolder = user.filePath(u"data"_qs); // not made yet
    InitProtocolPage(state);
    const QByteArray shipped = fileBytes(path(u"232C.ptc"_qs));
    state.protocol.grid.at(1, 3) = u"5"_qs;
    choose(kPtcSaveCommand);
    EXPECT_EQ(fileBytes(path(u"232C.ptc"_qs)), shipped);
    const QString saved = QDir(state.UserDataFolder).filePath(u"232C.ptc"_qs);
    ASSERT_TRUE(QFileInfo(saved).isFile()) << log().join(u'\n').toStdString();

    // A new start: the user's copy, not the shipped one.
    AnalyzerState again(clock, frontEnd, folder.path());
    again.UserDataFolder = state.UserDataFolder;
    InitProtocolPage(again);
    EXPECT_EQ(again.protocol.grid.at(1, 3), u"5"_qs);
    EXPECT_EQ(again.protocol.ProtocolFileName, u"232C.ptc"_qs);

    // Save As (cancelled here) proposes the user's folder too.
    frontEnd.clearEvents();
    cmbProtocolChange(again, int(again.protocol.chooserItems.indexOf(kPtcSaveAsCommand)));
    const auto& events = frontEnd.events();
    const auto dialog = std::find_if(events.begin(), events.end(), [](const RecordingFrontEnd::Event& e) {
        return e.kind == RecordingFrontEnd::EventKind::ChooseSaveFile;
    });
    ASSERT_NE(dialog, events.end());
    EXPECT_EQ(dialog->dialog.folder, state.UserDataFolder);
}


// A protocol data file names its definition: the change runs for that name whether or not the
// chooser lists it, so a definition in the program folder is loaded and a missing one reported.
TEST_F(ProtocolPage, DataFileNamingADefinitionOutsideTheChooserRunsTheChange)
{
    InitProtocolPage(state);
    QStringList spi = readCp932Lines(path(u"SPI.ptc"_qs)).lines;
    ASSERT_FALSE(spi.isEmpty());
    writeBytes(path(u"mine.ptc"_qs), cp932Text(spi));
    ResultDocument listing;
    listing.appendLine(u"TX 0.000uS 41"_qs);

    struct Case {
        QString named;
        bool loads;
    };
    const Case cases[] = {{u"mine.ptc"_qs, true}, {u"nosuch.ptc"_qs, false}, {u"../SPI.ptc"_qs, false}, {kPtcOpenCommand, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named.toStdString());
        choose(u"232C.ptc"_qs);
        ASSERT_EQ(state.protocol.communicationType, u"非同期シリアル"_qs);
        state.log.clear();
        const QByteArray bytes = ProtocolDataFileBytes(listing, c.named);
        ASSERT_TRUE(OpenProtocolDataFileBytes(state, bytes, path(u"data.doc"_qs)).loaded) << log().join(u'\n').toStdString();
        EXPECT_EQ(state.protocol.chooserText, c.named);
        EXPECT_EQ(state.protocol.analysisEnabled, c.loads);
        if (c.loads) {
            EXPECT_EQ(state.protocol.ProtocolFileName, c.named);
            EXPECT_EQ(state.protocol.communicationType, u"同期シリアル(Bit単位)"_qs);
            EXPECT_TRUE(state.protocol.chooserItems.contains(c.named));
        } else {
            EXPECT_TRUE(log().contains(c.named + u"が見つかりません。"_qs)) << log().join(u'\n').toStdString();
            EXPECT_EQ(state.protocol.ProtocolFileName, u"232C.ptc"_qs);
        }
        EXPECT_TRUE(frontEnd.texts(RecordingFrontEnd::EventKind::ChooseOpenFile).isEmpty()) << "no dialog from a file";
    }
}

} // namespace
} // namespace seiran::protocoltest
