/*
 * Creates the application object and carries out --picture and `print --pdf`. MakeApplication
 * reads the raw arguments to choose between a core and a GUI application. pictureOptions checks
 * the options and exits with status 2 before start-up. WritePicture sets the page's copy settings
 * and draws the page once off-screen, so that its layout and cursor readouts exist. It then
 * prepares, renders and writes the copy. PrintListingToPdf prints the protocol page's listing.
 * Failures go to the state's log and to standard error together through fail.
 */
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
#include <cstring>

namespace seiran::cli {

namespace {

// The same text goes to the program's log and to standard error.
void fail(AnalyzerState& state, const QString& message)
{
    state.log.AddMessage(message);
    std::fprintf(stderr, "seiran-cli: %s\n", message.toUtf8().constData());
}

} // namespace

std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv)
{
    bool drawing = false;
    // The arguments are scanned by hand because the application kind must be chosen before the
    // application object exists to parse them.
    for (int i = 1; i < argc; ++i) {
        // Comparing 9 characters matches "--picture" and "--picture=OUT". "print" must match the
        // whole argument.
        if (std::strncmp(argv[i], "--picture", 9) == 0 || std::strcmp(argv[i], "print") == 0)
            drawing = true;
    }
    if (!drawing)
        return std::make_unique<QCoreApplication>(argc, argv);
    // A platform already set in the environment is kept. The variable must be set before the
    // QGuiApplication is constructed.
    if (std::getenv("QT_QPA_PLATFORM") == nullptr)
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    return std::make_unique<QGuiApplication>(argc, argv);
}

void addPictureOptions(QCommandLineParser& parser)
{
    parser.addOption({QStringLiteral("picture"),
                      QStringLiteral("capture, open: write the waveform copy of the page (.emf, .svg, .pdf or .png)."),
                      QStringLiteral("OUT")});
    parser.addOption({QStringLiteral("from"),
                      QStringLiteral("With --picture: start of the time range, in the unit of the measurement time (default: the whole capture)."),
                      QStringLiteral("T")});
    parser.addOption({QStringLiteral("to"), QStringLiteral("With --picture: end of the time range."), QStringLiteral("T")});
    parser.addOption({QStringLiteral("paper"), QStringLiteral("With --picture: A4縦, A4横 (default) or A3横."),
                      QStringLiteral("PAPER")});
    parser.addOption({QStringLiteral("pdf"), QStringLiteral("print: the PDF file the protocol listing is printed to."),
                      QStringLiteral("OUT.pdf")});
}

PictureRequestOptions pictureOptions(const QCommandLineParser& parser)
{
    PictureRequestOptions o;
    // True when either bound is given; checked below that both are.
    const bool range = parser.isSet(QStringLiteral("from")) || parser.isSet(QStringLiteral("to"));
    const bool paper = parser.isSet(QStringLiteral("paper"));
    // Without --picture the three other options are errors. Otherwise the defaults stay: an empty
    // file and A4横 paper.
    if (!parser.isSet(QStringLiteral("picture"))) {
        if (range || paper) {
            std::fprintf(stderr, "seiran-cli: --from, --to and --paper go with --picture\n");
            std::exit(2);
        }
        return o;
    }
    o.file = parser.value(QStringLiteral("picture"));
    PictureFormat format{};
    // Here the format only checks the file's ending; WritePicture works it out again.
    if (!PictureFormatOf(o.file, format)) {
        std::fprintf(stderr, "seiran-cli: --picture writes .emf, .svg, .pdf or .png, not '%s'\n", o.file.toUtf8().constData());
        std::exit(2);
    }
    // Giving one bound without the other is refused. When neither is given, both stay empty.
    if (range && !(parser.isSet(QStringLiteral("from")) && parser.isSet(QStringLiteral("to")))) {
        std::fprintf(stderr, "seiran-cli: --from and --to go together\n");
        std::exit(2);
    }
    o.from = parser.value(QStringLiteral("from"));
    o.to = parser.value(QStringLiteral("to"));
    if (paper) {
        o.paper = parser.value(QStringLiteral("paper"));
        // The paper names must match exactly.
        static const QStringList kPapers{QStringLiteral("A4縦"), QStringLiteral("A4横"), QStringLiteral("A3横")};
        if (!kPapers.contains(o.paper)) {
            std::fprintf(stderr, "seiran-cli: --paper takes A4縦, A4横 or A3横\n");
            std::exit(2);
        }
    }
    return o;
}

