#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace seiran {

class AnalyzerState;
namespace link {
class RemoteLink;
}

// The interface dialog's remote settings and what the last login learnt about the server.
struct RemoteSettings {
    QString ServerHost;    // preferred when not empty
    QString ServerAddress; // IPv4 address
    QString UserID;
    QString Password;
    int port = 55000;
    // What the last login read: the 0xC2 and 0xC3 first words (the status words are in
    // DeviceStatus). The same values on the next login mean the same server and instrument.
    std::uint32_t lastServerVersion = 0;
    std::uint32_t lastServerInstrument = 0;
};

// The server address the interface dialog shows when none was ever entered.
inline const QString kDefaultServerAddress = QStringLiteral("192.168.0.100");
// UserID and Password travel as 32 bytes each.
inline constexpr int kCredentialBytes = 32;

// A credential as it goes on the wire: its code page 932 bytes. Empty when it has a character
// with no such form, which the dialog does not accept.
QByteArray credentialBytes(const QString& text);
// Whether the dialog may accept the text as a user ID or password (at most 32 bytes).
bool credentialFits(const QString& text);

// The version text of a server version code: bits 15-12, 11-8 and 7-4 in decimal, with "β"
// when bits 3-0 are 1 (0x4511 reads "4.5.1β").
QString serverVersionText(std::uint32_t code);

// A server named on a command line, "HOST" or "HOST:PORT" (port 1 to 65535): into the remote
// settings, an IPv4 address as the address, anything else as the host name. False when malformed.
bool setRemoteTarget(RemoteSettings& remote, const QString& text);

// Asks the user for the password; nullopt when none was given (no terminal, a cancelled box).
using PasswordPrompt = std::function<std::optional<QString>()>;

// --remote HOST[:PORT] --user ID, as seiran and seiran-cli both take them, with the password that
// goes with them: the server text must be well formed, and the user ID and the password given and
// at most 32 bytes each. The password is SEIRAN_PASSWORD when that is set (even to an empty
// text), else what `prompt` returns; the prompt comes only after the server text and the user ID
// have passed. On success the server and the credentials are in `remote` and the result is
// empty; otherwise `remote` is unchanged and the result is the reason, for standard error after
// the program's name (a usage error: nothing is connected).
QString takeRemoteOptions(RemoteSettings& remote, const QString& target, const QString& user,
                          const PasswordPrompt& prompt);

// Runs the login right after the connection is made: sends the credentials, checks the server's
// answer (a refusal closes the connection), reads the server's instrument and status, and either
// finds the same server and instrument as last time ("利用可能です。") or sets the instrument up
// afresh with a download. Afterwards RUN and the hardware menu are enabled as far as the
// instrument can be used. A status block that cannot be read is reported ("セイランの状態を読み
//出せませんでした。"); nothing is then downloaded and the instrument is not offered. True when
// the login left a usable connection to a known instrument.
bool RemoteLogin(AnalyzerState& state);

// Connects to the server named by the remote settings (host name when given, else address) and
// logs in when the connection is up. False when no usable connection resulted, or its
// instrument's status could not be read.
bool ConnectRemote(AnalyzerState& state);

// The state's remote link, made on first use (real time) and attached to the device layer.
link::RemoteLink& remoteLinkOf(AnalyzerState& state);

} // namespace seiran
