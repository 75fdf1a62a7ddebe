/*
 * Checks and reports where a host breaks the command contract of the simulated instrument. Each
 * rule has a display name, and a table gives the parameter byte count each command code must
 * carry. A breach reaches noteBreach: if nobody is watching, it is printed to stderr at once;
 * otherwise it is stored under a mutex, up to 256 texts, and later ones are only counted per
 * instrument. A test then calls claimBreaches to remove one instrument's breaches up to a serial,
 * and takeUnclaimedBreaches to collect and clear the rest.
 */
#include "SimContract.h"

#include "CommandCodes.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace seiran::sim {

std::string_view contractRuleName(ContractRule rule)
{
    switch (rule) {
    case ContractRule::Endpoint: return "endpoint";
    case ContractRule::FrameLayout: return "frame layout";
    case ContractRule::ParamMultiple: return "parameter bytes not a multiple of 8";
    case ContractRule::ParamLimit: return "more than 128 parameter bytes";
    case ContractRule::ParamCount: return "parameter byte count of the command";
    case ContractRule::Sequence: return "sequence number";
    case ContractRule::WordTwo: return "word 2";
    case ContractRule::RemoteOnly: return "remote-only code over USB";
    case ContractRule::RemoteForm: return "remote form over USB";
    case ContractRule::ReadLength: return "read length";
    case ContractRule::DataPhase: return "data phase";
    case ContractRule::VendorRequest: return "vendor request";
    case ContractRule::VendorLength: return "vendor request length";
    case ContractRule::ConfigFormat: return "configuration download format";
    }
    // Reached only for a value outside the listed enumerators, since the switch returns for each
    // of them.
    return "?";
}

std::string ContractError::text() const
{
    return "contract error (" + std::string(contractRuleName(rule)) + "): " + detail;
}

// Gives 8, 32 or 128 bytes per listed code, 0 for codes that take no parameters, and -1 for any
// other code, so callers can tell an unknown code from a parameterless one.
int tableParamBytes(int code)
{
    switch (code) {
    case cmd::kPreStartFollow: case cmd::kStartCapture: case cmd::kStopCapture:
    case cmd::kSamplingInterval: case cmd::kTriggerRising: case cmd::kTriggerFalling:
    case cmd::kTriggerPosition: case cmd::kAnalyzerReserved25: case cmd::kTriggerLevelValue:
    case cmd::kTriggerLevelCare: case cmd::kArmTrigger: case cmd::kPrepareTrimmedRead:
    case cmd::kPreStart: case cmd::kRunMode: case cmd::kSamplingEdge: case cmd::kInputGroup:
    case cmd::kSamplingDelay: case cmd::kAfterReset: case cmd::kOutputLevel: case cmd::kClockSource:
    case cmd::kStartGeneration: case cmd::kStopGeneration: case cmd::kGenDataCount:
    case cmd::kGenInterval: case cmd::kGenPatternEntry: case cmd::kGenTimes: case cmd::kGenLoadFraming:
    case cmd::kGenAfterLoad: case cmd::kGenRangeStart: case cmd::kGenRangeEnd:
    case cmd::kConfigEight: case cmd::kConfigLineTail: case cmd::kConfigTrailer:
        return 8;
    case cmd::kGenPackedWords: case cmd::kConfigThirtyTwo:
        return 32;
    case cmd::kGenSixteenEntries:
        return 128;
    case cmd::kFpgaReset: case cmd::kConfigBegin:
        return 0;
    default:
        return -1;
    }
}

namespace {

// A stored breach tagged with its instrument's address and serial, which are what claimBreaches
// matches on.
struct Unclaimed {
    const void* instrument;
    std::uint64_t serial;
    std::string text;
};

// Bounded: a run that breaches on every frame must not grow without end. Breaches past the bound
// are only counted, per instrument, so that a test taking them all leaves none behind.
constexpr std::size_t kMaxUnclaimed = 256;

// The number of breaches of one instrument past the bound, with the serial of the newest, which
// decides when claimBreaches removes the entry.
struct Uncounted {
    const void* instrument;
    std::uint64_t lastSerial;
    std::size_t count;
};

std::atomic<bool> g_watching{false};
std::mutex g_mutex;
std::vector<Unclaimed> g_unclaimed;
std::vector<Uncounted> g_dropped;

} // namespace

bool contractChecking()
{
    // Computed once on the first call and cached. Checking stays on unless SEIRAN_SIM_CONTRACT is
    // exactly "off"; an unset variable or any other value, such as "OFF", keeps it on.
    static const bool on = [] {
        const char* value = std::getenv("SEIRAN_SIM_CONTRACT");
        return value == nullptr || std::strcmp(value, "off") != 0;
    }();
    return on;
}

void watchContractBreaches(bool on)
{
    g_watching = on;
}

bool watchingContractBreaches()
{
    return g_watching;
}

std::vector<std::string> takeUnclaimedBreaches()
{
    const std::lock_guard lock(g_mutex);
    std::vector<std::string> out;
    for (const Unclaimed& u : g_unclaimed)
        out.push_back(u.text);
    // The counts of all instruments collapse into one line: 256 stored texts with counts 3 and 2
    // give 256 lines plus "and 5 more".
    std::size_t dropped = 0;
    for (const Uncounted& d : g_dropped)
        dropped += d.count;
    if (dropped > 0)
        out.push_back("and " + std::to_string(dropped) + " more");
    g_unclaimed.clear();
    g_dropped.clear();
    return out;
}

namespace detail {

void noteBreach(const void* instrument, std::uint64_t serial, const ContractError& error)
{
    if (!g_watching) {
        // A program on the simulated instrument says so at once: the host broke the contract.
        std::fprintf(stderr, "simulated instrument: %s\n", error.text().c_str());
        return;
    }
    const std::lock_guard lock(g_mutex);
    // Stored texts never exceed kMaxUnclaimed; the 257th breach starts or raises the count for its
    // instrument.
    if (g_unclaimed.size() < kMaxUnclaimed) {
        g_unclaimed.push_back({instrument, serial, error.text()});
        return;
    }
    const auto d = std::find_if(g_dropped.begin(), g_dropped.end(),
                                [instrument](const Uncounted& u) { return u.instrument == instrument; });
    if (d == g_dropped.end()) {
        g_dropped.push_back({instrument, serial, 1});
    } else {
        d->lastSerial = serial;
        ++d->count;
    }
}

void claimBreaches(const void* instrument, std::uint64_t upToSerial)
{
    const std::lock_guard lock(g_mutex);
    // Removes this instrument's stored breaches with a serial up to and including upToSerial; the
    // rest stay for takeUnclaimedBreaches.
    std::erase_if(g_unclaimed, [&](const Unclaimed& u) { return u.instrument == instrument && u.serial <= upToSerial; });
    // Serials grow, so the counted breaches of an instrument are taken when its last one is.
    std::erase_if(g_dropped, [&](const Uncounted& d) { return d.instrument == instrument && d.lastSerial <= upToSerial; });
}

} // namespace detail

} // namespace seiran::sim
