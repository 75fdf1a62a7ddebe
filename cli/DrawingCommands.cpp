// The drawing commands of seiran-cli, built into the module seiran-cli-drawing.so (see
// DrawingModule.h): the waveform picture and the printed protocol listing.

#include "DrawingModule.h"
#include "PictureCommand.h"

#include "PictureFiles.h"
#include "ProtocolPrint.h"
#include "core/AnalyzerState.h"
#include "output/WaveCopy.h"
#include "capture/Compare.h"
#include "cursor/CursorOverlay.h"
#include "render/RecordingCanvas.h"
#include "render/RowLayout.h"
#include "render/WaveRender.h"
#include "view/Pages.h"

#include <QGuiApplication>

#include <cstdio>
#include <cstdlib>

namespace seiran::cli {

namespace {

void fail(AnalyzerState& state, const QString& message)
{
    state.log.AddMessage(message);
    std::fprintf(stderr, "seiran-cli: %s\n", message.toUtf8().constData());
}

QCoreApplication* makeApplication(int& argc, char** argv)
{
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return new QGuiApplication(argc, argv);
}

int writePicture(AnalyzerState& state, int page, const PictureRequestOptions& options)
{
    PageState& p = state.pages[std::size_t(page)];
    PageView& view = state.pageViews[std::size_t(page)];
    ResetCopySettings(p);
    CopySettings& copy = CopySettingsOf(p);
    copy.copyPaperText = options.paper;
    if (options.from.isEmpty()) {
        // No window: "the current screen" is the whole capture.
        copy.copyRange = 1;
        p.zoomFactor = kWholeDataZoomFactor;
        p.zoomCode = kWholeDataZoomCode;
    } else {
        copy.copyRange = 2;
        copy.copyFromText = options.from;
        copy.copyToText = options.to;
    }
    // The page is laid out and drawn as the window draws it before its copy, in a window tall
    // enough for every row: the rows, the analog rows' places and their scale lines come from that
    // drawing, which nobody sees, and the voltage readout from the cursors placed after it.
    if (view.waveBoxWidth <= 0)
        ResizeWaveBox(p, view, 1000, 40 + 20 * kMaxRows * 2);
    if (IsAnalyzerPage(page)) {
        LayoutPage(p, view);
        RecordingCanvas unseen(view.waveBoxWidth, view.waveBoxHeight);
        RedrawHooks hooks;
        hooks.loadCompareView = [&state, page](PageState& target, bool reference) {
            LoadCompareView(state, page, target, reference);
        };
        RedrawPage(p, view, unseen, RedrawInputsFor(state, page), hooks);
        // Placing the cursors writes the voltage readout into the analog rows' names, as the
        // window's cursors do after every drawing; the picture's name column shows it.
        CursorOverlay cursors;
        PlaceCursorLines(p, view, cursors);
    }

    const WaveCopyJob job = PrepareWaveCopy(state, page);
    if (!job.ok()) {
        fail(state, job.error);
        return 1;
    }
    PictureFormat format{};
    PictureFormatOf(options.file, format);
    const QByteArray bytes = RenderPicture(format, job.geometry.width, job.geometry.height,
                                           [&](Canvas& canvas) { DrawWaveCopy(state, job, canvas); });
    QString error;
    if (bytes.isEmpty() || !WritePictureFile(options.file, bytes, error)) {
        fail(state, QStringLiteral("%1 を書き込めません: %2").arg(options.file, error));
        return 1;
    }
    std::printf("picture=%s size=%.2fx%.2fmm from=%d to=%d\n", options.file.toUtf8().constData(),
                job.geometry.width / 100.0, job.geometry.height / 100.0, job.request.range.from, job.request.range.to);
    return 0;
}

int printListingToPdf(AnalyzerState& state, const QString& fileName)
{
    const ProtocolPrintout printout = ProtocolPrintoutFor(state, kProtocolPage);
    QString error;
    if (!PrintProtocolToPdf(printout, fileName, error)) {
        fail(state, QStringLiteral("%1 を書き込めません: %2").arg(fileName, error));
        return 1;
    }
    state.log.AddMessage(PrintDoneMessage(printout.caption));
    std::printf("sheets=%d\n", printout.sheetCount());
    return 0;
}

constexpr DrawingModule kModule{kDrawingInterfaceVersion, sizeof(AnalyzerState), sizeof(PictureRequestOptions),
                                makeApplication, writePicture, printListingToPdf};

} // namespace

} // namespace seiran::cli

extern "C" __attribute__((visibility("default"))) const seiran::cli::DrawingModule* seiran_cli_drawing_module()
{
    return &seiran::cli::kModule;
}
