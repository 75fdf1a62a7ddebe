// The analyzer's own core driven through the server: login, the start-up download and module
// check, a capture and its memory read, all as requests over loopback to a server on the
// simulated instrument. What the page then shows must be what the server's instrument sampled.

#include "ManualClock.h"
#include "RecordingFrontEnd.h"
#include "RemoteExchange.h"
#include "ServerHarness.h"
#include "SimAnalyzerModule.h"
#include "SimulatedInstrument.h"
#include "capture/RunControl.h"
#include "core/AnalyzerState.h"
#include "files/SettingsFile.h"
#include "setup/ConfigurationDownload.h"
#include "setup/HardwareModes.h"
#include "setup/StartUp.h"
#include "view/Pages.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace seiran;
using namespace seiran::server;
using namespace seiran::server::test;

namespace {

// The remote exchanges over a raw client: one request, its one answer, checked for its sequence
// number and length. Written from the wire format for this test; the analyzer's own link is
// tested with its own code.
class RawRemote final : public RemoteExchange {
public:
    // The client connects on construction. If that fails, send returns false, every exchange
    // yields no answer, and each request counts as a failure instead of throwing.
    explicit RawRemote(quint16 port) : client(port) {}

    // Packs the parameter words little-endian into exactly byteCount zero-filled bytes: with 64
    // bytes and 16 words all are sent, words past byteCount/4 are dropped, and a negative count
    // sends none. The answer must be the bare 8-byte header echoing the sequence number; anything
    // else only counts a failure, so the analyzer code goes on as it would after a lost answer.
    void sendCommand(int module, int command, int byteCount, std::span<const std::uint32_t> params) override
    {
        Bytes p(std::size_t(std::max(byteCount, 0)), 0);
        for (std::size_t i = 0; i < p.size() / 4 && i < params.size(); ++i)
            putWord(p, 4 * i, params[i]);
        // Pre-incremented, so the first request carries 1 and each request has its own number,
        // which the answer's second word must echo.
        const std::uint32_t s = ++sequence;
        const auto a = client.exchange(commandRequest(s, module, command, p), 20000);
        if (!a || a->size() != 8 || wordAt(*a, 4) != s)
            ++failures;
    }

    // The answer must be the 8-byte header plus exactly byteCount bytes, or dest is left
    // untouched. Words are copied from offset 8, at most dest.size() of them; for example, 12
    // bytes fill a 3-word span.
    void receiveData(int module, int command, int byteCount, std::span<std::uint32_t> dest) override
    {
        const std::uint32_t s = ++sequence;
        const auto a = client.exchange(readRequest(s, module, command, byteCount), 20000);
        if (!a || a->size() != std::size_t(byteCount) + 8 || wordAt(*a, 4) != s) {
            ++failures;
            return;
        }
        for (std::size_t i = 0; i < std::size_t(byteCount) / 4 && i < dest.size(); ++i)
            dest[i] = wordAt(*a, 8 + 4 * i);
    }

