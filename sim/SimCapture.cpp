/*
 * Simulates what an analyzer module's memory holds after a capture. A Sampler turns a SignalSource
 * into samples on the module's clock, jumping from one signal transition to the next instead of
 * visiting every sample. An Acquisition carries one capture through start, arm and stop: arm finds
 * the trigger, the records or the kept samples, and from them the time the capture ends by itself.
 * positionsAt and recordsAt build the memory as it stands at the cut and cache it until the serial
 * or the cut changes. The free functions decode the interval code, the trigger position word, the
 * configuration's clock and start-up samples, and the data count.
 */
#include "SimCapture.h"

#include <algorithm>
#include <array>
#include <bit>
#include <limits>
#include <numeric>

namespace seiran::sim {

namespace {

// Ordered from the shortest interval to the longest: index 0 gives one clock period and index 20
// gives period x 5 x 10^6.
constexpr std::array<std::uint32_t, 21> kIntervalCodes = {0x80, 0x81, 0x70, 0x71, 0x72, 0x60, 0x61, 0x62, 0x50, 0x51, 0x52,
                                                          0x40, 0x41, 0x42, 0x30, 0x31, 0x32, 0x20, 0x21, 0x22, 0x10};
constexpr std::array<std::int64_t, 3> kIntervalSteps = {1, 2, 5};

// A record holds at most this many samples (count word bits 0-6 hold the run length - 1).
constexpr int kRunLimit = 128;
// Steps the trigger search and the search for kept samples may take before a capture is taken
// to wait for ever (until it is stopped).
constexpr std::int64_t kSearchBudget = std::int64_t(1) << 22;
// A periodic signal whose samples repeat within this many is sampled once and repeated.
constexpr std::int64_t kPatternSamples = 4096;

// Rounds toward negative infinity where `/` truncates: floorDiv(-7, 2) is -4, not -3. The
// sample-index arithmetic needs this for times before the clock's start.
std::int64_t floorDiv(std::int64_t a, std::int64_t b)
{
    std::int64_t q = a / b;
    if (a % b != 0 && (a < 0) != (b < 0))
        --q;
    return q;
}

// After `word & mask`, the three values that pick a place; any other value falls back to
// `otherwise`.
struct PositionCodes {
    std::uint32_t mask;
    std::uint32_t left, centre, right;
    TriggerPlace otherwise;
};

// Plain modules, then the 5.3/5.4 designs with 1024 samples and with any other count.
constexpr PositionCodes kPlainPositions = {0xFFFFFFFFu, 0, 1, 2, TriggerPlace::Left};
// Random-word designs compare only the masked low bits, and an unknown code means Right, not Left
// as on plain modules.
constexpr PositionCodes kRandomPositions1024 = {0x3FF, 20, 516, 1012, TriggerPlace::Right};
constexpr PositionCodes kRandomPositionsOther = {0xFFF, 36, 2052, 4068, TriggerPlace::Right};

struct PeriodByName {
    std::string_view part; // of the configuration's base name
    int periodNs;
};

// First match wins: the external-clock and generator modes before the frequency in their names.
constexpr PeriodByName kPeriodsByName[] = {
    {"PLLx1", 10}, {"ExtClk", 20}, {"Gen8ch", 10}, {"200m", 5}, {"100m", 10},
    {"100M", 10},  {"66m", 15},    {"50M", 20},    {"AX-9", 5},
};

// One row per clock period; a device type whose bit is set in `types` gets that period.
struct PeriodByType {
    std::uint16_t types; // bit t: DeviceType t
    int periodNs;
};

// The loop-back test configurations run at the fastest analyzer clock of their type.
constexpr PeriodByType kLoopBackPeriods[] = {
    {(1u << 7) | (1u << 8) | (1u << 10) | (1u << 11) | (1u << 12) | (1u << 13), 5},
    {(1u << 4) | (1u << 6), 10},
    {1u << 9, 15},
};
// For loop-back configurations whose device type has no bit in any row.
constexpr int kOtherLoopBackPeriod = 20;

bool contains(std::string_view text, std::string_view part)
{
    return text.find(part) != std::string_view::npos;
}

} // namespace

// Linear search over the 21 codes; its result is also the exponent source in samplingIntervalNs.
int intervalIndexOfCode(std::uint32_t code)
{
    for (std::size_t i = 0; i < kIntervalCodes.size(); ++i)
        if (kIntervalCodes[i] == code)
            return int(i);
    return -1;
}

// Example: code 0x72 has index 4, so the step is kIntervalSteps[1] = 2 and the factor is 10^1. On
// a 10 ns clock that gives 200 ns.
std::int64_t samplingIntervalNs(std::uint32_t code, int clockPeriodNs)
{
    const int index = std::max(intervalIndexOfCode(code), 0);
    // A zero or negative clock period counts as 1 ns, so the interval is never 0.
    std::int64_t interval = std::max(clockPeriodNs, 1) * kIntervalSteps[std::size_t(index % 3)];
    for (int i = 0; i < index / 3; ++i)
        interval *= 10;
    return interval;
}

TriggerPlace decodeTriggerPosition(std::uint32_t word, const ModuleDescriptor& module, int dataCount)
{
    // Only kind 5 with subKind 3 or 4 reads the random-word codes; every other module reads 0/1/2
    // in the full word.
    const bool randomWord = module.kind == 5 && (module.subKind == 3 || module.subKind == 4);
    const PositionCodes& codes = !randomWord ? kPlainPositions
        : dataCount == 1024                 ? kRandomPositions1024
                                            : kRandomPositionsOther;
    const std::uint32_t value = word & codes.mask;
    if (value == codes.left)
        return TriggerPlace::Left;
    if (value == codes.centre)
        return TriggerPlace::Centre;
    if (value == codes.right)
        return TriggerPlace::Right;
    return codes.otherwise;
}

// With 1024 data, Centre gives 512 and Right gives 1023.
int triggerIndexOf(TriggerPlace place, int dataCount)
{
    switch (place) {
    case TriggerPlace::Centre: return dataCount / 2;
    // The clamp keeps a data count of 0 at index 0 instead of -1.
    case TriggerPlace::Right: return std::max(dataCount - 1, 0);
    case TriggerPlace::Left: break;
    }
    return 0;
}

// Example: rising = 0b1, no level care, previous 0 and current 1 give up = 1, so it matches. The
// same samples with falling = 0b1 do not match.
bool TriggerMasks::matches(std::uint64_t previous, std::uint64_t current) const
{
    // Checked first: a cared-for channel off its level rejects the sample even when an edge was
    // seen.
    if (((current ^ levelValue) & levelCare) != 0)
        return false;
    // With only level conditions, every sample that meets the levels matches, whatever came
    // before.
    if ((rising | falling) == 0)
        return true;
    const std::uint64_t up = ~previous & current & rising;
    const std::uint64_t down = previous & ~current & falling;
    return (up | down) != 0;
}

// Drops conditions on channels the module does not have, so a condition on a missing channel can
// neither block nor satisfy the search.
TriggerMasks TriggerMasks::limitedTo(std::uint64_t channelMask) const
{
    return {rising & channelMask, falling & channelMask, levelValue & channelMask, levelCare & channelMask};
}

// Loop-back and test configurations take their clock from the device type; the others take it from
// a name fragment. The start-up count comes from the channel text in every case.
ModeTraits modeTraitsOf(std::string_view configuration, int deviceType)
{
    ModeTraits traits;
    // An empty name keeps both defaults: 10 ns and 96 start-up samples.
    if (configuration.empty())
        return traits;
    if (configuration.starts_with("TEST-") || contains(configuration, "loop_back")) {
        traits.analyzerClockPeriodNs = kOtherLoopBackPeriod;
        // No break here: every row is tested and the last matching row wins. A device type outside
        // 0 to 15 keeps 20 ns.
        for (const PeriodByType& row : kLoopBackPeriods)
            if (deviceType >= 0 && deviceType < 16 && (row.types >> deviceType & 1u) != 0)
                traits.analyzerClockPeriodNs = row.periodNs;
    } else {
        // A name with no listed fragment keeps the 10 ns default.
        for (const PeriodByName& row : kPeriodsByName) {
            if (contains(configuration, row.part)) {
                traits.analyzerClockPeriodNs = row.periodNs;
                break;
            }
        }
    }
    // The base names carry the channel text of their mode ("16ch", "32ch").
    const bool wide = ((deviceType == 7 || deviceType == 8) && contains(configuration, "16ch"))
        || (deviceType >= 10 && contains(configuration, "32ch"));
    // Types 7 and 8 need "16ch", and types 10 and above need "32ch", to drop 97 samples; every
    // other case drops 96.
    traits.startupSamples = wide ? 97 : 96;
    return traits;
}

// Example: depth 4096 with both trims gives 4096 - 129 - 1 = 3966. Compressed modules ignore the
// trims.
int analyzerDataCount(const ModuleDescriptor& module)
{
    if (module.has(kCompressed))
        return module.depth();
    return module.depth() - (module.has(kTrimBlock) ? 129 : 0) - (module.has(kTrimOne) ? 1 : 0);
}

// The walk is given the module's channel mask rotated into the source's bit positions, so it only
// tracks the 64-input block this module sees. Signal time starts equal to clock time.
Sampler::Sampler(const SignalSource* source, std::int64_t startNs, std::int64_t intervalNs, int channelOffset,
                 int channelCount)
    : m_source(source)
    , m_start(startNs)
    , m_interval(std::max<std::int64_t>(intervalNs, 1))
    , m_signalStart(startNs)
    , m_offset(channelOffset & 63)
    , m_mask(channelCount >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << channelCount) - 1)
    , m_walk(source, std::rotl(m_mask, m_offset))
{
}

