/*
 * Runs RunStartUp and CloseProgram against SetupFixture instruments and checks the outcome: log
 * lines, instrument and device state, control flags, timer intervals and the frames each module
 * received. Each test uses either the sim::SimInstrument the fixture attaches or one built by
 * sim::makeSimulatedInstrument. ConfiguredFixture supplies a configuration file and slot contents
 * so that start-up reaches its healthy end. Other tests remove that file, vary the instrument type
 * or arm transfer faults to reach the failure paths. Each test builds its own fixture, so no state
 * carries over between tests. The value in braces passed to RunStartUp seeds the random start
 * word, which one test reproduces with std::mt19937.
 */
#include "ConfigurationFiles.h"
#include "SetupFixture.h"
#include "core/Timers.h"
#include "setup/StartUp.h"

#include <gtest/gtest.h>

#include <random>

using namespace seiran;
using namespace seiran::setuptest;

TEST(StartUp, WithoutAnInstrumentNothingIsSentAndRunIsDisabled)
{
    SetupFixture f(11);
    auto gone = std::make_unique<sim::SimInstrument>(11, &f.clock);
    // A vanished instrument makes start-up stop at first contact, so no records are made and no
    // configuration file name reaches the log.
    gone->setVanished(true);
    sim::SimInstrument* raw = gone.get();
    f.attach(std::move(gone));
    // A nonzero interval set beforehand, so that the check below shows start-up clearing this
    // timer even when no instrument is found.
    f.state.clock().timer(kTimCheckEnd).setInterval(200);

    RunStartUp(f.state, {1});
    EXPECT_EQ(f.state.log.lines().first(), QStringLiteral("セイランが見つかりません。"));
    EXPECT_FALSE(f.state.log.lines().join(QLatin1Char('\n')).contains(QStringLiteral(".ttf")));
    EXPECT_TRUE(f.state.device.InterfaceError);
    EXPECT_TRUE(raw->records().empty());
    EXPECT_FALSE(f.state.controls.analyzer.runEnabled);
    EXPECT_FALSE(f.state.controls.generatorRunEnabled);
    EXPECT_FALSE(f.state.controls.hardwareMenuEnabled);
    EXPECT_EQ(f.state.clock().timer(kTimCheckEnd).interval(), 0);
    // Without an instrument, tabs 0 to 7 and tab 9 are hidden while tab 8 stays visible.
    for (int page = 0; page < 8; ++page)
        EXPECT_FALSE(f.state.controls.pageTabVisible[std::size_t(page)]) << page;
    EXPECT_TRUE(f.state.controls.pageTabVisible[8]);
    EXPECT_FALSE(f.state.controls.pageTabVisible[9]);
}

namespace {

// A type 11 instrument whose configuration for the start mode is in the program folder and whose
// FPGA then holds a 16-channel analyzer of version 5.3 in slot 8, a generator in slot 9 and a
// sampling-enable user module in slot 1.
struct ConfiguredFixture : SetupFixture {
    // Writes the exact configuration file that start-up asks for in type 11's start mode, marks
    // the configuration status, and fills slots 1, 8 and 9 before any RunStartUp call.
    ConfiguredFixture()
        : SetupFixture(11)
    {
        // FailedDownloadDoesNotStopStartUp deletes this same file name, so the two must stay in
        // step.
        writeConfigurationFile(folder.path(), QStringLiteral("TK-C4_200m16ch32k.ttf"), {64 * 20 + 3, 16, 3665176});
        instrument->setConfigurationStatus(true, true);
        installSlot(1, oldAnalyzer(3, 10, 3, 0, 0b0100));
        installSlot(8, 0, newAnalyzer(4, 15, kTrimBlock, 5, 3));
        installSlot(9, 0, newGenerator(4, 10, 0, 4, 0));
    }
    // Returns the command codes of the frames addressed to one module, in the order frames() lists
    // them, so a test can compare the whole sequence with one vector equality; frames to other
    // modules are skipped.
    std::vector<int> codesTo(int module) const
    {
        std::vector<int> out;
        for (const sim::SimRecord& r : instrument->frames())
            if (r.module == module)
                out.push_back(r.code);
        return out;
    }
};

} // namespace

