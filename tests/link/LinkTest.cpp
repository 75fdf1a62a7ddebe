// The remote link against a server on loopback: the bytes it sends, the login, and how it lives
// through a server that answers late, wrong, twice or not at all, or goes away.

#include "LinkFixture.h"

#include "CommandCodes.h"
#include "DeviceMessages.h"
#include "link/RemoteMessages.h"
#include "link/RemoteWire.h"
#include "setup/StartUp.h"

#include <gtest/gtest.h>

using namespace seiran;
using namespace seiran::linktest;

namespace {

// Reads the 32-bit word at byte offset `at` in the order the link's wire code uses, so the tests
// check headers exactly as the link would decode them.
std::uint32_t wordOf(const QByteArray& bytes, int at)
{
    return link::getWord(reinterpret_cast<const std::uint8_t*>(bytes.constData()) + at);
}

// Writes `value` at byte offset `at` in that same order. The caller must make sure four bytes
// exist there.
void setWord(QByteArray& bytes, int at, std::uint32_t value)
{
    link::putWord(reinterpret_cast<std::uint8_t*>(bytes.data()) + at, value);
}

// Builds a 12-byte answer that carries only a header: the first word is the tag plus the length 12
// (0x0450000C), and the second is `sequence`. Given a sequence no exchange is waiting for, the
// link must park it or drop it.
QByteArray strayAnswer(std::uint32_t sequence)
{
    QByteArray out(12, '\0');
    setWord(out, 0, 0x0450000Cu);
    setWord(out, 4, sequence);
    return out;
}

} // namespace

TEST(RemoteLink, LoginSendsTheCredentialsAsTheWireFormatHasThem)
{
    // Device type 11 makes the status read go out as the newer 12-byte form that is checked below.
    LinkFixture f(11);
    // A user ID of exactly 32 characters fills its 32 bytes with no terminating zero.
    const QByteArray id32(32, 'u');
    f.server.setCredentials(id32, kPassword);
    f.state.remote.UserID = QString::fromLatin1(id32);
    // Each request takes the next sequence number, so with 41 here the login goes out as 42 and
    // its result as 43.
    f.state.device.CommandSequence = 41;
    ASSERT_TRUE(ConnectRemote(f.state));

    const std::vector<QByteArray> requests = f.server.requests();
    ASSERT_GE(requests.size(), 4u);
    const QByteArray& login = requests[0];
    // 84 bytes is a 20-byte header and parameter part plus two 32-byte fields. Its header word is
    // 0x04500054, the tag plus 0x54 = 84.
    ASSERT_EQ(login.size(), 84);
    EXPECT_EQ(wordOf(login, 0), 0x04500054u);
    EXPECT_EQ(wordOf(login, 4), 42u);
    EXPECT_EQ(wordOf(login, 8), 0xC1u);
    EXPECT_EQ(wordOf(login, 12), 0x00060042u);
    EXPECT_EQ(wordOf(login, 16), 0u);
    // The password comes first, at offset 20, padded with zeros to 32 bytes. The user ID follows
    // at offset 52.
    EXPECT_EQ(login.mid(20, 32), kPassword + QByteArray(32 - kPassword.size(), '\0'));
    EXPECT_EQ(login.mid(52, 32), id32);

    const QByteArray& result = requests[1];
    ASSERT_EQ(result.size(), 20);
    EXPECT_EQ(wordOf(result, 0), 0x04500014u);
    EXPECT_EQ(wordOf(result, 4), 43u);
    EXPECT_EQ(wordOf(result, 8), 0xC2u);
    EXPECT_EQ(wordOf(result, 12), 0x00020002u);
    EXPECT_EQ(wordOf(result, 16), 0x00550008u);
    EXPECT_EQ(wordOf(requests[2], 8), 0xC3u);
    EXPECT_EQ(wordOf(requests[3], 8), 0xE1u);
    // 0x000C in the low half is the 12 bytes of the newer status block. Device type 7 would ask
    // for 8.
    EXPECT_EQ(wordOf(requests[3], 16), 0x0055000Cu); // a newer instrument's 12-byte status block

    EXPECT_TRUE(f.logged(QStringLiteral("127.0.0.1に接続しました。")));
    EXPECT_EQ(f.state.device.DeviceType, 11);
    EXPECT_TRUE(f.logged(QStringLiteral("ハードウェアは正常です。")));
    EXPECT_GT(f.requestsWithCode(cmd::kConfigBlockRemote), 0);
    EXPECT_TRUE(f.state.controls.analyzer.runEnabled);
    EXPECT_TRUE(f.state.controls.hardwareMenuEnabled);
    EXPECT_FALSE(f.logged(link::msg::kSameServer));
}

