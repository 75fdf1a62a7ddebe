/*
 * Relays client requests to the instrument over USB in one of two forms. Older instruments get raw
 * frames made of a 16-bit command and its parameters. Newer instruments get vendor requests for a
 * fixed set of commands, and otherwise sequenced frames with a six-byte header whose
 * acknowledgement is polled from the status block. Every transfer goes through writeFrame,
 * readPipe, vendorOut or vendorIn. These log only when diagnostics() allows and call noteFailure,
 * which sets InterfaceError once the transport reports the instrument gone; each relay entry point
 * then refuses. The sequence counter lives in the shared device state.
 */
#include "DeviceRelay.h"

#include "DeviceMessages.h"
#include "ServerLog.h"
#include "ServerMessages.h"
#include "UsbTransport.h"
#include "WireFormat.h"

#include <algorithm>
#include <cstring>

namespace seiran::server {

namespace {

// Number of status reads made before an acknowledgement is given up.
constexpr int kAckPollReads = 5;
// A configuration block is sent as 16 vendor transfers of 64 bytes on newer instruments, or as 32
// frames of 32 bytes on older ones.
constexpr int kConfigBlockBytes = 1024;

// Writes the low 16 bits little-endian and drops higher bits: 0x12345 writes 0x45 and then 0x23.
void putWord16(std::uint8_t* out, std::uint32_t value)
{
    out[0] = std::uint8_t(value);
    out[1] = std::uint8_t(value >> 8);
}

// Keeps the command's high byte and replaces the low byte: 0x1234 with low 0x56 gives 0x1256. low
// must fit in one byte.
std::uint32_t withLowByte(std::uint32_t command, int low)
{
    return (command & 0xFF00u) | std::uint32_t(low);
}

} // namespace

// Gives four upper-case hex digits of the low 16 bits: 0x1ab gives "01AB".
QString hex4(std::uint32_t value)
{
    return QStringLiteral("%1").arg(value & 0xFFFFu, 4, 16, QLatin1Char('0')).toUpper();
}

DeviceRelay::DeviceRelay(ServerState& state, ServerLog& log)
    : m_state(state)
    , m_device(state.device)
    , m_log(log)
{
}

// Without a transport, or with any result other than Opened, InterfaceError is set, so every later
// relay call refuses. The result and the device type are stored before that check, so they are
// kept on failure as well.
OpenCode DeviceRelay::open()
{
    if (!m_usb) {
        m_device.InterfaceError = true;
        m_state.openResult = OpenCode::NotFound;
        m_log.addLine(openCodeMessage(OpenCode::NotFound));
        return OpenCode::NotFound;
    }
    const UsbOpenResult result = m_usb->open();
    for (const QString& line : result.details)
        m_log.addLine(line);
    m_state.openResult = result.code;
    m_device.DeviceType = result.deviceType;
    m_device.InterfaceError = result.code != OpenCode::Opened;
    if (m_device.InterfaceError) {
        m_log.addLine(openCodeMessage(result.code));
        return result.code;
    }
    if (m_device.UsbPath == kUsbPathDriver && m_device.isNewerGeneration())
        m_usb->resetPipes();
    return result.code;
}

void DeviceRelay::close()
{
    if (m_usb)
        m_usb->close();
}

// Logs a line on every refused call, not just the first one.
bool DeviceRelay::refused()
{
    if (!m_device.InterfaceError)
        return false;
    m_log.addLine(seiran::msg::kInterfaceErrorRefusal);
    return true;
}

// pollAcknowledgement clears ReportTransferErrors after its first logged mismatch, which also
// silences all other transfer-error lines.
bool DeviceRelay::diagnostics() const
{
    return m_device.UsbPath == kUsbPathDriver && m_device.ReportTransferErrors;
}

void DeviceRelay::noteFailure()
{
    // An instrument that left the bus fails everything from now on: refuse instead of letting
    // every request wait out its own transfers.
    if (m_usb && m_usb->instrumentGone() && !m_device.InterfaceError) {
        // Set only while still clear, so the gone message is logged once.
        m_device.InterfaceError = true;
        m_log.addLine(seiran::msg::kInstrumentGone);
    }
}

void DeviceRelay::relayCommand(std::uint32_t command, int endpoint, int usbLength, const std::uint8_t* params)
{
    if (refused())
        return;
    // These six commands become vendor requests, with payload sizes fixed here and read from
    // params, so params must hold at least that many bytes. Every other command becomes a
    // sequenced frame.
    if (m_device.isNewerGeneration()) {
        switch (command & 0xFF) {
        case cmd::kProbeLevel:
            vendorOut(vendor::kProbeLevel, {params, 2});
            return;
        case cmd::kFpgaReset:
            vendorOut(vendor::kFpgaReset, {});
            // The reset starts the instrument's numbering again at 1, and so does ours.
            m_device.CommandSequence = 0;
            return;
        case cmd::kConfigBegin:
            vendorOut(vendor::kConfigBegin, {});
            return;
        case cmd::kConfigEight:
            vendorOut(vendor::kConfigData, {params, 8});
            return;
        case cmd::kConfigTrailer:
            vendorOut(vendor::kConfigData, {params, 1});
            return;
        case cmd::kConfigThirtyTwo:
            vendorOut(vendor::kConfigData, {params, 32});
            return;
        default:
            sendFrameNewer(command, usbLength, params);
            return;
        }
    }
    // An older frame is two command bytes followed by usbLength-2 parameter bytes; usbLength 34
    // sends 32 parameter bytes.
    const int paramBytes = usbLength - 2;
    if (paramBytes < 0 || paramBytes > usb::kMaxFrameParamBytes) {
        m_log.addLine(msg::kWriteCountOutOfRange);
        m_log.addLine(QStringLiteral("USBWCount-2=%1 Command=%2").arg(paramBytes).arg(hex4(command)));
        return;
    }
    if (endpoint != usb::kCommandEndpoint && endpoint != usb::kLongFrameEndpoint) {
        m_log.addLine(msg::kEndpointInvalid);
        m_log.addLine(QStringLiteral("Endpoint=%1 Command=%2").arg(endpoint).arg(hex4(command)));
        return;
    }
    putWord16(m_frame.data(), command);
    std::memcpy(m_frame.data() + 2, params, std::size_t(paramBytes));
    writeFrame(endpoint, usbLength);
}

void DeviceRelay::sendFrameNewer(std::uint32_t command, int usbLength, const std::uint8_t* params)
{
    const int paramBytes = usbLength - 2;
    // Parameter counts must come in whole 8-byte units.
    if (paramBytes % 8 != 0) {
        m_log.addLine(msg::kWriteCountNotMultipleOf8);
        m_log.addLine(QStringLiteral("USBWCount-2=%1 Command=%2").arg(paramBytes).arg(hex4(command)));
        return;
    }
    // A USB frame carries at most 128 parameter bytes; a longer count would run past the request.
    if (paramBytes < 0 || paramBytes > usb::kMaxFrameParamBytes) {
        m_log.addLine(msg::kWriteCountOutOfRange);
        m_log.addLine(QStringLiteral("USBWCount-2=%1 Command=%2").arg(paramBytes).arg(hex4(command)));
        return;
    }
    // The sequence number is incremented before use and wraps at 256, so after a reset to 0 the
    // first frame carries 1.
    m_device.CommandSequence = (m_device.CommandSequence + 1) % 256;
    putWord16(m_frame.data(), command);
    putWord16(m_frame.data() + 2, std::uint32_t(m_device.CommandSequence));
    // The third header word is 0 for a write; relayRead puts its byte count there.
    putWord16(m_frame.data() + 4, 0);
    std::memcpy(m_frame.data() + 6, params, std::size_t(paramBytes));
    // The total length is the parameters plus the six-byte header: 16 parameter bytes give 22.
    writeFrame(usb::kCommandEndpoint, paramBytes + 6);
    pollAcknowledgement(seiran::msg::kSendSequenceError, command);
}

void DeviceRelay::pollAcknowledgement(const QString& what, std::uint32_t command)
{
    // A frame counts as taken when byte 10 of the status block shows the next sequence number;
    // after sending 255 that number is 0.
    const int expected = (m_device.CommandSequence + 1) % 256;
    int received = -1;
    for (int read = 0; read < kAckPollReads; ++read) {
        vendorIn(vendor::kStatusBlock, m_status);
        received = m_status[10];
        if (received == expected)
            return;
    }
    // A mismatch is logged only once, because the flag is cleared afterwards.
    if (!m_device.ReportTransferErrors)
        return;
    m_log.addLine(QStringLiteral("%1 Command=%2 USBSeqNo+1=%3 rcvSQNo=%4")
                      .arg(what, hex4(command))
                      .arg(m_device.CommandSequence + 1)
                      .arg(received));
    m_device.ReportTransferErrors = false;
}

void DeviceRelay::relayRead(std::uint32_t command, int count, std::uint8_t* out)
{
    // The count is clamped and the output zeroed before anything else, so a refused or failed read
    // returns zeros. out must hold the clamped count.
    count = std::clamp(count, 0, usb::kMaxReadBytes);
    std::fill_n(out, count, std::uint8_t(0));
    if (refused())
        return;
    const std::span<std::uint8_t> dest(out, std::size_t(count));
    // Older instruments get a bare two-byte command frame, and the answer is then read from the
    // device type's in-endpoint.
    if (!m_device.isNewerGeneration()) {
        putWord16(m_frame.data(), command);
        writeFrame(usb::kCommandEndpoint, 2);
        readPipe(dest);
        return;
    }
    // The status block is fetched directly, without a sequenced frame. At most one block is
    // copied, and any bytes beyond it stay zero.
    if ((command & 0xFF) == cmd::kStatusBlock) {
        vendorIn(vendor::kStatusBlock, m_status);
        std::copy_n(m_status.begin(), std::min<int>(count, vendor::kStatusBlockBytes), out);
        return;
    }
    if (count % 8 != 0) {
        m_log.addLine(seiran::msg::kReadCountNotMultipleOf8);
        m_log.addLine(QStringLiteral("USBRCount=%1 Command=%2").arg(count).arg(hex4(command)));
        return;
    }
    m_device.CommandSequence = (m_device.CommandSequence + 1) % 256;
    putWord16(m_frame.data(), command);
    putWord16(m_frame.data() + 2, std::uint32_t(m_device.CommandSequence));
    putWord16(m_frame.data() + 4, std::uint32_t(count));
    writeFrame(usb::kCommandEndpoint, 6);
    pollAcknowledgement(seiran::msg::kReceiveSequenceError, command);
    // Firmware level 1 reads the data through a vendor request. Other levels first announce the
    // length by vendor request and then read the pipe.
    if (firmwareLevel() == 1) {
        vendorIn(vendor::kReadData, dest);
        return;
    }
    std::uint8_t announce[2];
    putWord16(announce, std::uint32_t(count));
    vendorOut(vendor::kAnnounceInLength, announce);
    if (!readPipe(dest) && diagnostics())
        m_log.addLine(QStringLiteral("Command=") + hex4(command));
}

void DeviceRelay::relayConfigBlock(const std::uint8_t* block)
{
    if (refused())
        return;
    if (m_device.isNewerGeneration()) {
        // The loops stop as soon as InterfaceError is set (for example by noteFailure), so a
        // vanished instrument is not sent the remaining pieces.
        for (int i = 0; i < kConfigBlockBytes / 64 && !m_device.InterfaceError; ++i)
            vendorOut(vendor::kConfigData, {block + 64 * i, 64});
        return;
    }
    // On older instruments the block goes as 32 long frames, each a command plus 32 bytes (length
    // 34).
    for (int i = 0; i < kConfigBlockBytes / 32 && !m_device.InterfaceError; ++i)
        relayCommand(cmd::kConfigThirtyTwo, usb::kLongFrameEndpoint, 34, block + 32 * i);
}

void DeviceRelay::relayPatternEntries(std::uint32_t command, int usbLength, const std::uint8_t* entries,
                                      int entryBytes)
{
    if (refused())
        return;
    // Only entries the request carries: a length word larger than the request never makes up data.
    const int count = std::min(std::max(usbLength - 2, 0), entryBytes) / 8;
    const std::uint32_t single = withLowByte(command, cmd::kGenPatternEntry);
    for (int i = 0; i < count && !m_device.InterfaceError; ++i)
        relayCommand(single, usb::kCommandEndpoint, 10, entries + 8 * i);
}

void DeviceRelay::relayPackedBlock(std::uint32_t command, const std::uint8_t* block)
{
    if (refused())
        return;
    // The 1024-byte block is sent as 32 frames of 32 bytes from firmware level 2 onwards, and as
    // 128 eight-byte entries below that. The bytes are the same either way.
    if (firmwareLevel() >= 2) {
        const std::uint32_t eight = withLowByte(command, cmd::kGenPackedWords);
        for (int i = 0; i < 32 && !m_device.InterfaceError; ++i)
            relayCommand(eight, usb::kLongFrameEndpoint, 34, block + 32 * i);
        return;
    }
    const std::uint32_t single = withLowByte(command, cmd::kGenPatternEntry);
    for (int i = 0; i < 128 && !m_device.InterfaceError; ++i)
        relayCommand(single, usb::kCommandEndpoint, 10, block + 8 * i);
}

std::uint32_t DeviceRelay::readSlotWord(int slot, int code, int count, int wordIndex)
{
    // The slot goes above the code: slot 2 with code 0x10 gives 0x2010. count should reach past
    // byte wordIndex*4+3, because only count bytes are read or zeroed.
    relayRead(std::uint32_t(slot * 4096 + code) & 0xFFFFu, count, m_slotRead.data());
    return wire::readWord(m_slotRead.data() + 4 * wordIndex);
}

bool DeviceRelay::writeFrame(int endpoint, int length)
{
    // A missing transport counts as a failed write.
    const bool ok = m_usb && m_usb->writePipe(endpoint, std::span(m_frame.data(), std::size_t(length)));
    if (!ok) {
        if (diagnostics())
            m_log.addLine(seiran::msg::kWriteTransferError);
        noteFailure();
    }
    return ok;
}

bool DeviceRelay::readPipe(std::span<std::uint8_t> buffer)
{
    // -1 when there is no transport. After a short read, everything from the received count on is
    // zeroed; a negative count clears the whole buffer.
    const int got = m_usb ? m_usb->readPipe(usb::inEndpointFor(m_device.DeviceType), buffer) : -1;
    if (got == int(buffer.size()))
        return true;
    std::fill(buffer.begin() + std::clamp<int>(got, 0, int(buffer.size())), buffer.end(), std::uint8_t(0));
    if (diagnostics())
        m_log.addLine(seiran::msg::kReadTransferError);
    noteFailure();
    return false;
}

bool DeviceRelay::vendorOut(int request, std::span<const std::uint8_t> data)
{
    if (m_usb && m_usb->vendorOut(request, data))
        return true;
    if (diagnostics()) {
        m_log.addLine(seiran::msg::kVendorTransferError);
        // Only the request's low byte is shown, as two hex digits.
        m_log.addLine(QStringLiteral("Vendor Command = $") + hex4(std::uint32_t(request)).right(2));
    }
    noteFailure();
    return false;
}

bool DeviceRelay::vendorIn(int request, std::span<std::uint8_t> buffer)
{
    // The buffer starts zeroed, and after a short transfer everything from the reported count on
    // is zeroed again.
    std::fill(buffer.begin(), buffer.end(), std::uint8_t(0));
    const int got = m_usb ? m_usb->vendorIn(request, buffer) : -1;
    if (got == int(buffer.size()))
        return true;
    std::fill(buffer.begin() + std::clamp<int>(got, 0, int(buffer.size())), buffer.end(), std::uint8_t(0));
    if (diagnostics()) {
        m_log.addLine(seiran::msg::kVendorTransferError);
        m_log.addLine(QStringLiteral("Vendor Command = $") + hex4(std::uint32_t(request)).right(2));
    }
    noteFailure();
    return false;
}

} // namespace seiran::server
