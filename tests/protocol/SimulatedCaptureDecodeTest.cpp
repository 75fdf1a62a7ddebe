// The simulated instrument's test signals, captured by the analyzer on bit-plane and compressed
// pages and decoded: what the decoders list must be what the instrument sent.

#include "ProtocolSettingsBuilder.h"
#include "SimulatedCapture.h"

#include "ManualClock.h"
#include "RecordingFrontEnd.h"
#include "SimSignals.h"
#include "SimulatedInstrument.h"
#include "capture/CaptureSettings.h"
#include "capture/RunControl.h"
#include "core/AnalyzerState.h"
#include "protocol/AnalyzeProtocol.h"
#include "setup/HardwareModes.h"
#include "setup/StartUp.h"
#include "view/PageTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>

using namespace seiran;
using namespace seiran::test;

namespace {

// The analyzer's capture of the simulated instrument, decoded by our decoders.
class CapturedPage : public SimulatedCapture {
public:
    using SimulatedCapture::SimulatedCapture;

    // Clears the listing lines so that texts() shows only this decode. The workspace is kept from
    // one decode to the next.
    bool decode(const DecodeSettings& settings)
    {
        listing.lines.clear();
        return AnalyzeProtocol(EnvironmentOf(state), settings, listing, workspace);
    }

    QStringList texts() const
    {
        QStringList out;
        for (const ListingLine& line : listing.lines)
            out << line.text;
        return out;
    }

