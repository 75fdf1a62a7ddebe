// The simulated instrument as a strict contract partner: every rule broken once by a small host
// shim that builds its transfers by hand, and the same exchange kept to the rule passes quietly.

#include "CommandCodes.h"
#include "SimContract.h"
#include "SimInstrument.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace seiran;
using namespace seiran::sim;

namespace {

class QuietModule final : public SimModule {
public:
    void command(int, std::span<const std::uint32_t>) override { ++commands; }
    void read(int, std::span<std::uint8_t> answer) override { std::fill(answer.begin(), answer.end(), std::uint8_t(0x5A)); }
    int commands = 0;
};

// A host that frames by hand and can be told to get one thing wrong.
struct Shim {
    // Sets the firmware level and fills slots 5, 8 and 9 with quiet modules before open(), so
    // every case starts from an opened instrument whose level and slots are already fixed.
    Shim(int type, int level)
        : sim(type, nullptr)
    {
        sim.setFirmwareLevel(level);
        for (int slot : {5, 8, 9}) {
            auto m = std::make_unique<QuietModule>();
            // The raw pointer has to be taken before std::move, because m is empty afterwards;
            // only slot 5 is watched by the tests.
            if (slot == 5)
                module5 = m.get();
            sim.installModule(slot, std::move(m));
        }
        sim.open();
    }
    // Decides both the frame layout (with or without the 4-byte sequence part) and which data
    // phase receive() uses.
    bool newer() const { return sim.isNewerGeneration(); }

    // Builds a frame with a 16-bit little-endian command word module*4096+code, then the zeroed
    // parameter bytes. Module 5, code 0x11 gives 20497, so bytes 0x11 0x50. A newer frame adds 4
    // header bytes (the sequence in byte 2, byte 3 left 0, word two in bytes 4 and 5), so 8
    // parameter bytes make 14 bytes in all instead of 10.
    std::vector<std::uint8_t> frame(int module, int code, int paramBytes, int wordTwo = 0)
    {
        const int word = module * 4096 + code;
        const bool withSequence = newer();
        std::vector<std::uint8_t> f(std::size_t((withSequence ? 6 : 2) + paramBytes), 0);
        f[0] = std::uint8_t(word);
        f[1] = std::uint8_t(word >> 8);
        if (withSequence) {
            // The number is raised before use, so the first frame after construction carries 1.
            // Only one byte is written, so it wraps at 256. Cases that skip a number with
            // ++sequence or restart it with sequence = 0 rely on this order.
            sequence = (sequence + 1) % 256;
            f[2] = std::uint8_t(sequence);
            f[4] = std::uint8_t(wordTwo);
            f[5] = std::uint8_t(wordTwo >> 8);
        }
        return f;
    }
    // An endpoint of -1 picks the default. Older frames with 32 or more parameter bytes go to the
    // long-frame endpoint and all others to the command endpoint; an explicit endpoint lets a case
    // send to the wrong one.
    void send(int module, int code, int paramBytes, int endpoint = -1, int wordTwo = 0)
    {
        if (endpoint < 0)
            endpoint = !newer() && paramBytes >= 32 ? usb::kLongFrameEndpoint : usb::kCommandEndpoint;
        sim.writePipe(endpoint, frame(module, code, paramBytes, wordTwo));
    }
    // The request frame announces `announce` bytes (newer), the data phase asks for `bytes`.
    int receive(int module, int code, int bytes, int announce = -1, bool viaVendor37 = false)
    {
        // The request carries no parameter bytes, and its word two is the announced count, which
        // defaults to the data-phase size. Passing announce lets the two disagree, as in the
        // memory-block case with 2048 announced and 1024 read.
        sim.writePipe(usb::kCommandEndpoint, frame(module, code, 0, announce < 0 ? bytes : announce));
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(bytes));
        // The return value is the count the simulator reports for the data phase. The lost-request
        // test expects -1 when the data phase fails.
        if (!newer())
            return sim.readPipe(usb::kOlderInEndpoint, buffer);
        if (viaVendor37)
            return sim.vendorIn(vendor::kReadData, buffer);
        // The IN length is announced as two little-endian bytes before the pipe read; 2048 becomes
        // {0x00, 0x08}.
        const std::uint8_t count[2] = {std::uint8_t(bytes), std::uint8_t(bytes >> 8)};
        sim.vendorOut(vendor::kAnnounceInLength, count);
        return sim.readPipe(usb::kNewerInEndpoint, buffer);
    }
    // Sends a zero-filled payload of the given length; a length of 0 sends an empty data stage.
    void vendorOut(int request, int length)
    {
        const std::vector<std::uint8_t> data(std::size_t(length), 0);
        sim.vendorOut(request, data);
    }
    int vendorIn(int request, int length)
    {
        std::vector<std::uint8_t> buffer(static_cast<std::size_t>(length));
        return sim.vendorIn(request, buffer);
    }

