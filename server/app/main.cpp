// tobira-server: lets one analyzer on another machine use the instrument attached here, over
// TCP. With --headless it runs as a service without a window.

#include "HeadlessRun.h"
#include "QtTranslation.h"
#include "ServerMessages.h"
#include "ServerOptions.h"
#include "ServerWindow.h"

#include <QApplication>
#include <QCoreApplication>

#include <cstdio>
#include <memory>

using namespace seiran::server;

int main(int argc, char** argv)
{
    // The command line is checked before any application exists: the window needs a display and
    // a mistyped option must not wait for one.
    QStringList arguments;
    for (int i = 0; i < argc; ++i)
        arguments << QString::fromLocal8Bit(argv[i]);
    const ParsedServerOptions parsed = parseServerOptions(arguments);
    if (!parsed.options) {
        if (!parsed.error.isEmpty())
            std::fprintf(stderr, "tobira-server: %s\n", qPrintable(parsed.error));
        return parsed.exitCode;
    }
    std::unique_ptr<QCoreApplication> app = parsed.options->headless ? std::make_unique<QCoreApplication>(argc, argv)
                                                                     : std::make_unique<QApplication>(argc, argv);
    QCoreApplication::setApplicationName(msg::kApplicationTitle);
    seiran::installQtJapanese(*app);
    if (parsed.options->headless)
        return runHeadless(*parsed.options);
    return runWindow(*parsed.options);
}
