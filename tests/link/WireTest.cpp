// The wire format on byte buffers: requests as built, answers as the reader takes them apart.

#include "MessageLog.h"
#include "link/RemoteLogin.h"
#include "link/RemoteWire.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <vector>

using namespace seiran;
using namespace seiran::link;

namespace {

// Builds one answer: a first word of tag << 20 | length, then the sequence, then payload bytes i *
// 7 + 1 so each position can be checked. The length defaults to 8 + payload, the header included;
// for example answer(6, 2048) announces 2056. Passing length lets a test announce a length other
// than the bytes given.
std::vector<std::uint8_t> answer(std::uint32_t sequence, int payload, std::uint32_t tag = kFormatTag, int length = -1)
{
    std::vector<std::uint8_t> out(std::size_t(8 + payload));
    putWord(out.data(), tag << 20 | std::uint32_t(length < 0 ? 8 + payload : length));
    putWord(out.data() + 4, sequence);
    for (int i = 0; i < payload; ++i)
        out[std::size_t(8 + i)] = std::uint8_t(i * 7 + 1);
    return out;
}

std::vector<std::uint8_t> concat(std::initializer_list<std::vector<std::uint8_t>> parts)
{
    std::vector<std::uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// log and store are declared before reader because reader is built with both. reader claims the
// awaited answer, parks other answers in store and writes errors to log.
struct Reader {
    MessageLog log;
    AnswerStore store;
    AnswerReader reader{store, log};
};

} // namespace

// Building with 8 parameter bytes gives 28 bytes: a 20-byte header plus the parameters. The first
// word 0x0450001C is tag 0x045 << 20 | 28. The third word puts the module in the top nibble of the
// low half and the code below it: 8 and 0x41 give 0x8041.
TEST(RemoteWire, CommandAndReadRequestsAreLaidOutWordByWord)
{
    std::array<std::uint8_t, kMaxRequestBytes> out{};
    const std::array<std::uint32_t, 2> params{0x11223344u, 0x55667788u};
    ASSERT_EQ(buildCommandRequest(out, 7, 8, 0x41, 8, params), 28);
    EXPECT_EQ(getWord(out.data()), 0x0450001Cu);
    EXPECT_EQ(getWord(out.data() + 4), 7u);
    EXPECT_EQ(getWord(out.data() + 8), 0x8041u);
    EXPECT_EQ(getWord(out.data() + 12), 0x0002000Au); // endpoint 2, 8 + 2 bytes
    EXPECT_EQ(getWord(out.data() + 16), 0u);
    EXPECT_EQ(getWord(out.data() + 20), 0x11223344u);
    EXPECT_EQ(getWord(out.data() + 24), 0x55667788u);

    // 32 parameter bytes or more go to endpoint 6; the whole 32-bit sequence number is sent.
    ASSERT_EQ(buildCommandRequest(out, 0x12345678u, 0, 0xF7, 1024, {}), 1044);
    EXPECT_EQ(getWord(out.data()), 0x04500414u);
    EXPECT_EQ(getWord(out.data() + 4), 0x12345678u);
    EXPECT_EQ(getWord(out.data() + 12), 0x00060402u);
    EXPECT_EQ(getWord(out.data() + 1040), 0u); // missing parameter words go out as 0

    // A read request is the 20-byte header alone: 3 and 0x33 become 0x3033, and the requested 2048
    // bytes appear as 0x800 in the low half of the last word.
    ASSERT_EQ(buildReadRequest(out, 9, 3, 0x33, 2048), 20);
    EXPECT_EQ(getWord(out.data()), 0x04500014u);
    EXPECT_EQ(getWord(out.data() + 8), 0x3033u);
    EXPECT_EQ(getWord(out.data() + 12), 0x00020002u);
    EXPECT_EQ(getWord(out.data() + 16), 0x00550800u);
}

TEST(RemoteWire, AnswersAreAssembledFromAnyPiecesAndTheAwaitedOneIsClaimed)
{
    const auto bytes = concat({answer(4, 16), answer(5, 0), answer(6, 2048)});
    // The same three answers are fed in pieces of 1, 3, 8 and 1000 bytes and whole, so answers and
    // their headers split at every kind of boundary. feed returns the bytes it used, and the loop
    // stops once the awaited answer is claimed. That answer comes last, so all bytes are used.
    for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(8), std::size_t(1000), bytes.size()}) {
        Reader r;
        r.reader.expect(6);
        std::size_t at = 0;
        while (at < bytes.size() && !r.reader.hasClaimed())
            at += r.reader.feed(std::span(bytes).subspan(at, std::min(piece, bytes.size() - at)));
        ASSERT_TRUE(r.reader.hasClaimed()) << "pieces of " << piece;
        EXPECT_EQ(at, bytes.size());
        EXPECT_EQ(r.reader.claimed().length(), 2056);
        EXPECT_EQ(r.reader.claimed().payload[2047], std::uint8_t(2047 * 7 + 1));
        // The two others wait in the store.
        EXPECT_EQ(r.store.used(), 2);
        ASSERT_NE(r.store.find(4), nullptr);
        EXPECT_EQ(r.store.find(4)->payload[15], std::uint8_t(15 * 7 + 1));
        EXPECT_TRUE(r.log.lines().isEmpty());
    }
}