TEST(RemoteLink, LoggingInAgainToTheSameServerDownloadsNothing)
{
    LinkFixture f(11);
    ASSERT_TRUE(ConnectRemote(f.state));
    // These counts are taken after the first login, so the second login is measured only by what
    // it adds.
    const int downloads = f.requestsWithCode(cmd::kConfigBlockRemote);
    const std::size_t before = f.server.requests().size();
    f.link().disconnect();
    EXPECT_TRUE(f.logged(QStringLiteral("127.0.0.1への接続が切断されました。")));
    // Disconnecting on purpose still marks the interface as failed. The next ConnectRemote has to
    // clear that flag.
    EXPECT_TRUE(f.state.device.InterfaceError);

    ASSERT_TRUE(ConnectRemote(f.state));
    EXPECT_EQ(f.state.log.lastLine(), link::msg::kSameServer);
    EXPECT_EQ(f.requestsWithCode(cmd::kConfigBlockRemote), downloads);
    // Login, its result, the instrument and the status block: nothing else went out.
    EXPECT_EQ(f.server.requests().size(), before + 4);
    EXPECT_TRUE(f.state.controls.hardwareMenuEnabled);
}

struct RefusalCase {
    const char* name;
    std::uint32_t version;
    QByteArray user;
    QByteArray password;
    QStringList lines;
};

TEST(RemoteLink, ARefusedLoginSaysWhyAndClosesTheConnection)
{
    // Each case breaks one thing. A version other than the server's default 0x4500, an unknown
    // user, a wrong password, or empty credentials. The empty case is expected to be reported as a
    // user ID error.
    const RefusalCase cases[] = {
        {"version", 0x4511, kUser, kPassword,
         {QStringLiteral("サーバーソフトとこのソフトのバージョンが異なります。"),
          QStringLiteral("サーバーソフト TobiraServer.exe のバージョンは、4.5.1βです。")}},
        {"user", 0x4500, "someone", kPassword, {QStringLiteral("ユーザーIDのエラーです。")}},
        {"password", 0x4500, kUser, "guess", {QStringLiteral("パスワードのエラーです。")}},
        {"empty", 0x4500, "", "", {QStringLiteral("ユーザーIDのエラーです。")}},
    };
    for (const RefusalCase& c : cases) {
        SCOPED_TRACE(c.name);
        LinkFixture f(11);
        f.server.setVersion(c.version);
        f.state.remote.UserID = QString::fromLatin1(c.user);
        f.state.remote.Password = QString::fromLatin1(c.password);
        EXPECT_FALSE(ConnectRemote(f.state));
        const QStringList& log = f.state.log.lines();
        // The log must end with the case's lines followed directly by the disconnect line, so the
        // message about why comes before the close.
        ASSERT_GE(log.size(), c.lines.size() + 1);
        EXPECT_EQ(log.mid(log.size() - c.lines.size() - 1, c.lines.size()), c.lines);
        EXPECT_EQ(log.last(), QStringLiteral("127.0.0.1への接続が切断されました。"));
        EXPECT_FALSE(f.link().isConnected());
        EXPECT_TRUE(f.state.device.InterfaceError);
        // No instrument request reached the server, so a refused login stops before the instrument
        // is queried.
        EXPECT_EQ(f.requestsWithCode(cmd::kRemoteInstrument), 0);
    }
}

TEST(RemoteLink, NoServerListeningIsAConnectionError)
{
    LinkFixture f(11);
    const int port = f.server.port();
    // stop() closes the listening socket, so connecting to the same port is refused.
    f.server.stop();
    // Nothing listens on the port any more once the fake server's socket is closed.
    f.state.remote.port = port;
    // The flag is cleared first, so that the true checked below can only come from this failed
    // connect.
    f.state.device.InterfaceError = false;
    EXPECT_FALSE(ConnectRemote(f.state));
    EXPECT_EQ(f.state.log.lastLine(), QStringLiteral("127.0.0.1へ接続できません。"));
    EXPECT_TRUE(f.state.device.InterfaceError);
    // With InterfaceError set, the command is refused locally with a log line and nothing is sent.
    f.state.commands.SendCommand(0, 0x41, 8);
    EXPECT_EQ(f.state.log.lastLine(), seiran::msg::kInterfaceErrorRefusal);
}

