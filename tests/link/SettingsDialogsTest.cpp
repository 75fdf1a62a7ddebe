// The hardware and interface dialogs and the test page buttons, as functions on the state: what
// OK sends and in which order, what Cancel restores, the module list, and switching between the
// USB instrument and a device server.

#include "LinkFixture.h"

#include "CommandCodes.h"
#include "SimFpga.h"
#include "SimulatedInstrument.h"
#include "setup/HardwareModes.h"
#include "setup/HardwareSettings.h"
#include "setup/StartUp.h"

#include <gtest/gtest.h>

using namespace seiran;
using namespace seiran::linktest;

namespace {

// The message the log ends with after a successful start-up, apply or interface switch; tests
// compare the last log line with it to tell success from failure.
const QString kHardwareOk = QStringLiteral("ハードウェアは正常です。");

// The analyzer on a simulated USB instrument, started up.
class UsbState {
public:
    // Members are built in declaration order, so clock, frontEnd and folder exist before state
    // takes them, and instrument is built after state. The configurations are copied before
    // start-up because the download reads them from this folder (renaming one away makes the
    // download fail). The transport is set before start-up so its frames reach the simulated
    // instrument. The records are cleared after it, so each test sees only the frames its own
    // steps cause.
    explicit UsbState(int deviceType)
        : state(clock, frontEnd, folder.path())
        , instrument(sim::makeSimulatedInstrument(deviceType, &clock))
    {
        copyConfigurations(folder.path());
        state.commands.setUsbTransport(instrument.get());
        RunStartUp(state, {3});
        instrument->clearRecords();
    }

    // frames() holds the command frames with module, code and params; records() also holds the
    // vendor transfers that carry configuration blocks.
    std::vector<sim::SimRecord> frames() const { return instrument->frames(); }
    // The name of the configuration the simulated FPGA runs, without the ".ttf" suffix that
    // configurationFileName includes.
    std::string running() const { return sim::simulatedFpga(*instrument)->runningConfiguration(); }

    // The order of these five fields matters: state and instrument take the clock, the front end
    // and the folder path in their initializers.
    ManualClock clock;
    RecordingFrontEnd frontEnd;
    QTemporaryDir folder;
    AnalyzerState state;
    std::unique_ptr<sim::SimInstrument> instrument;
};

// Returns the first mode for the device type that is neither the loaded one nor starts with 圧縮, or
// an empty QString when there is none; callers assert it is not empty.
QString otherMode(const AnalyzerState& state)
{
    for (const QString& mode : hardwareModes(state.device.DeviceType))
        if (mode != state.instrument.LoadedMode && !mode.startsWith(QStringLiteral("圧縮")))
            return mode;
    return {};
}

} // namespace

// A single changed setting gives exactly one settings frame, whose first parameter is
// samplingDelayCode of the chosen text, and the chosen text becomes the sent value.
TEST(HardwareSettings, ChangingOnlyTheDelaySendsOneCommand)
{
    UsbState u(11);
    ASSERT_EQ(u.state.log.lastLine(), kHardwareOk);
    samplingDelayChosen(u.state, QStringLiteral("-1.25nS"));
    ApplyHardwareSettings(u.state);
    const std::vector<sim::SimRecord> frames = u.frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].module, cmd::kSettingsModule);
    EXPECT_EQ(frames[0].code, cmd::kSamplingDelay);
    ASSERT_FALSE(frames[0].params.empty());
    EXPECT_EQ(frames[0].params[0], samplingDelayCode(QStringLiteral("-1.25nS")));
    EXPECT_EQ(u.state.instrument.settings.SamplingDelay.sent, QStringLiteral("-1.25nS"));
}

