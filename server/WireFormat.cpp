/*
 * Reads and writes little-endian words, and with them checks, parses and starts the frames of the
 * wire format. The server calls checkFrame on its growing receive buffer until the result is Ready
 * or Invalid. parseRequest runs checkFrame again on the whole frame before it copies any field, so
 * it accepts only bytes that checkFrame reports Ready.
 */
#include "WireFormat.h"

#include <algorithm>
#include <cstring>

namespace seiran::server::wire {

// Least significant byte first: the bytes 14 00 50 04 give 0x04500014, the tag word with length
// 20.
std::uint32_t readWord(const std::uint8_t* in)
{
    return std::uint32_t(in[0]) | std::uint32_t(in[1]) << 8 | std::uint32_t(in[2]) << 16
        | std::uint32_t(in[3]) << 24;
}

void writeWord(std::uint8_t* out, std::uint32_t value)
{
    out[0] = std::uint8_t(value);
    out[1] = std::uint8_t(value >> 8);
    out[2] = std::uint8_t(value >> 16);
    out[3] = std::uint8_t(value >> 24);
}

FrameCheck checkFrame(std::span<const std::uint8_t> received)
{
    FrameCheck check;
    // With fewer than 4 bytes the result is NeedMore with length 0, so the caller first reads up
    // to 4 bytes.
    if (received.size() < 4)
        return check;
    check.word = readWord(received.data());
    check.length = int(check.word & 0xFFFF);
    const auto invalid = [&](FrameCheck::Fault fault) {
        check.status = FrameCheck::Status::Invalid;
        check.fault = fault;
        return check;
    };
    if ((check.word & kTagMask) != kTagWord)
        return invalid(FrameCheck::Fault::WrongTag);
    if (check.length < kRequestHeaderBytes)
        return invalid(FrameCheck::Fault::TooShort);
    if (check.length > kMaxRequestBytes)
        return invalid(FrameCheck::Fault::TooLong);
    // The read count at offset 16 is checked as soon as the 20-byte header is in, so an oversized
    // read is refused before the parameter bytes arrive.
    if (received.size() >= std::size_t(kRequestHeaderBytes)) {
        const int readCount = int(readWord(received.data() + 16) & 0xFFFF);
        if (readCount > kMaxReadCount)
            return invalid(FrameCheck::Fault::ReadTooLong);
    }
    // Bytes beyond `length` may already be in the buffer; only the front request counts.
    if (received.size() >= std::size_t(check.length))
        check.status = FrameCheck::Status::Ready;
    return check;
}

bool parseRequest(std::span<const std::uint8_t> frame, Request& out)
{
    const FrameCheck check = checkFrame(frame);
    if (check.status != FrameCheck::Status::Ready)
        return false;
    const std::uint8_t* in = frame.data();
    out.length = std::uint32_t(check.length);
    out.sequence = readWord(in + 4);
    out.command = readWord(in + 8) & 0xFFFF;
    const std::uint32_t usb = readWord(in + 12);
    out.usbLength = int(usb & 0xFFFF);
    out.endpoint = int((usb >> 16) & 0xFF);
    out.readCount = int(readWord(in + 16) & 0xFFFF);
    // checkFrame holds length between 20 and 1044, so paramBytes is 0 to 1024 and the copy fits
    // params.
    out.paramBytes = check.length - kRequestHeaderBytes;
    std::memcpy(out.params.data(), in + kRequestHeaderBytes, std::size_t(out.paramBytes));
    std::fill(out.params.begin() + out.paramBytes, out.params.end(), std::uint8_t(0));
    return true;
}

void Answer::start(std::uint32_t sequence, int payloadBytes)
{
    // The payload is clamped to 0..4096, so size is at most 4104 and fits both the buffer and the
    // 16-bit length field. A 4-byte payload gives size 12 and a first word of 0x0450000C.
    const int clamped = std::clamp(payloadBytes, 0, kMaxReadCount);
    size = kAnswerHeaderBytes + clamped;
    writeWord(bytes.data(), kTagWord + std::uint32_t(size));
    writeWord(bytes.data() + 4, sequence);
    std::fill_n(payload(), clamped, std::uint8_t(0));
}

} // namespace seiran::server::wire