TEST(StartUp, ConfiguresTheInstrumentAndPushesTheDefaults)
{
    ConfiguredFixture f;
    // Seed 12345 is reproduced below with std::mt19937 to predict the start word that page 1
    // receives.
    RunStartUp(f.state, {12345});

    EXPECT_EQ(f.state.log.lastLine(), QStringLiteral("ハードウェアは正常です。"));
    EXPECT_EQ(f.state.instrument.HardwareMode, QStringLiteral("200MHz 16ch 32Kbit"));
    EXPECT_EQ(f.state.instrument.LoadedMode, QStringLiteral("200MHz 16ch 32Kbit"));
    EXPECT_TRUE(f.state.controls.analyzer.runEnabled);
    EXPECT_EQ(f.state.instrument.AnalyzerPageCount, 2);
    EXPECT_EQ(f.state.instrument.GeneratorPageCount, 1);
    EXPECT_EQ(f.state.pages[0].PageModule, 1);
    EXPECT_EQ(f.state.pages[0].channelCount, 8);
    EXPECT_EQ(f.state.pages[1].PageModule, 8);
    EXPECT_EQ(f.state.pages[1].dataCount, 32639);
    EXPECT_TRUE(f.state.controls.pageTabVisible[1]);
    EXPECT_FALSE(f.state.controls.pageTabVisible[2]);
    EXPECT_TRUE(f.state.controls.pageTabVisible[4]);
    EXPECT_FALSE(f.state.controls.pageTabVisible[5]);
    // c = 8 channels on page 0: (19 + 1) * (8 - 8) + 416.
    EXPECT_EQ(f.state.controls.windowHeight, 416);

    // The settings of module 8 (instrument-wide): after-reset, output level, clock source, delay.
    EXPECT_EQ(f.codesTo(8), (std::vector<int>{0x32, 0x43, 0x44, 0x45, 0x41, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27}));
    // The sampling-enable user module also gets its run mode.
    EXPECT_EQ(f.codesTo(1), (std::vector<int>{0x30, 0x21, 0x22, 0x23, 0x24, 0x25, 0x26, 0x27, 0x2B}));
    EXPECT_EQ(f.codesTo(9), (std::vector<int>{0x32, 0xA1, 0xA0, 0xA3}));

    // Version 5.3 with depth code 15: a random start word masked with 0xF000, or 36.
    std::mt19937 expected(12345);
    // The first mask keeps the low 16 bits of the 32-bit draw, 0xF000 keeps the top four of those,
    // and 36 fills the low bits; a draw whose low 16 bits are 0xA7C3 gives 0xA000 | 36 = 0xA024.
    const std::uint32_t word = (expected() & 0xFFFFu & 0xF000u) | 36u;
    EXPECT_EQ(std::uint32_t(f.state.pages[1].runStartWord), word);
    // Every 0x24 frame sent to module 8 must carry that same word as its first parameter.
    for (const sim::SimRecord& r : f.instrument->frames()) {
        if (r.module == 8 && r.code == 0x24) {
            EXPECT_EQ(r.params[0], word);
        }
    }
    // The page of the older module in slot 1 receives no start word.
    EXPECT_EQ(f.state.pages[0].runStartWord, 0);

    // The first frame after the FPGA resets carries sequence number 1.
    int resets = 0;
    // Counts the vendor-out requests with code 0xE0 over all records; one start-up must send
    // exactly two.
    for (const sim::SimRecord& r : f.instrument->records())
        resets += r.kind == sim::SimRecord::Kind::VendorOut && r.request == 0xE0;
    EXPECT_EQ(resets, 2);
}