// feed stops after the 12 bytes (8 + 4) of the claimed answer. The second answer stays unread
// rather than being parked.
TEST(RemoteWire, ReadingStopsRightAfterTheClaimedAnswer)
{
    Reader r;
    r.reader.expect(1);
    const auto bytes = concat({answer(1, 4), answer(2, 4)});
    EXPECT_EQ(r.reader.feed(bytes), 12u);
    EXPECT_EQ(r.store.used(), 0);
}

// The wrong tag discards the rest of the buffer, including the good answer 2 that followed it. The
// tag shows in hex in the message, and the message is written only once per exchange. Every later
// 12-byte broken piece is still fully used.
TEST(RemoteWire, AWrongTagIsLoggedAndWhatCameWithItDropped)
{
    Reader r;
    r.reader.expect(2);
    const auto bytes = concat({answer(1, 0, 0x123), answer(2, 0)});
    EXPECT_EQ(r.reader.feed(bytes), bytes.size());
    EXPECT_FALSE(r.reader.hasClaimed());
    const QString wrongTag = QStringLiteral("ReceiveMessageエラー AnsVer <> $045 = 123 <> $045");
    EXPECT_EQ(r.log.lines(), QStringList{wrongTag});
    // More broken pieces for the same exchange are dropped without another line.
    for (int piece = 0; piece < 50; ++piece)
        EXPECT_EQ(r.reader.feed(answer(2, 4, 0x123)), 12u);
    EXPECT_EQ(r.log.lines(), QStringList{wrongTag});
    // The next answer that arrives on its own is read normally.
    r.reader.feed(answer(2, 0));
    EXPECT_TRUE(r.reader.hasClaimed());
    // The next exchange reports a broken piece again, once.
    r.reader.expect(3);
    r.reader.feed(answer(3, 0, 0x7FF));
    r.reader.feed(answer(3, 0, 0x7FF));
    EXPECT_EQ(r.log.lines(), (QStringList{wrongTag, QStringLiteral("ReceiveMessageエラー AnsVer <> $045 = 7FF <> $045")}));
}

// All 60008 bytes are used, so the next header is read in step. The announced length is kept,
// while the stored payload stops at kMaxAnswerPayload.
TEST(RemoteWire, APayloadLongerThanASlotIsReadPastAndKeepsItsLength)
{
    Reader r;
    r.reader.expect(3);
    // 60000 bytes announced and sent; only 2048 are kept, and the stream stays in step.
    const auto bytes = concat({answer(3, 60000), answer(4, 0)});
    const std::size_t used = r.reader.feed(bytes);
    ASSERT_TRUE(r.reader.hasClaimed());
    EXPECT_EQ(used, 60008u);
    EXPECT_EQ(r.reader.claimed().length(), 60008 & 0xFFFF);
    EXPECT_EQ(r.reader.claimed().payloadBytes, kMaxAnswerPayload);
    r.reader.expect(4);
    r.reader.feed(std::span(bytes).subspan(used));
    EXPECT_TRUE(r.reader.hasClaimed());
}

// Lengths of 8 or below cover at most the header. Exactly 8 bytes are used, the length is reported
// as sent and no payload is kept.
TEST(RemoteWire, ShortLengthFieldsCarryNoPayload)
{
    for (int length : {0, 4, 7, 8}) {
        Reader r;
        r.reader.expect(1);
        std::vector<std::uint8_t> bytes = answer(1, 0, kFormatTag, length);
        EXPECT_EQ(r.reader.feed(bytes), 8u);
        ASSERT_TRUE(r.reader.hasClaimed());
        EXPECT_EQ(r.reader.claimed().length(), length);
        EXPECT_EQ(r.reader.claimed().payloadBytes, 0);
    }
}

