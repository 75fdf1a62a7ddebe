// The simulated FPGA's configuration port, driven by hand through the raw transport: each data
// format, damaged streams, the fault switches and the FPGA reset.

#include "CommandCodes.h"
#include "ContractWatch.h"
#include "SimAnalyzerModule.h"
#include "SimulatedInstrument.h"
#include "WireHost.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace seiran;
using namespace seiran::sim;
using namespace seiran::sim::wire;

namespace {

using Plan = std::vector<Transfer>;

// Builds a simulated instrument of the given type from the factory and connects a WireHost to it.
// A firmware level of -1 keeps the factory's level. host is declared after sim, so it is destroyed
// before the instrument it was built from.
struct Bench {
    explicit Bench(int type, int firmwareLevel = -1)
        : sim(makeSimulatedInstrument(type, nullptr))
    {
        if (firmwareLevel >= 0)
            sim->setFirmwareLevel(firmwareLevel);
        // The FPGA pointer is used throughout to read the configuration phase, the byte counters
        // and the slot modules, and to set the fault switches.
        fpga = simulatedFpga(*sim);
        host = std::make_unique<WireHost>(*sim);
    }
    // Word `index` of a property read of `slot`.
    std::uint32_t slotWord(int slot, int code, int bytes, std::size_t index)
    {
        // Sends a read request for the slot and returns word index of the data that comes back.
        return wordAt(host->receive(slot, code, bytes), index);
    }
    // Reads slots 0 to 9 and returns true at the first nonzero word. The tests use this as the
    // sign that a configuration runs, since an empty FPGA answers with zeros. Slots 8 and 9 of
    // types 6 to 9 are read as 4 bytes (word 0); all other slots as 8 bytes (word 1 of the
    // status).
    bool anySlotAnswers()
    {
        for (int slot = 0; slot < 10; ++slot) {
            const int bytes = slot >= 8 && sim->deviceType() >= 6 && sim->deviceType() <= 9 ? 4 : 8;
            if (slotWord(slot, cmd::kModuleStatus, bytes, bytes == 8 ? 1 : 0) != 0 || slotWord(slot, cmd::kModuleProperty, bytes, 0) != 0)
                return true;
        }
        return false;
    }
    std::unique_ptr<SimInstrument> sim;
    SimFpga* fpga = nullptr;
    std::unique_ptr<WireHost> host;
};

// Assumes that every line is as long as the first one. file.lines must not be empty, which callers
// assert before they use it.
int streamBytes(const CellFile& file)
{
    return int(file.lines.size() * file.lines.front().size() + file.trailer.size());
}

} // namespace

// For each data format, a fresh bench starts silent, takes a full download and must then run the
// named configuration with the expected byte count.
TEST(SimFpga, CorrectDownloadInEachDataFormatRunsTheConfiguration)
{
    struct Case { int type; int level; DataFormat format; const char* file; };
    const Case cases[] = {
        {4, 1, DataFormat::Line, "100M16C1K_S"},
        {1, 1, DataFormat::Line, "TEST-A0"},
        {7, 1, DataFormat::Pair, "TK-B3_200m8ch32k"},
        {7, 2, DataFormat::OlderBlocks, "TK-B3_200m8ch32k"},   // 11 blocks and a single line
        {9, 2, DataFormat::OlderBlocks, "TEST-B1"},            // a pair and a single line
        {8, 2, DataFormat::OlderBlocks, "TK-B4_ExtClk16ch32k"},// two pairs and a single line
        {11, 2, DataFormat::NewerBlocks, "TK-C4_200m16ch32k"},
        {13, 2, DataFormat::NewerBlocks, "TK-C4_loop_back"},   // 17 pairs
        {10, 1, DataFormat::NewerBlocks, "TK-C2_200m16ch256k"},// full blocks only
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << " " << c.file);
        Bench b(c.type, c.level);
        const CellFile file = loadCellFile(c.file);
        ASSERT_FALSE(file.lines.empty());
        EXPECT_FALSE(b.anySlotAnswers()); // power-up: the FPGA holds nothing
        EXPECT_FALSE(b.host->confDone());

        b.host->beginConfiguration();
        EXPECT_TRUE(b.host->nStatus());
        // The generation of the USB form decides how planDownload frames the data, and with it the
        // expected padding.
        const bool newerUsb = b.host->newer();
        const std::vector<Transfer> plan = planDownload(file, c.format, newerUsb);
        run(*b.host, plan);

        EXPECT_TRUE(b.host->nStatus());
        EXPECT_TRUE(b.host->confDone());
        EXPECT_EQ(b.fpga->phase(), SimFpga::Phase::Running);
        EXPECT_EQ(b.fpga->runningConfiguration(), c.file);
        EXPECT_EQ(b.fpga->downloadName(), c.file);
        // Newer downloads add three 64-byte padding transfers (192 bytes) and older ones four
        // 8-byte transfers (32 bytes); downloadBytes counts these together with the stream.
        const int padding = newerUsb ? 3 * 64 : 4 * 8;
        EXPECT_EQ(b.fpga->downloadBytes(), streamBytes(file) + padding);
        EXPECT_TRUE(b.anySlotAnswers());
        EXPECT_NE(b.fpga->slotModule(8), nullptr);
    }
}

