// "解析" and "CLEAR" on the program state: a built-in definition loaded into the settings grid,
// the grid read as decoder settings, a hand-made capture decoded into the protocol listing.

#include "ProtocolFixture.h"
#include "SignalPage.h"

#include "protocol/AnalyzeProtocol.h"
#include "protocol/ProtocolAnalysis.h"
#include "view/PageLists.h"

#include <gtest/gtest.h>

using namespace seiran;
using namespace seiran::protocoltest;

namespace {

constexpr int kUartChannel = 4; // counted from 0, as the simulated instrument's UART
constexpr int kWidth = 40;
const char kMessage[] = "Hello from Seiran 0123456789\r\n";

QStringList textsOf(const ListingBuffer& listing)
{
    QStringList out;
    for (const ListingLine& line : listing.lines)
        out << line.text;
    return out;
}

// The program state with the built-in definitions in its program folder, `definition` chosen in
// origin `origin`, and analyzer page 1 holding the message twice on the UART channel.
class AnalysisRig : public ProtocolFixture {
public:
    AnalysisRig(const QString& definition, int origin)
    {
        state.settings.channelOrigin = origin;
        state.instrument.AnalyzerPageCount = 4;
        InitProtocolPage(state);
        choose(definition);
        test::Wave wave(30000, std::uint64_t(1) << kUartChannel);
        std::vector<int> bytes;
        for (const char* c = kMessage; *c; ++c)
            bytes.push_back(std::uint8_t(*c));
        const int next = wave.uart(kUartChannel, 300, kWidth, bytes);
        wave.uart(kUartChannel, next + 500, kWidth, bytes);
        test::LoadPage(state.pages[0], wave, false);
    }

    // Sets column 1 of the global row whose name contains `name`.
    void setGlobal(const QString& name, const QString& setting)
    {
        for (int row = 1; row <= state.protocol.GlobalItemCount; ++row)
            if (state.protocol.grid.at(0, row).contains(name)) {
                state.protocol.grid.at(1, row) = setting;
                return;
            }
        ADD_FAILURE() << "no row " << name.toStdString();
    }
};

const QString kLine = QStringLiteral("TX:Hello from Seiran 0123456789(CR)(LF)");

} // namespace

TEST(ProtocolAnalysis, GridRowsBecomeTheDecoderSettings)
{
    AnalysisRig rig(QStringLiteral("232C.ptc"), 1);
    ASSERT_TRUE(rig.state.protocol.analysisEnabled) << rig.log().join(u'\n').toStdString();
    const DecodeSettings s = DecodeSettingsFromGrid(rig.state);

    ASSERT_EQ(int(s.globalItems.size()), rig.state.protocol.GlobalItemCount);
    EXPECT_EQ(s.globalItems.front().name, u"通信方式");
    EXPECT_EQ(s.globalItems.front().setting, u"非同期シリアル");
    ASSERT_NE(s.find(QStringLiteral("送信CH")), nullptr);
    EXPECT_EQ(s.find(QStringLiteral("送信CH"))->setting, u"5"); // shown counted from 1
    EXPECT_EQ(s.find(QStringLiteral("ボーレート"))->setting, u"AUTO");
    EXPECT_EQ(s.partCount, 1);
    EXPECT_EQ(s.partRow(1, 0).name, PartRowName(1, 0));
    EXPECT_EQ(s.partRow(1, 0).setting, u"30");
    EXPECT_EQ(s.partRow(1, 2).setting, u"TX:,ASCll,,青");
    EXPECT_EQ(s.partRow(1, 4).setting, u"RX:,ASCll,,緑");
    EXPECT_EQ(s.protocolText, rig.state.protocol.ProtocolText);
}

// A definition naming more parts than it has sections: the missing part keeps its grid names with
// empty settings, so the part check names the part instead of reading another part's rows.
TEST(ProtocolAnalysis, APartWithoutSectionIsReportedByName)
{
    AnalysisRig rig(QStringLiteral("232C.ptc"), 1);
    rig.state.protocol.PartCount = 2;
    const DecodeSettings s = DecodeSettingsFromGrid(rig.state);
    EXPECT_EQ(s.partCount, 2);
    ASSERT_EQ(s.partItems.size(), 10U);
    EXPECT_EQ(s.partRow(2, 0).name, PartRowName(2, 0));
    EXPECT_TRUE(s.partRow(2, 0).setting.isEmpty());
    EXPECT_FALSE(RunProtocolAnalysis(rig.state));
    EXPECT_TRUE(rig.log().join(u'\n').contains(PartRowName(2, 0))) << rig.log().join(u'\n').toStdString();
    EXPECT_EQ(rig.state.log.lastLine(), kAnalysisFailed);
}

