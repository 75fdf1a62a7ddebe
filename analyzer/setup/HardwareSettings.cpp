/*
 * Backs the hardware and interface dialogs with plain functions on AnalyzerState. The view
 * builders read the state into display structs. The per-control functions write a chosen value or
 * a clock period at once. ApplyHardwareSettings sends each setting whose chosen value differs from
 * its sent one and then marks it sent, while CancelHardwareSettings copies the sent and committed
 * values back into the chosen ones. ApplyInterfaceSettings switches between the remote link and
 * USB. When it reopens USB it clears every sent value, so the ApplyHardwareSettings it calls sends
 * them all again. The test-page functions read trace and property words directly from the
 * instrument.
 */
#include "setup/HardwareSettings.h"

#include "CommandCodes.h"
#include "FrontEnd.h"
#include "core/AnalyzerState.h"
#include "files/SettingsFile.h"
#include "link/RemoteLink.h"
#include "link/RemoteLogin.h"
#include "setup/ConfigurationDownload.h"
#include "setup/HardwareModes.h"
#include "setup/StartUp.h"
#include "view/Pages.h"

#include <algorithm>
#include <array>

namespace seiran {

namespace {

// This level is sent around a mode download on device type 11, and whenever the chosen input level
// maps to 0; kProbeLevelFallback replaces a 0 level after that download.
constexpr std::uint32_t kProbeLevelForDownload = 2324;
constexpr std::uint32_t kProbeLevelFallback = 1056;
// Returned by periodFromText for any text that does not parse or lies out of range.
constexpr int kPeriodFallback = 20;
const QString kExternalClock = QStringLiteral("外部クロック");
const QString kGeneratorOnlyMode = QStringLiteral("信号発生 16ch 1Kbit");

QString hex8(std::uint32_t value)
{
    // The value is zero-padded to eight upper-case hex digits; e.g. 0x1a2b gives "00001A2B".
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

std::uint32_t statusWord(const DeviceStatusBlock& status, int word)
{
    // The word is assembled little-endian from four consecutive bytes; e.g. word 1 takes bytes 4
    // to 7, and bytes 78 56 34 12 give 0x12345678. The caller must pass a word whose four bytes
    // lie inside the status block.
    const auto& b = status.bytes;
    const std::size_t at = std::size_t(word) * 4;
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16
        | std::uint32_t(b[at + 3]) << 24;
}

void send(AnalyzerState& state, int module, int code, std::uint32_t value)
{
    // Every setting goes out as an 8-byte command of two words: the value followed by a zero word.
    const std::array<std::uint32_t, 2> words{value, 0};
    state.commands.SendCommand(module, code, 8, words);
}

// The probe level: the vendor request on USB, its remote form on the remote link.
void sendProbeLevel(AnalyzerState& state, std::uint32_t value)
{
    const std::array<std::uint32_t, 2> words{value, 0};
    state.commands.WriteVendorOrRemote(vendor::kProbeLevel, 2, words);
}

QString dataCountText(const AnalyzerState& state, const ModuleInfo& m, int slot)
{
    // The depth is 2 to the power of the depth code, and each trim flag subtracts from it. For
    // example, code 10 gives 1024; with both trims that becomes 894, with the block trim only 895,
    // and with the single trim only 1023. A compressed analyzer in a built-in slot always shows
    // the fixed count.
    const long long depth = 1LL << m.ModuleDepthCode;
    if (m.isAnalyzer()) {
        if (m.ModuleCompressed && slot >= kFirstBuiltInSlot)
            return QStringLiteral("262016");
        if (m.ModuleTrimOne && m.ModuleTrimBlock)
            return QString::number(depth - 130);
        if (m.ModuleTrimBlock)
            return QString::number(depth - 129);
        if (m.ModuleTrimOne)
            return QString::number(depth - 1);
        return QString::number(depth);
    }
    // A generator with depth code 10 shows the instrument's generator limit instead, but only when
    // that limit is below 1024.
    if (m.ModuleDepthCode == 10 && state.instrument.generatorDepthLimit < 1024)
        return QString::number(state.instrument.generatorDepthLimit);
    return QString::number(depth);
}

QString mask(const QString& text)
{
    // One star per character, so the dialog reveals only the length; an empty credential gives an
    // empty mask.
    return QString(text.size(), QLatin1Char('*'));
}

// A text of "*" only (or an empty one) keeps the old credential.
void takeCredential(QString& setting, const QString& text)
{
    const bool masked = std::all_of(text.begin(), text.end(), [](QChar c) { return c == QLatin1Char('*'); });
    // Text with any other character replaces the setting only when credentialFits accepts it; a
    // rejected text leaves the old value without a message.
    if (!masked && credentialFits(text))
        setting = text;
}

void enableRunControls(AnalyzerState& state)
{
    // All three controls follow one flag: an interface error, a failed download or a missing
    // module disables them all.
    const bool usable = !state.device.InterfaceError && !state.instrument.DownloadFailed && !state.instrument.NoModule;
    state.controls.analyzer.runEnabled = usable;
    state.controls.generatorRunEnabled = usable;
    state.controls.hardwareMenuEnabled = usable;
}

} // namespace

const std::array<QString, 5>& modeOutlineHeaders()
{
    // The array is static, so the returned reference stays valid for the whole run.
    static const std::array<QString, 5> headers{
        QStringLiteral("ロジアナ CH数"), QStringLiteral("ロジアナ データ数"), QStringLiteral("信号発生 CH数"),
        QStringLiteral("信号発生 データ数"), QStringLiteral("クロック 倍率")};
    return headers;
}

ModuleListView moduleList(const AnalyzerState& state)
{
    const InstrumentState& inst = state.instrument;
    ModuleListView view;
    if (inst.NoModule) {
        view.propertyLayout = true;
        view.headers = {QStringLiteral("モジュール"), QStringLiteral("プロパティ"), QStringLiteral("モジュール"),
                        QStringLiteral("プロパティ"), QString()};
        // Row r pairs slot r with slot r + 8, so eight rows cover slots 0 to 15.
        for (int row = 0; row < 8; ++row)
            view.rows.push_back({QString::number(row), hex8(inst.module(row).ModuleProperty), QString::number(row + 8),
                                 hex8(inst.module(row + 8).ModuleProperty), QString()});
        return view;
    }
    view.headers = {QStringLiteral("モジュール"), QStringLiteral("ページ"), QStringLiteral("CH数"),
                    QStringLiteral("データ数"), QStringLiteral("ﾊﾞｰｼﾞｮﾝ")};
    int analyzers = 0;
    int generators = 0;
    // Analyzers and generators are numbered in slot order; e.g. analyzers in slots 2 and 5 are
    // labelled 1 and 2. Slots with property 0 are skipped, and any other module kind gets only its
    // slot and version cells.
    for (int slot = 0; slot < kModuleSlots; ++slot) {
        const ModuleInfo& m = inst.module(slot);
        if (m.ModuleProperty == 0)
            continue;
        std::array<QString, 5> row;
        row[0] = QString::number(slot);
        if (m.isAnalyzer() || m.isGenerator()) {
            row[1] = m.isAnalyzer() ? QStringLiteral("ロジアナ") + QString::number(++analyzers)
                                    : QStringLiteral("信号発生") + QString::number(++generators);
            // The channel count is 2 to the power of the channel code; e.g. code 4 gives 16.
            row[2] = QString::number(1LL << m.ModuleChannelCode);
            row[3] = dataCountText(state, m, slot);
        }
        row[4] = QStringLiteral("%1.%2").arg(m.ModuleKind).arg(m.ModuleSubKind);
        view.rows.push_back(row);
    }
    // The list is padded with empty rows to at least eight; more modules simply give more rows.
    while (view.rows.size() < 8)
        view.rows.push_back({});
    return view;
}

HardwareDialogView hardwareDialogView(const AnalyzerState& state)
{
    const int type = state.device.DeviceType;
    const InstrumentState& inst = state.instrument;
    const InstrumentSettings& s = inst.settings;
    HardwareDialogView v;
    v.product = modelName(type);
    // Status word 1 is shown first and word 0 second, separated by a space.
    v.hardInfo = hex8(statusWord(state.device.DeviceStatus, 1)) + QLatin1Char(' ')
        + hex8(statusWord(state.device.DeviceStatus, 0));
    v.inputLevelEnabled = hasInputLevelSetting(type);
    v.outputLevelEnabled = state.device.isNewerGeneration();
    v.inputLevel = s.InputLevel.chosen;
    v.outputLevel = s.OutputLevel.chosen;
    const ModeNotes notes = modeNotes(inst.HardwareMode, type);
    v.notes = notes.lines;
    v.clockPeriodRange = notes.clockPeriodRange;
    v.clockJumperVisible = type <= 9;
    v.modes = hardwareModes(type);
    v.mode = inst.HardwareMode;
    v.outline = modeOutline(inst.HardwareMode, type, inst.generatorDepthLimit);
    v.modules = moduleList(state);
    v.clockSource = s.ClockSource.chosen;
    v.delay = s.SamplingDelay.chosen;
    v.externalPeriod = QString::number(state.settings.ExternalClockPeriod);
    v.ipPeriod = QString::number(state.settings.IpClockPeriod);
    // With no module the view returns here, so clock source, delay and both period boxes keep
    // their false defaults.
    if (inst.NoModule)
        return v;
    v.clockSourceEnabled = state.device.isNewerGeneration();
    v.delayEnabled = hasSamplingDelaySetting(type);
    // True when the first analyzer page is driven by a module below the built-in slots.
    const bool userModuleFirst = inst.AnalyzerPageCount > 0 && state.pages[0].PageModule < kFirstBuiltInSlot;
    // On type 3 the external period box is always disabled and the IP period box is always
    // enabled, whatever the clock source.
    if (type == 3) {
        v.externalPeriodEnabled = false;
        v.ipPeriodEnabled = true;
    } else {
        // An older-generation instrument always allows the external period; a newer one allows it
        // only when the chosen clock source is the external-clock text.
        v.externalPeriodEnabled = !state.device.isNewerGeneration() || s.ClockSource.chosen == kExternalClock;
        v.ipPeriodEnabled = userModuleFirst;
    }
    return v;
}

// These setters only record the choice; nothing reaches the instrument until
// ApplyHardwareSettings.
void hardwareModeChosen(AnalyzerState& state, const QString& mode) { state.instrument.HardwareMode = mode; }
void inputLevelChosen(AnalyzerState& state, const QString& text) { state.instrument.settings.InputLevel.chosen = text; }
void outputLevelChosen(AnalyzerState& state, const QString& text) { state.instrument.settings.OutputLevel.chosen = text; }
void clockSourceChosen(AnalyzerState& state, const QString& text) { state.instrument.settings.ClockSource.chosen = text; }
void samplingDelayChosen(AnalyzerState& state, const QString& text) { state.instrument.settings.SamplingDelay.chosen = text; }

int periodFromText(const QString& text)
{
    bool ok = false;
    // The text is trimmed, so " 50 " is read as 50, while "abc" or a value outside the bounds
    // gives kPeriodFallback.
    const int value = text.trimmed().toInt(&ok);
    // 0 or a negative period would make no interval list; the settings file's bounds apply.
    return ok && value >= kMinClockPeriod && value <= kMaxClockPeriod ? value : kPeriodFallback;
}

void externalPeriodEdited(AnalyzerState& state, const QString& text) { state.settings.ExternalClockPeriod = periodFromText(text); }
void ipPeriodEdited(AnalyzerState& state, const QString& text) { state.settings.IpClockPeriod = periodFromText(text); }

void ApplyHardwareSettings(AnalyzerState& state)
{
    InstrumentState& inst = state.instrument;
    InstrumentSettings& s = inst.settings;
    const int type = state.device.DeviceType;

    // Each block compares chosen with sent, so an unchanged setting sends nothing, and a cleared
    // sent value forces a send.
    if (s.InputLevel.chosen != s.InputLevel.sent) {
        const std::uint32_t value = inputLevelValue(s.InputLevel.chosen);
        // A chosen level that maps to 0 is replaced by kProbeLevelForDownload; the current page is
        // then asked to redraw.
        sendProbeLevel(state, value != 0 ? value : kProbeLevelForDownload);
        s.InputLevel.sent = s.InputLevel.chosen;
        state.frontEnd().requestRedraw(state.controls.currentPage);
    }
    if (s.OutputLevel.chosen != s.OutputLevel.sent) {
        send(state, cmd::kSettingsModule, cmd::kOutputLevel, outputLevelValue(s.OutputLevel.chosen));
        s.OutputLevel.sent = s.OutputLevel.chosen;
    }
    // A mode change on type 11 sends the download level first, then the chosen level, or the
    // fallback when that maps to 0, once the download is done.
    if (inst.HardwareMode != inst.LoadedMode) {
        if (type == 11)
            sendProbeLevel(state, kProbeLevelForDownload);
        DownloadConfiguration(state);
        if (type == 11) {
            const std::uint32_t value = inputLevelValue(s.InputLevel.chosen);
            sendProbeLevel(state, value != 0 ? value : kProbeLevelFallback);
        }
        if (!inst.DownloadFailed) {
            // UpdateClockPeriods runs before ConfigureInstrument, which sets the page defaults
            // from state.pageClockPeriod. Both are skipped after a failed download.
            UpdateClockPeriods(state);
            ConfigureInstrument(state);
        }
        // Run controls follow the download result, but the hardware menu is not touched here,
        // unlike in enableRunControls.
        const bool usable = !inst.DownloadFailed && !inst.NoModule;
        state.controls.analyzer.runEnabled = usable;
        state.controls.generatorRunEnabled = usable;
        // The protocol page tab is hidden only for type 13 in the generator-only mode.
        state.controls.pageTabVisible[kProtocolPage] = !(type == 13 && inst.HardwareMode == kGeneratorOnlyMode);
    }
    if (s.ClockSource.chosen != s.ClockSource.sent) {
        send(state, cmd::kSettingsModule, cmd::kClockSource, clockSourceValue(s.ClockSource.chosen));
        s.ClockSource.sent = s.ClockSource.chosen;
    }
    if (s.SamplingDelay.chosen != s.SamplingDelay.sent) {
        send(state, cmd::kSettingsModule, cmd::kSamplingDelay, samplingDelayCode(s.SamplingDelay.chosen));
        s.SamplingDelay.sent = s.SamplingDelay.chosen;
    }
    UserSettings& u = state.settings;
    // Periods are compared with their committed copies. Committing them after SaveSettings gives
    // Cancel these values from now on, and zeroed committed values force this block to run.
    if (u.ExternalClockPeriod != u.committedExternalClockPeriod || u.IpClockPeriod != u.committedIpClockPeriod) {
        UpdateClockPeriods(state);
        // The page's interval texts follow the new periods.
        state.frontEnd().requestRedraw(state.controls.currentPage);
        SaveSettings(state);
        u.committedExternalClockPeriod = u.ExternalClockPeriod;
        u.committedIpClockPeriod = u.IpClockPeriod;
    }
}

void CancelHardwareSettings(AnalyzerState& state)
{
    InstrumentState& inst = state.instrument;
    InstrumentSettings& s = inst.settings;
    // Cancel changes only local values; nothing is sent to the instrument.
    inst.HardwareMode = inst.LoadedMode;
    s.InputLevel.chosen = s.InputLevel.sent;
    s.OutputLevel.chosen = s.OutputLevel.sent;
    s.ClockSource.chosen = s.ClockSource.sent;
    s.SamplingDelay.chosen = s.SamplingDelay.sent;
    state.settings.ExternalClockPeriod = state.settings.committedExternalClockPeriod;
    state.settings.IpClockPeriod = state.settings.committedIpClockPeriod;
}

InterfaceDialogView interfaceDialogView(const AnalyzerState& state)
{
    const RemoteSettings& r = state.remote;
    InterfaceDialogView v;
    v.kind = state.device.InterfaceKind;
    v.host = r.ServerHost;
    // An empty address shows the default, and the address box is enabled only while no host name
    // is set.
    v.address = r.ServerAddress.isEmpty() ? kDefaultServerAddress : r.ServerAddress;
    v.addressEnabled = r.ServerHost.isEmpty();
    v.userMask = mask(r.UserID);
    v.passwordMask = mask(r.Password);
    v.port = r.port;
    return v;
}

void serverHostEdited(AnalyzerState& state, const QString& text)
{
    // Empty or blank text is ignored, leaving the previous host in place.
    if (!text.trimmed().isEmpty())
        state.remote.ServerHost = text.trimmed();
}

void serverAddressEdited(AnalyzerState& state, const QString& text)
{
    if (!text.trimmed().isEmpty())
        state.remote.ServerAddress = text.trimmed();
}

void ApplyInterfaceSettings(AnalyzerState& state, const InterfaceDialogInput& input)
{
    RemoteSettings& r = state.remote;
    DeviceState& device = state.device;
    // The credentials are taken before the checks below, so they are kept even when a remote check
    // then stops the apply.
    takeCredential(r.UserID, input.userText);
    takeCredential(r.Password, input.passwordText);

    if (input.kind == kInterfaceRemote) {
        // The checks use the raw text, so a masked "***" passes while the stored credential stays
        // unchanged.
        if (input.userText.isEmpty()) {
            state.log.AddMessage(QStringLiteral("ユーザーIDを入力してください。"));
            return;
        }
        if (input.passwordText.isEmpty()) {
            state.log.AddMessage(QStringLiteral("パスワードを入力してください。"));
            return;
        }
        if (input.host.isEmpty() && input.address.isEmpty()) {
            state.log.AddMessage(QStringLiteral("URLまたはIPアドレスを入力してください。"));
            return;
        }
        // USB is closed first only on the driver path with a working interface, and any live
        // remote link is dropped before the new connection.
        if (device.isUsb() && device.UsbPath == kUsbPathDriver && !device.InterfaceError)
            state.commands.closeUsb();
        if (state.remoteLink && state.remoteLink->isConnected())
            state.remoteLink->disconnect();
        r.ServerHost = input.host;
        r.ServerAddress = input.address;
        // A port outside 1 to 65535, including 0, keeps the stored port.
        if (input.port >= 1 && input.port <= 65535)
            r.port = input.port;
        device.InterfaceKind = kInterfaceRemote;
        // Run controls are recomputed only when the connection fails; on success they are not
        // touched here.
        if (!ConnectRemote(state))
            enableRunControls(state);
        return;
    }

    const bool wasRemote = device.isRemote();
    if (state.remoteLink && state.remoteLink->isConnected())
        state.remoteLink->disconnect();
    device.InterfaceKind = kInterfaceUsb;
    // The login values describe the server's instrument, which is no longer in use.
    r.lastServerVersion = 0;
    r.lastServerInstrument = 0;
    // The library path opens the instrument again; the driver path only when it is not open
    // (it was closed for the remote link, or never opened).
    if (device.UsbPath == kUsbPathLibrary) {
        state.commands.closeUsb();
        state.commands.openUsb();
    } else if (wasRemote || device.InterfaceError) {
        state.commands.openUsb();
    }
    if (!device.InterfaceError) {
        // The status block of this instrument, not the server's, chooses the read path. A newer
        // instrument still counts the frames of the USB session before the remote one: its next
        // expected sequence number is status byte 10, and the frames sent before the download's
        // FPGA reset must carry it, not what the remote link counted meanwhile.
        const bool statusRead = ReadStatusBlock(state);
        if (statusRead && device.isNewerGeneration())
            device.CommandSequence = (device.DeviceStatus.bytes[10] + 255) % 256;
        InstrumentState& inst = state.instrument;
        inst.HardwareMode = startMode(device.DeviceType);
        // Clearing LoadedMode makes a non-empty start mode count as changed, so
        // ApplyHardwareSettings downloads it.
        inst.LoadedMode.clear();
        if (!statusRead) {
            // The read has been reported. Without the status block the firmware level and the
            // transfer mode are unknown, and with them the download format and the read path:
            // nothing is downloaded and the instrument is not offered for captures.
            inst.DownloadFailed = true;
            enableRunControls(state);
            return;
        }
        // Clearing every sent value and zeroing the committed periods makes each setting, and any
        // period other than 0, count as changed, so ApplyHardwareSettings sends them all.
        inst.settings.SamplingDelay.sent.clear();
        inst.settings.InputLevel.sent.clear();
        inst.settings.OutputLevel.sent.clear();
        inst.settings.ClockSource.sent.clear();
        state.settings.committedExternalClockPeriod = 0;
        state.settings.committedIpClockPeriod = 0;
        ApplyHardwareSettings(state);
    }
    enableRunControls(state);
}

QStringList traceText(const std::array<std::uint8_t, 128>& buffer, int pointer)
{
    QStringList lines{QStringLiteral("Trace Pointer=%1").arg(pointer)};
    // A pointer beyond the buffer (the instrument keeps 0 to 127) wraps around it.
    const int first = ((pointer % 128) + 128) % 128;
    for (int line = 0; line < 8; ++line) {
        QString text;
        for (int i = 0; i < 16; ++i) {
            const std::uint8_t byte = buffer[std::size_t((first + line * 16 + i) % 128)];
            // Each byte from E0 to EF gets a leading space, which sets it apart within its line.
            if (byte >= 0xE0 && byte <= 0xEF)
                text += QLatin1Char(' ');
            text += QStringLiteral("%1").arg(byte, 2, 16, QLatin1Char('0')).toUpper();
        }
        lines << text;
    }
    return lines;
}

void ReadTrace(AnalyzerState& state)
{
    std::array<std::uint32_t, 32> words{};
    state.commands.ReadVendorCommand(vendor::kTraceBuffer, vendor::kTraceBufferBytes, words);
    std::array<std::uint32_t, 3> status{};
    state.commands.ReadVendorCommand(vendor::kStatusBlock, vendor::kStatusBlockBytes, status);
    std::array<std::uint8_t, 128> buffer{};
    for (std::size_t i = 0; i < buffer.size(); ++i)
        buffer[i] = std::uint8_t(words[i / 4] >> (8 * (i % 4)));
    // The trace pointer is the top byte of status word 2.
    state.testPageText += traceText(buffer, int(status[2] >> 24));
}

void ReadProperties(AnalyzerState& state)
{
    // Type 10 first writes 1 to the property-slot request before the slots are read.
    if (state.device.DeviceType == 10) {
        const std::array<std::uint32_t, 1> one{1};
        state.commands.WriteVendorCommand(vendor::kSelectPropertySlot, 1, one);
    }
    // Only slots 8 and 9 are read. Each property word is stored and logged as at least four
    // upper-case hex digits.
    for (int slot : {8, 9}) {
        std::array<std::uint32_t, 2> words{};
        state.commands.ReceiveData(slot, cmd::kModuleProperty, 8, words);
        state.instrument.modules[std::size_t(slot)].ModuleProperty = words[0];
        state.log.AddMessage(QStringLiteral("PropertyCode[%1]=%2").arg(slot).arg(
            QStringLiteral("%1").arg(words[0], 4, 16, QLatin1Char('0')).toUpper()));
    }
}

void ResetFpga(AnalyzerState& state)
{
    state.commands.WriteVendorCommand(vendor::kFpgaReset, 0);
    // The command sequence restarts at 0 with the reset, and the clock then waits 2 units before
    // anything else is sent.
    state.device.CommandSequence = 0;
    state.clock().wait(2);
}

} // namespace seiran
