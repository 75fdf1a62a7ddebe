// The server over loopback, spoken to by a raw client: requests split, merged, truncated, too long
// or too short, of the wrong format, floods of answers nobody reads, and many connections; after
// each the owner's requests must still be served.

#include "ServerHarness.h"
#include "ServerMessages.h"

#include <QHostInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

using namespace seiran::server;
using namespace seiran::server::test;

namespace {

ServerLimits testLimits()
{
    ServerLimits limits;
    limits.requestDeadlineMs = 400;
    limits.maxConnections = 32;
    limits.maxUnauthenticated = 28;
    limits.maxUnauthenticatedPerAddress = 24;
    limits.loginPolicy.freeFailures = 2;
    limits.loginPolicy.firstDelayMs = 100;
    limits.loginPolicy.maxDelayMs = 400;
    return limits;
}

// A logged-in owner that checks the server still serves it.
class Owner {
public:
    explicit Owner(ServerThread& server) : m_client(server.port())
    {
        const auto login = m_client.exchange(loginRequest(++m_sequence, "user", "secret"));
        EXPECT_TRUE(login.has_value());
    }

    // One status read and one command, each answered with its own sequence number.
    bool stillServed()
    {
        const std::uint32_t s1 = ++m_sequence;
        const auto status = m_client.exchange(readRequest(s1, 0, 0xC3, 8));
        if (!status || status->size() != 16 || wordAt(*status, 4) != s1 || (wordAt(*status, 8) & 0xFFFF) != 11)
            return false;
        const std::uint32_t s2 = ++m_sequence;
        const auto command = m_client.exchange(commandRequest(s2, 8, 0x44, Bytes(8, 0)));
        return command && command->size() == 8 && wordAt(*command, 4) == s2;
    }

