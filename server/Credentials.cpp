/*
 * Reads the windowless server's user ID and password, either from a small UTF-8 file of NAME=value
 * lines or from the process environment. parseCredentialsFile rejects the whole file at its first
 * unrecognised line rather than skipping that line, so a mistyped name cannot quietly leave a
 * value unset. credentialsFromEnvironment never fails and leaves unset variables as nullopt.
 */
#include "Credentials.h"

#include <QStringDecoder>
#include <QStringList>

#include <cstdlib>

namespace seiran::server {

std::optional<ServiceCredentials> parseCredentialsFile(QByteArrayView bytes, QString* error)
{
    // Every refusal passes through here, so a failed parse always fills *error when a pointer is
    // given.
    const auto fail = [error](const QString& why) -> std::optional<ServiceCredentials> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (bytes.size() > kMaxCredentialsFileBytes)
        return fail(QStringLiteral("the file is longer than %1 bytes").arg(kMaxCredentialsFileBytes));
    // A decoder is used instead of QString::fromUtf8 so that invalid bytes are detected rather
    // than replaced.
    QStringDecoder decoder(QStringDecoder::Utf8);
    const QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return fail(QStringLiteral("the file is not UTF-8 text"));

    ServiceCredentials credentials;
    const QStringList lines = text.split(u'\n');
    for (int i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Blank and comment lines are judged after trimming, so an indented "#" also marks a
        // comment.
        if (line.trimmed().isEmpty() || line.trimmed().startsWith(u'#'))
            continue;
        const qsizetype equals = line.indexOf(u'=');
        // Only the name is trimmed; the value keeps its spaces. A later duplicate line overwrites
        // an earlier one. A line without "=" or starting with "=" has an empty name and fails,
        // with a 1-based line number.
        const QString name = equals < 0 ? QString() : line.left(equals).trimmed();
        const QString value = line.mid(equals + 1);
        if (name == QLatin1String(kUserIdVariable))
            credentials.userId = value;
        else if (name == QLatin1String(kPasswordVariable))
            credentials.password = value;
        else
            return fail(QStringLiteral("line %1 is not %2=... or %3=...")
                            .arg(i + 1)
                            .arg(QLatin1String(kUserIdVariable), QLatin1String(kPasswordVariable)));
    }
    return credentials;
}

ServiceCredentials credentialsFromEnvironment()
{
    ServiceCredentials credentials;
    if (const char* id = std::getenv(kUserIdVariable))
        credentials.userId = QString::fromLocal8Bit(id);
    if (const char* password = std::getenv(kPasswordVariable))
        credentials.password = QString::fromLocal8Bit(password);
    return credentials;
}

} // namespace seiran::server
