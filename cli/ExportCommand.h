#pragma once

#include <QString>

namespace seiran {
class AnalyzerState;
}

namespace seiran::cli {

// seiran-cli export FILE --vcd OUT.vcd: the data file is opened without an instrument (the page is
// laid out from the file, as when viewing offline) and written as a Value Change Dump. 0 when the
// whole file was read and written; 1 when it could not be read, ends early or the dump could not
// be written (the reason on standard error); 2 for a usage error.
int runExport(AnalyzerState& state, const QString& dataFile, const QString& vcdFile);

} // namespace seiran::cli