TEST(SimFpga, DamagedDownloadsLeaveConfDoneLow)
{
    // Counts only the data transfers. The line-format cases use it to find the middle of the data
    // and the end of the data.
    auto dataCount = [](const Plan& p) {
        return std::count_if(p.begin(), p.end(), [](const Transfer& t) { return t.part == Transfer::Part::Data; });
    };
    struct Case {
        const char* what;
        int type;
        DataFormat format;
        const char* file;
        // The swap is made in the file before planning, so the plan itself stays well formed.
        bool swapLines;              // two data lines change places in the file
        std::function<void(Plan&)> damage;
        bool nStatusAfter;
        // What the instrument sees of the damage as a breach of the download's format.
        std::vector<ContractRule> breaches;
    };
    auto erasePart = [](Transfer::Part part) {
        // Removes every transfer of one part; the part is captured by value, so the lambda
        // outlives the call.
        return [part](Plan& p) { std::erase_if(p, [part](const Transfer& t) { return t.part == part; }); };
    };
    const Case cases[] = {
        {"one byte dropped", 11, DataFormat::NewerBlocks, "TK-C4_200m16ch32k", false,
         [](Plan& p) { p[5].data.pop_back(); }, false, {ContractRule::VendorLength}},
        {"one block sent twice", 11, DataFormat::NewerBlocks, "TK-C4_200m16ch32k", false,
         [](Plan& p) { p.insert(p.begin() + 20, p.begin() + 16, p.begin() + 32); }, false, {}},
        {"two lines swapped", 11, DataFormat::NewerBlocks, "TK-C4_200m16ch32k", true, nullptr, false, {}},
        {"trailer missing", 11, DataFormat::NewerBlocks, "TK-C4_200m16ch32k", false, erasePart(Transfer::Part::Trailer), false, {}},
        {"no padding", 11, DataFormat::NewerBlocks, "TK-C4_200m16ch32k", false, erasePart(Transfer::Part::Padding), true, {}},
        {"eight bytes lost", 4, DataFormat::Line, "100M16C1K_S", false,
         [&](Plan& p) { p.erase(p.begin() + std::ptrdiff_t(dataCount(p) / 2)); }, false,
         {ContractRule::ConfigFormat}},
        {"last trailer byte lost", 4, DataFormat::Line, "100M16C1K_S", false,
         [](Plan& p) { p.erase(p.end() - 5); }, false, {}},
        {"two lines swapped", 7, DataFormat::Pair, "TK-B3_200m8ch32k", true, nullptr, false, {}},
        {"two lines swapped", 4, DataFormat::Line, "100M16C1K_S", true, nullptr, false, {}},
        {"no padding", 7, DataFormat::OlderBlocks, "TK-B3_200m8ch32k", false, erasePart(Transfer::Part::Padding), true, {}},
        {"single line lost", 7, DataFormat::OlderBlocks, "TK-B3_200m8ch32k", false,
         [&](Plan& p) { p.erase(p.begin() + std::ptrdiff_t(dataCount(p) - 2), p.begin() + std::ptrdiff_t(dataCount(p))); },
         false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.what << ", type " << c.type);
        // The pair format is the download of firmware levels 0 and 1.
        Bench b(c.type, c.format == DataFormat::Pair ? 1 : -1);
        CellFile file = loadCellFile(c.file);
        ASSERT_GT(file.lines.size(), 40u);
        if (c.swapLines)
            std::swap(file.lines[30], file.lines[31]);
        Plan plan = planDownload(file, c.format, b.host->newer());
        if (c.damage)
            c.damage(plan);
        b.host->beginConfiguration();
        run(*b.host, plan);

        EXPECT_FALSE(b.host->confDone());
        // Only the cases with the padding missing keep nSTATUS high; there the stream is complete,
        // but CONF_DONE never rises.
        EXPECT_EQ(b.host->nStatus(), c.nStatusAfter);
        EXPECT_NE(b.fpga->phase(), SimFpga::Phase::Running);
        EXPECT_EQ(b.fpga->runningConfiguration(), "");
        EXPECT_FALSE(b.anySlotAnswers());
        // Taking the breach rules also clears them, so the expected breaches are not left
        // unclaimed.
        EXPECT_EQ(test::takeBreachRules(*b.sim), c.breaches);

        // The next correct download works.
        b.host->beginConfiguration();
        // The recovery plan comes from a freshly loaded file, not from the swapped or damaged
        // copy.
        run(*b.host, planDownload(loadCellFile(c.file), c.format, b.host->newer()));
        EXPECT_TRUE(b.host->confDone());
        EXPECT_TRUE(b.anySlotAnswers());
    }
}