    // The sim is built with a null second argument and is owned by the shim, so each case gets a
    // fresh instrument.
    SimInstrument sim;
    QuietModule* module5 = nullptr;
    // Public, so a case can skip a number or restart the numbering without going through send().
    int sequence = 0;
};

// The kept exchange must leave no contract errors, and the broken exchange exactly one, of the
// given rule. The type and level go to the Shim constructor.
struct ContractCase {
    const char* name;
    int type;
    int level;
    ContractRule rule;
    std::function<void(Shim&)> kept;   // the exchange as the contract has it
    std::function<void(Shim&)> broken; // the same with the one mistake
};

// The table is a function-local static, built on the first call and shared by every later call;
// the lambdas capture nothing.
const std::vector<ContractCase>& cases()
{
    static const std::vector<ContractCase> table = {
        {"sequence number skipped", 11, 2, ContractRule::Sequence,
         [](Shim& h) { h.send(5, cmd::kSamplingInterval, 8); h.send(5, cmd::kTriggerRising, 8); },
         [](Shim& h) { h.send(5, cmd::kSamplingInterval, 8); ++h.sequence; h.send(5, cmd::kTriggerRising, 8); }},
        {"sequence not reset after the FPGA reset", 10, 2, ContractRule::Sequence,
         [](Shim& h) { h.send(5, cmd::kSamplingInterval, 8); h.vendorOut(vendor::kFpgaReset, 0); h.sequence = 0; h.send(5, cmd::kSamplingInterval, 8); },
         [](Shim& h) { h.send(5, cmd::kSamplingInterval, 8); h.vendorOut(vendor::kFpgaReset, 0); h.send(5, cmd::kSamplingInterval, 8); }},
        {"frame shorter than its header", 12, 2, ContractRule::FrameLayout,
         [](Shim& h) { h.send(5, cmd::kStopCapture, 8); },
         [](Shim& h) { h.sim.writePipe(usb::kCommandEndpoint, std::vector<std::uint8_t>{0x11, 0x50, 1, 0}); }},
        {"long frame of an older instrument on endpoint 2", 7, 2, ContractRule::Endpoint,
         [](Shim& h) { h.send(5, cmd::kGenPackedWords, 32); },
         [](Shim& h) { h.send(5, cmd::kGenPackedWords, 32, usb::kCommandEndpoint); }},
        {"parameter bytes of a newer instrument not a multiple of 8", 13, 2, ContractRule::ParamMultiple,
         [](Shim& h) { h.send(5, cmd::kSamplingInterval, 8); },
         [](Shim& h) { h.send(5, cmd::kSamplingInterval, 4); }},
        {"more than 128 parameter bytes in a USB frame", 11, 2, ContractRule::ParamLimit,
         [](Shim& h) { h.send(9, cmd::kGenSixteenEntries, 128); },
         [](Shim& h) { h.send(9, cmd::kGenSixteenEntries, 136); }},
        {"command with another byte count than the table", 4, 1, ContractRule::ParamCount,
         [](Shim& h) { h.send(5, cmd::kSamplingInterval, 8); },
         [](Shim& h) { h.send(5, cmd::kSamplingInterval, 4); }},
        {"word 2 of a newer command not 0", 10, 2, ContractRule::WordTwo,
         [](Shim& h) { h.send(5, cmd::kSamplingInterval, 8, -1, 0); },
         [](Shim& h) { h.send(5, cmd::kSamplingInterval, 8, -1, 8); }},
        {"remote-only pattern entries over USB", 11, 2, ContractRule::RemoteOnly,
         [](Shim& h) { h.send(9, cmd::kGenPatternEntry, 8); },
         [](Shim& h) { h.send(9, cmd::kGenEntriesRemote, 64); }},
        {"remote-only packed block over USB", 7, 2, ContractRule::RemoteOnly,
         [](Shim& h) { h.send(9, cmd::kGenPackedWords, 32); },
         [](Shim& h) { h.send(9, cmd::kGenPackedBlockRemote, 32); }},
        {"remote-only configuration block over USB", 8, 2, ContractRule::RemoteOnly,
         [](Shim& h) { h.send(0, cmd::kConfigBegin, 0); h.send(0, cmd::kConfigThirtyTwo, 32); },
         [](Shim& h) { h.send(0, cmd::kConfigBegin, 0); h.send(0, cmd::kConfigBlockRemote, 32); }},
        {"FPGA reset of a newer instrument as a frame", 11, 2, ContractRule::RemoteForm,
         [](Shim& h) { h.vendorOut(vendor::kFpgaReset, 0); },
         [](Shim& h) { h.send(0, cmd::kFpgaReset, 0); }},
        {"4-byte status read of a built-in slot of a TK-B3 read as 8", 7, 2, ContractRule::ReadLength,
         [](Shim& h) { EXPECT_EQ(h.receive(8, cmd::kModuleStatus, 4), 4); },
         [](Shim& h) { h.receive(8, cmd::kModuleStatus, 8); }},
        {"older captured entries read in 8 bytes", 2, 1, ContractRule::ReadLength,
         [](Shim& h) { EXPECT_EQ(h.receive(5, cmd::kCapturedEntries, 64), 64); },
         [](Shim& h) { h.receive(5, cmd::kCapturedEntries, 8); }},
        {"newer pointer word announced as 16 bytes", 11, 2, ContractRule::ReadLength,
         [](Shim& h) { EXPECT_EQ(h.receive(5, cmd::kPointerWord, 8), 8); },
         [](Shim& h) { h.receive(5, cmd::kPointerWord, 16); }},
        {"0x36 announcing another count than the read frame", 10, 2, ContractRule::ReadLength,
         [](Shim& h) { EXPECT_EQ(h.receive(5, cmd::kMemoryBlock, 2048), 2048); },
         [](Shim& h) { h.receive(5, cmd::kMemoryBlock, 1024, 2048); }},
        {"vendor 0x37 on firmware level 2", 12, 2, ContractRule::DataPhase,
         [](Shim& h) { EXPECT_EQ(h.receive(5, cmd::kModuleStatus, 8), 8); },
         [](Shim& h) { h.receive(5, cmd::kModuleStatus, 8, -1, true); }},
        {"IN pipe on firmware level 1", 13, 1, ContractRule::DataPhase,
         [](Shim& h) { EXPECT_EQ(h.receive(5, cmd::kModuleStatus, 8, -1, true), 8); },
         [](Shim& h) { h.receive(5, cmd::kModuleStatus, 8); }},
        {"IN read with no read command", 6, 2, ContractRule::DataPhase,
         [](Shim& h) { EXPECT_EQ(h.receive(5, cmd::kCapturedEntries, 64), 64); },
         [](Shim& h) { std::vector<std::uint8_t> b(64); h.sim.readPipe(usb::kOlderInEndpoint, b); }},
        {"unknown vendor request", 11, 2, ContractRule::VendorRequest,
         [](Shim& h) { h.vendorOut(vendor::kSelectPropertySlot, 1); },
         [](Shim& h) { h.vendorOut(0x99, 1); }},
        {"status block of an older instrument as a vendor request", 9, 2, ContractRule::VendorRequest,
         [](Shim& h) { EXPECT_EQ(h.receive(0, cmd::kStatusBlock, 8), 8); },
         [](Shim& h) { h.vendorIn(vendor::kStatusBlock, 12); }},
        {"status block read with 8 bytes", 10, 2, ContractRule::VendorLength,
         [](Shim& h) { EXPECT_EQ(h.vendorIn(vendor::kStatusBlock, 12), 12); },
         [](Shim& h) { h.vendorIn(vendor::kStatusBlock, 8); }},
        {"configuration data in 16-byte pieces", 11, 2, ContractRule::VendorLength,
         [](Shim& h) { h.vendorOut(vendor::kConfigBegin, 0); h.vendorOut(vendor::kConfigData, 32); },
         [](Shim& h) { h.vendorOut(vendor::kConfigBegin, 0); h.vendorOut(vendor::kConfigData, 16); }},
        {"pair format on a level-2 TK-B3", 7, 2, ContractRule::ConfigFormat,
         [](Shim& h) { h.send(0, cmd::kConfigBegin, 0); h.send(0, cmd::kConfigThirtyTwo, 32); h.send(0, cmd::kConfigEight, 8); h.send(0, cmd::kConfigEight, 8); },
         [](Shim& h) { h.send(0, cmd::kConfigBegin, 0); for (int i = 0; i < 4; ++i) h.send(0, cmd::kConfigEight, 8); }},
        {"block format on a level-1 TK-B4", 8, 1, ContractRule::ConfigFormat,
         [](Shim& h) { h.send(0, cmd::kConfigBegin, 0); for (int i = 0; i < 4; ++i) h.send(0, cmd::kConfigEight, 8); },
         [](Shim& h) { h.send(0, cmd::kConfigBegin, 0); h.send(0, cmd::kConfigThirtyTwo, 32); }},
        {"line format with a short line", 1, 1, ContractRule::ConfigFormat,
         [](Shim& h) { h.send(0, cmd::kConfigBegin, 0); for (int i = 0; i < 9; ++i) h.send(0, cmd::kConfigEight, 8); h.send(0, cmd::kConfigLineTail, 8); },
         [](Shim& h) { h.send(0, cmd::kConfigBegin, 0); for (int i = 0; i < 8; ++i) h.send(0, cmd::kConfigEight, 8); h.send(0, cmd::kConfigLineTail, 8); }},
    };
    return table;
}

