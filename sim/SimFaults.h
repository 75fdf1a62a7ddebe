#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace seiran::sim {

class SimInstrument;

// A fault of the simulated instrument and the moment it strikes, as tests and
// `seiran-cli --sim-fault KIND@POINT` name them.
enum class FaultKind {
    DropAck, // the next frame is lost: the instrument neither runs nor acknowledges it
    Fail,    // the next transfer fails
    Short,   // the next data read delivers 4 bytes only
    Vanish,  // the instrument leaves the bus: every transfer fails, open finds nothing
    DelayAck, // the next frame is acknowledged only after two more status reads (newer instruments)
    NStatus,  // every later configuration download drops nSTATUS after 1024 bytes
    ConfDone, // every later configuration download ends with CONF_DONE low
};

enum class FaultPoint {
    Open,     // at once
    Start,    // at the start command (0x10) of a capture
    Poll,     // at the first status read (0x30, 0x34) after a start
    Transfer, // at a memory read (0x31, 0x33, 0x38) after a start; `reads` earlier ones pass
};

struct FaultPlan {
    FaultKind kind = FaultKind::Fail;
    FaultPoint point = FaultPoint::Open;
    int reads = 0; // Transfer: memory reads that pass before the fault
};

// "KIND@POINT": KIND is drop-ack, fail, short, vanish, delay-ack, nstatus or conf-done; POINT is open, start, poll, transfer or
// transfer+N (N memory reads pass first, 0 to 1000000). Nothing for any other text.
std::optional<FaultPlan> parseFaultPlan(std::string_view text);

// The accepted texts, for help and error messages.
std::string_view faultPlanSyntax();

// A fault of the loop-back path between the generator and the analyzers (the internal loop-back
// or the test cable), in force across configurations until changed: what the self-test exists
// to find.
struct LoopBackFault {
    enum class Kind {
        StuckChannel,     // one input stays at `level` whatever the generator plays
        FlippedBit,       // the analyzers' memory holds bit `channel` of shown sample `sample` inverted
        DroppedLoadFrame, // the generator acknowledges load frame `frame` (0: the first) but drops its cells
    };
    Kind kind = Kind::StuckChannel;
    int channel = 0;
    bool level = false;
    std::int64_t sample = 0;
    int frame = 0;
};

// "stuck:CH=0" or "stuck:CH=1", "flip:CH@SAMPLE", "drop-load:N" (CH 0 to 63, SAMPLE 0 to 262143,
// N 0 to 1000000). Nothing for any other text.
std::optional<LoopBackFault> parseLoopBackFault(std::string_view text);
std::string_view loopBackFaultSyntax();

} // namespace seiran::sim