// Rounds up. With start 0 and interval 10, time 25 gives sample 3 (at 30), and time -5 gives
// sample 0. Times at or past kNever / 2 mean no such sample.
std::int64_t Sampler::firstAtOrAfter(std::int64_t timeNs) const
{
    // Keeps kNever-like times from overflowing the arithmetic below.
    if (timeNs >= kNever / 2)
        return kNoSample;
    return floorDiv(timeNs - m_start + m_interval - 1, m_interval);
}

// Chosen so that signalTimeOf(k) == signalNs; every other sample keeps its interval spacing from
// there.
void Sampler::setSignalOrigin(std::int64_t k, std::int64_t signalNs)
{
    m_signalStart = signalNs - k * m_interval;
}

std::int64_t Sampler::firstAtOrAfterSignal(std::int64_t signalNs) const
{
    if (signalNs >= kNever / 2)
        return kNoSample;
    return floorDiv(signalNs - m_signalStart + m_interval - 1, m_interval);
}

// Rotates the module's block of inputs down to bit 0 and masks off the channels beyond its count.
// Without a source every sample is 0.
std::uint64_t Sampler::at(std::int64_t k) const
{
    if (!m_source)
        return 0;
    return std::rotr(m_walk.levels(signalTimeOf(k)), m_offset) & m_mask;
}

