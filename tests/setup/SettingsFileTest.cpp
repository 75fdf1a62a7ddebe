/*
 * Tests the settings file Seiran.ini. LoadSettings reads it from the fixture folder as CP932 lines
 * and converts, sets aside or replaces it as needed, and SaveSettings writes the current layout
 * back. Values sit at indexes 4, 6, 8, 10 and 12: external clock period, IP clock period, channel
 * origin, heavy L line and the unsaved-data question. Loading sets both the live settings and
 * their committed copies. The display dialog edits the live values, OK commits and saves them, and
 * Cancel restores them.
 */
#include "SetupFixture.h"
#include "Cp932Text.h"
#include "files/DisplaySettings.h"
#include "files/SettingsFile.h"

#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>

#include <gtest/gtest.h>

using namespace seiran;
using namespace seiran::setuptest;

namespace {

QString iniPath(const SetupFixture& f)
{
    return QDir(f.folder.path()).filePath(QStringLiteral("Seiran.ini"));
}

QStringList iniLines(const SetupFixture& f)
{
    return readCp932Lines(iniPath(f)).lines;
}

// ASSERT_TRUE inside a void helper returns only from the helper, so the calling test carries on
// after a failed write.
void writeIni(const SetupFixture& f, const QStringList& lines)
{
    ASSERT_TRUE(writeCp932Lines(iniPath(f), lines).ok());
}

// Thirteen lines as LoadSettings writes them on first start. Tests copy this list and change
// single indexes.
const QStringList kCurrentLayout{
    QStringLiteral("[セイラン]"), QStringLiteral("(Ver 5.0)"), QStringLiteral("(設定ファイル)"),
    QStringLiteral("(外部クロック周期)"), QStringLiteral("20"), QStringLiteral("(IPクロック周期)"),
    QStringLiteral("20"), QStringLiteral("(チャンネル番号の初期値)"), QStringLiteral("0"),
    QStringLiteral("(波形のLを太線にする)"), QStringLiteral("1"), QStringLiteral("(保存していないデータを確認する)"),
    QStringLiteral("1")};

} // namespace

TEST(SettingsFile, FirstStartWritesTheDefaults)
{
    SetupFixture f(11);
    LoadSettings(f.state);
    EXPECT_EQ(iniLines(f), kCurrentLayout);
    QFile raw(iniPath(f));
    ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
    // The raw bytes are checked so the test covers the file's encoding and CRLF line ends, which
    // iniLines would hide.
    EXPECT_TRUE(raw.readAll().startsWith("[\x83\x5A\x83\x43\x83\x89\x83\x93]\r\n(Ver 5.0)\r\n"));
}

TEST(SettingsFile, OlderLayoutIsConverted)
{
    SetupFixture f(11);
    f.state.instrument.HardwareMode = QStringLiteral("200MHz 16ch 32Kbit");
    f.state.instrument.settings.ClockSource.chosen = QStringLiteral("外部クロック");
    // Version 3.4 holds two values: the external clock period at index 6 and the IP clock period
    // at index 8.
    writeIni(f, {QStringLiteral("[セイラン]"), QStringLiteral("(Ver 3.4)"), QString(), QString(), QString(), QString(),
                 QStringLiteral("25"), QString(), QStringLiteral("40")});
    LoadSettings(f.state);
    EXPECT_EQ(f.state.settings.ExternalClockPeriod, 25);
    EXPECT_EQ(f.state.settings.IpClockPeriod, 40);
    QStringList expected = kCurrentLayout;
    expected[4] = QStringLiteral("25");
    expected[6] = QStringLiteral("40");
    // The file is rewritten in the current layout with the converted values, and the other lines
    // take their defaults.
    EXPECT_EQ(iniLines(f), expected);
    // The clock periods follow the external clock of 25 nS: (25 div 4, 25 div 2).
    EXPECT_EQ(f.state.instrument.AnalyzerClockPeriod(), 6);
    EXPECT_EQ(f.state.instrument.GeneratorClockPeriod(), 12);
}

