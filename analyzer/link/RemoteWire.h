#pragma once

#include <QString>

#include <array>
#include <cstdint>
#include <span>

namespace seiran {
class MessageLog;
}

// The wire format between the analyzer and the device server: 32-bit little-endian words, every
// message opening with a word that holds the format tag 0x045 (bits 31-20) and the message's
// total length in bytes (bits 15-0).
namespace seiran::link {

inline constexpr int kDefaultPort = 55000;
inline constexpr std::uint32_t kFormatTag = 0x045;
inline constexpr int kRequestHeaderBytes = 20;
inline constexpr int kMaxRequestParamBytes = 1024;
inline constexpr int kMaxRequestBytes = kRequestHeaderBytes + kMaxRequestParamBytes;
inline constexpr int kAnswerHeaderBytes = 8;
inline constexpr int kMaxAnswerPayload = 2048;
inline constexpr int kAnswerSlots = 16;
inline constexpr std::uint32_t kServerVersion = 0x4500;

constexpr std::uint32_t firstWord(int totalLength)
{
    return (kFormatTag << 20) | (std::uint32_t(totalLength) & 0xFFFFu);
}
constexpr std::uint32_t tagOf(std::uint32_t first) { return first >> 20; }
constexpr int lengthOf(std::uint32_t first) { return int(first & 0xFFFFu); }

std::uint32_t getWord(const std::uint8_t* in);
void putWord(std::uint8_t* out, std::uint32_t value);

// A command request: 20-byte header and byteCount / 4 parameter words (missing words are 0).
// byteCount must lie in 0..1024; returns the request's length.
int buildCommandRequest(std::span<std::uint8_t, kMaxRequestBytes> out, std::uint32_t sequence, int module,
                        int code, int byteCount, std::span<const std::uint32_t> params);
// A data-read request of byteCount bytes (20 bytes long).
int buildReadRequest(std::span<std::uint8_t, kMaxRequestBytes> out, std::uint32_t sequence, int module, int code,
                     int byteCount);

// One answer: its two header words and up to 2048 payload bytes. A slot of the answer store is
// free while its first word is 0.
struct Answer {
    std::uint32_t first = 0;
    std::uint32_t sequence = 0;
    int payloadBytes = 0; // how many payload bytes are held (at most 2048)
    std::array<std::uint8_t, kMaxAnswerPayload> payload{};

    int length() const { return lengthOf(first); }
    bool isFree() const { return first == 0; }
};

// The 16 slots in which answers wait until the exchange with their sequence number claims them.
class AnswerStore {
public:
    // The slot holding an answer with that sequence number, or nullptr.
    Answer* find(std::uint32_t sequence);
    // The first free slot, or nullptr when all are taken.
    Answer* freeSlot();
    int used() const;
    void clear();
    static void release(Answer& slot) { slot.first = 0; }

private:
    std::array<Answer, kAnswerSlots> m_slots{};
};

// Reads answers out of the bytes that arrive from the server, in whatever pieces they come, and
// never trusts a number from the wire: a wrong format tag drops what arrived with it (the stream
// is out of step from there), a payload longer than a slot is read past and only its first 2048
// bytes kept, so the length field tells the claiming exchange the answer is wrong.
//
// A finished answer whose sequence number is the one awaited goes to claimed(); every other is
// parked in the store, or dropped with "AnsMessageバッファオーバーフロー" when all 16 slots are
// taken. Each fault is logged once per exchange (from one expect() to the next), however many
// broken pieces or stray answers arrive while it waits, so a hostile server cannot flood the log.
class AnswerReader {
public:
    AnswerReader(AnswerStore& store, MessageLog& log);

    // Begins waiting for the answer with this sequence number.
    void expect(std::uint32_t sequence);
    // Consumes `bytes`; stops early once the awaited answer is complete and returns how many
    // bytes were used (the rest belongs to later answers).
    std::size_t feed(std::span<const std::uint8_t> bytes);

    bool hasClaimed() const { return m_claimedReady; }
    const Answer& claimed() const { return m_claimed; }
    // Inside an answer whose payload has not all arrived.
    bool midAnswer() const { return m_headerHave == kAnswerHeaderBytes; }
    std::uint32_t pendingSequence() const { return m_current.sequence; }
    // Forgets a half-read answer (the connection closed or timed out).
    void reset();

private:
    void headerComplete();
    void answerComplete();

    AnswerStore& m_store;
    MessageLog& m_log;
    std::array<std::uint8_t, kAnswerHeaderBytes> m_header{};
    int m_headerHave = 0;
    Answer m_current;
    int m_payloadLeft = 0; // bytes of the current payload still to come
    std::uint32_t m_expected = 0;
    bool m_claimedReady = false;
    Answer m_claimed;
    bool m_overflowLogged = false;
    bool m_wrongTagLogged = false;
};

// Messages of the link.
namespace msg {
inline const QString kStoreOverflow = QStringLiteral("AnsMessageバッファオーバーフロー");
QString wrongTag(std::uint32_t tag);
QString payloadMissing(std::uint32_t sequence);
} // namespace msg

} // namespace seiran::link