// Returns kNoSample when no watched channel changes again, or when there is no source.
std::int64_t Sampler::nextCandidate(std::int64_t k, std::uint64_t channels) const
{
    const std::uint64_t wanted = std::rotl(channels & m_mask, m_offset);
    if (!m_source || wanted == 0)
        return kNoSample;
    // Called only to position the walk at sample k, so that nextChange searches forward from
    // there; its result is not needed.
    m_walk.levels(signalTimeOf(k));
    const std::int64_t change = m_walk.nextChange(wanted);
    if (change == kNever)
        return kNoSample;
    // A change that falls between samples is first seen at the next sample taken; the max keeps
    // the answer strictly after k.
    return std::max(firstAtOrAfterSignal(change), k + 1);
}

// Clears `out` first, because fillPart only ORs bits in.
void Sampler::fill(std::int64_t first, std::span<std::uint64_t> out) const
{
    std::fill(out.begin(), out.end(), std::uint64_t(0));
    if (!m_source || out.empty())
        return;
    const int parts = m_source->partCount();
    const std::uint64_t wanted = std::rotl(m_mask, m_offset);
    // Too many parts for the walk: the whole source is walked as one.
    if (parts > SignalWalk::kMaxParts) {
        fillPart(-1, wanted, first, out);
        return;
    }
    // Each part on its own: a slow signal costs its few transitions even while a fast clock
    // changes at every sample, and a fast one with a short period is sampled for one period
    // and repeated.
    std::array<std::uint64_t, kPatternSamples> pattern;
    for (int part = 0; part < parts; ++part) {
        const std::uint64_t mine = m_source->partChannels(part) & wanted;
        if (mine == 0)
            continue;
        const std::int64_t period = m_source->partPeriod(part);
        // The number of samples after which a periodic part is sampled at the same phase again.
        // Example: period 100 ns with a 30 ns interval gives gcd 10, so the cycle is 10 samples
        // (300 ns, three periods).
        const std::int64_t cycle = period > 0 ? period / std::gcd(period, m_interval) : 0;
        // Walks the part directly when it is not periodic, when its cycle exceeds the 4096-word
        // stack buffer, or when `out` is shorter than four cycles; repeating would not pay off
        // there.
        if (cycle <= 0 || cycle > kPatternSamples || cycle * 4 > std::int64_t(out.size())) {
            fillPart(part, mine, first, out);
            continue;
        }
        const std::span<std::uint64_t> one(pattern.data(), std::size_t(cycle));
        std::fill(one.begin(), one.end(), std::uint64_t(0));
        fillPart(part, mine, first, one);
        // Copies the one sampled cycle across `out` from its start, because that cycle was sampled
        // from `first` itself.
        std::size_t at = 0;
        for (std::size_t i = 0; i < out.size(); ++i) {
            out[i] |= one[at];
            if (++at == one.size())
                at = 0;
        }
    }
}