// With the padding removed, CONF_DONE needs exactly eight more bytes: seven single bytes leave it
// low with nSTATUS high, and the eighth raises it.
TEST(SimFpga, EightPaddingBytesRaiseConfDone)
{
    Bench b(11);
    Plan plan = planDownload(loadCellFile("TK-C4_loop_back"), DataFormat::NewerBlocks, true);
    std::erase_if(plan, [](const Transfer& t) { return t.part == Transfer::Part::Padding; });
    b.host->beginConfiguration();
    run(*b.host, plan);
    for (int i = 0; i < 7; ++i)
        b.host->vendor(vendor::kConfigData, {0});
    EXPECT_FALSE(b.host->confDone());
    EXPECT_TRUE(b.host->nStatus());
    b.host->vendor(vendor::kConfigData, {0});
    EXPECT_TRUE(b.host->confDone());
    // Bytes after CONF_DONE change nothing.
    b.host->vendor(vendor::kConfigData, std::vector<std::uint8_t>(64, 0x33));
    EXPECT_TRUE(b.host->confDone());
    EXPECT_EQ(b.fpga->runningConfiguration(), "TK-C4_loop_back");
}

TEST(SimFpga, RefusesStreamsItCannotRun)
{
    struct Case { const char* what; int type; const char* file; DataFormat format; };
    const Case cases[] = {
        {"a TK-B4 file on a TK-B3", 7, "TK-B4_200m8ch32k", DataFormat::OlderBlocks},
        {"a TK-C4 mode on a TK-C1", 13, "TK-C4_200m16ch32k", DataFormat::NewerBlocks},
        {"the add-on file on a TK-C2", 10, "TK-C4_AX-9", DataFormat::NewerBlocks},
        {"an older file on a newer type", 11, "TEST-B3", DataFormat::NewerBlocks},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Bench b(c.type);
        b.host->beginConfiguration();
        run(*b.host, planDownload(loadCellFile(c.file), c.format, b.host->newer()));
        EXPECT_FALSE(b.host->nStatus());
        EXPECT_FALSE(b.host->confDone());
        // downloadName being set shows that the header was parsed before the stream was refused.
        EXPECT_EQ(b.fpga->downloadName(), c.file); // the header was read, then refused
    }

    // A stream that is no configuration at all drops nSTATUS on its first bytes.
    Bench b(11);
    b.host->beginConfiguration();
    b.host->vendor(vendor::kConfigData, std::vector<std::uint8_t>(64, 0xFF));
    EXPECT_FALSE(b.host->nStatus());
    // The name stays empty because the bytes never formed a header.
    EXPECT_EQ(b.fpga->downloadName(), "");
}

