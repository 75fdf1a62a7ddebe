#pragma once

#include "protocol/DecodeSettings.h"
#include "protocol/Listing.h"
#include "protocol/ProtocolDefinition.h"

#include <QString>

#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace seiran {

class MessageLog;

enum class Direction { Tx, Rx };

// How one direction of a part is printed: the four fields of "送信表示" or "受信表示".
struct PartDisplay {
    QString header;
    QString radix;     // "DEC", "HEX" or "ASCll"
    QString separator; // empty or "SP"
    std::uint32_t colour = kLineBlack;
};

// One part of the definition: a group of bits (synchronous) or characters (asynchronous).
struct PartSet {
    std::uint64_t txValue = 0;
    std::uint64_t rxValue = 0;
    int length = 8; // bits or characters, 1 .. 64
    std::uint64_t txMask = ~std::uint64_t(0);
    std::uint64_t rxMask = ~std::uint64_t(0);
    PartDisplay tx;
    PartDisplay rx;

    std::uint64_t& value(Direction d) { return d == Direction::Tx ? txValue : rxValue; }
    std::uint64_t value(Direction d) const { return d == Direction::Tx ? txValue : rxValue; }
};

// One half of a script statement: "if TX1 and $FF00 = $4100 (A)". Part numbers 0 = not given.
struct ScriptSet {
    int txPart = 0;
    int rxPart = 0;
    std::uint64_t mask = 0;
    std::uint64_t value = 0;
    QString text;
};

// Parses one script line; the error message, or an empty text when the line is sound. A line
// without "=" has no value and no text and is sound.
QString ParseScriptLine(const QString& line, ScriptSet& out);

// A script statement of a part section, parsed once an analysis: its halves, or the error it
// reports (with the line that caused it) each time its part is printed.
struct ScriptStatement {
    ScriptSet first;
    ScriptSet second; // all zero for a one-line statement
    QString error;
    QString errorLine;
};

// The script statements of part n's section of a definition's text; hasSection is false when the
// part's header line is missing.
std::vector<ScriptStatement> ParseScriptSection(const QStringList& protocolText, int n, bool* hasSection);

// A byte as the "ASCll" radix writes it: the character, "(DEL)", "？" or "(" + control name + ")".
QString AsciiText(std::uint8_t byte);

// The colour of a colour name ("黒", "茶", "赤", "緑", "青", "紫"); false for another text.
bool ColourOfName(const QString& name, std::uint32_t* colour);

// Where a part lies in the capture (first and last sample from 0): with a span, every line a print
// adds also goes to the sink as a decoded unit of the direction's row.
struct PartSpan {
    std::int64_t first = -1;
    std::int64_t last = -1;
};

// The parts of an analysis and their printing. Prints go to the listing sink; scripts run after
// every print of a part and print their texts there; script errors go to the message log.
class PartPrinter {
public:
    enum class Unit { Bits, Characters };

    PartPrinter(const DecodeSettings& settings, MessageLog& log, ListingSink& sink);

    // Reads the part definitions of the settings; on the first error logs it and returns false.
    // Without part sections one built-in part is used: 8 bits or 16 characters, printed in HEX
    // (characters separated by spaces) after "TX " or "RX ", in black, with no scripts.
    bool readParts(Unit unit);

    int partCount() const { return m_partCount; }
    PartSet& part(int n) { return m_parts[std::size_t(n - 1)]; }

    // Prints the bit value of part n (masked) and runs its scripts.
    void printBitPart(Direction d, const QString& time, int n, PartSpan span = {});
    // Rebuilds part n's value from the characters, prints them and runs the part's scripts.
    void printBytePart(Direction d, const QString& time, int n, std::span<const std::uint8_t> characters,
                       PartSpan span = {});
    // A red line (a decoder's error) with the unit it stands for in the direction's row.
    void addRedUnit(Direction d, const QString& time, const QString& text, const QString& className, PartSpan span);

    void addPlainLine(const QString& text) { m_sink.addLine(text, kLineBlack); }
    void addRedLine(const QString& text) { m_sink.addLine(text, kLineRed); }

private:
    bool readDisplay(int k, int row, PartDisplay& out);
    bool readMask(int k, int row, std::uint64_t& out);
    void runScripts(Direction d, int n, PartSpan span);
    void addUnit(Direction d, const QString& className, PartSpan span, const QString& text, std::uint32_t colour);
    std::uint64_t valueOf(const ScriptSet& half) const;

    const DecodeSettings& m_settings;
    MessageLog& m_log;
    ListingSink& m_sink;
    int m_partCount = 0;
    std::array<PartSet, kMaxParts> m_parts{};
    std::array<std::vector<ScriptStatement>, kMaxParts> m_scripts;
};

} // namespace seiran