// Each pass covers one stretch of constant level: from sample k to the first sample that can see
// the part's next change. Cost follows the part's transitions, not the sample count.
void Sampler::fillPart(int part, std::uint64_t mine, std::int64_t first, std::span<std::uint64_t> out) const
{
    std::size_t i = 0;
    std::int64_t k = first;
    while (i < out.size()) {
        const std::int64_t t = signalTimeOf(k);
        const std::uint64_t raw = part < 0 ? m_source->levels(t) : m_source->partLevels(part, t);
        const std::uint64_t value = std::rotr(raw & mine, m_offset) & m_mask;
        const std::int64_t change = part < 0 ? m_source->nextChange(t, mine) : m_source->partNextChange(part, t, mine);
        // With no further change, `next` is kNoSample, so the run covers the rest of `out`.
        const std::int64_t next = change == kNever ? kNoSample : std::max(firstAtOrAfterSignal(change), k + 1);
        const std::size_t run = std::size_t(std::min<std::int64_t>(next - k, std::int64_t(out.size() - i)));
        // Zero runs are skipped, because `out` was already cleared or holds other parts' bits.
        if (value != 0)
            for (std::size_t j = 0; j < run; ++j)
                out[i + j] |= value;
        i += run;
        k += std::int64_t(run);
    }
}

// Checks only the samples where a watched channel may have changed; between them neither level nor
// edge conditions can newly match.
std::int64_t Sampler::findTrigger(std::int64_t from, const TriggerMasks& masks, std::int64_t budget) const
{
    const std::uint64_t watched = masks.channels() & m_mask;
    // With no watched channel the trigger is the first sample searched.
    if (watched == 0)
        return from;
    std::uint64_t previous = at(from - 1);
    std::int64_t k = from;
    // The budget counts candidate jumps, not samples, so a quiet signal can be searched far ahead
    // cheaply.
    for (std::int64_t step = 0; step < budget; ++step) {
        const std::uint64_t current = at(k);
        if (masks.matches(previous, current))
            return k;
        // Until the next candidate the watched channels keep their levels: no edge, no new level.
        const std::int64_t next = nextCandidate(k, watched);
        if (next >= kNoSample)
            return -1;
        previous = current;
        k = next;
    }
    return -1;
}

// Only the buffers of the module's kind are allocated: records for compressed shapes, positions
// otherwise.
Acquisition::Acquisition(const CaptureShape& shape)
    : m_shape(shape)
{
    if (shape.compressed) {
        m_runs = ZeroedArray<SampleRun>(std::size_t(shape.positions));
        m_scratch = ZeroedArray<SampleRun>(std::size_t(shape.positions));
    } else {
        m_positions = ZeroedArray<std::uint64_t>(std::size_t(shape.positions));
    }
}

// The serial bump invalidates any cached image, even when the new capture reaches the same cut
// time.
void Acquisition::clear()
{
    m_started = false;
    m_armed = false;
    m_stopped = false;
    m_triggerSample = -1;
    m_endNs = kNever;
    m_armedRuns = 0;
    ++m_serial;
}

// The sampler is rebuilt here, so sample 0 is taken at the start command's time.
void Acquisition::start(const SignalSource* source, std::int64_t nowNs, const RunSettings& settings)
{
    clear();
    m_started = true;
    m_settings = settings;
    m_sampler = Sampler(source, nowNs, settings.intervalNs, settings.channelOffset, m_shape.channelCount);
    // The status word keeps showing the stop for four sample intervals (see stopping).
    m_stopHoldNs = 4 * m_sampler.intervalNs();
    if (m_shape.armsAtStart)
        arm(nowNs);
}

