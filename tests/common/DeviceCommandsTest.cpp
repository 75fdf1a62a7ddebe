/*
 * Drives DeviceCommands against a simulated instrument that holds a PatternModule, then checks the
 * frames, vendor requests and log lines it produces. The fixture gives each test a fresh
 * DeviceState and SimInstrument, opens USB and clears the records, so counts cover only the test's
 * own traffic. Device type 7 frames commands with no sequence and picks an endpoint by length.
 * Types 10 to 13 carry a sequence, refuse byte counts that are not a multiple of eight, and poll
 * the status block until the instrument acknowledges. Further tests cover the remote exchange,
 * interface errors, failed and short transfers, firmware data phases and opening.
 */
#include "ContractWatch.h"
#include "DeviceCommands.h"
#include "DeviceMessages.h"
#include "MessageLog.h"
#include "RemoteExchange.h"
#include "SimInstrument.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <vector>

using namespace seiran;
using seiran::sim::ContractRule;
using seiran::sim::SimInstrument;
using seiran::sim::SimRecord;
using seiran::sim::TransferKind;

namespace {

// A module whose every answer byte is a known function of its position and the command code.
class PatternModule final : public sim::SimModule {
public:
    // Every answer byte can be predicted from its offset. For code 0x33, index 2 gives 2*7 + 0x33
    // = 0x41, and large indexes wrap to eight bits.
    static std::uint8_t byteAt(int code, int index) { return std::uint8_t(index * 7 + code); }
    // Keeps the last command code and its parameter words, so tests can check what actually
    // reached the module.
    void command(int code, std::span<const std::uint32_t> params) override
    {
        lastCode = code;
        lastParams.assign(params.begin(), params.end());
    }
    void read(int code, std::span<std::uint8_t> answer) override
    {
        for (std::size_t i = 0; i < answer.size(); ++i)
            answer[i] = byteAt(code, int(i));
    }
    int lastCode = -1;
    std::vector<std::uint32_t> lastParams;
};

// Builds the word the host should assemble from four answer bytes, lowest byte first. For code
// 0x33, word 0 is built from bytes 0x33, 0x3A, 0x41, 0x48, giving 0x48413A33.
std::uint32_t patternWord(int code, int word)
{
    std::uint32_t value = 0;
    for (int b = 0; b < 4; ++b)
        value |= std::uint32_t(PatternModule::byteAt(code, word * 4 + b)) << (8 * b);
    return value;
}

// Records remote calls without any instrument behind them. A receive fills at most byteCount/4
// words with 0xA0000000 plus the word index, so the source of each word can be traced.
class RecordingRemote final : public RemoteExchange {
public:
    void sendCommand(int module, int command, int byteCount, std::span<const std::uint32_t>) override
    {
        calls.push_back({module, command, byteCount, false});
    }
    void receiveData(int module, int command, int byteCount, std::span<std::uint32_t> dest) override
    {
        calls.push_back({module, command, byteCount, true});
        for (std::size_t i = 0; i < dest.size() && i < std::size_t(byteCount / 4); ++i)
            dest[i] = 0xA0000000u + std::uint32_t(i);
    }
    struct Call { int module, command, byteCount; bool receive; };
    std::vector<Call> calls;
};

class DeviceTest : public ::testing::Test {
protected:
    // A freshly powered instrument on a fresh host: both count frames from the start.
    void attach(int deviceType, int slot = 3)
    {
        // Resetting the state puts CommandSequence back to 0, matching a newly built instrument.
        // The later clearRecords drops the traffic of the open itself.
        state = DeviceState{};
        instrument = std::make_unique<SimInstrument>(deviceType, nullptr);
        auto owned = std::make_unique<PatternModule>();
        module = owned.get();
        instrument->installModule(slot, std::move(owned));
        device.setUsbTransport(instrument.get());
        ASSERT_EQ(device.openUsb(), OpenCode::Opened);
        instrument->clearRecords();
    }
    // Counts records of one kind, restricted to one request code when request is 0 or more.
    int countRecords(SimRecord::Kind kind, int request = -1) const
    {
        int n = 0;
        for (const SimRecord& r : instrument->records())
            n += r.kind == kind && (request < 0 || r.request == request);
        return n;
    }
    // The host polls for acknowledgements by reading the status block, so counting those vendor-in
    // reads counts the polls.
    int statusPolls() const { return countRecords(SimRecord::Kind::VendorIn, vendor::kStatusBlock); }

