/*
 * Loads a protocol definition and decodes a captured or opened page with it, printing the listing
 * to standard output, with ANSI colour if asked. LoadDefinition has to succeed first. DecodePage
 * then writes the page number into the definition's "ロジアナNo" field, runs the analysis, and prints
 * every listing line.
 */
#include "DecodeCommand.h"

#include "core/AnalyzerState.h"
#include "protocol/ProtocolAnalysis.h"
#include "protocol/ProtocolPage.h"

#include <cstdio>

namespace seiran::cli {

bool LoadDefinition(AnalyzerState& state, const QString& definition)
{
    if (LoadProtocolDefinition(state, definition))
        return true;
    std::fprintf(stderr, "seiran-cli: cannot use protocol definition '%s': %s\n", definition.toUtf8().constData(),
                 state.log.lastLine().toUtf8().constData());
    return false;
}

QString TerminalLine(const ListingLine& line, bool colour)
{
    if (!colour || line.colour == kLineBlack)
        return line.text;
    // The colour is packed as 0xRRGGBB, so 0xFF8000 becomes the escape for red 255, green 128,
    // blue 0; the reset code follows the text.
    return QStringLiteral("\x1b[38;2;%1;%2;%3m").arg(line.colour >> 16).arg(line.colour >> 8 & 0xFF).arg(line.colour & 0xFF)
           + line.text + QStringLiteral("\x1b[0m");
}

int DecodePage(AnalyzerState& state, int page, bool colour)
{
    ProtocolState& p = state.protocol;
    // Column 0 of a grid row holds the label and column 1 its value; only the first matching row
    // is changed, and the page is written counted from 1.
    for (int row = 1; row <= p.GlobalItemCount && row <= kLastProtocolGridRow; ++row) {
        if (p.grid.at(0, row).contains(QStringLiteral("ロジアナNo"))) {
            p.grid.at(1, row) = QString::number(page + 1);
            break;
        }
    }
    // Clearing the old result first makes the listing show only this run's analysis.
    state.protocolResult.clear();
    const bool ok = RunProtocolAnalysis(state);
    for (const ListingLine& line : ProtocolListing(state).lines)
        std::printf("%s\n", TerminalLine(line, colour).toUtf8().constData());
    // Flushing makes the listing appear in full before any later output.
    std::fflush(stdout);
    return ok ? 0 : 1;
}

} // namespace seiran::cli