TEST(SettingsFile, CurrentLayoutIsReadAndLeftAlone)
{
    struct Case { const char* line10; bool heavy; };
    // Of these texts only 1 turns the heavy line on. A leading space, another word or an empty
    // line leaves it off.
    for (const Case c : {Case{"1", true}, Case{"0", false}, Case{"yes", false}, Case{"", false}, Case{" 1", false}}) {
        SCOPED_TRACE(c.line10);
        SetupFixture f(11);
        QStringList lines = kCurrentLayout;
        lines[4] = QStringLiteral("30");
        lines[6] = QStringLiteral("x");  // not a number: 20
        lines[8] = QStringLiteral("1");
        lines[10] = QString::fromUtf8(c.line10);
        writeIni(f, lines);
        LoadSettings(f.state);
        EXPECT_EQ(f.state.settings.ExternalClockPeriod, 30);
        EXPECT_EQ(f.state.settings.IpClockPeriod, 20);
        EXPECT_EQ(f.state.settings.channelOrigin, 1);
        EXPECT_EQ(f.state.settings.heavyLowLine, c.heavy);
        EXPECT_EQ(f.state.settings.committedHeavyLowLine, c.heavy);
        EXPECT_EQ(iniLines(f), lines); // not rewritten
    }
}

// The question about unsaved data is asked unless the file turns it off; a file written before
// the question existed (eleven lines) asks it, and is left as it is.
TEST(SettingsFile, TheUnsavedDataQuestionIsOnUnlessTheFileTurnsItOff)
{
    struct Case { int lines; const char* value; bool ask; };
    for (const Case c : {Case{13, "0", false}, Case{13, "1", true}, Case{13, "", true}, Case{11, "", true}}) {
        SCOPED_TRACE(testing::Message() << c.lines << " lines, " << c.value);
        SetupFixture f(11);
        // mid(0, 11) drops the question's label and value, giving the older eleven-line file.
        QStringList lines = kCurrentLayout.mid(0, c.lines);
        if (c.lines == 13)
            lines[12] = QString::fromUtf8(c.value);
        writeIni(f, lines);
        LoadSettings(f.state);
        EXPECT_EQ(f.state.settings.askUnsaved, c.ask);
        EXPECT_EQ(iniLines(f), lines);
    }
    SetupFixture f(11);
    LoadSettings(f.state);
    f.state.settings.askUnsaved = false;
    // Saving writes the turned-off question as 0 at index 12.
    ASSERT_TRUE(SaveSettings(f.state));
    EXPECT_EQ(iniLines(f).value(12), QStringLiteral("0"));
}

