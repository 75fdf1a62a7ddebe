#pragma once

#include <QString>

namespace seiran::server {

// Where the server's connection log goes: the window's log pane, standard output in headless
// use, a recorder in tests. Lines arrive on the server's thread, one at a time.
class ServerLog {
public:
    virtual ~ServerLog() = default;
    virtual void addLine(const QString& line) = 0;
};

// The date and time prefix of connection lines ("2026/12/11 14:05:09").
QString logTimeStamp();

} // namespace seiran::server
