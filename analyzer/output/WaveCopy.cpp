/*
 * Prepares and draws the waveform copy of a page. PrepareWaveCopy gathers the heading texts, the
 * page kind and the copy range, then checks the sizes, stopping at the first failure with its
 * message in the job; only a job that passes gets paper, options and geometry. DrawWaveCopy hands
 * the job to DrawWavePicture, and WaveCopyEmf renders it on a metafile canvas of the job's size.
 */
#include "output/WaveCopy.h"

#include "capture/Compare.h"
#include "core/AnalyzerState.h"
#include "cursor/StateDisplay.h"
#include "generator/GeneratorControls.h"
#include "output/EmfCanvas.h"
#include "view/PageLists.h"
#include "view/Pages.h"

namespace seiran {

CopyPageKind CopyPageKindOf(const AnalyzerState& state, int page)
{
    // Generator pages are recognised by number first; the other pages are compressed or bit-plane
    // by their own flag.
    if (IsGeneratorPage(page))
        return CopyPageKind::Generator;
    return state.pages[std::size_t(page)].compressed ? CopyPageKind::Compressed : CopyPageKind::BitPlanes;
}

PictureTexts PictureTextsFor(const AnalyzerState& state, int page)
{
    const PageState& p = state.pages[std::size_t(page)];
    PictureTexts t;
    t.intervalText = state.intervalText(page);
    t.runModeText = p.runModeText;
    t.channelOrigin = state.settings.channelOrigin;
    if (IsGeneratorPage(page)) {
        t.timeText = p.GenTimeText;
        const int zoom = GeneratorZoomIndex(page, p);
        const QStringList zooms = GeneratorZoomList(page, p);
        // An index outside the zoom list leaves the zoom text empty.
        t.zoomText = zoom >= 0 && zoom < zooms.size() ? zooms[zoom] : QString();
        t.genTimesText = p.runModeText;
        t.genDataCountText = QString::number(p.GenDataCount);
        t.genRangeMode = state.instrument.module(p.PageModule).ModuleRangeMode;
        const auto units = RangeUnitLabels(p.GenTimeText);
        t.genStartText = p.GenStartText + units.first;
        t.genEndText = p.GenEndText + units.second;
        return t;
    }
    t.timeText = p.measureTimeText;
    t.zoomText = ZoomComboText(p);
    t.stateCells = {p.stateCursorName, p.stateMode, StateRangeText(p), StateValueText(p, t.channelOrigin)};
    // The group letter is shown only for modules with more than one bank; the group is clamped to
    // 0–3, so the letter is A to D.
    if (state.instrument.module(p.PageModule).ModuleBankCount > 1) {
        const int group = state.capture.pages[std::size_t(page)].activeGroup;
        t.groupLetter = QString(QChar(u'A' + std::clamp(group, 0, 3)));
    }
    return t;
}

WaveCopyJob PrepareWaveCopy(AnalyzerState& state, int page)
{
    WaveCopyJob job;
    job.page = page;
    const PageState& p = state.pages[std::size_t(page)];
    const CopySettings& settings = CopySettingsOf(p);
    job.texts = PictureTextsFor(state, page);
    job.request.kind = CopyPageKindOf(state, page);
    // The range is computed from the page's view and the texts gathered above, and checked before
    // the sizes.
    job.request.range = ComputeCopyRange(p, state.pageViews[std::size_t(page)], job.request.kind, settings,
                                         job.texts.intervalText, job.texts.timeText);
    if (!job.request.range.ok()) {
        job.error = job.request.range.error;
        job.conversionError = job.request.range.conversionError;
        return job;
    }
    job.request.sizes = CheckCopySizes(settings);
    if (!job.request.sizes.ok()) {
        job.error = job.request.sizes.error;
        job.conversionError = job.request.sizes.conversionError;
        return job;
    }
    job.request.paper = settings.copyPaperText;
    job.request.conditions = settings.copyAddConditions != 0;
    // Following the screen's range applies to analyzer pages only.
    job.request.screenRange = settings.copyRange == 1 && job.request.kind != CopyPageKind::Generator;
    job.geometry = ComputePictureGeometry(p, job.request);
    return job;
}

void DrawWaveCopy(AnalyzerState& state, const WaveCopyJob& job, Canvas& canvas)
{
    const int page = job.page;
    DrawWavePicture(state.pages[std::size_t(page)], state.pageViews[std::size_t(page)], job.texts, job.request, canvas,
                    [&state, page](PageState& target, bool reference) { LoadCompareView(state, page, target, reference); });
}

QByteArray WaveCopyEmf(AnalyzerState& state, const WaveCopyJob& job)
{
    EmfCanvas canvas(job.geometry.width, job.geometry.height);
    DrawWaveCopy(state, job, canvas);
    return canvas.finish();
}

} // namespace seiran