TEST(SettingsFile, NumbersOutOfRangeAreLoggedAndChangeNothing)
{
    struct Case {
        const char* version;
        int line;
        const char* text;
        const char* range;
    };
    // Index 8 takes 0 to 999, and indexes 4 and 6 take 1 to 1000000. In the 3.4 layout, index 8 is
    // the IP clock period, so 2147483648 is judged against the clock range. The message gives the
    // 1-based line number.
    const Case cases[] = {
        {"(Ver 5.0)", 8, "2147483647", "0～999"},
        {"(Ver 5.0)", 8, "-1", "0～999"},
        {"(Ver 5.0)", 8, "1000", "0～999"},
        {"(Ver 5.0)", 4, "0", "1～1000000"},
        {"(Ver 5.0)", 4, "-20", "1～1000000"},
        {"(Ver 5.0)", 6, "1000001", "1～1000000"},
        {"(Ver 5.0)", 6, "99999999999999999999", "1～1000000"}, // beyond every integer type
        {"(Ver 3.4)", 6, "0", "1～1000000"},
        {"(Ver 3.4)", 8, "2147483648", "1～1000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.version) + " line " + std::to_string(c.line) + " " + c.text);
        SetupFixture f(11);
        f.state.settings.ExternalClockPeriod = 25;
        f.state.settings.IpClockPeriod = 30;
        f.state.settings.channelOrigin = 1;
        f.state.settings.heavyLowLine = false;
        QStringList lines = kCurrentLayout;
        lines[1] = QString::fromUtf8(c.version);
        // In the 5.0 cases index 4 holds a valid 40. Still, one bad value on another line keeps
        // every setting, committed ones included, at the values set above.
        lines[4] = QStringLiteral("40");
        lines[c.line] = QString::fromUtf8(c.text);
        writeIni(f, lines);
        LoadSettings(f.state);
        EXPECT_EQ(f.state.settings.ExternalClockPeriod, 25);
        EXPECT_EQ(f.state.settings.IpClockPeriod, 30);
        EXPECT_EQ(f.state.settings.channelOrigin, 1);
        EXPECT_FALSE(f.state.settings.heavyLowLine);
        EXPECT_EQ(f.state.settings.committedChannelOrigin, 1);
        EXPECT_EQ(iniLines(f), lines) << "the file stays for the user to correct";
        EXPECT_EQ(f.state.log.lines(),
                  QStringList{QStringLiteral("設定ファイル") + iniPath(f) + QStringLiteral("の%1行目の値%2は範囲外です（%3）。設定は変更しません。")
                                                                          .arg(c.line + 1)
                                                                          .arg(QString::fromUtf8(c.text), QString::fromUtf8(c.range))});
    }
}

TEST(SettingsFile, TheEndsOfTheRangesAreTaken)
{
    SetupFixture f(11);
    QStringList lines = kCurrentLayout;
    lines[4] = QStringLiteral("1");
    // A leading space is accepted in a number, unlike in the heavy-line flag. Both range ends load
    // without a log line.
    lines[6] = QStringLiteral(" 1000000");
    lines[8] = QStringLiteral("999");
    writeIni(f, lines);
    LoadSettings(f.state);
    EXPECT_EQ(f.state.settings.ExternalClockPeriod, 1);
    EXPECT_EQ(f.state.settings.IpClockPeriod, 1000000);
    EXPECT_EQ(f.state.settings.channelOrigin, 999);
    EXPECT_TRUE(f.state.log.lines().isEmpty());
}

TEST(SettingsFile, BytesAreReadWithTheirOwnLineEnds)
{
    SetupFixture f(11);
    // CP932 with lone CR and LF line ends as an editor may leave them, and no final line end.
    const QByteArray bytes("[\x83\x5A\x83\x43\x83\x89\x83\x93]\r(Ver 5.0)\nx\r\nx\r\n35\r\nx\r\n45\r\nx\r\n1\r\nx\r\n0");
    // Eleven lines with mixed endings. The values at indexes 4, 6, 8 and 10 read as 35, 45, 1 and
    // 0.
    EXPECT_FALSE(LoadSettingsBytes(f.state, bytes));
    EXPECT_EQ(f.state.settings.ExternalClockPeriod, 35);
    EXPECT_EQ(f.state.settings.IpClockPeriod, 45);
    EXPECT_EQ(f.state.settings.channelOrigin, 1);
    EXPECT_FALSE(f.state.settings.heavyLowLine);
    EXPECT_EQ(f.state.settings.committedIpClockPeriod, 45);

    // A line that is no CP932 text costs only its own value: the version line still decides.
    EXPECT_FALSE(LoadSettingsBytes(f.state, QByteArrayView("\x82\r\n(Ver 5.0)\r\n")));
    // The bytes end after the version line, so the IP clock period falls back to its default of 20
    // rather than keeping 45.
    EXPECT_EQ(f.state.settings.IpClockPeriod, 20);
}

namespace {

QByteArray iniBytes(const SetupFixture& f, const QString& name = QStringLiteral("Seiran.ini"))
{
    QFile file(QDir(f.folder.path()).filePath(name));
    // Returns an empty array when the file cannot be opened, so an absent .bak compares unequal to
    // real content.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

void writeIniBytes(const SetupFixture& f, const QByteArray& bytes)
{
    QFile file(iniPath(f));
    // Truncate makes the written bytes the whole file even when a longer one was there.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

} // namespace

// Bytes that are not Shift-JIS somewhere in the file do not throw the user's settings away: each
// value line is decoded on its own, and the file is left as it is.
TEST(SettingsFile, EachValueLineIsDecodedOnItsOwn)
{
    const QStringList values{QStringLiteral("[セイラン]"), QStringLiteral("(Ver 5.0)"), QStringLiteral("(設定ファイル)"),
                             QStringLiteral("(外部クロック周期)"), QStringLiteral("35"), QStringLiteral("(IPクロック周期)"),
                             QStringLiteral("45"), QStringLiteral("(チャンネル番号の初期値)"), QStringLiteral("1"),
                             QStringLiteral("(波形のLを太線にする)"), QStringLiteral("0")};
    const QByteArray cp932 = encodeCp932(values.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).value();
    QByteArray strayInLabel = cp932;
    // Puts the stray byte at the end of the label line, just before the external clock value.
    strayInLabel.insert(strayInLabel.indexOf("\r\n35"), '\x82');
    struct Case {
        const char* name;
        QByteArray bytes;
    };
    const Case cases[] = {
        {"a stray byte in a label", strayInLabel},
        {"a UTF-8 comment line at the end", cp932 + QStringLiteral("# コメント\r\n").toUtf8()},
        {"a byte-order mark", "\xEF\xBB\xBF" + cp932},
        {"the whole file as UTF-8", (values.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toUtf8()},
        {"a UTF-8 file with a byte-order mark", "\xEF\xBB\xBF" + (values.join(QStringLiteral("\n")) + u'\n').toUtf8()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetupFixture f(11);
        writeIniBytes(f, c.bytes);
        LoadSettings(f.state);
        EXPECT_EQ(f.state.settings.ExternalClockPeriod, 35);
        EXPECT_EQ(f.state.settings.IpClockPeriod, 45);
        EXPECT_EQ(f.state.settings.channelOrigin, 1);
        EXPECT_FALSE(f.state.settings.heavyLowLine);
        EXPECT_EQ(iniBytes(f), c.bytes) << "the file is left alone";
        EXPECT_FALSE(QFileInfo::exists(iniPath(f) + QStringLiteral(".bak")));
        EXPECT_TRUE(f.state.log.lines().isEmpty()) << f.state.log.lines().join(u'\n').toStdString();
    }
}

// A file of no known layout is kept under another name before the defaults replace it, with one
// line saying where; a second one takes the next free name.
TEST(SettingsFile, UnreadableFileIsKeptBeforeTheDefaultsAreWritten)
{
    SetupFixture f(11);
    // Version 9.9 is no known layout. The second file is not in the layout at all.
    const QByteArray first("[\x83\x5A]\r\n(Ver 9.9)\r\nx\r\nx\r\n33\r\n");
    const QByteArray second("\x00\x01\x02 not a settings file");
    writeIniBytes(f, first);
    LoadSettings(f.state);
    EXPECT_EQ(iniLines(f), kCurrentLayout);
    EXPECT_EQ(iniBytes(f, QStringLiteral("Seiran.ini.bak")), first);
    // The log line gives both paths with native separators.
    const QString bak = QDir::toNativeSeparators(iniPath(f) + QStringLiteral(".bak"));
    EXPECT_EQ(f.state.log.lines(), QStringList{QStringLiteral("設定ファイル") + QDir::toNativeSeparators(iniPath(f))
                                               + QStringLiteral("を読めないため、") + bak
                                               + QStringLiteral("として残し、初期値で作り直しました。")});

    f.state.log.clear();
    writeIniBytes(f, second);
    LoadSettings(f.state);
    EXPECT_EQ(iniLines(f), kCurrentLayout);
    EXPECT_EQ(iniBytes(f, QStringLiteral("Seiran.ini.bak")), first);
    // .bak is already taken, so the second file goes to .bak1 and the first copy is untouched.
    EXPECT_EQ(iniBytes(f, QStringLiteral("Seiran.ini.bak1")), second);
    EXPECT_EQ(f.state.log.lines().size(), 1);
    EXPECT_TRUE(f.state.log.lines().value(0).contains(QStringLiteral("Seiran.ini.bak1")));

    // A missing file is simply written, and an older layout converted, with nothing kept aside.
    SetupFixture g(11);
    LoadSettings(g.state);
    EXPECT_EQ(iniLines(g), kCurrentLayout);
    EXPECT_FALSE(QFileInfo::exists(iniPath(g) + QStringLiteral(".bak")));
    EXPECT_TRUE(g.state.log.lines().isEmpty());
}

// A named pipe called Seiran.ini is neither read (which would wait forever) nor replaced.
TEST(SettingsFile, NonRegularFileIsRefused)
{
    SetupFixture f(11);
    // mkfifo from sys/stat.h limits this test to POSIX systems.
    ASSERT_EQ(::mkfifo(QFile::encodeName(iniPath(f)).constData(), 0600), 0);
    f.state.settings.IpClockPeriod = 77;
    LoadSettings(f.state);
    // Defaults replace the preset 77 in both the live and the committed value.
    EXPECT_EQ(f.state.settings.IpClockPeriod, 20);
    EXPECT_EQ(f.state.settings.committedIpClockPeriod, 20);
    EXPECT_EQ(f.state.log.lines(), QStringList{QStringLiteral("設定ファイル") + QDir::toNativeSeparators(iniPath(f))
                                               + QStringLiteral("は通常のファイルではありません。初期値を使います。")});
    // The pipe still exists and is still not a regular file, so nothing was written over it.
    EXPECT_FALSE(QFileInfo(iniPath(f)).isFile());
    EXPECT_TRUE(QFileInfo::exists(iniPath(f)));
}

TEST(SettingsFile, UnknownVersionStartsFromDefaults)
{
    SetupFixture f(11);
    // The origin set before loading reaches the rewritten file at index 8, while the external
    // clock period falls back to 20.
    f.state.settings.channelOrigin = 1;
    writeIni(f, {QStringLiteral("[セイラン]"), QStringLiteral("(Ver 9.9)"), QStringLiteral("x"), QStringLiteral("x"),
                 QStringLiteral("33")});
    LoadSettings(f.state);
    EXPECT_EQ(f.state.settings.ExternalClockPeriod, 20);
    QStringList expected = kCurrentLayout;
    expected[8] = QStringLiteral("1");
    EXPECT_EQ(iniLines(f), expected);
}

TEST(SettingsFile, UnwritableFileShowsAnErrorAndKeepsTheSettings)
{
    SetupFixture f(11);
    // Pointing ProgramFolder at a folder that does not exist makes the write fail.
    f.state.ProgramFolder = f.folder.filePath(QStringLiteral("missing/folder"));
    f.state.settings.IpClockPeriod = 30;
    EXPECT_FALSE(SaveSettings(f.state));
    // A failed save shows exactly one error and leaves the in-memory settings as they were.
    EXPECT_EQ(f.frontEnd.count(RecordingFrontEnd::EventKind::ShowError), 1);
    EXPECT_EQ(f.state.settings.IpClockPeriod, 30);
}

TEST(DisplayDialog, OkCommitsAndShiftsTheStateRange)
{
    SetupFixture f(11);
    LoadSettings(f.state);
    // Pages 0 to 3 start with a 16-wide state range from 15 to 0; only page 3 is checked below.
    for (int p = 0; p < 4; ++p) {
        f.state.pages[std::size_t(p)].stateMsb = 15;
        f.state.pages[std::size_t(p)].stateLsb = 0;
    }
    struct Step { const char* text; int origin; int msb; };
    // 0 -> 5 shifts by one; 5 -> 1 keeps the range; 1 -> 0 shifts back.
    for (const Step s : {Step{"5", 5, 16}, Step{"1", 1, 16}, Step{"0", 0, 15}}) {
        SCOPED_TRACE(s.text);
        // Each step reopens the dialog, changes the origin text and presses OK. OK commits, writes
        // index 8 and shifts the state range.
        mnuDisplayClick(f.state);
        cmbChStNoChange(f.state, QString::fromUtf8(s.text));
        EXPECT_EQ(f.state.settings.channelOrigin, s.origin); // live at once
        displayOKBtnClick(f.state);
        EXPECT_EQ(f.state.settings.committedChannelOrigin, s.origin);
        EXPECT_EQ(iniLines(f)[8], QString::number(s.origin));
        EXPECT_EQ(f.state.pages[3].stateMsb, s.msb);
        EXPECT_EQ(f.state.pages[3].stateLsb, s.msb - 15);
    }
}

TEST(DisplayDialog, AnOriginTheFileCouldNotHoldCountsAsZeroAndIsLogged)
{
    // Each text is out of 0 to 999 or not a number at all. %1 checks that the text goes into the
    // message as it is, not as a placeholder.
    for (const char* text : {"2147483647", "1000", "-1", "abc", "%1"}) {
        SCOPED_TRACE(text);
        SetupFixture f(11);
        LoadSettings(f.state);
        // Committing origin 1 first makes the later fall back to 0 a change, so OK writes the
        // file.
        cmbChStNoChange(f.state, QStringLiteral("1"));
        displayOKBtnClick(f.state);
        f.state.log.clear();

        mnuDisplayClick(f.state);
        cmbChStNoChange(f.state, QString::fromUtf8(text));
        EXPECT_EQ(f.state.settings.channelOrigin, 0);
        displayOKBtnClick(f.state);
        EXPECT_EQ(f.state.settings.committedChannelOrigin, 0);
        EXPECT_EQ(iniLines(f)[8], QStringLiteral("0"));
        EXPECT_EQ(f.state.log.lines(), QStringList{QStringLiteral("チャンネル番号の表示「") + QString::fromUtf8(text)
                                                   + QStringLiteral("」は0～999の数ではないので、0からにしました。")});
    }
}

TEST(DisplayDialog, CancelRestoresAndOkWithoutChangesWritesNothing)
{
    SetupFixture f(11);
    LoadSettings(f.state);
    mnuDisplayClick(f.state);
    // Opening the dialog fills originText from the current origin.
    EXPECT_EQ(f.state.displayDialog.originText, QStringLiteral("0"));
    // An invalid text sets the live origin to 0 at once, before OK.
    cmbChStNoChange(f.state, QStringLiteral("abc"));
    EXPECT_EQ(f.state.settings.channelOrigin, 0);
    cmbChStNoChange(f.state, QStringLiteral("1"));
    cboxHeavyLineClick(f.state, false);
    EXPECT_FALSE(f.state.settings.heavyLowLine);
    // Cancel puts back the origin, the heavy-line flag and the origin text held when the dialog
    // opened.
    displayCancelBtnClick(f.state);
    EXPECT_EQ(f.state.settings.channelOrigin, 0);
    EXPECT_TRUE(f.state.settings.heavyLowLine);
    EXPECT_EQ(f.state.displayDialog.originText, QStringLiteral("0"));

    // With the file removed, an OK without changes must not create it.
    QFile::remove(iniPath(f));
    mnuDisplayClick(f.state);
    displayOKBtnClick(f.state);
    EXPECT_FALSE(QFileInfo::exists(iniPath(f)));

    // A real change makes OK write the file again, with the heavy line off as 0 at index 10.
    cboxHeavyLineClick(f.state, false);
    displayOKBtnClick(f.state);
    EXPECT_EQ(iniLines(f)[10], QStringLiteral("0"));
}
