/*
 * Converts between UTF-16 text and code page 932 bytes, and reads and writes whole files of CR LF
 * lines in that encoding. Each conversion runs over the whole input with one stateless converter.
 * Only when that converter reports an error does a second, per-character pass find the first
 * failing index. readCp932Lines turns that index into a line number; the writers turn it into the
 * line, column and character of a TextFileError. Writers build every byte in memory before calling
 * replaceFileContents, so a conversion error leaves the file untouched. Cp932LineWriter collects
 * bytes across calls and keeps its first error; after that, operator<< adds nothing and write
 * returns that error.
 */
#include "Cp932Text.h"

#include "FileReplace.h"

#include <QFile>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringEncoder>

namespace seiran {

namespace {

constexpr auto kCodecName = "windows-31j";

// Stateless: otherwise a lead byte (or lone surrogate) at the very end is held back as pending
// state and silently dropped without setting the error flag.
QStringDecoder makeDecoder()
{
    return QStringDecoder(kCodecName, QStringDecoder::Flag::Stateless);
}

QStringEncoder makeEncoder()
{
    return QStringEncoder(kCodecName, QStringEncoder::Flag::Stateless);
}

// Also true for an empty view. Lines that pass this test are copied unit by unit as bytes by both
// writers.
bool isAscii(QStringView text)
{
    for (const QChar c : text)
        if (c.unicode() >= 0x80)
            return false;
    return true;
}

// These are the lead bytes of two-byte CP932 characters. firstUndecodable uses them to keep a lead
// byte and its trail byte together when it splits the input.
bool isLeadByte(unsigned char byte)
{
    return (byte >= 0x81 && byte <= 0x9F) || (byte >= 0xE0 && byte <= 0xFC);
}

// Failure path only: converts one character at a time to find the first that fails.
int firstUnencodable(QStringView text)
{
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is one character and is encoded as one piece, while a lone surrogate is
        // tried alone. For "a" followed by a pair, the steps are i=0 with length 1, then i=1 with
        // length 2.
        const qsizetype length =
            (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ? 2 : 1;
        // Each piece gets a fresh converter, so hasError reflects that piece alone and not an
        // earlier one.
        QStringEncoder encoder = makeEncoder();
        // encode() converts lazily, only when its result becomes a QByteArray.
        [[maybe_unused]] const QByteArray piece = encoder.encode(text.sliced(i, length));
        if (encoder.hasError())
            return int(i);
        i += length;
    }
    // This is reached only if every piece converts on its own. Callers then get an index equal to
    // the length, and the writers leave character empty.
    return int(text.size());
}

// Failure path only: decodes one character (one byte, or lead and trail byte) at a time.
int firstUndecodable(QByteArrayView bytes)
{
    for (qsizetype i = 0; i < bytes.size();) {
        // A lead byte in the last position is tried alone, so its own index is the one reported.
        const qsizetype length = (isLeadByte(static_cast<unsigned char>(bytes[i])) && i + 1 < bytes.size()) ? 2 : 1;
        QStringDecoder decoder = makeDecoder();
        [[maybe_unused]] const QString piece = decoder.decode(bytes.sliced(i, length));
        if (decoder.hasError())
            return int(i);
        i += length;
    }
    return int(bytes.size());
}

// The line a byte belongs to. CR and LF are never trail bytes in CP932, so they can be counted
// in the raw bytes.
int lineOfByte(QByteArrayView bytes, int index)
{
    int line = 0;
    for (qsizetype i = 0; i < index && i < bytes.size(); ++i) {
        // CR LF counts once, at the LF, and a lone CR or a lone LF each count once, as in
        // splitTextLines. For "a\r\nb\rc" with index 5, the count reaches 1 at the LF and 2 at the
        // lone CR.
        if (bytes[i] == '\n' || (bytes[i] == '\r' && (i + 1 >= bytes.size() || bytes[i + 1] != '\n')))
            ++line;
    }
    return line;
}

} // namespace

std::optional<QByteArray> encodeCp932(QStringView text, int* badIndex)
{
    QStringEncoder encoder = makeEncoder();
    QByteArray bytes = encoder.encode(text);
    // With a stateless converter the whole text converts in this one call. On success *badIndex is
    // left as the caller set it.
    if (!encoder.hasError())
        return bytes;
    if (badIndex)
        *badIndex = firstUnencodable(text);
    return std::nullopt;
}

std::optional<QString> decodeCp932(QByteArrayView bytes, int* badIndex)
{
    QStringDecoder decoder = makeDecoder();
    QString text = decoder.decode(bytes);
    if (!decoder.hasError())
        return text;
    if (badIndex)
        *badIndex = firstUndecodable(bytes);
    return std::nullopt;
}

TextLines readCp932Lines(const QString& path)
{
    TextLines result;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        result.error = makeTextFileError(TextFileErrorKind::OpenFailed, path, file.errorString());
        return result;
    }
    const QByteArray bytes = file.readAll();
    // A device error during readAll is reported as ReadFailed, so a partial file is never decoded.
    if (file.error() != QFileDevice::NoError) {
        result.error = makeTextFileError(TextFileErrorKind::ReadFailed, path, file.errorString());
        return result;
    }
    int badIndex = -1;
    const std::optional<QString> text = decodeCp932(bytes, &badIndex);
    if (!text) {
        result.error = makeTextFileError(TextFileErrorKind::InvalidBytes, path, QString());
        // badIndex is a byte offset, which lineOfByte maps to a 0-based line. column stays -1 for
        // invalid bytes.
        result.error.line = lineOfByte(bytes, badIndex);
        return result;
    }
    // Each view points into the local text, so it is copied into an owned QString.
    for (QStringView line : splitTextLines(*text))
        result.lines.append(line.toString());
    return result;
}