TEST(SimFpga, ConfigurationTakesOnlyTheFormsOfItsGeneration)
{
    const CellFile file = loadCellFile("TK-C4_loop_back");
    {
        // Newer firmware: a 0xF1 frame neither begins nor clears a configuration.
        Bench b(11);
        // The newer instrument takes its configuration only through vendor requests, so the frame
        // leaves the FPGA Empty.
        b.host->send(cmd::kSystemModule, cmd::kConfigBegin);
        EXPECT_EQ(b.fpga->phase(), SimFpga::Phase::Empty);
        b.host->beginConfiguration();
        // Configuration frames of the older instruments do not reach its configuration port.
        run(*b.host, planDownload(file, DataFormat::OlderBlocks, false));
        EXPECT_EQ(b.fpga->downloadBytes(), 0);
        EXPECT_FALSE(b.host->confDone());
        // Seeing the older frames raises a RemoteForm breach; it is taken at once so that it is
        // not left unclaimed.
        EXPECT_TRUE(b.sim->sawContractError(ContractRule::RemoteForm));
        b.sim->takeContractErrors();
    }
    {
        // Types 1 to 9 have no configuration vendor requests.
        Bench b(7);
        // On an older type the vendor begin is refused, so the phase stays Empty and the data
        // bytes below are not counted.
        b.sim->vendorOut(vendor::kConfigBegin, {});
        EXPECT_EQ(b.fpga->phase(), SimFpga::Phase::Empty);
        b.host->send(cmd::kSystemModule, cmd::kConfigBegin);
        b.sim->vendorOut(vendor::kConfigData, std::vector<std::uint8_t>(64, 1));
        EXPECT_EQ(b.fpga->downloadBytes(), 0);
        EXPECT_TRUE(b.sim->sawContractError(ContractRule::VendorRequest));
        b.sim->takeContractErrors();
    }
}

TEST(SimFpga, FaultSwitches)
{
    const CellFile file = loadCellFile("TK-C4_200m16ch32k");
    const Plan plan = planDownload(file, DataFormat::NewerBlocks, true);
    {
        // nSTATUS drops in the middle of the download and stays low.
        Bench b(11);
        // nSTATUS is set to fall once the download has passed 5000 bytes.
        b.fpga->setStatusFaultAfter(5000);
        b.host->beginConfiguration();
        std::size_t i = 0;
        // The loop sends one transfer at a time until 4990 bytes are counted, just under the
        // limit. The test then takes the next two transfers to cross it.
        for (; b.fpga->downloadBytes() < 4990; ++i)
            run(*b.host, {plan[i]});
        EXPECT_TRUE(b.host->nStatus());
        run(*b.host, {plan[i], plan[i + 1]});
        EXPECT_FALSE(b.host->nStatus());
        run(*b.host, {plan.begin() + std::ptrdiff_t(i + 2), plan.end()});
        EXPECT_FALSE(b.host->nStatus());
        EXPECT_FALSE(b.host->confDone());
        // Every byte of the plan is still counted after nSTATUS fell, so downloadBytes equals the
        // full sum while CONF_DONE stays low.
        std::int64_t sent = 0;
        for (const Transfer& t : plan)
            sent += t.bytes();
        EXPECT_EQ(b.fpga->downloadBytes(), sent);
        EXPECT_FALSE(b.anySlotAnswers());

        // At 0 it drops at once on the begin; switched off, downloads work again.
        b.fpga->setStatusFaultAfter(0);
        b.host->beginConfiguration();
        EXPECT_FALSE(b.host->nStatus());
        b.fpga->setStatusFaultAfter(-1);
        b.host->beginConfiguration();
        run(*b.host, plan);
        EXPECT_TRUE(b.host->confDone());
    }
    {
        Bench b(4);
        // With CONF_DONE held low, a complete download leaves nSTATUS high but no configuration
        // running, and clearing the switch lets the next download succeed.
        b.fpga->setConfDoneStuckLow(true);
        b.host->beginConfiguration();
        run(*b.host, planDownload(loadCellFile("TEST-A3"), DataFormat::Line, false));
        EXPECT_TRUE(b.host->nStatus());
        EXPECT_FALSE(b.host->confDone());
        EXPECT_FALSE(b.anySlotAnswers());
        b.fpga->setConfDoneStuckLow(false);
        b.host->beginConfiguration();
        run(*b.host, planDownload(loadCellFile("TEST-A3"), DataFormat::Line, false));
        EXPECT_TRUE(b.host->confDone());
    }
}

