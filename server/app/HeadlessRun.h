#pragma once

namespace seiran::server {

struct ServerOptions;

// Runs the server without a window until the process is told to stop (SIGTERM, SIGINT): the log
// goes to standard output, one line at a time. Returns the exit status: 0 after a stop, 1 when
// the port cannot be had or the credentials cannot be read.
int runHeadless(const ServerOptions& options);

} // namespace seiran::server
