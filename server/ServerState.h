#pragma once

#include "DeviceState.h"
#include "UsbTransport.h"

#include <QString>

#include <array>
#include <cstdint>

namespace seiran::server {

// A user ID or password as the server holds it: the text, and the forms a client may send it in
// (the 32-byte login field, zero-padded): code page 932 bytes, as the analyzer's own texts go, and
// UTF-8 bytes. A form is missing when the text has no such form of at most 32 bytes.
class Credential {
public:
    static constexpr int kFieldBytes = 32;
    using Field = std::array<std::uint8_t, kFieldBytes>;

    // False (and nothing changed) when the text fits the 32-byte field in neither form.
    bool set(const QString& text);
    const QString& text() const { return m_text; }
    bool isEmpty() const { return m_text.isEmpty(); }

    // Whether the login field (32 bytes, the text up to the first zero byte) holds this
    // credential. The time taken does not depend on where the bytes differ; an empty credential
    // matches nothing.
    bool matches(const std::uint8_t* field) const;

private:
    QString m_text;
    Field m_cp932{};
    Field m_utf8{};
    bool m_hasCp932 = false;
    bool m_hasUtf8 = false;
};

// The fields of the login field up to its first zero byte, the rest cleared.
Credential::Field loginField(const std::uint8_t* bytes);

// Everything the server keeps in memory (nothing is saved to disk).
struct ServerState {
    Credential UserID;
    Credential Password;
    bool IdAccepted = false;
    bool PasswordAccepted = false;
    QString OwnerAddress;        // empty while the instrument is free; shown in the log and list
    // The connection that logged in and holds the instrument (0 while free): only its requests
    // are served, so other connections from the same address (one NAT, one SSH tunnel, a second
    // analyzer on the owner's machine) are not.
    std::uint64_t OwnerConnection = 0;
    bool InstrumentHeld = false;

    // The server's own instrument, reached through its own copy of the device layer.
    DeviceState device;
    OpenCode openResult = OpenCode::NotFound;
    // The first two words of the last status block (0xE1) read for a client; byte 2 is the
    // firmware level that picks the data phase of reads and the packed pattern form.
    std::array<std::uint8_t, 8> ServerStatusCopy{};

    ServerState() { device.ReportTransferErrors = true; device.UsbPath = kUsbPathDriver; }

    bool credentialsSet() const { return !UserID.isEmpty() && !Password.isEmpty(); }
    void freeInstrument()
    {
        IdAccepted = false;
        PasswordAccepted = false;
        OwnerAddress.clear();
        OwnerConnection = 0;
        InstrumentHeld = false;
    }
};

class ServerLog;

// The security dialog: the text each box shows on opening (one "*" a character of the setting).
QString maskedCredential(const Credential& credential);

// OK in the security dialog. A text of "*" only keeps its setting; any other text, an empty one
// too, becomes the new setting. Logs which setting is still empty, or that both are set. A text
// longer than the login field keeps the old setting and logs why.
void applySecurityTexts(ServerState& state, const QString& userIdText, const QString& passwordText, ServerLog& log);

// Sets both credentials at once (headless start); the same log lines as the dialog. False when a
// text is longer than the login field carries.
bool setCredentials(ServerState& state, const QString& userId, const QString& password, ServerLog& log);

} // namespace seiran::server
