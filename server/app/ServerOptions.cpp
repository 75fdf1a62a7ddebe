/*
 * Turns the tobira-server command line into ServerOptions and loads the credentials the server
 * starts with. parseServerOptions declares every option on a QCommandLineParser and then checks
 * them in order. It returns at the first problem with an error text and exit code 2. --help and
 * --version print to standard output and return no options with exit code 0. The simulation
 * options are checked against each other and by sim::simulationOptionsProblem, the port against 0
 * to 65535, and --listen through QHostAddress. startCredentials later takes the parsed options and
 * reads either the environment or the named file.
 */
#include "ServerOptions.h"

#include "ProductVersion.h"
#include "SimulatedInstrument.h"

#include <QCommandLineParser>
#include <QFile>

namespace seiran::server {

namespace {

// Returns the matching model's deviceType, or 0 when sim::findSimulatedModel returns null. The
// caller takes 0 to mean an unknown value.
int simulatedTypeOf(const QString& text)
{
    const std::string name = text.toStdString();
    const sim::SimulatedModel* model = sim::findSimulatedModel(name);
    return model ? model->deviceType : 0;
}

} // namespace

ParsedServerOptions parseServerOptions(const QStringList& arguments)
{
    ParsedServerOptions result;
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Lets one analyzer on another machine use the instrument attached here, over TCP.\n"
        "The user ID and password come from TOBIRA_USER_ID and TOBIRA_PASSWORD, or from --credentials FILE."));
    parser.addHelpOption();
    parser.addOption({QStringLiteral("version"), QStringLiteral("Print the version and stop.")});
    parser.addOption({QStringLiteral("headless"), QStringLiteral("Run without a window (as a service); the log goes to standard output.")});
    parser.addOption({QStringLiteral("credentials"),
                      QStringLiteral("Read TOBIRA_USER_ID=... and TOBIRA_PASSWORD=... lines from this file."),
                      QStringLiteral("FILE")});
    parser.addOption({QStringLiteral("simulate"),
                      QStringLiteral("Serve the simulated instrument of this type (1 to 13, or a model name such as TK-C4)."),
                      QStringLiteral("MODEL")});
    parser.addOption({QStringLiteral("sim-firmware"),
                      QString::fromUtf8(sim::simFirmwareHelp().data(), qsizetype(sim::simFirmwareHelp().size())),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("sim-alt-transfer"),
                      QString::fromUtf8(sim::simAltTransferHelp().data(), qsizetype(sim::simAltTransferHelp().size()))});
    parser.addOption({QStringLiteral("port"), QStringLiteral("Listen on this TCP port (default 55000)."),
                      QStringLiteral("PORT")});
    parser.addOption({QStringLiteral("listen"),
                      QStringLiteral("Accept connections on this address of the machine only, such as 127.0.0.1 behind an SSH tunnel (default: every address)."),
                      QStringLiteral("ADDRESS")});
    // parse() is used rather than process(), so a bad option yields an error text and exit code 2
    // instead of the parser ending the program itself.
    if (!parser.parse(arguments)) {
        result.error = parser.errorText();
        result.exitCode = 2;
        return result;
    }
    if (parser.isSet(QStringLiteral("help"))) {
        // No QCoreApplication exists yet, so the help text carries the parser's
        // "<executable_name>" placeholder where the program name goes; it is replaced here.
        // options stays empty and exitCode stays 0, which main takes as a clean stop.
        std::fputs(qPrintable(parser.helpText().replace(QStringLiteral("<executable_name>"), QStringLiteral("tobira-server"))), stdout);
        return result;
    }
    if (parser.isSet(QStringLiteral("version"))) {
        std::printf("tobira-server %s %s\n", kServerProductName, kServerVersionText);
        return result;
    }
    // Positional arguments are refused outright, so a user ID or password typed on the command
    // line ends the run with code 2 rather than being silently ignored.
    if (!parser.positionalArguments().isEmpty()) {
        result.error = QStringLiteral("unexpected argument '%1' (credentials are never given on the command line)")
                           .arg(parser.positionalArguments().first());
        result.exitCode = 2;
        return result;
    }
    ServerOptions options;
    options.headless = parser.isSet(QStringLiteral("headless"));
    options.credentialsFile = parser.value(QStringLiteral("credentials"));
    // Example: --simulate TK-C4 gives that model's device type. A name that findSimulatedModel
    // does not know gives 0, which is reported with exit code 2.
    if (parser.isSet(QStringLiteral("simulate"))) {
        options.runtime.simulatedType = simulatedTypeOf(parser.value(QStringLiteral("simulate")));
        if (options.runtime.simulatedType == 0) {
            result.error = QStringLiteral("no simulated instrument '%1' (1 to 13 or a model name)")
                               .arg(parser.value(QStringLiteral("simulate")));
            result.exitCode = 2;
            return result;
        }
    }
    if (parser.isSet(QStringLiteral("sim-firmware"))) {
        bool ok = false;
        options.runtime.simulatedFirmware = parser.value(QStringLiteral("sim-firmware")).toInt(&ok);
        // Only 0, 1 and 2 pass. A non-number such as "x" leaves ok false, and "3" fails the range
        // check.
        if (!ok || options.runtime.simulatedFirmware < 0 || options.runtime.simulatedFirmware > 2) {
            result.error = QStringLiteral("--sim-firmware takes 0, 1 or 2");
            result.exitCode = 2;
            return result;
        }
    }
    options.runtime.simulatedAltTransfer = parser.isSet(QStringLiteral("sim-alt-transfer"));
    // This check runs after both simulation options are read, so either one given without
    // --simulate is refused whatever its place on the command line.
    if (options.runtime.simulatedType == 0 && (parser.isSet(QStringLiteral("sim-firmware")) || options.runtime.simulatedAltTransfer)) {
        result.error = QStringLiteral("--sim-firmware and --sim-alt-transfer need --simulate");
        result.exitCode = 2;
        return result;
    }
    // The type, firmware level and alternate-transfer flag are judged together by the simulator.
    // Any non-empty problem text becomes the error word for word.
    if (options.runtime.simulatedType != 0) {
        sim::SimulationOptions simOptions;
        simOptions.firmwareLevel = options.runtime.simulatedFirmware;
        simOptions.altTransfer = options.runtime.simulatedAltTransfer;
        const std::string problem = sim::simulationOptionsProblem(options.runtime.simulatedType, simOptions);
        if (!problem.empty()) {
            result.error = QString::fromStdString(problem);
            result.exitCode = 2;
            return result;
        }
    }
    if (parser.isSet(QStringLiteral("port"))) {
        bool ok = false;
        // toUInt accepts values above 65535, so a separate range check comes before narrowing to
        // quint16. For example, 70000 parses but is refused. Port 0 passes.
        const uint port = parser.value(QStringLiteral("port")).toUInt(&ok);
        if (!ok || port > 65535) {
            result.error = QStringLiteral("--port needs a number from 0 to 65535");
            result.exitCode = 2;
            return result;
        }
        options.runtime.port = quint16(port);
    }
    if (parser.isSet(QStringLiteral("listen"))) {
        const QString text = parser.value(QStringLiteral("listen"));
        // QHostAddress parses only literal IPv4 or IPv6 addresses, so a host name leaves it null
        // and is refused here.
        const QHostAddress address(text);
        if (address.isNull()) {
            result.error = QStringLiteral("--listen needs an address of this machine, such as 127.0.0.1 or ::1, not '%1'").arg(text);
            result.exitCode = 2;
            return result;
        }
        options.runtime.listenAddress = address;
    }
    // Options are stored only after every check has passed, so a caller can test options alone to
    // know whether to run.
    result.options = options;
    return result;
}

// With no file named, the environment's credentials are returned as they are. A named file that
// cannot be opened or parsed yields nullopt, and *error gets the file name followed by the reason.
// error must be non-null on those paths.
std::optional<ServiceCredentials> startCredentials(const ServerOptions& options, QString* error)
{
    if (options.credentialsFile.isEmpty())
        return credentialsFromEnvironment();
    QFile file(options.credentialsFile);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = options.credentialsFile + QStringLiteral(": ") + file.errorString();
        return std::nullopt;
    }
    // At most one byte beyond kMaxCredentialsFileBytes is read. This bounds memory for any file
    // while still handing an over-long file to the parser as longer than the limit.
    const QByteArray bytes = file.read(kMaxCredentialsFileBytes + 1);
    QString why;
    std::optional<ServiceCredentials> credentials = parseCredentialsFile(bytes, &why);
    if (!credentials)
        *error = options.credentialsFile + QStringLiteral(": ") + why;
    return credentials;
}

} // namespace seiran::server
