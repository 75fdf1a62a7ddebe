#pragma once

#include "SimContract.h"
#include "SimFaults.h"
#include "SimModule.h"
#include "UsbTransport.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace seiran {
class Clock;
}

namespace seiran::sim {

// What crossed the wire, for tests. Frames are decoded as the instrument reads them.
struct SimRecord {
    enum class Kind { Frame, PipeRead, VendorOut, VendorIn };
    Kind kind = Kind::Frame;
    int endpoint = 0;        // Frame, PipeRead
    int request = 0;         // VendorOut, VendorIn
    int length = 0;          // bytes written, or bytes asked for
    int module = 0;          // Frame: from the command word
    int code = 0;            // Frame: from the command word
    int sequence = -1;       // Frame of a newer instrument
    int announcedBytes = 0;  // Frame of a newer instrument: word 2
    std::vector<std::uint8_t> bytes; // the frame, or the vendor request's data stage (out)
    std::vector<std::uint32_t> params; // Frame: the parameter words
};

enum class TransferKind { Write, Read, VendorOut, VendorIn, Any };

// What a transfer costs on the bus, for the simulated time: a USB 2.0 high-speed instrument
// (480 Mbit/s). A bulk transfer waits for its 125 µs microframe and then moves about 40 MB/s
// (25 ns a byte), which is what such firmware sustains in practice; a control transfer takes its
// three stages (set-up, data, status) in microframes of their own, 375 µs. A full memory of
// 262144 samples of 32 channels (512 reads of 2048 bytes with their frames, acknowledgement polls
// and announcements) thus takes about a second, a 30 KB configuration download a few hundred ms.
struct UsbTiming {
    static constexpr std::int64_t kMicroframeNs = 125000;
    static constexpr std::int64_t kByteNs = 25;
    static constexpr std::int64_t kControlNs = 3 * kMicroframeNs;
    static constexpr std::int64_t bulk(std::int64_t bytes) { return kMicroframeNs + bytes * kByteNs; }
    static constexpr std::int64_t control(std::int64_t bytes) { return kControlNs + bytes * kByteNs; }
};

// The instrument seen from its USB side: it takes frames of its generation on the right
// endpoints, keeps the sequence number and the 12-byte status block, serves the data phases
// (an IN read announced with vendor 0x36, or vendor 0x37) and the trace buffer, and routes every
// command to the module model of its slot. It can be told to misbehave.
class SimInstrument final : public UsbTransport {
public:
    // deviceType: the product ID, 1 to 13. The clock is the program's, shared with the models.
    SimInstrument(int deviceType, Clock* clock);
    ~SimInstrument() override;

    // UsbTransport
    UsbOpenResult open() override;
    void close() override;
    bool writePipe(int endpoint, std::span<const std::uint8_t> frame) override;
    int readPipe(int endpoint, std::span<std::uint8_t> buffer) override;
    bool vendorOut(int request, std::span<const std::uint8_t> data) override;
    int vendorIn(int request, std::span<std::uint8_t> buffer) override;
    void resetPipes() override;
    bool instrumentGone() const override { return m_vanished; }

    int deviceType() const { return m_deviceType; }
    bool isNewerGeneration() const { return m_deviceType > 9; }
    Clock* clock() const { return m_clock; }

    // Module models. Slot 0 to 15 take the commands addressed to their module number; the
    // instrument-wide model takes module 0's configuration, reset and level commands and the
    // vendor requests that carry them.
    void installModule(int slot, std::unique_ptr<SimModule> module);
    SimModule* module(int slot) const;
    void installInstrumentModel(std::unique_ptr<SimModule> model);
    SimModule* instrumentModel() const { return m_instrumentModel.get(); }

    // Status block fields.
    void setFirmwareLevel(int level) { m_status[2] = std::uint8_t(level); }
    int firmwareLevel() const { return m_status[2]; }
    void setAltTransferMode(bool on) { m_status[9] = on ? 1 : 0; }
    bool altTransferMode() const { return m_status[9] == 1; }
    void setConfigurationStatus(bool nStatus, bool confDone);
    int acknowledgedSequence() const { return m_status[10]; }
    const std::array<std::uint8_t, 12>& statusBlock() const { return m_status; }
    // Back to power-up sequencing (the FPGA reset does this too).
    void resetSequence();

    // Faults.
    void dropAcknowledgements(int frames) { m_dropAcks = frames; }
    void delayAcknowledgement(int statusReads) { m_ackDelay = statusReads; }
    void failNext(TransferKind kind, int count = 1);
    void shortenNextRead(int bytes) { m_shortRead = bytes; }
    void setVanished(bool vanished) { m_vanished = vanished; }
    bool vanished() const { return m_vanished; }
    // Arms one fault to strike when the instrument gets to the plan's point (Open: at once). A
    // short read then delivers half of what was asked. One plan at a time; a new one replaces it.
    void armFault(const FaultPlan& plan);
    bool faultArmed() const { return m_plan.has_value(); }

