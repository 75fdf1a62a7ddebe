#include "protocol/RichText.h"

#include "Cp932Text.h"

#include <QStringEncoder>

#include <unordered_map>

namespace seiran {

namespace {

std::uint32_t packed(Rgb c) { return (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b; }

// The colour table: black first (the header lines), then every colour in the order of its first
// use. Entry 0 of an RTF colour table is "automatic", so colour i is \cf(i + 1).
class ColourTable {
public:
    ColourTable() { add(kListingBlack); }

    void add(Rgb c)
    {
        if (m_index.emplace(packed(c), int(m_colours.size()) + 1).second)
            m_colours.push_back(c);
    }
    void addLines(std::span<const ResultLine> lines)
    {
        for (const ResultLine& line : lines) {
            add(line.colour);
            for (const ColourRun& run : line.runs)
                add(run.colour);
        }
    }
    int number(Rgb c) const { return m_index.at(packed(c)); }

    void write(QByteArray& out) const
    {
        out += "{\\colortbl ;";
        for (const Rgb& c : m_colours)
            out += "\\red" + QByteArray::number(c.r) + "\\green" + QByteArray::number(c.g) + "\\blue"
                   + QByteArray::number(c.b) + ';';
        out += "}\r\n";
    }

private:
    std::vector<Rgb> m_colours;
    std::unordered_map<std::uint32_t, int> m_index;
};

bool isLeadByte(unsigned char byte) { return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC); }

class Writer {
public:
    explicit Writer(const ColourTable& colours) : m_colours(colours) {}

    QByteArray out;

    void writeLine(const ResultLine& line)
    {
        // The whole line is converted once; only a line with a character that has no code page
        // 932 form is converted character by character.
        const std::optional<QByteArray> cp932 = encodeCp932(line.text);
        const char* bytes = cp932 ? cp932->constData() : nullptr;
        std::size_t nextRun = 0;
        setColour(line.colour);
        const QString& text = line.text;
        for (qsizetype i = 0; i < text.size(); ++i) {
            while (nextRun < line.runs.size() && line.runs[nextRun].start <= i)
                setColour(line.runs[nextRun++].colour);
            const char16_t c = text[i].unicode();
            if (c < 0x80) {
                writeAscii(c);
                if (bytes)
                    ++bytes;
                continue;
            }
            if (bytes) {
                const int length = isLeadByte(static_cast<unsigned char>(*bytes)) ? 2 : 1;
                writeUnicode(c, QByteArrayView(bytes, length));
                bytes += length;
            } else {
                writeUnicode(c, encodeOne(text[i]));
            }
        }
        out += "\\par\r\n";
    }

private:
    void setColour(Rgb c)
    {
        const int n = m_colours.number(c);
        if (n == m_current)
            return;
        m_current = n;
        out += "\\cf" + QByteArray::number(n) + ' ';
    }

    void writeAscii(char16_t c)
    {
        if (c == u'\t') {
            out += "\\tab ";
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else if (c == 0x7F) {
            // DEL is no text character in RTF, and code page 932 decoders differ on its byte.
            writeUnicode(c, {});
        }
    }

    // \uN (N as a signed 16-bit number, as RTF has it) and one fallback character for readers
    // that do not know \u: the character's code page 932 byte where it has a single one
    // (half-width katakana), else '?'. The fallback is one character (\uc1) written as \'hh,
    // because common converters ignore \uc and skip exactly one token after \uN: the second byte
    // of a two-byte fallback, or a literal '?' together with the text after it.
    void writeUnicode(char16_t c, QByteArrayView cp932)
    {
        out += "\\u" + QByteArray::number(c > 0x7FFF ? int(c) - 0x10000 : int(c));
        static const char kHex[] = "0123456789abcdef";
        const auto u = cp932.size() == 1 ? static_cast<unsigned char>(cp932[0]) : '?';
        out += "\\'";
        out += kHex[u >> 4];
        out += kHex[u & 15];
    }

    QByteArray encodeOne(QChar c)
    {
        if (c.isSurrogate())
            return {};
        m_encoder.resetState();
        QByteArray bytes = m_encoder.encode(QStringView(&c, 1));
        return m_encoder.hasError() ? QByteArray() : bytes;
    }

    const ColourTable& m_colours;
    int m_current = -1;
    QStringEncoder m_encoder{"windows-31j", QStringEncoder::Flag::Stateless};
};

} // namespace

QByteArray WriteRichText(std::span<const ResultLine> head, std::span<const ResultLine> body)
{
    ColourTable colours;
    colours.addLines(head);
    colours.addLines(body);

    Writer w(colours);
    w.out.reserve(256 + qsizetype(head.size() + body.size()) * 48);
    // Code page 932 throughout, a Japanese fixed-pitch font (character set 128), and one fallback
    // character after each \uN.
    w.out += "{\\rtf1\\ansi\\ansicpg932\\deff0\\deflang1041\\uc1\r\n"
             "{\\fonttbl{\\f0\\fmodern\\fprq1\\fcharset128 MS Gothic;}}\r\n";
    colours.write(w.out);
    w.out += "\\pard\\plain\\f0\\fs20\r\n";
    for (const ResultLine& line : head)
        w.writeLine(line);
    for (const ResultLine& line : body)
        w.writeLine(line);
    w.out += "}\r\n";
    return std::move(w.out);
}

QString RichTextErrorText(RichTextError error)
{
    switch (error) {
    case RichTextError::None:
        return {};
    case RichTextError::NotRichText:
        return QStringLiteral("リッチテキスト形式のファイルではありません。");
    case RichTextError::Truncated:
        return QStringLiteral("リッチテキストが途中で終わっています。");
    case RichTextError::NestedTooDeep:
        return QStringLiteral("リッチテキストの入れ子が深すぎます（%1段まで）。").arg(kMaxRichTextDepth);
    }
    return {};
}

} // namespace seiran
