#pragma once

#include "bus/BusCommands.h"

#include <optional>

class QCommandLineParser;

namespace seiran {
class AnalyzerState;
}

// --bus FIRST-LAST[=NAME] of capture and open: rows FIRST to LAST (from 0) of the page become one
// bus with the signal list's Bus command and the bus dialog's proposal (NAME replaces its name).
namespace seiran::cli {

void addBusOptions(QCommandLineParser& parser);

// The rows of --bus; nullopt without it. Exits with status 2 after a message when the text has no
// known form.
std::optional<BusRowsOption> busRequest(const QCommandLineParser& parser);

// Makes the bus on the page and prints it with its value at cursors A and B:
// "bus row=12 name=CNT[7..4] channels=15-12 radix=HEX A=3 B=4". 0, or 2 after the log's reason
// when the rows cannot be joined.
int runBus(AnalyzerState& state, int page, const BusRowsOption& request);

} // namespace seiran::cli
