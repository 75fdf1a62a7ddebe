#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace seiran::sim {

// The rules of the instrument's USB contract that the simulated instrument checks on every
// transfer. A real instrument answers a breach with silence, a stall or garbage; the simulated
// one records it, so that a host mistake shows up in a test instead of on the bench.
enum class ContractRule {
    Endpoint,      // a frame or read on an endpoint the generation does not use for it
    FrameLayout,   // a frame shorter than its header or not a whole number of parameter words
    ParamMultiple, // newer instruments: parameter bytes not a multiple of 8
    ParamLimit,    // more than 128 parameter bytes in one USB frame
    ParamCount,    // a command with another byte count than the command table gives it
    Sequence,      // newer instruments: a sequence number other than the one expected next
    WordTwo,       // newer instruments: word 2 not 0 on a command, not the byte count on a read
    RemoteOnly,    // a code that exists only on the remote link (0xF7, 0xA9, 0xAA, ...) over USB
    RemoteForm,    // newer instruments: a frame for what they take only as a vendor request
    ReadLength,    // a read of another length than the command and the module kind give
    DataPhase,     // a data phase that does not follow a read frame or does not fit the firmware level
    VendorRequest, // a vendor request the instrument does not know, or not in this generation
    VendorLength,  // a vendor request with another length than its table gives
    ConfigFormat,  // configuration bytes in a format the model and firmware level do not take
};

inline constexpr ContractRule kAllContractRules[] = {
    ContractRule::Endpoint, ContractRule::FrameLayout, ContractRule::ParamMultiple, ContractRule::ParamLimit,
    ContractRule::ParamCount, ContractRule::Sequence, ContractRule::WordTwo, ContractRule::RemoteOnly,
    ContractRule::RemoteForm, ContractRule::ReadLength, ContractRule::DataPhase, ContractRule::VendorRequest,
    ContractRule::VendorLength, ContractRule::ConfigFormat,
};

std::string_view contractRuleName(ContractRule rule);

struct ContractError {
    ContractRule rule = ContractRule::FrameLayout;
    std::string detail; // what the instrument saw, for the test's failure message
    std::string text() const;
};

// The parameter byte count the command table gives a command sent over USB; -1 when the code is
// not a command the host sends over USB.
int tableParamBytes(int code);

// Whether the simulated instruments check the contract: on, unless the environment variable
// SEIRAN_SIM_CONTRACT is "off" (read once per process). Off exists only to measure what the checks
// cost; an instrument that does not check acts on every frame it can decode and records no breach.
bool contractChecking();

// Every breach any simulated instrument of this process saw and no test took, kept only while
// watching is on (the test programs turn it on; the other programs report breaches as they come).
void watchContractBreaches(bool on);
bool watchingContractBreaches();
// The breaches not taken so far, as text, and forgets them.
std::vector<std::string> takeUnclaimedBreaches();

namespace detail {
void noteBreach(const void* instrument, std::uint64_t serial, const ContractError& error);
void claimBreaches(const void* instrument, std::uint64_t upToSerial);
} // namespace detail

} // namespace seiran::sim
