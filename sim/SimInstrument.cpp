/*
 * Simulates a USB-attached instrument for the host code: frames written to the command pipe are
 * parsed, traced, recorded and checked against the protocol contract, then routed to a slot module
 * or to the instrument-wide model. Read commands are not answered at once: they become the pending
 * read, which a later IN pipe read (or vendor 0x37 on firmware level 1) answers, on newer
 * instruments only after vendor 0x36 has announced the length. The status block bytes are shared
 * state: byte 8 carries the configuration flags, byte 10 the acknowledged next frame number and
 * byte 11 the trace write position. Faults armed with armFault fire once, at open, at capture
 * start, at a status poll or at a chosen memory read, and change how later transfers behave.
 */
#include "SimInstrument.h"

#include "Clock.h"
#include "CommandCodes.h"
#include "SimFpga.h"
#include "SimSlotModule.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <cstdio>
#include <string>

namespace seiran::sim {

namespace {

// Little-endian 16-bit value from two bytes at `at`; bytes 0x34, 0x12 give 0x1234. Callers make
// sure two bytes are there.
int word16(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return bytes[at] | (bytes[at + 1] << 8);
}

// Little-endian 32-bit parameter word; each byte is widened to unsigned before shifting, so a top
// byte of 0x80 or more stays in bit 31 without passing through a signed int.
std::uint32_t word32(std::span<const std::uint8_t> bytes, std::size_t at)
{
    return std::uint32_t(bytes[at]) | std::uint32_t(bytes[at + 1]) << 8 | std::uint32_t(bytes[at + 2]) << 16
        | std::uint32_t(bytes[at + 3]) << 24;
}

// Formats a code for breach text with at least two uppercase hex digits: 0xA2 gives "0xA2", 5
// gives "0x05".
std::string hex(int value)
{
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X", value);
    return text;
}

// Read once by each constructor, so changing it affects only instruments made afterwards.
std::atomic<bool> g_recordingByDefault{false};

} // namespace

void SimInstrument::setRecordingByDefault(bool on)
{
    g_recordingByDefault = on;
}

// A new instrument expects frame number 1 and reports nSTATUS high with CONF_DONE low, as before
// any configuration download.
SimInstrument::SimInstrument(int deviceType, Clock* clock)
    : m_deviceType(deviceType)
    , m_clock(clock)
    , m_recording(g_recordingByDefault)
{
    assert(deviceType >= 1 && deviceType <= 15);
    resetSequence();
    setConfigurationStatus(true, false);
}

SimInstrument::~SimInstrument() = default;

// After a Vanish fault the instrument cannot be opened again; m_open gates every later transfer
// through takeFailure.
UsbOpenResult SimInstrument::open()
{
    if (m_vanished)
        return {OpenCode::NotFound, 0, {}};
    m_open = true;
    return {OpenCode::Opened, m_deviceType, {}};
}

void SimInstrument::close()
{
    m_open = false;
}

// Slot modules are attached before they are stored so they can reach the instrument; a module
// already in the slot is destroyed by the move assignment.
void SimInstrument::installModule(int slot, std::unique_ptr<SimModule> module)
{
    assert(slot >= 0 && slot < 16);
    if (auto* slotModule = dynamic_cast<SimSlotModule*>(module.get()))
        slotModule->attach(this);
    m_slots[std::size_t(slot)] = std::move(module);
}

SimModule* SimInstrument::module(int slot) const
{
    // An out-of-range slot gives null, so route and answerPending silently drop commands to
    // unknown or empty slots.
    return slot >= 0 && slot < 16 ? m_slots[std::size_t(slot)].get() : nullptr;
}

void SimInstrument::installInstrumentModel(std::unique_ptr<SimModule> model)
{
    m_instrumentModel = std::move(model);
}

// The flags are mirrored into status byte 8 (nSTATUS 0x10, CONF_DONE 0x20) for the newer status
// block; older instruments read them in the config status reply with other bits.
void SimInstrument::setConfigurationStatus(bool nStatus, bool confDone)
{
    m_nStatus = nStatus;
    m_confDone = confDone;
    m_status[8] = std::uint8_t((nStatus ? 0x10 : 0) | (confDone ? 0x20 : 0));
}

void SimInstrument::resetSequence()
{
    // Power-up and FPGA reset: the first frame the instrument expects carries number 1.
    m_status[10] = 1;
    m_expectedSequence = 1;
    // Lost frames no longer excuse a jump in numbering, and any acknowledgement held back by
    // DelayAck is dropped.
    m_lostFrames = 0;
    m_delayedAck = -1;
}

// The next `count` transfers of that kind (or of every kind with TransferKind::Any) fail.
void SimInstrument::failNext(TransferKind kind, int count)
{
    m_failKind = kind;
    m_failCount = count;
}

// A closed or vanished instrument fails every transfer without using up the count; otherwise a
// matching armed failure consumes one count.
bool SimInstrument::takeFailure(TransferKind kind)
{
    if (m_vanished || !m_open)
        return true;
    if (m_failCount > 0 && (m_failKind == TransferKind::Any || m_failKind == kind)) {
        --m_failCount;
        return true;
    }
    return false;
}

// Capture tracking restarts with each plan; an Open fault strikes at once, the other points wait
// for watchForFault to see the matching frame.
void SimInstrument::armFault(const FaultPlan& plan)
{
    m_plan = plan;
    m_captureStarted = false;
    m_memoryReads = 0;
    if (plan.point == FaultPoint::Open)
        strike(plan.kind);
}

void SimInstrument::strike(FaultKind kind)
{
    // The plan is cleared first, so each armed fault strikes exactly once.
    m_plan.reset();
    switch (kind) {
    case FaultKind::DropAck: m_dropAcks = 1; break;
    case FaultKind::Fail: failNext(TransferKind::Any, 1); break;
    case FaultKind::Short: m_shortHalf = true; break;
    case FaultKind::Vanish: m_vanished = true; break;
    // With 2, the held acknowledgement becomes visible on the third status read (see statusRead).
    case FaultKind::DelayAck: m_ackDelay = 2; break;
    case FaultKind::NStatus:
        // The configuration faults need the model to be a SimFpga; with any other model they do
        // nothing.
        if (auto* fpga = dynamic_cast<SimFpga*>(m_instrumentModel.get()))
            fpga->setStatusFaultAfter(1024);
        break;
    case FaultKind::ConfDone:
        if (auto* fpga = dynamic_cast<SimFpga*>(m_instrumentModel.get()))
            fpga->setConfDoneStuckLow(true);
        break;
    }
}

// Called only while a plan is armed. A capture start sent to a slot module restarts the memory
// read count; polls and memory reads before any capture start are ignored.
void SimInstrument::watchForFault(int commandWord)
{
    const int module = commandWord >> 12;
    const int code = commandWord & 0x0FFF;
    if (code == cmd::kStartCapture && !isInstrumentWide(module, code)) {
        m_captureStarted = true;
        m_memoryReads = 0;
        if (m_plan->point == FaultPoint::Start)
            strike(m_plan->kind);
        return;
    }
    if (!m_captureStarted)
        return;
    if (m_plan->point == FaultPoint::Poll && (code == cmd::kModuleStatus || code == cmd::kAllModuleStatus)) {
        strike(m_plan->kind);
        return;
    }
    const bool memoryRead = code == cmd::kCapturedEntries || code == cmd::kMemoryBlock || code == cmd::kPointerWord;
    // The count is compared before it is incremented, so reads = 0 strikes on the first memory
    // read after the capture start and reads = 2 on the third.
    if (m_plan->point == FaultPoint::Transfer && memoryRead && m_memoryReads++ == m_plan->reads)
        strike(m_plan->kind);
}

// Ring buffer of the low byte of each code; status byte 11 holds the slot the next code goes to,
// wrapping at the trace size.
void SimInstrument::trace(int code)
{
    m_trace[m_status[11]] = std::uint8_t(code);
    m_status[11] = std::uint8_t((m_status[11] + 1) % m_trace.size());
}

// A Short fault halves the count of one read (2048 becomes 1024); otherwise m_shortRead, when not
// -1, caps one read and is then cleared. The buffer is still filled to the full length; only the
// returned count shrinks.
int SimInstrument::shortened(int length)
{
    if (m_shortHalf) {
        m_shortHalf = false;
        return length / 2;
    }
    if (m_shortRead < 0)
        return length;
    const int got = std::min(length, m_shortRead);
    m_shortRead = -1;
    return got;
}

// Only system-module codes can be instrument-wide; these go to the instrument model instead of a
// slot.
bool SimInstrument::isInstrumentWide(int module, int code) const
{
    if (module != cmd::kSystemModule)
        return false;
    return code == cmd::kProbeLevel || code == cmd::kAllModuleStatus || code == cmd::kAllModuleProperty
        || (code >= cmd::kRemoteLogin && code <= cmd::kRemoteInstrument) || code >= cmd::kFpgaReset;
}

void SimInstrument::acceptSequence(int sequence)
{
    // Numbers wrap at 256: after frame 255 the instrument expects 0.
    const int next = (sequence + 1) % 256;
    m_expectedSequence = next;
    m_lostFrames = 0;
    // With DelayAck pending, status byte 10 keeps the old number until statusRead releases the
    // held one.
    if (m_ackDelay > 0) {
        m_delayedAck = next;
        m_delayReads = m_ackDelay;
        m_ackDelay = 0;
        return;
    }
    m_status[10] = std::uint8_t(next);
}

void SimInstrument::statusRead()
{
    ++m_statusReads;
    // m_delayReads starts at 2 and is tested before decrementing: the first two reads see 2 and 1,
    // the third sees 0 and publishes the number.
    if (m_delayedAck >= 0 && m_delayReads-- <= 0) {
        m_status[10] = std::uint8_t(m_delayedAck);
        m_delayedAck = -1;
    }
}

// On types up to 9 an FPGA reset frame also restarts numbering before the model sees it;
// instrument-wide commands with no model installed are dropped.
void SimInstrument::route(int module, int code, std::span<const std::uint32_t> params)
{
    if (isInstrumentWide(module, code)) {
        if (m_deviceType <= 9 && code == cmd::kFpgaReset)
            resetSequence();
        if (m_instrumentModel)
            m_instrumentModel->command(code, params);
        return;
    }
    if (SimModule* target = this->module(module))
        target->command(code, params);
}

// Bus time always adds up; with bus timing on and a clock, whole milliseconds are waited out and
// the rest carried: 2.5 ms unwaited waits 2 ms and keeps 0.5 ms.
void SimInstrument::spend(std::int64_t ns)
{
    m_busTimeNs += ns;
    m_unwaitedNs += ns;
    if (m_busTiming && m_clock && m_unwaitedNs >= 1000000) {
        const std::int64_t ms = m_unwaitedNs / 1000000;
        m_unwaitedNs -= ms * 1000000;
        m_clock->wait(int(ms));
    }
}

// With checking off nothing is counted; otherwise each breach is counted and noted with a new
// serial, but only the first kMaxContractErrors are kept in the list.
void SimInstrument::breach(ContractRule rule, std::string detail)
{
    if (!contractChecking())
        return;
    ++m_contractErrorCount;
    ContractError error{rule, std::move(detail)};
    detail::noteBreach(this, ++m_breachSerial, error);
    if (m_contractErrors.size() < kMaxContractErrors)
        m_contractErrors.push_back(std::move(error));
}

bool SimInstrument::sawContractError(ContractRule rule) const
{
    return std::any_of(m_contractErrors.begin(), m_contractErrors.end(),
                       [rule](const ContractError& e) { return e.rule == rule; });
}

// Claims every breach noted so far and hands over the kept list, leaving it empty; the breach
// count is not reset.
std::vector<ContractError> SimInstrument::takeContractErrors()
{
    detail::claimBreaches(this, m_breachSerial);
    std::vector<ContractError> out;
    out.swap(m_contractErrors);
    return out;
}

// Fixed reply length of a read command, or -1 when the length is free. Built-in slots 8 and up on
// types 6 to 9 reply 4 bytes for status and property; newer instruments have no fixed length for
// the status block or config status.
int SimInstrument::requiredReadLength(int module, int code) const
{
    const bool builtInOfOlder = m_deviceType >= 6 && m_deviceType <= 9 && module >= 8;
    switch (code) {
    case cmd::kModuleStatus:
    case cmd::kModuleProperty:
        return builtInOfOlder ? 4 : 8;
    case cmd::kCapturedEntries:
        return isNewerGeneration() ? 8 : 64;
    case cmd::kMemoryBlock:
        return 2048;
    case cmd::kPointerWord:
        return 8;
    case cmd::kStatusBlock:
    case cmd::kConfigStatus:
        return isNewerGeneration() ? -1 : 8;
    default:
        return -1;
    }
}

// Tracks one configuration download on older instruments: line format is nine 0xF2 closed by 0xF3,
// pair format sends 0xF2 freely, block format sends data as 0xF6 with at most two 0xF2.
void SimInstrument::watchConfiguration(int code, int paramBytes)
{
    (void)paramBytes;
    // Types 1 to 5 take the line format, 6 to 9 the pair format up to firmware level 1 and the
    // block format from level 2 on.
    enum class Format { Line, Pair, Block };
    const Format format = m_deviceType <= 5 ? Format::Line : firmwareLevel() <= 1 ? Format::Pair : Format::Block;
    const char* formatName = format == Format::Line ? "line" : format == Format::Pair ? "pair" : "block";
    ConfigWatch& w = m_config;
    // The begin command starts a fresh watch with nothing counted and nothing reported.
    if (code == cmd::kConfigBegin) {
        w = {true, false, 0, false};
        return;
    }
    // One breach a download: a download in the wrong format breaks the rule on every line.
    const auto once = [this, &w](ContractRule rule, std::string detail) {
        if (!w.reported)
            breach(rule, std::move(detail));
        w.reported = true;
    };
    // Commands before any begin are reported every time, not once.
    if (!w.active) {
        breach(ContractRule::ConfigFormat, "configuration command " + hex(code) + " before 0xF1");
        return;
    }
    const std::string where = std::string(" (type ") + std::to_string(m_deviceType) + ", firmware level "
        + std::to_string(firmwareLevel()) + ", " + formatName + " format)";
    switch (code) {
    case cmd::kConfigEight:
        // After the trailer, 0xF2 frames are padding and are not counted.
        if (w.trailer)
            return; // padding
        ++w.eights;
        // In line format the tenth 0xF2 without an 0xF3 breaks the rule.
        if (format == Format::Line && w.eights > 9)
            once(ContractRule::ConfigFormat, "more than nine 0xF2 before 0xF3" + where);
        if (format == Format::Block && w.eights > 2)
            once(ContractRule::ConfigFormat, "data lines sent as 0xF2 pairs instead of blocks" + where);
        return;
    case cmd::kConfigLineTail:
        // 0xF3 is valid only in line format, before the trailer and after exactly nine 0xF2; the
        // count restarts either way.
        if (format != Format::Line || w.trailer || w.eights != 9)
            once(ContractRule::ConfigFormat, "0xF3 after " + std::to_string(w.eights) + " 0xF2" + where);
        w.eights = 0;
        return;
    case cmd::kConfigTrailer:
        w.trailer = true;
        return;
    case cmd::kConfigThirtyTwo:
        // 0xF6 belongs only to block format, before the trailer and with no 0xF2 counted.
        if (format != Format::Block || w.trailer || w.eights != 0)
            once(ContractRule::ConfigFormat, "0xF6 where the format has none" + where);
        return;
    default:
        return;
    }
}

// Returns false only for the first four rules (parameter limit, multiple of 8 on newer
// instruments, remote-only, vendor-only), which stop the frame from running; later rules record a
// breach and let it run. A newer frame with 12 parameter bytes, for example, is rejected.
bool SimInstrument::frameKeepsContract(int module, int code, int paramBytes, int sequence, int wordTwo)
{
    if (!contractChecking())
        return true;
    const bool newer = isNewerGeneration();
    // Text only for a breach: a frame that keeps the contract costs no allocation.
    const auto what = [&] { return "command " + hex(code) + " to module " + std::to_string(module); };
    if (paramBytes > usb::kMaxFrameParamBytes) {
        breach(ContractRule::ParamLimit, what() + " with " + std::to_string(paramBytes) + " parameter bytes");
        return false;
    }
    if (newer && paramBytes % 8 != 0) {
        breach(ContractRule::ParamMultiple, what() + " with " + std::to_string(paramBytes) + " parameter bytes");
        return false;
    }
    const bool systemModule = module == cmd::kSystemModule;
    const bool remoteOnly = code == cmd::kGenEntriesRemote || code == cmd::kGenPackedBlockRemote
        || (systemModule
            && (code == cmd::kConfigBlockRemote || code == cmd::kAllModuleStatus || code == cmd::kAllModuleProperty
                || (code >= cmd::kRemoteLogin && code <= cmd::kRemoteInstrument)));
    if (remoteOnly) {
        breach(ContractRule::RemoteOnly, what());
        return false;
    }
    // Probe level, FPGA reset, status block and the configuration: newer instruments take them
    // only as vendor requests; the probe level is a vendor request on every generation.
    const bool vendorOnly = systemModule
        && (code == cmd::kProbeLevel
            || (newer && (code == cmd::kFpgaReset || code == cmd::kStatusBlock || (code >= cmd::kConfigBegin && code <= cmd::kConfigThirtyTwo))));
    if (vendorOnly) {
        breach(ContractRule::RemoteForm, what() + " as a frame");
        return false;
    }

    // `ahead` is how far the frame's number is past the expected one, modulo 256: expected 254,
    // number 1 gives (1 - 254 + 256) % 256 = 3, which passes only after at least three lost
    // frames.
    if (newer) {
        const int expected = m_expectedSequence;
        const int ahead = (sequence - expected + 256) % 256;
        if (ahead > m_lostFrames)
            breach(ContractRule::Sequence, what() + " carries " + std::to_string(sequence) + ", expected "
                       + std::to_string(expected));
    }

    const bool read = cmd::isReadCommand(code);
    // Read commands carry no parameters; on newer instruments word 2 announces the reply length,
    // which must be nonzero and match any fixed length.
    if (read) {
        if (paramBytes != 0)
            breach(ContractRule::ParamCount, "read " + what() + " with " + std::to_string(paramBytes) + " parameter bytes");
        const int required = requiredReadLength(module, code);
        if (newer && wordTwo == 0)
            breach(ContractRule::WordTwo, "read " + what() + " announces 0 bytes");
        else if (newer && required >= 0 && wordTwo != required)
            breach(ContractRule::ReadLength, "read " + what() + " for " + std::to_string(wordTwo) + " bytes, the command gives "
                       + std::to_string(required));
    } else {
        // Newer write commands must leave word 2 at zero; the parameter bytes must match the table
        // whenever the table gives a count.
        if (newer && wordTwo != 0)
            breach(ContractRule::WordTwo, what() + " carries " + std::to_string(wordTwo) + " in word 2");
        const int table = tableParamBytes(code);
        if (table >= 0 && paramBytes != table)
            breach(ContractRule::ParamCount, what() + " with " + std::to_string(paramBytes) + " parameter bytes, the table gives "
                       + std::to_string(table));
    }
    // Only older instruments take configuration as frames; on newer ones these were already
    // rejected as vendor-only.
    if (!newer && systemModule && code >= cmd::kConfigBegin && code <= cmd::kConfigThirtyTwo && code != cmd::kConfigStatus)
        watchConfiguration(code, paramBytes);
    return true;
}

// The fault watch sees every frame, even one that then fails, so a strike can hit the frame that
// triggers it.
bool SimInstrument::writePipe(int endpoint, std::span<const std::uint8_t> frame)
{
    if (m_plan && frame.size() >= 2)
        watchForFault(word16(frame, 0));
    if (takeFailure(TransferKind::Write)) {
        // The frame never reached the instrument: like a lost one, its number never arrives.
        ++m_lostFrames;
        m_pending.valid = false;
        m_pendingLost = true;
        return false;
    }
    spend(UsbTiming::bulk(std::int64_t(frame.size())));

    const bool newer = isNewerGeneration();
    // Header: the command word on older instruments; on newer ones also the frame number and the
    // announced length. Parameters follow in 4-byte words, so a newer 9-byte frame breaks the
    // layout.
    const std::size_t header = newer ? 6 : 2;
    if (frame.size() < header || (frame.size() - header) % 4 != 0) {
        ++m_endpointErrors;
        breach(ContractRule::FrameLayout, std::to_string(frame.size()) + "-byte frame on endpoint " + std::to_string(endpoint));
        return false;
    }
    const int word = word16(frame, 0);
    const int module = word >> 12;
    const int code = word & 0x0FFF;
    const int paramBytes = int(frame.size() - header);
    // Older instruments take frames with 32 parameter bytes or more on the long-frame endpoint.
    const int rightEndpoint = !newer && paramBytes >= 32 ? usb::kLongFrameEndpoint : usb::kCommandEndpoint;
    if (endpoint != rightEndpoint) {
        ++m_endpointErrors;
        breach(ContractRule::Endpoint, "command " + hex(code) + " with " + std::to_string(paramBytes)
                   + " parameter bytes on endpoint " + std::to_string(endpoint));
        return false;
    }

    // A lost frame: the instrument never took it, so nothing runs and nothing is acknowledged.
    if (m_dropAcks > 0) {
        --m_dropAcks;
        ++m_lostFrames;
        m_pending.valid = false;
        m_pendingLost = cmd::isReadCommand(code);
        // The host sees a successful write even though the frame was lost.
        return true;
    }

    // Parameters beyond m_params' capacity are ignored; the buffer is reused, so `params` holds
    // only until the next frame.
    const std::size_t paramCount = std::min(std::size_t(paramBytes) / 4, m_params.size());
    for (std::size_t i = 0; i < paramCount; ++i)
        m_params[i] = word32(frame, header + 4 * i);
    const std::span<const std::uint32_t> params(m_params.data(), paramCount);

    // Older frames have no number (-1) and announce nothing.
    int sequence = -1;
    int announced = 0;
    if (newer) {
        sequence = word16(frame, 2);
        announced = word16(frame, 4);
    }
    // Tracing and recording come before the contract check, so rejected frames still show up in
    // both.
    trace(code);
    if (m_recording) {
        SimRecord record;
        record.kind = SimRecord::Kind::Frame;
        record.endpoint = endpoint;
        record.length = int(frame.size());
        record.module = module;
        record.code = code;
        record.sequence = sequence;
        record.announcedBytes = announced;
        record.bytes.assign(frame.begin(), frame.end());
        record.params.assign(params.begin(), params.end());
        m_records.push_back(std::move(record));
    }

    const bool kept = frameKeepsContract(module, code, paramBytes, sequence, announced);
    // The expected number advances past a rejected frame too.
    if (newer)
        acceptSequence(sequence);
    if (!kept)
        return true;

    m_pendingLost = false;
    // Read commands wait for their data phase; every other command runs at once.
    if (cmd::isReadCommand(code))
        m_pending = {true, module, code, announced};
    else
        route(module, code, params);
    return true;
}

bool SimInstrument::answerPending(std::span<std::uint8_t> out)
{
    // Zero-filled first, so a module answering fewer bytes leaves zeros; the pending read is taken
    // before answering, so a second read finds none.
    std::fill(out.begin(), out.end(), std::uint8_t(0));
    if (!m_pending.valid)
        return false;
    const PendingRead pending = m_pending;
    m_pending.valid = false;

    // The status block and config status are answered by the instrument itself, not by a module.
    if (pending.module == cmd::kSystemModule && pending.code == cmd::kStatusBlock) {
        const std::size_t n = std::min(out.size(), m_status.size());
        std::copy_n(m_status.begin(), n, out.begin());
        return true;
    }
    if (pending.module == cmd::kSystemModule && pending.code == cmd::kConfigStatus) {
        // Older instruments: byte 0 bit 2 nSTATUS, bit 1 CONF_DONE.
        if (!out.empty())
            out[0] = std::uint8_t((m_nStatus ? 0x04 : 0) | (m_confDone ? 0x02 : 0));
        return true;
    }
    // With no model or no module in the slot the caller still gets a zero-filled reply.
    if (isInstrumentWide(pending.module, pending.code)) {
        if (m_instrumentModel)
            m_instrumentModel->read(pending.code, out);
    } else if (SimModule* target = module(pending.module)) {
        target->read(pending.code, out);
    }
    return true;
}

// A failed read returns -1 before anything is recorded or timed.
int SimInstrument::readPipe(int endpoint, std::span<std::uint8_t> buffer)
{
    if (takeFailure(TransferKind::Read))
        return -1;
    if (m_recording) {
        SimRecord record;
        record.kind = SimRecord::Kind::PipeRead;
        record.endpoint = endpoint;
        record.length = int(buffer.size());
        m_records.push_back(std::move(record));
    }
    const int asked = int(buffer.size());
    spend(UsbTiming::bulk(asked));
    if (endpoint != usb::inEndpointFor(m_deviceType)) {
        ++m_endpointErrors;
        breach(ContractRule::Endpoint, "IN read of " + std::to_string(asked) + " bytes on endpoint " + hex(endpoint));
        return -1;
    }
    // Without a pending read the data phase is a breach unless that read was lost; the
    // announcement is used up either way.
    if (!m_pending.valid) {
        if (!m_pendingLost)
            breach(ContractRule::DataPhase, "IN read of " + std::to_string(asked) + " bytes with no read command before it");
        m_inAnnounced = -1;
        return -1;
    }
    // Older instruments send what the command gives; newer ones exactly what vendor 0x36 announced.
    int length = asked;
    // Newer instruments need a 0x36 announcement first; the reply is capped at the announced
    // length and the announcement is used once.
    if (isNewerGeneration()) {
        if (m_inAnnounced < 0) {
            breach(ContractRule::DataPhase, "IN read of " + std::to_string(asked) + " bytes not announced with vendor 0x36");
            return -1;
        }
        if (asked != m_inAnnounced)
            breach(ContractRule::ReadLength, "IN read of " + std::to_string(asked) + " bytes after 0x36 announced "
                       + std::to_string(m_inAnnounced));
        length = std::min(length, m_inAnnounced);
        m_inAnnounced = -1;
    } else {
        // On older instruments a wrong request length is capped at the fixed one: asking 4096
        // bytes after a memory block command answers 2048.
        const int required = requiredReadLength(m_pending.module, m_pending.code);
        if (required >= 0 && asked != required) {
            breach(ContractRule::ReadLength, "IN read of " + std::to_string(asked) + " bytes for command " + hex(m_pending.code)
                       + " to module " + std::to_string(m_pending.module) + ", which gives " + std::to_string(required));
            length = std::min(length, required);
        }
    }
    if (!answerPending(buffer.first(std::size_t(length))))
        return -1;
    return shortened(length);
}

// Expected lengths: announce and probe level take 2 bytes, FPGA reset and config begin none,
// select property slot 1 (the only one also allowed on older instruments). Config data takes 64,
// 32, 8 or 1; its expected length is the length sent, so a wrong size gives only one breach.
bool SimInstrument::checkVendorOut(int request, int length)
{
    if (!contractChecking())
        return true;
    const bool newer = isNewerGeneration();
    int expected = -1;
    bool newerOnly = true;
    switch (request) {
    case vendor::kAnnounceInLength: expected = 2; break;
    case vendor::kProbeLevel: expected = 2; break;
    case vendor::kFpgaReset: expected = 0; break;
    case vendor::kConfigBegin: expected = 0; break;
    case vendor::kSelectPropertySlot: expected = 1; newerOnly = false; break;
    case vendor::kConfigData:
        if (length != 64 && length != 32 && length != 8 && length != 1)
            breach(ContractRule::VendorLength, "vendor 0xF8 with " + std::to_string(length) + " bytes (64, 32, 8 or 1)");
        expected = length;
        break;
    default:
        breach(ContractRule::VendorRequest, "unknown vendor request " + hex(request) + " (out)");
        return false;
    }
    if (newerOnly && !newer) {
        breach(ContractRule::VendorRequest, "vendor request " + hex(request) + " on an older instrument");
        return false;
    }
    if (length != expected) {
        breach(ContractRule::VendorLength, "vendor " + hex(request) + " with " + std::to_string(length) + " bytes, it takes "
                   + std::to_string(expected));
        return false;
    }
    return true;
}

// Traced and recorded before the check, so stalled requests still appear.
bool SimInstrument::vendorOut(int request, std::span<const std::uint8_t> data)
{
    if (takeFailure(TransferKind::VendorOut))
        return false;
    spend(UsbTiming::control(std::int64_t(data.size())));
    trace(request);
    if (m_recording) {
        SimRecord record;
        record.kind = SimRecord::Kind::VendorOut;
        record.request = request;
        record.length = int(data.size());
        record.bytes.assign(data.begin(), data.end());
        m_records.push_back(std::move(record));
    }
    if (!checkVendorOut(request, int(data.size())))
        return false; // the firmware stalls it
    switch (request) {
    case vendor::kAnnounceInLength: {
        // The count is stored even with no pending read; the next IN read is checked against it.
        // The announcement is not passed on to the model.
        const int count = word16(data, 0);
        if (firmwareLevel() == 1)
            breach(ContractRule::DataPhase, "vendor 0x36 on firmware level 1, which sends data through vendor 0x37");
        if (!m_pending.valid) {
            if (!m_pendingLost)
                breach(ContractRule::DataPhase, "vendor 0x36 with no read command before it");
        } else if (count != m_pending.announced) {
            breach(ContractRule::ReadLength, "vendor 0x36 announces " + std::to_string(count) + " bytes, the read frame "
                       + std::to_string(m_pending.announced));
        }
        m_inAnnounced = count;
        return true;
    }
    // An FPGA reset restarts numbering and is then passed on to the model.
    case vendor::kFpgaReset:
        resetSequence();
        break;
    default:
        break;
    }
    if (m_instrumentModel)
        m_instrumentModel->vendorOut(request, data);
    return true;
}

// Older instruments allow only the trace buffer; a read-data request takes whatever length it asks
// for.
bool SimInstrument::checkVendorIn(int request, int length)
{
    if (!contractChecking())
        return true;
    const bool newer = isNewerGeneration();
    int expected = -1;
    switch (request) {
    case vendor::kStatusBlock: expected = vendor::kStatusBlockBytes; break;
    case vendor::kTraceBuffer: expected = vendor::kTraceBufferBytes; break;
    case vendor::kReadData: expected = length; break;
    default:
        breach(ContractRule::VendorRequest, "unknown vendor request " + hex(request) + " (in)");
        return false;
    }
    if (!newer && request != vendor::kTraceBuffer) {
        breach(ContractRule::VendorRequest, "vendor request " + hex(request) + " on an older instrument");
        return false;
    }
    if (length != expected) {
        breach(ContractRule::VendorLength, "vendor " + hex(request) + " for " + std::to_string(length) + " bytes, it gives "
                   + std::to_string(expected));
        return false;
    }
    return true;
}

int SimInstrument::vendorIn(int request, std::span<std::uint8_t> buffer)
{
    if (takeFailure(TransferKind::VendorIn))
        return -1;
    spend(UsbTiming::control(std::int64_t(buffer.size())));
    trace(request);
    if (m_recording) {
        SimRecord record;
        record.kind = SimRecord::Kind::VendorIn;
        record.request = request;
        record.length = int(buffer.size());
        m_records.push_back(std::move(record));
    }
    std::fill(buffer.begin(), buffer.end(), std::uint8_t(0));
    if (!checkVendorIn(request, int(buffer.size())))
        return -1; // the firmware stalls it
    switch (request) {
    case vendor::kStatusBlock: {
        // Counted before copying, so the read that releases a delayed acknowledgement already
        // shows it.
        statusRead();
        std::copy_n(m_status.begin(), m_status.size(), buffer.begin());
        return int(m_status.size());
    }
    case vendor::kTraceBuffer: {
        std::copy_n(m_trace.begin(), m_trace.size(), buffer.begin());
        return int(m_trace.size());
    }
    // The firmware level 1 data phase: it answers the pending read, capped at the length its frame
    // announced.
    case vendor::kReadData: {
        const int asked = int(buffer.size());
        if (firmwareLevel() != 1)
            breach(ContractRule::DataPhase, "vendor 0x37 on firmware level " + std::to_string(firmwareLevel())
                       + ", which sends data through the IN pipe");
        if (!m_pending.valid) {
            if (!m_pendingLost)
                breach(ContractRule::DataPhase, "vendor 0x37 with no read command before it");
            return -1;
        }
        if (asked != m_pending.announced)
            breach(ContractRule::ReadLength, "vendor 0x37 for " + std::to_string(asked) + " bytes, the read frame announced "
                       + std::to_string(m_pending.announced));
        const int length = std::min(asked, m_pending.announced);
        if (!answerPending(buffer.first(std::size_t(length))))
            return -1;
        return shortened(length);
    }
    default:
        return -1;
    }
}

// Drops the pending read and any announcement; m_pendingLost is left as it was.
void SimInstrument::resetPipes()
{
    ++m_pipeResets;
    m_pending.valid = false;
    m_inAnnounced = -1;
}

// Copies only the command-frame records, in order; pipe reads and vendor transfers are left out.
std::vector<SimRecord> SimInstrument::frames() const
{
    std::vector<SimRecord> out;
    std::copy_if(m_records.begin(), m_records.end(), std::back_inserter(out),
                 [](const SimRecord& r) { return r.kind == SimRecord::Kind::Frame; });
    return out;
}

} // namespace seiran::sim
