// The test device server as a program, for command-line tests of seiran-cli --remote:
//   fake-device-server TYPE USER PASSWORD PORTFILE [status-unread]
// serves a simulated instrument of TYPE on a free loopback port, writes the port number to
// PORTFILE once it listens, and serves until its standard input closes. With status-unread the
// first status block read is answered with the wrong length, as a broken relay would.

#include "FakeServer.h"
#include "CommandCodes.h"
#include "RealClock.h"

#include <QByteArray>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

int main(int argc, char* argv[])
{
    const bool statusUnread = argc == 6 && std::strcmp(argv[5], "status-unread") == 0;
    if (argc != 5 && !statusUnread) {
        std::fprintf(stderr, "usage: fake-device-server TYPE USER PASSWORD PORTFILE [status-unread]\n");
        return 2;
    }
    seiran::RealClock clock;
    seiran::linktest::FakeServer server(std::atoi(argv[1]), &clock);
    server.setCredentials(QByteArray(argv[2]), QByteArray(argv[3]));
    server.instrument().setRecording(false);
    if (statusUnread) {
        auto statusReads = std::make_shared<int>(0);
        server.setHook([statusReads](const seiran::linktest::FakeRequest& r, QByteArray& answer) {
            if (r.code == seiran::cmd::kStatusBlock && (*statusReads)++ == 0) {
                answer.append(QByteArray(4, '\x5A'));
                const auto length = std::uint32_t(0x04500000u + std::uint32_t(answer.size()));
                for (int b = 0; b < 4; ++b)
                    answer[b] = char(std::uint8_t(length >> (8 * b)));
            }
            return seiran::linktest::FakeAction::Answer;
        });
    }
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