TEST(RemoteLink, StrayAnswersAreParkedAndNeverClaimed)
{
    LinkFixture f(11);
    ASSERT_TRUE(f.connect());
    // Each answer comes after one with an old sequence number (the late answer of an earlier
    // exchange); the exchanges still take their own answers.
    std::uint32_t stray = 1;
    // The strays count up from 1 while the exchanges start above 100, so no stray ever matches an
    // exchange and every one has to be parked.
    f.server.setHook([&](const FakeRequest&, QByteArray& answer) {
        answer.prepend(strayAnswer(stray++));
        return FakeAction::Answer;
    });
    f.state.device.CommandSequence = 100;
    for (int i = 0; i < 16; ++i)
        f.state.commands.SendCommand(8, cmd::kSamplingDelay, 8);
    // Sixteen exchanges park sixteen strays. The test expects this to fill the store exactly, with
    // no overflow yet.
    EXPECT_EQ(f.link().store().used(), 16);
    EXPECT_FALSE(f.logged(link::msg::kStoreOverflow));
    EXPECT_EQ(f.state.commands.failureCount(), 0u);

    // The store is full: the next stray answer is dropped with a message, the exchange's own
    // answer still reaches it.
    f.state.commands.SendCommand(8, cmd::kSamplingDelay, 8);
    EXPECT_EQ(f.state.log.lastLine(), link::msg::kStoreOverflow);
    EXPECT_EQ(f.link().store().used(), 16);
    EXPECT_EQ(f.state.commands.failureCount(), 0u);
    EXPECT_TRUE(f.link().isConnected());
}

TEST(RemoteLink, AnAnswerThatCameAheadOfItsExchangeIsTakenFromTheStore)
{
    LinkFixture f(11);
    ASSERT_TRUE(f.connect());
    // The first request goes out as 11, and the early answer is made for r.sequence + 1, which is
    // 12.
    f.state.device.CommandSequence = 10;
    // The first answer also carries the answer to the next request (sequence 12) ahead of time.
    int calls = 0;
    f.server.setHook([&](const FakeRequest& r, QByteArray& answer) {
        if (++calls == 1) {
            // left(8) keeps only the header of the stray answer. Its length word is then set from
            // 12 to 8, so the appended piece is a complete answer with no payload.
            answer.append(strayAnswer(r.sequence + 1).left(8));
            setWord(answer, answer.size() - 8, 0x04500008u);
            return FakeAction::Answer;
        }
        // The second request gets no answer of its own. It can succeed only by taking the early
        // answer from the store, and then the store is left empty.
        return FakeAction::Ignore;
    });
    f.state.commands.SendCommand(8, cmd::kSamplingDelay, 8);
    f.state.commands.SendCommand(8, cmd::kSamplingDelay, 8);
    EXPECT_EQ(f.state.commands.failureCount(), 0u);
    EXPECT_EQ(f.link().store().used(), 0);
}

TEST(RemoteLink, WrongLengthsAreReportedAndTheLinkGoesOn)
{
    LinkFixture f(11);
    ASSERT_TRUE(f.connect());
    std::array<std::uint32_t, 2> words{};
    // A good read first, so the receive buffer holds something.
    f.state.commands.ReceiveData(0, cmd::kRemoteInstrument, 8, words);
    const std::array<std::uint32_t, 2> good = words;
    EXPECT_EQ(good[0] & 0xFFFFu, 11u);

    // Four extra bytes are added and the header length is rewritten to match. Each answer is then
    // well formed but too long: 8 becomes 12 for the command, and 16 becomes 20 for the 8-byte
    // read.
    f.server.setHook([](const FakeRequest& r, QByteArray& answer) {
        if (r.code == cmd::kSamplingDelay || r.code == cmd::kModuleStatus) {
            answer.append(QByteArray(4, '\x5A'));
            setWord(answer, 0, 0x04500000u + std::uint32_t(answer.size()));
        }
        return FakeAction::Answer;
    });
    f.state.commands.SendCommand(8, cmd::kSamplingDelay, 8);
    EXPECT_EQ(f.state.log.lastLine(), QStringLiteral("SendCmdThreadエラー Command=0041 AnsLength <> 8 = 12 <> 8"));

    words = {1, 2};
    f.state.commands.ReceiveData(9, cmd::kModuleStatus, 8, words);
    EXPECT_EQ(f.state.log.lastLine(),
              QStringLiteral("RcvDataThreadエラー Command=0030 AnsLength <> USBRCount+8 = 20 <> 8+8"));
    // The caller gets what the receive buffer held from before.
    EXPECT_EQ(words, good);
    EXPECT_EQ(f.state.commands.failureCount(), 2u);

    // The connection is still in step.
    f.server.setHook({});
    f.state.commands.ReceiveData(0, cmd::kRemoteInstrument, 8, words);
    EXPECT_EQ(words, good);
    EXPECT_EQ(f.state.commands.failureCount(), 2u);
    EXPECT_TRUE(f.link().isConnected());
}