// Three changes at once: the new mode must be downloaded and running, and the frames must keep
// their order around the kAfterReset frame.
TEST(HardwareSettings, OkSendsWhatChangedInItsOrderAndDownloadsTheNewMode)
{
    UsbState u(11);
    const QString mode = otherMode(u.state);
    ASSERT_FALSE(mode.isEmpty());
    hardwareModeChosen(u.state, mode);
    clockSourceChosen(u.state, QStringLiteral("外部クロック"));
    outputLevelChosen(u.state, QStringLiteral("5V"));
    ApplyHardwareSettings(u.state);

    EXPECT_EQ(u.state.instrument.LoadedMode, mode);
    EXPECT_EQ(u.state.log.lastLine(), kHardwareOk);
    EXPECT_EQ(QString::fromStdString(u.running()) + QStringLiteral(".ttf"), configurationFileName(mode, 11));
    // The output level goes before the download; the clock source after the module check.
    const std::vector<sim::SimRecord> frames = u.frames();
    // Index of the first settings-module frame with this code, or -1 when there is none.
    const auto indexOf = [&](int code) {
        for (std::size_t i = 0; i < frames.size(); ++i)
            if (frames[i].module == cmd::kSettingsModule && frames[i].code == code)
                return int(i);
        return -1;
    };
    // The clock source can be sent more than once, so this finds the last such frame; that frame
    // must come after kAfterReset.
    const auto lastIndexOf = [&](int code) {
        for (std::size_t i = frames.size(); i-- > 0;)
            if (frames[i].module == cmd::kSettingsModule && frames[i].code == code)
                return int(i);
        return -1;
    };
    ASSERT_GE(indexOf(cmd::kOutputLevel), 0);
    EXPECT_LT(indexOf(cmd::kOutputLevel), indexOf(cmd::kAfterReset));
    EXPECT_GT(lastIndexOf(cmd::kClockSource), indexOf(cmd::kAfterReset));
    EXPECT_TRUE(u.state.controls.analyzer.runEnabled);
}

// Every chosen-but-unapplied value goes back to what was sent or committed. Because nothing then
// differs, the following Apply sends nothing at all, not even an empty frame.
TEST(HardwareSettings, CancelRestoresTheAppliedValuesAndSendsNothing)
{
    UsbState u(11);
    const QString loaded = u.state.instrument.LoadedMode;
    hardwareModeChosen(u.state, otherMode(u.state));
    samplingDelayChosen(u.state, QStringLiteral("+2.5nS"));
    inputLevelChosen(u.state, QStringLiteral("1.8V"));
    externalPeriodEdited(u.state, QStringLiteral("33"));
    CancelHardwareSettings(u.state);
    EXPECT_EQ(u.state.instrument.HardwareMode, loaded);
    EXPECT_EQ(u.state.instrument.settings.SamplingDelay.chosen, u.state.instrument.settings.SamplingDelay.sent);
    EXPECT_EQ(u.state.instrument.settings.InputLevel.chosen, u.state.instrument.settings.InputLevel.sent);
    EXPECT_EQ(u.state.settings.ExternalClockPeriod, u.state.settings.committedExternalClockPeriod);
    ApplyHardwareSettings(u.state);
    EXPECT_TRUE(u.instrument->records().empty());
}

// Moving the configuration file aside makes the download fail. The old mode stays loaded and RUN
// stays off. Because the mode is still pending, a second OK with no new choice downloads it once
// the file is back.
TEST(HardwareSettings, AFailedDownloadKeepsTheLoadedModeAndOkRetries)
{
    UsbState u(11);
    const QString loaded = u.state.instrument.LoadedMode;
    const QString mode = otherMode(u.state);
    const QString file = QDir(u.folder.path()).filePath(configurationFileName(mode, 11));
    const QString aside = file + QStringLiteral(".away");
    ASSERT_TRUE(QFile::rename(file, aside));
    hardwareModeChosen(u.state, mode);
    ApplyHardwareSettings(u.state);
    EXPECT_TRUE(u.state.instrument.DownloadFailed);
    EXPECT_EQ(u.state.instrument.LoadedMode, loaded);
    EXPECT_FALSE(u.state.controls.analyzer.runEnabled);

    ASSERT_TRUE(QFile::rename(aside, file));
    ApplyHardwareSettings(u.state);
    EXPECT_EQ(u.state.instrument.LoadedMode, mode);
    EXPECT_EQ(u.state.log.lastLine(), kHardwareOk);
    EXPECT_TRUE(u.state.controls.analyzer.runEnabled);
}

