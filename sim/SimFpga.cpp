/*
 * Simulates the FPGA's configuration port and the instrument-wide commands around it.
 * Configuration bytes arrive as commands on older types or as vendor requests on newer ones, and
 * all pass through take and takeByte, which parse the stream header, check that the named
 * configuration runs on this device type with the expected length, run a CRC over the stream and
 * wait for padding before finish installs the configuration's slot modules. A failed check calls
 * fail, which empties every slot and drops the configuration status until begin restarts the
 * sequence. After finish, wireTestSignals connects the slot-9 generator's outputs to every
 * analyzer when a loop-back configuration runs or the test cable is in, applying any loop-back
 * fault.
 */
#include "SimFpga.h"

#include "CommandCodes.h"
#include "SimAnalyzerModule.h"
#include "SimGeneratorModule.h"
#include "SimInstrument.h"
#include "SimSignals.h"

#include <array>
#include <memory>

namespace seiran::sim {

namespace {

// The FPGA leaves configuration mode only after this many clocks of padding.
constexpr int kPaddingBytesNeeded = 8;
// Slots 0 to 15 are the ones visited by the status reads, clearing, resetting and wiring below.
constexpr int kSlotCount = 16;

// Builds the simulated module for one slot by its function; a None function gives nullptr, the
// same value clearSlots installs to empty a slot.
std::unique_ptr<SimSlotModule> makeSlotModule(const SimConfiguration& config, const SlotEntry& entry)
{
    const PropertyLayout layout = config.layoutOf(entry);
    switch (entry.module.function) {
    case ModuleFunction::Analyzer:
        return std::make_unique<SimAnalyzerModule>(entry.slot, entry.module, layout);
    case ModuleFunction::Generator:
        return std::make_unique<SimGeneratorModule>(entry.slot, entry.module, layout);
    case ModuleFunction::None:
        break;
    }
    return nullptr;
}

// The bytes of the first `count` parameter words, low byte first.
std::vector<std::uint8_t> paramBytes(std::span<const std::uint32_t> params, std::size_t count)
{
    std::vector<std::uint8_t> bytes;
    // Byte i comes from word i/4 shifted by 8*(i%4): count 5 with words {0x44332211, 0x55} gives
    // 11 22 33 44 55. The loop also stops when the words run out, so a short frame yields fewer
    // bytes than count.
    for (std::size_t i = 0; i < count && i / 4 < params.size(); ++i)
        bytes.push_back(std::uint8_t(params[i / 4] >> (8 * (i % 4))));
    return bytes;
}

// A source with one channel held at a level: a broken wire or a shorted input.
class StuckChannel final : public SignalSource {
public:
    StuckChannel(const SignalSource& inner, int channel, bool level)
        : m_inner(inner), m_bit(std::uint64_t(1) << channel), m_level(level)
    {
    }
    std::uint64_t levels(std::int64_t timeNs) const override
    {
        // Clears the stuck channel's bit from the inner levels and sets it again only for a high
        // level, so every other channel passes through unchanged.
        return (m_inner.levels(timeNs) & ~m_bit) | (m_level ? m_bit : 0);
    }
    std::int64_t nextChange(std::int64_t timeNs, std::uint64_t channels) const override
    {
        // The stuck channel never changes, so only the other requested channels are asked about; a
        // query for the stuck channel alone returns kNever without consulting the inner source.
        const std::uint64_t others = channels & ~m_bit;
        return others != 0 ? m_inner.nextChange(timeNs, others) : kNever;
    }

private:
    const SignalSource& m_inner;
    std::uint64_t m_bit;
    bool m_level;
};

std::int64_t expectedStreamBytes(const SimConfiguration& config)
{
    // The stream length a header must declare for this configuration; takeByte fails the download
    // on any other value.
    return std::int64_t(config.dataLines) * cellsPerDataLine(config.group) + trailerCells(config.group);
}

} // namespace

SimFpga::SimFpga(SimInstrument& instrument)
    : m_instrument(instrument)
{
}

SimFpga::~SimFpga() = default;

bool SimFpga::isNewer() const
{
    return m_instrument.isNewerGeneration();
}

SimSlotModule* SimFpga::slotModule(int slot) const
{
    // A slot that is empty or holds a module other than a SimSlotModule reads as nullptr here.
    return dynamic_cast<SimSlotModule*>(m_instrument.module(slot));
}

void SimFpga::command(int code, std::span<const std::uint32_t> params)
{
    // Types 1 to 9 configure through frames; newer firmware takes configuration and reset only
    // as vendor requests, except the 1024-byte block a remote server may hand on whole.
    const bool older = !isNewer();
    switch (code) {
    case cmd::kProbeLevel:
        // Only the low 16 bits of word 0 set the level; an empty frame leaves it unchanged.
        if (!params.empty())
            m_probeLevel = int(params[0] & 0xFFFF);
        break;
    case cmd::kFpgaReset:
        if (older)
            resetModules();
        break;
    case cmd::kConfigBegin:
        if (older)
            begin();
        break;
    case cmd::kConfigEight:
        if (older)
            take(paramBytes(params, 8));
        break;
    case cmd::kConfigLineTail:
        if (older) {
            // The last four cells of a line, then one more byte in the low byte of word 1.
            std::vector<std::uint8_t> bytes = paramBytes(params, 4);
            if (params.size() > 1)
                bytes.push_back(std::uint8_t(params[1]));
            take(bytes);
        }
        break;
    case cmd::kConfigTrailer:
        if (older)
            take(paramBytes(params, 1));
        break;
    case cmd::kConfigThirtyTwo:
        if (older)
            take(paramBytes(params, 32));
        break;
    case cmd::kConfigBlockRemote:
        // Taken on both generations; a short frame gives fewer than 1024 bytes, since paramBytes
        // stops at the last word.
        take(paramBytes(params, 1024));
        break;
    default:
        break;
    }
}

void SimFpga::vendorOut(int request, std::span<const std::uint8_t> data)
{
    switch (request) {
    case vendor::kProbeLevel:
        // Two data bytes, low first: 0x34 0x12 gives 0x1234; fewer than two leave the level
        // unchanged.
        if (data.size() >= 2)
            m_probeLevel = data[0] | data[1] << 8;
        break;
    case vendor::kSelectPropertySlot:
        if (!data.empty())
            m_selectedSlot = data[0];
        break;
    case vendor::kFpgaReset:
        if (isNewer())
            resetModules();
        break;
    case vendor::kConfigBegin:
        if (isNewer())
            begin();
        break;
    case vendor::kConfigData:
        if (isNewer())
            take(data);
        break;
    default:
        break;
    }
}

void SimFpga::read(int code, std::span<std::uint8_t> answer)
{
    // Empty slots keep a zero word; any code other than the two all-module reads returns with the
    // answer untouched.
    std::array<std::uint32_t, kSlotCount> words{};
    if (code == cmd::kAllModuleStatus) {
        for (int slot = 0; slot < kSlotCount; ++slot) {
            if (const SimSlotModule* m = slotModule(slot)) {
                words[std::size_t(slot)] = m->statusWord();
            } else if (SimModule* other = m_instrument.module(slot)) {
                // A module that is not a slot module answers the single-module status read into an
                // 8-byte buffer, and its first four bytes form the slot's word, low byte first.
                std::array<std::uint8_t, 8> status{};
                other->read(cmd::kModuleStatus, status);
                words[std::size_t(slot)] = std::uint32_t(status[0]) | std::uint32_t(status[1]) << 8
                    | std::uint32_t(status[2]) << 16 | std::uint32_t(status[3]) << 24;
            }
        }
    } else if (code == cmd::kAllModuleProperty) {
        for (int slot = 0; slot < kSlotCount; ++slot)
            if (const SimSlotModule* m = slotModule(slot))
                words[std::size_t(slot)] = m->propertyWord();
    } else {
        return;
    }
    putWords(answer, words);
}

void SimFpga::begin()
{
    // Starting a download empties every slot and forgets the running configuration, so the
    // previous modules are gone even if this download then fails.
    clearSlots();
    m_running.clear();
    m_phase = Phase::Receiving;
    m_headerBytes.clear();
    m_header = {};
    m_headerDone = false;
    m_crc = {};
    m_received = 0;
    m_padding = 0;
    m_streamIntact = false;
    // nSTATUS high, CONF_DONE low: the cleared state the class description gives for 0xF1.
    m_instrument.setConfigurationStatus(true, false);
    // A threshold of 0 fails the download before any byte; a negative one never triggers, and a
    // positive one is checked per byte in takeByte.
    if (m_faultAfter == 0)
        fail();
}

void SimFpga::take(std::span<const std::uint8_t> bytes)
{
    // Bytes after CONF_DONE or after an error are counted but change nothing.
    if (m_phase == Phase::Empty)
        return;
    for (std::uint8_t b : bytes) {
        if (m_phase == Phase::Receiving)
            takeByte(b);
        else
            ++m_received;
    }
}

void SimFpga::takeByte(std::uint8_t byte)
{
    ++m_received;
    // The byte is counted first, so a threshold of 1024 fails on the 1024th byte, which is then
    // not processed.
    if (m_faultAfter > 0 && m_received >= m_faultAfter) {
        fail();
        return;
    }

    if (!m_headerDone) {
        m_headerBytes.push_back(byte);
        // The header is re-checked with all bytes so far after each new one; any answer other than
        // Invalid or Valid waits for more bytes.
        const HeaderCheck check = checkStreamHeader(m_headerBytes, &m_header);
        if (check == HeaderCheck::Invalid) {
            fail();
        } else if (check == HeaderCheck::Valid) {
            // The header names a configuration; this FPGA runs only those made for its type.
            const SimConfiguration* config = findConfiguration(m_header.baseName);
            // Set even when the configuration is rejected; fail has then moved the phase to
            // Failed, so later bytes are only counted.
            m_headerDone = true;
            if (!config || !config->runsOn(m_instrument.deviceType())
                || std::int64_t(m_header.streamBytes) != expectedStreamBytes(*config))
                fail();
        }
        return;
    }

    // m_received includes the header bytes, so the stream ends when the download's total reaches
    // streamBytes, and the CRC covers only the bytes between the header's end and that point.
    if (m_received <= std::int64_t(m_header.streamBytes)) {
        m_crc.add(byte);
        if (m_received == std::int64_t(m_header.streamBytes)) {
            if (m_crc.value() != m_header.crc) {
                fail();
                return;
            }
            m_streamIntact = true;
        }
        return;
    }

    // Every byte past the stream counts as padding; with the stuck-low fault the phase stays
    // Receiving and padding keeps counting without CONF_DONE ever rising.
    ++m_padding;
    if (m_streamIntact && m_padding >= kPaddingBytesNeeded && !m_confDoneStuck)
        finish();
}

void SimFpga::fail()
{
    m_phase = Phase::Failed;
    m_running.clear();
    clearSlots();
    m_instrument.setConfigurationStatus(false, false);
}

void SimFpga::finish()
{
    const SimConfiguration* config = findConfiguration(m_header.baseName);
    if (!config) {
        fail();
        return;
    }
    // Slots with a negative number are skipped.
    for (const SlotEntry& entry : config->moduleSlots)
        if (entry.slot >= 0)
            m_instrument.installModule(entry.slot, makeSlotModule(*config, entry));
    m_running = m_header.baseName;
    m_phase = Phase::Running;
    // Wiring must follow the installs, since it finds the generator and analyzers in the slots.
    wireTestSignals();
    m_instrument.setConfigurationStatus(true, true);
}

void SimFpga::setTestCable(bool on)
{
    m_testCable = on;
    // Outside Running there are no modules to rewire; finish applies the current setting after the
    // next successful download.
    if (m_phase == Phase::Running)
        wireTestSignals();
}

void SimFpga::setLoopBackFault(std::optional<LoopBackFault> fault)
{
    m_loopBackFault = fault;
    if (m_phase == Phase::Running)
        wireTestSignals();
}

void SimFpga::wireTestSignals()
{
    using Kind = LoopBackFault::Kind;
    const std::optional<LoopBackFault>& fault = m_loopBackFault;
    // The loop-back configurations wire the generator's outputs to the inputs of every analyzer
    // of the FPGA; the test cable does the same from outside for any configuration.
    auto* generator = dynamic_cast<SimGeneratorModule*>(m_instrument.module(9));
    // Only slot 9 is taken as the generator; without one, analyzers get no source at all.
    const bool wired = generator && (m_testCable || isLoopBackConfiguration(m_running));
    const SignalSource* source = wired ? &generator->outputs() : nullptr;
    // Each rewiring builds a new wrapper around the current generator outputs, or none when
    // nothing is wired or no channel is stuck.
    m_stuckSource.reset();
    if (source && fault && fault->kind == Kind::StuckChannel) {
        m_stuckSource = std::make_unique<StuckChannel>(*source, fault->channel, fault->level);
        source = m_stuckSource.get();
    }
    // The dropped-frame setting reaches the generator even when it is not wired to any analyzer;
    // -1 turns it off.
    if (generator)
        generator->setDroppedLoadFrame(fault && fault->kind == Kind::DroppedLoadFrame ? fault->frame : -1);
    for (int slot = 0; slot < kSlotCount; ++slot) {
        if (auto* analyzer = dynamic_cast<SimAnalyzerModule*>(m_instrument.module(slot))) {
            analyzer->setSignalSource(source);
            const bool flip = fault && fault->kind == Kind::FlippedBit;
            // The flipped bit is set on every analyzer whether or not it is wired; channel -1
            // turns it off.
            analyzer->setFlippedBit(flip ? fault->channel : -1, flip ? fault->sample : 0);
        }
    }
}

void SimFpga::clearSlots()
{
    for (int slot = 0; slot < kSlotCount; ++slot)
        m_instrument.installModule(slot, nullptr);
}

void SimFpga::resetModules()
{
    // A reset keeps the installed modules and only resets each slot module's state; the counter
    // lets tests see how many resets arrived.
    ++m_resets;
    for (int slot = 0; slot < kSlotCount; ++slot)
        if (SimSlotModule* m = slotModule(slot))
            m->reset();
}

} // namespace seiran::sim