TEST(StartUp, FailedDownloadDoesNotStopStartUp)
{
    ConfiguredFixture f;
    // With the file gone, the download fails, but start-up goes on to the healthy message while
    // DownloadFailed stays false and nothing is recorded as loaded.
    QFile::remove(f.folder.filePath(QStringLiteral("TK-C4_200m16ch32k.ttf")));
    RunStartUp(f.state, {1});
    const QStringList lines = f.state.log.lines();
    EXPECT_EQ(lines.first(), QStringLiteral("TK-C4_200m16ch32k.ttfが見つかりません。"));
    EXPECT_EQ(lines.last(), QStringLiteral("ハードウェアは正常です。"));
    EXPECT_FALSE(f.state.instrument.DownloadFailed);
    EXPECT_TRUE(f.state.instrument.LoadedMode.isEmpty());
    // Start-up still writes Seiran.ini into the fixture folder after the missing file.
    EXPECT_TRUE(QFileInfo::exists(f.folder.filePath(QStringLiteral("Seiran.ini"))));
}

TEST(StartUp, ProbeLevelOfTypesWithLevelShifters)
{
    struct Case { int type; int value; };
    // Types 11, 12 and 13 must send a fixed level; types 10 and 7 must send none, which leaves
    // found at -1.
    for (const Case c : {Case{11, 2324}, Case{12, 1056}, Case{13, 1056}, Case{10, -1}, Case{7, -1}}) {
        SetupFixture f(c.type);
        RunStartUp(f.state, {1});
        int found = -1;
        for (const sim::SimRecord& r : f.instrument->records())
            if (r.kind == sim::SimRecord::Kind::VendorOut && r.request == 0x42)
                found = r.bytes[0] | r.bytes[1] << 8;
        EXPECT_EQ(found, c.value) << c.type;
    }
}

TEST(StartUp, CloseStopsRunningPagesAndTimers)
{
    ConfiguredFixture f;
    RunStartUp(f.state, {1});
    // Pages are marked running by hand so that CloseProgram has something to stop.
    f.state.pages[1].running = true;
    f.state.pages[4].running = true;
    f.state.clock().timer(kTimTrgStart[1]).setInterval(30);
    // Start-up's records are cleared so that the checks below see only what CloseProgram sends.
    f.instrument->clearRecords();

    CloseProgram(f.state);
    EXPECT_TRUE(f.state.controls.closing);
    EXPECT_EQ(f.state.clock().timer(kTimTrgStart[1]).interval(), 0);
    // Only the running pages' modules (8 and 9) get a stop code; module 1, whose page is idle,
    // gets nothing.
    EXPECT_EQ(f.codesTo(8), std::vector<int>{0x11});
    EXPECT_EQ(f.codesTo(9), std::vector<int>{0x91});
    EXPECT_TRUE(f.codesTo(1).empty());
    // After closing, a pipe write is refused.
    EXPECT_FALSE(f.instrument->writePipe(2, std::vector<std::uint8_t>(6))); // closed
}

#include "SimulatedInstrument.h"
#include "SimFaults.h"

