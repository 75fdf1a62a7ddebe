/*
 * Turns the program's arguments into a ParsedOptions that the caller acts on, checking each value
 * as it goes. The result carries one of four outcomes: an error text, a version request, a help
 * request with its text, or filled-in options. Qt's QCommandLineParser reads the raw arguments.
 * The simulator module checks the simulation settings, and the screenshot settings are checked
 * here. Checks run in a fixed order and stop at the first failure, so only one error is ever
 * reported.
 */
#include "AppOptions.h"

#include "SimulatedInstrument.h"

#include <QCommandLineParser>

namespace seiran::app {

// Callers should trust the options only when error is empty and neither version nor help is set.
// Every early return leaves the options partly filled.
ParsedOptions parseAppOptions(const QStringList& arguments)
{
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Seiran: logic analyzer, pattern generator and protocol analyzer."));
    // The returned option is kept so that after parsing, isSet can tell whether help was asked
    // for.
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version(QStringLiteral("version"), QStringLiteral("Print the version and stop."));
    const QCommandLineOption simulate(QStringLiteral("simulate"),
                                      QStringLiteral("Use the simulated instrument of this type (1 to 13, or a model name such as TK-C4)."),
                                      QStringLiteral("MODEL"));
    const QCommandLineOption mode(QStringLiteral("mode"), QStringLiteral("Change to this hardware mode after start-up."),
                                  QStringLiteral("MODE"));
    const QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                        QStringLiteral("Run one capture, save the window picture to this PNG file and end."),
                                        QStringLiteral("FILE"));
    // The default "0" makes an absent --page parse as page 0, so the range check below passes
    // without the option.
    const QCommandLineOption page(QStringLiteral("page"), QStringLiteral("screenshot: the analyzer page, 0 to 3, or a generator page, 4 to 7, with a pattern drawn on it."),
                                  QStringLiteral("P"), QStringLiteral("0"));
    const QCommandLineOption interval(QStringLiteral("interval"),
                                      QStringLiteral("screenshot: the sampling interval as the list shows it (10nS)."),
                                      QStringLiteral("TEXT"));
    const QCommandLineOption zoom(QStringLiteral("zoom"),
                                  QStringLiteral("screenshot: the zoom after the capture as the list shows it (×4, 全データ)."),
                                  QStringLiteral("TEXT"));
    const QCommandLineOption bus(QStringLiteral("bus"),
                                 QStringLiteral("screenshot: join rows FIRST to LAST (from 0) into a bus row, as the signal list's Bus does; NAME replaces the name it proposes."),
                                 QStringLiteral("FIRST-LAST[=NAME]"));
    const QCommandLineOption position(QStringLiteral("position"),
                                      QStringLiteral("screenshot: the trigger position of the capture, 左, 中央 or 右."),
                                      QStringLiteral("POS"));
    const QCommandLineOption cursors(QStringLiteral("cursors"),
                                     QStringLiteral("screenshot: cursors A and B after the capture, in samples from the trigger (-20,80)."),
                                     QStringLiteral("A,B"));
    const QCommandLineOption sigrokStack(QStringLiteral("sigrok"),
                                         QStringLiteral("screenshot: decode the page after the capture with this sigrok decoder stack, as seiran-cli --sigrok (repeatable)."),
                                         QStringLiteral("STACK"));
    const QCommandLineOption remote(QStringLiteral("remote"),
                                    QStringLiteral("Start on the instrument of a device server (password from SEIRAN_PASSWORD or asked)."),
                                    QStringLiteral("HOST[:PORT]"));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("With --remote: the user ID."), QStringLiteral("ID"));
    const QCommandLineOption testPage(QStringLiteral("test-page"), QStringLiteral("Show the test page (テスト) with its self-test."));
    const QCommandLineOption testCable(QStringLiteral("test-cable"),
                                       QStringLiteral("With --simulate: plug in the test cable, the generator's outputs on the analyzer's inputs."));
    // The simulator's help texts are converted with an explicit size rather than relying on a
    // terminating null.
    const QCommandLineOption simFirmware(QStringLiteral("sim-firmware"),
                                         QString::fromUtf8(sim::simFirmwareHelp().data(), qsizetype(sim::simFirmwareHelp().size())),
                                         QStringLiteral("N"));
    const QCommandLineOption simAltTransfer(QStringLiteral("sim-alt-transfer"),
                                            QString::fromUtf8(sim::simAltTransferHelp().data(), qsizetype(sim::simAltTransferHelp().size())));
    parser.addOptions({version, simulate, mode, screenshot, page, interval, zoom, bus, position, cursors, sigrokStack, remote, user,
                       testPage, testCable,
                       simFirmware, simAltTransfer});
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A data file (.ana) to open; without an instrument it is shown on its own analyzer page."),
                                 QStringLiteral("[FILE]"));

    ParsedOptions parsed;
    // parse() is used instead of process(), so a bad argument comes back as an error text and the
    // program does not exit inside the parser.
    if (!parser.parse(arguments)) {
        parsed.error = parser.errorText();
        return parsed;
    }
    // Version is tested before help, so giving both prints only the version.
    if (parser.isSet(version)) {
        parsed.version = true;
        return parsed;
    }
    if (parser.isSet(help)) {
        parsed.help = true;
        parsed.helpText = parser.helpText();
        return parsed;
    }
    // Only one FILE is accepted. For "a.ana b.ana" the error names b.ana.
    if (parser.positionalArguments().size() > 1) {
        parsed.error = QStringLiteral("unexpected argument '%1'").arg(parser.positionalArguments().at(1));
        return parsed;
    }

    AppOptions& o = parsed.options;
    if (parser.isSet(simulate)) {
        const QString model = parser.value(simulate);
        // The help text says a type number or a model name is accepted; a null result means
        // neither matched.
        const sim::SimulatedModel* found = sim::findSimulatedModel(model.toStdString());
        if (!found) {
            parsed.error = QStringLiteral("no simulated instrument '%1' (1 to 13 or a model name)").arg(model);
            return parsed;
        }
        // A simulatedType of 0 means no --simulate was given, and the checks below rely on that.
        o.simulatedType = found->deviceType;
    }
    if (parser.isSet(simFirmware)) {
        bool ok = false;
        // A non-number such as "x" leaves ok false. Any number outside 0 to 2, such as 3, fails
        // the range check the same way.
        o.simFirmware = parser.value(simFirmware).toInt(&ok);
        if (!ok || o.simFirmware < 0 || o.simFirmware > 2) {
            parsed.error = QStringLiteral("--sim-firmware takes 0, 1 or 2");
            return parsed;
        }
    }
    o.simAltTransfer = parser.isSet(simAltTransfer);
    // This runs only after both simulator options have been read, so either one alone without
    // --simulate is rejected.
    if (o.simulatedType == 0 && (parser.isSet(simFirmware) || o.simAltTransfer)) {
        parsed.error = QStringLiteral("--sim-firmware and --sim-alt-transfer need --simulate");
        return parsed;
    }
    if (o.simulatedType != 0) {
        sim::SimulationOptions simOptions;
        simOptions.firmwareLevel = o.simFirmware;
        simOptions.altTransfer = o.simAltTransfer;
        // The simulator judges whether the model, firmware level and transfer choice fit together.
        // A non-empty string is its message and is shown as given.
        const std::string problem = sim::simulationOptionsProblem(o.simulatedType, simOptions);
        if (!problem.empty()) {
            parsed.error = QString::fromStdString(problem);
            return parsed;
        }
    }
    o.mode = parser.value(mode);
    o.remote = parser.value(remote);
    o.remoteUser = parser.value(user);
    o.testPage = parser.isSet(testPage);
    o.testCable = parser.isSet(testCable);
    o.screenshotFile = parser.value(screenshot);
    bool pageOk = false;
    // "8", "-1" or "x" fail here. Pages 0 to 3 are analyzer pages and 4 to 7 are generator pages.
    o.page = parser.value(page).toInt(&pageOk);
    if (!pageOk || o.page < 0 || o.page > 7) {
        parsed.error = QStringLiteral("--page takes 0 to 7");
        return parsed;
    }
    o.interval = parser.value(interval);
    o.zoom = parser.value(zoom);
    o.bus = parser.value(bus);
    o.position = parser.value(position);
    o.sigrok = parser.values(sigrokStack);
    // An empty position means the option was not given and is allowed. Any other text must be one
    // of the three listed words exactly.
    if (!o.position.isEmpty() && !QStringList{QStringLiteral("左"), QStringLiteral("中央"), QStringLiteral("右")}.contains(o.position)) {
        parsed.error = QStringLiteral("--position takes 左, 中央 or 右");
        return parsed;
    }
    if (parser.isSet(cursors)) {
        // "-20,80" splits into two parts, giving A = -20 and B = 80. "5" or "1,2,3" skip the
        // conversion, so both flags stay false and the error follows. In that case the cursor
        // fields keep their defaults.
        const QStringList parts = parser.value(cursors).split(QLatin1Char(','));
        bool okA = false;
        bool okB = false;
        if (parts.size() == 2) {
            o.cursorAFromTrigger = parts[0].toInt(&okA);
            o.cursorBFromTrigger = parts[1].toInt(&okB);
        }
        if (!okA || !okB) {
            parsed.error = QStringLiteral("--cursors takes two sample counts: A,B");
            return parsed;
        }
        // This flag is needed because the cursor fields alone cannot tell an explicit "0,0" from
        // the option being absent.
        o.cursorsSet = true;
    }
    // The check above leaves at most one positional argument here, so first() is the only file.
    if (!parser.positionalArguments().isEmpty())
        o.dataFile = parser.positionalArguments().first();
    return parsed;
}

} // namespace seiran::app