// Non-numbers, empty text, zero, negatives and values too large all give the default of 20.
// Surrounding spaces are ignored, so " 40 " reads as 40.
TEST(HardwareSettings, PeriodTextsThatAreNoUsablePeriodCountAsTwenty)
{
    for (const char* text : {"abc", "", "0", "-5", "99999999999"})
        EXPECT_EQ(periodFromText(QString::fromLatin1(text)), 20) << text;
    EXPECT_EQ(periodFromText(QStringLiteral(" 40 ")), 40);
}

// Row 0 describes the module of page 0: slot, page name, channel count and version written as
// kind.subkind.
TEST(HardwareSettings, ModuleListShowsModulesOrTheRawPropertyWords)
{
    UsbState u(11);
    ModuleListView list = moduleList(u.state);
    EXPECT_FALSE(list.propertyLayout);
    EXPECT_EQ(list.headers[1], QStringLiteral("ページ"));
    EXPECT_EQ(list.headers[4], QStringLiteral("ﾊﾞｰｼﾞｮﾝ"));
    ASSERT_GE(list.rows.size(), 8u);
    const int slot = u.state.pages[0].PageModule;
    const ModuleInfo& m = u.state.instrument.module(slot);
    EXPECT_EQ(list.rows[0][0], QString::number(slot));
    EXPECT_EQ(list.rows[0][1], QStringLiteral("ロジアナ1"));
    EXPECT_EQ(list.rows[0][2], QString::number(u.state.pages[0].channelCount));
    EXPECT_EQ(list.rows[0][4], QStringLiteral("%1.%2").arg(m.ModuleKind).arg(m.ModuleSubKind));

    // Data counts by module kind.
    ModuleInfo& probe = u.state.instrument.modules[9];
    // Slot 9 is replaced by a bare analyzer module so that only the trim and compression flags
    // change the data count in column 3.
    probe = ModuleInfo{};
    probe.ModuleProperty = 1;
    probe.function = ModuleFunction::Analyzer;
    probe.ModuleDepthCode = 15;
    // Against the plain 32768, trimming one takes off 1, the block trim takes off 129 and both
    // take off 130. Compressed gives 262016, which is 8 × 32768 − 128.
    const struct { bool one, block, compressed; const char* count; } cases[] = {
        {false, false, false, "32768"}, {true, false, false, "32767"}, {false, true, false, "32639"},
        {true, true, false, "32638"}, {false, false, true, "262016"},
    };
    for (const auto& c : cases) {
        probe.ModuleTrimOne = c.one;
        probe.ModuleTrimBlock = c.block;
        probe.ModuleCompressed = c.compressed;
        bool found = false;
        for (const auto& row : moduleList(u.state).rows)
            if (row[0] == QStringLiteral("9")) {
                EXPECT_EQ(row[3], QString::fromLatin1(c.count));
                found = true;
            }
        EXPECT_TRUE(found);
    }

    // With NoModule set the list switches to raw properties. It has 8 rows, each holding two
    // module/property pairs, with the property in uppercase hex without a prefix. Row 3 shows slot
    // 3 and, in its second pair, slot 11.
    u.state.instrument.NoModule = true;
    u.state.instrument.modules[3].ModuleProperty = 0x1234ABCDu;
    list = moduleList(u.state);
    EXPECT_TRUE(list.propertyLayout);
    EXPECT_EQ((std::array<QString, 4>{list.headers[0], list.headers[1], list.headers[2], list.headers[3]}),
              (std::array<QString, 4>{QStringLiteral("モジュール"), QStringLiteral("プロパティ"), QStringLiteral("モジュール"),
                                      QStringLiteral("プロパティ")}));
    ASSERT_EQ(list.rows.size(), 8u);
    EXPECT_EQ(list.rows[3][0], QStringLiteral("3"));
    EXPECT_EQ(list.rows[3][1], QStringLiteral("1234ABCD"));
    EXPECT_EQ(list.rows[3][2], QStringLiteral("11"));
}