// The store fills with sequences 1 to 16 (kAnswerSlots) and 17 onward are dropped. The awaited
// 1000 is still claimed, and the overflow is logged once.
TEST(RemoteWire, AFullStoreDropsStrayAnswersButNotTheAwaitedOne)
{
    Reader r;
    r.reader.expect(1000);
    std::vector<std::uint8_t> flood;
    for (std::uint32_t s = 1; s <= 40; ++s) {
        const auto a = answer(s, 4);
        flood.insert(flood.end(), a.begin(), a.end());
    }
    const auto mine = answer(1000, 8);
    flood.insert(flood.end(), mine.begin(), mine.end());
    r.reader.feed(flood);
    EXPECT_TRUE(r.reader.hasClaimed());
    EXPECT_EQ(r.store.used(), kAnswerSlots);
    // Sixteen parked, the rest dropped, the overflow said once for this exchange.
    EXPECT_EQ(r.log.lines(), QStringList{QStringLiteral("AnsMessageバッファオーバーフロー")});
    EXPECT_NE(r.store.find(16), nullptr);
    EXPECT_EQ(r.store.find(17), nullptr);
}

// Each hex digit of the low 16 bits becomes a number. Among these cases, a low digit of 1 adds β,
// while 0, 2 and F add nothing, so 0xFFFFFFFF reads as 15.15.15.
TEST(RemoteWire, ServerVersionTexts)
{
    EXPECT_EQ(serverVersionText(0x4500), QStringLiteral("4.5.0"));
    EXPECT_EQ(serverVersionText(0x4511), QStringLiteral("4.5.1β"));
    EXPECT_EQ(serverVersionText(0x5202), QStringLiteral("5.2.0"));
    EXPECT_EQ(serverVersionText(0xFFFFFFFF), QStringLiteral("15.15.15"));
}

// The limit is 32 bytes: 32 ASCII characters pass and 33 fail, and 16 kana (32 bytes) pass while
// 17 fail. The single character U+1F600 is refused.
TEST(RemoteWire, CredentialsFitIn32Bytes)
{
    EXPECT_TRUE(credentialFits(QString(32, QLatin1Char('a'))));
    EXPECT_FALSE(credentialFits(QString(33, QLatin1Char('a'))));
    // Two bytes a character in code page 932.
    EXPECT_TRUE(credentialFits(QString(16, QChar(0x3042))));
    EXPECT_FALSE(credentialFits(QString(17, QChar(0x3042))));
    EXPECT_FALSE(credentialFits(QStringLiteral("\U0001F600")));
}

