#pragma once

#include <QString>

namespace seiran {
class AnalyzerState;
struct RemoteSettings;
}

namespace seiran::app {

// seiran --remote HOST[:PORT] --user ID: the window starts on the device server's instrument.
// Checked before the window is made, as seiran-cli checks them: the server text, a user ID and a
// password (from SEIRAN_PASSWORD, else asked in a box with masked input) of at most 32 bytes
// each. True with the server and credentials in `remote`; false after a message on standard
// error, the program then ending with a usage error.
bool prepareRemoteStart(RemoteSettings& remote, const QString& target, const QString& user);

// Points the window's state at the prepared server, for start-up to connect and log in.
void startOnRemote(AnalyzerState& state, const RemoteSettings& remote);

} // namespace seiran::app
