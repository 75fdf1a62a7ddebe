/*
 * Turns the text forms that tests and the command line use for simulated faults into FaultPlan and
 * LoopBackFault values, and supplies the matching help strings. Each parser splits on a fixed
 * separator or prefix, looks names up in small constant tables and reads numbers with
 * std::from_chars. It returns nothing as soon as any part fails, so a caller never gets a
 * half-filled value.
 */
#include "SimFaults.h"

#include <charconv>

namespace seiran::sim {

namespace {

struct KindName {
    std::string_view name;
    FaultKind kind;
};
// Searched linearly by parseFaultPlan; a name must match exactly, so "Fail" or "fail " finds
// nothing.
constexpr KindName kKinds[] = {
    {"drop-ack", FaultKind::DropAck},
    {"fail", FaultKind::Fail},
    {"short", FaultKind::Short},
    {"vanish", FaultKind::Vanish},
    {"delay-ack", FaultKind::DelayAck},
    {"nstatus", FaultKind::NStatus},
    {"conf-done", FaultKind::ConfDone},
};

struct PointName {
    std::string_view name;
    FaultPoint point;
};
constexpr PointName kPoints[] = {
    {"open", FaultPoint::Open},
    {"start", FaultPoint::Start},
    {"poll", FaultPoint::Poll},
    {"transfer", FaultPoint::Transfer},
};

// Upper bound for the N of "transfer+N" and "drop-load:N"; it also keeps the parsed count well
// inside int.
constexpr int kMaxReads = 1000000;
constexpr std::string_view kTransferAfter = "transfer+";

} // namespace

std::optional<FaultPlan> parseFaultPlan(std::string_view text)
{
    // The first '@' splits kind from point, so "fail@transfer+3" gives kind "fail" and point
    // "transfer+3"; a text without '@' is rejected before any lookup.
    const std::size_t at = text.find('@');
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::string_view kindText = text.substr(0, at);
    const std::string_view pointText = text.substr(at + 1);

    FaultPlan plan;
    bool kindFound = false;
    // The loop does not stop at a match, but the names are distinct, so at most one entry sets the
    // kind.
    for (const KindName& k : kKinds)
        if (k.name == kindText) {
            plan.kind = k.kind;
            kindFound = true;
        }
    if (!kindFound)
        return std::nullopt;

    // Exact point names are tried before the "transfer+" prefix, so plain "transfer" keeps reads
    // at 0.
    for (const PointName& p : kPoints)
        if (p.name == pointText) {
            plan.point = p.point;
            return plan;
        }
    if (pointText.starts_with(kTransferAfter)) {
        const std::string_view digits = pointText.substr(kTransferAfter.size());
        int reads = -1;
        const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), reads);
        // The number must use every remaining character: "transfer+12x" stops at 'x' and is
        // rejected, "transfer+" has no digits, and "transfer+-1" parses but fails the lower bound.
        if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || reads < 0 || reads > kMaxReads)
            return std::nullopt;
        plan.point = FaultPoint::Transfer;
        plan.reads = reads;
        return plan;
    }
    return std::nullopt;
}

namespace {

// A whole number of `text` from min to max, nothing otherwise.
std::optional<std::int64_t> boundedNumber(std::string_view text, std::int64_t min, std::int64_t max)
{
    std::int64_t value = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || ec != std::errc() || end != text.data() + text.size() || value < min || value > max)
        return std::nullopt;
    return value;
}

} // namespace

std::optional<LoopBackFault> parseLoopBackFault(std::string_view text)
{
    LoopBackFault fault;
    // "stuck:5=1" holds channel 5 high; the channel must be 0 to 63 and the level exactly 0 or 1,
    // and a text without '=' is rejected.
    if (text.starts_with("stuck:")) {
        const std::string_view rest = text.substr(6);
        const std::size_t eq = rest.find('=');
        if (eq == std::string_view::npos)
            return std::nullopt;
        const auto channel = boundedNumber(rest.substr(0, eq), 0, 63);
        const auto level = boundedNumber(rest.substr(eq + 1), 0, 1);
        if (!channel || !level)
            return std::nullopt;
        fault.kind = LoopBackFault::Kind::StuckChannel;
        fault.channel = int(*channel);
        fault.level = *level != 0;
        return fault;
    }
    if (text.starts_with("flip:")) {
        const std::string_view rest = text.substr(5);
        // "flip:3@100" inverts channel 3 at sample 100; both numbers are bounded and a missing '@'
        // rejects the text.
        const std::size_t at = rest.find('@');
        if (at == std::string_view::npos)
            return std::nullopt;
        const auto channel = boundedNumber(rest.substr(0, at), 0, 63);
        const auto sample = boundedNumber(rest.substr(at + 1), 0, 262143);
        if (!channel || !sample)
            return std::nullopt;
        fault.kind = LoopBackFault::Kind::FlippedBit;
        fault.channel = int(*channel);
        fault.sample = *sample;
        return fault;
    }
    if (text.starts_with("drop-load:")) {
        // "drop-load:0" drops the first load frame; the count after the 10-character prefix is
        // bounded like transfer+N.
        const auto frame = boundedNumber(text.substr(10), 0, kMaxReads);
        if (!frame)
            return std::nullopt;
        fault.kind = LoopBackFault::Kind::DroppedLoadFrame;
        fault.frame = int(*frame);
        return fault;
    }
    return std::nullopt;
}

std::string_view loopBackFaultSyntax()
{
    return "stuck:CH=0|1 (an input stuck at L or H), flip:CH@SAMPLE (one captured bit inverted), "
           "drop-load:N (load frame N of the pattern dropped, 0 the first)";
}

std::string_view faultPlanSyntax()
{
    return "KIND@POINT, KIND one of drop-ack, fail, short, vanish, delay-ack, nstatus, conf-done; POINT one of open, start, poll, "
           "transfer, transfer+N (N memory reads pass first)";
}

} // namespace seiran::sim
