// The simulated instrument seen from the wire: hand-built frames and requests, no device layer.

#include "CommandCodes.h"
#include "SimContract.h"
#include "SimInstrument.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>

using namespace seiran;
using namespace seiran::sim;

namespace {

// Records every command and read code, keeps the first parameter, and answers reads with that
// value plus the byte index, cut to a byte: value 0x40 gives 0x40 to 0x4F for 16 bytes.
class EchoModule final : public SimModule {
public:
    void command(int code, std::span<const std::uint32_t> params) override
    {
        codes.push_back(code);
        if (!params.empty())
            value = params[0];
    }
    void read(int code, std::span<std::uint8_t> answer) override
    {
        reads.push_back(code);
        for (std::size_t i = 0; i < answer.size(); ++i)
            answer[i] = std::uint8_t(value + i);
    }
    std::vector<int> codes;
    std::vector<int> reads;
    std::uint32_t value = 0;
};

// Little-endian frame: the 16-bit word, sequence and third field, then each parameter as four
// bytes. newerFrame(0x5021, 1, 0, {0x80, 0}) gives 21 50 01 00 00 00 80 00 00 00 00 00 00 00.
std::vector<std::uint8_t> newerFrame(int word, int sequence, int third, std::vector<std::uint32_t> params = {})
{
    std::vector<std::uint8_t> f{std::uint8_t(word), std::uint8_t(word >> 8), std::uint8_t(sequence),
                                std::uint8_t(sequence >> 8), std::uint8_t(third), std::uint8_t(third >> 8)};
    for (std::uint32_t p : params)
        for (int b = 0; b < 4; ++b)
            f.push_back(std::uint8_t(p >> (8 * b)));
    return f;
}

// Installs the echo module in slot 5 before opening and keeps a raw pointer to it for inspection;
// words 0x50xx reach it, as the recorded codes show.
struct Fixture {
    explicit Fixture(int type)
        : sim(type, nullptr)
    {
        auto owned = std::make_unique<EchoModule>();
        echo = owned.get();
        sim.installModule(5, std::move(owned));
        sim.open();
    }
    // Fetches the 12-byte status block and returns one byte of it.
    int status(int byte)
    {
        std::array<std::uint8_t, 12> block{};
        EXPECT_EQ(sim.vendorIn(vendor::kStatusBlock, block), 12);
        return block[std::size_t(byte)];
    }
    SimInstrument sim;
    EchoModule* echo = nullptr;
};

} // namespace

TEST(SimTransport, AcknowledgesEachFrameInStatusByteTen)
{
    Fixture f(11);
    EXPECT_EQ(f.status(10), 1); // power-up: expects frame 1
    ASSERT_TRUE(f.sim.writePipe(2, newerFrame(0x5021, 1, 0, {0x80, 0})));
    EXPECT_EQ(f.status(10), 2);
    // A frame with another number than expected is a breach, but the instrument takes it and
    // follows its number.
    ASSERT_TRUE(f.sim.writePipe(2, newerFrame(0x5022, 255, 0, {1, 0})));
    // After frame 255 the instrument expects 256, whose low byte reads as 0.
    EXPECT_EQ(f.status(10), 0);
    EXPECT_TRUE(f.sim.sawContractError(ContractRule::Sequence));
    f.sim.takeContractErrors();
    EXPECT_EQ(f.echo->codes, (std::vector<int>{0x21, 0x22}));

    // The FPGA reset starts the numbering again.
    ASSERT_TRUE(f.sim.vendorOut(vendor::kFpgaReset, {}));
    EXPECT_EQ(f.status(10), 1);
}

