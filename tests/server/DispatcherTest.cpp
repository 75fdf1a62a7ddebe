// The request dispatcher on the simulated instrument, without sockets: the login and its result,
// the owner rule, and what each relayed request becomes on the USB side.

#include "DeviceRelay.h"
#include "ManualClock.h"
#include "RequestDispatcher.h"
#include "ServerHarness.h"
#include "ServerMessages.h"
#include "ServerState.h"
#include "SimInstrument.h"
#include "SimulatedInstrument.h"

#include <gtest/gtest.h>

using namespace seiran;
using namespace seiran::server;
using namespace seiran::server::test;

namespace {

// Two clients on machines of their own, and a second connection from the first one's machine.
const Peer kA{QStringLiteral("192.0.2.1"), 1};
const Peer kB{QStringLiteral("192.0.2.2"), 2};
// kA2 shares kA's address but not its connection, so owner checks must compare both.
const Peer kA2{QStringLiteral("192.0.2.1"), 3};

// Members are constructed in declaration order, so log and state exist before relay and
// dispatcher, which are built with references to them.
class DispatcherRig {
public:
    explicit DispatcherRig(int type, const QString& id = QStringLiteral("user"), const QString& pw = QStringLiteral("secret"))
        : relay(state, log)
        , dispatcher(state, relay, log)
    {
        // The simulated instrument runs on the rig's manual clock and is made the relay's USB
        // transport before the relay is opened.
        instrument = sim::makeSimulatedInstrument(type, &clock);
        relay.setUsbTransport(instrument.get());
        relay.open();
        // Two empty strings leave the settings as at start; log.clear drops the setup messages, so
        // tests count only their own.
        if (!id.isEmpty() || !pw.isEmpty())
            setCredentials(state, id, pw, log);
        log.clear();
    }

    // The answer, or nullopt when the request went unanswered.
    std::optional<Bytes> send(const Bytes& bytes, const Peer& peer)
    {
        wire::Request request;
        EXPECT_TRUE(wire::parseRequest(bytes, request));
        // dispatch returning false means no answer; answer is reused between calls, so only its
        // first answer.size bytes are copied.
        if (!dispatcher.dispatch(request, peer, answer))
            return std::nullopt;
        return Bytes(answer.bytes.begin(), answer.bytes.begin() + answer.size);
    }

    bool login(const Peer& peer, const std::string& id = "user", const std::string& pw = "secret")
    {
        // The login answer is ignored; success is judged from the state: owner address and
        // connection are this peer's and both ID and password flags are set.
        send(loginRequest(++sequence, id, pw), peer);
        return state.OwnerAddress == peer.address && state.OwnerConnection == peer.connection && state.IdAccepted && state.PasswordAccepted;
    }

    std::uint32_t loginFlags(const Peer& peer)
    {
        const auto a = send(readRequest(++sequence, 0, 0xC2, 8), peer);
        // The flags are the word at byte 12 of the 0xC2 read; an unanswered read yields
        // 0xFFFFFFFF, which no flag test mistakes for a real answer.
        return a ? wordAt(*a, 12) : 0xFFFFFFFFu;
    }

    std::vector<sim::SimRecord> frames() const { return instrument->frames(); }
    std::vector<sim::SimRecord> vendorOuts(int request) const
    {
        std::vector<sim::SimRecord> out;
        for (const sim::SimRecord& r : instrument->records())
            if (r.kind == sim::SimRecord::Kind::VendorOut && r.request == request)
                out.push_back(r);
        return out;
    }

