// The device server's request reader: bytes as a client sends them, framed by their length
// field into requests, each served by the dispatcher for the owner on a simulated instrument
// (type from the first byte), so the relays' use of the length, endpoint and count fields is
// exercised too.

#include "DeviceRelay.h"
#include "ManualClock.h"
#include "RequestDispatcher.h"
#include "ServerLog.h"
#include "ServerState.h"
#include "SimInstrument.h"
#include "SimulatedInstrument.h"
#include "WireFormat.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace {

using namespace seiran;
using namespace seiran::server;

class NullLog final : public ServerLog {
public:
    void addLine(const QString&) override {}
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    static const int kTypes[] = {1, 4, 7, 9, 10, 11, 13};
    const int type = kTypes[data[0] % (sizeof kTypes / sizeof kTypes[0])];
    ++data;
    --size;

    ManualClock clock;
    NullLog log;
    ServerState state;
    DeviceRelay relay(state, log);
    std::unique_ptr<sim::SimInstrument> instrument = sim::makeSimulatedInstrument(type, &clock);
    instrument->setRecording(false);
    relay.setUsbTransport(instrument.get());
    relay.open();
    setCredentials(state, QStringLiteral("user"), QStringLiteral("secret"), log);
    RequestDispatcher dispatcher(state, relay, log);
    static wire::Answer answer;
    static wire::Request request;

    const Peer peer{QStringLiteral("fuzz"), 1};
    std::span<const std::uint8_t> rest(data, size);
    while (!rest.empty()) {
        const wire::FrameCheck check = wire::checkFrame(rest);
        if (check.status != wire::FrameCheck::Status::Ready)
            break; // more would be waited for, or the connection would be closed
        if (!wire::parseRequest(rest.first(std::size_t(check.length)), request))
            __builtin_trap(); // a frame the check passed must parse
        state.OwnerAddress = peer.address;
        state.OwnerConnection = peer.connection;
        if (dispatcher.dispatch(request, peer, answer)) {
            if (answer.size < wire::kAnswerHeaderBytes || answer.size > wire::kMaxAnswerBytes
                || (wire::readWord(answer.bytes.data()) & 0xFFFF) != std::uint32_t(answer.size))
                __builtin_trap(); // every answer says its own length
        }
        rest = rest.subspan(std::size_t(check.length));
    }
    return 0;
}
