// seiran: the analyzer window.

#include "AppOptions.h"
#include "LibusbPath.h"
#include "MainWindow.h"
#include "ProductVersion.h"
#include "QtTranslation.h"
#include "RealClock.h"
#include "ScreenshotRun.h"
#include "SimulatedInstrument.h"
#include "RemoteStart.h"
#include "core/AnalyzerState.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFont>

#include <cstdio>
#include <memory>
#include <string_view>

using namespace seiran;

namespace {

// --help and --version are answered before the window system is opened, so they also work
// without a display.
bool answersWithoutWindow(int argc, char* argv[])
{
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg(argv[i]);
        if (arg == "--help" || arg == "-h" || arg == "-?" || arg == "--version")
            return true;
    }
    return false;
}

} // namespace

int main(int argc, char* argv[])
{
    if (answersWithoutWindow(argc, argv)) {
        QCoreApplication core(argc, argv);
        QCoreApplication::setApplicationName(QStringLiteral("seiran"));
        const app::ParsedOptions parsed = app::parseAppOptions(QCoreApplication::arguments());
        if (parsed.version) {
            std::printf("seiran %s %s\n", kAnalyzerProductName, kAnalyzerVersionText);
            return 0;
        }
        if (parsed.help) {
            std::fputs(parsed.helpText.toUtf8().constData(), stdout);
            return 0;
        }
        std::fprintf(stderr, "seiran: %s\n", parsed.error.toUtf8().constData());
        return 2;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Seiran"));
    QApplication::setApplicationDisplayName(QStringLiteral("Seiran"));
    // Qt's own dialogs (open, save, print) in Japanese, as the rest of the window.
    installQtJapanese(application);
    // The Gothic faces draw the Japanese captions and messages as glyphs.
    QFont font(QStringLiteral("VL PGothic"));
    font.setFamilies({QStringLiteral("VL PGothic"), QStringLiteral("VL Gothic")});
    font.setPixelSize(13);
    QApplication::setFont(font);

    const app::ParsedOptions parsed = app::parseAppOptions(QApplication::arguments());
    if (parsed.help) {
        std::fputs(parsed.helpText.toUtf8().constData(), stdout);
        return 0;
    }
    if (!parsed.error.isEmpty()) {
        std::fprintf(stderr, "seiran: %s\n", parsed.error.toUtf8().constData());
        return 2;
    }
    const app::AppOptions& options = parsed.options;
    // A server to start on is checked before there is a window or a connection.
    RemoteSettings remote;
    if (!options.remote.isEmpty() && !app::prepareRemoteStart(remote, options.remote, options.remoteUser))
        return 2;

    // The simulated instrument runs on the window's clock, so its captures take real time too.
    RealClock clock;
    std::unique_ptr<UsbTransport> usb;
    if (options.simulatedType != 0) {
        sim::SimulationOptions simOptions;
        simOptions.busTiming = true;
        simOptions.firmwareLevel = options.simFirmware;
        simOptions.altTransfer = options.simAltTransfer;
        auto simulated = sim::makeSimulatedInstrument(options.simulatedType, &clock, simOptions);
        sim::simulatedFpga(*simulated)->setTestCable(options.testCable);
        usb = std::move(simulated);
    } else
        usb = std::make_unique<LibusbPath>();

    app::MainWindow window(clock, *usb, defaultProgramPaths());
    window.setUnattended(!options.screenshotFile.isEmpty());
    window.setTestPageShown(options.testPage);
    if (!options.remote.isEmpty())
        app::startOnRemote(window.state(), remote);
    app::StartOptions start;
    start.mode = options.mode;
    window.startUp(start);
    if (!options.dataFile.isEmpty())
        window.openFile(options.dataFile);
    if (!options.screenshotFile.isEmpty())
        return app::runScreenshot(window, options);
    return QApplication::exec();
}
