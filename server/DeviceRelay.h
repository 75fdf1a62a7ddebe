#pragma once

#include "CommandCodes.h"
#include "ServerState.h"

#include <array>
#include <cstdint>
#include <span>

namespace seiran {
class UsbTransport;
}

namespace seiran::server {

class ServerLog;

// The server's own copy of the device layer: it carries out a client's command or read on the
// instrument attached here, through the USB path interface. It differs from the analyzer's layer
// where a remote request needs it: the frame length and endpoint come from the request, the
// 1024-byte blocks (configuration, pattern entries, packed patterns) are cut into USB-sized
// commands, and the data phase of reads follows the status block last read for a client.
// Failures are logged, never returned; the client gets its answer in any case.
class DeviceRelay {
public:
    DeviceRelay(ServerState& state, ServerLog& log);

    void setUsbTransport(UsbTransport* usb) { m_usb = usb; }
    UsbTransport* usbTransport() const { return m_usb; }

    // Opens the instrument (the result and DeviceType go to the state; messages to the log) and
    // resets the pipes of a newer instrument. Returns the open result.
    OpenCode open();
    void close();

    // A command with its USB length Lw (2 + parameter bytes) and endpoint; params holds at least
    // Lw - 2 bytes (zero beyond what the client sent).
    void relayCommand(std::uint32_t command, int endpoint, int usbLength, const std::uint8_t* params);
    // A read of `count` bytes into out (zeroed first, so a refused or failed read answers zeros).
    void relayRead(std::uint32_t command, int count, std::uint8_t* out);

    // 0xF7: one 1024-byte configuration block.
    void relayConfigBlock(const std::uint8_t* block);
    // Low byte 0xA9: (Lw - 2) / 8 pattern entries, as single-entry commands on the same module.
    void relayPatternEntries(std::uint32_t command, int usbLength, const std::uint8_t* entries, int entryBytes);
    // Low byte 0xAA: one packed 1024-byte pattern block.
    void relayPackedBlock(std::uint32_t command, const std::uint8_t* block);
    // Word `wordIndex` of a read of `count` bytes of `code` from module slot `slot`.
    std::uint32_t readSlotWord(int slot, int code, int count, int wordIndex);

private:
    bool refused();
    void sendFrameNewer(std::uint32_t command, int usbLength, const std::uint8_t* params);
    void pollAcknowledgement(const QString& what, std::uint32_t command);
    bool writeFrame(int endpoint, int length);
    bool vendorOut(int request, std::span<const std::uint8_t> data);
    bool vendorIn(int request, std::span<std::uint8_t> buffer);
    bool readPipe(std::span<std::uint8_t> buffer);
    bool diagnostics() const;
    void noteFailure();
    int firmwareLevel() const { return m_state.ServerStatusCopy[2]; }

    ServerState& m_state;
    DeviceState& m_device;
    ServerLog& m_log;
    UsbTransport* m_usb = nullptr;

    std::array<std::uint8_t, 6 + usb::kMaxFrameParamBytes> m_frame{};
    std::array<std::uint8_t, vendor::kStatusBlockBytes> m_status{};
    std::array<std::uint8_t, usb::kMaxReadBytes> m_slotRead{};
};

// The command word as four upper-case hexadecimal digits, as the log shows it.
QString hex4(std::uint32_t value);

} // namespace seiran::server
