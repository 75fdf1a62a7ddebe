/*
 * Reads the remote command-line options and runs the login sequence over the remote link.
 * RemoteLogin sends the credentials as one 64-byte command, then reads the login result, the
 * server's instrument and the status block. It compares these with what the previous login kept
 * and either reuses the existing set-up or downloads and configures afresh. Every step goes
 * through state.commands and checks InterfaceError afterwards, since a failed exchange sets it and
 * closes the link. ConnectRemote connects through remoteLinkOf, which makes the link on demand and
 * attaches it to the device layer, and then logs in.
 */
#include "link/RemoteLogin.h"

#include "CommandCodes.h"
#include "Cp932Text.h"
#include "DeviceMessages.h"
#include "UsbTransport.h"
#include "core/AnalyzerState.h"
#include "files/SettingsFile.h"
#include "link/RemoteLink.h"
#include "link/RemoteMessages.h"
#include "setup/ConfigurationDownload.h"
#include "setup/HardwareModes.h"
#include "setup/StartUp.h"

#include <algorithm>
#include <array>
#include <cstdlib>

namespace seiran {

namespace {

// These are bits of the login result's second word, checked in order: ID, password, then whether
// another user holds the server.
constexpr std::uint32_t kIdAccepted = 1u << 0;
constexpr std::uint32_t kPasswordAccepted = 1u << 1;
constexpr std::uint32_t kHeldByOther = 1u << 3;
constexpr std::uint32_t kProbeLevelForDownload = 2324;

// The 0xC3 word 1 bits of the server's own open result.
struct ServerOpenFlag {
    std::uint32_t bit;
    OpenCode code;
};
constexpr ServerOpenFlag kServerOpenFlags[] = {
    {1u << 1, OpenCode::DriverUnavailable},
    {1u << 2, OpenCode::NotFound},
    {1u << 3, OpenCode::NotThisProduct},
    {1u << 4, OpenCode::SeveralAttached},
};

// Bytes are packed little-endian: byte i lands at byte firstByte + i of the array, so byte 5 from
// offset 32 goes to word 9, bits 8-15. Input beyond 32 bytes is cut, and the words must start
// zeroed because bytes are OR'ed in.
void putCredential(std::array<std::uint32_t, 16>& words, int firstByte, const QByteArray& bytes)
{
    for (int i = 0; i < std::min<int>(int(bytes.size()), kCredentialBytes); ++i) {
        const int at = firstByte + i;
        words[std::size_t(at / 4)] |= std::uint32_t(std::uint8_t(bytes[i])) << (8 * (at % 4));
    }
}

void sendProbeLevel(AnalyzerState& state, std::uint32_t level)
{
    // The level travels as the first of two words (8 bytes), with the second word zero.
    const std::array<std::uint32_t, 2> words{level, 0};
    state.commands.SendCommand(cmd::kSystemModule, cmd::kProbeLevel, 8, words);
}

// Closes the connection after a refused login.
void refuse(AnalyzerState& state, std::initializer_list<QString> lines)
{
    for (const QString& line : lines)
        state.log.AddMessage(line);
    // disconnect logs the loss and sets InterfaceError; with no link only the lines are logged.
    if (state.remoteLink)
        state.remoteLink->disconnect();
}

void enableControls(AnalyzerState& state)
{
    // The controls need a live interface, a successful download and a module present; if any one
    // is missing, all three are disabled.
    const bool usable = !state.device.InterfaceError && !state.instrument.DownloadFailed && !state.instrument.NoModule;
    state.controls.analyzer.runEnabled = usable;
    state.controls.generatorRunEnabled = usable;
    state.controls.hardwareMenuEnabled = usable;
}

std::uint32_t statusWord(const DeviceState& device, int word)
{
    // Status word n is assembled little-endian from bytes 4n to 4n+3.
    const auto& b = device.DeviceStatus.bytes;
    const std::size_t at = std::size_t(word) * 4;
    return std::uint32_t(b[at]) | std::uint32_t(b[at + 1]) << 8 | std::uint32_t(b[at + 2]) << 16
        | std::uint32_t(b[at + 3]) << 24;
}

// The server's instrument from the 0xC3 answer: false (with the open message) when the server has
// none usable, or names a type outside the family.
bool takeServerInstrument(AnalyzerState& state, const std::array<std::uint32_t, 2>& answer)
{
    // Bit 0 of the second word flags that the server's own open failed.
    if (answer[1] & 1u) {
        // Later matches overwrite earlier ones, so the last listed set bit wins; with none set the
        // code stays NotFound.
        OpenCode code = OpenCode::NotFound;
        for (const ServerOpenFlag& flag : kServerOpenFlags)
            if (answer[1] & flag.bit)
                code = flag.code;
        state.log.AddMessage(openCodeMessage(code));
        state.device.InterfaceError = true;
        return false;
    }
    // Only the low 16 bits name the type, and only 1 to 15 are accepted, so 0 or 16 are reported
    // as not this product.
    const int type = int(answer[0] & 0xFFFFu);
    if (type < 1 || type > 15) {
        state.log.AddMessage(openCodeMessage(OpenCode::NotThisProduct));
        state.device.InterfaceError = true;
        return false;
    }
    state.device.DeviceType = type;
    return true;
}

} // namespace

QByteArray credentialBytes(const QString& text)
{
    // A text with an unencodable character gives an empty array, so putCredential adds no bytes
    // for it.
    return encodeCp932(text).value_or(QByteArray());
}

bool credentialFits(const QString& text)
{
    const std::optional<QByteArray> bytes = encodeCp932(text);
    // This fails both on characters code page 932 lacks and on encodings over 32 bytes; 16
    // double-byte characters make exactly 32 and fit.
    return bytes && bytes->size() <= kCredentialBytes;
}

QString serverVersionText(std::uint32_t code)
{
    QString text = QStringLiteral("%1.%2.%3").arg((code >> 12) & 0xF).arg((code >> 8) & 0xF).arg((code >> 4) & 0xF);
    if ((code & 0xF) == 1)
        text += QStringLiteral("β");
    return text;
}

bool setRemoteTarget(RemoteSettings& remote, const QString& text)
{
    // The last colon splits off the port, so "a:b:80" leaves host "a:b", which the colon check
    // below refuses.
    const qsizetype colon = text.lastIndexOf(QLatin1Char(':'));
    const QString host = (colon < 0 ? text : text.left(colon)).trimmed();
    int port = remote.port;
    if (colon >= 0) {
        bool ok = false;
        // toInt fails on empty or non-numeric text, so "host:" is refused as well as ports outside
        // 1 to 65535.
        port = text.mid(colon + 1).toInt(&ok);
        if (!ok || port < 1 || port > 65535)
            return false;
    }
    if (host.isEmpty() || host.contains(QLatin1Char(':')))
        return false;
    const bool address = host.split(QLatin1Char('.')).size() == 4
        && std::all_of(host.begin(), host.end(), [](QChar c) { return c.isDigit() || c == QLatin1Char('.'); });
    remote.ServerHost = address ? QString() : host;
    remote.ServerAddress = address ? host : QString();
    remote.port = port;
    return true;
}

QString takeRemoteOptions(RemoteSettings& remote, const QString& target, const QString& user,
                          const PasswordPrompt& prompt)
{
    // Work is done on a copy, committed only at the end.
    RemoteSettings taken = remote;
    if (!setRemoteTarget(taken, target))
        return QStringLiteral("--remote takes HOST or HOST:PORT (port 1 to 65535), not '%1'").arg(target);
    if (user.isEmpty() || !credentialFits(user))
        return QStringLiteral("--remote needs --user ID (at most 32 bytes)");
    std::optional<QString> password;
    if (const char* set = std::getenv("SEIRAN_PASSWORD"))
        password = QString::fromLocal8Bit(set);
    else if (prompt)
        password = prompt();
    if (!password || password->isEmpty() || !credentialFits(*password))
        return QStringLiteral("give the password in SEIRAN_PASSWORD or at the prompt (at most 32 bytes)");
    taken.UserID = user;
    taken.Password = *password;
    remote = taken;
    return {};
}

bool RemoteLogin(AnalyzerState& state)
{
    DeviceState& device = state.device;
    RemoteSettings& remote = state.remote;
    // A failed exchange drops the connection and sets InterfaceError, so this is checked after
    // each step.
    const auto linkDown = [&] { return device.InterfaceError; };

    std::array<std::uint32_t, 16> credentials{};
    // The password fills bytes 0-31 and the user ID bytes 32-63 of the 64-byte block.
    putCredential(credentials, 0, credentialBytes(remote.Password));
    putCredential(credentials, 32, credentialBytes(remote.UserID));
    state.commands.SendCommand(cmd::kSystemModule, cmd::kRemoteLogin, 64, credentials);
    if (linkDown())
        return false; // the exchange has said why

    // The previous login's values are captured before this login's reads overwrite them, for the
    // same-server check below.
    const std::uint32_t keptVersion = remote.lastServerVersion;
    const std::uint32_t keptInstrument = remote.lastServerInstrument;
    const std::uint32_t keptStatus0 = statusWord(device, 0);
    const std::uint32_t keptStatus1 = statusWord(device, 1);

    std::array<std::uint32_t, 2> result{};
    // A read can fail without dropping the link, as with a wrong-length answer, so the failure
    // count catches that case.
    const std::uint32_t failuresBefore = state.commands.failureCount();
    state.commands.ReceiveData(cmd::kSystemModule, cmd::kRemoteLoginResult, 8, result);
    if (linkDown() || state.commands.failureCount() != failuresBefore) {
        // No login answer: nothing to check it against.
        if (!linkDown())
            refuse(state, {});
        return false;
    }
    // The version is stored even when it is refused.
    remote.lastServerVersion = result[0];
    if (result[0] != link::kServerVersion) {
        refuse(state, {link::msg::kVersionMismatch, link::msg::serverVersionIs(serverVersionText(result[0]))});
        return false;
    }
    if (!(result[1] & kIdAccepted)) {
        refuse(state, {link::msg::kUserIdRefused});
        return false;
    }
    if (!(result[1] & kPasswordAccepted)) {
        refuse(state, {link::msg::kPasswordRefused});
        return false;
    }
    if (result[1] & kHeldByOther) {
        refuse(state, {link::msg::kServerInUse});
        return false;
    }

    std::array<std::uint32_t, 2> instrument{};
    state.commands.ReceiveData(cmd::kSystemModule, cmd::kRemoteInstrument, 8, instrument);
    if (linkDown())
        return false;
    // This is kept even when the instrument is rejected, so the next login compares against it.
    remote.lastServerInstrument = instrument[0];
    // Rejection sets InterfaceError without closing the socket, and the controls are disabled to
    // match.
    if (!takeServerInstrument(state, instrument)) {
        enableControls(state);
        return false;
    }
    if (!ReadStatusBlock(state)) {
        if (linkDown())
            return false;
        // Without the status block the firmware level and the transfer mode of the server's
        // instrument are unknown, and with them the download format and the read path: nothing
        // is downloaded or configured, the instrument is not offered for captures, and the next
        // login sets it up afresh.
        remote.lastServerVersion = 0;
        remote.lastServerInstrument = 0;
        state.instrument.LoadedMode.clear();
        state.instrument.DownloadFailed = true;
        enableControls(state);
        return false;
    }

    // All four values must match. The version is already known equal here, so the instrument word
    // and both status words decide. On a match nothing is downloaded and only the hardware menu is
    // enabled; RUN keeps its earlier state.
    if (result[0] == keptVersion && instrument[0] == keptInstrument && statusWord(device, 0) == keptStatus0
        && statusWord(device, 1) == keptStatus1) {
        state.log.AddMessage(link::msg::kSameServer);
        state.controls.hardwareMenuEnabled = true;
        return true;
    }

    InstrumentState& inst = state.instrument;
    // The mode is reset to the type's start mode and LoadedMode is cleared, so the download starts
    // from nothing.
    inst.HardwareMode = startMode(device.DeviceType);
    inst.LoadedMode.clear();
    if (!device.InterfaceError) {
        // Type 11 gets the fixed probe level before the download and the chosen input level after
        // it, with 1056 when the chosen level maps to 0. The sent value then records what was
        // applied.
        if (device.DeviceType == 11)
            sendProbeLevel(state, kProbeLevelForDownload);
        DownloadConfiguration(state);
        if (device.DeviceType == 11) {
            const std::uint32_t level = inputLevelValue(inst.settings.InputLevel.chosen);
            sendProbeLevel(state, level != 0 ? level : 1056);
            inst.settings.InputLevel.sent = inst.settings.InputLevel.chosen;
        }
        // Settings are loaded and the instrument configured only after a successful download.
        if (!inst.DownloadFailed) {
            LoadSettings(state);
            ConfigureInstrument(state);
        }
    }
    enableControls(state);
    return !device.InterfaceError;
}

bool ConnectRemote(AnalyzerState& state)
{
    RemoteSettings& remote = state.remote;
    link::RemoteLink& linkRef = remoteLinkOf(state);
    // The host name wins when it is set, and the same text names the server in the log.
    const bool byHost = !remote.ServerHost.isEmpty();
    const QString shown = byHost ? remote.ServerHost : remote.ServerAddress;
    if (!linkRef.connectTo(byHost ? remote.ServerHost : remote.ServerAddress, remote.port, shown))
        return false;
    // Both are checked again after a successful login, and a false result from any of them makes
    // the connect fail.
    return RemoteLogin(state) && linkRef.isConnected() && !state.device.InterfaceError;
}

link::RemoteLink& remoteLinkOf(AnalyzerState& state)
{
    // The link is made in real time on first use. Each call re-attaches it to the command layer.
    if (!state.remoteLink)
        state.remoteLink = std::make_unique<link::RemoteLink>(state.device, state.log);
    state.commands.setRemoteExchange(state.remoteLink.get());
    return *state.remoteLink;
}

} // namespace seiran