TEST(ProtocolAnalysis, DecodesThePageTheGridNamesInEitherChannelOrigin)
{
    for (const int origin : {0, 1}) {
        SCOPED_TRACE(origin);
        AnalysisRig rig(QStringLiteral("232C.ptc"), origin);
        rig.setGlobal(QStringLiteral("時間表示"), QStringLiteral("なし"));
        ASSERT_TRUE(RunProtocolAnalysis(rig.state)) << rig.log().join(u'\n').toStdString();
        const QStringList lines = textsOf(ProtocolListing(rig.state));
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.count(kLine), 2) << lines.join(u'\n').toStdString();
        EXPECT_EQ(rig.state.log.lastLine(), kAnalysisDone);
        for (const ListingLine& line : ProtocolListing(rig.state).lines) {
            if (line.text == kLine) {
                EXPECT_EQ(line.colour, 0x0000FFU) << "TX lines are blue";
            }
        }
    }
}

// The grid keeps the origin it was loaded in; the display origin changing afterwards must not
// move the channel the analysis reads.
TEST(ProtocolAnalysis, ChannelStaysPutWhenTheOriginChangesAfterLoading)
{
    AnalysisRig rig(QStringLiteral("232C.ptc"), 1);
    rig.setGlobal(QStringLiteral("時間表示"), QStringLiteral("なし"));
    rig.state.settings.channelOrigin = 0;
    ASSERT_TRUE(RunProtocolAnalysis(rig.state)) << rig.log().join(u'\n').toStdString();
    EXPECT_EQ(textsOf(ProtocolListing(rig.state)).count(kLine), 2);
}

TEST(ProtocolAnalysis, ClearAsksAndOnlyOkEmptiesTheListing)
{
    AnalysisRig rig(QStringLiteral("232C.ptc"), 1);
    ASSERT_TRUE(RunProtocolAnalysis(rig.state)) << rig.log().join(u'\n').toStdString();
    const std::size_t lines = ProtocolListing(rig.state).lines.size();
    ASSERT_GT(lines, 0U);

    rig.frontEnd.setDefaultAnswer(false);
    EXPECT_FALSE(ClearProtocolResult(rig.state));
    EXPECT_EQ(ProtocolListing(rig.state).lines.size(), lines);

    rig.frontEnd.setDefaultAnswer(true);
    EXPECT_TRUE(ClearProtocolResult(rig.state));
    EXPECT_TRUE(ProtocolListing(rig.state).lines.empty());

    int asked = 0;
    for (const auto& event : rig.frontEnd.events()) {
        if (event.kind == RecordingFrontEnd::EventKind::AskOkCancel) {
            EXPECT_EQ(event.text, kClearQuestion);
            ++asked;
        }
    }
    EXPECT_EQ(asked, 2);

    // After a clear the next run starts without the separating empty line.
    ASSERT_TRUE(RunProtocolAnalysis(rig.state));
    EXPECT_EQ(ProtocolListing(rig.state).lines.size(), lines);
}

// The units behind the listing's lines become the analysed page's annotation rows: each message a
// unit from its first start bit to its last stop bit, with the line's text (no time stamp) and
// colour; a sigrok row on the page stays, and the next analysis replaces only the units of ours.
TEST(ProtocolAnalysis, TheListedUnitsBecomeTheAnnotationRowsOfThePage)
{
    AnalysisRig rig(QStringLiteral("232C.ptc"), 0);
    rig.setGlobal(QStringLiteral("時間表示"), QStringLiteral("絶対"));
    PageState& page = rig.state.pages[0];
    auto sigrokRows = std::make_shared<AnnotationSet>();
    AnnotationRow theirs;
    theirs.decoder = QStringLiteral("uart");
    theirs.title = QStringLiteral("uart: RX data");
    theirs.add(Annotation{300, 339, 0, QStringLiteral("48"), {}, AnnotationColour(0)});
    sigrokRows->rows.push_back(std::move(theirs));
    sigrokRows->finish();
    page.annotations = sigrokRows;

    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run);
        ASSERT_TRUE(RunProtocolAnalysis(rig.state)) << rig.log().join(u'\n').toStdString();
        ASSERT_TRUE(page.annotations);
        const AnnotationSet& set = *page.annotations;
        // The sigrok row, our TX row and the row of the texts the part's script printed.
        ASSERT_EQ(set.rows.size(), 3U);
        EXPECT_EQ(set.rows[0].decoder, QStringLiteral("uart"));
        const AnnotationRow& row = set.rows[1];
        const AnnotationRow& script = set.rows[2];
        EXPECT_EQ(script.title, QStringLiteral("232C.ptc: TX script"));
        ASSERT_EQ(script.size(), 2U);
        EXPECT_EQ(row.decoder, QStringLiteral("232C.ptc"));
        EXPECT_EQ(row.title, QStringLiteral("232C.ptc: TX"));
        EXPECT_TRUE(row.protocolPage);
        ASSERT_EQ(row.size(), 2U);
        // The message is 30 characters of 10 bits of 40 samples: the first from sample 300, the
        // second 500 samples after the first one's end.
        const std::int64_t length = 30 * 10 * kWidth;
        const std::int64_t starts[] = {300, 300 + length + 500};
        for (std::size_t i = 0; i < 2; ++i) {
            const Annotation& unit = row.at(i);
            EXPECT_EQ(unit.first, starts[i]);
            // Its end is the sample the last stop bit is read at: inside that stop bit.
            EXPECT_GE(unit.last, starts[i] + length - kWidth);
            EXPECT_LT(unit.last, starts[i] + length);
            EXPECT_EQ(unit.text, kLine);
            EXPECT_EQ(row.className(unit.kind), QStringLiteral("part1"));
            EXPECT_EQ(unit.textColour, (Rgb{0, 0, 255})) << "the colour of its blue listing line";
            EXPECT_EQ(unit.colour, AnnotationTint(Rgb{0, 0, 255}));
            // The script's text for a line ending in CR LF lies over its part.
            EXPECT_EQ(script.at(i).text, QStringLiteral("↑ CR LF で終わる1行"));
            EXPECT_EQ(script.at(i).first, unit.first);
            EXPECT_EQ(script.at(i).last, unit.last);
        }
        // The listing's part line (before the script's line) is the unit's text after its time
        // stamp.
        const QStringList lines = textsOf(ProtocolListing(rig.state));
        ASSERT_GE(lines.size(), 2);
        const QString& partLine = lines[lines.size() - 2];
        EXPECT_TRUE(partLine.endsWith(kLine)) << partLine.toStdString();
        EXPECT_NE(partLine, kLine);
        EXPECT_EQ(lines.last(), script.at(1).text);
        EXPECT_EQ(set.intervalNs, IntervalNanoseconds(rig.state.pageClockPeriod(0), page.intervalIndex));
    }
    // A refused analysis leaves the rows as they were.
    const auto before = page.annotations;
    rig.setGlobal(QStringLiteral("送信CH"), QStringLiteral("99"));
    EXPECT_FALSE(RunProtocolAnalysis(rig.state));
    EXPECT_EQ(page.annotations, before);
}

