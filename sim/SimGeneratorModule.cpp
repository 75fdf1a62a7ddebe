/*
 * Simulates a pattern generator slot module. Load commands write cells into its pattern memory,
 * settings choose which cells play and at what interval, and start and stop only record times from
 * the instrument clock. The Outputs signal source computes from those times which cell plays at
 * any moment, so analyzers wired to it sample the pattern on demand instead of being fed step by
 * step. The generating and stopping status bits are derived from the clock the same way, and a
 * dropped-load-frame setting counts pattern-carrying frames and discards the cells of one of them.
 */
#include "SimGeneratorModule.h"

#include "Clock.h"
#include "CommandCodes.h"
#include "SimCapture.h"
#include "SimFpga.h"
#include "SimInstrument.h"

#include <algorithm>

namespace seiran::sim {

namespace {

// Bits ORed into the slot's status word by statusWord.
constexpr std::uint32_t kStatusGenerating = 0x4;
constexpr std::uint32_t kStatusStopping = 0x8;
// Load counts are kept for the 16 codes from kGenDataCount on; loadCommands reports 0 for any
// other code.
constexpr int kFirstLoadCode = cmd::kGenDataCount;
constexpr int kLoadCodes = 16;
constexpr int kUserClockPeriodNs = 20;
// Deep modules (32K cells) of the older instrument types take packed words.
constexpr int kPackedDepth = 32000;

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

} // namespace

// SimFpga wires the generator to the analyzers when this holds for the running configuration.
bool isLoopBackConfiguration(std::string_view baseName)
{
    return baseName.starts_with("TEST-") || contains(baseName, "loop_back");
}

int generatorClockPeriodNs(std::string_view name, int deviceType)
{
    // Loop-back configurations take the period from the device type alone: type 9 gives 15 ns, the
    // listed fast types 10 ns, all others 20 ns.
    if (isLoopBackConfiguration(name)) {
        if (deviceType == 9)
            return 15;
        const bool fast = deviceType == 4 || deviceType == 6 || deviceType == 7 || deviceType == 8
            || (deviceType >= 10 && deviceType <= 13);
        return fast ? 10 : 20;
    }
    // The generator runs at half the analyzer's rate in the 200 MHz modes, and at the rate of
    // the sampling clock in the clock-multiplier modes.
    if (contains(name, "PLLx1") || contains(name, "ExtClk") || contains(name, "50M"))
        return 20;
    if (contains(name, "66m"))
        return 15;
    if ((contains(name, "100M") || contains(name, "100m")) && deviceType == 5)
        return 20;
    return 10;
}

SimGeneratorModule::SimGeneratorModule(int slot, const ModuleDescriptor& module, PropertyLayout layout)
    : SimSlotModule(slot, module, layout)
    , m_cells(std::size_t(module.depth()), 0)
    , m_loadCounts(kLoadCodes, 0)
{
}

SimGeneratorModule::~SimGeneratorModule() = default;

bool SimGeneratorModule::accepts(int code) const
{
    // The slot base sees every code first; only these codes reach the generator's own handling.
    return code == cmd::kStartGeneration || code == cmd::kStopGeneration
        || (code >= cmd::kGenDataCount && code <= cmd::kGenSixteenEntries);
}

bool SimGeneratorModule::playsRanges() const
{
    const ModuleDescriptor& d = descriptor();
    return d.has(kRangeMode) || (d.kind == 4 && (d.subKind == 4 || d.subKind == 6));
}

bool SimGeneratorModule::takesPackedWords() const
{
    const SimInstrument* owner = instrument();
    // Packed words need both a memory of at least kPackedDepth cells and a device type below 10;
    // without an owning instrument each word is one cell.
    return depth() >= kPackedDepth && owner && owner->deviceType() < 10;
}

std::int64_t SimGeneratorModule::nowNs() const
{
    const SimInstrument* owner = instrument();
    // The millisecond clock is scaled to nanoseconds; without an owner or a clock every time reads
    // as 0.
    return owner && owner->clock() ? owner->clock()->nowMs() * 1000000 : 0;
}

std::uint32_t SimGeneratorModule::settingValue(int code, std::uint32_t otherwise) const
{
    const auto words = setting(code);
    return words ? (*words)[0] : otherwise;
}

int SimGeneratorModule::clockPeriodNs() const
{
    // An override wins; slots below 8 use the user clock; other slots follow the FPGA's running
    // configuration, or 10 ns when no FPGA model is found.
    if (m_periodOverride)
        return *m_periodOverride;
    if (slot() < 8)
        return kUserClockPeriodNs;
    const SimInstrument* owner = instrument();
    const auto* fpga = owner ? dynamic_cast<const SimFpga*>(owner->instrumentModel()) : nullptr;
    return fpga ? generatorClockPeriodNs(fpga->runningConfiguration(), owner->deviceType()) : 10;
}

std::int64_t SimGeneratorModule::cellIntervalNs() const
{
    return samplingIntervalNs(settingValue(cmd::kGenInterval, 0x80), clockPeriodNs());
}

bool SimGeneratorModule::continuous() const
{
    // A repeat count of 0 plays until stopped; with no setting one pass is played.
    return settingValue(cmd::kGenTimes, 1) == 0;
}

int SimGeneratorModule::firstPlayedCell() const
{
    if (!playsRanges())
        return 0;
    // The start is clamped to the last cell: depth 1024 with start 5000 plays from cell 1023.
    return int(std::min<std::uint32_t>(settingValue(cmd::kGenRangeStart, 0), std::uint32_t(depth() - 1)));
}

int SimGeneratorModule::lastPlayedCell() const
{
    if (playsRanges())
        return int(std::min<std::uint32_t>(settingValue(cmd::kGenRangeEnd, std::uint32_t(depth() - 1)),
                                           std::uint32_t(depth() - 1)));
    // A 256-cell module plays a power-of-two length from the data-count setting, clamped to 5..8:
    // setting 6 plays cells 0 to 63, no setting all 256. Other modules play exactly the cells
    // loaded.
    if (depth() == 256) {
        const std::uint32_t code = std::clamp<std::uint32_t>(settingValue(cmd::kGenDataCount, 8), 5, 8);
        return (1 << code) - 1;
    }
    return m_loadedCells - 1;
}

bool SimGeneratorModule::level(int channel, int cell) const
{
    // Out-of-range cells and channels read low; channels above 31 are always low because cells
    // hold 32 bits.
    if (cell < 0 || cell >= depth() || channel < 0 || channel >= 32)
        return false;
    return (m_cells[std::size_t(cell)] >> channel & 1u) != 0;
}

int SimGeneratorModule::loadCommands(int code) const
{
    const int i = code - kFirstLoadCode;
    return i >= 0 && i < kLoadCodes ? m_loadCounts[std::size_t(i)] : 0;
}

void SimGeneratorModule::reset()
{
    SimSlotModule::reset();
    std::fill(m_cells.begin(), m_cells.end(), 0u);
    m_writeCell = 0;
    // The next write after a reset starts a fresh load.
    m_freshLoad = true;
    m_loadedCells = 0;
    std::fill(m_loadCounts.begin(), m_loadCounts.end(), 0);
    m_startNs = -1;
    m_stopEndNs = kNever;
    m_playCount = 0;
}

void SimGeneratorModule::restartLoad()
{
    m_writeCell = 0;
    m_freshLoad = true;
}

void SimGeneratorModule::writeCell(std::uint32_t word)
{
    // The first write after restartLoad resets the loaded count, so a shorter reload shortens the
    // played pattern; without a restart, writes continue and the count only grows.
    if (m_freshLoad) {
        m_loadedCells = 0;
        m_freshLoad = false;
    }
    if (m_writeCell >= depth())
        return; // the memory ends; the address counter does not wrap
    // Bits above the module's channels are cleared: 8 channels gives mask 0xFF.
    const std::uint32_t mask = channelCount() >= 32 ? ~0u : (1u << channelCount()) - 1;
    m_cells[std::size_t(m_writeCell)] = word & mask;
    ++m_writeCell;
    m_loadedCells = std::max(m_loadedCells, m_writeCell);
}

void SimGeneratorModule::writePacked(std::uint32_t word, int count)
{
    const int n = channelCount();
    // Splits one word into count cells of n bits, lowest first: with 8 channels and count 4,
    // 0x44332211 writes 0x11, 0x22, 0x33, 0x44 after masking. Shifts of 32 or more give 0 instead.
    for (int j = 0; j < count; ++j)
        writeCell(j * n >= 32 ? 0 : word >> (j * n));
}

void SimGeneratorModule::takeEntries(std::span<const std::uint32_t> params, int entries, int cellsPerEntry)
{
    // Entries use the even parameter words only; the odd words are skipped, and the loop stops
    // when the frame runs short.
    for (int e = 0; e < entries && std::size_t(2 * e) < params.size(); ++e)
        writePacked(params[std::size_t(2 * e)], cellsPerEntry);
}

void SimGeneratorModule::command(int code, std::span<const std::uint32_t> params)
{
    SimSlotModule::command(code, params);
    if (!accepts(code))
        return;
    // Counted before the drop check, so a dropped frame still shows in loadCommands.
    if (code >= kFirstLoadCode && code < kFirstLoadCode + kLoadCodes)
        ++m_loadCounts[std::size_t(code - kFirstLoadCode)];
    const bool packed = takesPackedWords();
    const int twoCells = packed ? 2 : 1;
    const bool frame = code == cmd::kGenPatternEntry || code == cmd::kGenSixteenEntries || code == cmd::kGenEntriesRemote
        || code == cmd::kGenPackedWords || code == cmd::kGenPackedBlockRemote;
    // m_loadFrames advances only while a frame is set to drop, thanks to the short-circuit; the
    // first counted frame is number 0.
    if (frame && m_dropFrame >= 0 && m_loadFrames++ == m_dropFrame)
        return; // taken and acknowledged, but its cells never reach the pattern memory
    switch (code) {
    case cmd::kGenLoadFraming:
    case cmd::kGenRangeStart:
        restartLoad();
        break;
    case cmd::kGenPatternEntry:
        takeEntries(params, 1, twoCells);
        break;
    case cmd::kGenSixteenEntries:
        takeEntries(params, 16, 1);
        break;
    case cmd::kGenEntriesRemote:
        takeEntries(params, int(params.size() / 2), 1);
        break;
    case cmd::kGenPackedWords:
        for (std::size_t i = 0; i < params.size() && i < 8; ++i)
            writePacked(params[i], 4);
        break;
    case cmd::kGenPackedBlockRemote: {
        // Byte 2 of the instrument's status block decides between four cells per word and two-cell
        // entries.
        const bool fourCells = instrument() && instrument()->statusBlock()[2] >= 2;
        if (fourCells) {
            for (std::size_t i = 0; i < params.size() && i < 256; ++i)
                writePacked(params[i], 4);
        } else {
            takeEntries(params, 128, 2);
        }
        break;
    }
    case cmd::kStartGeneration:
        start();
        break;
    case cmd::kStopGeneration:
        stop();
        break;
    default:
        break; // settings: kept by the slot
    }
}

void SimGeneratorModule::start()
{
    ++m_starts;
    // The play range, interval and repeat mode are frozen here, so settings sent later apply only
    // at the next start.
    m_startNs = nowNs();
    m_stopEndNs = kNever;
    m_playFirst = firstPlayedCell();
    // An empty range gives a count of 0, which never plays.
    m_playCount = std::max(lastPlayedCell() - m_playFirst + 1, 0);
    // At least 1 ns, so cellAt and nextChange never divide by zero.
    m_playIntervalNs = std::max<std::int64_t>(cellIntervalNs(), 1);
    m_playContinuous = continuous();
}

std::int64_t SimGeneratorModule::passNs() const
{
    return std::int64_t(m_playCount) * m_playIntervalNs;
}

void SimGeneratorModule::stop()
{
    const std::int64_t now = nowNs();
    if (!generating() || m_playCount == 0)
        return;
    // The pass under way is played to its end.
    const std::int64_t pass = passNs();
    // Rounds up to the end of the current pass: start 0, pass 640 ns, stop at 1000 ns gives an end
    // of 1280 ns.
    m_stopEndNs = m_startNs + ((now - m_startNs) / pass + 1) * pass;
}

std::int64_t SimGeneratorModule::playEndNs() const
{
    if (m_startNs < 0)
        return m_startNs;
    if (m_stopEndNs != kNever)
        return m_stopEndNs;
    return m_playContinuous ? kNever : m_startNs + passNs();
}

bool SimGeneratorModule::generating() const
{
    const std::int64_t now = nowNs();
    // False as soon as a stop is requested, even while the last pass plays out; stopping covers
    // that time.
    return m_startNs >= 0 && m_stopEndNs == kNever && m_playCount > 0 && now < playEndNs();
}

bool SimGeneratorModule::stopping() const
{
    return m_stopEndNs != kNever && nowNs() < m_stopEndNs;
}

std::uint32_t SimGeneratorModule::statusWord() const
{
    return SimSlotModule::statusWord() | (generating() ? kStatusGenerating : 0) | (stopping() ? kStatusStopping : 0);
}

int SimGeneratorModule::cellAt(std::int64_t timeNs) const
{
    if (m_startNs < 0 || m_playCount == 0 || timeNs < m_startNs || timeNs >= playEndNs())
        return -1;
    const std::int64_t step = (timeNs - m_startNs) / m_playIntervalNs;
    // The index wraps each pass: first 10, count 4, interval 20 ns and a time 130 ns after the
    // start give step 6 and cell 12.
    return m_playFirst + int(step % m_playCount);
}

std::uint64_t SimGeneratorModule::Outputs::levels(std::int64_t timeNs) const
{
    const int cell = m_module.cellAt(timeNs);
    // Before the start and after the end every output reads low.
    return cell < 0 ? 0 : m_module.m_cells[std::size_t(cell)];
}

std::int64_t SimGeneratorModule::Outputs::nextChange(std::int64_t timeNs, std::uint64_t channels) const
{
    const SimGeneratorModule& g = m_module;
    const std::int64_t end = g.playEndNs();
    if (g.m_startNs < 0 || g.m_playCount == 0 || timeNs >= end)
        return kNever;
    // Before the start the next change is reported as the start itself, even if the first cell
    // leaves these channels low.
    if (timeNs < g.m_startNs)
        return g.m_startNs;
    // Walk the cells after the one at timeNs until one of the channels differs; a whole pass
    // without a difference means nothing changes until the play ends.
    const std::uint64_t now = levels(timeNs) & channels;
    const std::int64_t step = (timeNs - g.m_startNs) / g.m_playIntervalNs;
    // At most one full pass is walked; if no cell differs, the channels stay constant until the
    // end, which is kNever for continuous play.
    for (std::int64_t k = 1; k <= g.m_playCount; ++k) {
        const std::int64_t at = g.m_startNs + (step + k) * g.m_playIntervalNs;
        if (at >= end)
            return end;
        const int cell = g.m_playFirst + int((step + k) % g.m_playCount);
        if ((g.m_cells[std::size_t(cell)] & channels) != now)
            return at;
    }
    return end;
}

} // namespace seiran::sim