TEST(SimTransport, RejectsFramesOnTheWrongEndpoint)
{
    // Type 11 takes frames only on endpoint 2 whatever their length. Type 4 routes by length: 7
    // parameters (30 bytes) belong on endpoint 2, and 8 parameters (34 bytes) on endpoint 6.
    struct Case { int type; int endpoint; std::size_t params; bool accepted; };
    const Case cases[] = {
        {11, 2, 2, true}, {11, 6, 2, false}, {11, 2, 32, true},
        {4, 2, 7, true}, {4, 6, 7, false}, {4, 6, 8, true}, {4, 2, 8, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.type << " ep" << c.endpoint << " " << c.params);
        Fixture f(c.type);
        std::vector<std::uint8_t> frame;
        if (c.type > 9)
            frame = newerFrame(0x5021, 1, 0, std::vector<std::uint32_t>(c.params, 1));
        else {
            // Older frames carry only the 2-byte word before the parameters, with no sequence.
            frame = {0x21, 0x50};
            frame.resize(2 + 4 * c.params, 1);
        }
        EXPECT_EQ(f.sim.writePipe(c.endpoint, frame), c.accepted);
        EXPECT_EQ(f.sim.endpointErrors(), c.accepted ? 0 : 1);
        EXPECT_EQ(f.echo->codes.size(), c.accepted ? 1u : 0u);
        // 0x21 takes 8 bytes: the other counts are breaches too, but only the endpoint refuses.
        EXPECT_EQ(f.sim.sawContractError(ContractRule::Endpoint), !c.accepted);
        f.sim.takeContractErrors();
    }
}

TEST(SimTransport, ServesAnnouncedInReadsAndVendorReads)
{
    Fixture f(11);
    f.echo->value = 0x40;
    std::array<std::uint8_t, 16> buffer{};

    // No read was asked for: the IN pipe has nothing to give.
    EXPECT_EQ(f.sim.readPipe(0x86, buffer), -1);
    EXPECT_TRUE(f.sim.sawContractError(ContractRule::DataPhase));
    f.sim.takeContractErrors();

    // The third field asks for 16 bytes from code 0x33.
    ASSERT_TRUE(f.sim.writePipe(2, newerFrame(0x5033, 1, 16)));
    const std::array<std::uint8_t, 2> announce{16, 0};
    // Without the announcement the pipe stays silent.
    EXPECT_EQ(f.sim.readPipe(0x86, buffer), -1);
    ASSERT_TRUE(f.sim.vendorOut(vendor::kAnnounceInLength, announce));
    // The errors checked next add up: DataPhase from the unannounced read above, Endpoint from
    // 0x85, and ReadLength.
    EXPECT_EQ(f.sim.readPipe(0x85, buffer), -1); // wrong IN endpoint for a newer instrument
    EXPECT_TRUE(f.sim.sawContractError(ContractRule::DataPhase));
    EXPECT_TRUE(f.sim.sawContractError(ContractRule::Endpoint));
    // A memory block is 2048 bytes: a 16-byte read of it is a breach, answered with its start.
    EXPECT_TRUE(f.sim.sawContractError(ContractRule::ReadLength));
    f.sim.takeContractErrors();
    // The failed read used up the announcement, so it is made again.
    ASSERT_TRUE(f.sim.vendorOut(vendor::kAnnounceInLength, announce));
    EXPECT_EQ(f.sim.readPipe(0x86, buffer), 16);
    EXPECT_EQ(buffer[0], 0x40);
    EXPECT_EQ(buffer[15], 0x4F);

    // Code 0x32 asking 8 bytes answers 0x40 to 0x47 through the vendor read; reads are logged in
    // order.
    f.sim.setFirmwareLevel(1); // data through vendor 0x37
    ASSERT_TRUE(f.sim.writePipe(2, newerFrame(0x5032, 2, 8)));
    std::array<std::uint8_t, 8> small{};
    EXPECT_EQ(f.sim.vendorIn(vendor::kReadData, small), 8);
    EXPECT_EQ(small[7], 0x47);
    EXPECT_EQ(f.echo->reads, (std::vector<int>{0x33, 0x32}));
    EXPECT_TRUE(f.sim.takeContractErrors().empty());
}

