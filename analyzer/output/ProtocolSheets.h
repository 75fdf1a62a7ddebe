#pragma once

#include "render/Canvas.h"

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace seiran {

class AnalyzerState;

inline constexpr int kLinesPerSheet = 24;

// What the printout of the protocol page holds: the page's caption, the result text line by line
// and the settings grid up to its last row whose first column is not empty (the header row 0 at
// least).
struct ProtocolPrintout {
    QString caption;
    QStringList lines;                           // the result pane's text
    std::vector<std::array<QString, 3>> grid;    // G rows
    // N: the result's lines plus one; G: the grid rows; sheets: (max(G, N) − 1) div 24 + 1.
    int textLines() const { return int(lines.size()) + 1; }
    int sheetCount() const;
};

ProtocolPrintout ProtocolPrintoutFor(const AnalyzerState& state, int page);

// d: printer dots per millimetre from the printable width in dots of a landscape sheet.
inline int PrinterDotsPerMm(int printableWidthDots) { return printableWidthDots / 287; }

// Why the page cannot be printed: the two low-resolution lines (d < 6), or the pointer to the
// waveform copy on analyzer and generator pages; empty when it can.
QStringList PrintRefusal(int page, int dotsPerMm);

// Sheet p (from 1) of `sheets` on a canvas whose unit is one printer dot: the heading, the result
// lines (p − 1) × 24 … and the ruled grid rows of the same numbers at the right.
void DrawProtocolSheet(const ProtocolPrintout& printout, int sheet, int dotsPerMm, Canvas& canvas);

// The font sizes of the printout in dots at d dots per millimetre.
int PointsToDots(double points, int dotsPerMm);

// Logged when the sheets are printed.
QString PrintDoneMessage(const QString& caption);

} // namespace seiran