// Dotted IPv4 text goes to ServerAddress and names go to ServerHost, with a default port of 55000.
// Ports must be 1 to 65535, and empty hosts, empty text and "::1" are refused. Fields are not
// checked after a refusal.
TEST(RemoteWire, ServerTargetsFromTheCommandLine)
{
    struct Case {
        const char* text;
        bool ok;
        const char* host;
        const char* address;
        int port;
    };
    const Case cases[] = {
        {"127.0.0.1", true, "", "127.0.0.1", 55000},
        {"127.0.0.1:6000", true, "", "127.0.0.1", 6000},
        {"lab-server", true, "lab-server", "", 55000},
        {"lab-server:1", true, "lab-server", "", 1},
        {"lab-server:0", false, "", "", 0},
        {"lab-server:65536", false, "", "", 0},
        {"lab-server:x", false, "", "", 0},
        {":55000", false, "", "", 0},
        {"", false, "", "", 0},
        {"::1", false, "", "", 0},
    };
    for (const Case& c : cases) {
        RemoteSettings remote;
        EXPECT_EQ(setRemoteTarget(remote, QString::fromLatin1(c.text)), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_EQ(remote.ServerHost, QString::fromLatin1(c.host)) << c.text;
        EXPECT_EQ(remote.ServerAddress, QString::fromLatin1(c.address)) << c.text;
        EXPECT_EQ(remote.port, c.port) << c.text;
    }
}

// The target is checked first, then the user, then the password, and on any refusal remote keeps
// its earlier values. A set SEIRAN_PASSWORD is used without prompting, even when empty, in which
// case it is refused. The prompt runs only when the variable is unset, and only after target and
// user pass.
TEST(RemoteWire, CommandLineServerUserAndPasswordAreCheckedBeforeAnythingConnects)
{
    const QString badTarget = QStringLiteral("--remote takes HOST or HOST:PORT (port 1 to 65535), not '127.0.0.1:0'");
    const QString badUser = QStringLiteral("--remote needs --user ID (at most 32 bytes)");
    const QString badPassword = QStringLiteral("give the password in SEIRAN_PASSWORD or at the prompt (at most 32 bytes)");
    const QString a32(32, QLatin1Char('a'));
    const QString a33(33, QLatin1Char('a'));
    const QString kana17(17, QChar(0x3042)); // 34 bytes
    struct Case {
        const char* name;
        QString target;
        QString user;
        std::optional<QString> environment; // SEIRAN_PASSWORD; nullopt: not set
        std::optional<QString> typed;       // what the prompt returns
        QString refusal;                    // empty: taken
        bool prompted;
    };
    const Case cases[] = {
        {"password from the environment", "127.0.0.1:6000", "alice", QStringLiteral("pw"), QStringLiteral("no"), {}, false},
        {"password typed", "lab-server", "alice", std::nullopt, QStringLiteral("typed"), {}, true},
        {"32-byte user and password", "lab-server", a32, a32, std::nullopt, {}, false},
        {"malformed server", "127.0.0.1:0", "alice", QStringLiteral("pw"), std::nullopt, badTarget, false},
        {"no user", "127.0.0.1", "", std::nullopt, QStringLiteral("pw"), badUser, false},
        {"33-byte user", "127.0.0.1", a33, QStringLiteral("pw"), std::nullopt, badUser, false},
        {"34-byte kana user", "127.0.0.1", kana17, std::nullopt, QStringLiteral("pw"), badUser, false},
        {"33-byte password", "127.0.0.1", "alice", a33, std::nullopt, badPassword, false},
        {"33-byte password typed", "127.0.0.1", "alice", std::nullopt, a33, badPassword, true},
        {"empty password set", "127.0.0.1", "alice", QString(), QStringLiteral("pw"), badPassword, false},
        {"nothing typed", "127.0.0.1", "alice", std::nullopt, std::nullopt, badPassword, true},
    };
    const char* saved = std::getenv("SEIRAN_PASSWORD");
    // The old value is copied before the loop because setenv and unsetenv may invalidate the
    // pointer getenv returned; it is restored after all cases.
    const std::optional<QByteArray> restore = saved ? std::optional(QByteArray(saved)) : std::nullopt;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.environment)
            ::setenv("SEIRAN_PASSWORD", c.environment->toUtf8().constData(), 1);
        else
            ::unsetenv("SEIRAN_PASSWORD");
        RemoteSettings remote;
        remote.ServerAddress = QStringLiteral("10.0.0.1");
        remote.UserID = QStringLiteral("before");
        remote.Password = QStringLiteral("old");
        int prompts = 0;
        const QString refusal = takeRemoteOptions(remote, c.target, c.user, [&] {
            ++prompts;
            return c.typed;
        });
        EXPECT_EQ(refusal, c.refusal);
        EXPECT_EQ(prompts, c.prompted ? 1 : 0);
        // The expected host, address and port are worked out by the same setRemoteTarget that the
        // options go through.
        if (c.refusal.isEmpty()) {
            RemoteSettings expected;
            ASSERT_TRUE(setRemoteTarget(expected, c.target));
            EXPECT_EQ(remote.ServerHost, expected.ServerHost);
            EXPECT_EQ(remote.ServerAddress, expected.ServerAddress);
            EXPECT_EQ(remote.port, expected.port);
            EXPECT_EQ(remote.UserID, c.user);
            EXPECT_EQ(remote.Password, c.environment ? *c.environment : *c.typed);
        } else {
            EXPECT_EQ(remote.ServerAddress, QStringLiteral("10.0.0.1"));
            EXPECT_EQ(remote.UserID, QStringLiteral("before"));
            EXPECT_EQ(remote.Password, QStringLiteral("old"));
        }
    }
    if (restore)
        ::setenv("SEIRAN_PASSWORD", restore->constData(), 1);
    else
        ::unsetenv("SEIRAN_PASSWORD");
}
