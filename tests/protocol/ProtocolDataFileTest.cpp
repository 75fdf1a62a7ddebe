// The protocol data file through the File menu's paths: saved with its header and colours, opened
// again into the listing with the definition chosen, refused with the data file messages.

#include "ManualClock.h"
#include "RecordingFrontEnd.h"
#include "core/AnalyzerState.h"
#include "files/DataFile.h"
#include "files/FileMenu.h"
#include "protocol/ProtocolDataFile.h"
#include "ListingPrinters.h"
#include "protocol/RichText.h"
#include "SourceFolders.h"
#include "view/Pages.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace seiran {
namespace {

using Ev = RecordingFrontEnd::EventKind;

// Each test gets its own temporary program folder, and the definition chooser's hooks are replaced
// so the test decides the current name and records each choice made.
class ProtocolDataFile : public ::testing::Test {
protected:
    ProtocolDataFile()
    {
        // The saved file's header takes the definition name from this hook, so chooserName appears
        // as one of its lines.
        state.protocolChooser.currentName = [this] { return chooserName; };
        // Every choice is appended; tests expect it empty whenever an open is refused or the file
        // names no definition.
        state.protocolChooser.choose = [this](const QString& name) { chosen.append(name); };
        // With the protocol page current, the File menu handlers take the protocol data file path.
        state.controls.currentPage = kProtocolPage;
    }

    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    QByteArray bytesOf(const QString& name) const
    {
        QFile f(path(name));
        // An unreadable file gives an empty array.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void writeBytes(const QString& name, const QByteArray& bytes) const
    {
        QFile f(path(name));
        // ASSERT_TRUE in a void helper returns only from the helper, not from the test.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // Returns the first recorded event of that kind; with none it records a failure and returns a
    // default event.
    RecordingFrontEnd::Event dialogOf(Ev kind) const
    {
        for (const auto& e : frontEnd.events())
            if (e.kind == kind)
                return e;
        ADD_FAILURE() << "no such dialog";
        return {};
    }
    void fillListing()
    {
        // The listing starts with an empty line in the default colour, then four coloured lines,
        // one of them half-width katakana, so the round trip covers blanks, colours and that text.
        state.protocolResult.appendLine(QString());
        state.protocolResult.appendLine(QStringLiteral("TX 0.000uS 送信: ABC"), kListingRed);
        state.protocolResult.appendLine(QStringLiteral("RX 12.5uS 受信: 41 42"), kListingBlue);
        state.protocolResult.appendLine(QStringLiteral("if文の結果"), kListingBlack);
        state.protocolResult.appendLine(QStringLiteral("ﾌﾚｰﾐﾝｸﾞｴﾗｰ"), kListingRed);
    }

    QTemporaryDir folder;
    ManualClock clock;
    RecordingFrontEnd frontEnd;
    // Built after folder, clock and frontEnd because it is declared after them and is constructed
    // from them.
    AnalyzerState state{clock, frontEnd, folder.path()};
    QString chooserName = QStringLiteral("非同期シリアル.ptc");
    QStringList chosen;
};

TEST_F(ProtocolDataFile, SavedListingOpensAgainWithTextColoursAndDefinition)
{
    fillListing();
    // Taken before saving so it can check both that saving leaves the pane unchanged and that
    // opening restores the same lines.
    const std::vector<ResultLine> saved = state.protocolResult.lines();
    ASSERT_TRUE(SaveDataFile(state, kProtocolPage, path(QStringLiteral("result.doc"))));
    EXPECT_EQ(state.log.lines().last(), QStringLiteral("データの保存が終わりました。"));
    EXPECT_EQ(state.protocolResult.lines(), saved) << "saving leaves the pane as it was";

    // Listing and log are emptied so the checks below see only what the open produced.
    state.protocolResult.clear();
    state.log.clear();
    ASSERT_TRUE(OpenDataFile(state, kProtocolPage, path(QStringLiteral("result.doc"))));
    EXPECT_EQ(state.log.lines(), QStringList{QStringLiteral("データファイルを開きました。")});
    EXPECT_EQ(chosen, QStringList{chooserName});
    EXPECT_EQ(state.protocolResult.lines(), saved);
    EXPECT_EQ(frontEnd.count(Ev::ShowError), 0);
}

TEST_F(ProtocolDataFile, PlainTextViewOfTheFileHasTheDataFileHeader)
{
    fillListing();
    ASSERT_TRUE(WriteProtocolFile(state, path(QStringLiteral("r.doc"))));
    // Read directly rather than through OpenDataFile so the header paragraphs, which an open
    // consumes, can be checked too.
    const RichTextReadResult read = ReadRichText(bytesOf(QStringLiteral("r.doc")));
    ASSERT_TRUE(read.ok());
    QStringList lines;
    for (const ResultLine& p : read.paragraphs) {
        lines.append(p.text);
        // lines.size() is the 1-based count after the append, so exactly the first
        // kProtocolHeaderLines paragraphs are checked for black.
        if (lines.size() <= kProtocolHeaderLines) {
            EXPECT_EQ(p.colour, kListingBlack) << "header line " << lines.size();
        }
    }
    // The header lines plus the five lines from fillListing.
    ASSERT_EQ(lines.size(), kProtocolHeaderLines + 5);
    EXPECT_EQ(lines.mid(0, 6), (QStringList{QStringLiteral("[セイラン]"), QStringLiteral("(Ver 3.3)"),
                                            QStringLiteral("(プロトコルアナライザデータファイル)"),
                                            QStringLiteral("(プロトコルファイル)"), chooserName,
                                            QStringLiteral("(解析結果)")}));
    EXPECT_TRUE(IsAcceptedDataFileVersion(lines[1]));
}

TEST_F(ProtocolDataFile, EmptyListingSavesAndOpensEmpty)
{
    ASSERT_TRUE(SaveDataFile(state, kProtocolPage, path(QStringLiteral("empty.doc"))));
    // A leftover line before the open shows that opening replaces the listing instead of adding to
    // it.
    state.protocolResult.appendLine(QStringLiteral("left over"));
    ASSERT_TRUE(OpenDataFile(state, kProtocolPage, path(QStringLiteral("empty.doc"))));
    EXPECT_TRUE(state.protocolResult.isEmpty());
}

TEST_F(ProtocolDataFile, RefusedFilesLeaveThePageAsItWas)
{
    // Turns plain lines into a rich text document, all black, to build files with a chosen header.
    const auto doc = [](const QStringList& lines) {
        std::vector<ResultLine> paragraphs;
        for (const QString& l : lines)
            paragraphs.push_back(ResultLine{l, kListingBlack, {}});
        return WriteRichText({}, paragraphs);
    };
    const QString header = QStringLiteral("[セイラン]");
    struct Case {
        const char* name;
        QByteArray bytes;
        QStringList log;
        bool errorBox;
    };
    // Each case gives the file bytes, the log lines expected and whether an error box appears
    // instead: unreadable bytes and a rich text cut short by five bytes go to the error box,
    // readable rich text with the wrong header goes to the log. The unknown version has a trailing
    // space, so it fails the exact match and the log quotes it with that space.
    const std::vector<Case> cases = {
        {"analyzer file", "[\x83\x5a\x83\x43\x83\x89\x83\x93]\r\n(Ver 5.0)\r\n", {}, true},
        {"truncated rich text", doc({header, QStringLiteral("(Ver 3.3)"), QStringLiteral("(プロトコルアナライザデータファイル)")}).chopped(5), {}, true},
        {"not ours", doc({QStringLiteral("Dear reader")}), {QStringLiteral("セイランのファイルではありません。")}, false},
        {"unknown version",
         doc({header, QStringLiteral("(Ver 3.3) "), QStringLiteral("(プロトコルアナライザデータファイル)")}),
         {QStringLiteral("セイランのバージョンが異なります。"), QStringLiteral("読み込もうとしたバージョンは (Ver 3.3)  です。")},
         false},
        {"analyzer data in rich text",
         doc({header, QStringLiteral("(Ver 5.0)"), QStringLiteral("(ロジックアナライザデータファイル)")}),
         {QStringLiteral("プロトコルのページでは、ﾌﾟﾛﾄｺﾙｱﾅﾗｲｻﾞのファイル(.ptd)を開いてください。")},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        state.protocolResult.clear();
        // Before each case the listing holds one green line, so any partial load would show.
        state.protocolResult.appendLine(QStringLiteral("kept"), kListingGreen);
        state.log.clear();
        frontEnd.clearEvents();
        writeBytes(QStringLiteral("bad.doc"), c.bytes);
        EXPECT_FALSE(OpenDataFile(state, kProtocolPage, path(QStringLiteral("bad.doc"))));
        EXPECT_EQ(state.log.lines(), c.log);
        EXPECT_EQ(frontEnd.count(Ev::ShowError), c.errorBox ? 1 : 0);
        ASSERT_EQ(state.protocolResult.lineCount(), 1);
        EXPECT_EQ(state.protocolResult.line(0).text, QStringLiteral("kept"));
        // chosen is never cleared between cases, so a choice made in any earlier case fails every
        // later one too.
        EXPECT_TRUE(chosen.isEmpty());
    }
}

TEST_F(ProtocolDataFile, FileCutAfterItsKindLineChoosesNoDefinition)
{
    // Only the first three header lines: no definition name line and no result marker follow.
    std::vector<ResultLine> paragraphs;
    for (const QString& l : {QStringLiteral("[セイラン]"), QStringLiteral("(Ver 3.3)"), QStringLiteral("(プロトコルアナライザデータファイル)")})
        paragraphs.push_back(ResultLine{l, kListingBlack, {}});
    writeBytes(QStringLiteral("short.doc"), WriteRichText({}, paragraphs));
    ASSERT_TRUE(OpenDataFile(state, kProtocolPage, path(QStringLiteral("short.doc"))));
    EXPECT_TRUE(chosen.isEmpty());
    EXPECT_TRUE(state.protocolResult.isEmpty());
}

TEST_F(ProtocolDataFile, WordProcessorFileOpens)
{
    // A listing written by a word processor and kept in the test data folder.
    ASSERT_TRUE(OpenDataFile(state, kProtocolPage, sourcefolders::file(sourcefolders::testData, "libreoffice_listing.rtf")));
    EXPECT_EQ(chosen, QStringList{QStringLiteral("232C.ptc")});
    ASSERT_EQ(state.protocolResult.lineCount(), 6);
    EXPECT_EQ(state.protocolResult.line(0).text, QStringLiteral("TX 0.000uS データ: Hello"));
    EXPECT_EQ(state.protocolResult.line(0).colour, kListingRed);
}

TEST_F(ProtocolDataFile, OurFileSavedAgainByLibreOfficeOpensTheSame)
{
    // libreoffice_resaved.rtf: a file of ours with the three lines below, opened in LibreOffice
    // Writer 7.4 and saved again as RTF ("soffice --headless --convert-to rtf").
    ASSERT_TRUE(OpenDataFile(state, kProtocolPage, sourcefolders::file(sourcefolders::testData, "libreoffice_resaved.rtf")));
    EXPECT_EQ(chosen, QStringList{QStringLiteral("非同期シリアル.ptc")});
    // Tab, braces and half-width katakana must come through the other program's RTF unchanged,
    // each line with its colour.
    const std::vector<ResultLine> expected = {
        {QStringLiteral("TX 0.000uS 送信: ABC"), kListingRed, {}},
        {QStringLiteral("RX ﾌﾚｰﾐﾝｸﾞｴﾗｰ {x}\tend"), kListingBlue, {}},
        {QStringLiteral("緑"), kListingGreen, {}},
    };
    EXPECT_EQ(state.protocolResult.lines(), expected);
}

TEST_F(ProtocolDataFile, FailedWriteShowsTheErrorAndKeepsTheOldFile)
{
    fillListing();
    // A folder at the target name makes the write fail.
    ASSERT_TRUE(QDir(folder.path()).mkdir(QStringLiteral("a folder.doc")));
    EXPECT_FALSE(SaveDataFile(state, kProtocolPage, path(QStringLiteral("a folder.doc"))));
    EXPECT_EQ(frontEnd.count(Ev::ShowError), 1);
    EXPECT_TRUE(state.log.lines().isEmpty()) << "no completion message for a failed save";
    // The folder is still there: the failed save replaced nothing.
    EXPECT_TRUE(QFileInfo(path(QStringLiteral("a folder.doc"))).isDir());
}

TEST_F(ProtocolDataFile, FileMenuOffersDocOnTheProtocolPage)
{
    fillListing();
    // This queued path answers the save dialog that Save As opens.
    frontEnd.queueSavePath(path(QStringLiteral("menu.doc")));
    ASSERT_TRUE(mnuSaveAsClick(state));
    const auto save = dialogOf(Ev::ChooseSaveFile);
    EXPECT_EQ(save.dialog.fileName, QStringLiteral("*.doc"));
    EXPECT_EQ(save.dialog.defaultSuffix, QStringLiteral("doc"));
    // Checks the filter at the selected index, which is the one the dialog shows.
    EXPECT_EQ(save.dialog.filters.value(save.dialog.filterIndex), QStringLiteral("ﾌﾟﾛﾄｺﾙﾃﾞｰﾀﾌｧｲﾙ(*.doc)"));
    // The name is remembered for the page so that a later Save can reuse it.
    EXPECT_EQ(state.controls.pageFileName[kProtocolPage], path(QStringLiteral("menu.doc")));

    // Save writes to the same name again without asking.
    state.protocolResult.appendLine(QStringLiteral("one more"), kListingPurple);
    frontEnd.clearEvents();
    ASSERT_TRUE(mnuSaveClick(state));
    EXPECT_EQ(frontEnd.count(Ev::ChooseSaveFile), 0);

    // Includes the purple line added after Save As, so the open proves the second save wrote the
    // file.
    const std::vector<ResultLine> saved = state.protocolResult.lines();
    state.protocolResult.clear();
    // This queued path answers the open dialog.
    frontEnd.queueOpenPath(path(QStringLiteral("menu.doc")));
    ASSERT_TRUE(mnuOpenClick(state));
    const auto open = dialogOf(Ev::ChooseOpenFile);
    EXPECT_EQ(open.dialog.filters.value(open.dialog.filterIndex), QStringLiteral("ﾌﾟﾛﾄｺﾙﾃﾞｰﾀﾌｧｲﾙ(*.doc)"));
    EXPECT_EQ(state.protocolResult.lines(), saved);
}

} // namespace
} // namespace seiran