// Ignored once the capture is stopped or already armed, and before any start.
void Acquisition::arm(std::int64_t nowNs)
{
    // Arming twice would redo the trigger search and move the capture's end.
    if (!m_started || m_stopped || m_armed)
        return;
    m_armed = true;
    m_armSample = m_sampler.firstAtOrAfter(nowNs);
    if (m_settings.restartSignals) {
        // A capture that triggers at once shows from here: its pre-trigger part of the memory
        // on bit-plane modules, the arm sample on the others.
        const bool planes = !(m_shape.samplingEnable || m_shape.edgeSampling || m_shape.compressed);
        // Example: Centre with 1024 data and 96 start-up samples gives before = 608. Sample
        // armSample - 608, the first memory position of a capture that triggers at once, then sees
        // signal time -kSignalLeadNs.
        const std::int64_t before = planes ? triggerIndexOf(m_settings.place, m_shape.dataCount) + m_settings.startupSamples : 0;
        m_sampler.setSignalOrigin(m_armSample - before, -kSignalLeadNs);
    }
    ++m_serial;
    if (m_shape.samplingEnable || m_shape.edgeSampling)
        armKept();
    else if (m_shape.compressed)
        armRecords();
    else
        armBitPlanes();
}

// Only the first stop sets the stop time; a later stop just bumps the serial.
void Acquisition::stop(std::int64_t nowNs)
{
    // Without a start the sampler was never built, so the stop hold is taken from the settings'
    // interval.
    if (!m_started)
        m_stopHoldNs = 4 * m_settings.intervalNs;
    if (!m_stopped) {
        m_stopped = true;
        m_stopNs = nowNs;
    }
    ++m_serial;
}

bool Acquisition::running(std::int64_t nowNs) const
{
    return m_started && !m_stopped && nowNs < m_endNs;
}

// The hold is at least 1 ns, so a stop always shows as stopping for a moment.
bool Acquisition::stopping(std::int64_t nowNs) const
{
    return m_stopped && nowNs < m_stopNs + std::max<std::int64_t>(m_stopHoldNs, 1);
}

// The memory never holds samples past the natural end, even when the stop or the read comes later.
std::int64_t Acquisition::cutNs(std::int64_t nowNs) const
{
    return std::min(m_stopped ? m_stopNs : nowNs, m_endNs);
}

// No trigger leaves m_endNs at kNever: the capture runs until it is stopped.
void Acquisition::armBitPlanes()
{
    m_triggerSample = m_sampler.findTrigger(m_armSample, m_settings.masks.limitedTo(m_sampler.channelMask()), kSearchBudget);
    if (m_triggerSample < 0)
        return;
    const int position = triggerIndexOf(m_settings.place, m_shape.dataCount);
    // Example: trigger 5000, Centre with 1024 data and 96 start-up samples gives windowFirst 5000
    // - 512 - 96 = 4392. The capture ends at the time of sample 4392 + 1120 = 5512.
    m_windowFirst = m_triggerSample - position - m_settings.startupSamples;
    m_endNs = m_sampler.timeOf(m_windowFirst + shownPositions());
}

// Capped at the memory size, in case the data count and the start-up samples together exceed the
// positions.
std::int64_t Acquisition::shownPositions() const
{
    return std::min<std::int64_t>(m_settings.startupSamples + std::int64_t(m_shape.dataCount), m_shape.positions);
}

// Non-overwriting captures end just after the sample that fills the memory; if the budget runs out
// first, they keep running.
void Acquisition::armKept()
{
    // Overwriting captures run until they are stopped.
    if (m_settings.overwrite)
        return;
    std::int64_t last = -1;
    // The until of kNoSample - 1 leaves only the step budget as a limit; this call only counts and
    // notes the last kept index.
    const std::int64_t kept = collectKept(m_armSample, kNoSample - 1, 0, shownPositions(), nullptr, &last);
    if (kept == shownPositions())
        m_endNs = m_sampler.timeOf(last + 1);
}

