// Every generator page state a user can reach is saved and opened again, and the page comes back
// as it was, field by field: on the generator pages of the instruments (cell pages of 8 and 16
// channels, range pages, the large page of the generator mode), with what their controls offer
// (data count, repetition, interval, zoom, range), signal names in code page 932, channel
// selection and the played cells. The cells after the played ones are written as zeros by the
// file's layout and are not compared.

#include "GeneratorRig.h"
#include "PageStateDiff.h"

#include "files/DataFile.h"
#include "generator/GeneratorControls.h"
#include "view/PageLists.h"
#include "view/Pages.h"
#include "view/TimeText.h"

#include <QDir>

#include <gtest/gtest.h>

#include <random>

using namespace seiran;
using namespace seiran::gentest;
using seiran::testsupport::PageStateDiff;

namespace {

// Base seed for the cases: case k of rig r seeds its generator with kSeed + r * 100 + k, so case 2
// of the fourth rig uses 5602, and the seed printed in the trace replays a failing case exactly.
constexpr std::uint32_t kSeed = 5300;
// Each case builds a fresh saver rig and a fresh opener rig, so no case sees state left by
// another.
constexpr int kCasesPerRig = 6;

// Becomes the RigOptions of both rigs; a null mode keeps the start mode.
struct RigCase {
    int deviceType;
    const char* mode;
};

// Two of the five configurations switch to a named hardware mode after start-up; the others stay
// in the start mode.
const RigCase kRigs[] = {{11, nullptr}, {4, nullptr}, {7, "信号発生 8ch 32Kbit"}, {2, nullptr}, {13, "信号発生 16ch 1Kbit"}};

// Names drawn at random, among them the empty name, names with leading or trailing spaces,
// half-width katakana and names equal to section header lines such as "(データ)", so the file must
// carry them by position.
const char* const kNames[] = {"CLK", "データ", "ｱﾄﾞﾚｽ", "①番", "割り込み要求", "表示", "ソ", "ー－―", "髙", "",
                              "(データ)", "(信号名)", "(チャンネルの選択状態)", " 前", "後 "};

// Signal names are compared only over a's channels, but channel selection over all kMaxChannels.
// Cells are compared over the saved list; a cell the opened list lacks is compared as ~0u, and
// opened cells beyond the saved count are not looked at.
PageStateDiff compareGeneratorPages(const PageState& a, const PageState& b, std::vector<std::uint32_t> saved,
                                    std::vector<std::uint32_t> opened)
{
    PageStateDiff diff;
    const int n = a.channelCount;
    diff.field("channelCount", a.channelCount, b.channelCount)
        .field("dataCount", a.dataCount, b.dataCount)
        .field("GenDataCount", a.GenDataCount, b.GenDataCount)
        .field("runModeText", a.runModeText, b.runModeText)
        .field("intervalIndex", a.intervalIndex, b.intervalIndex)
        .field("zoomFactor", a.zoomFactor, b.zoomFactor)
        .field("GenTimeText", a.GenTimeText, b.GenTimeText)
        .field("GenStartText", a.GenStartText, b.GenStartText)
        .field("GenEndText", a.GenEndText, b.GenEndText)
        .field("GenStartCell", a.GenStartCell, b.GenStartCell)
        .field("GenEndCell", a.GenEndCell, b.GenEndCell)
        .field("GenRangeError", a.GenRangeError, b.GenRangeError);
    for (int c = 0; c < n; ++c)
        diff.element("signalName", c, a.signalName[std::size_t(c)], b.signalName[std::size_t(c)]);
    for (int c = 0; c < kMaxChannels; ++c)
        diff.element("channelSelected", c, a.channelSelected[std::size_t(c)], b.channelSelected[std::size_t(c)]);
    for (std::size_t k = 0; k < saved.size(); ++k)
        diff.element("cell", int(k), saved[k], k < opened.size() ? opened[k] : ~0u);
    return diff;
}

} // namespace

