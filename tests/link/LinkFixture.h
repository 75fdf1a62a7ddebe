#pragma once

// An analyzer state on a manual clock, connected over loopback to a FakeServer that serves a
// simulated instrument.

#include "FakeServer.h"
#include "ManualClock.h"
#include "RecordingFrontEnd.h"
#include "core/AnalyzerState.h"
#include "link/LinkTiming.h"
#include "link/RemoteLink.h"
#include "link/RemoteLogin.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <memory>

namespace seiran::linktest {

// The folder of the test program, where the build put the synthetic configuration files.
inline QString builtConfigurationFolder()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

inline void copyConfigurations(const QString& to)
{
    const QDir from(builtConfigurationFolder());
    for (const QString& name : from.entryList({QStringLiteral("*.ttf")}, QDir::Files))
        QFile::copy(from.filePath(name), QDir(to).filePath(name));
}

inline const QByteArray kUser = "operator";
inline const QByteArray kPassword = "s3cret";

class LinkFixture {
public:
    // realTime: deadlines in real time (for long exchanges such as a capture); otherwise on the
    // manual clock, where a silent server times out after a second of real waiting.
    explicit LinkFixture(int deviceType, bool realTime = false)
        : state(clock, frontEnd, folder.path())
        , server(deviceType, &clock)
    {
        copyConfigurations(folder.path());
        server.setCredentials(kUser, kPassword);
        server.start();
        std::unique_ptr<link::LinkTiming> timing;
        if (!realTime)
            timing = std::make_unique<link::ManualLinkTiming>(clock, 1000);
        state.remoteLink = std::make_unique<link::RemoteLink>(state.device, state.log, std::move(timing));
        remoteLinkOf(state);
        state.device.InterfaceKind = kInterfaceRemote;
        state.remote.ServerAddress = QStringLiteral("127.0.0.1");
        state.remote.port = server.port();
        state.remote.UserID = QString::fromLatin1(kUser);
        state.remote.Password = QString::fromLatin1(kPassword);
        state.seedRandom(3);
    }

    link::RemoteLink& link() { return *state.remoteLink; }
    bool connect() { return link().connectTo(QStringLiteral("127.0.0.1"), server.port(), QStringLiteral("127.0.0.1")); }
    bool logged(const QString& line) const { return state.log.lines().contains(line); }
    // Requests of one command code that reached the server.
    int requestsWithCode(int code) const
    {
        int n = 0;
        for (const QByteArray& r : server.requests())
            if (r.size() >= 12 && (std::uint8_t(r[8]) | (std::uint8_t(r[9]) & 0x0F) << 8) == code)
                ++n;
        return n;
    }

    ManualClock clock;
    RecordingFrontEnd frontEnd;
    QTemporaryDir folder;
    AnalyzerState state;
    FakeServer server;
};

} // namespace seiran::linktest