    DeviceState state;
    MessageLog log;
    // Members are built in declaration order, so state and log exist before device takes
    // references to them.
    DeviceCommands device{state, log};
    std::unique_ptr<SimInstrument> instrument;
    PatternModule* module = nullptr;
};

} // namespace

TEST_F(DeviceTest, OlderFramesChooseTheirEndpointByLength)
{
    struct Case { int byteCount; int endpoint; };
    // Below 32 bytes the frame goes to endpoint 2; from 32 bytes it goes to endpoint 6.
    const Case cases[] = {{0, 2}, {4, 2}, {28, 2}, {32, 6}, {36, 6}, {128, 6}};
    attach(7);
    std::array<std::uint32_t, 32> params{};
    // Each parameter word differs: i+1 times 0x11223344, wrapping at 32 bits.
    for (std::size_t i = 0; i < params.size(); ++i)
        params[i] = 0x11223344u * std::uint32_t(i + 1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.byteCount);
        instrument->clearRecords();
        device.SendCommand(3, cmd::kSamplingInterval, c.byteCount, params);
        const auto frames = instrument->frames();
        ASSERT_EQ(frames.size(), 1u);
        EXPECT_EQ(frames[0].endpoint, c.endpoint);
        // A frame is the two-byte command word followed by exactly byteCount parameter bytes, so
        // 28 bytes make a 30-byte frame.
        ASSERT_EQ(frames[0].bytes.size(), std::size_t(c.byteCount + 2));
        EXPECT_EQ(frames[0].bytes[0], 0x21);  // command word 0x3021, low byte first
        EXPECT_EQ(frames[0].bytes[1], 0x30);
        if (c.byteCount >= 4) {
            // 0x11223344 reaches the wire as 44 33 22 11.
            EXPECT_EQ(frames[0].bytes[2], 0x44);
            EXPECT_EQ(frames[0].bytes[5], 0x11);
        }
        // The module receives byteCount/4 words: 28 bytes give 7 words, and 0 bytes give none.
        EXPECT_EQ(module->lastParams, std::vector<std::uint32_t>(params.begin(), params.begin() + c.byteCount / 4));
        // 0x21 takes 8 bytes: the instrument reports every other count as a breach, while the
        // host frames whatever it is given.
        EXPECT_EQ(test::takeBreachRules(*instrument), std::vector<ContractRule>{ContractRule::ParamCount});
    }
    // On this type no status block is polled and no sequence is counted, whatever the length.
    EXPECT_EQ(statusPolls(), 0);
    EXPECT_EQ(state.CommandSequence, 0);
    EXPECT_EQ(instrument->endpointErrors(), 0);
}

TEST_F(DeviceTest, CommandWordIsTruncatedToSixteenBits)
{
    attach(7);
    device.SendCommand(17, 0x22, 8); // 17 * 4096 + 0x22 = 0x11022 -> 0x1022, module 1
    const auto frames = instrument->frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].module, 1);
    EXPECT_EQ(frames[0].code, 0x22);
}