    ManualClock clock;
    RecordingLog log;
    ServerState state;
    DeviceRelay relay;
    RequestDispatcher dispatcher;
    std::unique_ptr<sim::SimInstrument> instrument;
    wire::Answer answer;
    std::uint32_t sequence = 100;
};

// Byte i is i·7 + seed cut to 8 bits (seed 3 gives 3, 10, 17 …), so lost, doubled or reordered
// bytes show when the carried bytes are compared.
Bytes patternBytes(int count, int seed)
{
    Bytes out(std::size_t(count), 0);
    for (int i = 0; i < count; ++i)
        out[std::size_t(i)] = std::uint8_t(i * 7 + seed);
    return out;
}

TEST(ServerLogin, EmptySettingsRefuseEveryLoginAndSayWhatIsMissing)
{
    // Settings as at start: nothing set. An empty login would match empty settings byte for byte.
    DispatcherRig rig(11, QString(), QString());
    // The three pairs are empty/empty, ID only and password only; each must leave no owner and the
    // low three flag bits clear.
    for (const auto& [id, pw] : {std::pair{"", ""}, std::pair{"user", ""}, std::pair{"", "secret"}}) {
        EXPECT_FALSE(rig.login(kA, id, pw)) << id << "/" << pw;
        EXPECT_EQ(rig.state.OwnerAddress, QString());
        EXPECT_EQ(rig.loginFlags(kA) & 7u, 0u);
    }
    // Each of the three attempts logs one credentials message and one ID error.
    EXPECT_EQ(rig.log.count(msg::kSetCredentials), 3);
    EXPECT_EQ(rig.log.count(msg::kUserIdError), 3);
    // Nothing but the login and its result is served to a client that holds nothing.
    EXPECT_FALSE(rig.send(readRequest(1, 0, 0xC3, 8), kA));

    // Only one setting made: still refused.
    setCredentials(rig.state, QStringLiteral("user"), QString(), rig.log);
    // Only the ID set, the password still empty.
    EXPECT_FALSE(rig.login(kA, "user", ""));
}

TEST(ServerLogin, LoginResultCarriesVersionAndFlagsAndSequence)
{
    DispatcherRig rig(11);
    ASSERT_TRUE(rig.login(kA));
    // The sequence number of the read comes back at byte 4.
    const auto a = rig.send(readRequest(0xDEADBEEFu, 0, 0xC2, 8), kA);
    ASSERT_TRUE(a);
    ASSERT_EQ(a->size(), 16u);
    EXPECT_EQ(wordAt(*a, 0), 0x04500010u);
    EXPECT_EQ(wordAt(*a, 4), 0xDEADBEEFu);
    EXPECT_EQ(wordAt(*a, 8), 0x4500u);
    EXPECT_EQ(wordAt(*a, 12), 7u); // ID, password, instrument held; bit 3 never
    // The login's own answer: 8 bytes, its sequence number.
    const auto login = rig.send(loginRequest(77, "user", "secret"), kA);
    ASSERT_TRUE(login);
    // Bytes 4 to 7 hold the login's sequence number 77, little-endian.
    EXPECT_EQ(*login, (Bytes{0x08, 0x00, 0x50, 0x04, 77, 0, 0, 0}));
    // Two logins so far, each logging one ID and one password acceptance.
    EXPECT_EQ(rig.log.count(msg::kUserIdOk), 2);
    EXPECT_EQ(rig.log.count(msg::kPasswordOk), 2);
}

TEST(ServerLogin, ThirtyTwoCharacterIdFillsItsFieldWithoutTerminator)
{
    // Both strings are exactly 32 characters long.
    const std::string id32(32, 'k');
    const std::string pw32 = "0123456789abcdefghijklmnopqrstuv";
    DispatcherRig rig(11, QString::fromStdString(id32), QString::fromStdString(pw32));
    EXPECT_TRUE(rig.login(kA, id32, pw32));
    // One character short or one different is no match, at the end of the field too.
    EXPECT_FALSE(rig.login(kB, id32.substr(0, 31), pw32));
    EXPECT_FALSE(rig.login(kB, id32, pw32.substr(0, 31) + "w"));
    EXPECT_EQ(rig.state.OwnerAddress, kA.address);
}

TEST(ServerLogin, JapaneseCredentialsMatchInCodePage932AndUtf8)
{
    DispatcherRig rig(11, QStringLiteral("測定者"), QStringLiteral("パス"));
    // The same two settings sent as bytes in two encodings; both succeed, the second from kB
    // taking over.
    EXPECT_TRUE(rig.login(kA, "\x91\xaa\x92\xe8\x8e\xd2", "\x83\x70\x83\x58"));                       // CP932
    EXPECT_TRUE(rig.login(kB, "\xe6\xb8\xac\xe5\xae\x9a\xe8\x80\x85", "\xe3\x83\x91\xe3\x82\xb9")); // UTF-8
    // Only the first four bytes of the CP932 ID: refused.
    EXPECT_FALSE(rig.login(kA, "\x91\xaa\x92\xe8", "\x83\x70\x83\x58"));
}

TEST(ServerOwner, SecondClientTakesOverAndTheFirstGoesUnanswered)
{
    DispatcherRig rig(11);
    ASSERT_TRUE(rig.login(kA));
    EXPECT_TRUE(rig.send(readRequest(1, 0, 0xC3, 8), kA));
    ASSERT_TRUE(rig.login(kB));
    EXPECT_EQ(rig.state.OwnerAddress, kB.address);
    // Once kB owns the instrument, kA's reads and commands go unanswered.
    EXPECT_FALSE(rig.send(readRequest(2, 0, 0xC3, 8), kA));
    EXPECT_FALSE(rig.send(commandRequest(3, 1, 0x21, Bytes(8, 0)), kA));
    EXPECT_TRUE(rig.send(readRequest(4, 0, 0xC3, 8), kB));
    // The login result stays open to anyone.
    EXPECT_EQ(rig.loginFlags(kA), 7u);
}

TEST(ServerOwner, AnotherConnectionFromTheOwnersAddressIsServedOnlyAfterItsOwnLogin)
{
    DispatcherRig rig(11);
    ASSERT_TRUE(rig.login(kA));
    // The USB record count before kA2's requests, to show none of them reach the instrument.
    const std::size_t usbBefore = rig.instrument->records().size();
    // Same address, no login: nothing but the login result, and nothing reaches the instrument.
    EXPECT_FALSE(rig.send(readRequest(1, 0, 0xC3, 8), kA2));
    EXPECT_FALSE(rig.send(commandRequest(2, 0, 0xE0), kA2));
    EXPECT_FALSE(rig.send(readRequest(3, 0, 0xE1, 12), kA2));
    EXPECT_EQ(rig.instrument->records().size(), usbBefore);
    EXPECT_EQ(rig.loginFlags(kA2), 7u);
    EXPECT_TRUE(rig.send(readRequest(4, 0, 0xC3, 8), kA));

    // Its own login takes over, as one from another machine would; the first goes unanswered.
    ASSERT_TRUE(rig.login(kA2));
    // The owner address does not change, as kA2 shares it; ownership moves by connection.
    EXPECT_EQ(rig.state.OwnerAddress, kA.address);
    EXPECT_TRUE(rig.send(readRequest(5, 0, 0xC3, 8), kA2));
    EXPECT_FALSE(rig.send(readRequest(6, 0, 0xC3, 8), kA));
    EXPECT_FALSE(rig.send(commandRequest(7, 1, 0x21, Bytes(8, 0)), kA));
}

TEST(ServerOwner, WrongPasswordClearsTheFlagButKeepsTheOwner)
{
    DispatcherRig rig(11);
    ASSERT_TRUE(rig.login(kA));
    // The ID matches but the password does not, so login reports false.
    EXPECT_FALSE(rig.login(kB, "user", "guess"));
    EXPECT_EQ(rig.log.count(msg::kPasswordError), 1);
    EXPECT_EQ(rig.state.OwnerAddress, kA.address);
    EXPECT_EQ(rig.loginFlags(kB), 1u | 4u); // ID accepted, password not, instrument still held
    EXPECT_TRUE(rig.send(readRequest(5, 0, 0xC3, 8), kA));
    EXPECT_FALSE(rig.send(readRequest(6, 0, 0xC3, 8), kB));
}

TEST(ServerRelay, InstrumentAnswerNamesTypeAndOpenResult)
{
    DispatcherRig rig(11);
    ASSERT_TRUE(rig.login(kA));
    const auto a = rig.send(readRequest(9, 0, 0xC3, 8), kA);
    ASSERT_TRUE(a);
    // The low 16 bits carry the instrument type 11; byte 12 reports a successful open as 0.
    EXPECT_EQ(wordAt(*a, 8), 0x1209u * 65536u + 11u);
    EXPECT_EQ(wordAt(*a, 12), 0u);

    // No instrument: the server still answers, reports the open result and refuses relays.
    DispatcherRig none(11);
    // The instrument vanishes and the relay is opened again, so the open fails.
    none.instrument->setVanished(true);
    none.relay.open();
    ASSERT_TRUE(none.login(kA));
    const auto b = none.send(readRequest(9, 0, 0xC3, 8), kA);
    ASSERT_TRUE(b);
    // Bit 0 marks the failure and at least one of bits 1 to 4 is set with it.
    EXPECT_EQ(wordAt(*b, 12) & 1u, 1u);
    EXPECT_NE(wordAt(*b, 12) & 0x1Eu, 0u);
    none.log.clear();
    // Still answered, but nothing is relayed; the only log line is the interface error.
    EXPECT_TRUE(none.send(commandRequest(10, 1, 0x21, Bytes(8, 0)), kA));
    EXPECT_EQ(none.log.lines(), QStringList{QStringLiteral("現在InterfaceError状態のため、コマンドを送信できません。")});
}

// What a 1024-byte block must become for one instrument type.
struct ConfigBlockCase {
    int type;
    int frames;        // USB frames written
    int frameEndpoint;
    int frameLength;
    int vendorF8;      // vendor 0xF8 requests
    int vendorLength;
};

class ServerConfigBlock : public ::testing::TestWithParam<ConfigBlockCase> {};

// Type 7 sends 32 frames of 34 bytes, two header bytes and 32 data bytes each (32 × 32 = 1024);
// type 11 sends 16 vendor 0xF8 requests of 64 bytes (16 × 64 = 1024).
TEST_P(ServerConfigBlock, BlockOf1024BytesIsCutForTheGeneration)
{
    const ConfigBlockCase c = GetParam();
    DispatcherRig rig(c.type);
    ASSERT_TRUE(rig.login(kA));
    // A block belongs to a download, which the analyzer opens with 0xF1.
    ASSERT_TRUE(rig.send(commandRequest(10, 0, 0xF1), kA));
    // Records from the login and 0xF1 are cleared, so only the block's traffic is counted.
    rig.instrument->clearRecords();
    const Bytes block = patternBytes(1024, c.type);
    ASSERT_TRUE(rig.send(commandRequest(11, 0, 0xF7, block), kA));

    const auto frames = rig.frames();
    ASSERT_EQ(int(frames.size()), c.frames);
    Bytes carried;
    for (const sim::SimRecord& f : frames) {
        EXPECT_EQ(f.endpoint, c.frameEndpoint);
        EXPECT_EQ(f.length, c.frameLength);
        EXPECT_EQ(f.code, 0xF6);
        // The first two bytes of each frame are skipped; the rest are block data.
        carried.insert(carried.end(), f.bytes.begin() + 2, f.bytes.end());
    }
    const auto vendor = rig.vendorOuts(0xF8);
    ASSERT_EQ(int(vendor.size()), c.vendorF8);
    for (const sim::SimRecord& v : vendor) {
        EXPECT_EQ(v.length, c.vendorLength);
        carried.insert(carried.end(), v.bytes.begin(), v.bytes.end());
    }
    EXPECT_EQ(carried, block); // every byte, in order
}

INSTANTIATE_TEST_SUITE_P(Types, ServerConfigBlock,
                         ::testing::Values(ConfigBlockCase{7, 32, 6, 34, 0, 0}, ConfigBlockCase{11, 0, 0, 0, 16, 64}));

TEST(ServerRelay, PatternEntriesWithLw258BecomeThirtyTwoSingleEntryCommands)
{
    for (const int type : {7, 11}) {
        DispatcherRig rig(type);
        ASSERT_TRUE(rig.login(kA));
        rig.instrument->clearRecords();
        const Bytes entries = patternBytes(256, 3);
        Bytes request = commandRequest(12, 5, 0xA9, entries);
        // The low half of the length word is 258 for 256 entry bytes; 256 bytes make 32 entries of
        // 8 bytes each, one frame per entry.
        ASSERT_EQ(wordAt(request, 12) & 0xFFFF, 258u);
        ASSERT_TRUE(rig.send(request, kA));
        const auto frames = rig.frames();
        ASSERT_EQ(frames.size(), 32u) << type;
        for (std::size_t i = 0; i < frames.size(); ++i) {
            EXPECT_EQ(frames[i].module, 5);
            EXPECT_EQ(frames[i].code, 0xA2);
            EXPECT_EQ(frames[i].endpoint, 2);
            ASSERT_EQ(frames[i].params.size(), 2u);
            // Each frame's two parameters are the entry's two 32-bit words, at offsets 8i and 8i +
            // 4.
            EXPECT_EQ(frames[i].params[0], wordAt(entries, 8 * i));
            EXPECT_EQ(frames[i].params[1], wordAt(entries, 8 * i + 4));
        }
    }
}

TEST(ServerRelay, PatternEntriesBeyondTheRequestAreNeverMadeUp)
{
    DispatcherRig rig(11);
    ASSERT_TRUE(rig.login(kA));
    rig.instrument->clearRecords();
    Bytes request = commandRequest(13, 5, 0xA9, patternBytes(16, 1));
    // 1026 declares 1024 bytes, 128 entries, but only 16 bytes are sent: two frames, none for the
    // missing entries.
    putWord(request, 12, 0x00060000u | 1026u); // claims 128 entries, carries 2
    ASSERT_TRUE(rig.send(request, kA));
    EXPECT_EQ(rig.frames().size(), 2u);
}

TEST(ServerRelay, PackedBlockFollowsTheFirmwareLevelOfTheLastStatusRead)
{
    for (const int level : {1, 2}) {
        DispatcherRig rig(11);
        rig.instrument->setFirmwareLevel(level);
        ASSERT_TRUE(rig.login(kA));
        // The 0xE1 status read stores the firmware level (status byte 2) in ServerStatusCopy,
        // which decides how the later block is cut.
        const auto status = rig.send(readRequest(14, 0, 0xE1, 12), kA);
        ASSERT_TRUE(status);
        EXPECT_EQ(status->size(), 20u);
        EXPECT_EQ((*status)[8 + 2], level);
        EXPECT_EQ(rig.state.ServerStatusCopy[2], level);
        rig.instrument->clearRecords();
        const Bytes block = patternBytes(1024, 9);
        ASSERT_TRUE(rig.send(commandRequest(15, 4, 0xAA, block), kA));
        const auto frames = rig.frames();
        // Level 1 cuts 1024 bytes into 128 frames of 8 data bytes; level 2 into 32 frames of 32.
        ASSERT_EQ(frames.size(), level >= 2 ? 32u : 128u);
        Bytes carried;
        for (const sim::SimRecord& f : frames) {
            EXPECT_EQ(f.module, 4);
            EXPECT_EQ(f.code, level >= 2 ? 0xA6 : 0xA2);
            // The data follows the first six bytes of each frame.
            carried.insert(carried.end(), f.bytes.begin() + 6, f.bytes.end());
        }
        EXPECT_EQ(carried, block);
    }
}

TEST(ServerRelay, CountsThatAreNoMultipleOfEightAreLoggedAndStillAnswered)
{
    DispatcherRig rig(11);
    ASSERT_TRUE(rig.login(kA));
    rig.instrument->clearRecords();
    rig.log.clear();
    // 12 bytes is no multiple of 8: the command and the read are each logged and still answered,
    // the read with 8 + 12 = 20 bytes, and no frame is sent.
    EXPECT_TRUE(rig.send(commandRequest(16, 1, 0x21, Bytes(12, 0)), kA));
    const auto read = rig.send(readRequest(17, 1, 0x30, 12), kA);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->size(), 20u);
    EXPECT_EQ(rig.log.lines(), (QStringList{QStringLiteral("USBWCount-2が8の倍数ではありません。"),
                                            QStringLiteral("USBWCount-2=12 Command=1021"),
                                            QStringLiteral("USBRCountが8の倍数ではありません。"),
                                            QStringLiteral("USBRCount=12 Command=1030")}));
    EXPECT_TRUE(rig.frames().empty());
}