TEST(SimTransport, OlderInstrumentAnswersStatusAndConfigurationBlocks)
{
    // Type 8 answers commands 0xE1 and 0xF5 from endpoint 2 on IN endpoint 0x85 in 8-byte blocks;
    // 0xE1 puts the firmware level in byte 2.
    Fixture f(8);
    f.sim.setFirmwareLevel(2);
    f.sim.setConfigurationStatus(true, true);
    std::array<std::uint8_t, 8> block{};

    ASSERT_TRUE(f.sim.writePipe(2, std::vector<std::uint8_t>{0xE1, 0x00}));
    ASSERT_EQ(f.sim.readPipe(0x85, block), 8);
    EXPECT_EQ(block[2], 2);

    ASSERT_TRUE(f.sim.writePipe(2, std::vector<std::uint8_t>{0xF5, 0x00}));
    ASSERT_EQ(f.sim.readPipe(0x85, block), 8);
    EXPECT_EQ(block[0], 0x06); // bit 2 nSTATUS, bit 1 CONF_DONE

    f.sim.setConfigurationStatus(false, false);
    ASSERT_TRUE(f.sim.writePipe(2, std::vector<std::uint8_t>{0xF5, 0x00}));
    ASSERT_EQ(f.sim.readPipe(0x85, block), 8);
    EXPECT_EQ(block[0], 0x00);
    EXPECT_EQ(f.sim.vendorIn(vendor::kReadData, block), -1); // older instruments have no vendor read
    EXPECT_TRUE(f.sim.sawContractError(ContractRule::VendorRequest));
    f.sim.takeContractErrors();
}

TEST(SimTransport, TraceBufferRecordsCodesAtItsPointer)
{
    Fixture f(11);
    ASSERT_TRUE(f.sim.writePipe(2, newerFrame(0x5021, 1, 0, {0, 0})));
    ASSERT_TRUE(f.sim.writePipe(2, newerFrame(0x5010, 2, 0, {0, 0})));
    // Pointer 3 counts the two frames plus this status read (0xE1); the trace read that follows is
    // logged at index 3 as 0xE2.
    const int pointer = f.status(11); // the status read itself is traced too
    EXPECT_EQ(pointer, 3);
    std::array<std::uint8_t, 128> trace{};
    ASSERT_EQ(f.sim.vendorIn(vendor::kTraceBuffer, trace), 128);
    EXPECT_EQ(trace[0], 0x21);
    EXPECT_EQ(trace[1], 0x10);
    EXPECT_EQ(trace[2], 0xE1);
    EXPECT_EQ(trace[3], 0xE2);

    // Two hundred more reads drive the pointer far past 128.
    for (int i = 0; i < 200; ++i)
        f.status(11);
    EXPECT_LT(f.status(11), 128); // the pointer wraps within the buffer
}

TEST(SimTransport, FaultsOnRequest)
{
    Fixture f(11);
    // The two failed writes are not carried out, so the third still carries frame 1.
    f.sim.failNext(TransferKind::Write, 2);
    EXPECT_FALSE(f.sim.writePipe(2, newerFrame(0x5021, 1, 0, {0, 0})));
    EXPECT_FALSE(f.sim.writePipe(2, newerFrame(0x5021, 1, 0, {0, 0})));
    EXPECT_TRUE(f.sim.writePipe(2, newerFrame(0x5021, 1, 0, {0, 0})));

    f.sim.dropAcknowledgements(1);
    EXPECT_TRUE(f.sim.writePipe(2, newerFrame(0x5021, 2, 0, {0, 0})));
    EXPECT_EQ(f.status(10), 2); // frame 2 lost: neither acknowledged nor carried out
    EXPECT_EQ(f.echo->codes.size(), 1u);

    // The first status read after the delay still shows 2, and the next shows 4: frame 3 was taken
    // out of order and the count followed it.
    f.sim.delayAcknowledgement(1);
    EXPECT_TRUE(f.sim.writePipe(2, newerFrame(0x5021, 3, 0, {0, 0})));
    EXPECT_EQ(f.status(10), 2);
    EXPECT_EQ(f.status(10), 4);

    f.sim.setVanished(true);
    std::array<std::uint8_t, 12> block{};
    EXPECT_EQ(f.sim.vendorIn(vendor::kStatusBlock, block), -1);
    EXPECT_EQ(f.sim.open().code, OpenCode::NotFound);
}

TEST(SimTransport, UnknownVendorRequestsStallAndClosedDevicesRefuse)
{
    Fixture f(11);
    std::array<std::uint8_t, 4> buffer{};
    // Each unknown request stalls and leaves one contract error, two in all.
    EXPECT_EQ(f.sim.vendorIn(0x99, buffer), -1);
    EXPECT_FALSE(f.sim.vendorOut(0x99, buffer));
    EXPECT_EQ(f.sim.takeContractErrors().size(), 2u);
    f.sim.close();
    EXPECT_FALSE(f.sim.writePipe(2, newerFrame(0x5021, 1, 0)));
}
