#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace seiran::server {

// The user ID and password of a server run without a window, from the environment or a file,
// never from the command line (where every user of the machine can read them).
struct ServiceCredentials {
    std::optional<QString> userId;
    std::optional<QString> password;
};

inline constexpr const char* kUserIdVariable = "TOBIRA_USER_ID";
inline constexpr const char* kPasswordVariable = "TOBIRA_PASSWORD";
// A credentials file is small; anything longer is not one.
inline constexpr int kMaxCredentialsFileBytes = 4096;

// Reads a credentials file: UTF-8 lines "TOBIRA_USER_ID=..." and "TOBIRA_PASSWORD=..." (the
// form a service manager's environment file takes), blank lines and lines starting with "#"
// ignored, LF or CR LF line ends. The value is everything after the first "=". nullopt, with
// the reason in *error, for a file too long, not UTF-8, or with a line of any other form.
std::optional<ServiceCredentials> parseCredentialsFile(QByteArrayView bytes, QString* error = nullptr);

// The two variables of the environment (unset ones stay nullopt).
ServiceCredentials credentialsFromEnvironment();

} // namespace seiran::server
