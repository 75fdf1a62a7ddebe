/*
 * Drives a started window through one unattended screenshot. Generator pages go to their own run;
 * analyzer pages get the interval, bus, capture, zoom, decoders and cursors in that order, and
 * then the window is grabbed into a PNG file. Each step goes through the panel's handlers and the
 * shared AnalyzerState, so the picture matches what the same clicks would give. Exit status 2
 * marks an option the page cannot take, 1 a failure of the page, capture, decode or file write,
 * and 0 only a written file on a page that holds data.
 */
#include "ScreenshotRun.h"

#include "AnalyzerPanel.h"
#include "AppOptions.h"
#include "GeneratorScreenshot.h"
#include "MainWindow.h"
#include "bus/BusCommands.h"
#include "capture/CaptureSettings.h"
#include "capture/RunControl.h"
#include "cursor/CursorController.h"
#include "render/Navigation.h"
#include "sigrok/SigrokDecoders.h"
#include "core/AnalyzerState.h"
#include "view/PageLists.h"
#include "view/Pages.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QPixmap>
#include <QThread>

#include <cstdio>

namespace seiran::app {

namespace {

// Two minutes: the longest the run waits for any page to stop being busy before it stops the
// capture.
constexpr int kCaptureLimitMs = 120 * 1000;

void fail(const QString& why) { std::fprintf(stderr, "seiran: %s\n", why.toUtf8().constData()); }

} // namespace

int runScreenshot(MainWindow& window, const AppOptions& options)
{
    AnalyzerState& state = window.state();
    const int page = options.page;
    if (IsGeneratorPage(page))
        return runGeneratorScreenshot(window, options);
    // The range check comes before pageTabVisible is indexed, and a page whose tab is hidden
    // counts as having no analyzer module.
    if (page >= state.instrument.AnalyzerPageCount || !state.controls.pageTabVisible[std::size_t(page)]) {
        fail(QStringLiteral("page %1 has no analyzer module").arg(page));
        return 1;
    }
    window.showPage(page);
    AnalyzerPanel& panel = window.analyzerPanel();

    if (!options.interval.isEmpty()) {
        const int index = panel.cmbAnaInterval()->findText(options.interval);
        if (index < 0) {
            fail(QStringLiteral("no interval '%1' on this page").arg(options.interval));
            return 2;
        }
        panel.cmbAnaInterval()->setCurrentIndex(index);
        // The handler is called as well as the box being set, so the page's interval follows the
        // box as it would after a user's choice.
        panel.cmbAnaIntervalChange(index);
    }
    if (!options.bus.isEmpty()) {
        // The bus command of the signal list's menu, with the dialog's proposal taken.
        const std::optional<BusRowsOption> rows = ParseBusRowsOption(options.bus);
        // The usage text is the reason shown when the option does not parse; MakeBusOfRows may
        // replace it with its own reason.
        QString why = QStringLiteral("FIRST-LAST[=NAME], rows counted from 0");
        if (!rows || !MakeBusOfRows(state, page, rows->first, rows->last, rows->name, &why)) {
            fail(QStringLiteral("rows '%1' cannot be joined into a bus: %2").arg(options.bus, why));
            return 2;
        }
        // Shown again so the panel picks up the rows that joining the bus changed.
        window.showPage(page);
    }

    // A data file opened from the command line is shown as it is; otherwise one capture runs.
    if (options.dataFile.isEmpty()) {
        if (!options.position.isEmpty()) {
            // Only the first trigger text is set, and the page's trigger settings are sent before
            // the run starts.
            state.pages[std::size_t(page)].triggerText[0] = options.position;
            SendTriggerSettings(state, page);
        }

        panel.btnAnaRunClick();
        const QDeadlineTimer deadline(kCaptureLimitMs);
        // Events are pumped so the capture can progress and finish; the short sleep keeps the wait
        // from spinning.
        while (anyPageBusy(state) && !deadline.hasExpired()) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            QThread::msleep(2);
        }
        // A capture still running at the deadline is stopped before the run fails.
        if (anyPageBusy(state)) {
            panel.btnAnaStopClick();
            fail(QStringLiteral("the capture did not end in time"));
            return 1;
        }
    }

    if (!options.zoom.isEmpty()) {
        // The zoom is looked up by its text in the list built from the page, and the handler is
        // given its index.
        const int index = int(BuildZoomList(state.pages[std::size_t(page)]).indexOf(options.zoom));
        if (index < 0) {
            fail(QStringLiteral("no zoom '%1' on this page").arg(options.zoom));
            return 2;
        }
        panel.cmbAnaZoomChange(index);
    }
    if (!options.sigrok.isEmpty()) {
        // The stacks of the decoder dialog, run on the captured page; their units are drawn in
        // annotation rows under its channels.
        std::vector<sigrok::Stack> stacks;
        for (const QString& text : options.sigrok) {
            QString why;
            const std::optional<sigrok::Stack> stack = sigrok::ParseStack(text, &why);
            if (!stack) {
                fail(QStringLiteral("--sigrok %1").arg(why));
                return 2;
            }
            stacks.push_back(*stack);
        }
        PageState& p = state.pages[std::size_t(page)];
        const sigrok::DecodeOutcome outcome =
            sigrok::DecodePage(p, IntervalNanoseconds(state.pageClockPeriod(page), p.intervalIndex), stacks);
        if (!outcome.ok) {
            fail(QStringLiteral("sigrok: %1").arg(outcome.error));
            return 1;
        }
        p.annotations = outcome.annotations;
        window.showPage(page);
    }
    // Pending redraws are done before the cursors are placed and again after, so the grab shows
    // both.
    window.flushRedraws();
    if (options.cursorsSet) {
        PageState& p = state.pages[std::size_t(page)];
        const std::int64_t trigger = TriggerSample(p);
        // Cursor offsets count samples from the trigger: a trigger at sample 5000 and an offset of
        // -200 put cursor A at 4800. The sum is narrowed to 32 bits.
        p.cursorA = std::int32_t(trigger + options.cursorAFromTrigger);
        p.cursorB = std::int32_t(trigger + options.cursorBFromTrigger);
        panel.cursors().cursorsChanged(page);
        window.flushRedraws();
    }
    // One more round of events lets the last paints happen before grab().
    QCoreApplication::processEvents();
    const QPixmap picture = window.grab();
    if (!picture.save(options.screenshotFile, "PNG")) {
        fail(QStringLiteral("cannot write %1").arg(options.screenshotFile));
        return 1;
    }
    // Even with the file written, a page without data exits with 1.
    return state.pages[std::size_t(page)].hasData ? 0 : 1;
}

} // namespace seiran::app
