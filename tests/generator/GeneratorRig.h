#pragma once

// A state object started up on a simulated instrument on a manual clock, for the generator run
// tests, and a stand-in for the remote server that relays the generator's commands to the same
// simulated instrument the way the server cuts them.

#include "DeviceCommands.h"
#include "ManualClock.h"
#include "MessageLog.h"
#include "RecordingFrontEnd.h"
#include "RemoteExchange.h"
#include "SimGeneratorModule.h"
#include "SimInstrument.h"
#include "core/AnalyzerState.h"

#include <QTemporaryDir>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace seiran::gentest {

struct RigOptions {
    int deviceType = 11;
    const char* mode = nullptr; // nullptr: the start mode
    int firmwareLevel = -1;     // -1: the model's own
    bool altTransfer = false;   // status byte 9 of newer instruments
};

// The remote link as the server plays it: every request is recorded, then carried out on the
// server's own USB path to the instrument; 0xA9 is cut into 0xA2 commands of one entry, 0xAA into
// 32 commands 0xA6 (firmware level 2 or more) or 128 commands 0xA2.
class ServerRelay final : public RemoteExchange {
public:
    struct Request {
        bool send = true;
        int module = 0;
        int code = 0;
        int byteCount = 0;
        std::vector<std::uint32_t> params;
    };

    ServerRelay(sim::SimInstrument& instrument, const DeviceState& client);

    void sendCommand(int module, int command, int byteCount, std::span<const std::uint32_t> params) override;
    void receiveData(int module, int command, int byteCount, std::span<std::uint32_t> dest) override;

    const std::vector<Request>& requests() const { return m_requests; }
    std::vector<Request> sent(int code) const;

private:
    DeviceState m_state;
    MessageLog m_log;
    DeviceCommands m_commands{m_state, m_log};
    std::vector<Request> m_requests;
};

class GeneratorRig {
public:
    explicit GeneratorRig(const RigOptions& options);
    ~GeneratorRig();

    PageState& page(int p) { return state.pages[std::size_t(p)]; }
    sim::SimGeneratorModule& generator(int p);
    // Fills cells 0 .. cells - 1 of every channel of the page (and, as noise the load must leave
    // out, channels up to 63 above the page's own).
    void fillPattern(int p, int cells, const std::function<bool(int channel, int cell)>& level);
    // The pattern cell word of the page, bit c = channel c.
    std::uint32_t cellWord(int p, int cell);

    // Switches the analyzer to the remote interface with the relay as the server.
    void goRemote();
    // The frames of one code the instrument received for the module of page p since the records
    // were last cleared.
    std::vector<sim::SimRecord> frames(int p, int code) const;
    // Runs the poll until page p is idle; false when limitMs of simulated time pass first.
    bool runUntilIdle(int p, int limitMs = 600000);
    bool idle(int p) { return !page(p).running && !page(p).stopRequested; }

    ManualClock clock;
    RecordingFrontEnd frontEnd;
    QTemporaryDir folder;
    AnalyzerState state;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::unique_ptr<ServerRelay> relay;

private:
    void copyConfiguration(const QString& mode);
};

} // namespace seiran::gentest