int WritePicture(AnalyzerState& state, int page, const PictureRequestOptions& options)
{
    PageState& p = state.pages[std::size_t(page)];
    PageView& view = state.pageViews[std::size_t(page)];
    // The copy settings start from the dialog's defaults before paper and range are set over them.
    ResetCopySettings(p);
    CopySettings& copy = CopySettingsOf(p);
    copy.copyPaperText = options.paper;
    // Only `from` is tested, because pictureOptions lets --from and --to through only together.
    if (options.from.isEmpty()) {
        // No window: "the current screen" is the whole capture.
        copy.copyRange = 1;
        // The whole-data zoom makes the current screen cover the entire capture, which copyRange 1
        // copies.
        p.zoomFactor = kWholeDataZoomFactor;
        p.zoomCode = kWholeDataZoomCode;
    } else {
        // copyRange 2 is the typed range. The texts are read later in the unit of the page's
        // measurement time.
        copy.copyRange = 2;
        copy.copyFromText = options.from;
        copy.copyToText = options.to;
    }
    // The page is laid out and drawn as the window draws it before its copy, in a window tall
    // enough for every row: the rows, the analog rows' places and their scale lines come from that
    // drawing, which nobody sees, and the voltage readout from the cursors placed after it.
    if (view.waveBoxWidth <= 0)
        ResizeWaveBox(p, view, 1000, 40 + 20 * kMaxRows * 2);
    // Only analyzer pages get the unseen drawing; other pages go straight to the copy.
    if (IsAnalyzerPage(page)) {
        LayoutPage(p, view);
        RecordingCanvas unseen(view.waveBoxWidth, view.waveBoxHeight);
        RedrawHooks hooks;
        // The hook gives the redraw a way to load the compare view through the state, which
        // RedrawPage is not handed.
        hooks.loadCompareView = [&state, page](PageState& target, bool reference) {
            LoadCompareView(state, page, target, reference);
        };
        RedrawPage(p, view, unseen, RedrawInputsFor(state, page), hooks);
        // Placing the cursors writes the voltage readout into the analog rows' names, as the
        // window's cursors do after every drawing; the picture's name column shows it.
        CursorOverlay cursors;
        PlaceCursorLines(p, view, cursors);
    }

    // PrepareWaveCopy reads the settings set above. Its error text is logged and printed, and the
    // command returns 1.
    const WaveCopyJob job = PrepareWaveCopy(state, page);
    if (!job.ok()) {
        fail(state, job.error);
        return 1;
    }
    PictureFormat format{};
    // This repeats a check pictureOptions already passed, so `format` is set.
    PictureFormatOf(options.file, format);
    // An empty result counts as a failed write below.
    const QByteArray bytes = RenderPicture(format, job.geometry.width, job.geometry.height,
                                           [&](Canvas& canvas) { DrawWaveCopy(state, job, canvas); });
    QString error;
    if (bytes.isEmpty() || !WritePictureFile(options.file, bytes, error)) {
        fail(state, QStringLiteral("%1 を書き込めません: %2").arg(options.file, error));
        return 1;
    }
    // The geometry is in hundredths of a millimetre: a width of 29700 prints as 297.00mm.
    std::printf("picture=%s size=%.2fx%.2fmm from=%d to=%d\n", options.file.toUtf8().constData(),
                job.geometry.width / 100.0, job.geometry.height / 100.0, job.request.range.from, job.request.range.to);
    return 0;
}

int PrintListingToPdf(AnalyzerState& state, const QString& fileName)
{
    // The printout always comes from the protocol page, whatever page the command opened.
    const ProtocolPrintout printout = ProtocolPrintoutFor(state, kProtocolPage);
    QString error;
    if (!PrintProtocolToPdf(printout, fileName, error)) {
        fail(state, QStringLiteral("%1 を書き込めません: %2").arg(fileName, error));
        return 1;
    }
    // The completion message is logged only after the PDF is written.
    state.log.AddMessage(PrintDoneMessage(printout.caption));
    std::printf("sheets=%d\n", printout.sheetCount());
    return 0;
}

} // namespace seiran::cli
