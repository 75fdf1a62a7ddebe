/*
 * Sets up an AnalyzerState on a simulated instrument over USB with a manual clock, starts it up
 * from configuration files copied into a temporary folder, and can switch it to a named hardware
 * mode. ServerRelay implements RemoteExchange: it records each request, then carries it out
 * through its own DeviceCommands on the same instrument, splitting the remote-only pattern
 * commands into smaller ones and building the all-module reads from per-slot reads. The rig's
 * helpers read and write a page's sampleBits as cell words, pick out recorded frames by the page's
 * module and run the clock until a page is idle. Recording stays off during start-up, so the
 * recorded frames begin with the finished rig.
 */
#include "GeneratorRig.h"

#include "CommandCodes.h"
#include "SimulatedInstrument.h"
#include "setup/HardwareModes.h"
#include "setup/StartUp.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <array>

#include <gtest/gtest.h>

namespace seiran::gentest {

namespace {

// Resolves the running test binary through the Linux /proc/self/exe link; the configuration files
// are copied from its folder.
QString builtConfigurationFolder()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

// The relay keeps its own copy of the client's device state, set to USB, so its commands go
// straight to the instrument instead of back through a remote exchange.
ServerRelay::ServerRelay(sim::SimInstrument& instrument, const DeviceState& client)
    : m_state(client)
{
    m_state.InterfaceKind = kInterfaceUsb;
    m_commands.setUsbTransport(&instrument);
}

void ServerRelay::sendCommand(int module, int command, int byteCount, std::span<const std::uint32_t> params)
{
    m_requests.push_back({true, module, command, byteCount, {params.begin(), params.end()}});
    const auto word = [&](std::size_t i) { return i < params.size() ? params[i] : 0u; };
    // Each 8 bytes of payload is one entry of two words: a byteCount of 24 becomes three
    // kGenPatternEntry commands. Words past the end of params are read as 0.
    if (command == cmd::kGenEntriesRemote) {
        for (int e = 0; e < byteCount / 8; ++e) {
            const std::array<std::uint32_t, 2> entry{word(std::size_t(2 * e)), word(std::size_t(2 * e + 1))};
            m_commands.SendCommand(module, cmd::kGenPatternEntry, 8, entry);
        }
        return;
    }
    // The packed block is 256 words whatever byteCount says: 8 words per kGenPackedWords command
    // (32 bytes) at firmware level 2 or more, else 2 words per kGenPatternEntry command (8 bytes).
    if (command == cmd::kGenPackedBlockRemote) {
        const bool fourCells = m_state.FirmwareLevel() >= 2;
        const int per = fourCells ? 8 : 2;
        for (int k = 0; k < 256; k += per) {
            std::array<std::uint32_t, 8> part{};
            for (int i = 0; i < per; ++i)
                part[std::size_t(i)] = word(std::size_t(k + i));
            m_commands.SendCommand(module, fourCells ? cmd::kGenPackedWords : cmd::kGenPatternEntry, per * 4,
                                   std::span(part.data(), std::size_t(per)));
        }
        return;
    }
    m_commands.SendCommand(module, command, byteCount, params);
}

void ServerRelay::receiveData(int module, int command, int byteCount, std::span<std::uint32_t> dest)
{
    m_requests.push_back({false, module, command, byteCount, {}});
    if (command == cmd::kAllModuleStatus || command == cmd::kAllModuleProperty) {
        // The instrument has no such read: a server gathers the sixteen words from each slot's own
        // read (4 bytes on the built-in slots of types 6 to 9).
        const int type = m_state.DeviceType;
        // At most 16 slots, and no more than dest can hold.
        for (int slot = 0; slot < 16 && std::size_t(slot) < dest.size(); ++slot) {
            // Slots 8 to 15 of device types 6 to 9 are read with 4 bytes instead of 8.
            const bool builtInOfOlder = type >= 6 && type <= 9 && slot >= 8;
            std::array<std::uint32_t, 2> words{};
            if (command == cmd::kAllModuleStatus) {
                m_commands.ReceiveData(slot, cmd::kModuleStatus, builtInOfOlder ? 4 : 8, words);
                dest[std::size_t(slot)] = words[0];
            } else if (type >= 10 || builtInOfOlder) {
                m_commands.ReceiveData(slot, cmd::kModuleProperty, builtInOfOlder ? 4 : 8, words);
                dest[std::size_t(slot)] = words[0];
            } else {
                // On other slots of types below 10, the property is the second word of the
                // module's status read.
                m_commands.ReceiveData(slot, cmd::kModuleStatus, 8, words);
                dest[std::size_t(slot)] = words[1];
            }
        }
        return;
    }
    m_commands.ReceiveData(module, command, byteCount, dest);
}

// Only sends are returned; receives are recorded with send false.
std::vector<ServerRelay::Request> ServerRelay::sent(int code) const
{
    std::vector<Request> out;
    for (const Request& r : m_requests)
        if (r.send && r.code == code)
            out.push_back(r);
    return out;
}

GeneratorRig::GeneratorRig(const RigOptions& options)
    : state(clock, frontEnd, folder.path())
{
    state.log.setFrontEnd(&frontEnd);
    instrument = sim::makeSimulatedInstrument(options.deviceType, &clock);
    if (options.firmwareLevel >= 0)
        instrument->setFirmwareLevel(options.firmwareLevel);
    instrument->setAltTransferMode(options.altTransfer);
    // Off during start-up and the mode change, on again at the end of construction.
    instrument->setRecording(false);
    state.commands.setUsbTransport(instrument.get());
    // The start mode's configuration file must be in the folder before RunStartUp runs.
    copyConfiguration(startMode(options.deviceType));
    RunStartUp(state, {3});
    if (options.mode) {
        copyConfiguration(QString::fromUtf8(options.mode));
        EXPECT_TRUE(ChangeHardwareMode(state, QString::fromUtf8(options.mode)));
    }
    instrument->setRecording(true);
}

GeneratorRig::~GeneratorRig()
{
    // The relay is destroyed before state, so its pointer is cleared first to keep state's
    // commands from holding a destroyed exchange.
    state.commands.setRemoteExchange(nullptr);
}

void GeneratorRig::copyConfiguration(const QString& mode)
{
    const QString file = configurationFileName(mode, instrument->deviceType());
    // QFile::copy leaves a file already at the target as it is.
    QFile::copy(QDir(builtConfigurationFolder()).filePath(file), folder.filePath(file));
}

sim::SimGeneratorModule& GeneratorRig::generator(int p)
{
    sim::SimGeneratorModule* g = sim::simulatedGenerator(*instrument, page(p).PageModule);
    EXPECT_NE(g, nullptr) << "no generator module serves page " << p;
    return *g;
}

void GeneratorRig::fillPattern(int p, int cells, const std::function<bool(int, int)>& level)
{
    PageState& pg = page(p);
    // All 64 channels are written; a channel at or above the page's channelCount is high where (n
    // + c) % 3 == 0, e.g. channel 10 at cell 2.
    for (int c = 0; c < 64; ++c)
        for (int n = 0; n < cells; ++n)
            pg.sampleBits.set(c, n, c < pg.channelCount ? level(c, n) : ((n + c) % 3 == 0));
}

std::uint32_t GeneratorRig::cellWord(int p, int cell)
{
    std::uint32_t w = 0;
    // Only the page's channels count, so the noise above them never reaches the word; 16 channels
    // all high give 0xFFFF.
    for (int c = 0; c < page(p).channelCount; ++c)
        if (page(p).sampleBits.level(c, cell))
            w |= 1u << c;
    return w;
}

void GeneratorRig::goRemote()
{
    // Built from the device state before it is marked remote; the relay sets its own copy back to
    // USB.
    relay = std::make_unique<ServerRelay>(*instrument, state.device);
    state.device.InterfaceKind = kInterfaceRemote;
    state.commands.setRemoteExchange(relay.get());
}

std::vector<sim::SimRecord> GeneratorRig::frames(int p, int code) const
{
    std::vector<sim::SimRecord> out;
    // Frames are matched by the module that serves page p, not by the page itself.
    const int module = state.pages[std::size_t(p)].PageModule;
    for (const sim::SimRecord& r : instrument->frames())
        if (r.module == module && r.code == code)
            out.push_back(r);
    return out;
}

bool GeneratorRig::runUntilIdle(int p, int limitMs)
{
    // Steps the manual clock until idle(p) holds: neither running nor stop requested.
    return clock.runUntil([&] { return idle(p); }, limitMs);
}

} // namespace seiran::gentest
