#pragma once

#include <array>
#include <cstdint>
#include <span>

// The request and answer format between the analyzer and the device server. Every message starts
// with one little-endian word: bits 31-20 the format tag 0x045, bits 19-16 zero, bits 15-0 the
// total length of the message in bytes. A request has a 20-byte header and at most 1024
// parameter bytes; an answer an 8-byte header and its payload.
namespace seiran::server::wire {

inline constexpr std::uint32_t kTagWord = 0x04500000u;   // tag and zero bits of the first word
inline constexpr std::uint32_t kTagMask = 0xFFFF0000u;
inline constexpr int kRequestHeaderBytes = 20;
inline constexpr int kMaxParamBytes = 1024;
inline constexpr int kMaxRequestBytes = kRequestHeaderBytes + kMaxParamBytes; // 1044
inline constexpr int kAnswerHeaderBytes = 8;
// The largest read a request may ask for: one ReceiveData of the device layer.
inline constexpr int kMaxReadCount = 4096;
inline constexpr int kMaxAnswerBytes = kAnswerHeaderBytes + kMaxReadCount;
// The version code the server reports in its login result.
inline constexpr std::uint32_t kServerVersion = 0x4500;

std::uint32_t readWord(const std::uint8_t* in);
void writeWord(std::uint8_t* out, std::uint32_t value);

// Where the bytes received so far stand: a request is still coming, one whole request of
// `length` bytes is at the front, or the stream can never be a request (the connection is
// closed). Only the first word is needed to tell.
struct FrameCheck {
    enum class Status { NeedMore, Ready, Invalid };
    enum class Fault { None, WrongTag, TooShort, TooLong, ReadTooLong };
    Status status = Status::NeedMore;
    Fault fault = Fault::None;
    int length = 0;         // Ready and NeedMore once the first word is in: the request's length
    std::uint32_t word = 0; // the first word, for the log line of an invalid request
};

// Looks at the front of the received bytes. A request is invalid when its tag is not 0x045 with
// bits 19-16 zero, its length is below 20 or above 1044, or (once the header is in) it asks to
// read more than 4096 bytes.
FrameCheck checkFrame(std::span<const std::uint8_t> received);

// One request, taken apart. The parameter area is zero beyond the bytes the request carried, so
// a relay that takes more parameter bytes than were sent reads zeros, never old data.
struct Request {
    std::uint32_t length = 0;
    std::uint32_t sequence = 0;
    std::uint32_t command = 0;    // the command word, low 16 bits of offset 8
    int usbLength = 0;            // Lw: low 16 bits of offset 12
    int endpoint = 0;             // bits 23-16 of offset 12
    int readCount = 0;            // E: low 16 bits of offset 16
    int paramBytes = 0;           // length - 20
    std::array<std::uint8_t, kMaxParamBytes> params{};

    int code() const { return int(command & 0xFF); }
    // The 32-bit little-endian parameter word i (0 beyond the request's bytes).
    std::uint32_t paramWord(int i) const { return readWord(params.data() + 4 * i); }
};

// Takes apart one whole request (the bytes checkFrame reported Ready). False when the bytes are
// not one valid request; `out` is then unspecified.
bool parseRequest(std::span<const std::uint8_t> frame, Request& out);

// An answer: the 8-byte header (tag and length, the sequence number) and its payload, built in a
// fixed buffer.
struct Answer {
    std::array<std::uint8_t, kMaxAnswerBytes> bytes{};
    int size = 0;

    // Starts an answer with `payloadBytes` zero bytes of payload.
    void start(std::uint32_t sequence, int payloadBytes);
    std::uint8_t* payload() { return bytes.data() + kAnswerHeaderBytes; }
    int payloadBytes() const { return size - kAnswerHeaderBytes; }
    void setPayloadWord(int i, std::uint32_t value) { writeWord(payload() + 4 * i, value); }
    std::span<const std::uint8_t> view() const { return {bytes.data(), std::size_t(size)}; }
};

} // namespace seiran::server::wire
