#pragma once

#include <QString>

namespace seiran {

// The number test of the program's value fields: a text is a number when it is not empty, holds
// only the characters 0-9, ".", "+" and "-", and at least one digit. It says nothing about whether
// the text converts ("1-2" passes); callers convert afterwards and handle what does not.
bool IsNumberText(const QString& text);

} // namespace seiran