struct TimeOutCase {
    const char* name;
    std::function<FakeAction(const FakeRequest&, QByteArray&)> hook;
    QStringList lines; // the last lines of the log
};

TEST(RemoteLink, AServerThatDoesNotAnswerRightTimesOutAndClosesTheConnection)
{
    const QString lost = QStringLiteral("127.0.0.1への接続が切断されました。");
    const QString noAnswer = QStringLiteral("RcvDataThreadエラー Command=0033 応答なし");
    // Four ways of failing the same 2048-byte memory read: no answer, a bad tag, a payload cut
    // short, or a closed socket. Every case must end in a timeout and a disconnect.
    const TimeOutCase cases[] = {
        {"silent", [](const FakeRequest&, QByteArray&) { return FakeAction::Ignore; }, {lost, noAnswer}},
        {"wrong tag",
         [](const FakeRequest&, QByteArray& a) {
             // This keeps the real length but replaces the tag with 0x123, so the header is
             // rejected as an unknown version.
             setWord(a, 0, 0x12300000u | std::uint32_t(a.size()));
             return FakeAction::Answer;
         },
         {QStringLiteral("ReceiveMessageエラー AnsVer <> $045 = 123 <> $045"), lost, noAnswer}},
        {"payload cut short",
         [](const FakeRequest& r, QByteArray& a) {
             // The header still announces the full payload, but only 100 bytes arrive. The link
             // waits for the rest until its deadline passes.
             a.truncate(100);
             (void)r;
             return FakeAction::Answer;
         },
         {QStringLiteral("ReceiveMessageエラー AnsSeqNo = 1 応答なし"), lost, noAnswer}},
        {"vanished", [](const FakeRequest&, QByteArray&) { return FakeAction::Close; }, {lost, noAnswer}},
    };
    for (const TimeOutCase& c : cases) {
        SCOPED_TRACE(c.name);
        LinkFixture f(11);
        ASSERT_TRUE(f.connect());
        f.server.setHook(c.hook);
        const std::int64_t start = f.clock.nowMs();
        std::array<std::uint32_t, 512> block{};
        f.state.commands.ReceiveData(8, cmd::kMemoryBlock, 2048, block);
        const QStringList& log = f.state.log.lines();
        ASSERT_GE(log.size(), c.lines.size());
        EXPECT_EQ(log.mid(log.size() - c.lines.size()), c.lines);
        // On the fixture's manual timing, waiting must never move the clock past one answer
        // timeout.
        EXPECT_LE(f.clock.nowMs() - start, link::kAnswerTimeoutMs);
        EXPECT_TRUE(f.state.device.InterfaceError);
        EXPECT_FALSE(f.link().isConnected());
        // Only the read that timed out counts as a failure. The refused command below does not add
        // one.
        EXPECT_EQ(f.state.commands.failureCount(), 1u);
        // From now on every command is refused until the user connects again.
        f.state.commands.SendCommand(8, cmd::kSamplingDelay, 8);
        EXPECT_EQ(f.state.log.lastLine(), seiran::msg::kInterfaceErrorRefusal);
    }
}

TEST(RemoteLink, ASilentServerTimesOutAfterTwentySecondsOfClockTime)
{
    LinkFixture f(11);
    ASSERT_TRUE(f.connect());
    f.server.setHook([](const FakeRequest&, QByteArray&) { return FakeAction::Ignore; });
    const std::int64_t start = f.clock.nowMs();
    f.state.commands.SendCommand(8, cmd::kSamplingDelay, 8);
    // The manual link timing advances the clock by exactly the answer timeout while a silent
    // server is waited on.
    EXPECT_EQ(f.clock.nowMs() - start, link::kAnswerTimeoutMs);
    EXPECT_EQ(f.state.log.lastLine(), QStringLiteral("SendCmdThreadエラー Command=0041 応答なし"));
}

