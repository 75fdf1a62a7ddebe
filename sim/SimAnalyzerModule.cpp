/*
 * Simulates one logic-analyzer module in an instrument slot. It answers capture commands, reports
 * a status word, and serves captured data in the layout the host reads. Commands pass through
 * SimSlotModule first, which stores the settings that startCapture later reads back into
 * RunSettings for the acquisition. Reads go through ensureLayout, which rebuilds the memory image
 * and the GroundTruth only when the capture serial, cut time, firmware level or interleave bits
 * change. It rewinds the read position only for a new capture, a changed firmware level or changed
 * bits. groundTruth exposes what a correct host should recover.
 */
#include "SimAnalyzerModule.h"

#include "Clock.h"
#include "CommandCodes.h"
#include "SimFpga.h"
#include "SimInstrument.h"

#include <algorithm>
#include <array>

namespace seiran::sim {

namespace {

// The shape is fixed from the descriptor alone. Compressed modules use the module depth as their
// positions. Others use the merge outputs of the order for interleave bits 0 over dataCount
// samples.
CaptureShape shapeOf(const ModuleDescriptor& module)
{
    CaptureShape shape;
    shape.compressed = module.has(kCompressed);
    shape.samplingEnable = module.has(kSamplingEnable);
    shape.edgeSampling = module.has(kEdgeSampling);
    shape.armsAtStart = module.kind <= 3;
    shape.trimBlock = module.has(kTrimBlock);
    shape.channelCount = module.channelCount();
    shape.dataCount = analyzerDataCount(module);
    shape.positions = shape.compressed ? module.depth()
                                       : mergeOutputs(mergeOrderOf(module, 0).row, shape.dataCount);
    return shape;
}

// The most entries any read path of any instrument type takes from this module.
std::int64_t largestReadOut(const ModuleDescriptor& module, bool builtIn, int dataCount)
{
    // Every type from 1 to 13 and level from 1 to 2 is tried with 8 head entries. 8 is the largest
    // count startCapture picks without an override (m_captures % 9 reaches 8).
    std::int64_t most = 0;
    for (int type = 1; type <= 13; ++type)
        for (int level = 1; level <= 2; ++level)
            most = std::max(most, readGeometry(type, builtIn, level, module, dataCount, 8).entries);
    return most;
}

std::uint32_t settingWord(const SimSlotModule& module, int code, int word, std::uint32_t otherwise = 0)
{
    const auto words = module.setting(code);
    // An unset code yields otherwise. For a stored setting, word must lie within the words stored
    // for that code.
    return words ? (*words)[std::size_t(word)] : otherwise;
}

} // namespace

SimAnalyzerModule::SimAnalyzerModule(int slot, const ModuleDescriptor& module, PropertyLayout layout)
    : SimSlotModule(slot, module, layout)
    , m_dataCount(analyzerDataCount(module))
    , m_shape(shapeOf(module))
    , m_acquisition(m_shape)
{
    // Everything a capture and its read-out need is reserved here, once.
    const std::int64_t readOut = largestReadOut(module, builtIn(), m_dataCount);
    m_memory.reserve(std::max(readOut, m_shape.positions), m_shape.compressed);
    // Compressed modules keep shown records. Uncompressed ones keep one flag per position, where 0
    // means the reads do not carry that position.
    if (m_shape.compressed)
        m_shown = ZeroedArray<ShownRecord>(std::size_t(m_shape.positions));
    else
        m_carried.assign(std::size_t(m_shape.positions), 0);
}

SimAnalyzerModule::~SimAnalyzerModule() = default;

int SimAnalyzerModule::usableDepth() const
{
    return analyzerDataCount(descriptor());
}

bool SimAnalyzerModule::accepts(int code) const
{
    return code == cmd::kPreStartFollow || code == cmd::kStartCapture || code == cmd::kStopCapture
        || (code >= cmd::kSamplingInterval && code <= cmd::kInputGroup);
}

std::int64_t SimAnalyzerModule::nowNs() const
{
    const SimInstrument* owner = instrument();
    // Simulated time is the owning instrument's clock in milliseconds scaled to nanoseconds. With
    // no owner or no clock it is 0.
    return owner && owner->clock() ? owner->clock()->nowMs() * 1000000 : 0;
}

int SimAnalyzerModule::deviceType() const
{
    return instrument() ? instrument()->deviceType() : 0;
}

int SimAnalyzerModule::firmwareLevel() const
{
    // The level is read from byte 2 of the instrument's status block. A module with no instrument
    // reports level 1.
    return instrument() ? instrument()->statusBlock()[2] : 1;
}

ModeTraits SimAnalyzerModule::modeTraits() const
{
    const SimInstrument* owner = instrument();
    const auto* fpga = owner ? dynamic_cast<const SimFpga*>(owner->instrumentModel()) : nullptr;
    // The traits depend on the configuration running on the instrument model when that model is a
    // SimFpga. Otherwise an empty configuration is passed.
    return modeTraitsOf(fpga ? std::string_view(fpga->runningConfiguration()) : std::string_view(), deviceType());
}

int SimAnalyzerModule::clockPeriodNs() const
{
    if (m_periodOverride)
        return *m_periodOverride;
    // An override wins. Otherwise built-in modules follow the mode's analyzer clock, and the
    // others use kUserModuleClockPeriodNs.
    return builtIn() ? modeTraits().analyzerClockPeriodNs : kUserModuleClockPeriodNs;
}

int SimAnalyzerModule::startupSamples() const
{
    // Only uncompressed modules with more than 32000 data samples get startup samples. For
    // example, dataCount 32000 gives 0, and 32001 gives the mode's count.
    return !m_shape.compressed && m_dataCount > 32000 ? modeTraits().startupSamples : 0;
}

std::uint32_t SimAnalyzerModule::interleaveBits() const
{
    const std::uint32_t bits = m_interleaveOverride ? *m_interleaveOverride
                                                    : defaultInterleaveBits(deviceType(), builtIn(), descriptor());
    // The result is masked to kInterleaveBits, so an override cannot set status bits outside that
    // field.
    return bits & kInterleaveBits;
}

const SignalSource& SimAnalyzerModule::signalSource() const
{
    // An injected source wins. Otherwise channel 0 of the test signals follows the module's
    // sampling mode.
    if (m_source)
        return *m_source;
    if (m_shape.samplingEnable)
        return testSignals(ChannelZero::SamplingEnable);
    if (m_shape.edgeSampling)
        return testSignals(ChannelZero::SamplingClock);
    return testSignals(ChannelZero::Counter);
}

ReadGeometry SimAnalyzerModule::readGeometry() const
{
    return sim::readGeometry(deviceType(), builtIn(), firmwareLevel(), descriptor(), m_dataCount, m_headEntries);
}

std::uint32_t SimAnalyzerModule::statusWord() const
{
    const std::int64_t now = nowNs();
    std::uint32_t status = 0;
    // Bit 0 is set while running and bit 1 while stopping, both judged at the current simulated
    // time.
    if (m_acquisition.running(now))
        status |= 0x01;
    if (m_acquisition.stopping(now))
        status |= 0x02;
    // The memory's bits show from the start of a capture until the capture logic is cleared.
    if (!m_acquisition.started())
        return status;
    status |= interleaveBits();
    // Example: a built-in, uncompressed module on type 10 or above with 5 head entries left gives
    // 5 & 7 = 5 in bits 8-10, which is 0x500. A compressed one sets 0x80 only when none are left.
    if (deviceType() >= 10 && builtIn()) {
        // The head entries still to be read: bits 8-10, or bit 7 once none are left. Until the
        // first read of this capture none of them has been read.
        const bool reading = m_laidOut && m_layoutKey.serial == m_acquisition.serial();
        const int remaining = reading ? m_memory.headRemaining() : m_headEntries;
        if (m_shape.compressed)
            status |= remaining == 0 ? 0x80u : 0u;
        else
            status |= std::uint32_t(remaining & 7) << 8;
    }
    return status;
}

void SimAnalyzerModule::reset()
{
    // Clearing m_laidOut makes the next read rebuild the layout rather than serve the previous
    // capture.
    SimSlotModule::reset();
    m_acquisition.clear();
    m_laidOut = false;
}

std::uint64_t SimAnalyzerModule::mask64(int code) const
{
    // Two setting words form one 64-bit mask, with word 0 as the low half and word 1 as the high
    // half. An unset code gives 0.
    return std::uint64_t(settingWord(*this, code, 0)) | std::uint64_t(settingWord(*this, code, 1)) << 32;
}

void SimAnalyzerModule::command(int code, std::span<const std::uint32_t> params)
{
    // The base class sees every code first, so the slot's settings are stored even for codes this
    // module then ignores.
    SimSlotModule::command(code, params);
    if (!accepts(code))
        return;
    const std::int64_t now = nowNs();
    switch (code) {
    case cmd::kPreStart:
        // The capture logic and its memory are cleared; 0x00 follows and changes nothing more.
        m_acquisition.clear();
        break;
    case cmd::kStartCapture:
        startCapture(now);
        break;
    case cmd::kArmTrigger:
        m_acquisition.arm(now);
        break;
    case cmd::kStopCapture:
        m_acquisition.stop(now);
        break;
    default:
        break;
    }
}

void SimAnalyzerModule::startCapture(std::int64_t now)
{
    const ModuleDescriptor& module = descriptor();
    RunSettings settings;
    // The interval setting defaults to 0x80 when unset and is converted using the module's clock
    // period.
    settings.intervalNs = samplingIntervalNs(settingWord(*this, cmd::kSamplingInterval, 0, 0x80), clockPeriodNs());
    // Trigger masks and position are read only for plain sampling. Sampling-enable and
    // edge-sampling modules leave them at their defaults.
    if (!m_shape.samplingEnable && !m_shape.edgeSampling) {
        settings.masks.rising = mask64(cmd::kTriggerRising);
        settings.masks.falling = mask64(cmd::kTriggerFalling);
        settings.masks.levelValue = mask64(cmd::kTriggerLevelValue);
        settings.masks.levelCare = mask64(cmd::kTriggerLevelCare);
        settings.place = decodeTriggerPosition(settingWord(*this, cmd::kTriggerPosition, 0), module, m_dataCount);
    }
    settings.overwrite = settingWord(*this, cmd::kRunMode, 0) != 0;
    settings.sampleBeforeEdge = settingWord(*this, cmd::kSamplingEdge, 0) != 0;
    // Example: bankCount 2 with 16 channels each and input group 3 gives 3 % 2 = 1, so the channel
    // offset is 16.
    if (module.bankCount > 1)
        settings.channelOffset = int(settingWord(*this, cmd::kInputGroup, 0) % std::uint32_t(module.bankCount))
            * module.channelCount();
    m_startupSamples = startupSamples();
    settings.startupSamples = m_startupSamples;
    // The test signals restart only when no source has been injected.
    settings.restartSignals = m_source == nullptr;
    ++m_captures;
    // Without an override, head entries cycle with the capture count: 0 to 7 when uncompressed and
    // 0 to 8 when compressed. For example, the 11th compressed capture gives 2.
    m_headEntries = m_headOverride ? *m_headOverride : m_captures % (m_shape.compressed ? 9 : 8);
    m_acquisition.start(&signalSource(), now, settings);
}

void SimAnalyzerModule::ensureLayout()
{
    const std::int64_t now = nowNs();
    // The cut time is part of the key, so a running capture is laid out again as time moves on,
    // while the rewind test below ignores it.
    const LayoutKey key{m_acquisition.serial(), m_acquisition.cutNs(now), firmwareLevel(), interleaveBits()};
    if (m_laidOut && key == m_layoutKey)
        return;
    // The read position starts again for a new capture, not when a running one moves on.
    const bool rewind = !m_laidOut || key.serial != m_layoutKey.serial || key.firmwareLevel != m_layoutKey.firmwareLevel
        || key.bits != m_layoutKey.bits;
    m_layoutKey = key;
    m_laidOut = true;

    const ReadGeometry geometry = readGeometry();
    GroundTruth truth;
    truth.captured = m_acquisition.started();
    truth.compressed = m_shape.compressed;
    truth.channelCount = m_shape.channelCount;
    truth.dataCount = m_dataCount;
    truth.status = key.bits;
    truth.intervalNs = m_acquisition.sampler().intervalNs();
    truth.startNs = m_acquisition.sampler().startNs();
    truth.signalStartNs = m_acquisition.sampler().signalTimeOf(0);
    truth.armSample = m_acquisition.armSample();

    if (m_shape.compressed) {
        const RecordImage& image = m_acquisition.recordsAt(now);
        // Packed-record entries keep only the low 16 channel bits. Other entry forms use the
        // sampler's channel mask.
        const std::uint64_t mask = geometry.form == EntryForm::PackedRecord ? 0xFFFF : m_acquisition.sampler().channelMask();
        const SampleMemory::RecordLayout layout
            = m_memory.layoutRecords(image, m_shape.positions, m_shape.trimBlock, mask, m_shown);
        m_pointer = layout.pointer;
        truth.records = std::span<const ShownRecord>(m_shown).first(std::size_t(layout.shownCount));
        // hasData is true only when two or more records are shown.
        truth.hasData = layout.shownCount >= 2;
        truth.sampleCount = layout.sampleCount;
        // Types 6 to 9 below firmware level 3 are not asked for the pointer word: the host takes
        // the trigger as not found.
        const bool pointerRead = !(deviceType() >= 6 && deviceType() <= 9 && key.firmwareLevel <= 2);
        truth.triggerFound = pointerRead && layout.triggerFound;
        truth.triggerIndex = truth.triggerFound ? layout.triggerSample : 0;
    } else {
        const PositionImage& image = m_acquisition.positionsAt(now);
        const MergeOrder order = mergeOrderOf(descriptor(), key.bits);
        m_memory.layoutPositions(geometry, order, m_shape.channelCount, m_dataCount, image.positions, m_carried);
        // In kept-sample modes the trigger is never reported as found, and its index is 0.
        const bool kept = m_shape.samplingEnable || m_shape.edgeSampling;
        if (kept) {
            // The host packs the samples with channel 0 high to the front: after a position the
            // reads do not carry, nothing it shows is known.
            const auto missing = std::find(m_carried.begin(), m_carried.end(), std::uint8_t(0));
            // Example: carried flags 1,1,0,1 become 1,1,0,0, so every position from the first gap
            // onward counts as uncarried.
            std::fill(missing, m_carried.end(), std::uint8_t(0));
        }
        // The first m_startupSamples positions come before the data, and both spans skip them. So
        // at least startupSamples + dataCount positions must exist.
        const std::size_t first = std::size_t(m_startupSamples);
        truth.samples = image.positions.subspan(first, std::size_t(m_dataCount));
        truth.carried = std::span<const std::uint8_t>(m_carried).subspan(first, std::size_t(m_dataCount));
        truth.uncarried = std::count(truth.carried.begin(), truth.carried.end(), std::uint8_t(0));
        truth.firstSample = image.firstSample + m_startupSamples;
        truth.keptSamples = image.kept;
        truth.triggerFound = !kept && image.triggerSeen;
        truth.triggerIndex = kept ? 0 : triggerIndexOf(m_acquisition.settings().place, m_dataCount);
    }
    m_truth = truth;
    // The rewind comes last, so reading starts again on the freshly laid-out image.
    if (rewind)
        m_memory.rewind(geometry);
}

const GroundTruth& SimAnalyzerModule::groundTruth()
{
    // The layout is built on demand, so the truth reflects the simulated time of this call.
    ensureLayout();
    return m_truth;
}

void SimAnalyzerModule::readData(int code, std::span<std::uint8_t> answer)
{
    switch (code) {
    case cmd::kCapturedEntries:
    case cmd::kMemoryBlock:
        ensureLayout();
        m_memory.read(code, answer);
        break;
    case cmd::kPointerWord:
        // Only compressed modules answer the pointer word. For other modules the answer buffer is
        // left untouched.
        if (m_shape.compressed) {
            ensureLayout();
            const std::array<std::uint32_t, 2> words{m_pointer.writeStop, m_pointer.word1};
            putWords(answer, words);
        }
        break;
    default:
        break;
    }
}

} // namespace seiran::sim
