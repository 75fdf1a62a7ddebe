#pragma once

#include <QString>
#include <QStringList>

namespace seiran {
class AnalyzerState;
struct AnnotationSet;
struct AnnotationRef;
}

namespace seiran::cli {

// --list-sigrok: the installed sigrok decoders, one a line ("uart  UART  Universal Asynchronous
// Receiver/Transmitter"). 0, or 1 when the library cannot be loaded.
int ListSigrokDecoders();

// --sigrok STACK (repeatable) on decode, capture and open: decodes the page with sigrok's
// decoders and prints one annotation a line with its start time from the trigger ("12.34μS uart
// rx-data: H"), progress on standard error for long decodes. The page keeps the annotations,
// beside those of the protocol page's analysis. 0 done, 1 the decode failed, 2 a stack that names
// no installed decoder or no channel of the page.
int DecodeWithSigrok(AnalyzerState& state, int page, const QStringList& stacks);

// A decoded unit as the command line prints it: "TIME DECODER CLASS: TEXT".
QString UnitLine(const AnalyzerState& state, int page, const AnnotationSet& set, const AnnotationRef& ref);

// --find-text and --csv after the decodes (ours with --decode or decode --protocol, sigrok's with
// --sigrok): FIND over the decoded texts prints "found=" and the line of the first unit whose
// text holds findText (case ignored), or "not found" and status 1; the page's units are written
// as CSV. 0 done, 1 not found or not written.
int AnnotationOutputs(AnalyzerState& state, int page, const QString& csvFile, const QString& findText);

} // namespace seiran::cli