    ListingBuffer listing;
    DecodeWorkspace workspace;
};

const char* const kPlanes = "100MHz 32ch 256Kbit";
const char* const kCompressed = "圧縮 100MHz 16ch 256Kbit";

QString expectedUartLine(std::string_view text)
{
    // The listing line expected for one message. For example, "Hi\r\n" becomes "TX:Hi(CR)(LF)".
    QString line = QStringLiteral("TX:");
    for (char c : text)
        line += c == '\r' ? QStringLiteral("(CR)") : c == '\n' ? QStringLiteral("(LF)") : QString(QChar(c));
    return line;
}

// One UART capture: the test suffix, the mode, the capture interval index, the line, the text the
// instrument sends on it, and the bit width.
struct UartCase {
    const char* name;
    const char* mode;
    int intervalIndex;
    int channel;
    std::string_view text;
    const char* width; // empty: AUTO
};

class SimulatedUart : public ::testing::TestWithParam<UartCase> {};

TEST_P(SimulatedUart, ListsTheTextTheInstrumentSent)
{
    const UartCase& c = GetParam();
    CapturedPage rig(c.mode, c.intervalIndex);
    ASSERT_TRUE(rig.captured);
    ASSERT_TRUE(rig.page().hasData);
    // Start in the gap after a message, so that every message listed is whole from its start.
    const std::int32_t idle = rig.idleAfter(c.channel, 1500);
    ASSERT_GT(idle, 0);
    rig.page().cursorA = idle;
    AsyncItems items;
    items.tx = QString::number(c.channel);
    items.range.start = QStringLiteral("カーソルA");
    // A non-empty width makes the decode use that bit width instead of finding the baud rate
    // itself.
    if (*c.width) {
        items.baud = QStringLiteral("ビット幅指定");
        items.width = QString::fromUtf8(c.width);
    }
    DecodeSettings s = AsyncSettings(items);
    // The part length equals the text length, so each line should be exactly one message.
    AddPart(s, QString::number(c.text.size()), "", "TX:,ASCll,,青", "", "RX:,ASCll,,緑");
    ASSERT_TRUE(rig.decode(s)) << rig.state.log.lines().join('\n').toStdString();
    const QStringList lines = rig.texts();
    ASSERT_GE(lines.size(), 2);
    const QString expected = expectedUartLine(c.text);
    // Every line except the last must be the whole message.
    for (qsizetype i = 0; i + 1 < lines.size(); ++i)
        EXPECT_EQ(lines[i], expected) << "line " << i;
    EXPECT_TRUE(expected.startsWith(lines.last())) << "the last message may be cut by the capture's end";
    // A decode that succeeds ends its log with the done message.
    EXPECT_EQ(rig.state.log.lastLine(), kAnalysisDone);
}

// clang-format off
const UartCase kUartCases[] = {
    {"planes_115200_auto", kPlanes, 3, sim::signal::kUartChannel, sim::signal::kUartText, ""},
    {"planes_115200_width_87", kPlanes, 3, sim::signal::kUartChannel, sim::signal::kUartText, "87"},
    {"compressed_115200_auto", kCompressed, 3, sim::signal::kUartChannel, sim::signal::kUartText, ""},
    {"compressed_115200_width_87", kCompressed, 3, sim::signal::kUartChannel, sim::signal::kUartText, "87"},
    {"planes_9600_auto_on_24", kPlanes, 6, sim::signal::kSlowUartChannel, sim::signal::kSlowUartText, ""},
    {"planes_9600_width_104_on_24", kPlanes, 6, sim::signal::kSlowUartChannel, sim::signal::kSlowUartText, "104"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Captures, SimulatedUart, ::testing::ValuesIn(kUartCases),
                         [](const auto& param) { return std::string(param.param.name); });

class SimulatedBuses : public ::testing::TestWithParam<const char*> {};

TEST_P(SimulatedBuses, I2cListsTheWriteAndTheReadWithItsNack)
{
    CapturedPage rig(GetParam(), 3);
    ASSERT_TRUE(rig.captured);
    I2cItems items;
    items.scl = QString::number(sim::signal::kSclChannel);
    items.sda = QString::number(sim::signal::kSdaChannel);
    // The whole capture is decoded, with no range set.
    ASSERT_TRUE(rig.decode(I2cSettings(items))) << rig.state.log.lines().join('\n').toStdString();
    const QString write = QStringLiteral("Address=50 W Data=00 10 A5 3C");
    const QString read = QStringLiteral("Address=50 R Data=5A C3");
    const QStringList lines = rig.texts();
    ASSERT_GE(lines.size(), 4);
    // Every line must be either the write or the read, and no two neighbouring lines may be equal.
    for (qsizetype i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(lines[i] == write || lines[i] == read) << lines[i].toStdString();
        if (i > 0) {
            EXPECT_NE(lines[i], lines[i - 1]) << "writes and reads alternate";
        }
    }
    // Every line must keep the black colour.
    for (const ListingLine& line : rig.listing.lines)
        EXPECT_EQ(line.colour, kLineBlack);
}

TEST_P(SimulatedBuses, SpiListsBothDirectionsByteForByte)
{
    CapturedPage rig(GetParam(), 2);
    ASSERT_TRUE(rig.captured);
    // CS is high for 20 us only before the second burst; start there so bytes are aligned.
    const std::int32_t idle = rig.idleAfter(sim::signal::kCsChannel, 300);
    ASSERT_GT(idle, 0);
    rig.page().cursorB = idle;
    SyncItems items;
    items.clock = QString::number(sim::signal::kSckChannel);
    items.tx = QString::number(sim::signal::kMosiChannel);
    items.rx = QString::number(sim::signal::kMisoChannel);
    items.range.start = QStringLiteral("カーソルB");
    DecodeSettings s = SyncSettings(items);
    AddPart(s, "8", "", "MOSI=,HEX,,青", "", "MISO=,HEX,,赤");
    ASSERT_TRUE(rig.decode(s)) << rig.state.log.lines().join('\n').toStdString();
    const QStringList lines = rig.texts();
    // The ten-byte exchange that repeats in each burst, for MOSI and MISO at the same positions.
    const QStringList mosi = {"03", "00", "10", "00", "00", "00", "9F", "00", "00", "00"};
    const QStringList miso = {"FF", "FF", "FF", "FF", "53", "45", "FF", "EF", "40", "18"};
    ASSERT_GE(lines.size(), 200);
    for (qsizetype i = 0; i + 1 < 200; i += 2) {
        const qsizetype byte = (i / 2) % 10;
        EXPECT_EQ(lines[i], "MOSI=" + mosi[byte]) << "line " << i;
        EXPECT_EQ(lines[i + 1], "MISO=" + miso[byte]) << "line " << i + 1;
    }
    // Thousands of clock edges: the display question came first.
    bool asked = false;
    // The front end records every question asked, and one of them must be an OK/Cancel question
    // with the display question text. Its default answer of yes let the decode go on.
    for (const auto& event : rig.frontEnd.events())
        asked = asked || (event.kind == RecordingFrontEnd::EventKind::AskOkCancel && event.text == kDisplayQuestion);
    EXPECT_TRUE(asked);
}

INSTANTIATE_TEST_SUITE_P(Captures, SimulatedBuses, ::testing::Values(kPlanes, kCompressed),
                         [](const auto& param) { return std::string(param.index == 0 ? "planes" : "compressed"); });

} // namespace