// Lists each error's text on its own indented line, for the failure message. It yields an empty
// string when there are no errors.
std::string describe(const std::vector<ContractError>& errors)
{
    std::string text;
    for (const ContractError& e : errors)
        text += "\n  " + e.text();
    return text;
}

// Each case runs its two exchanges on two separate fresh shims, so the sequence state and the
// breaches of the kept run cannot leak into the broken one.
TEST(SimContract, EveryRuleBrokenOnceIsReportedAndKeptQuietOtherwise)
{
    std::vector<ContractRule> covered;
    for (const ContractCase& c : cases()) {
        // Adds the case name to every failure reported in this iteration of the loop.
        SCOPED_TRACE(c.name);
        {
            Shim host(c.type, c.level);
            c.kept(host);
            // Taking the errors removes them from the simulator, so they are not left unclaimed,
            // as the last test shows.
            const std::vector<ContractError> errors = host.sim.takeContractErrors();
            EXPECT_TRUE(errors.empty()) << describe(errors);
        }
        {
            Shim host(c.type, c.level);
            c.broken(host);
            const std::vector<ContractError> errors = host.sim.takeContractErrors();
            // ASSERT rather than EXPECT, because errors[0] below would be out of range if no error
            // was reported.
            ASSERT_EQ(errors.size(), 1u) << describe(errors);
            EXPECT_EQ(errors[0].rule, c.rule) << describe(errors);
        }
        // Duplicate rules are fine here; the list only feeds the coverage check below.
        covered.push_back(c.rule);
    }
    // Every rule in kAllContractRules must appear in at least one row. A missing rule is reported
    // by its name.
    for (ContractRule rule : kAllContractRules)
        EXPECT_NE(std::find(covered.begin(), covered.end(), rule), covered.end()) << contractRuleName(rule);
}

