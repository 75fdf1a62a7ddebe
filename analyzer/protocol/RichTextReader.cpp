#include "protocol/RichText.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <string_view>

namespace seiran {

namespace {

// What the text of a group is for.
enum class Destination : std::uint8_t { Body, Skip, FontTable, ColourTable };

// The state a group inherits from its parent and that "}" restores.
struct GroupState {
    Destination destination = Destination::Body;
    int colour = 0;      // \cf: index into the colour table, 0 = automatic (black)
    int font = -1;       // \f: -1 = the document's default font
    int skipAfterU = 1;  // \uc
};

// Groups whose text is no body text. Everything inside them is skipped.
constexpr std::array<std::string_view, 64> kSkippedDestinations = {
    "stylesheet", "info", "pict", "object", "header", "headerl", "headerr", "headerf", "footer", "footerl",
    "footerr", "footerf", "footnote", "annotation", "atnid", "atnauthor", "atndate", "atnref", "fldinst",
    "filetbl", "listtable", "listoverridetable", "revtbl", "rsidtbl", "xmlnstbl", "themedata",
    "colorschememapping", "latentstyles", "datastore", "pgdsctbl", "nonshppict", "shpinst", "shp", "sp",
    "sn", "sv", "bkmkstart", "bkmkend", "txe", "xe", "tc", "tcn", "private", "userprops", "docvar",
    "generator", "title", "author", "operator", "comment", "doccomm", "keywords", "subject", "company",
    "ftnsep", "ftnsepc", "ftncn", "aftnsep", "aftnsepc", "aftncn", "template", "mmathPr", "listpicture",
    "formfield",
};

bool isSkipped(std::string_view word)
{
    for (const std::string_view d : kSkippedDestinations)
        if (d == word)
            return true;
    return false;
}

// The Windows code page of an RTF character set (\fcharset); 0 for "the document's code page".
int codePageOfCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;
    case 77: return 10000;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 0;
    }
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Tables larger than this are hostile; further entries are ignored.
constexpr std::size_t kMaxTableEntries = 65536;

struct ControlWord {
    std::string_view name; // letters only; empty for a control symbol
    char symbol = 0;       // the symbol character of a control symbol
    bool hasParameter = false;
    int parameter = 0;
};

class Reader {
public:
    explicit Reader(QByteArrayView bytes) : m_bytes(bytes) {}

    RichTextReadResult run();

private:
    bool atEnd() const { return m_pos >= m_bytes.size(); }
    char peek() const { return m_bytes[m_pos]; }
    ControlWord readControlWord();
    void controlWord(const ControlWord& word);
    void controlSymbol(const ControlWord& word);
    void tableWord(const ControlWord& word);
    void tableText(char c);
    void bodyWord(const ControlWord& word);
    bool consumeSkip();

    void addByte(char byte);
    // Whether the bytes not yet decoded end with the lead byte of a double-byte character: the
    // next byte is its trail, whether written as a character, a symbol or \'hh.
    bool awaitingTrailByte() const;
    void addChar(char16_t c);
    void flushBytes();
    void endParagraph();
    void finishDocument();
    int codePage() const;
    QStringDecoder& decoder(int codePage);
    Rgb colour(int index) const;

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    std::vector<GroupState> m_stack;
    GroupState m_state;
    int m_skipPending = 0; // fallback characters still to skip after a \uN

    int m_documentCodePage = 1252;
    int m_defaultFont = 0;
    std::map<int, int> m_fontCodePages; // font number -> code page
    int m_tableFont = 0;                // the font the font table describes now
    std::vector<Rgb> m_colours; // every entry the table ends with ';', the automatic entry 0 too
    Rgb m_tableColour;

    QByteArray m_pendingBytes; // \'hh and 8-bit bytes not yet decoded
    int m_pendingCodePage = 0;
    std::map<int, QStringDecoder> m_decoders;

