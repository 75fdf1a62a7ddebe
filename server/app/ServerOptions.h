#pragma once

#include "Credentials.h"
#include "ServerRuntime.h"

#include <QStringList>

#include <optional>

namespace seiran::server {

// The command line of tobira-server. Credentials never come from it: only from the environment
// or from the file --credentials names.
struct ServerOptions {
    bool headless = false;
    RuntimeOptions runtime;
    QString credentialsFile;
};

struct ParsedServerOptions {
    std::optional<ServerOptions> options;
    QString error;      // for standard error when options is empty and exitCode is not 0
    int exitCode = 0;   // 0 with no options: --help or --version was printed
};

ParsedServerOptions parseServerOptions(const QStringList& arguments);

// The credentials to start with: the file's when --credentials names one, else the environment's.
// nullopt, with the reason in *error, when the file cannot be read or is not a credentials file.
std::optional<ServiceCredentials> startCredentials(const ServerOptions& options, QString* error);

} // namespace seiran::server