    // The contract. Every breach is kept here (the first kMaxContractErrors of them) and, while
    // breaches are watched (the test programs), also counts against the running test until the
    // test takes it. Programs get each breach on stderr.
    static constexpr std::size_t kMaxContractErrors = 1000;
    const std::vector<ContractError>& contractErrors() const { return m_contractErrors; }
    std::int64_t contractErrorCount() const { return m_contractErrorCount; }
    bool sawContractError(ContractRule rule) const;
    // Hands the breaches seen so far to the caller and forgets them: a test that breaks the
    // contract on purpose takes what it expects.
    std::vector<ContractError> takeContractErrors();

    // Recording, for tests: off unless setRecordingByDefault(true) was called before the
    // instrument was made (the test programs do), or setRecording(true).
    static void setRecordingByDefault(bool on);
    void setRecording(bool on) { m_recording = on; }
    bool recording() const { return m_recording; }
    const std::vector<SimRecord>& records() const { return m_records; }
    void clearRecords() { m_records.clear(); }
    std::vector<SimRecord> frames() const;
    int statusReads() const { return m_statusReads; }
    int endpointErrors() const { return m_endpointErrors; }
    int pipeResets() const { return m_pipeResets; }
    // Bus time of every transfer so far (UsbTiming), in ns. With bus timing on (the programs turn
    // it on; tests that count simulated time leave it off) whole milliseconds of it are waited on
    // the clock.
    std::int64_t busTimeNs() const { return m_busTimeNs; }
    void setBusTiming(bool on) { m_busTiming = on; }
    const std::array<std::uint8_t, 128>& traceBuffer() const { return m_trace; }

private:
    bool takeFailure(TransferKind kind);
    // Watches the frames for the armed plan's point.
    void watchForFault(int commandWord);
    void strike(FaultKind kind);
    void trace(int code);
    void acceptSequence(int sequence);
    void statusRead();
    void route(int module, int code, std::span<const std::uint32_t> params);
    // Produces the answer of the pending read into `out`; false when no read was asked for.
    bool answerPending(std::span<std::uint8_t> out);
    int shortened(int length);
    bool isInstrumentWide(int module, int code) const;
    // The bus is busy for `ns`: the clock moves on by every whole millisecond of it.
    void spend(std::int64_t ns);
    void breach(ContractRule rule, std::string detail);
    // Checks a frame against the contract; false when the instrument refuses to act on it.
    bool frameKeepsContract(int module, int code, int paramBytes, int sequence, int wordTwo);
    void watchConfiguration(int code, int paramBytes);
    // The exact byte count a read of `code` from `module` takes; -1 when the contract gives none.
    int requiredReadLength(int module, int code) const;
    bool checkVendorOut(int request, int length);
    bool checkVendorIn(int request, int length);

    int m_deviceType;
    Clock* m_clock;
    bool m_open = false;
    bool m_vanished = false;

    std::array<std::unique_ptr<SimModule>, 16> m_slots;
    std::unique_ptr<SimModule> m_instrumentModel;

    std::array<std::uint8_t, 12> m_status{};
    std::array<std::uint8_t, 128> m_trace{};
    // Room for the 1024-byte blocks a remote server may hand on whole (0xF7).
    std::array<std::uint32_t, 256> m_params{};
    bool m_nStatus = true;
    bool m_confDone = false;

    struct PendingRead { bool valid = false; int module = 0; int code = 0; int announced = 0; };
    PendingRead m_pending;
    // The last read frame was lost: its data phase fails, and that is no breach of the host.
    bool m_pendingLost = false;
    int m_inAnnounced = -1;

    int m_dropAcks = 0;
    int m_ackDelay = 0;
    int m_delayedAck = -1;
    int m_delayReads = 0;
    int m_shortRead = -1;
    bool m_shortHalf = false;
    std::optional<FaultPlan> m_plan;
    bool m_captureStarted = false;
    int m_memoryReads = 0;
    TransferKind m_failKind = TransferKind::Any;
    int m_failCount = 0;

    // The sequence number the instrument expects next, and how many frames were lost on the way
    // since the last one it took (a lost frame's number never arrives).
    int m_expectedSequence = 1;
    int m_lostFrames = 0;

    // The configuration download of an older instrument as it arrives: the format is checked
    // command by command.
    struct ConfigWatch {
        bool active = false;
        bool trailer = false;
        int eights = 0; // 0xF2 since 0xF1, the last 0xF3 or the last 0xF6
        bool reported = false;
    };
    ConfigWatch m_config;

    std::vector<ContractError> m_contractErrors;
    std::int64_t m_contractErrorCount = 0;
    std::uint64_t m_breachSerial = 0;

    bool m_recording;
    std::vector<SimRecord> m_records;
    int m_statusReads = 0;
    int m_endpointErrors = 0;
    int m_pipeResets = 0;
    std::int64_t m_busTimeNs = 0;
    std::int64_t m_unwaitedNs = 0;
    bool m_busTiming = false;
};

} // namespace seiran::sim