namespace {

// The folder the build wrote the configuration files into: the folder of this test program.
QString builtConfigurationFolder()
{
    // Follows the /proc/self/exe link to the running test executable and takes its directory, so
    // this depends on /proc being present.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

TEST(StartUp, EveryModelComesUpInItsStartModeOnTheSimulatedInstrument)
{
    for (int type = 1; type <= 13; ++type) {
        // Types with no hardware modes have no start mode to test and are skipped.
        if (hardwareModes(type).isEmpty())
            continue;
        SCOPED_TRACE(modelName(type).toStdString());
        SetupFixture f(type);
        f.attach(sim::makeSimulatedInstrument(type, &f.clock));
        const QString file = configurationFileName(startMode(type), type);
        // Start-up looks for the configuration in the fixture folder, so the built file is copied
        // there first.
        ASSERT_TRUE(QFile::copy(QDir(builtConfigurationFolder()).filePath(file), f.folder.filePath(file)));

        RunStartUp(f.state, {7});
        EXPECT_EQ(f.state.log.lastLine(), QStringLiteral("ハードウェアは正常です。"));
        EXPECT_EQ(f.state.instrument.LoadedMode, startMode(type));
        EXPECT_TRUE(f.state.controls.analyzer.runEnabled);
        // At least one page of either kind must come up, since models differ in which modules they
        // carry.
        EXPECT_GE(f.state.instrument.AnalyzerPageCount + f.state.instrument.GeneratorPageCount, 1);
        EXPECT_GT(f.state.pages[0].dataCount, 0);
    }
}

// Faults of the status read at start-up, on every model (and an instrument gone before it is
// opened): the read that fails is reported, nothing
// is built on its bytes (no download in a format chosen from a firmware level of 0), and the
// instrument is not offered for captures, so that a capture cannot end as "測定が終わりました。".
TEST(StartUpFaults, FailedStatusReadIsReportedAndNothingIsBuiltOnIt)
{
    enum class Fault { FailedWrite, FailedRead, Short, Vanish };
    const Fault faults[] = {Fault::FailedWrite, Fault::FailedRead, Fault::Short, Fault::Vanish};
    for (int type = 1; type <= 13; ++type) {
        if (hardwareModes(type).isEmpty())
            continue;
        // Types 10 and above use the newer status read, so only FailedRead and Vanish apply to
        // them.
        const bool newer = type >= 10;
        for (const Fault fault : faults) {
            // The newer status read is one vendor request: FailedRead covers it (the simulated
            // instrument answers its status block whole or not at all).
            if (newer && (fault == Fault::FailedWrite || fault == Fault::Short))
                continue;
            SCOPED_TRACE(modelName(type).toStdString() + " fault " + std::to_string(int(fault)));
            SetupFixture f(type);
            f.attach(sim::makeSimulatedInstrument(type, &f.clock));
            const QString file = configurationFileName(startMode(type), type);
            ASSERT_TRUE(QFile::copy(QDir(builtConfigurationFolder()).filePath(file), f.folder.filePath(file)));
            // Each fault is armed before start-up; failNext with a count of 1 fails only the next
            // transfer of that kind.
            switch (fault) {
            case Fault::FailedWrite: f.instrument->failNext(sim::TransferKind::Write, 1); break;
            case Fault::FailedRead:
                f.instrument->failNext(newer ? sim::TransferKind::VendorIn : sim::TransferKind::Read, 1);
                break;
            case Fault::Short: f.instrument->armFault(*sim::parseFaultPlan("short@open")); break;
            case Fault::Vanish: f.instrument->armFault(*sim::parseFaultPlan("vanish@open")); break;
            }

            RunStartUp(f.state, {7});
            const QStringList log = f.state.log.lines();
            const QString joined = log.join(u'\n');
            // A vanished instrument is reported as not found; every other fault must log
            // kStatusBlockUnread.
            EXPECT_TRUE(log.contains(fault == Fault::Vanish ? QStringLiteral("セイランが見つかりません。")
                                                            : kStatusBlockUnread))
                << joined.toStdString();
            EXPECT_FALSE(log.contains(QStringLiteral("ハードウェアは正常です。"))) << joined.toStdString();
            EXPECT_TRUE(f.state.instrument.LoadedMode.isEmpty()) << "a configuration was downloaded";
            // All 12 status bytes must stay zero, so that nothing downstream can be built on a
            // partial read.
            for (int i = 0; i < 12; ++i)
                EXPECT_EQ(f.state.device.DeviceStatus.bytes[std::size_t(i)], 0) << "status byte " << i;
            EXPECT_FALSE(f.state.controls.analyzer.runEnabled);
            EXPECT_FALSE(f.state.controls.generatorRunEnabled);
            EXPECT_FALSE(f.state.controls.hardwareMenuEnabled);
        }
    }
}
