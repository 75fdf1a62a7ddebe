/*
 * Holds the credentials and turns settings from the dialog or the command line into them. Each
 * credential keeps its text next to its code page 932 and UTF-8 login-field forms. Credential::set
 * builds both forms and commits only when at least one fits; matches compares an incoming login
 * field against both forms.
 */
#include "ServerState.h"

#include "Cp932Text.h"
#include "ServerLog.h"
#include "ServerMessages.h"

#include <algorithm>

namespace seiran::server {

namespace {

bool fillField(const QByteArray& bytes, Credential::Field& field)
{
    // A zero byte would end the text in the login field, so a form holding one could never be
    // sent.
    if (bytes.size() > Credential::kFieldBytes || bytes.contains('\0'))
        return false;
    field.fill(0);
    std::copy(bytes.begin(), bytes.end(), field.begin());
    return true;
}

bool onlyStars(const QString& text)
{
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), [](QChar c) { return c == u'*'; });
}

// Constant-time equality of two fields: every byte is looked at whatever the others hold.
bool sameField(const Credential::Field& a, const Credential::Field& b)
{
    // Every byte's XOR is OR-ed in, with no early exit at the first difference.
    std::uint8_t difference = 0;
    for (int i = 0; i < Credential::kFieldBytes; ++i)
        difference |= std::uint8_t(a[std::size_t(i)] ^ b[std::size_t(i)]);
    return difference == 0;
}

void logCompletion(const ServerState& state, ServerLog& log)
{
    // Only one line is logged: an empty user ID is reported before an empty password.
    if (state.UserID.isEmpty())
        log.addLine(msg::kUserIdEmpty);
    else if (state.Password.isEmpty())
        log.addLine(msg::kPasswordEmpty);
    else
        log.addLine(msg::kCredentialsSet);
}

} // namespace

bool Credential::set(const QString& text)
{
    Field cp932{};
    Field utf8{};
    const std::optional<QByteArray> encoded = encodeCp932(text);
    const bool hasCp932 = encoded && fillField(*encoded, cp932);
    const bool hasUtf8 = fillField(text.toUtf8(), utf8);
    // Both forms are built in locals first, so a text that fits neither form leaves the credential
    // untouched.
    if (!hasCp932 && !hasUtf8)
        return false;
    m_text = text;
    m_cp932 = cp932;
    m_utf8 = utf8;
    m_hasCp932 = hasCp932;
    m_hasUtf8 = hasUtf8;
    return true;
}

Credential::Field loginField(const std::uint8_t* bytes)
{
    Credential::Field field{};
    // Reads at most 32 bytes and stops at the first zero.
    for (int i = 0; i < Credential::kFieldBytes && bytes[i] != 0; ++i)
        field[std::size_t(i)] = bytes[i];
    return field;
}

bool Credential::matches(const std::uint8_t* bytes) const
{
    const Field field = loginField(bytes);
    // Both forms are compared every time, so the time does not tell which form came close.
    const bool cp932 = sameField(field, m_cp932) && m_hasCp932;
    const bool utf8 = sameField(field, m_utf8) && m_hasUtf8;
    // A form that did not fit is never matched, whatever its field holds.
    return !m_text.isEmpty() && (cp932 || utf8);
}

QString maskedCredential(const Credential& credential)
{
    // One star for each UTF-16 unit of the text.
    return QString(credential.text().size(), u'*');
}

void applySecurityTexts(ServerState& state, const QString& userIdText, const QString& passwordText, ServerLog& log)
{
    bool fits = true;
    if (!onlyStars(userIdText))
        fits = state.UserID.set(userIdText) && fits;
    // The set call comes before "&& fits", so a user ID that did not fit does not stop the
    // password from being applied.
    if (!onlyStars(passwordText))
        fits = state.Password.set(passwordText) && fits;
    if (!fits)
        log.addLine(msg::kCredentialTooLong);
    logCompletion(state, log);
}

bool setCredentials(ServerState& state, const QString& userId, const QString& password, ServerLog& log)
{
    Credential id;
    Credential pw;
    // Both are built in temporaries, so a failure changes neither setting.
    if (!id.set(userId) || !pw.set(password)) {
        log.addLine(msg::kCredentialTooLong);
        return false;
    }
    state.UserID = id;
    state.Password = pw;
    logCompletion(state, log);
    return true;
}

} // namespace seiran::server
