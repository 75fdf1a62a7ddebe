#pragma once

#include <QString>

namespace seiran {
class AnalyzerState;
}

namespace seiran::app {

// seiran --remote HOST[:PORT] --user ID: the window starts on the device server's instrument. The
// password comes from SEIRAN_PASSWORD or is asked in a box with masked input. False (after a
// message on standard error) when the server text is malformed.
bool prepareRemoteStart(AnalyzerState& state, const QString& target, const QString& user);

} // namespace seiran::app