TEST_F(DeviceTest, NewerFrameCarriesSequenceAndIsAcknowledgedInOnePoll)
{
    attach(11);
    const std::array<std::uint32_t, 2> params{0x12345678u, 0x9ABCDEF0u};
    device.SendCommand(3, cmd::kStartCapture, 8, params);
    device.SendCommand(3, cmd::kStopCapture, 0);

    const auto frames = instrument->frames();
    ASSERT_EQ(frames.size(), 2u);
    // The bytes are the command word 0x3010 low byte first, then 1, 0, 0, 0 for the first frame,
    // then each parameter word low byte first.
    const std::vector<std::uint8_t> expected{0x10, 0x30, 1, 0, 0, 0, 0x78, 0x56, 0x34, 0x12, 0xF0, 0xDE, 0xBC, 0x9A};
    EXPECT_EQ(frames[0].bytes, expected);
    EXPECT_EQ(frames[0].endpoint, 2);
    EXPECT_EQ(frames[1].bytes.size(), 6u); // ByteCount 0 is a multiple of 8: the host sends it
    EXPECT_EQ(frames[1].sequence, 2);
    // ... although 0x11 takes 8 bytes: the instrument acknowledges the frame and reports the count.
    EXPECT_EQ(test::takeBreachRules(*instrument), std::vector<ContractRule>{ContractRule::ParamCount});
    EXPECT_EQ(statusPolls(), 2);           // one poll per command when acknowledged at once
    // CommandSequence holds the sequence of the last frame sent.
    EXPECT_EQ(state.CommandSequence, 2);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(DeviceTest, NewerRefusesByteCountsThatAreNoMultipleOfEight)
{
    attach(12);
    // Neither 4 nor 12 is a multiple of eight. Each refusal logs two lines: the message, then the
    // count with the command code as four hex digits.
    for (int byteCount : {4, 12}) {
        SCOPED_TRACE(byteCount);
        log.clear();
        device.SendCommand(3, cmd::kTriggerRising, byteCount, std::array<std::uint32_t, 3>{1, 2, 3});
        EXPECT_EQ(log.lines(), QStringList({msg::kParamCountNotMultipleOf8,
                                            QStringLiteral("PrmCount=%1 Command=0022").arg(byteCount)}));
    }
    std::array<std::uint32_t, 3> dest{7, 7, 7};
    log.clear();
    // A refused receive leaves the destination as it was and sends nothing to the instrument.
    device.ReceiveData(3, cmd::kMemoryBlock, 12, dest);
    EXPECT_EQ(log.lines(), QStringList({msg::kReadCountNotMultipleOf8, QStringLiteral("USBRCount=12 Command=0033")}));
    EXPECT_EQ(dest, (std::array<std::uint32_t, 3>{7, 7, 7}));
    EXPECT_TRUE(instrument->records().empty());
    EXPECT_EQ(state.CommandSequence, 0);
}

TEST_F(DeviceTest, SequenceWrapsFrom255ToZero)
{
    attach(10);
    // 255 frames raise the sequence from 0 to 255, one per frame.
    for (int frame = 1; frame <= 255; ++frame)
        device.SendCommand(3, cmd::kArmTrigger, 8);
    ASSERT_EQ(state.CommandSequence, 255);
    ASSERT_EQ(instrument->acknowledgedSequence(), 0); // frame 255 taken, expects 0 next
    instrument->clearRecords();

    // The next sequence after 255 is 0, not 256, because the sequence is kept in one byte.
    device.SendCommand(3, cmd::kArmTrigger, 8);
    const auto frames = instrument->frames();
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_EQ(frames[0].sequence, 0);
    EXPECT_EQ(state.CommandSequence, 0);
    EXPECT_EQ(instrument->acknowledgedSequence(), 1);
    EXPECT_EQ(statusPolls(), 1); // the expected acknowledgement is 1, and it matched at once
}

TEST_F(DeviceTest, MissingAcknowledgementIsPolledFiveTimesAndReportedOnce)
{
    attach(11);
    state.ReportTransferErrors = true;
    // Two lost acknowledgements: one for the frame sent here and one for the read below.
    instrument->dropAcknowledgements(2);

    device.SendCommand(3, cmd::kStartCapture, 8);
    // Without an acknowledgement the host polls five times and then gives up. The single log line
    // gives the expected sequence 2 against the received 1, and reporting is then switched off.
    EXPECT_EQ(statusPolls(), 5);
    EXPECT_EQ(log.lines(), QStringList({QStringLiteral("送信シーケンスエラー Command=3010 SequenceNo+1=2 rcvSQNo=1")}));
    EXPECT_FALSE(state.ReportTransferErrors);

    // The diagnostics are off now: a second lost acknowledgement is polled but not reported.
    std::array<std::uint32_t, 2> dest{};
    device.ReceiveData(3, cmd::kModuleStatus, 8, dest);
    // The second lost acknowledgement costs another five polls, ten in all, but logs nothing
    // because reporting is off.
    EXPECT_EQ(statusPolls(), 10);
    EXPECT_EQ(log.lineCount(), 1);
    // Both frames were lost on the way, so the instrument took none; the frame is never sent again,
    // and the data phase of the lost read brings nothing.
    EXPECT_TRUE(instrument->frames().empty());
    EXPECT_EQ(dest[0], 0u);
}

TEST_F(DeviceTest, ReceiveSequenceErrorHasItsOwnText)
{
    attach(13);
    state.ReportTransferErrors = true;
    instrument->dropAcknowledgements(1);
    std::array<std::uint32_t, 2> dest{};
    device.ReceiveData(3, cmd::kPointerWord, 8, dest);
    EXPECT_EQ(log.lines(), QStringList({QStringLiteral("受信シーケンス１エラー Command=3038 SequenceNo+1=2 rcvSQNo=1")}));
}

TEST_F(DeviceTest, LateAcknowledgementEndsThePollEarly)
{
    attach(11);
    // The acknowledgement arrives on the third poll, so polling stops after three instead of five
    // and logs nothing.
    instrument->delayAcknowledgement(2);
    device.SendCommand(3, cmd::kStartCapture, 8);
    EXPECT_EQ(statusPolls(), 3);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(DeviceTest, NewerDataPhaseFollowsFirmwareLevel)
{
    for (int level : {0, 1, 2}) {
        SCOPED_TRACE(level);
        attach(11);
        instrument->setFirmwareLevel(level);
        // The level is set on both sides: in the instrument, and in byte 2 of the status the host
        // has read, which picks the data phase.
        state.DeviceStatus.bytes[2] = std::uint8_t(level);
        std::array<std::uint32_t, 512> dest{};
        device.ReceiveData(3, cmd::kMemoryBlock, 2048, dest);

        const auto& records = instrument->records();
        // frame, status poll, then the data phase
        ASSERT_EQ(records.size(), level == 1 ? 3u : 4u);
        EXPECT_EQ(records[0].announcedBytes, 2048);
        if (level == 1) {
            EXPECT_EQ(records[2].kind, SimRecord::Kind::VendorIn);
            EXPECT_EQ(records[2].request, vendor::kReadData);
            EXPECT_EQ(records[2].length, 2048);
        } else {
            EXPECT_EQ(records[2].kind, SimRecord::Kind::VendorOut);
            EXPECT_EQ(records[2].request, vendor::kAnnounceInLength);
            EXPECT_EQ(records[2].bytes, (std::vector<std::uint8_t>{0x00, 0x08}));
            EXPECT_EQ(records[3].kind, SimRecord::Kind::PipeRead);
            EXPECT_EQ(records[3].endpoint, 0x86);
        }
        // Spot-checks words at both ends and the middle of the 512 to confirm every phase
        // assembles the same little-endian words.
        for (int w : {0, 1, 255, 511})
            EXPECT_EQ(dest[std::size_t(w)], patternWord(cmd::kMemoryBlock, w)) << "word " << w;
    }
}

TEST_F(DeviceTest, OlderReceiveOfFourBytesStoresExactlyOneWord)
{
    // The status of a built-in slot of types 6 to 9 is 4 bytes.
    attach(7, 8);
    // Both words start as a sentinel, so overwriting more than the one word the 4 bytes cover
    // would show.
    std::array<std::uint32_t, 2> dest{0xDEADBEEFu, 0xDEADBEEFu};
    device.ReceiveData(8, cmd::kModuleStatus, 4, dest);
    EXPECT_EQ(dest[0], patternWord(cmd::kModuleStatus, 0));
    EXPECT_EQ(dest[1], 0xDEADBEEFu);

    const auto& records = instrument->records();
    ASSERT_EQ(records.size(), 2u);
    // 0x8030 is slot 8 times 4096 plus the status code, by the same rule as the sixteen-bit
    // truncation test.
    EXPECT_EQ(records[0].bytes, (std::vector<std::uint8_t>{0x30, 0x80})); // the command word only
    EXPECT_EQ(records[0].endpoint, 2);
    EXPECT_EQ(records[1].kind, SimRecord::Kind::PipeRead);
    EXPECT_EQ(records[1].endpoint, 0x85);
    // This type reads the status on endpoint 0x85 with exactly the 4 announced bytes.
    EXPECT_EQ(records[1].length, 4);
}

TEST_F(DeviceTest, VendorRequestsCarryLittleEndianBytes)
{
    attach(11);
    device.WriteVendorCommand(vendor::kProbeLevel, 2, std::array<std::uint32_t, 1>{0x0000BEEFu});
    std::array<std::uint32_t, 3> status{};
    device.ReadVendorCommand(vendor::kStatusBlock, 12, status);

    const auto& records = instrument->records();
    ASSERT_EQ(records.size(), 2u);
    // Only the 2 requested bytes of 0x0000BEEF are sent, low byte first.
    EXPECT_EQ(records[0].bytes, (std::vector<std::uint8_t>{0xEF, 0xBE}));
    // Byte 10 of the block is the acknowledged sequence (1 after power-up): word 2, bits 16-23.
    EXPECT_EQ((status[2] >> 16) & 0xFF, 1u);
}

TEST_F(DeviceTest, VendorOperationsDoNothingOnTheRemoteInterface)
{
    attach(11);
    RecordingRemote remote;
    device.setRemoteExchange(&remote);
    // On the remote interface, vendor requests are neither sent over USB nor passed to the remote
    // link, and the read leaves its destination untouched.
    state.InterfaceKind = kInterfaceRemote;

    std::array<std::uint32_t, 3> dest{5, 5, 5};
    device.WriteVendorCommand(vendor::kFpgaReset, 0);
    device.ReadVendorCommand(vendor::kStatusBlock, 12, dest);
    EXPECT_TRUE(instrument->records().empty());
    EXPECT_TRUE(remote.calls.empty());
    EXPECT_EQ(dest, (std::array<std::uint32_t, 3>{5, 5, 5}));

    // The module operations go to the remote link, with no byte-count check and no poll.
    device.SendCommand(0, cmd::kConfigBlockRemote, 1024, std::vector<std::uint32_t>(256));
    device.ReceiveData(0, cmd::kStatusBlock, 12, dest);
    ASSERT_EQ(remote.calls.size(), 2u);
    EXPECT_EQ(remote.calls[0].byteCount, 1024);
    EXPECT_TRUE(remote.calls[1].receive);
    // The third word received is the remote answer's base plus index 2.
    EXPECT_EQ(dest[2], 0xA0000002u);
    EXPECT_TRUE(instrument->records().empty());
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(DeviceTest, UnknownInterfaceKindSendsNothing)
{
    attach(11);
    RecordingRemote remote;
    device.setRemoteExchange(&remote);
    // Only the exact interface names select a transport, so a name differing in case reaches
    // neither one.
    state.InterfaceKind = QStringLiteral("usb"); // names compare as exact texts
    device.SendCommand(3, cmd::kStartCapture, 8);
    EXPECT_TRUE(instrument->records().empty());
    EXPECT_TRUE(remote.calls.empty());
}

TEST_F(DeviceTest, InterfaceErrorRefusesEveryOperationOnce)
{
    attach(11);
    // With the interface error set, each of the four operations logs the refusal once and sends
    // nothing. Destinations and the sequence stay unchanged.
    state.InterfaceError = true;
    std::array<std::uint32_t, 4> dest{9, 9, 9, 9};
    const std::function<void()> calls[] = {
        [&] { device.SendCommand(3, cmd::kStartCapture, 8); },
        [&] { device.ReceiveData(3, cmd::kModuleStatus, 8, dest); },
        [&] { device.WriteVendorCommand(vendor::kFpgaReset, 0); },
        [&] { device.ReadVendorCommand(vendor::kStatusBlock, 12, dest); },
    };
    for (const auto& call : calls) {
        log.clear();
        call();
        EXPECT_EQ(log.lines(), QStringList{msg::kInterfaceErrorRefusal});
    }
    EXPECT_TRUE(instrument->records().empty());
    EXPECT_EQ(dest, (std::array<std::uint32_t, 4>{9, 9, 9, 9}));
    EXPECT_EQ(state.CommandSequence, 0);
}

TEST_F(DeviceTest, DriverPathReportsFailedTransfersWhileDiagnosticsAreOn)
{
    struct Case { const char* name; int deviceType; TransferKind kind; QStringList driverLines; };
    const Case cases[] = {
        {"frame write", 7, TransferKind::Write, {msg::kWriteTransferError}},
        {"pipe read", 11, TransferKind::Read, {msg::kReadTransferError}},
        // The lost announcement leaves the instrument with nothing to send: the read fails too.
        {"announce", 11, TransferKind::VendorOut,
         {msg::kVendorTransferError, QStringLiteral("Vendor Command = $36"), msg::kReadTransferError}},
    };
    // Each failure kind is tried on both USB paths with diagnostics on. The driver path logs the
    // lines given per case; the library path logs none.
    for (int path : {kUsbPathDriver, kUsbPathLibrary}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "path " << path << ", " << c.name);
            attach(c.deviceType);
            log.clear();
            state.UsbPath = path;
            state.ReportTransferErrors = true;
            // Only the next transfer of this kind fails; later transfers go through.
            instrument->failNext(c.kind);
            std::array<std::uint32_t, 2> dest{1, 1};
            if (c.kind == TransferKind::Write)
                device.SendCommand(3, cmd::kStartCapture, 8);
            else
                device.ReceiveData(3, cmd::kModuleStatus, 8, dest);
            if (path == kUsbPathDriver)
                EXPECT_EQ(log.lines(), c.driverLines);
            else
                EXPECT_TRUE(log.lines().isEmpty()); // the library path reports nothing
            if (c.kind != TransferKind::Write) {
                // Nothing arrived: the destination is cleared, not left with stale words.
                EXPECT_EQ(dest, (std::array<std::uint32_t, 2>{0, 0}));
            }
            // The host reads on after a failed announcement, which the instrument never saw.
            const std::vector<ContractRule> expected = c.kind == TransferKind::VendorOut
                ? std::vector<ContractRule>{ContractRule::DataPhase} : std::vector<ContractRule>{};
            EXPECT_EQ(test::takeBreachRules(*instrument), expected);
        }
    }
}

TEST_F(DeviceTest, ShortReadKeepsWhatArrivedAndClearsTheRest)
{
    attach(11);
    // Only 5 of the 2048 bytes arrive. Word 0 is whole, word 1 holds just byte 4 in its low byte,
    // and the other 510 words are zeroed.
    instrument->shortenNextRead(5);
    std::vector<std::uint32_t> dest(512, 1);
    device.ReceiveData(3, cmd::kMemoryBlock, 2048, dest);
    EXPECT_EQ(dest[0], patternWord(cmd::kMemoryBlock, 0));
    EXPECT_EQ(dest[1], std::uint32_t(PatternModule::byteAt(cmd::kMemoryBlock, 4)));
    EXPECT_EQ(std::count(dest.begin() + 2, dest.end(), 0u), 510);
}

TEST_F(DeviceTest, OpenSetsDeviceTypeAndResetsPipesOnTheDriverPath)
{
    struct Case { int deviceType; int path; int resets; };
    // Pipes are reset once on opening, and only for type 11 on the driver path.
    const Case cases[] = {{11, kUsbPathDriver, 1}, {11, kUsbPathLibrary, 0}, {7, kUsbPathDriver, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.deviceType << "/" << c.path);
        SimInstrument sim(c.deviceType, nullptr);
        state = DeviceState{};
        state.UsbPath = c.path;
        // Setting the error before opening shows that a successful open clears it.
        state.InterfaceError = true;
        device.setUsbTransport(&sim);
        EXPECT_EQ(device.openUsb(), OpenCode::Opened);
        EXPECT_EQ(state.DeviceType, c.deviceType);
        EXPECT_FALSE(state.InterfaceError);
        EXPECT_EQ(sim.pipeResets(), c.resets);
        // Detaches the local instrument before it is destroyed at the end of this loop pass.
        device.setUsbTransport(nullptr);
    }
}

TEST_F(DeviceTest, VanishedInstrumentIsNotFound)
{
    SimInstrument sim(11, nullptr);
    // Opening a vanished instrument returns NotFound, sets the interface error and logs one line.
    sim.setVanished(true);
    device.setUsbTransport(&sim);
    EXPECT_EQ(device.openUsb(), OpenCode::NotFound);
    EXPECT_TRUE(state.InterfaceError);
    EXPECT_EQ(log.lines(), QStringList{QStringLiteral("セイランが見つかりません。")});
}

TEST_F(DeviceTest, VendorRequestsTakeTheirRemoteFormOnTheRemoteInterface)
{
    attach(11);
    RecordingRemote remote;
    device.setRemoteExchange(&remote);
    std::array<std::uint32_t, 3> status{};

    struct Case { int request; bool read; int remoteByteCount; };
    // On the remote link each request goes to module 0 under its own code. The probe-level write
    // is sent as 8 bytes and the status read as 12; the other two carry 0.
    const Case cases[] = {
        {vendor::kProbeLevel, false, 8}, {vendor::kFpgaReset, false, 0},
        {vendor::kConfigBegin, false, 0}, {vendor::kStatusBlock, true, 12},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        state.InterfaceKind = kInterfaceRemote;
        remote.calls.clear();
        if (c.read)
            device.ReadVendorOrRemote(c.request, 12, status);
        else
            device.WriteVendorOrRemote(c.request, c.request == vendor::kProbeLevel ? 2 : 0,
                                       std::array<std::uint32_t, 2>{1, 0});
        ASSERT_EQ(remote.calls.size(), 1u);
        EXPECT_EQ(remote.calls[0].module, 0);
        EXPECT_EQ(remote.calls[0].command, c.request);
        EXPECT_EQ(remote.calls[0].byteCount, c.remoteByteCount);
        EXPECT_EQ(remote.calls[0].receive, c.read);

        // On "USB" the same call is the vendor request itself.
        state.InterfaceKind = kInterfaceUsb;
        instrument->clearRecords();
        if (c.read)
            device.ReadVendorOrRemote(c.request, 12, status);
        else
            device.WriteVendorOrRemote(c.request, c.request == vendor::kProbeLevel ? 2 : 0);
        // On USB each call is a single vendor record with the same request code.
        ASSERT_EQ(instrument->records().size(), 1u);
        EXPECT_EQ(instrument->records()[0].request, c.request);
    }

    // The trace buffer has no remote form.
    state.InterfaceKind = kInterfaceRemote;
    remote.calls.clear();
    std::array<std::uint32_t, 32> trace{};
    // A trace-buffer read on the remote interface makes no remote call at all.
    device.ReadVendorOrRemote(vendor::kTraceBuffer, 128, trace);
    EXPECT_TRUE(remote.calls.empty());
}