TEST(ServerRelay, LengthWordLongerThanAUsbFrameSendsNothing)
{
    DispatcherRig rig(11);
    ASSERT_TRUE(rig.login(kA));
    rig.instrument->clearRecords();
    Bytes request = commandRequest(18, 1, 0x21, Bytes(8, 0));
    // The length word claims 1024 parameter bytes: nothing is sent, one range message is logged,
    // and the request is still answered.
    putWord(request, 12, 0x00020000u | 1026u); // Lw says 1024 parameter bytes
    EXPECT_TRUE(rig.send(request, kA));
    EXPECT_TRUE(rig.frames().empty());
    EXPECT_EQ(rig.log.countContaining(QStringLiteral("USBWCount-2が範囲外です。")), 1);
}

TEST(ServerRelay, FpgaResetStartsTheSequenceAgainSoAcknowledgementsStayInStep)
{
    DispatcherRig rig(11);
    ASSERT_TRUE(rig.login(kA));
    for (std::uint32_t i = 0; i < 5; ++i)
        rig.send(commandRequest(20 + i, 1, 0x21, Bytes(8, 0)), kA);
    // Five commands move the sequence on; the 0xE0 reset starts it again, so the next frame
    // carries sequence 1 and no sequence error is logged.
    rig.send(commandRequest(30, 0, 0xE0), kA);
    rig.log.clear();
    rig.send(commandRequest(31, 1, 0x21, Bytes(8, 0)), kA);
    EXPECT_EQ(rig.log.countContaining(QStringLiteral("送信シーケンスエラー")), 0) << rig.log.lines().join(u'\n').toStdString();
    EXPECT_EQ(rig.frames().back().sequence, 1);
}

