// "解析" and "CLEAR" on the program state: a built-in definition loaded into the settings grid,
// the grid read as decoder settings, a hand-made capture decoded into the protocol listing.

#include "ProtocolFixture.h"
#include "SignalPage.h"

#include "protocol/AnalyzeProtocol.h"
#include "protocol/ProtocolAnalysis.h"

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