TEST(SimFpga, ResetKeepsTheConfigurationAndClearsModuleState)
{
    struct Case { int type; const char* file; DataFormat format; };
    for (const Case& c : {Case{11, "TK-C4_loop_back", DataFormat::NewerBlocks}, Case{4, "TEST-A3", DataFormat::Line}}) {
        SCOPED_TRACE(c.file);
        Bench b(c.type);
        b.host->beginConfiguration();
        run(*b.host, planDownload(loadCellFile(c.file), c.format, b.host->newer()));
        ASSERT_TRUE(b.host->confDone());
        // Word 1 of slot 8's status is kept, to show that the reset does not change it.
        const std::uint32_t property = b.slotWord(8, cmd::kModuleStatus, 8, 1);

        b.host->send(8, cmd::kSamplingInterval, {128, 0});
        b.host->send(8, cmd::kStartGeneration, {0, 0}); // not an analyzer command
        SimSlotModule* analyzer = b.fpga->slotModule(8);
        ASSERT_NE(analyzer, nullptr);
        ASSERT_TRUE(analyzer->setting(cmd::kSamplingInterval).has_value());
        EXPECT_EQ((*analyzer->setting(cmd::kSamplingInterval))[0], 128u);
        // Only the generation command counts as ignored; the sampling interval is stored as a
        // setting.
        EXPECT_EQ(analyzer->ignoredCommands(), 1);

        // The reset keeps the loaded configuration and the same slot-8 module object, but clears
        // that module's stored settings.
        b.host->fpgaReset();
        EXPECT_EQ(b.fpga->fpgaResets(), 1);
        EXPECT_TRUE(b.host->confDone());
        EXPECT_EQ(b.fpga->runningConfiguration(), c.file);
        EXPECT_EQ(b.fpga->slotModule(8), analyzer);
        EXPECT_FALSE(analyzer->setting(cmd::kSamplingInterval).has_value());
        EXPECT_EQ(b.slotWord(8, cmd::kModuleStatus, 8, 1), property);
        if (b.host->newer()) {
            // Only one frame has been acknowledged since the reset, so fpgaReset must restart the
            // host's numbering, as the Sequence rule requires.
            EXPECT_EQ(b.sim->acknowledgedSequence(), 2); // one frame since the reset
        }
    }
}

// A second begin after a successful download drops CONF_DONE, keeps nSTATUS high, moves the FPGA
// to Receiving and silences every slot.
TEST(SimFpga, BeginClearsTheRunningConfiguration)
{
    Bench b(10);
    const Plan plan = planDownload(loadCellFile("TK-C2_loop_back"), DataFormat::NewerBlocks, true);
    b.host->beginConfiguration();
    run(*b.host, plan);
    ASSERT_TRUE(b.anySlotAnswers());
    b.host->beginConfiguration();
    EXPECT_FALSE(b.host->confDone());
    EXPECT_TRUE(b.host->nStatus());
    EXPECT_EQ(b.fpga->phase(), SimFpga::Phase::Receiving);
    EXPECT_FALSE(b.anySlotAnswers());
}

TEST(SimulatedInstrument, FactoryCoversEveryTypeWithItsFirmwareLevel)
{
    // Types 1 to 13 each get an instrument whose FPGA starts Empty; types 0 and 14 get none.
    for (int type = 1; type <= 13; ++type) {
        SCOPED_TRACE(type);
        const std::unique_ptr<SimInstrument> sim = makeSimulatedInstrument(type, nullptr);
        ASSERT_NE(sim, nullptr);
        EXPECT_EQ(sim->deviceType(), type);
        ASSERT_NE(simulatedFpga(*sim), nullptr);
        EXPECT_EQ(simulatedFpga(*sim)->phase(), SimFpga::Phase::Empty);
        // The block download (types 6 to 9) and the IN-pipe data phase (newer) need level 2.
        EXPECT_EQ(sim->statusBlock()[2], type >= 6 ? 2 : 1);
        EXPECT_EQ(sim->statusBlock()[8] & 0x30, 0x10); // nSTATUS high, CONF_DONE low
    }
    EXPECT_EQ(makeSimulatedInstrument(0, nullptr), nullptr);
    EXPECT_EQ(makeSimulatedInstrument(14, nullptr), nullptr);

    // Models are found by name or by a plain type number; an unknown name and a number followed by
    // a letter both give null.
    ASSERT_NE(findSimulatedModel("TK-C4"), nullptr);
    EXPECT_EQ(findSimulatedModel("TK-C4")->deviceType, 11);
    EXPECT_EQ(findSimulatedModel("13")->name, "TK-C1");
    EXPECT_EQ(findSimulatedModel("TK-X9"), nullptr);
    EXPECT_EQ(findSimulatedModel("11a"), nullptr);
}