// v is taken before the clock source changes, so the hardInfo count of 17 comes from the first
// view. Device 7 shows the clock jumper instead of the level, clock and delay controls, and its
// external period is editable without choosing the external clock.
TEST(HardwareSettings, EnabledStatesFollowTheInstrument)
{
    UsbState newer(11);
    HardwareDialogView v = hardwareDialogView(newer.state);
    EXPECT_EQ(v.product, modelName(11));
    EXPECT_TRUE(v.inputLevelEnabled);
    EXPECT_TRUE(v.outputLevelEnabled);
    EXPECT_TRUE(v.clockSourceEnabled);
    EXPECT_TRUE(v.delayEnabled);
    EXPECT_FALSE(v.clockJumperVisible);
    EXPECT_FALSE(v.externalPeriodEnabled) << "internal clock";
    clockSourceChosen(newer.state, QStringLiteral("外部クロック"));
    EXPECT_TRUE(hardwareDialogView(newer.state).externalPeriodEnabled);
    EXPECT_EQ(v.hardInfo.size(), 17);

    UsbState older(7);
    v = hardwareDialogView(older.state);
    EXPECT_FALSE(v.inputLevelEnabled);
    EXPECT_FALSE(v.outputLevelEnabled);
    EXPECT_FALSE(v.clockSourceEnabled);
    EXPECT_FALSE(v.delayEnabled);
    EXPECT_TRUE(v.clockJumperVisible);
    EXPECT_TRUE(v.externalPeriodEnabled);
}

// The first 16 bytes are E0..EF and every other byte equals its index, so each printed row shows
// where it came from. The result is a header plus 8 rows of 16 bytes, starting at the pointer and
// wrapping: pointer 112 prints bytes 112..127 first and then 0..15.
TEST(TestPageButtons, TraceRotatesTheBufferToItsPointer)
{
    std::array<std::uint8_t, 128> buffer{};
    for (int i = 0; i < 128; ++i)
        buffer[std::size_t(i)] = std::uint8_t(i < 16 ? 0xE0 + i : i);
    QStringList text = traceText(buffer, 0);
    ASSERT_EQ(text.size(), 9);
    EXPECT_EQ(text[0], QStringLiteral("Trace Pointer=0"));
    EXPECT_EQ(text[1], QStringLiteral(" E0 E1 E2 E3 E4 E5 E6 E7 E8 E9 EA EB EC ED EE EF"));
    EXPECT_EQ(text[2], QStringLiteral("101112131415161718191A1B1C1D1E1F"));
    text = traceText(buffer, 112);
    EXPECT_EQ(text[1], QStringLiteral("707172737475767778797A7B7C7D7E7F"));
    EXPECT_EQ(text[2], QStringLiteral(" E0 E1 E2 E3 E4 E5 E6 E7 E8 E9 EA EB EC ED EE EF"));
    // A pointer the instrument should never give wraps instead of reading outside the buffer.
    EXPECT_EQ(traceText(buffer, 200)[1], traceText(buffer, 72)[1]);
}

// Device 10. The CommandSequence check first ensures the later reset to 0 is something ResetFpga
// actually does. The second-to-last log line is slot 8; after its 16-character "PropertyCode[8]="
// prefix comes the property as at least 4 uppercase hex digits.
TEST(TestPageButtons, ReadProAndResetFpgaReachTheInstrument)
{
    UsbState u(10);
    ASSERT_NE(u.state.device.CommandSequence, 0); // frames have been sent since the start-up resets
    ReadProperties(u.state);
    EXPECT_EQ(sim::simulatedFpga(*u.instrument)->selectedPropertySlot(), 1);
    const QStringList& log = u.state.log.lines();
    ASSERT_GE(log.size(), 2);
    EXPECT_TRUE(log[log.size() - 2].startsWith(QStringLiteral("PropertyCode[8]=")));
    EXPECT_EQ(log[log.size() - 2].mid(16), QStringLiteral("%1").arg(u.state.instrument.module(8).ModuleProperty, 4, 16, QLatin1Char('0')).toUpper());
    EXPECT_TRUE(log.last().startsWith(QStringLiteral("PropertyCode[9]=")));

    // The reset count is read first, so exactly one more reset is expected, whatever start-up did.
    const int resets = sim::simulatedFpga(*u.instrument)->fpgaResets();
    ResetFpga(u.state);
    EXPECT_EQ(sim::simulatedFpga(*u.instrument)->fpgaResets(), resets + 1);
    EXPECT_EQ(u.state.device.CommandSequence, 0);
}

