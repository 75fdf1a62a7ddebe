// The loop-back of the simulated TK-C4 in the window: a pattern drawn on the generator page with
// the mouse and the edit buttons, played with RUN ("連続"), is what RUN on the analyzer page of
// slot 8 (page 1) captures and draws; STOP on the generator page ends the play.

#include "AnalyzerPanel.h"
#include "GeneratorCellView.h"
#include "GeneratorPanel.h"
#include "ManualClock.h"
#include "WaveImage.h"
#include "WindowFixture.h"
#include "core/AnalyzerState.h"
#include "generator/GeneratorCells.h"
#include "render/PageView.h"
#include "setup/HardwareModes.h"
#include "view/Pages.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace seiran {
namespace {

constexpr int kGen = kFirstGeneratorPage;
constexpr int kAna = 1; // the analyzer of slot 8; page 0 is the configuration's test analyzer

bool isBlack(const QImage& picture, int x, int y) { return (picture.pixel(x, y) & 0xFFFFFFu) == 0; }

// Picks an entry of a list by its text, as the user does (the panels act on `activated`).
int choose(QComboBox* list, const QString& text)
{
    const int index = list->findText(text);
    if (index >= 0)
        list->setCurrentIndex(index);
    return index;
}

// A drag on the cell view along channel row `channel` from cell `first` to cell `last`.
void drag(app::GeneratorCellView* view, const PageState& p, int channel, int first, int last)
{
    const auto point = [&](int cell) {
        return QPoint((CellLeftX(p.zoomFactor, cell) + CellRightX(p.zoomFactor, cell)) / 2, CellRowTop(channel) + 10);
    };
    QTest::mousePress(view, Qt::LeftButton, {}, point(first));
    QMouseEvent move(QEvent::MouseMove, QPointF(point(last)), view->mapToGlobal(QPointF(point(last))), Qt::NoButton,
                     Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &move);
    QTest::mouseRelease(view, Qt::LeftButton, {}, point(last));
}

TEST(LoopBackWindow, PatternDrawnAndPlayedOnPage4IsCapturedAndDrawnOnPage1)
{
    ManualClock clock;
    test::SimulatedWindow rig(clock, 11, kModeLoopBackTest);
    app::MainWindow& window = *rig.window;
    AnalyzerState& state = window.state();
    ASSERT_EQ(state.instrument.HardwareMode, kModeLoopBackTest);
    ASSERT_TRUE(state.controls.pageTabVisible[std::size_t(kGen)]);
    ASSERT_TRUE(state.controls.pageTabVisible[std::size_t(kAna)]);

    // Page 4: CH0 a clock of three cells L and three H from one marked period and CLOCK; strokes
    // on three more rows set with "1".
    window.showPage(kGen);
    app::GeneratorPanel& gen = window.generatorPanel();
    PageState& g = state.pages[std::size_t(kGen)];
    ASSERT_EQ(g.channelCount, 16);
    app::GeneratorCellView* cells = gen.imgWave();
    drag(cells, g, 1, 4, 6);
    gen.btnClock()->click();
    drag(cells, g, 2, 3, 8);
    drag(cells, g, 2, 12, 13);
    drag(cells, g, 4, 2, 2);
    drag(cells, g, 16, 5, 20);
    gen.btnGenSetH()->click();
    const auto expectedWord = [](int cell) { // cell from 0
        const int n = cell + 1;
        std::uint64_t w = cell % 6 >= 3 ? 1u : 0u;
        w |= std::uint64_t((n >= 3 && n <= 8) || n == 12 || n == 13) << 1;
        w |= std::uint64_t(n == 2) << 3;
        w |= std::uint64_t(n >= 5 && n <= 20) << 15;
        return w;
    };
    const int played = g.GenDataCount;
    for (int cell = 0; cell < played; ++cell) {
        std::uint64_t word = 0;
        for (int c = 0; c < g.channelCount; ++c)
            word |= std::uint64_t(g.sampleBits.level(c, cell)) << c;
        ASSERT_EQ(word, expectedWord(cell)) << "cell " << cell + 1 << " as drawn";
    }
    // The cell view shows the clock: cell 4 of CH0 at the high level.
    EXPECT_TRUE(isBlack(cells->picture(), (CellLeftX(g.zoomFactor, 4) + CellRightX(g.zoomFactor, 4)) / 2, CellHighY(1)));

    const int continuous = choose(gen.cmbGenTimes(), QStringLiteral("連続"));
    ASSERT_GE(continuous, 0);
    gen.cmbGenTimesChange(continuous);
    QTest::mouseClick(gen.btnGenRun(), Qt::LeftButton);
    EXPECT_TRUE(g.running);
    EXPECT_FALSE(gen.btnGenRun()->isEnabled());
    EXPECT_TRUE(gen.btnGenStop()->isEnabled());
    EXPECT_EQ(state.log.lastLine(), QStringLiteral("信号発生１ 信号発生中です。"));

    // Page 1 at the generator's interval, its default trigger (CH0 rising, at the left), RUN.
    window.showPage(kAna);
    app::AnalyzerPanel& ana = window.analyzerPanel();
    PageState& a = state.pages[std::size_t(kAna)];
    const int interval = choose(ana.cmbAnaInterval(), state.intervalText(kGen));
    ASSERT_GE(interval, 0) << state.intervalText(kGen).toStdString();
    ana.cmbAnaIntervalChange(interval);
    QTest::mouseClick(ana.btnAnaRun(), Qt::LeftButton);
    ASSERT_TRUE(a.running);
    ASSERT_TRUE(clock.runUntil([&] { return !a.running && !a.stopRequested; }, 60 * 1000));
    ASSERT_TRUE(a.hasData);
    EXPECT_EQ(state.log.lastLine(), QStringLiteral("ロジアナ２ 測定が終わりました。"));
    EXPECT_TRUE(g.running) << "連続 plays on";

    // The capture is the pattern, one sample a cell, from some cell on. The last samples of a deep
    // capture are left out: the module's start-up leaves them empty.
    const int shown = a.dataCount - 128;
    ASSERT_GT(shown, 4 * played);
    std::vector<std::uint64_t> captured(std::size_t(shown), 0);
    for (int j = 0; j < shown; ++j)
        for (int c = 0; c < a.channelCount; ++c)
            captured[std::size_t(j)] |= std::uint64_t(a.sampleBits.level(c, j)) << c;
    int phase = -1;
    for (int ph = 0; ph < played && phase < 0; ++ph) {
        bool all = true;
        for (int j = 0; j < shown && all; ++j)
            all = captured[std::size_t(j)] == expectedWord((ph + j) % played);
        if (all)
            phase = ph;
    }
    ASSERT_GE(phase, 0) << "page 1 does not hold the pattern at any cell";
    EXPECT_EQ(phase % 6, 3) << "the trigger sample is a rise of CH0";

    // The page draws it: at ×1 from the start, sample n at x = 15 + n; CH0's row has a vertical
    // line where, and only where, CH0 changes.
    window.flushRedraws();
    const PageView& view = state.pageViews[std::size_t(kAna)];
    ASSERT_EQ(a.zoomFactor, 1.0);
    ASSERT_EQ(a.scrollPosition, 0);
    ASSERT_GE(view.rows.count, 1);
    const VisibleRow& row = view.rows.rows[0];
    ASSERT_EQ(row.firstChannel, 0);
    const QImage& picture = ana.imgWave2()->picture();
    const int midY = (row.highY + row.lowY) / 2;
    int changes = 0;
    for (int n = 1; 15 + n < view.waveBoxWidth - 4; ++n) {
        const bool change = a.sampleBits.level(0, n) != a.sampleBits.level(0, n - 1);
        changes += change;
        EXPECT_EQ(isBlack(picture, 15 + n, midY), change) << "sample " << n;
    }
    EXPECT_GT(changes, 20);

    // STOP on page 4: the pass under way finishes, then RUN is back.
    window.showPage(kGen);
    QTest::mouseClick(gen.btnGenStop(), Qt::LeftButton);
    EXPECT_FALSE(gen.btnGenStop()->isEnabled());
    ASSERT_TRUE(clock.runUntil([&] { return !g.running && !g.stopRequested; }, 60 * 1000));
    EXPECT_EQ(state.log.lastLine(), QStringLiteral("信号発生１ 信号発生を中断しました。"));
    window.flushRedraws();
    EXPECT_TRUE(gen.btnGenRun()->isEnabled());
}

} // namespace
} // namespace seiran
