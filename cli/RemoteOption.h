#pragma once

#include <QString>

namespace seiran {
class AnalyzerState;
class ManualClock;
}

// --remote HOST[:PORT] --user ID: seiran-cli on an instrument behind a device server.
namespace seiran::cli {

// Points the state at the server: the remote interface, the target and the credentials (the
// password from SEIRAN_PASSWORD, else asked on the terminal with the echo off), checked as the
// window checks them. Start-up then connects and logs in. Returns 0, or the exit status after a
// message on standard error.
// The manual clock is paced to real time, so the end check polls the server once a second of
// real time, as the window does, and a long capture is not cut short.
int setUpRemote(AnalyzerState& state, ManualClock& clock, const QString& target, const QString& user);

} // namespace seiran::cli