TEST(RemoteLink, AnswersTricklingInByteByByteAreAssembled)
{
    LinkFixture f(11);
    // Pacing is set before connecting, so the login answers also arrive one byte at a time.
    f.server.setTrickle(true);
    ASSERT_TRUE(f.connect());
    std::array<std::uint32_t, 16> words{};
    // A 64-byte read fills 16 words. It must be put together from 64 or more single-byte pieces.
    f.state.commands.ReceiveData(0, cmd::kAllModuleProperty, 64, words);
    EXPECT_EQ(f.state.commands.failureCount(), 0u);
    std::array<std::uint32_t, 2> instrument{};
    f.state.commands.ReceiveData(0, cmd::kRemoteInstrument, 8, instrument);
    EXPECT_EQ(instrument[0] & 0xFFFFu, 11u);
}

TEST(RemoteLink, AFloodOfStrayAnswersNeitherOverflowsTheStoreNorTheLog)
{
    LinkFixture f(11);
    ASSERT_TRUE(f.connect());
    // Each answer is preceded by 5000 stray 12-byte headers, 60000 bytes in all. Their sequences
    // are at least 100000 ahead, so none of them ever matches.
    f.server.setHook([](const FakeRequest& r, QByteArray& answer) {
        QByteArray flood;
        for (std::uint32_t i = 0; i < 5000; ++i)
            flood += strayAnswer(r.sequence + 100000 + i);
        answer.prepend(flood);
        return FakeAction::Answer;
    });
    const int linesBefore = f.state.log.lineCount();
    for (int i = 0; i < 3; ++i)
        f.state.commands.SendCommand(8, cmd::kSamplingDelay, 8);
    EXPECT_EQ(f.state.commands.failureCount(), 0u);
    // The store stops at its slot count. All later strays are dropped.
    EXPECT_EQ(f.link().store().used(), link::kAnswerSlots);
    // Overflow is logged once per exchange, not once per dropped stray. Three exchanges add three
    // lines.
    EXPECT_EQ(f.state.log.lineCount() - linesBefore, 3); // one overflow line an exchange
}

TEST(RemoteLink, ABrokenHeaderIsLoggedOnceAnExchangeWhileTheServerKeepsSendingThem)
{
    LinkFixture f(11);
    // In place of its answer the server sends 40 headers with a wrong tag, 3 ms apart, which the
    // link reads as separate pieces, then nothing until the exchange gives up.
    f.server.setPacing(8, 3);
    f.server.setHook([](const FakeRequest& r, QByteArray& answer) {
        answer.clear();
        for (int i = 0; i < 40; ++i) {
            QByteArray piece(8, '\0');
            // Each header has the wrong tag 0x123 and a length of 8, and carries the request's own
            // sequence.
            setWord(piece, 0, 0x12300008u);
            setWord(piece, 4, r.sequence);
            answer += piece;
        }
        return FakeAction::Answer;
    });
    const QString wrongTag = QStringLiteral("ReceiveMessageエラー AnsVer <> $045 = 123 <> $045");
    const QStringList ending{wrongTag, QStringLiteral("127.0.0.1への接続が切断されました。"),
                             QStringLiteral("SendCmdThreadエラー Command=0041 応答なし")};
    // The wrong tag closes the link, so each round connects again. Because the log builds up, the
    // count of wrong-tag lines must equal the round number.
    for (int exchange = 1; exchange <= 2; ++exchange) {
        SCOPED_TRACE(exchange);
        ASSERT_TRUE(f.connect());
        const int served = f.server.requestsServed();
        f.state.commands.SendCommand(8, cmd::kSamplingDelay, 8);
        // Exactly one request went out, so the link did not retry after the broken headers.
        EXPECT_EQ(f.server.requestsServed(), served + 1);
        const QStringList& log = f.state.log.lines();
        EXPECT_EQ(log.count(wrongTag), exchange);
        ASSERT_GE(log.size(), ending.size());
        EXPECT_EQ(log.mid(log.size() - ending.size()), ending);
    }
}