// Every kind of line of our decoders has its unit: I2C transfers from START to STOP, parity and
// framing errors over their character, in red.
TEST(ProtocolAnalysis, I2cTransfersAndSerialErrorsAreUnitsToo)
{
    {
        AnalysisRig rig(QStringLiteral("I2C.ptc"), 0);
        test::Wave wave(4000, 0x3);
        const int scl = 0, sda = 1;
        int at = wave.i2cStart(scl, sda, 100, 10);
        const int start = 100;
        at = wave.i2cBits(scl, sda, at, 10, test::I2cByte(0xA0));
        at = wave.i2cBits(scl, sda, at, 10, test::I2cByte(0x42));
        const int stopFrom = at;
        wave.i2cStop(scl, sda, at, 10);
        test::LoadPage(rig.state.pages[0], wave, false);
        rig.setGlobal(QStringLiteral("SCL CH"), QStringLiteral("0"));
        rig.setGlobal(QStringLiteral("SDA CH"), QStringLiteral("1"));
        ASSERT_TRUE(RunProtocolAnalysis(rig.state)) << rig.log().join(u'\n').toStdString();
        ASSERT_TRUE(rig.state.pages[0].annotations);
        const AnnotationSet& set = *rig.state.pages[0].annotations;
        ASSERT_EQ(set.rows.size(), 1U);
        EXPECT_EQ(set.rows[0].title, QStringLiteral("I2C.ptc: I2C"));
        ASSERT_EQ(set.rows[0].size(), 1U);
        const Annotation& transfer = set.rows[0].at(0);
        EXPECT_EQ(transfer.text, QStringLiteral("Address=50 W Data=42"));
        EXPECT_GE(transfer.first, start);
        EXPECT_LT(transfer.first, start + 20);
        EXPECT_GE(transfer.last, stopFrom);
        EXPECT_EQ(set.rows[0].className(transfer.kind), QStringLiteral("transfer"));
    }
    {
        AnalysisRig rig(QStringLiteral("232C.ptc"), 0);
        test::Wave wave(30000, std::uint64_t(1) << kUartChannel);
        // "A" with its stop bit held low: a framing error.
        const int stop = wave.uart(kUartChannel, 300, kWidth, {0x41}, 8, 'N', 0);
        wave.put(kUartChannel, stop, kWidth, false);
        test::LoadPage(rig.state.pages[0], wave, false);
        EXPECT_FALSE(RunProtocolAnalysis(rig.state));
        ASSERT_TRUE(rig.state.pages[0].annotations) << "the red line's unit is drawn";
        const AnnotationRow& row = rig.state.pages[0].annotations->rows[0];
        ASSERT_EQ(row.size(), 1U);
        EXPECT_EQ(row.className(row.at(0).kind), QStringLiteral("framing-error"));
        EXPECT_EQ(row.at(0).textColour, (Rgb{255, 0, 0}));
        EXPECT_EQ(row.at(0).first, 300);
        EXPECT_TRUE(row.at(0).text.endsWith(QStringLiteral("のフレーミングエラー"))) << row.at(0).text.toStdString();
    }
}
