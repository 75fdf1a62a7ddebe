/*
 * Brings the instrument up at program start and after a mode change, and shuts it down on close.
 * RunStartUp opens USB or logs in remotely, reads the status block, downloads the configuration
 * and calls ConfigureInstrument. ConfigureInstrument resets the FPGA twice, checks the modules,
 * resets the pages through SetPageDefaults and pushes default commands to each analyzer and
 * generator page. When the interface failed, no module was found or the status block went unread,
 * start-up falls back to module-less page defaults with the run controls and the hardware menu
 * disabled. ChangeHardwareMode repeats the download and configuration for a new mode. CloseProgram
 * stops the timers, any running capture or generation, and the links.
 */
#include "StartUp.h"

#include "CommandCodes.h"
#include "capture/CaptureState.h"
#include "capture/RunControl.h"
#include "core/AnalyzerState.h"
#include "core/Timers.h"
#include "files/SettingsFile.h"
#include "link/RemoteLink.h"
#include "link/RemoteLogin.h"
#include "setup/ConfigurationDownload.h"
#include "setup/HardwareModes.h"
#include "setup/ModuleCheck.h"

#include <QDateTime>

#include <array>

namespace seiran {

namespace {

void send(AnalyzerState& state, int module, int code, std::uint32_t value)
{
    // Settings go out as an 8-byte command of two words: the value and a zero word.
    const std::array<std::uint32_t, 2> words{value, 0};
    state.commands.SendCommand(module, code, 8, words);
}

void resetFpga(AnalyzerState& state)
{
    // A newer instrument is reset through the vendor or remote request and restarts its sequence
    // at 0; an older one gets a system-module command and keeps its sequence.
    if (state.device.isNewerGeneration()) {
        state.commands.WriteVendorOrRemote(vendor::kFpgaReset, 0);
        state.device.CommandSequence = 0;
    } else {
        state.commands.SendCommand(cmd::kSystemModule, cmd::kFpgaReset, 0);
    }
}

void stopAllTimers(AnalyzerState& state)
{
    Clock& clock = state.clock();
    // Interval 0 stops each named timer, including every trigger-start timer.
    clock.timer(kTimCheckEnd).setInterval(0);
    clock.timer(kTimMoveCursor).setInterval(0);
    clock.timer(kTimTestSeq).setInterval(0);
    for (const QString& name : kTimTrgStart)
        clock.timer(name).setInterval(0);
}

} // namespace

bool ReadStatusBlock(AnalyzerState& state)
{
    DeviceState& device = state.device;
    std::array<std::uint32_t, 3> words{};
    // A failed read is detected by a change in the failure counter, not by a result from the read
    // call.
    const std::uint32_t failuresBefore = state.commands.failureCount();
    if (device.isNewerGeneration())
        state.commands.ReadVendorOrRemote(vendor::kStatusBlock, vendor::kStatusBlockBytes, words);
    else
        state.commands.ReceiveData(cmd::kSystemModule, cmd::kStatusBlock, 8, words);
    // A read that did not arrive leaves the status as it was: the firmware level and the transfer
    // mode it would give choose the download format and the read path.
    if (state.commands.failureCount() != failuresBefore) {
        // The message is logged only while the interface works, so a broken interface does not add
        // it as well.
        if (!device.InterfaceError)
            state.log.AddMessage(kStatusBlockUnread);
        return false;
    }
    // A newer instrument fills 12 bytes from three words and an older one 8 bytes from two words;
    // any bytes beyond these keep their earlier values.
    const std::size_t bytes = device.isNewerGeneration() ? 12 : 8;
    for (std::size_t i = 0; i < bytes; ++i)
        device.DeviceStatus.bytes[i] = std::uint8_t(words[i / 4] >> (8 * (i % 4)));
    if (device.isNewerGeneration())
        device.AltTransferMode = device.DeviceStatus.altTransferFlag();
    return true;
}

namespace {

// The probe input level the instrument types with level shifters start with.
std::uint32_t startInputLevel(int deviceType)
{
    if (deviceType == 11)
        return 2324;
    // A result of 0 means no level is sent at start-up, because RunStartUp writes only non-zero
    // levels.
    return deviceType == 12 || deviceType == 13 ? 1056 : 0;
}

void sendInstrumentSettings(AnalyzerState& state)
{
    InstrumentSettings& s = state.instrument.settings;
    const int type = state.device.DeviceType;
    // Output level and clock source are sent as a pair, and only when the type has them. Marking
    // them sent keeps a later ApplyHardwareSettings from sending them again; the input level is
    // not sent here.
    if (hasOutputAndClockSettings(type)) {
        send(state, cmd::kSettingsModule, cmd::kOutputLevel, outputLevelValue(s.OutputLevel.chosen));
        send(state, cmd::kSettingsModule, cmd::kClockSource, clockSourceValue(s.ClockSource.chosen));
        s.OutputLevel.sent = s.OutputLevel.chosen;
        s.ClockSource.sent = s.ClockSource.chosen;
    }
    if (hasSamplingDelaySetting(type)) {
        send(state, cmd::kSettingsModule, cmd::kSamplingDelay, samplingDelayCode(s.SamplingDelay.chosen));
        s.SamplingDelay.sent = s.SamplingDelay.chosen;
    }
}

} // namespace

int startUpWindowHeight(int c)
{
    const int r = kSignalRowHeight;
    // With r = kSignalRowHeight, 16 channels give 8 rows of r + 1 plus 416, and any count above 16
    // gives 8 rows of r plus 424.
    return c > 16 ? r * 8 + 424 : (r + 1) * (c - 8) + 416;
}

void SetPageDefaults(AnalyzerState& state)
{
    const InstrumentState& inst = state.instrument;
    // The last page is left out of this loop.
    for (int page = 0; page < kPageCount - 1; ++page) {
        PageState& p = state.pages[std::size_t(page)];
        const bool analyzer = page < kAnalyzerPageCount;
        const bool generator = page >= kFirstGeneratorPage && page < kFirstGeneratorPage + kGeneratorPageCount;
        // A page has a module only when it falls within the found analyzer or generator page count
        // and modules exist; other pages get a null module and zero counts.
        const bool hasModule = (analyzer && page < inst.AnalyzerPageCount && !inst.NoModule)
            || (generator && page - kFirstGeneratorPage < inst.GeneratorPageCount && !inst.NoModule);
        PageSetup setup;
        setup.page = page;
        setup.module = hasModule ? &inst.module(p.PageModule) : nullptr;
        setup.PageModule = p.PageModule;
        setup.channelCount = hasModule ? p.channelCount : 0;
        setup.dataCount = hasModule ? p.dataCount : 0;
        setup.channelOrigin = state.settings.channelOrigin;
        setup.clockPeriod = state.pageClockPeriod(page);
        SetPageToDefaults(p, setup);
        if (analyzer) {
            // Every input group starts from the page's defaults.
            AnalyzerPageCapture& capture = state.capture.pages[std::size_t(page)];
            capture.activeGroup = 0;
            // Every stored input group is overwritten with the fresh defaults, not only the active
            // one.
            for (GroupFields& group : capture.groupStore)
                saveGroupFields(p, group);
        }
        // Analyzer and generator tabs follow hasModule, while tabs 8 and 9 are fixed: 8 shown and
        // 9 hidden.
        if (analyzer || generator)
            state.controls.pageTabVisible[std::size_t(page)] = hasModule;
    }
    state.controls.pageTabVisible[8] = true;
    state.controls.pageTabVisible[9] = false;
}

void PushAnalyzerDefaults(AnalyzerState& state, int page)
{
    PageState& p = state.pages[std::size_t(page)];
    const int m = p.PageModule;
    const ModuleInfo& info = state.instrument.module(m);

    std::uint32_t startWord = 0;
    if (info.wantsRandomStartWord()) {
        const std::uint32_t r = state.random() & 0xFFFFu;
        // The upper 6 bits of a 16-bit random value are kept with 20 for depth code 10, or the
        // upper 4 bits with 36 otherwise; e.g. r = 0xABCD gives 0xA814 or 0xA024.
        startWord = info.ModuleDepthCode == 10 ? ((r & 0xFC00u) | 20u) : ((r & 0xF000u) | 36u);
    }
    // The page keeps the word sent as its trigger position; without a random start word it is 0.
    p.runStartWord = std::int32_t(startWord);

    // Defaults go out in a fixed order, and the optional commands are sent only for modules that
    // have the feature.
    send(state, m, cmd::kSamplingInterval, 128);
    send(state, m, cmd::kTriggerRising, 1);
    send(state, m, cmd::kTriggerFalling, 0);
    send(state, m, cmd::kTriggerPosition, startWord);
    send(state, m, cmd::kAnalyzerReserved25, 0);
    send(state, m, cmd::kTriggerLevelValue, 0);
    send(state, m, cmd::kTriggerLevelCare, 0);
    if (info.ModuleSamplingEnable || info.ModuleEdgeSampling)
        send(state, m, cmd::kRunMode, 0);
    if (info.ModuleEdgeSampling)
        send(state, m, cmd::kSamplingEdge, 0);
    if (info.ModuleBankCount > 1)
        send(state, m, cmd::kInputGroup, 0);
}

void PushGeneratorDefaults(AnalyzerState& state, int module)
{
    send(state, module, cmd::kGenInterval, 113);
    send(state, module, cmd::kGenDataCount, 8);
    send(state, module, cmd::kGenTimes, 1);
}

void ConfigureInstrument(AnalyzerState& state)
{
    state.clock().wait(2);
    // Two reset-and-wait cycles follow an initial wait, all before CheckModules reads the modules.
    for (int i = 0; i < 2; ++i) {
        resetFpga(state);
        state.clock().wait(2);
    }
    CheckModules(state);
    // With no module, configuration stops before page defaults and commands; RunStartUp then
    // applies its own module-less defaults.
    if (state.instrument.NoModule)
        return;
    // Page defaults are set before the per-page pushes, which read each page's PageModule and
    // store its runStartWord.
    SetPageDefaults(state);
    if (state.device.isNewerGeneration())
        send(state, cmd::kSettingsModule, cmd::kAfterReset, 1);
    sendInstrumentSettings(state);

    const InstrumentState& inst = state.instrument;
    for (int page = 0; page < inst.AnalyzerPageCount; ++page)
        PushAnalyzerDefaults(state, page);
    for (int k = 0; k < inst.GeneratorPageCount; ++k)
        PushGeneratorDefaults(state, state.pages[std::size_t(kFirstGeneratorPage + k)].PageModule);
    // The captured data of the analyzer pages was cleared with their defaults above.
}

void RunStartUp(AnalyzerState& state, const StartUpOptions& options)
{
    state.log.clear();
    stopAllTimers(state);
    connectCaptureTimers(state);
    // A seed in the options makes runs repeatable; otherwise the current time in milliseconds is
    // used.
    state.seedRandom(options.randomSeed.value_or(std::uint32_t(QDateTime::currentMSecsSinceEpoch())));

    DeviceState& device = state.device;
    InstrumentState& inst = state.instrument;
    bool remoteStatusUnread = false;
    if (device.isRemote()) {
        // A remote instrument is identified, downloaded and configured by its login.
        std::fill_n(device.DeviceStatus.bytes.begin(), 8, std::uint8_t(0));
        if (!ConnectRemote(state)) {
            LoadSettings(state);
            // Connected but the instrument's status unread: the login has said so.
            remoteStatusUnread = !device.InterfaceError && inst.DownloadFailed;
        }
    } else {
        state.commands.openUsb();
        std::fill_n(device.DeviceStatus.bytes.begin(), 8, std::uint8_t(0));
        inst.HardwareMode = startMode(device.DeviceType);
        inst.LoadedMode.clear();
        // The start level is written right after opening, before the status block is read.
        if (const std::uint32_t level = startInputLevel(device.DeviceType); level != 0) {
            const std::array<std::uint32_t, 2> words{level, 0};
            state.commands.WriteVendorOrRemote(vendor::kProbeLevel, 2, words);
        }
    }

    // Without the status block the download format and the read path are unknown: nothing is
    // downloaded or configured, and the instrument is not offered for captures.
    bool statusUnread = false;
    // Only the USB path reads the status here; an unread status skips the download and the
    // configuration.
    if (!device.isRemote() && !device.InterfaceError && ReadStatusBlock(state)) {
        DownloadConfiguration(state);
        // A failed start-up download is reported by its messages; start-up goes on.
        inst.DownloadFailed = false;
        LoadSettings(state);
        ConfigureInstrument(state);
    } else if (!device.isRemote()) {
        statusUnread = !device.InterfaceError;
        // The FPGA holds no configuration of this program: files are viewed as without one.
        inst.DownloadFailed = statusUnread;
        // The user's display settings still apply to files opened without an instrument.
        LoadSettings(state);
    }

    // In every failure case each module is set to a single bank, the pages are defaulted again,
    // and runs and the hardware menu are disabled.
    if (device.InterfaceError || inst.NoModule || statusUnread || remoteStatusUnread) {
        for (ModuleInfo& m : inst.modules)
            m.ModuleBankCount = 1;
        SetPageDefaults(state);
        state.controls.analyzer.runEnabled = false;
        state.controls.generatorRunEnabled = false;
        state.controls.hardwareMenuEnabled = false;
    }

    state.controls.startUpDone = true;
    // The window height comes from the first page's channel count after all page defaults are set.
    state.controls.windowHeight = startUpWindowHeight(state.pages[0].channelCount);
}

bool ChangeHardwareMode(AnalyzerState& state, const QString& mode)
{
    // The new mode is stored before the download and stays stored when the download fails. In that
    // case configuration is skipped and false is returned.
    state.instrument.HardwareMode = mode;
    UpdateClockPeriods(state);
    DownloadConfiguration(state);
    if (state.instrument.DownloadFailed)
        return false;
    ConfigureInstrument(state);
    return true;
}

void CloseProgram(AnalyzerState& state)
{
    // The closing flag is set before the timers stop and any commands are sent.
    state.controls.closing = true;
    stopAllTimers(state);
    for (int page = 0; page < kAnalyzerPageCount; ++page) {
        const PageState& p = state.pages[std::size_t(page)];
        // Only pages marked running get a stop command, analyzers and generators each with their
        // own code.
        if (p.running)
            send(state, p.PageModule, cmd::kStopCapture, 0);
    }
    for (int page = kFirstGeneratorPage; page < kFirstGeneratorPage + kGeneratorPageCount; ++page) {
        const PageState& p = state.pages[std::size_t(page)];
        if (p.running)
            send(state, p.PageModule, cmd::kStopGeneration, 0);
    }
    if (state.device.isUsb())
        state.commands.closeUsb();
    // USB is closed only on the USB interface, while an existing remote link is always closed
    // quietly.
    if (state.remoteLink)
        state.remoteLink->closeQuietly();
}

} // namespace seiran