    RawClient& client() { return m_client; }
    std::uint32_t nextSequence() { return ++m_sequence; }

private:
    RawClient m_client;
    std::uint32_t m_sequence = 0;
};

TEST(ServerSocket, SplitRequestIsAssembledAndMergedRequestsAreServedInOrder)
{
    ServerThread server(11, testLimits());
    Owner owner(server);
    ASSERT_EQ(server.ownerAddress(), QStringLiteral("127.0.0.1"));

    // One request in three pieces, one byte alone among them.
    const Bytes request = readRequest(500, 0, 0xC2, 8);
    for (const auto& [from, to] : {std::pair{0, 3}, std::pair{3, 4}, std::pair{4, 20}}) {
        ASSERT_TRUE(owner.client().send(Bytes(request.begin() + from, request.begin() + to)));
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    const auto split = owner.client().answer();
    ASSERT_TRUE(split);
    EXPECT_EQ(wordAt(*split, 4), 500u);

    // Three requests in one write: three answers, in order, and a fourth cut across the writes.
    Bytes merged;
    for (std::uint32_t s : {601u, 602u, 603u}) {
        const Bytes r = s == 602u ? commandRequest(s, 1, 0x21, Bytes(8, 0)) : readRequest(s, 0, 0xC3, 8);
        merged.insert(merged.end(), r.begin(), r.end());
    }
    const Bytes fourth = readRequest(604, 0, 0xC2, 8);
    merged.insert(merged.end(), fourth.begin(), fourth.begin() + 7);
    ASSERT_TRUE(owner.client().send(merged));
    ASSERT_TRUE(owner.client().send(Bytes(fourth.begin() + 7, fourth.end())));
    for (std::uint32_t s : {601u, 602u, 603u, 604u}) {
        const auto a = owner.client().answer();
        ASSERT_TRUE(a) << s;
        EXPECT_EQ(wordAt(*a, 4), s);
    }
    EXPECT_TRUE(owner.stillServed());
}

struct HostileCase {
    const char* name;
    Bytes bytes;
    bool closes;        // the server closes the hostile connection
    bool answered;      // the hostile client gets an answer
};

Bytes withFirstWord(Bytes bytes, std::uint32_t word)
{
    putWord(bytes, 0, word);
    return bytes;
}

TEST(ServerSocket, HostileRequestsCloseOnlyTheirOwnConnection)
{
    ServerThread server(11, testLimits());
    Owner owner(server);
    const Bytes c2 = readRequest(1, 0, 0xC2, 8);
    const HostileCase cases[] = {
        {"zero length", withFirstWord(Bytes(20, 0), 0x04500000u), true, false},
        {"length below the header", withFirstWord(Bytes(20, 0), 0x04500010u), true, false},
        {"oversize", withFirstWord(commandRequest(1, 0, 0xF7, Bytes(1024)), 0x04500415u), true, false},
        {"oversize 64K", withFirstWord(Bytes(64, 0xAB), 0x0450FFFFu), true, false},
        {"wrong tag", withFirstWord(c2, 0x04600014u), true, false},
        {"not the format at all", {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '1', '\r', '\n'}, true, false},
        {"read beyond 4096 bytes", readRequest(1, 1, 0x33, 8192), true, false},
        {"garbage after a good request", [&] { Bytes b = c2; b.insert(b.end(), {1, 2, 3, 4}); return b; }(), true, true},
        {"truncated, then silence", Bytes(c2.begin(), c2.begin() + 12), true, false},
        {"unknown command from a stranger", commandRequest(1, 3, 0x7E, Bytes(8, 0)), false, false},
        {"instrument read from a stranger", readRequest(1, 1, 0x33, 2048), false, false},
        {"login result from a stranger", c2, false, true},
    };
    for (const HostileCase& c : cases) {
        // From another address: on loopback every client of 127.0.0.1 would be the owner.
        RawClient hostile;
        hostile.connectTo(server.port(), "127.0.0.2");
        ASSERT_TRUE(hostile.isOpen()) << c.name;
        ASSERT_TRUE(hostile.send(c.bytes)) << c.name;
        if (c.answered) {
            EXPECT_TRUE(hostile.answer(2000).has_value()) << c.name;
        }
        if (c.closes) {
            EXPECT_TRUE(hostile.closedByServer(5000)) << c.name;
        } else {
            EXPECT_FALSE(hostile.answer(300).has_value()) << c.name;
        }
        EXPECT_TRUE(owner.stillServed()) << c.name;
    }
    // The owner's own unknown command is relayed and answered.
    const std::uint32_t s = owner.nextSequence();
    const auto unknown = owner.client().exchange(commandRequest(s, 3, 0x7E, Bytes(8, 0)));
    ASSERT_TRUE(unknown);
    EXPECT_EQ(wordAt(*unknown, 4), s);
    EXPECT_GE(server.log().countContaining(msg::kInvalidRequest), 8);
    EXPECT_GE(server.log().countContaining(msg::kRequestTimeout), 1);
}

TEST(ServerSocket, ClientThatNeverReadsItsAnswersIsCutOffAndOthersGoOn)
{
    ServerThread server(11, testLimits());
    Owner owner(server);
    RawClient flooder(server.port());
    // Each answer is 4104 bytes: a megabyte of answers a round.
    Bytes flood;
    for (int i = 0; i < 256; ++i) {
        const Bytes r = readRequest(std::uint32_t(i), 0, 0xC2, 4096);
        flood.insert(flood.end(), r.begin(), r.end());
    }
    std::thread writer([&] {
        // Until the server cuts it off (a send fails) or far more than any buffer holds.
        for (int round = 0; round < 200 && flooder.send(flood); ++round) {
        }
    });
    EXPECT_TRUE(owner.stillServed());
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_TRUE(owner.stillServed());
    // The flooder reads nothing until the server has given up on it.
    for (int i = 0; i < 500 && server.log().countContaining(msg::kAnswerBacklog) == 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(server.log().countContaining(msg::kAnswerBacklog), 1);
    EXPECT_TRUE(flooder.closedByServer(10000));
    writer.join();
    EXPECT_TRUE(owner.stillServed());
}

TEST(ServerSocket, ManyConnectionsOpenedAndDroppedLeaveTheOwnerServed)
{
    ServerThread server(11, testLimits());
    Owner owner(server);
    // Connections come and go faster than the server logs them; the count stays bounded.
    // 1000 keep the suite short on a busy machine; SEIRAN_SERVER_TEST_CONNECTIONS=10000 runs more.
    const int kConnections = qEnvironmentVariableIsSet("SEIRAN_SERVER_TEST_CONNECTIONS")
        ? qEnvironmentVariableIntValue("SEIRAN_SERVER_TEST_CONNECTIONS")
        : 1000;
    for (int i = 0; i < kConnections; ++i) {
        RawClient c(server.port());
        ASSERT_TRUE(c.isOpen()) << i;
        if (i % 3 == 0)
            c.send(Bytes{0x14, 0x00}); // half a first word, then gone
        if (i % 250 == 0) {
            EXPECT_TRUE(owner.stillServed()) << i;
        }
    }
    EXPECT_TRUE(owner.stillServed());
    EXPECT_EQ(server.ownerAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_LE(server.connectionCount(), testLimits().maxConnections);
}

// Strangers that never log in but keep asking for the login result (which anyone may) fill
// every place, from the owner's address or from other machines; the owner already in stays
// served, and a user who connects now still gets a place, logs in and is served.
TEST(ServerSocket, BusyStrangersCannotLockALoginOut)
{
    struct Case {
        const char* name;
        std::vector<const char*> sources; // the strangers' addresses, in turn
    };
    const Case cases[] = {
        {"all from the owner's address", {"127.0.0.1"}},
        {"from four other machines", {"127.0.0.2", "127.0.0.3", "127.0.0.4", "127.0.0.5"}},
    };
    const ServerLimits limits; // as the server runs: 64 places
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ServerThread server(11, limits);
        Owner owner(server);
        std::vector<std::unique_ptr<RawClient>> strangers;
        for (int i = 0; i < 64; ++i) {
            strangers.push_back(std::make_unique<RawClient>());
            ASSERT_TRUE(strangers.back()->connectTo(server.port(), c.sources[std::size_t(i) % c.sources.size()]));
            strangers.back()->exchange(readRequest(std::uint32_t(i), 0, 0xC2, 8), 2000);
        }
        EXPECT_TRUE(owner.stillServed());
        // Every stranger still open keeps busy, as the 4 s polling of a login result would.
        int busy = 0;
        for (auto& stranger : strangers)
            busy += stranger->exchange(readRequest(99, 0, 0xC2, 8), 2000).has_value() ? 1 : 0;
        EXPECT_GT(busy, 0);
        EXPECT_LE(server.connectionCount(), limits.maxConnections);

        // A new analyzer: a place at once, its login taken, its requests served.
        Owner newcomer(server);
        EXPECT_TRUE(newcomer.stillServed());
        EXPECT_FALSE(owner.client().exchange(readRequest(owner.nextSequence(), 0, 0xC3, 8), 300))
            << "the one taken over is still served";
        for (auto& stranger : strangers)
            stranger->exchange(readRequest(100, 0, 0xC2, 8), 2000);
        EXPECT_TRUE(newcomer.stillServed()) << "the owner was closed for a stranger";
        EXPECT_GE(server.log().countContaining(msg::kTooManyConnections), 1);
    }
}

// Two connections from one machine (two analyzers, or two clients behind one NAT or tunnel).
TEST(ServerSocket, OnlyTheConnectionThatLoggedInIsServedNotItsAddress)
{
    ServerThread server(11, testLimits());
    Owner first(server);
    RawClient second(server.port());
    // Not logged in: the login result only; no instrument request is answered, none relayed.
    EXPECT_TRUE(second.exchange(readRequest(1, 0, 0xC2, 8)));
    EXPECT_FALSE(second.exchange(readRequest(2, 0, 0xC3, 8), 300));
    EXPECT_FALSE(second.exchange(commandRequest(3, 0, 0xE0), 300));
    EXPECT_TRUE(first.stillServed());

    // Its own login takes over; the first is left unanswered.
    ASSERT_TRUE(second.exchange(loginRequest(4, "user", "secret")));
    const auto info = second.exchange(readRequest(5, 0, 0xC3, 8));
    ASSERT_TRUE(info);
    EXPECT_EQ(wordAt(*info, 4), 5u);
    EXPECT_FALSE(first.client().exchange(readRequest(first.nextSequence(), 0, 0xC3, 8), 300));

    // The one taken over leaving does not free the instrument of the one that holds it.
    first.client().close();
    for (int i = 0; i < 100 && server.connectionCount() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    server.run([](ServerRuntime& runtime) { runtime.server()->refreshClients(); });
    EXPECT_EQ(server.ownerAddress(), QStringLiteral("127.0.0.1"));
    EXPECT_TRUE(second.exchange(readRequest(6, 0, 0xC3, 8)));
}

TEST(ServerSocket, OneMachineCannotTakeEveryPlace)
{
    const ServerLimits limits = testLimits();
    ServerThread server(11, limits);
    std::vector<std::unique_ptr<RawClient>> crowd;
    for (int i = 0; i < limits.maxConnections; ++i) {
        crowd.push_back(std::make_unique<RawClient>());
        crowd.back()->connectTo(server.port(), "127.0.0.3");
    }
    // Another machine still gets in at once and is served.
    RawClient other;
    ASSERT_TRUE(other.connectTo(server.port(), "127.0.0.4"));
    const auto login = other.exchange(loginRequest(1, "user", "secret"));
    ASSERT_TRUE(login);
    EXPECT_EQ(server.ownerAddress(), QStringLiteral("127.0.0.4"));
    const auto info = other.exchange(readRequest(2, 0, 0xC3, 8));
    ASSERT_TRUE(info);
    EXPECT_EQ(wordAt(*info, 4), 2u);
    int fromCrowd = 0;
    server.run([&](ServerRuntime& runtime) { fromCrowd = runtime.server()->connectionCount() - 1; });
    EXPECT_LE(fromCrowd, limits.maxUnauthenticatedPerAddress);
}

TEST(ServerSocket, RepeatedFailedLoginsAreSlowedButTheRightOneStillGetsIn)
{
    ServerThread server(11, testLimits());
    RawClient client(server.port());
    std::uint32_t s = 0;
    for (int i = 0; i < 5; ++i) {
        const auto a = client.exchange(loginRequest(++s, "user", "wrong" + std::to_string(i)), 5000);
        ASSERT_TRUE(a) << i;
        EXPECT_EQ(wordAt(*a, 4), s);
    }
    EXPECT_EQ(server.log().countContaining(msg::kLoginDelayed), 1);
    ASSERT_TRUE(client.exchange(loginRequest(++s, "user", "secret"), 5000));
    const auto flags = client.exchange(readRequest(++s, 0, 0xC2, 8));
    ASSERT_TRUE(flags);
    EXPECT_EQ(wordAt(*flags, 12), 7u);
    // No line of the log shows a password, right or wrong.
    for (const QString& line : server.log().lines()) {
        EXPECT_FALSE(line.contains(QStringLiteral("secret"))) << line.toStdString();
        EXPECT_FALSE(line.contains(QStringLiteral("wrong"))) << line.toStdString();
    }
}

// Fifteen connections from the user's own address keep guessing; the user's right login is
// answered within the client's time-out (scaled to the test's shorter pauses) during the attack
// and after it, not after every guesser's turn.
TEST(ServerSocket, GuessersBehindTheSameAddressDoNotKeepTheRightLoginOut)
{
    const ServerLimits limits = testLimits();
    ServerThread server(11, limits);
    std::atomic<bool> stop = false;
    std::vector<std::thread> guessers;
    for (int g = 0; g < 15; ++g)
        guessers.emplace_back([&, g] {
            RawClient guesser(server.port());
            for (std::uint32_t s = 1; !stop && guesser.isOpen(); ++s)
                if (!guesser.exchange(loginRequest(s, "user", "guess" + std::to_string(g)), 10000))
                    break;
        });
    // A deadline a few ceilings long; waiting one turn behind each guesser would take 15.
    const int deadlineMs = 6 * limits.loginPolicy.maxDelayMs;
    for (int attempt = 0; attempt < 3; ++attempt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(3 * limits.loginPolicy.maxDelayMs));
        RawClient user(server.port());
        EXPECT_TRUE(user.exchange(loginRequest(1, "user", "secret"), deadlineMs)) << attempt;
    }
    EXPECT_GE(server.log().countContaining(msg::kLoginDelayed), 1);
    stop = true;
    for (std::thread& t : guessers)
        t.join();
    RawClient user(server.port());
    ASSERT_TRUE(user.exchange(loginRequest(1, "user", "secret"), deadlineMs));
    const auto flags = user.exchange(readRequest(2, 0, 0xC2, 8));
    ASSERT_TRUE(flags);
    EXPECT_EQ(wordAt(*flags, 12), 7u);
}

TEST(ServerSocket, OwnerGoneFreesTheInstrumentAndLogsEachConnection)
{
    ServerThread server(11, testLimits());
    {
        Owner owner(server);
        EXPECT_TRUE(owner.stillServed());
    }
    // The disconnect is seen; the refresh it posts frees the instrument.
    for (int i = 0; i < 100 && !server.ownerAddress().isEmpty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(server.ownerAddress(), QString());
    // The host name follows the address once the name service has answered.
    const QRegularExpression connected(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{1,2}:\\d{2}:\\d{2}　接続　IPアドレス=127\\.0\\.0\\.1(　マシン名=\\S+)?$"));
    const QRegularExpression gone(QStringLiteral("^\\d{4}/\\d{2}/\\d{2} \\d{1,2}:\\d{2}:\\d{2}　切断　IPアドレス=127\\.0\\.0\\.1(　マシン名=\\S+)?$"));
    const QStringList lines = server.log().lines();
    EXPECT_EQ(lines.filter(connected).size(), 1) << lines.join(u'\n').toStdString();
    EXPECT_EQ(lines.filter(gone).size(), 1) << lines.join(u'\n').toStdString();
}

// The log lines and the client list name the client's machine as the name service knows it; the
// lookup runs beside the requests, which are answered meanwhile.
TEST(ServerSocket, LogAndClientListNameTheClientsMachine)
{
    const QHostInfo reverse = QHostInfo::fromName(QStringLiteral("127.0.0.1"));
    const QString name = reverse.hostName();
    if (reverse.error() != QHostInfo::NoError || name.isEmpty() || name == QStringLiteral("127.0.0.1"))
        GTEST_SKIP() << "the name service gives 127.0.0.1 no name here";
    ServerThread server(11, testLimits());
    const QString listed = QStringLiteral("IPアドレス=127.0.0.1　マシン名=") + name;
    RawClient first(server.port());
    ASSERT_TRUE(first.exchange(readRequest(1, 0, 0xC2, 8)));
    QStringList list;
    for (int i = 0; i < 250 && !list.contains(listed); ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        server.run([&](ServerRuntime& runtime) { list = runtime.server()->clientList(); });
    }
    EXPECT_EQ(list, QStringList{listed});

    RawClient second(server.port());
    ASSERT_TRUE(second.exchange(readRequest(2, 0, 0xC2, 8)));
    second.close();
    for (int i = 0; i < 100 && server.connectionCount() > 1; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const QString host = QStringLiteral("IPアドレス=127.0.0.1　マシン名=") + name;
    EXPECT_EQ(server.log().countContaining(QStringLiteral("　接続　") + host), 1) << server.log().lines().join(u'\n').toStdString();
    EXPECT_EQ(server.log().countContaining(QStringLiteral("　切断　") + host), 1) << server.log().lines().join(u'\n').toStdString();
}

} // namespace