// Walks from `from` toward `until`, keeping samples by the module's rule. It skips the first
// `skip` kept samples, writes at most `count` into `out` when one is given, and returns how many
// were written.
std::int64_t Acquisition::collectKept(std::int64_t from, std::int64_t until, std::int64_t skip, std::int64_t count,
                                      std::uint64_t* out, std::int64_t* lastIndex) const
{
    std::int64_t seen = 0;
    std::int64_t written = 0;
    std::int64_t k = from;
    const std::uint64_t all = m_sampler.channelMask();
    // Sampling enable keeps every sample whose channel 0 is high, taken a whole run of equal
    // samples at a time.
    if (m_shape.samplingEnable) {
        for (std::int64_t step = 0; k < until && written < count && step < kSearchBudget; ++step) {
            const std::uint64_t value = m_sampler.at(k);
            // The end of this run: the next sample where any channel may change, clipped to
            // `until`.
            const std::int64_t end = std::min(m_sampler.nextCandidate(k, all), until);
            if ((value & 1u) != 0) {
                const std::int64_t run = end - k;
                // Example: skip 10 with 6 kept so far and a high run of 8 skips 4 of them and
                // takes up to 4.
                const std::int64_t skipHere = std::clamp<std::int64_t>(skip - seen, 0, run);
                const std::int64_t take = std::min(run - skipHere, count - written);
                if (out)
                    std::fill_n(out + written, take, value);
                written += take;
                seen += run;
                if (take > 0 && lastIndex)
                    *lastIndex = k + skipHere + take - 1;
            }
            k = end;
        }
        return written;
    }
    // Edge sampling: a sample where channel 0 rose since the sample before, or that sample
    // before; channel 0 is stored high, as the clock that took it.
    bool previousHigh = (m_sampler.at(from - 1) & 1u) != 0;
    // Only channel 0's transitions are visited, so each step is one channel-0 change.
    for (std::int64_t step = 0; k < until && written < count && step < kSearchBudget; ++step) {
        const std::uint64_t value = m_sampler.at(k);
        const bool high = (value & 1u) != 0;
        if (high && !previousHigh) {
            if (seen >= skip) {
                if (out)
                    out[written] = m_settings.sampleBeforeEdge ? m_sampler.at(k - 1) | 1u : value;
                ++written;
                if (lastIndex)
                    *lastIndex = k;
            }
            ++seen;
        }
        previousHigh = high;
        k = m_sampler.nextCandidate(k, 1u);
    }
    return written;
}

// A channel outside 0 to 63 turns the fault off. The image serial is reset so that the next read
// rebuilds the image.
void Acquisition::setFlippedBit(int channel, std::int64_t sample)
{
    m_flipChannel = channel >= 0 && channel < 64 ? channel : -1;
    m_flipSample = sample;
    m_imageSerial = ~std::uint64_t(0); // the next image is made again
}

// Returns a cached image while neither the serial nor the cut has changed. The image's span points
// into m_positions, so it changes on the next rebuild.
const PositionImage& Acquisition::positionsAt(std::int64_t nowNs)
{
    const std::int64_t cut = cutNs(nowNs);
    if (m_imageSerial == m_serial && m_imageCut == cut)
        return m_positionImage;
    m_imageSerial = m_serial;
    m_imageCut = cut;

    PositionImage image;
    image.positions = m_positions;
    // Positions are cleared on each rebuild; kinds that write fewer than all positions leave zeros
    // behind.
    std::fill(m_positions.begin(), m_positions.end(), std::uint64_t(0));
    // Samples before `until` are the ones taken before the cut.
    const std::int64_t until = m_sampler.firstAtOrAfter(cut);
    // The start-up samples and the samples shown are the last ones before the cut; at a natural
    // end that is the window around the trigger. Positions after them are not shown.
    const std::int64_t size = shownPositions();
    if (!m_started) {
        // Nothing captured since the memory was cleared.
    } else if (!m_shape.samplingEnable && !m_shape.edgeSampling) {
        // Example: a natural end at sample 5512 with 1120 shown positions gives firstSample 4392,
        // the window armBitPlanes chose.
        image.firstSample = until - size;
        image.kept = size;
        image.triggerSeen = m_triggerSample >= 0 && m_sampler.timeOf(m_triggerSample) < cut;
        // Fills the whole position buffer, including positions past the shown ones.
        m_sampler.fill(image.firstSample, m_positions);
        // The fault's shown-sample index is offset by the start-up samples to reach its memory
        // position.
        const std::int64_t flipAt = m_settings.startupSamples + m_flipSample;
        if (m_flipChannel >= 0 && flipAt >= 0 && flipAt < size && flipAt < std::int64_t(m_positions.size()))
            m_positions[std::size_t(flipAt)] ^= std::uint64_t(1) << m_flipChannel;
    } else if (m_armed && !m_settings.overwrite) {
        // Non-overwriting kept samples run from the arm sample forward; an unarmed capture keeps
        // none.
        image.kept = collectKept(m_armSample, until, 0, size, m_positions.data(), nullptr);
    } else if (m_armed) {
        // The ring of an overwriting capture: the last samples kept before the cut.
        std::int64_t span = 2 * size;
        std::int64_t from = 0;
        std::int64_t total = 0;
        // Widens the look-back window until it holds enough kept samples. Example: a window of
        // 2240 samples holding 700 doubles to 4480. If that holds 1500, the final pass skips the
        // first 380 and keeps the last 1120.
        for (;;) {
            from = std::max(m_armSample, until - span);
            total = collectKept(from, until, 0, std::numeric_limits<std::int64_t>::max(), nullptr, nullptr);
            if (total >= size || from == m_armSample || span > (kNoSample >> 2))
                break;
            span *= 2;
        }
        // Skipping the excess oldest kept samples leaves exactly the newest `size`, as a ring
        // would hold them.
        image.kept = collectKept(from, until, std::max<std::int64_t>(total - size, 0), size, m_positions.data(), nullptr);
    }
    m_positionImage = image;
    return m_positionImage;
}

