// The request framing, the credentials, the security dialog's rules, the credentials file and
// the pacing of failed logins: functions on bytes and values, no sockets.

#include "Credentials.h"
#include "LoginThrottle.h"
#include "ServerHarness.h"
#include "ServerMessages.h"
#include "ServerState.h"
#include "WireFormat.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace seiran::server;
using namespace seiran::server::test;
using Status = wire::FrameCheck::Status;
using Fault = wire::FrameCheck::Fault;

namespace {

Bytes firstWord(std::uint32_t word, std::size_t total)
{
    Bytes out(total, 0);
    putWord(out, 0, word);
    return out;
}

struct FrameCase {
    const char* name;
    Bytes bytes;
    Status status;
    Fault fault;
};

TEST(ServerWire, FrameCheckTable)
{
    Bytes longRead = readRequest(1, 1, 0x33, 2048);
    Bytes tooLongRead = readRequest(1, 1, 0x33, 4097);
    const Bytes c2 = readRequest(1, 0, 0xC2, 8);
    const Bytes command = commandRequest(1, 1, 0x21, Bytes(8));
    const FrameCase cases[] = {
        {"nothing yet", {}, Status::NeedMore, Fault::None},
        {"three bytes", {0x14, 0x00, 0x50}, Status::NeedMore, Fault::None},
        {"header half", Bytes(c2.begin(), c2.begin() + 10), Status::NeedMore, Fault::None},
        {"whole read", c2, Status::Ready, Fault::None},
        {"largest read", longRead, Status::Ready, Fault::None},
        {"command missing params", Bytes(command.begin(), command.end() - 1), Status::NeedMore, Fault::None},
        {"whole 1044", commandRequest(1, 0, 0xF7, Bytes(1024)), Status::Ready, Fault::None},
        {"zero length", firstWord(0x04500000u, 20), Status::Invalid, Fault::TooShort},
        {"length 19", firstWord(0x04500013u, 20), Status::Invalid, Fault::TooShort},
        {"length 1045", firstWord(0x04500415u, 4), Status::Invalid, Fault::TooLong},
        {"length 65535", firstWord(0x0450FFFFu, 4), Status::Invalid, Fault::TooLong},
        {"wrong tag", firstWord(0x04600014u, 20), Status::Invalid, Fault::WrongTag},
        {"bits 19-16 set", firstWord(0x04510014u, 20), Status::Invalid, Fault::WrongTag},
        {"http", {'G', 'E', 'T', ' ', '/'}, Status::Invalid, Fault::WrongTag},
        {"read of 4097", tooLongRead, Status::Invalid, Fault::ReadTooLong},
    };
    for (const FrameCase& c : cases) {
        const wire::FrameCheck check = wire::checkFrame(c.bytes);
        EXPECT_EQ(check.status, c.status) << c.name;
        EXPECT_EQ(check.fault, c.fault) << c.name;
    }
}

TEST(ServerWire, ParseTakesTheFieldsAndZeroesTheRestOfTheParameters)
{
    Bytes bytes = commandRequest(0x01020304u, 3, 0xA9, Bytes{1, 2, 3, 4, 5, 6, 7, 8});
    wire::Request r;
    r.params.fill(0xEE); // what an earlier request left
    ASSERT_TRUE(wire::parseRequest(bytes, r));
    EXPECT_EQ(r.length, 28u);
    EXPECT_EQ(r.sequence, 0x01020304u);
    EXPECT_EQ(r.command, 0x30A9u);
    EXPECT_EQ(r.usbLength, 10);
    EXPECT_EQ(r.endpoint, 2);
    EXPECT_EQ(r.readCount, 0);
    EXPECT_EQ(r.paramBytes, 8);
    EXPECT_EQ(r.paramWord(1), 0x08070605u);
    EXPECT_EQ(r.paramWord(2), 0u);
    EXPECT_EQ(r.params[1023], 0);

    // Only one whole request is a request: a short one or a wrong tag is refused.
    bytes.pop_back();
    EXPECT_FALSE(wire::parseRequest(bytes, r));
}

TEST(ServerWire, AnswerHeaderCarriesLengthAndSequence)
{
    wire::Answer a;
    a.start(42, 2048);
    EXPECT_EQ(a.size, 2056);
    EXPECT_EQ(wire::readWord(a.bytes.data()), 0x04500808u);
    EXPECT_EQ(wire::readWord(a.bytes.data() + 4), 42u);
    a.start(43, 0);
    EXPECT_EQ(wire::readWord(a.bytes.data()), 0x04500008u);
}

TEST(ServerSecurity, CredentialMatchesOnlyItsOwnText)
{
    Credential c;
    ASSERT_TRUE(c.set(QStringLiteral("abc")));
    std::uint8_t field[32] = {'a', 'b', 'c'};
    EXPECT_TRUE(c.matches(field));
    field[3] = 'd';
    EXPECT_FALSE(c.matches(field));
    field[3] = 0;
    field[5] = 'x'; // after the terminator: not part of the text
    EXPECT_TRUE(c.matches(field));
    field[2] = 0;
    EXPECT_FALSE(c.matches(field));

    Credential empty;
    std::uint8_t zeros[32] = {};
    EXPECT_FALSE(empty.matches(zeros));
    EXPECT_FALSE(c.set(QString(33, u'x')));
    EXPECT_EQ(c.text(), QStringLiteral("abc"));
    // 11 kanji: 22 bytes in CP932, 33 in UTF-8 — the CP932 form is what fits.
    EXPECT_TRUE(c.set(QString(11, QChar(0x6E2C))));
}

TEST(ServerSecurity, DialogKeepsStarredBoxesAndSetsEveryOtherText)
{
    RecordingLog log;
    ServerState state;
    EXPECT_EQ(maskedCredential(state.UserID), QString());

    applySecurityTexts(state, QStringLiteral("user"), QString(), log);
    EXPECT_EQ(log.lines().last(), msg::kPasswordEmpty);
    applySecurityTexts(state, QString(), QStringLiteral("pw"), log);
    EXPECT_EQ(log.lines().last(), msg::kUserIdEmpty);
    applySecurityTexts(state, QStringLiteral("user"), QStringLiteral("pw"), log);
    EXPECT_EQ(log.lines().last(), msg::kCredentialsSet);

    // OK without typing: the boxes hold their stars, both settings stay.
    applySecurityTexts(state, maskedCredential(state.UserID), maskedCredential(state.Password), log);
    EXPECT_EQ(state.UserID.text(), QStringLiteral("user"));
    EXPECT_EQ(state.Password.text(), QStringLiteral("pw"));
    EXPECT_EQ(maskedCredential(state.UserID), QStringLiteral("****"));

    // Too long for the login: kept as it was, and the operator is told.
    applySecurityTexts(state, QString(40, u'u'), QStringLiteral("**"), log);
    EXPECT_EQ(state.UserID.text(), QStringLiteral("user"));
    EXPECT_TRUE(log.lines().contains(msg::kCredentialTooLong));
    // No line of the log ever shows a password.
    for (const QString& line : log.lines())
        EXPECT_FALSE(line.contains(QStringLiteral("pw"))) << line.toStdString();
}

TEST(ServerSecurity, CredentialsFileTable)
{
    struct Case {
        const char* name;
        QByteArray bytes;
        bool ok;
        std::optional<QString> id;
        std::optional<QString> pw;
    };
    const Case cases[] = {
        {"both", "TOBIRA_USER_ID=lab\nTOBIRA_PASSWORD=p=q w\n", true, QStringLiteral("lab"), QStringLiteral("p=q w")},
        {"crlf and comments", "# service\r\n\r\nTOBIRA_PASSWORD=x\r\nTOBIRA_USER_ID=y\r\n", true, QStringLiteral("y"), QStringLiteral("x")},
        {"utf8", "TOBIRA_USER_ID=測定\n", true, QStringLiteral("測定"), std::nullopt},
        {"empty file", "", true, std::nullopt, std::nullopt},
        {"other line", "PASSWORD=x\n", false, std::nullopt, std::nullopt},
        {"no equals", "TOBIRA_USER_ID\n", false, std::nullopt, std::nullopt},
        {"not utf8", "TOBIRA_USER_ID=\xff\xfe\n", false, std::nullopt, std::nullopt},
        {"too long", QByteArray(5000, '#'), false, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        QString error;
        const auto parsed = parseCredentialsFile(c.bytes, &error);
        ASSERT_EQ(parsed.has_value(), c.ok) << c.name;
        if (!parsed) {
            EXPECT_FALSE(error.isEmpty()) << c.name;
            continue;
        }
        EXPECT_EQ(parsed->userId, c.id) << c.name;
        EXPECT_EQ(parsed->password, c.pw) << c.name;
    }
}

TEST(ServerSecurity, FailedLoginsFromOneAddressAreSpacedOutAndSuccessClearsThem)
{
    LoginThrottle::Policy policy;
    policy.freeFailures = 3;
    policy.firstDelayMs = 1000;
    policy.maxDelayMs = 8000;
    LoginThrottle throttle(policy);
    const QString a = QStringLiteral("192.0.2.7");
    const QString b = QStringLiteral("192.0.2.8");
    std::int64_t now = 0;
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(throttle.scheduleLogin(a, now), now);
        throttle.recordResult(a, false, now);
    }
    // The third failure starts the pause: the next login waits a second, two at once are spaced.
    EXPECT_EQ(throttle.scheduleLogin(a, now), now + 1000);
    EXPECT_EQ(throttle.scheduleLogin(a, now), now + 2000);
    EXPECT_EQ(throttle.scheduleLogin(b, now), now); // another address is not held up
    now += 2000;
    throttle.recordResult(a, false, now);
    EXPECT_GE(throttle.scheduleLogin(a, now), now + 2000); // doubled
    for (int i = 0; i < 20; ++i)
        throttle.recordResult(a, false, now);
    const std::int64_t later = now + 30000;
    // Past its pause a login is checked at once; the one after it waits the ceiling, not 2^20 s.
    EXPECT_EQ(throttle.scheduleLogin(a, later), later);
    EXPECT_EQ(throttle.scheduleLogin(a, later), later + 8000);
    throttle.recordResult(a, true, later);
    EXPECT_EQ(throttle.failures(a, later), 0);
    EXPECT_EQ(throttle.scheduleLogin(a, later), later);
}

// Fifteen connections from one address keep sending wrong logins for 45 s, each sending its next
// as soon as the last is answered; the right user behind the same address logs in during the
// attack and after it. Time is the throttle's own argument, so the minutes run in no time.
TEST(ServerSecurity, GuessingFromManyConnectionsNeverPutsTheRightLoginPastTheClientsDeadline)
{
    const LoginThrottle::Policy policy; // as the server runs
    constexpr std::int64_t kClientDeadlineMs = 20000;
    LoginThrottle throttle(policy);
    const QString a = QStringLiteral("192.0.2.9");
    constexpr std::int64_t kAttackEndsMs = 45000;
    std::vector<std::int64_t> nextSend(15, 0); // when each attacking connection sends again
    std::int64_t longestUserWait = 0;
    int checked = 0;
    std::int64_t userLoginAt = 5000;
    for (;;) {
        const auto attacker = std::min_element(nextSend.begin(), nextSend.end());
        const bool userFirst = userLoginAt <= *attacker;
        const std::int64_t now = userFirst ? userLoginAt : *attacker;
        if (now >= kAttackEndsMs)
            break;
        const std::int64_t turn = throttle.scheduleLogin(a, now);
        ASSERT_GE(turn, now);
        if (userFirst) {
            // Its check succeeds, but the turn it was given is what the client waits for.
            longestUserWait = std::max(longestUserWait, turn - now);
            userLoginAt += 7000;
            continue;
        }
        throttle.recordResult(a, false, turn);
        ++checked;
        *attacker = turn + 5; // answered, and the next guess goes out at once
    }
    EXPECT_GT(throttle.failures(a, kAttackEndsMs), policy.freeFailures) << "the attack was not slowed";
    EXPECT_LE(longestUserWait, std::int64_t(policy.maxDelayMs));
    EXPECT_LT(longestUserWait, kClientDeadlineMs);
    // Fifteen connections get at most one check each per ceiling, not one per 5 ms.
    EXPECT_LE(checked, policy.freeFailures + 15 * int(kAttackEndsMs / policy.maxDelayMs + 2));

    // After the attack: the next login within the ceiling, and after a quiet while at once, with
    // the count started again rather than grown.
    const std::int64_t after = kAttackEndsMs + 1000;
    EXPECT_LE(throttle.scheduleLogin(a, after) - after, std::int64_t(policy.maxDelayMs));
    const std::int64_t quiet = kAttackEndsMs + policy.quietMs + policy.maxDelayMs;
    EXPECT_EQ(throttle.failures(a, quiet), 0);
    EXPECT_EQ(throttle.scheduleLogin(a, quiet), quiet);
    throttle.recordResult(a, false, quiet);
    EXPECT_EQ(throttle.failures(a, quiet), 1);
    EXPECT_EQ(throttle.scheduleLogin(a, quiet), quiet);
}

TEST(ServerSecurity, ThrottleKeepsABoundedNumberOfAddresses)
{
    LoginThrottle::Policy policy;
    policy.maxAddresses = 100;
    LoginThrottle throttle(policy);
    for (int i = 0; i < 1000; ++i)
        throttle.recordResult(QStringLiteral("10.0.%1.%2").arg(i / 256).arg(i % 256), false, i);
    EXPECT_LE(throttle.trackedAddresses(), 100);
}

} // namespace
