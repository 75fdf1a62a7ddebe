#pragma once

#include <QString>

namespace seiran {

class AnalyzerState;

// The generation range of a range page: the start and end fields, typed as numbers in the unit
// of the page's generation time, checked when the user leaves them. An invalid value leaves its
// text in place, paints it red and sets GenRangeError, which makes RUN refuse.

// Whether a range field's text passes the character check: not empty, only "0"-"9", ".", "+"
// and "-", and at least one digit. It is the program's one number test (IsNumberText), which the
// protocol decoders use too.
bool IsRangeNumberText(const QString& text);

// Leaving the start field (edtGenStartTime) with `text`: GenStartText, GenStartCell, the range
// error and the colour of both fields.
void GenStartTimeExit(AnalyzerState& state, int page, const QString& text);
// Leaving the end field (edtGenEndTime).
void GenEndTimeExit(AnalyzerState& state, int page, const QString& text);

} // namespace seiran
