#include "GeneratorScreenshot.h"

#include "AppOptions.h"
#include "GeneratorPanel.h"
#include "MainWindow.h"
#include "core/AnalyzerState.h"
#include "generator/GeneratorCells.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QPixmap>
#include <QPushButton>

#include <algorithm>
#include <cstdio>

namespace seiran::app {

namespace {

void fail(const QString& why) { std::fprintf(stderr, "seiran: %s\n", why.toUtf8().constData()); }

// A drag with the mouse over cells first … last of a channel, as the user makes it.
void drag(GeneratorPanel& panel, const PageState& p, int channel, int first, int last)
{
    const int y = CellRowTop(channel) + kCellRowPitch / 2;
    const auto x = [&p](int cell) { return (CellLeftX(p.zoomFactor, cell) + CellRightX(p.zoomFactor, cell)) / 2; };
    panel.imgWaveMouseDown(x(first), y, Qt::LeftButton);
    for (int n = first + 1; n <= last; ++n)
        panel.imgWaveMouseMove(x(n), y, Qt::LeftButton);
    panel.imgWaveMouseUp(x(last), y, Qt::LeftButton);
}

} // namespace

int runGeneratorScreenshot(MainWindow& window, const AppOptions& options)
{
    AnalyzerState& state = window.state();
    const int page = options.page;
    PageState& p = state.pages[std::size_t(page)];
    if (!state.controls.pageTabVisible[std::size_t(page)] || !IsCellPage(page, p)) {
        fail(QStringLiteral("page %1 has no generator module whose pattern is edited in cells").arg(page));
        return 1;
    }
    window.showPage(page);
    GeneratorPanel& panel = window.generatorPanel();
    if (!options.interval.isEmpty()) {
        const int index = panel.cmbGenInterval()->findText(options.interval);
        if (index < 0) {
            fail(QStringLiteral("no interval '%1' on this page").arg(options.interval));
            return 2;
        }
        panel.cmbGenInterval()->setCurrentIndex(index);
        panel.cmbGenIntervalChange(index);
    }

    // Channel k marks the second half of its first 2^k cells: CLOCK makes a binary counter.
    const int counterBits = std::min(p.channelCount - 2, 5);
    for (int k = 1; k <= counterBits; ++k)
        drag(panel, p, k, (1 << (k - 1)) + 1, 1 << k);
    panel.btnClockClick();
    // A pulse set with "1", and a selection left standing on the channel below it.
    drag(panel, p, counterBits + 1, 6, 17);
    panel.btnGenSetHClick();
    drag(panel, p, counterBits + 2, 9, 14);

    window.flushRedraws();
    QCoreApplication::processEvents();
    const QPixmap picture = window.grab();
    if (!picture.save(options.screenshotFile, "PNG")) {
        fail(QStringLiteral("cannot write %1").arg(options.screenshotFile));
        return 1;
    }
    return 0;
}

} // namespace seiran::app