TEST(RemoteLink, OutOfRangeByteCountsAreRefusedBeforeAnythingIsSent)
{
    LinkFixture f(11);
    ASSERT_TRUE(f.connect());
    const std::size_t before = f.server.requests().size();
    std::array<std::uint32_t, 1024> words{};
    // A 4096-byte read is refused before sending, and so is the 2048-byte parameter block below.
    // The server's request count stays the same.
    f.state.commands.ReceiveData(8, cmd::kMemoryBlock, 4096, words);
    EXPECT_TRUE(f.logged(seiran::msg::kReadCountOutOfRange));
    f.state.commands.SendCommand(8, cmd::kGenPackedBlockRemote, 2048, words);
    EXPECT_TRUE(f.logged(seiran::msg::kParamCountOutOfRange));
    EXPECT_EQ(f.server.requests().size(), before);
    EXPECT_TRUE(f.link().isConnected());
}

// The login's status block read fails while the link stays up (the answer is the wrong length):
// the failure is reported as at a USB start-up, nothing is downloaded on the status bytes it did
// not get, the instrument is not offered, and the next login sets it up afresh. Both status reads:
// a newer instrument's 12 bytes and an older one's 8.
TEST(RemoteLink, AStatusBlockThatCannotBeReadIsReportedAndNothingIsBuiltOnIt)
{
    // Type 11 reads the 12-byte status form and type 7 the 8-byte form. The failure must be
    // handled the same way for both.
    for (const int type : {11, 7}) {
        SCOPED_TRACE(type);
        LinkFixture f(type);
        int statusReads = 0;
        f.server.setHook([&statusReads](const FakeRequest& r, QByteArray& answer) {
            // Only the first status read gets 4 extra bytes and a rewritten length. Later reads,
            // including the one at the second login, are answered normally.
            if (r.code == cmd::kStatusBlock && statusReads++ == 0) {
                answer.append(QByteArray(4, '\x5A'));
                setWord(answer, 0, 0x04500000u + std::uint32_t(answer.size()));
            }
            return FakeAction::Answer;
        });
        EXPECT_FALSE(ConnectRemote(f.state));
        EXPECT_TRUE(f.logged(kStatusBlockUnread));
        // The answer was the wrong length but arrived in full, so the link stays connected even
        // though the login fails.
        EXPECT_TRUE(f.link().isConnected());
        EXPECT_EQ(f.requestsWithCode(cmd::kConfigBegin), 0);
        EXPECT_EQ(f.requestsWithCode(cmd::kConfigBlockRemote), 0);
        EXPECT_FALSE(f.logged(QStringLiteral("ハードウェアは正常です。")));
        EXPECT_TRUE(f.state.instrument.DownloadFailed);
        EXPECT_FALSE(f.state.controls.analyzer.runEnabled);
        EXPECT_FALSE(f.state.controls.generatorRunEnabled);
        EXPECT_FALSE(f.state.controls.hardwareMenuEnabled);

        // The same server again, its status readable now: not "the same server", a fresh set-up.
        f.link().disconnect();
        ASSERT_TRUE(ConnectRemote(f.state));
        // The failed set-up must not be remembered. Otherwise this login would be taken as the
        // same server and skip the download.
        EXPECT_NE(f.state.log.lastLine(), link::msg::kSameServer);
        EXPECT_GT(f.requestsWithCode(cmd::kConfigBlockRemote), 0);
        EXPECT_TRUE(f.logged(QStringLiteral("ハードウェアは正常です。")));
        EXPECT_TRUE(f.state.controls.analyzer.runEnabled);
    }
}

// The same at start-up on the remote interface: RUN and the hardware menu stay disabled.
TEST(RemoteLink, StartUpOnTheRemoteInterfaceReportsAnUnreadStatusBlock)
{
    LinkFixture f(11);
    int statusReads = 0;
    // As in the previous test, only the first status read is made too long.
    f.server.setHook([&statusReads](const FakeRequest& r, QByteArray& answer) {
        if (r.code == cmd::kStatusBlock && statusReads++ == 0) {
            answer.append(QByteArray(4, '\x5A'));
            setWord(answer, 0, 0x04500000u + std::uint32_t(answer.size()));
        }
        return FakeAction::Answer;
    });
    // Start-up connects by itself with the fixture's remote settings. The test never calls
    // connect().
    RunStartUp(f.state, {3});
    EXPECT_TRUE(f.logged(kStatusBlockUnread));
    EXPECT_EQ(f.requestsWithCode(cmd::kConfigBlockRemote), 0);
    EXPECT_FALSE(f.logged(QStringLiteral("ハードウェアは正常です。")));
    EXPECT_FALSE(f.state.controls.analyzer.runEnabled);
    EXPECT_FALSE(f.state.controls.generatorRunEnabled);
    EXPECT_FALSE(f.state.controls.hardwareMenuEnabled);
}
