#pragma once

#include "files/DataFile.h"

#include <QByteArrayView>
#include <QString>
#include <QStringList>

namespace seiran {

class AnalyzerState;
class DataFileText;
struct PageState;

inline const QString kGeneratorFileLine = QStringLiteral("(信号発生データファイル)");

// True for a name ending in ".mif" or ".MIF" (a mixed-case ending is an ordinary generator file).
bool IsMifName(const QString& fileName);

// The generator lines of a data file after the header and version line the caller gives, every
// value taken from the page as it is now. The data section always has dataCount lines: the played
// cells, then lines of zeros.
QStringList BuildGeneratorLines(const AnalyzerState& state, int page, QStringList lines);
// The Memory Initialization File form of the played cells: 16 cells a row, one hexadecimal word a
// cell (bit c = channel c), a DEPTH line only for 32, 64, 128 or 256 played cells.
QStringList BuildMifLines(const PageState& page);
// The spreadsheet form of the played cells: one line a cell, its word in upper-case hexadecimal
// with channelCount / 4 digits (bit c = channel c), no header; the same words the Memory
// Initialization File holds, for tools that read a list of values.
QStringList BuildGeneratorCsvLines(const PageState& page);

// Builds the lines (the Memory Initialization File form for a ".mif" name, the spreadsheet form
// for a ".csv" name) and writes them to fileName. On failure the error box is shown and false is
// returned; an existing file stays as it was.
bool WriteGeneratorFile(AnalyzerState& state, int page, const QStringList& lines, const QString& fileName);

// Save on a generator page that shows the analyzer-style view: logs the refusal and returns true.
bool RefuseGeneratorSave(AnalyzerState& state, int page);

// Opening a data file onto generator page `page` (4-7) once its header and version line were
// accepted: the checks that decide between a generator file and an analyzer file played by a
// large page, then ReadGeneratorFile and the completion and hardware messages. Every number the
// reader stores is checked first, so a refused file leaves the page as it was.
OpenResult OpenGeneratorFile(AnalyzerState& state, int page, const DataFileText& lines, const QString& fileName);

} // namespace seiran
