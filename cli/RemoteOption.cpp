/*
 * Points the command at a device server. takeRemoteOptions checks the target and user, and takes
 * the password through a callback that asks on the terminal without echo. Only when nothing is
 * refused does the device switch to the remote interface and the manual clock follow wall time.
 * Start-up must run after this to connect.
 */
#include "RemoteOption.h"

#include "WallClockPacing.h"

#include "DeviceState.h"
#include "ManualClock.h"
#include "core/AnalyzerState.h"
#include "link/RemoteLogin.h"

#include <QThread>

#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

namespace seiran::cli {

namespace {

constexpr int kUsage = 2;

// Reads one line from the terminal with the echo off; nullopt when there is no terminal.
std::optional<QString> promptWithoutEcho(const char* prompt)
{
    // With no terminal there is no prompt, so piped input is never read as a password.
    if (!::isatty(STDIN_FILENO))
        return std::nullopt;
    std::fputs(prompt, stderr);
    std::fflush(stderr);
    termios old{};
    ::tcgetattr(STDIN_FILENO, &old);
    termios quiet = old;
    // Only ECHO is cleared, so the line still arrives whole. TCSAFLUSH discards anything typed
    // before the prompt.
    quiet.c_lflag &= ~tcflag_t(ECHO);
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &quiet);
    std::string line;
    for (int c = std::getchar(); c != EOF && c != '\n'; c = std::getchar())
        line.push_back(char(c));
    ::tcsetattr(STDIN_FILENO, TCSAFLUSH, &old);
    // The user's Enter was not echoed, so the newline is written here.
    std::fputc('\n', stderr);
    return QString::fromLocal8Bit(line.data(), qsizetype(line.size()));
}

} // namespace

int setUpRemote(AnalyzerState& state, ManualClock& clock, const QString& targetText, const QString& user)
{
    const QString refused =
        takeRemoteOptions(state.remote, targetText, user, [] { return promptWithoutEcho("Password: "); });
    if (!refused.isEmpty()) {
        std::fprintf(stderr, "seiran-cli: %s\n", refused.toUtf8().constData());
        return kUsage;
    }
    // The interface is switched only after the options were accepted.
    state.device.InterfaceKind = kInterfaceRemote;

    paceWithWallTime(clock);
    return 0;
}

} // namespace seiran::cli
