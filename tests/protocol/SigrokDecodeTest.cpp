// sigrok's decoders beside our own on captures of the simulated instrument: the same bytes from
// UART, I2C and SPI, a stacked decoder, and what a decode that cannot run says.

#include "ProtocolSettingsBuilder.h"
#include "SimulatedCapture.h"

#include "ManualClock.h"
#include "RecordingFrontEnd.h"
#include "SimSignals.h"
#include "SimulatedInstrument.h"
#include "annotation/AnnotationCsv.h"
#include "capture/CaptureSettings.h"
#include "capture/RunControl.h"
#include "core/AnalyzerState.h"
#include "protocol/AnalyzeProtocol.h"
#include "setup/HardwareModes.h"
#include "setup/StartUp.h"
#include "sigrok/SigrokDecoders.h"
#include "view/PageLists.h"
#include "view/PageTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace seiran;
using namespace seiran::test;

namespace {

// Compares sigrok's decoders with our own on captures of the simulated instrument. CapturedPage
// captures page 0 once, in the constructor it inherits from SimulatedCapture. `ours` then runs
// AnalyzeProtocol on that page and keeps only the listing's texts, and `sigrok` parses stack texts
// and runs sigrok::DecodePage on the same page. unitsOf, hexOf and hexTexts turn sigrok's
// annotation set into lists of hex values that can be compared with our listing lines. The
// parameterized tests run on a bit-plane mode and a compressed mode; the others cover a stacked
// decoder, error messages, progress and cancel, a new capture clearing annotations, and stack text
// parsing.
const char* const kPlanes = "100MHz 32ch 256Kbit";
// The mode for compressed pages; each mode string is passed to SimulatedCapture, which changes to
// it when it differs from the start mode.
const char* const kCompressed = "圧縮 100MHz 16ch 256Kbit";

// A capture of the simulated instrument, decoded by our decoders and by sigrok's.
class CapturedPage : public SimulatedCapture {
public:
    using SimulatedCapture::SimulatedCapture;

    // Each call decodes into a fresh listing and workspace, so no lines of an earlier decode are
    // kept. A failed analysis is reported together with the analyzer's log.
    QStringList ours(const DecodeSettings& settings)
    {
        ListingBuffer listing;
        DecodeWorkspace workspace;
        EXPECT_TRUE(AnalyzeProtocol(EnvironmentOf(state), settings, listing, workspace))
            << state.log.lines().join('\n').toStdString();
        QStringList out;
        for (const ListingLine& line : listing.lines)
            out << line.text;
        return out;
    }

