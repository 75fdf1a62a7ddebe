#pragma once

#include <QString>
#include <QStringList>

namespace seiran {
class AnalyzerState;
}

namespace seiran::cli {

// --list-sigrok: the installed sigrok decoders, one a line ("uart  UART  Universal Asynchronous
// Receiver/Transmitter"). 0, or 1 when the library cannot be loaded.
int ListSigrokDecoders();

// --sigrok STACK (repeatable) on decode, capture and open: decodes the page with sigrok's
// decoders, prints one annotation a line with its start time from the trigger ("12.34μS uart
// rx-data: H"), progress on standard error for long decodes, and with csvFile writes the
// annotations as CSV. The page keeps the annotations. 0 done, 1 the decode failed, 2 a stack
// that names no installed decoder or no channel of the page.
// With findText, FIND over the decoded texts follows: "found=TIME DECODER CLASS: TEXT" for the
// first unit whose text holds it (case ignored), or "not found" and status 1.
int DecodeWithSigrok(AnalyzerState& state, int page, const QStringList& stacks, const QString& csvFile,
                     const QString& findText = {});

} // namespace seiran::cli
