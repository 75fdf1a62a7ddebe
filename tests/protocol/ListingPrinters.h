/*
 * Gives gtest readable printers for Rgb and ResultLine, so a failed expectation shows a line as
 * its quoted text, its colour as rgb(r,g,b), and each colour run as @start and colour.
 */
#pragma once

// Readable listing lines in failed expectations.

#include "protocol/ResultDocument.h"

#include <ostream>

namespace seiran {

inline void PrintTo(const Rgb& c, std::ostream* os)
{
    *os << "rgb(" << int(c.r) << ',' << int(c.g) << ',' << int(c.b) << ')';
}

inline void PrintTo(const ResultLine& line, std::ostream* os)
{
    *os << '"' << line.text.toStdString() << "\" ";
    PrintTo(line.colour, os);
    for (const ColourRun& run : line.runs) {
        *os << " @" << run.start << ' ';
        PrintTo(run.colour, os);
    }
}

} // namespace seiran
