#pragma once

#include "protocol/DecodeSettings.h"
#include "protocol/Listing.h"

#include <QString>

#include <optional>

namespace seiran {
class AnalyzerState;
}

namespace seiran::cli {

// The definitions seiran-cli knows by name until it reads definition files: "232C.ptc" (TX on
// channel 4, bit width "AUTO", 8N1, 16 characters a line), "I2C.ptc" (SCL 5, SDA 6) and "SPI.ptc"
// (clock 8 rising, MOSI 9 as TX, MISO 11 as RX, a byte a line), on the channels of the simulated
// instrument's test signals, numbered from `channelOrigin`, for analyzer page `page` (0 to 3).
std::optional<DecodeSettings> BuiltInDefinition(const QString& name, int page, int channelOrigin);

// A listing line for a terminal: coloured lines in ANSI 24-bit colour when `colour`, black lines
// and every line without it as they are.
QString TerminalLine(const ListingLine& line, bool colour);

// Decodes `page` with the named definition and prints the listing to standard output, the log
// lines going where the front end writes them. 0 when the analysis ended with
// "解析が終わりました。", 1 when it failed, 2 for a definition it does not know.
int DecodePage(AnalyzerState& state, int page, const QString& definition, bool colour);

} // namespace seiran::cli
