/*
 * Turns a definition's part rows and script sections into listing lines. readParts must run first.
 * It fills each part's length, masks and display settings from the settings rows, and it parses
 * that part's script statements once from the definition text. The decoders then call printBitPart
 * or printBytePart for each decoded part. Each print writes a line to the sink and adds a decoded
 * unit when given a span. It then runs that part's scripts, which test the masked part values held
 * in m_parts and print their texts. A statement's parse error waits in the statement and goes to
 * the message log when its part is printed.
 */
#include "protocol/PartScripts.h"

#include "MessageLog.h"

#include <QRegularExpression>

namespace seiran {

namespace {

// Indexed by byte values 0 to 31; AsciiText uses it to name control characters.
const char* const kControlNames[32] = {
    "NUL", "SOH", "STX", "ETX", "EOT", "ENQ", "ACK", "BEL", "BS",  "HT",  "LF",  "VT",  "FF",  "CR",  "SO", "SI",
    "DLE", "DC1", "DC2", "DC3", "DC4", "NAK", "SYN", "ETB", "CAN", "EM",  "SUB", "ESC", "FS",  "GS",  "RS", "US",
};

const QString kParenOpenMissing = QStringLiteral("if文に(がありません。");
const QString kParenCloseMissing = QStringLiteral("if文に)がありません。");

// The text from `from` up to the next half-width space (or the end).
QString wordAt(const QString& text, qsizetype from)
{
    const qsizetype space = text.indexOf(u' ', from);
    // A negative length makes mid take the rest of the text, so a word at the end needs no space
    // after it.
    return text.mid(from, space < 0 ? -1 : space - from);
}

// True only for a line exactly equal to a header of parts 1 to kMaxParts, such as "(パート2 設定)" for
// k = 2; it marks where a part section ends.
bool isPartHeader(const QString& line)
{
    for (int k = 1; k <= kMaxParts; ++k)
        if (line == QStringLiteral("(パート%1 設定)").arg(k))
            return true;
    return false;
}

QString hexDigits(std::uint64_t v, int minimum)
{
    // Uppercase hex, left-padded with zeros to at least minimum digits; a longer value keeps all
    // its digits, so 0x1ABC with minimum 3 gives "1ABC".
    return QString::number(v, 16).toUpper().rightJustified(minimum, u'0');
}

// Appends a character as the radix writes it, without a temporary text for the common cases.
void appendCharacter(QString& text, std::uint8_t c, const QString& radix)
{
    static constexpr char16_t kHex[] = u"0123456789ABCDEF";
    // HEX writes two uppercase digits per byte and DEC the plain decimal without padding. Any
    // other radix takes the ASCll form: printable 32 to 126 as the character itself, the rest
    // through AsciiText.
    if (radix == u"HEX") {
        text += QChar(kHex[c >> 4]);
        text += QChar(kHex[c & 15]);
    } else if (radix == u"DEC") {
        text += QString::number(c);
    } else if (c >= 32 && c < 127) {
        text += QChar(c);
    } else {
        text += AsciiText(c);
    }
}

} // namespace

// Bytes 0 to 31 are named from kControlNames, so 10 gives "(LF)"; 127 gives "(DEL)"; every byte
// from 128 to 255 gives the full-width "？".
QString AsciiText(std::uint8_t byte)
{
    if (byte < 32)
        return u'(' + QLatin1String(kControlNames[byte]) + u')';
    if (byte == 127)
        return QStringLiteral("(DEL)");
    if (byte > 127)
        return QStringLiteral("？");
    return QString(QChar(byte));
}

// Linear search of the six names; colour is written only on a match, so on false the caller's
// value stays as it was.
bool ColourOfName(const QString& name, std::uint32_t* colour)
{
    static const std::pair<QString, std::uint32_t> kColours[] = {
        {QStringLiteral("黒"), 0x000000}, {QStringLiteral("茶"), 0x800000}, {QStringLiteral("赤"), 0xFF0000},
        {QStringLiteral("緑"), 0x008000}, {QStringLiteral("青"), 0x0000FF}, {QStringLiteral("紫"), 0xFF00FF},
    };
    for (const auto& [n, c] : kColours) {
        if (n == name) {
            *colour = c;
            return true;
        }
    }
    return false;
}

QString ParseScriptLine(const QString& line, ScriptSet& out)
{
    // out is reset first, so a failed parse leaves only the fields set before the failure. Trace
    // of "if TX1 and $FF00 = $4100 (A)": "TX" is found at 3 and the word after it, "1", gives
    // txPart 1. The text before "=" holds "$FF00", giving mask 0xFF00. After "=" comes "$4100",
    // giving value 0x4100. The text between "(" and ")" is "A".
    out = ScriptSet{};
    int* part = nullptr;
    // TX is looked for first anywhere in the line, so a line holding both names a TX part; one
    // parse sets only one of txPart and rxPart.
    qsizetype at = line.indexOf(u"TX");
    if (at >= 0) {
        part = &out.txPart;
    } else if ((at = line.indexOf(u"RX")) >= 0) {
        part = &out.rxPart;
    } else {
        return QStringLiteral("if文にTXまたはRXの指定がありません。");
    }
    bool ok = false;
    *part = wordAt(line, at + 2).toInt(&ok);
    // Part 0 is refused because 0 means "not given" to valueOf and runScripts.
    if (!ok || *part == 0) {
        *part = 0;
        return QStringLiteral("TXまたはRXの後に数字が必要です。");
    }

    const qsizetype equals = line.indexOf(u'=');
    // The mask is the first $ word before "=", so the $ value after "=" is never taken as the
    // mask.
    const QString before = equals < 0 ? line : line.left(equals);
    const qsizetype maskAt = before.indexOf(u'$');
    if (maskAt < 0)
        return QStringLiteral("if文のandの後に$がありません。");
    out.mask = wordAt(before, maskAt + 1).toULongLong(&ok, 16);
    // A zero mask is refused because with it the test in runScripts would not depend on the part
    // value at all.
    if (!ok || out.mask == 0)
        return QStringLiteral("if文のandの後の値が異常です。");
    // Without "=" the statement is sound, with value 0 and an empty text.
    if (equals < 0)
        return {};

    const QString after = line.mid(equals + 1);
    const qsizetype valueAt = after.indexOf(u'$');
    if (valueAt < 0)
        return QStringLiteral("if文の=の後に$がありません。");
    // A value that does not convert compares as 0.
    out.value = wordAt(after, valueAt + 1).toULongLong(&ok, 16);

    // The parentheses are searched from the start of the whole line, not after "="; the text is
    // what lies between the first "(" and the first ")" after it.
    const qsizetype open = line.indexOf(u'(');
    if (open < 0)
        return kParenOpenMissing;
    const qsizetype close = line.indexOf(u')', open + 1);
    if (close < 0)
        return kParenCloseMissing;
    out.text = line.mid(open + 1, close - open - 1);
    return {};
}

std::vector<ScriptStatement> ParseScriptSection(const QStringList& text, int n, bool* hasSection)
{
    std::vector<ScriptStatement> out;
    // The section runs from the line exactly equal to part n's header up to the next part header
    // line, or up to the end of the text.
    const qsizetype header = text.indexOf(QStringLiteral("(パート%1 設定)").arg(n));
    *hasSection = header >= 0;
    if (header < 0)
        return out;
    qsizetype end = header + 1;
    while (end < text.size() && !isPartHeader(text[end]))
        ++end;
    for (qsizetype i = header + 1; i < end; ++i) {
        const QString& line = text[i];
        // Only lines starting with "if" begin statements. An "and" line is read only as the
        // continuation of the "if" line just above it, and all other lines are skipped.
        if (!line.startsWith(u"if"))
            continue;
        const QString next = i + 1 < end ? text[i + 1] : QString();
        ScriptStatement s;
        s.error = ParseScriptLine(line, s.first);
        s.errorLine = line;
        // A statement without its text continues on an "and" line, which carries the second
        // condition and the text.
        const bool lacksText = !line.contains(u'(') || line.indexOf(u')', line.indexOf(u'(') + 1) < 0;
        // When the continuation is read, the error and line kept are those of the "and" line, and
        // they replace whatever the "if" line's parse reported.
        if (lacksText && next.startsWith(u"and")) {
            s.error = ParseScriptLine(next, s.second);
            s.errorLine = next;
        }
        // errorLine is kept only together with an error, for runScripts to log after the message.
        if (s.error.isEmpty())
            s.errorLine.clear();
        out.push_back(std::move(s));
    }
    return out;
}

// The printer holds references, so the settings, log and sink must outlive it.
PartPrinter::PartPrinter(const DecodeSettings& settings, MessageLog& log, ListingSink& sink)
    : m_settings(settings)
    , m_log(log)
    , m_sink(sink)
{
}

bool PartPrinter::readMask(int k, int row, std::uint64_t& out)
{
    // Accepted forms are empty for all 64 bits, "$" followed by hex digits, or decimal; "$FF" and
    // "255" both give 0xFF.
    const QString text = m_settings.partRow(k, row).setting;
    bool ok = true;
    if (text.isEmpty())
        out = ~std::uint64_t(0);
    else if (text.startsWith(u'$'))
        out = text.mid(1).toULongLong(&ok, 16);
    else
        out = text.toULongLong(&ok, 10);
    if (!ok)
        m_log.AddMessage(PartRowName(k, row) + QStringLiteral("は、$1～$FFFFFFFFFFFFFFFFまたは空白です。"));
    return ok;
}

bool PartPrinter::readDisplay(int k, int row, PartDisplay& out)
{
    const QString text = m_settings.partRow(k, row).setting;
    const QString name = PartRowName(k, row);
    // The row is "header,radix,separator,colour", for example "TX ,HEX,SP,黒". Missing later fields
    // read as empty. An empty radix or colour then fails below, while an empty separator is
    // allowed.
    if (!text.contains(u',')) {
        m_log.AddMessage(name + QStringLiteral("の形式は、ヘッダー,記数法,区切文字,色です。"));
        return false;
    }
    const QStringList fields = text.split(u',');
    auto field = [&](int i) { return i < fields.size() ? fields[i] : QString(); };
    out.header = field(0);
    out.radix = field(1);
    out.separator = field(2);
    QString colour = field(3);
    // Everything from the first half-width or full-width space on is cut from the colour field, so
    // words after the colour name are ignored.
    static const QRegularExpression kSpace(QStringLiteral("[ 　]"));
    if (const qsizetype space = colour.indexOf(kSpace); space >= 0)
        colour.truncate(space);
    if (out.radix != u"DEC" && out.radix != u"HEX" && out.radix != u"ASCll") {
        m_log.AddMessage(name + QStringLiteral("で指定できる記数法は、DEC HEX ASCllです。"));
        return false;
    }
    if (!out.separator.isEmpty() && out.separator != u"SP") {
        m_log.AddMessage(name + QStringLiteral("で指定できるスペース記号は、SPまたは空白です。"));
        return false;
    }
    if (!ColourOfName(colour, &out.colour)) {
        m_log.AddMessage(name + QStringLiteral("で指定できる色は、黒茶赤緑青紫です。"));
        return false;
    }
    return true;
}

bool PartPrinter::readParts(Unit unit)
{
    // Parts and scripts from an earlier call are cleared, so a shorter definition leaves nothing
    // behind.
    m_parts = {};
    for (auto& s : m_scripts)
        s.clear();
    // The count is clamped to 0 to kMaxParts. Zero selects the built-in part, stored as part 1, so
    // callers still loop from 1 to partCount.
    m_partCount = std::clamp(m_settings.partCount, 0, kMaxParts);
    if (m_partCount == 0) {
        PartSet& p = m_parts[0];
        p.length = unit == Unit::Bits ? 8 : 16;
        p.tx = {QStringLiteral("TX "), QStringLiteral("HEX"), QStringLiteral("SP"), kLineBlack};
        p.rx = {QStringLiteral("RX "), QStringLiteral("HEX"), QStringLiteral("SP"), kLineBlack};
        m_partCount = 1;
        return true;
    }
    // Each part uses five rows: 0 length, 1 TX mask, 2 TX display, 3 RX mask, 4 RX display. The
    // first failing check stops the read, and earlier parts stay filled.
    for (int k = 1; k <= m_partCount; ++k) {
        PartSet& p = part(k);
        bool ok = false;
        p.length = m_settings.partRow(k, 0).setting.toInt(&ok);
        if (!ok || p.length < 1 || p.length > 64) {
            m_log.AddMessage(PartRowName(k, 0) + QStringLiteral("の範囲は、1～64です。"));
            return false;
        }
        if (!readMask(k, 1, p.txMask) || !readMask(k, 3, p.rxMask) || !readDisplay(k, 2, p.tx)
            || !readDisplay(k, 4, p.rx))
            return false;
        bool hasSection = false;
        m_scripts[std::size_t(k - 1)] = ParseScriptSection(m_settings.protocolText, k, &hasSection);
    }
    return true;
}

void PartPrinter::addUnit(Direction d, const QString& className, PartSpan span, const QString& text, std::uint32_t colour)
{
    // Without a span (first of -1, the PartSpan default) no unit is added, only the listing line.
    if (span.first < 0)
        return;
    // A script's text lies over its part: it has a row of its own under the direction's.
    QString row = d == Direction::Tx ? QStringLiteral("TX") : QStringLiteral("RX");
    if (className == u"script")
        row += QStringLiteral(" script");
    m_sink.addUnit({row, className, span.first, span.last, text, colour});
}

void PartPrinter::addRedUnit(Direction d, const QString& time, const QString& text, const QString& className, PartSpan span)
{
    m_sink.addLine(time + text, kLineRed);
    addUnit(d, className, span, text, kLineRed);
}

void PartPrinter::printBitPart(Direction d, const QString& time, int n, PartSpan span)
{
    const PartSet& p = part(n);
    const std::uint64_t mask = d == Direction::Tx ? p.txMask : p.rxMask;
    // A zero mask hides the part's line, but its scripts still run.
    if (mask != 0) {
        const PartDisplay& display = d == Direction::Tx ? p.tx : p.rx;
        const std::uint64_t v = p.value(d) & mask;
        QString text;
        if (display.radix == u"DEC") {
            text = QString::number(std::int64_t(v));
        } else if (display.radix == u"HEX") {
            // The digit count covers the part length: 12 bits give (12 - 1) / 4 + 1 = 3 digits,
            // and 13 bits give 4.
            text = hexDigits(v, (p.length - 1) / 4 + 1);
        } else {
            // One character for each started byte, highest first: 12 bits give bytes 1 and then 0.
            for (int k = (p.length - 1) / 8; k >= 0; --k)
                text += AsciiText(std::uint8_t(v >> (8 * k)));
        }
        m_sink.addLine(time + display.header + text, display.colour);
        addUnit(d, QStringLiteral("part%1").arg(n), span, display.header + text, display.colour);
    }
    runScripts(d, n, span);
}

void PartPrinter::printBytePart(Direction d, const QString& time, int n, std::span<const std::uint8_t> characters,
                                PartSpan span)
{
    PartSet& p = part(n);
    const PartDisplay& display = d == Direction::Tx ? p.tx : p.rx;
    std::uint64_t value = 0;
    QString text;
    text.reserve(time.size() + display.header.size() + qsizetype(characters.size()) * 4);
    text += time;
    text += display.header;
    const bool spaced = display.separator == u"SP";
    for (std::size_t i = 0; i < characters.size(); ++i) {
        // Each character is ORed in and then shifted, so the last one also ends 8 bits up: 0x41
        // then 0x42 give 0x4100 and then 0x414200. Only the low 64 bits are kept.
        value = (value | characters[i]) << 8;
        if (spaced && i > 0)
            text += u' ';
        appendCharacter(text, characters[i], display.radix);
    }
    // The value is stored before the scripts run, so this part's statements test the characters
    // just printed.
    p.value(d) = value;
    if (span.first >= 0)
        addUnit(d, QStringLiteral("part%1").arg(n), span, text.mid(time.size()), display.colour);
    m_sink.addLine(std::move(text), display.colour);
    runScripts(d, n, span);
}

std::uint64_t PartPrinter::valueOf(const ScriptSet& half) const
{
    // Statements may name any number; parts outside the definition read as 0.
    auto valueIn = [&](int n, Direction d) {
        return n >= 1 && n <= kMaxParts ? m_parts[std::size_t(n - 1)].value(d) : 0;
    };
    // A parsed half names either a TX part or an RX part, not both, so a set txPart selects the TX
    // value.
    return half.txPart != 0 ? valueIn(half.txPart, Direction::Tx) : valueIn(half.rxPart, Direction::Rx);
}

void PartPrinter::runScripts(Direction d, int n, PartSpan span)
{
    // A statement's parse error is logged with its line on every print of the part. It ends the
    // run, so no statement after it is tested.
    for (const ScriptStatement& s : m_scripts[std::size_t(n - 1)]) {
        if (!s.error.isEmpty()) {
            m_log.AddMessage(s.error);
            m_log.AddMessage(s.errorLine);
            return;
        }
        const ScriptSet& s1 = s.first;
        const ScriptSet& s2 = s.second;
        // A half holds when the masked part value equals its value; mask 0xFF00 with value 0x4100
        // holds for a part value of 0x41A7.
        auto holds = [&](const ScriptSet& half) { return (half.mask & valueOf(half)) == half.value; };
        // Scripts belong to part n, not to a direction, and run on prints of both directions. A
        // two-line statement fires from the direction its second half names, and it also tests the
        // first half against that part's stored value. A one-line statement, whose second half is
        // all zero, fires from the direction its first half names.
        const bool secondNamesMine = d == Direction::Tx ? s2.txPart != 0 : s2.rxPart != 0;
        const bool secondNamesOther = d == Direction::Tx ? s2.rxPart != 0 : s2.txPart != 0;
        const bool firstNamesMine = d == Direction::Tx ? s1.txPart != 0 : s1.rxPart != 0;
        if (secondNamesMine) {
            if (holds(s1) && holds(s2)) {
                m_sink.addLine(s2.text, kLineBlack);
                addUnit(d, QStringLiteral("script"), span, s2.text, kLineBlack);
            }
        } else if (!secondNamesOther && firstNamesMine) {
            if (holds(s1)) {
                m_sink.addLine(s1.text, kLineBlack);
                addUnit(d, QStringLiteral("script"), span, s1.text, kLineBlack);
            }
        }
    }
}

} // namespace seiran
