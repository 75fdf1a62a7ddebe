/*
 * Routes each decoded client request either to the server's own handlers (login, login result,
 * instrument information, all-slot reads) or through DeviceRelay to the instrument. A successful
 * login records the peer's connection in ServerState, and dispatch then serves every request other
 * than the two login requests only on that connection. Answers are built into a wire::Answer whose
 * payload size comes from the request's read count.
 */
#include "RequestDispatcher.h"

#include "CommandCodes.h"
#include "DeviceMessages.h"
#include "DeviceRelay.h"
#include "LibusbPath.h"
#include "ServerLog.h"
#include "ServerMessages.h"
#include "ServerState.h"

namespace seiran::server {

namespace {

// Module slots scanned by allSlots, one answer word each.
constexpr int kSlots = 16;

// Writes word i of the payload when the client asked for that many bytes.
void putPayloadWord(wire::Answer& answer, int i, std::uint32_t value)
{
    // A client that asks for fewer bytes gets fewer words; nothing is written past the payload.
    if (4 * i + 4 <= answer.payloadBytes())
        answer.setPayloadWord(i, value);
}

bool builtInSlotOfOlderType(int deviceType, int slot)
{
    // Device types 6 to 9, slots 8 to 15: these slots are read with 4 bytes instead of 8.
    return deviceType >= 6 && deviceType <= 9 && slot >= 8;
}

} // namespace

RequestDispatcher::RequestDispatcher(ServerState& state, DeviceRelay& relay, ServerLog& log)
    : m_state(state)
    , m_relay(relay)
    , m_log(log)
{
}

bool RequestDispatcher::isLogin(const wire::Request& request)
{
    return request.command == std::uint32_t(cmd::kRemoteLogin);
}

bool RequestDispatcher::lastLoginAccepted() const
{
    return m_state.IdAccepted && m_state.PasswordAccepted;
}

bool RequestDispatcher::dispatch(const wire::Request& request, const Peer& peer, wire::Answer& answer)
{
    const std::uint32_t c = request.command;
    // A login answer carries no payload; the client learns the outcome through the login result
    // request.
    if (c == std::uint32_t(cmd::kRemoteLogin)) {
        login(request, peer);
        answer.start(request.sequence, 0);
        return true;
    }
    if (c == std::uint32_t(cmd::kRemoteLoginResult)) {
        loginResult(request, answer);
        return true;
    }
    // Everything else is served only on the owner's connection; anyone else, another connection
    // from the owner's address too, gets no answer.
    if (m_state.OwnerConnection == 0 || peer.connection != m_state.OwnerConnection)
        return false;

    if (c == std::uint32_t(cmd::kRemoteInstrument)) {
        instrumentInfo(request, answer);
        return true;
    }
    if (c == std::uint32_t(cmd::kAllModuleStatus) || c == std::uint32_t(cmd::kAllModuleProperty)) {
        allSlots(request, answer, c == std::uint32_t(cmd::kAllModuleProperty));
        return true;
    }
    // Relayed commands answer with an empty payload, and only the read branch restarts the answer
    // with its byte count. Branch order matters: the pattern codes are matched on code() before
    // the read count is looked at.
    answer.start(request.sequence, 0);
    if (c == std::uint32_t(cmd::kConfigBlockRemote)) {
        m_relay.relayConfigBlock(request.params.data());
    } else if (request.code() == cmd::kGenEntriesRemote) {
        m_relay.relayPatternEntries(c, request.usbLength, request.params.data(), request.paramBytes);
    } else if (request.code() == cmd::kGenPackedBlockRemote) {
        m_relay.relayPackedBlock(c, request.params.data());
    } else if (request.readCount > 0) {
        answer.start(request.sequence, request.readCount);
        m_relay.relayRead(c, request.readCount, answer.payload());
        // Keeps the first bytes of every status block read for a client; the relay takes its
        // firmware level from byte 2 of this copy, which changes how later reads and packed blocks
        // are sent.
        if (c == std::uint32_t(cmd::kStatusBlock))
            std::copy_n(answer.payload(), m_state.ServerStatusCopy.size(), m_state.ServerStatusCopy.begin());
    } else {
        m_relay.relayCommand(c, request.endpoint, request.usbLength, request.params.data());
    }
    return true;
}

void RequestDispatcher::login(const wire::Request& request, const Peer& peer)
{
    // Password in parameter bytes 0-31, user ID in bytes 32-63. Both are compared whatever the
    // other's result, so the answer's timing tells nothing about which one was wrong.
    const bool idMatches = m_state.UserID.matches(request.params.data() + Credential::kFieldBytes);
    const bool passwordMatches = m_state.Password.matches(request.params.data());
    // Every login overwrites these flags, failed logins too, so the login result reports the last
    // login checked on any connection.
    m_state.IdAccepted = idMatches;
    m_log.addLine(idMatches ? msg::kUserIdOk : msg::kUserIdError);
    m_state.PasswordAccepted = passwordMatches;
    m_log.addLine(passwordMatches ? msg::kPasswordOk : msg::kPasswordError);
    // Until both are set, no login can take the instrument (an empty login would match empty
    // settings); the operator is told what is missing.
    if (!m_state.credentialsSet())
        m_log.addLine(msg::kSetCredentials);
    // A successful login moves ownership to this connection, so the previous owner's connection
    // stops being served; a failed login leaves the owner as it was.
    if (idMatches && passwordMatches) {
        m_state.OwnerAddress = peer.address;
        m_state.OwnerConnection = peer.connection;
        m_state.InstrumentHeld = true;
    }
}

void RequestDispatcher::loginResult(const wire::Request& request, wire::Answer& answer) const
{
    answer.start(request.sequence, request.readCount);
    // Bit 0 is ID accepted, bit 1 password accepted, bit 2 instrument held; e.g. right ID, wrong
    // password, instrument held: 1 | 4 = 5.
    const std::uint32_t flags = (m_state.IdAccepted ? 1u : 0u) | (m_state.PasswordAccepted ? 2u : 0u)
        | (m_state.InstrumentHeld ? 4u : 0u);
    putPayloadWord(answer, 0, wire::kServerVersion);
    putPayloadWord(answer, 1, flags);
}

void RequestDispatcher::instrumentInfo(const wire::Request& request, wire::Answer& answer) const
{
    answer.start(request.sequence, request.readCount);
    const DeviceState& device = m_state.device;
    // Vendor ID in the upper 16 bits, device type in the lower 16.
    putPayloadWord(answer, 0, std::uint32_t(InstrumentVendorId) * 65536u + std::uint32_t(device.DeviceType & 0xFFFF));
    std::uint32_t flags = device.InterfaceError ? 1u : 0u;
    // One flag bit for each failed open result above bit 0, which is the interface error; Opened
    // adds none.
    switch (m_state.openResult) {
    case OpenCode::DriverUnavailable: flags |= 2u; break;
    case OpenCode::NotFound: flags |= 4u; break;
    case OpenCode::NotThisProduct: flags |= 8u; break;
    case OpenCode::SeveralAttached: flags |= 16u; break;
    case OpenCode::Opened: break;
    }
    putPayloadWord(answer, 1, flags);
}

void RequestDispatcher::allSlots(const wire::Request& request, wire::Answer& answer, bool properties)
{
    answer.start(request.sequence, request.readCount);
    // One refusal line for the request, not one for each of its sixteen reads.
    if (m_state.device.InterfaceError) {
        m_log.addLine(seiran::msg::kInterfaceErrorRefusal);
        return;
    }
    const int type = m_state.device.DeviceType;
    // Stops at the first read that sets an interface error; the words of later slots are left
    // unwritten.
    for (int slot = 0; slot < kSlots && !m_state.device.InterfaceError; ++slot) {
        const int bytes = builtInSlotOfOlderType(type, slot) ? 4 : 8;
        std::uint32_t word = 0;
        // Status reads take word 0. For properties, types 10 and up take word 0 of an 8-byte
        // property read, the 4-byte slots of the older types take a 4-byte property read, and
        // every other slot takes word 1 of an 8-byte status read.
        if (!properties)
            word = m_relay.readSlotWord(slot, cmd::kModuleStatus, bytes, 0);
        else if (type >= 10)
            word = m_relay.readSlotWord(slot, cmd::kModuleProperty, 8, 0);
        else if (builtInSlotOfOlderType(type, slot))
            word = m_relay.readSlotWord(slot, cmd::kModuleProperty, 4, 0);
        else
            word = m_relay.readSlotWord(slot, cmd::kModuleStatus, 8, 1);
        putPayloadWord(answer, slot, word);
    }
}

} // namespace seiran::server