// Each missing field has its own message. A fresh UsbState per case keeps one failed attempt from
// affecting the next. USB stays the interface and no remote link ends up connected.
TEST(InterfaceSettings, MissingEntriesAreReportedAndNothingConnects)
{
    struct Case {
        const char* user;
        const char* password;
        const char* host;
        const char* address;
        QString message;
    };
    const Case cases[] = {
        {"", "pw", "", "127.0.0.1", QStringLiteral("ユーザーIDを入力してください。")},
        {"id", "", "", "127.0.0.1", QStringLiteral("パスワードを入力してください。")},
        {"id", "pw", "", "", QStringLiteral("URLまたはIPアドレスを入力してください。")},
    };
    for (const Case& c : cases) {
        UsbState u(11);
        ApplyInterfaceSettings(u.state, {kInterfaceRemote, QString::fromLatin1(c.host), QString::fromLatin1(c.address),
                                         QString::fromLatin1(c.user), QString::fromLatin1(c.password)});
        EXPECT_EQ(u.state.log.lastLine(), c.message);
        EXPECT_TRUE(u.state.device.isUsb());
        EXPECT_FALSE(u.state.remoteLink && u.state.remoteLink->isConnected());
    }
}

// The dialog shows one asterisk per character. Sending text that is only asterisks, here the user
// mask and a 3-asterisk password, keeps the stored values. A real new user is taken, but a 33-byte
// password is refused and the old one kept.
TEST(InterfaceSettings, MaskedCredentialsKeepTheirValues)
{
    UsbState u(11);
    u.state.remote.UserID = QStringLiteral("alice");
    u.state.remote.Password = QStringLiteral("pw");
    const InterfaceDialogView v = interfaceDialogView(u.state);
    EXPECT_EQ(v.userMask, QStringLiteral("*****"));
    EXPECT_EQ(v.passwordMask, QStringLiteral("**"));
    EXPECT_EQ(v.address, kDefaultServerAddress);
    ApplyInterfaceSettings(u.state, {kInterfaceUsb, {}, {}, v.userMask, QStringLiteral("***")});
    EXPECT_EQ(u.state.remote.UserID, QStringLiteral("alice"));
    EXPECT_EQ(u.state.remote.Password, QStringLiteral("pw"));
    ApplyInterfaceSettings(u.state, {kInterfaceUsb, {}, {}, QStringLiteral("bob"), QString(33, QLatin1Char('x'))});
    EXPECT_EQ(u.state.remote.UserID, QStringLiteral("bob"));
    EXPECT_EQ(u.state.remote.Password, QStringLiteral("pw")) << "more than 32 bytes is never taken";
}

// The interface starts as USB so that Apply is a switch. When a host name is given the connection
// goes to it; the address is stored as typed but not used.
TEST(InterfaceSettings, AHostNameIsUsedAndTheAddressIgnored)
{
    LinkFixture f(11);
    f.state.device.InterfaceKind = kInterfaceUsb;
    ApplyInterfaceSettings(f.state, {kInterfaceRemote, QStringLiteral("localhost"), QStringLiteral("10.255.255.1"),
                                     QString::fromLatin1(kUser), QString::fromLatin1(kPassword)});
    EXPECT_TRUE(f.logged(QStringLiteral("localhostに接続しました。")));
    EXPECT_EQ(f.state.remote.ServerHost, QStringLiteral("localhost"));
    EXPECT_EQ(f.state.remote.ServerAddress, QStringLiteral("10.255.255.1"));
    EXPECT_TRUE(f.state.device.isRemote());
    EXPECT_EQ(f.state.log.lastLine(), kHardwareOk);
}

