/*
 * Drives generation on a generator page through the page's module. StartGeneration checks the
 * range error and the interface, disables the page's controls, sends the pattern through
 * LoadGeneratorPattern and then the control commands, and sets the end-check poll's interval.
 * StopGeneration marks the page stopRequested. CheckGenerationEnd, called with the module's status
 * word, later clears running or stopRequested, gives RUN and the lists back and calls
 * StopPollingIfIdle. PageState.running, PageState.stopRequested and the ControlState enable flags
 * are the state these functions share, and AbandonGenerations resets them on every generator page
 * at once. The Send functions turn a page's list choices into settings command values.
 */
#include "generator/GeneratorRun.h"

#include "DeviceMessages.h"

#include "CommandCodes.h"
#include "capture/RunControl.h"
#include "core/AnalyzerState.h"
#include "core/Timers.h"
#include "generator/PatternLoad.h"
#include "view/Pages.h"

#include <array>

namespace seiran {

namespace {

// Status word bits tested by CheckGenerationEnd: bit 2 while generating, bit 3 while stopping.
constexpr std::uint32_t kStatusGenerating = 0x4;
constexpr std::uint32_t kStatusStopping = 0x8;
constexpr int kUsbPollMs = 200;
constexpr int kRemotePollMs = 1000;
constexpr int kAfterLoadCommands = 16; // 0xA5

// Indexed by the page's intervalIndex; an index outside the table gets the first entry.
constexpr std::array<std::uint32_t, 21> kIntervalCodes = {0x80, 0x81, 0x70, 0x71, 0x72, 0x60, 0x61,
                                                          0x62, 0x50, 0x51, 0x52, 0x40, 0x41, 0x42,
                                                          0x30, 0x31, 0x32, 0x20, 0x21, 0x22, 0x10};

const QString kRangeRefused = QStringLiteral("発生範囲のエラーのため、信号発生ができません。");
const QString kGenerating = QStringLiteral(" 信号発生中です。");
const QString kStopped = QStringLiteral(" 信号発生を中断しました。");
const QString kFinished = QStringLiteral(" 信号発生が終わりました。");
const QString kContinuous = QStringLiteral("連続");

// A control command of 8 bytes: value, zero word. Returns its words, which the start command
// that follows repeats.
std::array<std::uint32_t, 2> send(AnalyzerState& state, int page, int code, std::uint32_t value)
{
    // Two 32-bit words, so the byte count passed is 8.
    const std::array<std::uint32_t, 2> words{value, 0};
    state.commands.SendCommand(state.pages[std::size_t(page)].PageModule, code, 8, words);
    return words;
}

bool isRangePage(const AnalyzerState& state, int page)
{
    return state.instrument.module(state.pages[std::size_t(page)].PageModule).ModuleRangeMode;
}

void setListsEnabled(ControlState& c, bool on)
{
    c.generatorIntervalEnabled = on;
    c.generatorTimesEnabled = on;
    c.generatorDataCountEnabled = on;
}

void logWithCaption(AnalyzerState& state, int page, const QString& text)
{
    state.log.AddMessage(PageCaption(page) + text);
}

} // namespace

std::uint32_t GeneratorIntervalCode(int index)
{
    return index >= 0 && std::size_t(index) < kIntervalCodes.size() ? kIntervalCodes[std::size_t(index)] : 0x80;
}

std::uint32_t GeneratorDataCountCode(int dataCount, int genDataCount)
{
    // On 256-cell modules: 32 gives 5, 64 gives 6, 128 gives 7, and any other count, 256 included,
    // gives 8.
    if (dataCount == 256) {
        switch (genDataCount) {
        case 32: return 5;
        case 64: return 6;
        case 128: return 7;
        default: return 8;
        }
    }
    return dataCount == 32768 ? 8 : 5;
}

std::uint32_t GeneratorTimesCode(const QString& runModeText)
{
    // Exact text match, so any text other than the continuous one yields 1.
    return runModeText == kContinuous ? 0 : 1;
}

void SendGeneratorInterval(AnalyzerState& state, int page)
{
    send(state, page, cmd::kGenInterval, GeneratorIntervalCode(state.pages[std::size_t(page)].intervalIndex));
}

void SendGeneratorDataCount(AnalyzerState& state, int page)
{
    const PageState& p = state.pages[std::size_t(page)];
    send(state, page, cmd::kGenDataCount, GeneratorDataCountCode(p.dataCount, p.GenDataCount));
}

void SendGeneratorTimes(AnalyzerState& state, int page)
{
    send(state, page, cmd::kGenTimes, GeneratorTimesCode(state.pages[std::size_t(page)].runModeText));
}

void StartGeneration(AnalyzerState& state, int page)
{
    PageState& p = state.pages[std::size_t(page)];
    const bool range = isRangePage(state, page);
    // GenRangeError is consulted only on range pages; other pages start whatever it holds.
    if (range && p.GenRangeError) {
        state.log.AddMessage(kRangeRefused);
        return;
    }
    // An instrument that refuses every command would have a generation claimed that never began.
    if (state.device.InterfaceError) {
        state.log.AddMessage(msg::kInterfaceErrorRefusal);
        return;
    }
    // running is set before anything is sent, because CheckGenerationEnd ignores a page that is
    // neither running nor stopping.
    p.running = true;
    ControlState& c = state.controls;
    c.generatorRunEnabled = false;
    setListsEnabled(c, false);
    c.hardwareMenuEnabled = false;
    c.interfaceMenuEnabled = false;

    send(state, page, cmd::kGenRangeStart, 0);
    LoadGeneratorPattern(state, page);
    // last follows the words of the latest control command: {0, 0} unless the range page sends its
    // end cell, e.g. {GenEndCell, 0}.
    std::array<std::uint32_t, 2> last = send(state, page, cmd::kGenLoadFraming, 0);
    for (int i = 0; i < kAfterLoadCommands; ++i)
        last = send(state, page, cmd::kGenAfterLoad, 0);
    // A range page only gets here with GenRangeError clear, so both cells are sent as the fields
    // last accepted them.
    if (range) {
        send(state, page, cmd::kGenRangeStart, std::uint32_t(p.GenStartCell));
        last = send(state, page, cmd::kGenRangeEnd, std::uint32_t(p.GenEndCell));
    }
    logWithCaption(state, page, kGenerating);
    // The framing and the start repeat the words of the last control command.
    state.commands.SendCommand(p.PageModule, cmd::kGenLoadFraming, 8, last);
    state.commands.SendCommand(p.PageModule, cmd::kStartGeneration, 8, last);

    // Remote instruments are polled every 1000 ms, USB every 200 ms.
    state.clock().timer(kTimCheckEnd).setInterval(state.device.isRemote() ? kRemotePollMs : kUsbPollMs);
    // STOP is enabled only after every start command has gone out.
    c.generatorStopEnabled = true;
}

void StopGeneration(AnalyzerState& state, int page)
{
    PageState& p = state.pages[std::size_t(page)];
    // Clearing running and setting stopRequested sends CheckGenerationEnd into its stop branch;
    // RUN stays disabled until that branch sees the stop finish.
    p.running = false;
    p.stopRequested = true;
    state.controls.generatorStopEnabled = false;
    send(state, page, cmd::kStopGeneration, 0);
}

void CheckGenerationEnd(AnalyzerState& state, int page, std::uint32_t status)
{
    PageState& p = state.pages[std::size_t(page)];
    ControlState& c = state.controls;
    const bool shown = c.currentPage == page;
    if (p.stopRequested) {
        // A status word read before STOP was pressed knows nothing of the stop (bit 3 is still
        // clear): only a word read since then can tell that the module has finished.
        if ((status & kStatusStopping) != 0 || !state.capture.poll.stopSnapshot[std::size_t(page)])
            return;
        p.stopRequested = false;
        // Controls are given back only if the page is the one shown; STOP was already disabled by
        // StopGeneration.
        if (shown) {
            c.generatorRunEnabled = true;
            setListsEnabled(c, true);
        }
        logWithCaption(state, page, kStopped);
        // Called after the page's flags are cleared, so this page counts as idle.
        StopPollingIfIdle(state);
        return;
    }
    // A running page ends only on a word with bit 2 clear: status 0x4 keeps it running, 0x0 ends
    // it.
    if (!p.running || (status & kStatusGenerating) != 0)
        return;
    p.running = false;
    if (shown) {
        c.generatorRunEnabled = true;
        c.generatorStopEnabled = false;
        setListsEnabled(c, true);
    }
    logWithCaption(state, page, kFinished);
    StopPollingIfIdle(state);
}

void AbandonGenerations(AnalyzerState& state)
{
    for (int page = kFirstGeneratorPage; page < kFirstGeneratorPage + kGeneratorPageCount; ++page) {
        PageState& p = state.pages[std::size_t(page)];
        // Idle pages are left untouched, and nothing is sent to any module.
        if (!p.running && !p.stopRequested)
            continue;
        p.running = false;
        p.stopRequested = false;
        if (state.controls.currentPage == page) {
            state.controls.generatorRunEnabled = true;
            state.controls.generatorStopEnabled = false;
            setListsEnabled(state.controls, true);
        }
        logWithCaption(state, page, kStopped);
    }
}

} // namespace seiran