// Example with 4096 entries: Left leaves 4079 after the trigger, Right leaves 16, and Centre
// leaves 2048 (2112 with trimBlock).
std::int64_t Acquisition::recordsAfterTrigger() const
{
    // Entries written after the trigger's: the trigger stays near the front, the middle or the
    // end of what the host shows; modules that drop their newest 128 entries write them on top.
    const std::int64_t n = m_shape.positions;
    switch (m_settings.place) {
    case TriggerPlace::Left: return n - 17;
    case TriggerPlace::Centre: return m_shape.trimBlock ? n / 2 + 64 : n / 2;
    case TriggerPlace::Right: return m_shape.trimBlock ? 145 : 16;
    }
    return n / 2;
}

// Each record ends at a value change, after 128 samples, at `until`, or before a split sample,
// whichever comes first.
std::int64_t Acquisition::writeRuns(std::int64_t from, std::int64_t until, std::int64_t maxRuns,
                                    std::span<const std::int64_t> splits, std::span<SampleRun> ring) const
{
    const std::uint64_t mask = m_sampler.channelMask();
    const std::size_t size = ring.size();
    std::int64_t written = 0;
    std::int64_t k = from;
    while (k < until && written < maxRuns) {
        const std::uint64_t value = m_sampler.at(k);
        const std::int64_t start = k;
        // kRunLimit caps a record: 300 equal samples become records of 128, 128 and 44.
        std::int64_t limit = std::min(until, start + kRunLimit);
        for (std::int64_t split : splits)
            if (split > start)
                limit = std::min(limit, split);
        std::int64_t j = start + 1;
        // Jumps between candidate samples; equal candidates extend the record, and the first
        // differing candidate ends it.
        while (j < limit) {
            const std::int64_t candidate = m_sampler.nextCandidate(j - 1, mask);
            if (candidate >= limit) {
                j = limit;
                break;
            }
            j = candidate;
            // A candidate may hold the same value (a change and its undoing between samples), so
            // the record goes on after it.
            if (m_sampler.at(j) != value)
                break;
            ++j;
        }
        // Stored modulo the ring size, so a ring smaller than the count keeps the newest records.
        ring[std::size_t(written) % size] = {value, start, int(j - start)};
        ++written;
        k = j;
    }
    return written;
}

// Leaves the result oldest first at the front of m_scratch, which is sized to the record memory.
std::int64_t Acquisition::lastRunsBefore(std::int64_t until, std::int64_t count, std::int64_t* written)
{
    *written = 0;
    // No records exist before sample 0, so a cut at or before it returns none.
    if (count <= 0 || until <= 0)
        return 0;
    const std::int64_t size = std::int64_t(m_scratch.size());
    // Looks back at least 1024 samples first and doubles the window, because record lengths are
    // not known in advance.
    std::int64_t span = std::max<std::int64_t>(count, 1024);
    std::int64_t from = 0;
    std::int64_t n = 0;
    for (;;) {
        from = std::max<std::int64_t>(0, until - span);
        n = writeRuns(from, until, std::numeric_limits<std::int64_t>::max(), {}, std::span<SampleRun>(m_scratch));
        // From a point inside the history the first run may be cut: it only counts when more
        // than `count` runs were found.
        if (from == 0 || n > count)
            break;
        span *= 2;
    }
    // Records before `from` were written too; their number is not needed beyond the pointer
    // arithmetic, which only sees it modulo the memory size.
    *written = from == 0 ? n : n + from;
    // The ring wrapped: its oldest record is at n mod size. With size 4096 and n = 5000 that is
    // 904, and rotating brings it to the front.
    if (n > size)
        std::rotate(m_scratch.begin(), m_scratch.begin() + std::ptrdiff_t(n % size), m_scratch.end());
    const std::int64_t held = std::min(n, size);
    // Moves the newest `keep` records to the front so that index 0 is the oldest kept.
    const std::int64_t keep = std::min(held, count);
    std::copy(m_scratch.begin() + std::ptrdiff_t(held - keep), m_scratch.begin() + std::ptrdiff_t(held), m_scratch.begin());
    return keep;
}