// On a newer type at level 2 these three frames break, in turn, the remote-only code rule, the
// multiple-of-8 rule and the 128-byte limit. Module 5's counter shows that none of them was
// delivered, while the correct frame afterwards is.
TEST(SimContract, RefusedFramesAreNotCarriedOut)
{
    // Remote-only codes, over-long frames and newer frames of a wrong multiple reach no module.
    Shim host(11, 2);
    host.send(5, cmd::kGenEntriesRemote, 64);
    host.send(5, cmd::kSamplingInterval, 4);
    host.send(5, cmd::kGenSixteenEntries, 136);
    EXPECT_EQ(host.module5->commands, 0);
    // One error for each refused frame.
    EXPECT_EQ(host.sim.takeContractErrors().size(), 3u);
    host.send(5, cmd::kSamplingInterval, 8);
    EXPECT_EQ(host.module5->commands, 1);
}

TEST(SimContract, LostFrameRunsNothingAndTheNextNumberIsNoBreach)
{
    Shim host(11, 2);
    // Drops the acknowledgement of the next frame. The following trace shows frame 1 leaving the
    // reported value at 1 and running nothing.
    host.sim.dropAcknowledgements(1);
    host.send(5, cmd::kSamplingInterval, 8);
    EXPECT_EQ(host.module5->commands, 0);
    EXPECT_EQ(host.sim.acknowledgedSequence(), 1); // the lost frame (number 1) was never acknowledged
    host.send(5, cmd::kSamplingInterval, 8);
    EXPECT_EQ(host.module5->commands, 1);
    // Frame 2 is accepted and moves the value to 3, and it counts as no Sequence breach, even
    // though frame 1 was never acknowledged.
    EXPECT_EQ(host.sim.acknowledgedSequence(), 3);
    EXPECT_TRUE(host.sim.takeContractErrors().empty());

    // A lost read request: its data phase fails, which is the fault's doing, not the host's.
    host.sim.dropAcknowledgements(1);
    // The lost request makes its data phase return -1, yet no contract error is recorded. The next
    // request, which gets its acknowledgement, reads all 8 bytes.
    EXPECT_EQ(host.receive(5, cmd::kModuleStatus, 8), -1);
    EXPECT_TRUE(host.sim.takeContractErrors().empty());
    EXPECT_EQ(host.receive(5, cmd::kModuleStatus, 8), 8);
}

TEST(SimContract, TakenBreachesNoLongerCountAgainstTheTest)
{
    Shim host(10, 2);
    // 0x99 is not a known vendor request, so this raises one VendorRequest breach.
    host.vendorOut(0x99, 0);
    // contractErrors() and sawContractError() only look at the errors; they do not take them, so
    // the take below is still needed.
    EXPECT_EQ(host.sim.contractErrors().size(), 1u);
    EXPECT_TRUE(host.sim.sawContractError(ContractRule::VendorRequest));
    host.sim.takeContractErrors();
    // Nothing is left for the watch of the test program to fail this test with.
    EXPECT_TRUE(takeUnclaimedBreaches().empty());
    host.vendorOut(0x99, 0);
    // A breach that no test took is collected here, and its text names the request number.
    const std::vector<std::string> left = takeUnclaimedBreaches();
    ASSERT_EQ(left.size(), 1u);
    EXPECT_NE(left[0].find("0x99"), std::string::npos);
}

} // namespace