    RawClient client;
    std::uint32_t sequence = 0;
    // Checked to be zero only after the capture, so a bad answer does not stop the analyzer's own
    // sequence midway.
    int failures = 0;
};

// Resolves the running test binary through /proc/self/exe and returns its folder, where the
// configuration files are looked up.
QString builtConfigurationFolder()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

struct RemoteCase {
    const char* name;
    int type;
    // Null means the case makes no mode change after start-up.
    const char* mode; // nullptr: the start mode
};


class RemoteAnalyzer : public ::testing::TestWithParam<RemoteCase> {};

TEST_P(RemoteAnalyzer, StartUpAndCaptureThroughTheServerShowWhatTheInstrumentSampled)
{
    const RemoteCase c = GetParam();
    ServerThread server(c.type);
    ManualClock clock;
    RecordingFrontEnd frontEnd;
    QTemporaryDir folder;
    AnalyzerState state(clock, frontEnd, folder.path());
    // A null mode becomes an empty string and is skipped, so only the start mode's file is copied
    // for cases without a mode change.
    for (const QString& mode : {startMode(c.type), QString::fromUtf8(c.mode ? c.mode : "")}) {
        if (mode.isEmpty())
            continue;
        const QString file = configurationFileName(mode, c.type);
        ASSERT_TRUE(QFile::copy(QDir(builtConfigurationFolder()).filePath(file), folder.filePath(file))) << file.toStdString();
    }

    RawRemote remote(server.port());
    state.device.InterfaceKind = kInterfaceRemote;
    state.commands.setRemoteExchange(&remote);

    // The login as the analyzer makes it, then who and what the server has.
    std::array<std::uint32_t, 16> login{};
    // Sixteen words make 64 bytes: the password goes from byte 0 and the user ID from word 8 (byte
    // 32), the same layout loginRequest builds. The rest stays zero.
    std::memcpy(login.data(), "secret", 6);
    std::memcpy(login.data() + 8, "user", 4);
    state.commands.SendCommand(0, 0xC1, 64, login);
    std::array<std::uint32_t, 2> words{};
    state.commands.ReceiveData(0, 0xC2, 8, words);
    EXPECT_EQ(words[0], 0x4500u);
    ASSERT_EQ(words[1], 7u);
    state.commands.ReceiveData(0, 0xC3, 8, words);
    ASSERT_EQ(int(words[0] & 0xFFFF), c.type);
    state.device.DeviceType = c.type;
    std::array<std::uint32_t, 3> status{};
    // Types above 9 answer with 12 bytes and older ones with 8, and the span is cut to 3 or 2
    // words to match. The loop below unpacks the words little-endian into 12 status bytes; with 8
    // bytes the third word stays zero, so bytes 8–11 are zero.
    state.commands.ReceiveData(0, 0xE1, c.type > 9 ? 12 : 8, std::span(status).first(c.type > 9 ? 3 : 2));
    for (int b = 0; b < 12; ++b)
        state.device.DeviceStatus.bytes[std::size_t(b)] = std::uint8_t(status[std::size_t(b / 4)] >> (8 * (b % 4)));
    state.device.AltTransferMode = state.device.DeviceStatus.altTransferFlag();

    state.instrument.HardwareMode = startMode(c.type);
    state.instrument.LoadedMode.clear();
    // These run in the analyzer's start-up order: download, settings, instrument set-up and
    // capture timers, and only then the optional mode change.
    DownloadConfiguration(state);
    LoadSettings(state);
    ConfigureInstrument(state);
    connectCaptureTimers(state);
    if (c.mode)
        ChangeHardwareMode(state, QString::fromUtf8(c.mode));
    // On failure the whole log is printed, not just its last line.
    ASSERT_EQ(state.log.lastLine(), QStringLiteral("ハードウェアは正常です。")) << state.log.lines().join(u'\n').toStdString();

    const int page = 0;
    StartCapture(state, page);
    const PageState& p = state.pages[std::size_t(page)];
    // The manual clock is advanced only as far as real time passes, so the analyzer cannot outrun
    // the server's real-time sampling. The test allows up to 60 s of real time for the page to be
    // neither running nor stopping.
    ASSERT_TRUE(runInStepWithServer(clock, [&] { return !p.running && !p.stopRequested; }, 60 * 1000));
    EXPECT_TRUE(state.log.lines().contains(PageCaption(page) + QStringLiteral(" 測定が終わりました。")))
        << state.log.lines().join(u'\n').toStdString();
    EXPECT_EQ(remote.failures, 0);

    // Compared on the server's thread, where its instrument lives (the test's thread waits).
    int wrong = 0;
    std::int64_t compared = 0;
    bool captured = false;
    // run blocks until the lambda has finished on the server's thread, so the locals captured by
    // reference are still alive there and are read only after it returns.
    server.run([&](ServerRuntime& runtime) {
        auto* instrument = dynamic_cast<sim::SimInstrument*>(runtime.usb());
        // If the instrument is not simulated or has no analyzer for the page's module, nothing is
        // compared and captured stays false, which fails below.
        sim::SimAnalyzerModule* module = instrument ? sim::simulatedAnalyzer(*instrument, p.PageModule) : nullptr;
        if (!module)
            return;
        const sim::GroundTruth& truth = module->groundTruth();
        captured = truth.captured;
        if (truth.compressed) {
            wrong += p.recCount != int(truth.records.size());
            for (int i = 0; i < p.recCount && i < int(truth.records.size()) && wrong < 5; ++i) {
                // Only the page's channels are compared; for example, channelCount 16 gives the
                // mask 0xFFFF.
                const std::uint64_t mask = (1ull << p.channelCount) - 1;
                ++compared;
                wrong += (p.displayList.value(i) & mask) != (truth.records[std::size_t(i)].value & mask)
                    || p.displayList.runLength(i) != truth.records[std::size_t(i)].length;
            }
            return;
        }
        wrong += p.dataCount != truth.dataCount || p.triggerPosition != truth.triggerIndex;
        // With more than 32000 samples, the last startupSamples() indices are left out of the
        // comparison.
        const int unshown = p.dataCount > 32000 ? module->startupSamples() : 0;
        for (int j = 0; j < p.dataCount - unshown && wrong < 5; ++j) {
            // Samples marked 0 in carried are skipped and not counted; an empty carried list makes
            // every sample count.
            if (!truth.carried.empty() && truth.carried[std::size_t(j)] == 0)
                continue;
            ++compared;
            for (int ch = 0; ch < p.channelCount; ++ch)
                if (p.sampleBits.level(ch, j) != truth.level(ch, j)) {
                    ++wrong;
                    break;
                }
        }
    });
    EXPECT_TRUE(captured);
    EXPECT_EQ(wrong, 0);
    // At least half must really have been compared, so a capture skipped almost entirely cannot
    // pass; for example, dataCount 1000 needs 501.
    EXPECT_GT(compared, (p.compressed ? p.recCount : p.dataCount) / 2);
    CloseProgram(state);
}

INSTANTIATE_TEST_SUITE_P(Models, RemoteAnalyzer,
                         ::testing::Values(RemoteCase{"TK_C4_start_mode", 11, nullptr},
                                           RemoteCase{"TK_C4_compressed", 11, "圧縮 100MHz 16ch 256Kbit"},
                                           RemoteCase{"TK_C1_32ch_256K_full_memory", 13, "100MHz 32ch 256Kbit"},
                                           RemoteCase{"TK_B3_older_generation", 7, nullptr}),
                         [](const ::testing::TestParamInfo<RemoteCase>& param) { return std::string(param.param.name); });

} // namespace