// Without a trigger no records are fixed at the arm, and recordsAt reads from the history up to
// the cut instead.
void Acquisition::armRecords()
{
    m_triggerSample = m_sampler.findTrigger(m_armSample, m_settings.masks.limitedTo(m_sampler.channelMask()), kSearchBudget);
    if (m_triggerSample < 0)
        return;
    const std::int64_t n = m_shape.positions;
    const std::int64_t after = recordsAfterTrigger();
    std::int64_t writtenBefore = 0;
    // The records before the trigger leave room for the trigger's record and `after` later ones.
    // Example: 4096 entries at Left gives after = 4079, so 16 records before.
    const std::int64_t before = lastRunsBefore(m_triggerSample, n - 1 - after, &writtenBefore);
    std::copy_n(m_scratch.begin(), before, m_runs.begin());

    // The trigger sample opens an entry of its own. When that entry holds the trigger sample
    // alone, the pointer names the one after it, which then is one sample long as well: the
    // host steps back over a one-sample entry to reach the trigger.
    const std::span<SampleRun> rest = std::span<SampleRun>(m_runs).subspan(std::size_t(before));
    writeRuns(m_triggerSample, kNoSample - 1, 1, {}, rest.first(1));
    const int triggerLength = rest[0].length;
    // A record starting at trigger + 1 must end before trigger + 2, which makes it one sample
    // long.
    const std::array<std::int64_t, 1> split = {m_triggerSample + 2};
    const std::int64_t later = writeRuns(m_triggerSample + triggerLength, kNoSample - 1, after,
                                         triggerLength == 1 ? std::span<const std::int64_t>(split) : std::span<const std::int64_t>(),
                                         rest.subspan(1, std::size_t(after)));
    // At most n records: before + 1 + after, with before at most n - 1 - after.
    m_armedRuns = before + 1 + later;
    m_armedWritten = writtenBefore + 1 + later;
    m_armedTriggerRun = before;
    m_armedPointerRun = triggerLength == 1 ? before + 1 : before;
    const SampleRun& last = m_runs[std::size_t(m_armedRuns - 1)];
    // The capture ends by itself when the last of these records is complete.
    m_endNs = m_sampler.timeOf(last.start + last.length);
}

// Cached like positionsAt and sharing its serial and cut fields, so reading one kind of image
// invalidates the other.
const RecordImage& Acquisition::recordsAt(std::int64_t nowNs)
{
    const std::int64_t cut = cutNs(nowNs);
    if (m_imageSerial == m_serial && m_imageCut == cut)
        return m_recordImage;
    m_imageSerial = m_serial;
    m_imageCut = cut;

    RecordImage image;
    if (m_started) {
        const std::int64_t until = m_sampler.firstAtOrAfter(cut);
        // Before the trigger's time, the fixed records are not yet in memory, so the history
        // branch below is used.
        if (m_armedRuns > 0 && m_sampler.timeOf(m_triggerSample) < cut) {
            // The records are in time order, so the first record starting at or after `until` ends
            // the written part. The trigger's record always starts before `until`, so the count is
            // at least 1.
            const auto end = std::partition_point(m_runs.begin(), m_runs.begin() + std::ptrdiff_t(m_armedRuns),
                                                  [&](const SampleRun& r) { return r.start < until; });
            const std::int64_t count = end - m_runs.begin();
            // The last record may still be growing at the cut, so its length is clipped to the
            // samples taken.
            const SampleRun& last = m_runs[std::size_t(count - 1)];
            image.runs = std::span<const SampleRun>(m_runs).first(std::size_t(count));
            image.lastLength = int(std::min<std::int64_t>(last.length, until - last.start));
            // Leaves out the records that are not written yet at the cut.
            image.written = m_armedWritten - (m_armedRuns - count);
            image.triggerRun = m_armedTriggerRun;
            // Before its record is written, the pointer names no run (-1).
            image.pointerRun = m_armedPointerRun < count ? m_armedPointerRun : -1;
        } else {
            // No trigger yet: the ring holds the newest records before the cut, up to its size.
            std::int64_t written = 0;
            const std::int64_t count = lastRunsBefore(until, m_shape.positions, &written);
            image.runs = std::span<const SampleRun>(m_scratch).first(std::size_t(count));
            image.lastLength = count > 0 ? m_scratch[std::size_t(count - 1)].length : 0;
            image.written = written;
        }
    }
    m_recordImage = image;
    return m_recordImage;
}

} // namespace seiran::sim
