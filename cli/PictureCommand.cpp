#include "PictureCommand.h"

#include "DrawingModule.h"
#include "core/AnalyzerState.h"
#include "output/PictureFormat.h"

#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace seiran::cli {

namespace {

// The folder of this program's file, with a trailing '/'; empty when it cannot be told.
std::string programFolder()
{
    std::string path(4096, '\0');
    const ssize_t n = readlink("/proc/self/exe", path.data(), path.size() - 1);
    if (n <= 0)
        return {};
    path.resize(std::size_t(n));
    return path.substr(0, path.rfind('/') + 1);
}

// The drawing module, opened on first use: beside the program (the build folder), else where the
// installation puts it. Exits with status 1 and the reason when it cannot be used, as a command
// that draws cannot run without it.
const DrawingModule& drawingModule()
{
    static const DrawingModule* module = [] {
        const std::string folder = programFolder();
        std::string tried;
        for (const std::string& candidate : {folder + kDrawingModuleFile,
                                             folder + SEIRAN_INSTALLED_MODULE_RELATIVE "/" + kDrawingModuleFile}) {
            void* handle = dlopen(candidate.c_str(), RTLD_NOW | RTLD_LOCAL);
            if (!handle) {
                tried += std::string("\n  ") + dlerror();
                continue;
            }
            const auto entry = reinterpret_cast<const DrawingModule* (*)()>(dlsym(handle, kDrawingEntryPoint));
            const DrawingModule* table = entry ? entry() : nullptr;
            if (table && table->interfaceVersion == kDrawingInterfaceVersion && table->stateSize == sizeof(AnalyzerState)
                && table->optionsSize == sizeof(PictureRequestOptions))
                return table;
            tried += "\n  " + candidate + ": built for another seiran-cli";
        }
        std::fprintf(stderr, "seiran-cli: cannot load the drawing module %s, which pictures and printing need:%s\n",
                     kDrawingModuleFile, tried.c_str());
        std::exit(1);
        return static_cast<const DrawingModule*>(nullptr);
    }();
    return *module;
}

} // namespace

std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv)
{
    bool drawing = false;
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--picture", 9) == 0 || std::strcmp(argv[i], "print") == 0)
            drawing = true;
    }
    if (!drawing)
        return std::make_unique<QCoreApplication>(argc, argv);
    return std::unique_ptr<QCoreApplication>(drawingModule().makeApplication(argc, argv));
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
    const bool range = parser.isSet(QStringLiteral("from")) || parser.isSet(QStringLiteral("to"));
    const bool paper = parser.isSet(QStringLiteral("paper"));
    if (!parser.isSet(QStringLiteral("picture"))) {
        if (range || paper) {
            std::fprintf(stderr, "seiran-cli: --from, --to and --paper go with --picture\n");
            std::exit(2);
        }
        return o;
    }
    o.file = parser.value(QStringLiteral("picture"));
    PictureFormat format{};
    if (!PictureFormatOf(o.file, format)) {
        std::fprintf(stderr, "seiran-cli: --picture writes .emf, .svg, .pdf or .png, not '%s'\n", o.file.toUtf8().constData());
        std::exit(2);
    }
    if (range && !(parser.isSet(QStringLiteral("from")) && parser.isSet(QStringLiteral("to")))) {
        std::fprintf(stderr, "seiran-cli: --from and --to go together\n");
        std::exit(2);
    }
    o.from = parser.value(QStringLiteral("from"));
    o.to = parser.value(QStringLiteral("to"));
    if (paper) {
        o.paper = parser.value(QStringLiteral("paper"));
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
    return drawingModule().writePicture(state, page, options);
}

int PrintListingToPdf(AnalyzerState& state, const QString& fileName)
{
    return drawingModule().printListingToPdf(state, fileName);
}

} // namespace seiran::cli