// Records are cleared after the remote connection, so the configuration blocks counted below come
// only from the switch back to USB. The mode is downloaded again even though it is unchanged.
TEST(InterfaceSettings, BackToUsbReopensAndDownloadsEvenInTheSameMode)
{
    UsbState u(11);
    FakeServer server(11, &u.clock);
    server.setCredentials(kUser, kPassword);
    server.start();
    u.state.remote.port = server.port();
    ApplyInterfaceSettings(u.state, {kInterfaceRemote, QString(), QStringLiteral("127.0.0.1"),
                                     QString::fromLatin1(kUser), QString::fromLatin1(kPassword)});
    ASSERT_EQ(u.state.log.lastLine(), kHardwareOk);
    u.instrument->clearRecords();
    const QString mode = u.state.instrument.LoadedMode;

    ApplyInterfaceSettings(u.state, {kInterfaceUsb, {}, {}, {}, {}});
    EXPECT_TRUE(u.state.device.isUsb());
    EXPECT_TRUE(u.state.log.lines().contains(QStringLiteral("127.0.0.1への接続が切断されました。")));
    EXPECT_EQ(u.state.instrument.LoadedMode, mode);
    EXPECT_EQ(u.state.log.lastLine(), kHardwareOk);
    // The configuration went down the USB path again.
    int configBlocks = 0;
    for (const sim::SimRecord& r : u.instrument->records())
        configBlocks += r.kind == sim::SimRecord::Kind::VendorOut && r.request == vendor::kConfigData;
    EXPECT_GT(configBlocks, 0);
    EXPECT_TRUE(u.state.controls.analyzer.runEnabled);
}

// Back on USB the instrument's status block is read again; when that read fails it is reported,
// nothing is downloaded on the status it did not give, and RUN and the hardware menu stay off.
TEST(InterfaceSettings, BackToUsbWithAnUnreadStatusBlockDownloadsNothing)
{
    UsbState u(11);
    FakeServer server(11, &u.clock);
    server.setCredentials(kUser, kPassword);
    server.start();
    u.state.remote.port = server.port();
    ApplyInterfaceSettings(u.state, {kInterfaceRemote, QString(), QStringLiteral("127.0.0.1"),
                                     QString::fromLatin1(kUser), QString::fromLatin1(kPassword)});
    ASSERT_EQ(u.state.log.lastLine(), kHardwareOk);
    u.instrument->clearRecords();

    // The first transfer after the instrument is opened again is the status read.
    u.instrument->armFault(*sim::parseFaultPlan("fail@open"));
    // The failure shows up as the unread-status message, not as InterfaceError. LoadedMode is left
    // empty because no configuration went down.
    ApplyInterfaceSettings(u.state, {kInterfaceUsb, {}, {}, {}, {}});
    EXPECT_TRUE(u.state.device.isUsb());
    EXPECT_FALSE(u.state.device.InterfaceError);
    EXPECT_TRUE(u.state.log.lines().contains(kStatusBlockUnread));
    EXPECT_NE(u.state.log.lastLine(), kHardwareOk);
    for (const sim::SimRecord& r : u.instrument->records())
        EXPECT_FALSE(r.kind == sim::SimRecord::Kind::VendorOut && (r.request == vendor::kConfigData || r.request == vendor::kConfigBegin))
            << "configuration sent";
    EXPECT_TRUE(u.state.instrument.LoadedMode.isEmpty());
    EXPECT_FALSE(u.state.controls.analyzer.runEnabled);
    EXPECT_FALSE(u.state.controls.generatorRunEnabled);
    EXPECT_FALSE(u.state.controls.hardwareMenuEnabled);
}
