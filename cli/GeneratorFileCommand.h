#pragma once

#include <QString>

#include <functional>

class QCommandLineParser;

namespace seiran {
class AnalyzerState;
}

namespace seiran::cli {

// Whether `open` goes to a generator page: --page names one (4 to 7), or the file is a generator
// file (".gen"/".GEN") and no page is named.
bool opensGeneratorPage(const QCommandLineParser& parser, const QString& fileName);

// seiran-cli open FILE --page 4..7: starts up, opens the file onto the generator page (a
// generator file, or an analyzer file on a large page), prints the pattern and, with --save,
// writes the page again (".gen", or the ".mif" and ".csv" exports by the name's ending). A file
// that is refused, ends early or does not fit the page fails the command. Returns the exit status.
int runOpenGenerator(AnalyzerState& state, const QString& mode, const QString& fileName,
                     const QCommandLineParser& parser,
                     const std::function<int(AnalyzerState&, const QString& mode)>& startUp);

// generate --save FILE: writes the generator page after the run; true when nothing was asked or
// the file was written.
bool saveGeneratorPage(AnalyzerState& state, int page, const QCommandLineParser& parser);

} // namespace seiran::cli
