/*
 * Builds the request messages sent to the device server and frames the server's answers out of a
 * byte stream. Requests are written word by word with putWord into the caller's buffer. On the
 * receive side, AnswerReader::feed gathers the 8-byte header and checks its tag. It then collects
 * the payload and either hands the finished answer out as claimed, when its sequence number is the
 * one expect() named, or parks it in the AnswerStore. The reader's header progress, current answer
 * and log flags persist between feed calls, so expect() must come before the feeds of each
 * exchange.
 */
#include "link/RemoteWire.h"

#include "MessageLog.h"

#include <algorithm>
#include <cstring>

namespace seiran::link {

// Little-endian: the bytes 78 56 34 12 read as 0x12345678. The caller must supply four readable
// bytes.
std::uint32_t getWord(const std::uint8_t* in)
{
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16 | std::uint32_t(in[3]) << 24;
}

// The inverse of getWord: 0x12345678 is written as 78 56 34 12.
void putWord(std::uint8_t* out, std::uint32_t value)
{
    out[0] = std::uint8_t(value);
    out[1] = std::uint8_t(value >> 8);
    out[2] = std::uint8_t(value >> 16);
    out[3] = std::uint8_t(value >> 24);
}

namespace {

// The module goes in the upper hex digit and the code below it, truncated to 16 bits: module 2 and
// code 5 give 0x2005.
std::uint32_t commandWord(int module, int code)
{
    return std::uint32_t(module * 4096 + code) & 0xFFFFu;
}

} // namespace

int buildCommandRequest(std::span<std::uint8_t, kMaxRequestBytes> out, std::uint32_t sequence, int module, int code,
                        int byteCount, std::span<const std::uint32_t> params)
{
    // Clamped to 0..1024, then rounded down to whole words: 37 becomes 36, and -5 becomes 0.
    const int count = std::clamp(byteCount, 0, kMaxRequestParamBytes) / 4 * 4;
    std::uint8_t* p = out.data();
    putWord(p, firstWord(kRequestHeaderBytes + count));
    putWord(p + 4, sequence);
    putWord(p + 8, commandWord(module, code));
    // How the server frames it for USB: long blocks go to endpoint 6, with the command word's 2 bytes.
    const std::uint32_t endpoint = count >= 32 ? 6 : 2;
    // The low half is the parameter byte count plus 2: a count of 36 gives 0x00060026.
    putWord(p + 12, endpoint << 16 | std::uint32_t(count + 2));
    putWord(p + 16, 0);
    // Writes count / 4 words. A params span shorter than that is padded with 0, and a longer one
    // is cut.
    for (int i = 0; i < count / 4; ++i)
        putWord(p + kRequestHeaderBytes + 4 * i, std::size_t(i) < params.size() ? params[std::size_t(i)] : 0);
    return kRequestHeaderBytes + count;
}

int buildReadRequest(std::span<std::uint8_t, kMaxRequestBytes> out, std::uint32_t sequence, int module, int code,
                     int byteCount)
{
    std::uint8_t* p = out.data();
    putWord(p, firstWord(kRequestHeaderBytes));
    putWord(p + 4, sequence);
    putWord(p + 8, commandWord(module, code));
    putWord(p + 12, 0x00020002u);
    // Only the low 16 bits of byteCount are sent. The header alone makes the request, with no
    // parameter words after it.
    putWord(p + 16, 0x00550000u | (std::uint32_t(byteCount) & 0xFFFFu));
    return kRequestHeaderBytes;
}

Answer* AnswerStore::find(std::uint32_t sequence)
{
    // Free slots are skipped, so a released slot whose stale sequence matches is never returned.
    // Every parked answer passed the tag check, so its first word is nonzero and its slot reads as
    // taken.
    for (Answer& slot : m_slots)
        if (!slot.isFree() && slot.sequence == sequence)
            return &slot;
    return nullptr;
}

Answer* AnswerStore::freeSlot()
{
    for (Answer& slot : m_slots)
        if (slot.isFree())
            return &slot;
    return nullptr;
}

int AnswerStore::used() const
{
    return int(std::count_if(m_slots.begin(), m_slots.end(), [](const Answer& a) { return !a.isFree(); }));
}

void AnswerStore::clear()
{
    // Releasing only zeroes each first word; the payloads stay but are ignored from then on.
    for (Answer& slot : m_slots)
        release(slot);
}

AnswerReader::AnswerReader(AnswerStore& store, MessageLog& log)
    : m_store(store)
    , m_log(log)
{
}

// Header progress is kept, so an answer half read before this call is finished by the next feed.
void AnswerReader::expect(std::uint32_t sequence)
{
    m_expected = sequence;
    m_claimedReady = false;
    m_overflowLogged = false;
    m_wrongTagLogged = false;
}

// Leaves the claimed answer and the expected sequence as they are.
void AnswerReader::reset()
{
    m_headerHave = 0;
    m_payloadLeft = 0;
    m_current.first = 0;
}

std::size_t AnswerReader::feed(std::span<const std::uint8_t> bytes)
{
    std::size_t at = 0;
    // Once the awaited answer is claimed, further calls consume nothing until expect() clears the
    // flag.
    while (at < bytes.size() && !m_claimedReady) {
        if (m_headerHave < kAnswerHeaderBytes) {
            const std::size_t take = std::min(bytes.size() - at, std::size_t(kAnswerHeaderBytes - m_headerHave));
            std::memcpy(m_header.data() + m_headerHave, bytes.data() + at, take);
            m_headerHave += int(take);
            at += take;
            // The header may arrive across several calls; the bytes received so far stay in
            // m_header.
            if (m_headerHave < kAnswerHeaderBytes)
                break;
            const std::uint32_t first = getWord(m_header.data());
            if (tagOf(first) != kFormatTag) {
                if (!m_wrongTagLogged)
                    m_log.AddMessage(msg::wrongTag(tagOf(first)));
                m_wrongTagLogged = true;
                m_headerHave = 0;
                // Nothing that came with a broken header can be framed: drop it all.
                return bytes.size();
            }
            headerComplete();
            continue;
        }
        // Payload: kept up to a slot's size, read past beyond it.
        const std::size_t take = std::min(bytes.size() - at, std::size_t(m_payloadLeft));
        // Example: a length field of 3000 leaves 2992 payload bytes. Of these, 2048 are kept and
        // the other 944 are consumed and dropped.
        const int room = kMaxAnswerPayload - m_current.payloadBytes;
        const std::size_t keep = std::min(take, std::size_t(std::max(room, 0)));
        std::memcpy(m_current.payload.data() + m_current.payloadBytes, bytes.data() + at, keep);
        m_current.payloadBytes += int(keep);
        m_payloadLeft -= int(take);
        at += take;
        if (m_payloadLeft == 0)
            answerComplete();
    }
    return at;
}

void AnswerReader::headerComplete()
{
    m_current.first = getWord(m_header.data());
    m_current.sequence = getWord(m_header.data() + 4);
    m_current.payloadBytes = 0;
    // The length field counts the header; 8 or less means no payload.
    m_payloadLeft = std::max(lengthOf(m_current.first) - kAnswerHeaderBytes, 0);
    if (m_payloadLeft == 0)
        answerComplete();
}

void AnswerReader::answerComplete()
{
    // Zeroed first, so the next byte starts a new header whichever branch follows.
    m_headerHave = 0;
    if (m_current.sequence == m_expected) {
        m_claimed.first = m_current.first;
        m_claimed.sequence = m_current.sequence;
        m_claimed.payloadBytes = m_current.payloadBytes;
        std::memcpy(m_claimed.payload.data(), m_current.payload.data(), std::size_t(m_current.payloadBytes));
        m_claimedReady = true;
        return;
    }
    Answer* slot = m_store.freeSlot();
    if (!slot) {
        // The answer is dropped, and the log gets one overflow line per exchange.
        if (!m_overflowLogged)
            m_log.AddMessage(msg::kStoreOverflow);
        m_overflowLogged = true;
        return;
    }
    slot->first = m_current.first;
    slot->sequence = m_current.sequence;
    slot->payloadBytes = m_current.payloadBytes;
    std::memcpy(slot->payload.data(), m_current.payload.data(), std::size_t(m_current.payloadBytes));
}

namespace msg {

QString wrongTag(std::uint32_t tag)
{
    // The low 12 bits as three upper-case hex digits: tag 0x46 shows as 046.
    const QString hex = QStringLiteral("%1").arg(tag & 0xFFFu, 3, 16, QLatin1Char('0')).toUpper();
    return QStringLiteral("ReceiveMessageエラー AnsVer <> $045 = ") + hex + QStringLiteral(" <> $045");
}

QString payloadMissing(std::uint32_t sequence)
{
    // The sequence number appears in decimal.
    return QStringLiteral("ReceiveMessageエラー AnsSeqNo = %1 応答なし").arg(sequence);
}

} // namespace msg

} // namespace seiran::link
