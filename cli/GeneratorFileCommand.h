#pragma once

#include <QString>

#include <functional>
#include <optional>
#include <vector>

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

// --select-channels LIST of generate and of open on a generator page: the channels (numbered as
// the page shows them, separated by commas, or "none") selected as the page's channel-number
// column selects them. Nothing when the option is not given; exits with status 2 after a message
// when the text is no such list.
std::optional<std::vector<int>> channelSelectionOption(const QCommandLineParser& parser);
// Selects exactly those channels on the page; false after a message naming the page's channels
// when one is not on it.
bool applyChannelSelection(AnalyzerState& state, int page, const std::vector<int>& numbers);
// "channels selected=2,5" (or "=none"): the page's selection as the file keeps it.
void printChannelSelection(const AnalyzerState& state, int page);

// generate --save FILE: writes the generator page after the run; true when nothing was asked or
// the file was written.
bool saveGeneratorPage(AnalyzerState& state, int page, const QCommandLineParser& parser);

} // namespace seiran::cli
