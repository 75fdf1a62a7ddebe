/*
 * Builds and tears down one server: the listening TobiraServer first, then the instrument
 * transport (simulated on a real clock, or libusb), which is handed to the relay and opened.
 */
#include "ServerRuntime.h"

#include "LibusbPath.h"
#include "RealClock.h"
#include "ServerLog.h"
#include "ServerMessages.h"
#include "SimulatedInstrument.h"

namespace seiran::server {

ServerRuntime::ServerRuntime(ServerLog& log)
    : m_log(log)
    , m_relay(m_state, log)
{
}

ServerRuntime::~ServerRuntime()
{
    stop();
}

bool ServerRuntime::start(const RuntimeOptions& options)
{
    m_server = std::make_unique<TobiraServer>(m_state, m_relay, m_log, options.limits);
    const bool listening = m_server->listen(options.port, options.listenAddress);

    if (options.simulatedType > 0) {
        m_clock = std::make_unique<RealClock>();
        sim::SimulationOptions simOptions;
        simOptions.busTiming = true;
        simOptions.firmwareLevel = options.simulatedFirmware;
        simOptions.altTransfer = options.simulatedAltTransfer;
        m_usb = sim::makeSimulatedInstrument(options.simulatedType, m_clock.get(), simOptions);
    } else {
        m_usb = std::make_unique<LibusbPath>();
    }
    m_relay.setUsbTransport(m_usb.get());
    // The instrument is opened even when listening failed; the relay records the open result in
    // the state.
    m_relay.open();

    // The credentials reminder is logged only when the instrument opened without an interface
    // error.
    if (!m_state.device.InterfaceError && !m_state.credentialsSet())
        m_log.addLine(msg::kSetCredentials);
    return listening;
}

void ServerRuntime::stop()
{
    if (m_server)
        m_server->close();
    // Skipped when start never ran, so destroying a runtime that was never started touches neither
    // the server nor the relay.
    if (m_usb)
        m_relay.close();
}

} // namespace seiran::server
