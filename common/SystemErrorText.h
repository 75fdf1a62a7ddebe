#pragma once

#include <QString>

class QFile;

namespace seiran {

// The reason of a failed file operation in Japanese, for the error boxes and the log: the
// system's error number told apart for the cases a user can act on (missing, refused, full,
// read-only, …); any other number keeps the system's own text after its number.
QString systemErrorText(int errorNumber);

// The reason a QFile could not be opened or read, in the same words: what the name points to
// (nothing, a folder, a file this user may not read) and otherwise Qt's own text.
QString fileErrorText(const QFile& file);

// The reason a file could not be made or written at `path`: a missing folder, a folder in the
// name's place, no permission; otherwise `otherwise` (Qt's text).
QString fileWriteErrorText(const QString& path, const QString& otherwise);

} // namespace seiran
