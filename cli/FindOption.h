#pragma once

#include "find/FindSettings.h"

#include <optional>

class QCommandLineParser;

namespace seiran {
class AnalyzerState;
}

// --find KIND=ARGS [--next N] of capture and open: the find dialog's OK on the page, then NEXT
// N times, one line per search.
namespace seiran::cli {

struct FindRequest {
    FindSettings dialog;
    bool fromStart = false; // no start time given: the search starts at the first sample
    int nextCount = 0;
    int previousCount = 0; // --previous: value-search steps back from cursor B after the NEXTs
};

void addFindOptions(QCommandLineParser& parser);

// The request of --find and --next; nullopt without --find. Exits with status 2 after a message
// when the option's text has no known form.
std::optional<FindRequest> findRequest(const QCommandLineParser& parser);

// OK, then NEXT nextCount times on the page, then previousCount steps back from cursor B (value
// searches), printing "find sample=N time=T" ("next", "previous") for each hit (the cursor moved
// there) and "find not found" when a search finds nothing. 0, or 1 when a field was refused (its
// message is in the log).
int runFind(AnalyzerState& state, int page, const FindRequest& request);

} // namespace seiran::cli