// The opener rig never saw the saver's settings, so any field the file fails to carry shows up as
// a difference rather than being kept by chance.
TEST(GeneratorPageFileRoundTrip, EveryReachableGeneratorPageOpensAsSaved)
{
    // Once five pages have failed, no further case or rig starts; the pages of the case already
    // running are still checked.
    int failures = 0;
    int pagesSeen = 0;
    for (std::size_t r = 0; r < std::size(kRigs) && failures < 5; ++r) {
        const RigCase& rc = kRigs[r];
        for (int k = 0; k < kCasesPerRig && failures < 5; ++k) {
            const std::uint32_t seed = kSeed + std::uint32_t(r * 100 + std::size_t(k));
            std::mt19937 random(seed);
            // Returns 0 to n - 1; for n of 0 or less it returns 0. With four intervals, 1 +
            // below(3) picks index 1, 2 or 3.
            const auto below = [&](int n) { return n <= 0 ? 0 : int(random() % unsigned(n)); };
            GeneratorRig saver({rc.deviceType, rc.mode});
            GeneratorRig opener({rc.deviceType, rc.mode});
            // Pages 4 to 7; a page with no channels on this configuration is skipped and not
            // counted in pagesSeen.
            for (int page = 4; page < 8; ++page) {
                PageState& p = saver.page(page);
                if (p.channelCount <= 0)
                    continue;
                ++pagesSeen;
                // On a range page the data count list is not used; a start and end cell are set
                // instead.
                const bool range = saver.state.instrument.module(p.PageModule).ModuleRangeMode;
                const QString what = QStringLiteral("type %1%2, page %3, case %4 (seed %5): %6 channels, %7 cells%8")
                                         .arg(rc.deviceType)
                                         .arg(rc.mode ? QStringLiteral(" ") + QString::fromUtf8(rc.mode) : QString())
                                         .arg(page)
                                         .arg(k)
                                         .arg(seed)
                                         .arg(p.channelCount)
                                         .arg(p.dataCount)
                                         .arg(range ? QStringLiteral(", range") : QString());
                SCOPED_TRACE(what.toStdString());

                // What the controls offer, chosen through their handlers.
                const QStringList intervals =
                    BuildIntervalList(page, saver.state.pageClockPeriod(page), saver.state.instrument.HardwareMode);
                cmbGenIntervalChange(saver.state, page, 1 + below(int(intervals.size()) - 1));
                const QStringList counts = GeneratorDataCountList(page, p);
                if (!range && !counts.isEmpty())
                    cmbGenDataCntChange(saver.state, page, counts.value(below(int(counts.size()))));
                cmbGenTimesChange(saver.state, page, kGenTimesChoices.value(below(2)));
                const QStringList zooms = GeneratorZoomList(page, p);
                cmbGenZoomChange(saver.state, page, below(int(zooms.size())));
                if (range) {
                    // A range as the fields take it: whole cells of the interval.
                    const int first = below(p.dataCount);
                    const int last = first + below(p.dataCount - first);
                    const QString interval = saver.state.intervalText(page);
                    const double step = ParseTimeText(interval);
                    p.GenStartCell = first;
                    p.GenEndCell = last;
                    // The start field gets the time step * first and the end field step * (last +
                    // 1), so with a step of 1 µs, cells 2 to 5 give 2 µs and 6 µs.
                    p.GenStartText = RangeFieldText(interval, step * first, p.GenTimeText);
                    p.GenEndText = RangeFieldText(interval, step * (double(last) + 1), p.GenTimeText);
                    p.GenRangeError = false;
                }
                for (int c = 0; c < p.channelCount; ++c) {
                    p.signalName[std::size_t(c)] = QString::fromUtf8(kNames[below(int(std::size(kNames)))]);
                    p.channelSelected[std::size_t(c)] = below(4) == 0;
                }
                // About one cell in three is high; channels above the page's own get the rig's
                // noise.
                saver.fillPattern(page, p.dataCount, [&](int, int) { return below(3) == 0; });
                // Runs after every field is set, and the played cells are read only afterwards,
                // from whatever GenDataCount it leaves.
                SetUpGeneratorPage(saver.state, page);
                std::vector<std::uint32_t> saved;
                for (int cell = 0; cell < p.GenDataCount; ++cell)
                    saved.push_back(saver.cellWord(page, cell));

                const QString file = QDir(saver.folder.path()).filePath(QStringLiteral("page%1.gen").arg(page));
                ASSERT_TRUE(SaveDataFile(saver.state, page, file));
                const OpenResult opened = OpenDataFile(opener.state, page, file);
                // On a refusal, prints the opener's log and any error boxes, which name the line
                // that was refused.
                ASSERT_TRUE(opened.loaded) << what.toStdString() << "\n"
                                           << opener.state.log.lines().join(u'\n').toStdString() << "\n"
                                           << opener.frontEnd.texts(RecordingFrontEnd::EventKind::ShowError).join(u'\n').toStdString();
                std::vector<std::uint32_t> back;
                // The opened cells are read up to the opener's own GenDataCount, so a shorter
                // count shows as differing cells.
                for (int cell = 0; cell < opener.page(page).GenDataCount; ++cell)
                    back.push_back(opener.cellWord(page, cell));
                const PageStateDiff diff = compareGeneratorPages(p, opener.page(page), saved, back);
                if (diff) {
                    ++failures;
                    ADD_FAILURE() << what.toStdString() << ": first difference " << diff.first()->toStdString();
                }
            }
        }
    }
    // Keeps the test from passing when every page was skipped.
    EXPECT_GT(pagesSeen, 0);
}