    ResultLine m_line;
    bool m_lineStarted = false;
    Rgb m_lineColour; // the colour of the last character of m_line
    RichTextReadResult m_result;
};

ControlWord Reader::readControlWord()
{
    // m_pos is just past the backslash.
    ControlWord w;
    if (atEnd())
        return w;
    const qsizetype start = m_pos;
    while (!atEnd() && std::isalpha(static_cast<unsigned char>(peek())))
        ++m_pos;
    if (m_pos == start) {
        w.symbol = m_bytes[m_pos++];
        return w;
    }
    // Names are at most 32 letters; a longer run of letters is consumed but names nothing known.
    w.name = std::string_view(m_bytes.data() + start, std::size_t(std::min<qsizetype>(m_pos - start, 33)));
    bool negative = false;
    if (!atEnd() && peek() == '-' && m_pos + 1 < m_bytes.size()
        && std::isdigit(static_cast<unsigned char>(m_bytes[m_pos + 1]))) {
        negative = true;
        ++m_pos;
    }
    long long value = 0;
    while (!atEnd() && std::isdigit(static_cast<unsigned char>(peek()))) {
        w.hasParameter = true;
        value = std::min(value * 10 + (peek() - '0'), 1LL << 32); // saturates on absurd lengths
        ++m_pos;
    }
    value = negative ? -value : value;
    w.parameter = int(std::clamp(value, -(1LL << 31), (1LL << 31) - 1));
    if (!atEnd() && peek() == ' ')
        ++m_pos; // the delimiting space belongs to the word
    return w;
}

RichTextReadResult Reader::run()
{
    qsizetype p = 0;
    while (p < m_bytes.size() && (m_bytes[p] == ' ' || m_bytes[p] == '\r' || m_bytes[p] == '\n' || m_bytes[p] == '\t'))
        ++p;
    if (!m_bytes.sliced(p).startsWith("{\\rtf")) {
        m_result.error = RichTextError::NotRichText;
        m_result.errorOffset = p;
        return std::move(m_result);
    }
    m_pos = p;
    bool closed = false;
    while (!atEnd() && !closed) {
        const char c = m_bytes[m_pos++];
        switch (c) {
        case '{':
            flushBytes();
            m_skipPending = 0;
            if (m_stack.size() >= std::size_t(kMaxRichTextDepth)) {
                m_result.error = RichTextError::NestedTooDeep;
                m_result.errorOffset = m_pos - 1;
                finishDocument();
                return std::move(m_result);
            }
            m_stack.push_back(m_state);
            break;
        case '}':
            flushBytes();
            m_skipPending = 0;
            m_state = m_stack.back();
            m_stack.pop_back();
            closed = m_stack.empty();
            break;
        case '\\': {
            const ControlWord w = readControlWord();
            if (!w.name.empty())
                controlWord(w);
            else if (w.symbol != 0)
                controlSymbol(w);
            break;
        }
        case '\r':
        case '\n':
            break;
        default:
            if (m_state.destination == Destination::Body) {
                if (consumeSkip())
                    break;
                if (static_cast<unsigned char>(c) >= 0x80 || awaitingTrailByte())
                    addByte(c);
                else
                    addChar(char16_t(c));
            } else if (m_state.destination != Destination::Skip) {
                tableText(c);
            }
            break;
        }
        if (m_result.error != RichTextError::None)
            break;
    }
    flushBytes();
    if (m_result.error == RichTextError::None && !closed) {
        m_result.error = RichTextError::Truncated;
        m_result.errorOffset = m_pos;
    }
    finishDocument();
    return std::move(m_result);
}

// After \uN the next \ucN characters of the group stand in for it and are skipped.
bool Reader::consumeSkip()
{
    if (m_skipPending <= 0)
        return false;
    --m_skipPending;
    return true;
}

void Reader::controlSymbol(const ControlWord& w)
{
    if (w.symbol == '*') {
        // "{\*\name ...}": a destination this reader need not know; skip the group.
        m_state.destination = Destination::Skip;
        return;
    }
    if (m_state.destination != Destination::Body) {
        if (w.symbol == '\'' && m_pos + 2 <= m_bytes.size())
            m_pos += 2;
        return;
    }
    if (w.symbol == '\'') {
        // Two hexadecimal digits; anything else is taken as no byte at all.
        if (m_pos + 2 > m_bytes.size()) {
            m_pos = m_bytes.size();
            return;
        }
        const int high = hexDigit(m_bytes[m_pos]);
        const int low = hexDigit(m_bytes[m_pos + 1]);
        if (high < 0 || low < 0)
            return;
        const int value = high * 16 + low;
        m_pos += 2;
        if (!consumeSkip())
            addByte(char(value));
        return;
    }
    if (consumeSkip())
        return;
    if ((w.symbol == '\\' || w.symbol == '{' || w.symbol == '}') && awaitingTrailByte()) {
        addByte(w.symbol);
        return;
    }
    switch (w.symbol) {
    case '\\': addChar(u'\\'); break;
    case '{': addChar(u'{'); break;
    case '}': addChar(u'}'); break;
    case '~': addChar(u'\u00A0'); break;
    case '_': addChar(u'\u2011'); break;
    case '\r':
    case '\n': endParagraph(); break; // "\" before a line end is \par
    default: break;                   // \- (optional hyphen), \: and the rest show nothing
    }
}

void Reader::controlWord(const ControlWord& w)
{
    if (w.name == "bin") {
        // \binN: N bytes of binary data follow, to be skipped wherever they are.
        flushBytes();
        if (w.hasParameter && w.parameter > 0) {
            if (w.parameter > m_bytes.size() - m_pos) {
                m_result.error = RichTextError::Truncated;
                m_result.errorOffset = m_bytes.size();
                return;
            }
            m_pos += w.parameter;
        }
        return;
    }
    if (m_state.destination == Destination::Skip)
        return;
    if (w.name == "fonttbl") {
        m_state.destination = Destination::FontTable;
        return;
    }
    if (w.name == "colortbl") {
        m_state.destination = Destination::ColourTable;
        m_tableColour = {};
        return;
    }
    if (isSkipped(w.name)) {
        flushBytes();
        m_state.destination = Destination::Skip;
        return;
    }
    if (m_state.destination == Destination::Body)
        bodyWord(w);
    else
        tableWord(w);
}

void Reader::tableWord(const ControlWord& w)
{
    const auto component = std::uint8_t(std::clamp(w.parameter, 0, 255));
    if (m_state.destination == Destination::FontTable) {
        if (w.name == "f")
            m_tableFont = w.parameter;
        else if (w.name == "fcharset" && codePageOfCharset(w.parameter) != 0 && m_fontCodePages.size() < kMaxTableEntries)
            m_fontCodePages[m_tableFont] = codePageOfCharset(w.parameter);
        else if (w.name == "cpg" && w.parameter > 0 && m_fontCodePages.size() < kMaxTableEntries)
            m_fontCodePages[m_tableFont] = w.parameter;
    } else if (w.name == "red") {
        m_tableColour.r = component;
    } else if (w.name == "green") {
        m_tableColour.g = component;
    } else if (w.name == "blue") {
        m_tableColour.b = component;
    }
}

void Reader::tableText(char c)
{
    // A colour ends at ';'. Font names are of no use here and are passed over.
    if (m_state.destination == Destination::ColourTable && c == ';' && m_colours.size() < kMaxTableEntries) {
        m_colours.push_back(m_tableColour);
        m_tableColour = {};
    }
}

void Reader::bodyWord(const ControlWord& w)
{
    const std::string_view n = w.name;
    if (n == "u") {
        if (consumeSkip())
            return;
        const int code = w.parameter < 0 ? w.parameter + 0x10000 : w.parameter;
        if (code >= 0 && code <= 0xFFFF)
            addChar(char16_t(code));
        m_skipPending = m_state.skipAfterU;
        return;
    }
    if (n == "uc") {
        m_state.skipAfterU = std::clamp(w.parameter, 0, 16);
        return;
    }
    // Every other word also counts as one fallback character after \uN.
    if (consumeSkip())
        return;
    if (n == "par" || n == "line" || n == "row") {
        endParagraph();
    } else if (n == "tab" || n == "cell") {
        addChar(u'\t');
    } else if (n == "cf") {
        m_state.colour = w.parameter;
    } else if (n == "plain") {
        m_state.colour = 0;
        m_state.font = -1;
    } else if (n == "f") {
        m_state.font = w.parameter;
    } else if (n == "deff") {
        m_defaultFont = w.parameter;
    } else if (n == "ansicpg") {
        if (w.parameter > 0)
            m_documentCodePage = w.parameter;
    } else if (n == "mac") {
        m_documentCodePage = 10000;
    } else if (n == "pc") {
        m_documentCodePage = 437;
    } else if (n == "pca") {
        m_documentCodePage = 850;
    } else if (n == "emdash") {
        addChar(u'\u2014');
    } else if (n == "endash") {
        addChar(u'\u2013');
    } else if (n == "bullet") {
        addChar(u'\u2022');
    } else if (n == "lquote") {
        addChar(u'\u2018');
    } else if (n == "rquote") {
        addChar(u'\u2019');
    } else if (n == "ldblquote") {
        addChar(u'\u201C');
    } else if (n == "rdblquote") {
        addChar(u'\u201D');
    } else if (n == "emspace" || n == "enspace" || n == "qmspace") {
        addChar(u' ');
    }
}

int Reader::codePage() const
{
    const int font = m_state.font < 0 ? m_defaultFont : m_state.font;
    const auto it = m_fontCodePages.find(font);
    return it != m_fontCodePages.end() ? it->second : m_documentCodePage;
}

QStringDecoder& Reader::decoder(int codePage)
{
    auto it = m_decoders.find(codePage);
    if (it == m_decoders.end()) {
        const QByteArray name = codePage == 932 ? QByteArray("windows-31j")
                                : codePage == 10000 ? QByteArray("macintosh")
                                : codePage == 437 || codePage == 850 ? "IBM" + QByteArray::number(codePage)
                                                                     : "windows-" + QByteArray::number(codePage);
        QStringDecoder d(name.constData(), QStringDecoder::Flag::Stateless);
        if (!d.isValid())
            d = QStringDecoder(QStringDecoder::Latin1, QStringDecoder::Flag::Stateless);
        // A document may name many code pages; only a few are ever kept.
        if (m_decoders.size() >= 8)
            m_decoders.clear();
        it = m_decoders.emplace(codePage, std::move(d)).first;
    }
    return it->second;
}

void Reader::addByte(char byte)
{
    const int cp = codePage();
    if (!m_pendingBytes.isEmpty() && cp != m_pendingCodePage)
        flushBytes();
    m_pendingCodePage = cp;
    m_pendingBytes += byte;
}

bool Reader::awaitingTrailByte() const
{
    if (m_pendingBytes.isEmpty())
        return false;
    const auto lead = [cp = m_pendingCodePage](unsigned char b) {
        if (cp == 932)
            return (b >= 0x81 && b <= 0x9F) || (b >= 0xE0 && b <= 0xFC);
        if (cp == 936 || cp == 949 || cp == 950)
            return b >= 0x81 && b <= 0xFE;
        return false;
    };
    for (qsizetype i = 0; i < m_pendingBytes.size(); ++i) {
        if (!lead(static_cast<unsigned char>(m_pendingBytes[i])))
            continue;
        if (i + 1 == m_pendingBytes.size())
            return true;
        ++i; // its trail
    }
    return false;
}

void Reader::flushBytes()
{
    if (m_pendingBytes.isEmpty())
        return;
    const QByteArray bytes = std::exchange(m_pendingBytes, {});
    const QString text = decoder(m_pendingCodePage).decode(bytes);
    for (const QChar c : text)
        addChar(c.unicode());
}

Rgb Reader::colour(int index) const
{
    return index > 0 && std::size_t(index) < m_colours.size() ? m_colours[std::size_t(index)] : kListingBlack;
}

void Reader::addChar(char16_t c)
{
    if (!m_pendingBytes.isEmpty())
        flushBytes(); // bytes before this character come first
    if (c < 0x20 && c != u'\t')
        return;
    const Rgb now = colour(m_state.colour);
    if (!m_lineStarted) {
        m_line.colour = now;
        m_lineStarted = true;
    } else if (now != m_lineColour) {
        m_line.runs.push_back(ColourRun{m_line.text.size(), now});
    }
    m_lineColour = now;
    m_line.text += QChar(c);
}

void Reader::endParagraph()
{
    flushBytes();
    if (!m_lineStarted)
        m_line.colour = colour(m_state.colour);
    m_result.paragraphs.push_back(std::exchange(m_line, ResultLine{}));
    m_lineStarted = false;
}

// The text after the last paragraph mark makes a paragraph only when there is some.
void Reader::finishDocument()
{
    flushBytes();
    if (m_lineStarted)
        endParagraph();
}

} // namespace

RichTextReadResult ReadRichText(QByteArrayView bytes) { return Reader(bytes).run(); }

} // namespace seiran
