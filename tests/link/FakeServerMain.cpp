// The test device server as a program, for command-line tests of seiran-cli --remote:
//   fake-device-server TYPE USER PASSWORD PORTFILE
// serves a simulated instrument of TYPE on a free loopback port, writes the port number to
// PORTFILE once it listens, and serves until its standard input closes.

#include "FakeServer.h"
#include "RealClock.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: fake-device-server TYPE USER PASSWORD PORTFILE\n");
        return 2;
    }
    seiran::RealClock clock;
    seiran::linktest::FakeServer server(std::atoi(argv[1]), &clock);
    server.setCredentials(QByteArray(argv[2]), QByteArray(argv[3]));
    server.instrument().setRecording(false);
    server.start();
    const QByteArray temporary = QByteArray(argv[4]) + ".part";
    if (FILE* f = std::fopen(temporary.constData(), "w")) {
        std::fprintf(f, "%d\n", server.port());
        std::fclose(f);
        std::rename(temporary.constData(), argv[4]);
    }
    while (std::getchar() != EOF) {
    }
    server.stop();
    return 0;
}