    // Each text is parsed on its own. A text that does not parse fails the test and is left out,
    // and the decode runs with the stacks that remain. The default progress function is empty.
    sigrok::DecodeOutcome sigrok(const QStringList& stacks, const sigrok::ProgressFn& progress = {})
    {
        std::vector<sigrok::Stack> parsed;
        for (const QString& text : stacks) {
            QString error;
            const auto stack = sigrok::ParseStack(text, &error);
            EXPECT_TRUE(stack.has_value()) << error.toStdString();
            if (stack)
                parsed.push_back(*stack);
        }
        // Decodes page 0, with its sample interval in nanoseconds taken from intervalNs.
        return sigrok::DecodePage(page(), intervalNs(), parsed, progress);
    }
};
// The units of one class (all rows of the set), in the order of their start, from sample `from`.
std::vector<const Annotation*> unitsOf(const AnnotationSet& set, const QString& decoder, const QString& cls,
                                       std::int64_t from = 0)
{
    std::vector<const Annotation*> out;
    // Walks every unit of every row in start order and keeps only those of the named decoder and
    // class.
    for (const AnnotationRef& ref : AnnotationsInOrder(set)) {
        const AnnotationRow& row = set.rows[std::size_t(ref.row)];
        const Annotation& a = row.at(ref.unit);
        // Units that start before `from` are dropped, so a test can begin at the same frame as our
        // decode's range start.
        if (row.decoder == decoder && row.className(a.kind) == cls && a.first >= from)
            out.push_back(&a);
    }
    return out;
}

// The value a data annotation of sigrok shows: its text after the last ": " ("Data write: 3C",
// "Data byte 01: A5"), or the whole text ("48"), upper case; empty when that is no hex number.
QString hexOf(const Annotation& a)
{
    // Takes the last ": ", so "Data byte 01: A5" gives "A5" rather than the text after the first
    // colon.
    const qsizetype colon = a.text.lastIndexOf(QStringLiteral(": "));
    const QString value = (colon < 0 ? a.text : a.text.mid(colon + 2)).toUpper();
    bool ok = false;
    // The text only counts if it parses as base 16. A word such as "Write" fails this check and
    // gives an empty string.
    value.toUInt(&ok, 16);
    return ok ? value : QString();
}

QStringList hexTexts(const std::vector<const Annotation*>& units)
{
    // Gives one entry for each unit, keeping empty strings, so entries stay in step with the
    // units.
    QStringList out;
    for (const Annotation* a : units)
        out << hexOf(*a);
    return out;
}

class SigrokBesideOurs : public ::testing::TestWithParam<const char*> {};

TEST_P(SigrokBesideOurs, UartGivesTheBytesOurDecoderLists)
{
    CapturedPage rig(GetParam(), 3);
    ASSERT_TRUE(rig.captured);
    // Takes the sample after 1500 high samples in a row on the UART line. Cursor A is set there,
    // and the range starts at it, so our decode begins in a gap between messages.
    const std::int32_t idle = rig.idleAfter(sim::signal::kUartChannel, 1500);
    ASSERT_GT(idle, 0);
    rig.page().cursorA = idle;
    AsyncItems items;
    items.tx = QString::number(sim::signal::kUartChannel);
    items.range.start = QStringLiteral("カーソルA");
    DecodeSettings s = AsyncSettings(items);
    // The part length is the message length, so each listing line holds one whole message in the
    // TX format.
    AddPart(s, QString::number(sim::signal::kUartText.size()), "", "TX:,ASCll,,青", "", "RX:,ASCll,,緑");
    QByteArray ours;
    for (QString line : rig.ours(s))
        ours += line.mid(3).replace(QStringLiteral("(CR)"), QStringLiteral("\r")).replace(QStringLiteral("(LF)"), QStringLiteral("\n")).toLatin1();
    // The decode must have produced more than two messages' worth of bytes.
    ASSERT_GT(ours.size(), 2 * qsizetype(sim::signal::kUartText.size()));

    // Our TX line is given as sigrok's rx channel, with the instrument's baud rate.
    const auto outcome = rig.sigrok({QStringLiteral("uart:rx=CH%1:baudrate=%2").arg(sim::signal::kUartChannel).arg(sim::signal::kUartBaud)});
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    QByteArray theirs;
    // Only sigrok's units from the idle sample onward are taken, so both byte streams start at the
    // same frame.
    for (const QString& hex : hexTexts(unitsOf(*outcome.annotations, QStringLiteral("uart"), QStringLiteral("rx-data"), idle)))
        theirs += char(hex.toInt(nullptr, 16));
    // The capture may end inside a frame: one side may hold one byte more.
    const qsizetype common = std::min(ours.size(), theirs.size());
    EXPECT_LE(std::abs(ours.size() - theirs.size()), 1);
    EXPECT_EQ(ours.left(common), theirs.left(common));
    // At least one whole message must appear among sigrok's bytes.
    EXPECT_TRUE(theirs.contains(QByteArray(sim::signal::kUartText.data(), qsizetype(sim::signal::kUartText.size()))));
}

TEST_P(SigrokBesideOurs, I2cGivesTheTransfersOurDecoderLists)
{
    CapturedPage rig(GetParam(), 3);
    ASSERT_TRUE(rig.captured);
    I2cItems items;
    items.scl = QString::number(sim::signal::kSclChannel);
    items.sda = QString::number(sim::signal::kSdaChannel);
    // No range is set here, so the whole capture is decoded.
    const QStringList ours = rig.ours(I2cSettings(items));
    ASSERT_GE(ours.size(), 4);

    const auto outcome = rig.sigrok({QStringLiteral("i2c:scl=CH%1:sda=CH%2").arg(sim::signal::kSclChannel).arg(sim::signal::kSdaChannel)});
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    // Our lines rebuilt from sigrok's units: an address starts a line, data follow it.
    QStringList theirs;
    // Walks sigrok's units in start order to rebuild lines in our format.
    for (const AnnotationRef& ref : AnnotationsInOrder(*outcome.annotations)) {
        const AnnotationRow& row = outcome.annotations->rows[std::size_t(ref.row)];
        const Annotation& a = row.at(ref.unit);
        const QString cls = row.className(a.kind);
        const QString value = hexOf(a); // the address classes also mark the R/W bit: "Write"
        // Units that show no hex value are skipped, such as the R/W bit unit.
        if (value.isEmpty())
            continue;
        if (cls == QStringLiteral("address-write") || cls == QStringLiteral("address-read"))
            theirs << QStringLiteral("Address=%1 %2 Data=").arg(value, cls.endsWith(QStringLiteral("read")) ? "R" : "W");
        else if ((cls == QStringLiteral("data-write") || cls == QStringLiteral("data-read")) && !theirs.isEmpty())
            theirs.last() += (theirs.last().endsWith('=') ? "" : " ") + value;
    }
    // A transfer cut by the end of the capture has no STOP: sigrok lists what it got of it, ours
    // does not list it.
    ASSERT_GE(theirs.size(), ours.size());
    // sigrok may hold at most one line more than we do, and every line we list must match sigrok's
    // line at the same position.
    EXPECT_LE(theirs.size() - ours.size(), 1);
    EXPECT_EQ(theirs.mid(0, ours.size()), ours);
}

TEST_P(SigrokBesideOurs, SpiGivesTheBytesOurDecoderLists)
{
    CapturedPage rig(GetParam(), 2);
    ASSERT_TRUE(rig.captured);
    // Takes the sample after 300 high samples in a row on CS. Cursor B is set there, and the range
    // starts at it, so the bytes are aligned from a burst's start.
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
    QStringList mosi, miso;
    for (const QString& line : rig.ours(s))
        (line.startsWith(QStringLiteral("MOSI=")) ? mosi : miso) << line.mid(5);
    ASSERT_GE(mosi.size(), 100);

    // sigrok's SPI decoder is also given the CS channel, which our synchronous decoder does not
    // take.
    const auto outcome = rig.sigrok({QStringLiteral("spi:clk=CH%1:mosi=CH%2:miso=CH%3:cs=CH%4")
                                         .arg(sim::signal::kSckChannel)
                                         .arg(sim::signal::kMosiChannel)
                                         .arg(sim::signal::kMisoChannel)
                                         .arg(sim::signal::kCsChannel)});
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    const QStringList theirMosi = hexTexts(unitsOf(*outcome.annotations, QStringLiteral("spi"), QStringLiteral("mosi-data"), idle));
    const QStringList theirMiso = hexTexts(unitsOf(*outcome.annotations, QStringLiteral("spi"), QStringLiteral("miso-data"), idle));
    // Only the length that all four lists share is compared, and it must cover at least 100 bytes.
    const qsizetype common = std::min({mosi.size(), miso.size(), theirMosi.size(), theirMiso.size()});
    ASSERT_GE(common, 100);
    EXPECT_EQ(theirMosi.mid(0, common), mosi.mid(0, common));
    EXPECT_EQ(theirMiso.mid(0, common), miso.mid(0, common));
}

// Index 0 is kPlanes and index 1 is kCompressed; the names become the test suffixes.
INSTANTIATE_TEST_SUITE_P(Captures, SigrokBesideOurs, ::testing::Values(kPlanes, kCompressed),
                         [](const auto& param) { return std::string(param.index == 0 ? "planes" : "compressed"); });

TEST(SigrokStack, AnEepromDecoderOnI2cReadsTheWritesAndReads)
{
    CapturedPage rig(kPlanes, 3);
    ASSERT_TRUE(rig.captured);
    // The comma stacks eeprom24xx on the output of the i2c decoder.
    const auto outcome = rig.sigrok({QStringLiteral("i2c:scl=CH%1:sda=CH%2,eeprom24xx")
                                         .arg(sim::signal::kSclChannel)
                                         .arg(sim::signal::kSdaChannel)});
    ASSERT_TRUE(outcome.ok) << outcome.error.toStdString();
    bool eeprom = false, i2c = false;
    // Both the lower and the stacked decoder must have at least one row with units.
    for (const AnnotationRow& row : outcome.annotations->rows) {
        eeprom = eeprom || (row.decoder == QStringLiteral("eeprom24xx") && !row.empty());
        i2c = i2c || (row.decoder == QStringLiteral("i2c") && !row.empty());
    }
    EXPECT_TRUE(i2c);
    EXPECT_TRUE(eeprom) << "the stacked decoder reported nothing";
    // With its default one-byte word address the EEPROM decoder reads the write 00 10 A5 3C as
    // address 00 and the data 10 A5 3C, written as a page.
    const auto writes = unitsOf(*outcome.annotations, QStringLiteral("eeprom24xx"), QStringLiteral("page-write"));
    ASSERT_FALSE(writes.empty());
    // The first page write must end with the three data bytes, without the word address 00.
    EXPECT_TRUE(writes[0]->text.endsWith(QStringLiteral(": 10 A5 3C"))) << writes[0]->text.toStdString();
    const QStringList bytes = hexTexts(unitsOf(*outcome.annotations, QStringLiteral("eeprom24xx"), QStringLiteral("data-byte")));
    ASSERT_GE(bytes.size(), 3);
    EXPECT_EQ(bytes.mid(0, 3), (QStringList{"10", "A5", "3C"}));
}

TEST(SigrokFailures, ADecodeThatCannotRunSaysWhy)
{
    CapturedPage rig(kPlanes, 3);
    ASSERT_TRUE(rig.captured);
    struct Case {
        const char* stack;
        const char* says;
    };
    // Each case names a bad stack and a piece of the message it must produce.
    const Case cases[] = {
        {"nosuchdecoder:rx=CH4", "installed:"},
        {"uart:rx=CH99", "no channel 'CH99'"},
        {"uart:rx=CH4:baudrate=fast", "takes a number"},
        {"uart:rx=CH4:nosuch=1", "no channel or option 'nosuch'"},
        {"i2c:scl=CH5", "needs its channel SDA"},
        // The decoder itself raises (a division by the baud rate): a message, not a crash.
        {"uart:rx=CH4:baudrate=0", "Error"},
    };
    for (const Case& c : cases) {
        const auto outcome = rig.sigrok({QString::fromUtf8(c.stack)});
        EXPECT_FALSE(outcome.ok) << c.stack;
        EXPECT_FALSE(outcome.annotations) << c.stack;
        // The match ignores case, so the "Error" case accepts any capitalisation of it.
        EXPECT_TRUE(outcome.error.contains(QString::fromUtf8(c.says), Qt::CaseInsensitive))
            << c.stack << ": " << outcome.error.toStdString();
    }
    // A bare unknown decoder name must produce a message that lists the installed decoders; uart
    // must appear in it as a separate word.
    const auto missing = rig.sigrok({QStringLiteral("nosuchdecoder")});
    EXPECT_TRUE(missing.error.contains(QStringLiteral(" uart "))) << missing.error.toStdString();
}

TEST(SigrokProgress, ReportsAsItGoesAndACancelledDecodeKeepsNothing)
{
    CapturedPage rig(kPlanes, 3);
    ASSERT_TRUE(rig.captured);
    std::vector<std::int64_t> seen;
    // The progress callback returns true to let the decode go on. It must always get the page's
    // dataCount as the total.
    const auto done = rig.sigrok({QStringLiteral("uart:rx=CH4:baudrate=115200")}, [&](std::int64_t at, std::int64_t total) {
        EXPECT_EQ(total, rig.page().dataCount);
        seen.push_back(at);
        return true;
    });
    ASSERT_TRUE(done.ok);
    ASSERT_GE(seen.size(), 3U);
    // Positions must not go backwards, and the last report must reach the end of the data.
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(seen.back(), rig.page().dataCount);

    int calls = 0;
    // The first call returns true and the second returns false (calls reaches 2), so the decode is
    // cancelled after its second report.
    const auto cancelled = rig.sigrok({QStringLiteral("uart:rx=CH4:baudrate=115200")}, [&](std::int64_t, std::int64_t) {
        return ++calls < 2;
    });
    EXPECT_FALSE(cancelled.ok);
    EXPECT_TRUE(cancelled.cancelled);
    // A cancelled decode reports cancelled, not ok, and hands back no annotations.
    EXPECT_FALSE(cancelled.annotations);
    // The library is usable after a cancel.
    EXPECT_TRUE(rig.sigrok({QStringLiteral("uart:rx=CH4:baudrate=115200")}).ok);
}

TEST(SigrokProgress, ANewCaptureDropsTheUnitsDecodedFromTheLast)
{
    CapturedPage rig(kPlanes, 3);
    ASSERT_TRUE(rig.captured);
    const auto outcome = rig.sigrok({QStringLiteral("uart:rx=CH4:baudrate=115200")});
    ASSERT_TRUE(outcome.ok);
    PageState& p = rig.page();
    // Stores the decoded units on the page and then starts a new capture on it.
    p.annotations = outcome.annotations;
    StartCapture(rig.state, 0);
    // Runs the manual clock until the page is neither running nor waiting to stop, with the same
    // limit the constructor uses.
    ASSERT_TRUE(rig.clock.runUntil([&] { return !p.running && !p.stopRequested; }, 600 * 1000));
    ASSERT_TRUE(p.hasData);
    // The new capture must have data and must have cleared the annotations stored from the
    // previous decode.
    EXPECT_FALSE(p.annotations);
}

TEST(SigrokStackText, ParsesAsSigrokCliWritesIt)
{
    QString error;
    // Decoders are separated by commas, each decoder's settings by colons, and each setting is
    // written as key=value.
    const auto stack = sigrok::ParseStack(QStringLiteral("uart:rx=CH4:baudrate=115200,modbus:scchannel=RX"), &error);
    ASSERT_TRUE(stack.has_value()) << error.toStdString();
    ASSERT_EQ(stack->size(), 2U);
    EXPECT_EQ((*stack)[0].decoder, QStringLiteral("uart"));
    EXPECT_EQ((*stack)[0].settings.size(), 2U);
    EXPECT_EQ((*stack)[1].settings[0].second, QStringLiteral("RX"));
    // Writing the parsed stack back must give the same text.
    EXPECT_EQ(sigrok::StackText(*stack), QStringLiteral("uart:rx=CH4:baudrate=115200,modbus:scchannel=RX"));
    // A setting with no '=' is rejected, and so is an empty decoder between two commas.
    EXPECT_FALSE(sigrok::ParseStack(QStringLiteral("uart:rx"), &error).has_value());
    EXPECT_FALSE(sigrok::ParseStack(QStringLiteral("uart,,i2c"), &error).has_value());
}

} // namespace