TextFileError writeCp932Lines(const QString& path, const QStringList& lines)
{
    QByteArray bytes;
    qsizetype expected = 0;
    // The reserve estimate is one byte per UTF-16 unit plus CR LF. Double-byte characters can make
    // the buffer grow past it.
    for (const QString& line : lines)
        expected += line.size() + 2;
    bytes.reserve(expected);
    // One converter for the whole file (opening one costs more than most lines); lines of plain
    // ASCII, the bulk of a data file, are the same bytes in CP932 and are copied.
    QStringEncoder encoder = makeEncoder();
    for (qsizetype lineIndex = 0; lineIndex < lines.size(); ++lineIndex) {
        const QString& line = lines[lineIndex];
        if (isAscii(line)) {
            bytes += line.toLatin1();
            bytes += "\r\n";
            continue;
        }
        const QByteArray encoded = encoder.encode(line);
        // Nothing has been written yet, so this return leaves any old file as it was. existed
        // tells the caller whether such a file is there.
        if (encoder.hasError()) {
            const int badIndex = firstUnencodable(line);
            TextFileError error = makeTextFileError(TextFileErrorKind::Unencodable, path, QString());
            error.existed = QFileInfo::exists(path);
            error.line = int(lineIndex);
            error.column = badIndex;
            if (badIndex < line.size()) {
                const bool pair = line[badIndex].isHighSurrogate() && badIndex + 1 < line.size()
                    && line[badIndex + 1].isLowSurrogate();
                error.character = line.mid(badIndex, pair ? 2 : 1);
            }
            return error;
        }
        bytes += encoded;
        bytes += "\r\n";
    }

    return replaceFileContents(path, bytes);
}

Cp932LineWriter::Cp932LineWriter(QString path) : m_path(std::move(path)) {}

Cp932LineWriter& Cp932LineWriter::operator<<(QStringView line)
{
    if (!m_error.ok())
        return *this;
    if (isAscii(line)) {
        const qsizetype at = m_bytes.size();
        // The buffer grows once and is written in place. Each QChar below 0x80 becomes one byte,
        // followed by CR LF.
        m_bytes.resize(at + line.size() + 2);
        char* out = m_bytes.data() + at;
        for (const QChar c : line)
            *out++ = char(c.unicode());
        out[0] = '\r';
        out[1] = '\n';
        ++m_lines;
        return *this;
    }
    // The converter is created on the first non-ASCII line only, so a writer given only ASCII
    // never opens one.
    if (!m_encoder)
        m_encoder.emplace(kCodecName, QStringEncoder::Flag::Stateless); // in place: a moved converter loses its error state
    const QByteArray encoded = m_encoder->encode(line);
    if (m_encoder->hasError()) {
        const int badIndex = firstUnencodable(line);
        m_error = makeTextFileError(TextFileErrorKind::Unencodable, m_path, QString());
        m_error.existed = QFileInfo::exists(m_path);
        // m_lines counts every line added so far, including asciiLine and asciiLines lines, so
        // here it is the 0-based index of the failing line.
        m_error.line = int(m_lines);
        m_error.column = badIndex;
        if (badIndex < line.size()) {
            const bool pair = line[badIndex].isHighSurrogate() && badIndex + 1 < line.size()
                && line[badIndex + 1].isLowSurrogate();
            m_error.character = line.mid(badIndex, pair ? 2 : 1).toString();
        }
        return *this;
    }
    m_bytes += encoded;
    m_bytes += "\r\n";
    ++m_lines;
    return *this;
}

TextFileError Cp932LineWriter::write() const
{
    if (!m_error.ok())
        return m_error;
    return replaceFileContents(m_path, m_bytes);
}

TextFileError makeTextFileError(TextFileErrorKind kind, const QString& path, const QString& detail)
{
    TextFileError error;
    error.kind = kind;
    error.path = path;
    error.detail = detail;
    return error;
}

std::vector<QStringView> splitTextLines(QStringView text)
{
    std::vector<QStringView> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c != u'\r' && c != u'\n')
            continue;
        lines.push_back(text.mid(start, i - start));
        // A CR directly followed by an LF is one terminator, so the LF is skipped rather than
        // ending an empty line. "a\r\nb\n\nc" gives "a", "b", "" and "c".
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
        start = i + 1;
    }
    // A trailing terminator leaves start at the end, so "a\n" gives only "a", and an empty text
    // gives no lines.
    if (start < text.size())
        lines.push_back(text.mid(start));
    return lines;
}

} // namespace seiran