TEST(ServerRelay, AllSlotReadsGatherSixteenWords)
{
    DispatcherRig rig(11);
    ASSERT_TRUE(rig.login(kA));
    rig.instrument->clearRecords();
    // A 64-byte 0x34 read becomes 16 frames, one per slot 0 to 15, each code 0x30, and an answer
    // of 8 + 64 = 72 bytes.
    const auto a = rig.send(readRequest(40, 0, 0x34, 64), kA);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->size(), 72u);
    const auto frames = rig.frames();
    ASSERT_EQ(frames.size(), 16u);
    for (int slot = 0; slot < 16; ++slot) {
        EXPECT_EQ(frames[std::size_t(slot)].module, slot);
        EXPECT_EQ(frames[std::size_t(slot)].code, 0x30);
    }
    rig.instrument->clearRecords();
    // The 0x35 form reads each slot with code 0x32.
    ASSERT_TRUE(rig.send(readRequest(41, 0, 0x35, 64), kA));
    for (const sim::SimRecord& f : rig.frames())
        EXPECT_EQ(f.code, 0x32);
}

TEST(ServerRelay, OlderTypesUseFourByteReadsOnBuiltInSlots)
{
    DispatcherRig rig(7);
    ASSERT_TRUE(rig.login(kA));
    rig.instrument->clearRecords();
    ASSERT_TRUE(rig.send(readRequest(42, 0, 0x35, 64), kA));
    int fourByteReads = 0;
    for (const sim::SimRecord& r : rig.instrument->records())
        if (r.kind == sim::SimRecord::Kind::PipeRead && r.length == 4)
            ++fourByteReads;
    // On type 7, the 0x35 read makes exactly eight 4-byte pipe reads.
    EXPECT_EQ(fourByteReads, 8);
}

} // namespace
