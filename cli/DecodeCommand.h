#pragma once

#include "protocol/Listing.h"

#include <QString>

namespace seiran {
class AnalyzerState;
}

namespace seiran::cli {

// Loads the protocol definition for `seiran-cli decode` and `--decode`: a file name is looked for
// in the current folder, the user's data folder and the program folder (where the built-in
// definitions are), anything else is a path. False, with the reason on standard error, when it
// cannot be used.
bool LoadDefinition(AnalyzerState& state, const QString& definition);

// A listing line for a terminal: coloured lines in ANSI 24-bit colour when `colour`, black lines
// and every line without it as they are.
QString TerminalLine(const ListingLine& line, bool colour);

// Decodes `page` with the definition LoadDefinition loaded and prints the listing to standard
// output, the log lines going where the front end writes them. The definition's "ロジアナNo" is
// replaced by `page`, the page captured or opened. 0 when the analysis ended with
// "解析が終わりました。", 1 when it failed.
int DecodePage(AnalyzerState& state, int page, bool colour);

} // namespace seiran::cli
