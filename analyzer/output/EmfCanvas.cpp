/*
 * Builds an enhanced metafile in memory as a Canvas: each drawing call appends little-endian
 * records to a body, and finish wraps that body in a header and an end record. Pen and font
 * changes are only noted by setPen and setFont. selectPen and selectFont emit the create and
 * select records when the next line or text needs them, reusing a fixed object slot each time.
 * fillRect makes and deletes its own brush in a third slot and drops the pen, so the next line
 * recreates it. Text widths come from advanceOf, and the same advances are written into each text
 * record.
 */
#include "output/EmfCanvas.h"

#include <algorithm>
#include <climits>
#include <cstring>

namespace seiran {

namespace {

// Record types of the enhanced metafile format.
enum : std::uint32_t {
    EMR_HEADER = 1,
    EMR_POLYLINE = 4,
    EMR_POLYPOLYLINE = 7,
    EMR_EOF = 14,
    EMR_SETBKMODE = 18,
    EMR_SETTEXTALIGN = 22,
    EMR_SETTEXTCOLOR = 24,
    EMR_MOVETOEX = 27,
    EMR_SELECTOBJECT = 37,
    EMR_CREATEBRUSHINDIRECT = 39,
    EMR_DELETEOBJECT = 40,
    EMR_RECTANGLE = 43,
    EMR_LINETO = 54,
    EMR_EXTCREATEFONTINDIRECTW = 82,
    EMR_EXTTEXTOUTW = 84,
    EMR_EXTCREATEPEN = 95,
};

constexpr std::uint32_t kNullPen = 0x80000008; // stock object NULL_PEN
// These values go into the background mode record, the font's charset byte and the text record's
// graphics mode.
constexpr std::uint32_t kTransparent = 1;
constexpr std::uint32_t kShiftJisCharset = 128;
constexpr std::uint32_t kGraphicsCompatible = 1;

// Red lands in the low byte and blue in bits 16 to 23, so the high byte is always zero and never
// equals the 0xFFFFFFFF that m_textColour starts with.
std::uint32_t colorRef(Rgb c) { return std::uint32_t(c.r) | std::uint32_t(c.g) << 8 | std::uint32_t(c.b) << 16; }

} // namespace

// One record being built: type, a size patched in at the end, little-endian fields.
class EmfCanvas::Record {
public:
    // The size field is written as 0 here and patched with the final length by bytes().
    explicit Record(std::uint32_t type)
    {
        u32(type);
        u32(0);
    }
    // Lowest byte first: 0x0102 is written as 02 01 00 00.
    Record& u32(std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            m_bytes.append(char((v >> (8 * i)) & 0xFF));
        return *this;
    }
    Record& i32(std::int32_t v) { return u32(std::uint32_t(v)); }
    Record& u16(std::uint16_t v)
    {
        m_bytes.append(char(v & 0xFF));
        m_bytes.append(char(v >> 8));
        return *this;
    }
    Record& u8(std::uint8_t v)
    {
        m_bytes.append(char(v));
        return *this;
    }
    Record& f32(float v)
    {
        std::uint32_t bits = 0;
        static_assert(sizeof bits == sizeof v);
        std::memcpy(&bits, &v, sizeof bits);
        return u32(bits);
    }
    Record& rect(std::int32_t l, std::int32_t t, std::int32_t r, std::int32_t b) { return i32(l).i32(t).i32(r).i32(b); }
    // Pads to a multiple of 4 bytes, as a record's string and following fields are placed on
    // 4-byte offsets.
    Record& pad()
    {
        while (m_bytes.size() % 4 != 0)
            m_bytes.append('\0');
        return *this;
    }
    qsizetype size() const { return m_bytes.size(); }
    // Patches the copy rather than m_bytes, so a record can still be extended and measured
    // afterwards.
    QByteArray bytes() const
    {
        QByteArray b = m_bytes;
        const auto n = std::uint32_t(b.size());
        for (int i = 0; i < 4; ++i)
            b[4 + i] = char((n >> (8 * i)) & 0xFF);
        return b;
    }

private:
    QByteArray m_bytes;
};

// A width or height below 1 is raised to 1, keeping the header's inclusive bounds (width - 1) at 0
// or more.
EmfCanvas::EmfCanvas(int width, int height, QString faceName)
    : m_width(std::max(width, 1)), m_height(std::max(height, 1)), m_faceName(std::move(faceName))
{
    // Text is drawn without a background box and anchored at its top-left corner for every
    // drawText that follows.
    add(Record(EMR_SETBKMODE).u32(kTransparent));
    add(Record(EMR_SETTEXTALIGN).u32(0)); // TA_TOP | TA_LEFT | TA_NOUPDATECP
}

// m_records counts body records only; the header and end record are added in finish.
void EmfCanvas::add(const Record& record)
{
    m_body.append(record.bytes());
    ++m_records;
}

// Setting the same pen again leaves it clean; any other pen is made only when something is drawn,
// so several changes between lines cost one pen record.
void EmfCanvas::setPen(const Pen& pen)
{
    if (pen == m_pen && !m_penDirty)
        return;
    m_pen = pen;
    m_penDirty = true;
}

// An existing pen is first replaced by the stock null pen, so the slot is not deleted while
// selected, then the slot is made again.
void EmfCanvas::selectPen()
{
    if (!m_penDirty)
        return;
    if (m_penMade) {
        add(Record(EMR_SELECTOBJECT).u32(kNullPen));
        add(Record(EMR_DELETEOBJECT).u32(kPenSlot));
    }
    // A geometric pen of the width in units, flat ends, mitred joins; no brush bitmap, no dash table.
    constexpr std::uint32_t kGeometric = 0x00010000;
    constexpr std::uint32_t kFlatEnds = 0x00000200;
    constexpr std::uint32_t kMitreJoins = 0x00002000;
    constexpr std::uint32_t kSolid = 0;
    constexpr std::uint32_t kDot = 2;
    // Fields after the slot: four zero offsets and sizes (no bitmap), style, width (at least 1),
    // brush style, colour, hatch, and a dash count of 0.
    add(Record(EMR_EXTCREATEPEN)
            .u32(kPenSlot)
            .u32(0).u32(0).u32(0).u32(0)
            .u32(kGeometric | kFlatEnds | kMitreJoins | (m_pen.dotted ? kDot : kSolid))
            .u32(std::uint32_t(std::max(m_pen.width, 1)))
            .u32(0 /* BS_SOLID */)
            .u32(colorRef(m_pen.colour))
            .u32(0)
            .u32(0));
    add(Record(EMR_SELECTOBJECT).u32(kPenSlot));
    m_penMade = true;
    m_penDirty = false;
}

void EmfCanvas::drawLine(int x1, int y1, int x2, int y2)
{
    selectPen();
    add(Record(EMR_MOVETOEX).i32(x1).i32(y1));
    add(Record(EMR_LINETO).i32(x2).i32(y2));
}

// Writes all segments as one poly-polyline of two-point lines; 3 segments give 3 polylines and 6
// points, bounded by the box round every end.
void EmfCanvas::drawLines(std::span<const LineSegment> lines)
{
    if (lines.empty())
        return;
    selectPen();
    int l = INT_MAX, t = INT_MAX, r = INT_MIN, b = INT_MIN;
    for (const LineSegment& s : lines) {
        l = std::min({l, s.x1, s.x2});
        t = std::min({t, s.y1, s.y2});
        r = std::max({r, s.x1, s.x2});
        b = std::max({b, s.y1, s.y2});
    }
    Record rec(EMR_POLYPOLYLINE);
    rec.rect(l, t, r, b).u32(std::uint32_t(lines.size())).u32(std::uint32_t(lines.size() * 2));
    for (std::size_t i = 0; i < lines.size(); ++i)
        rec.u32(2);
    for (const LineSegment& s : lines)
        rec.i32(s.x1).i32(s.y1).i32(s.x2).i32(s.y2);
    add(rec);
}

void EmfCanvas::drawPolyline(std::span<const CanvasPoint> points)
{
    // A single point or none draws nothing.
    if (points.size() < 2)
        return;
    selectPen();
    int l = INT_MAX, t = INT_MAX, r = INT_MIN, b = INT_MIN;
    for (const CanvasPoint& p : points) {
        l = std::min(l, p.x);
        t = std::min(t, p.y);
        r = std::max(r, p.x);
        b = std::max(b, p.y);
    }
    Record rec(EMR_POLYLINE);
    rec.rect(l, t, r, b).u32(std::uint32_t(points.size()));
    for (const CanvasPoint& p : points)
        rec.i32(p.x).i32(p.y);
    add(rec);
}

void EmfCanvas::fillRect(int x, int y, int w, int h, Rgb colour)
{
    if (w <= 0 || h <= 0)
        return;
    // Each fill makes a new solid brush in the brush slot and deletes it once the rectangle is
    // drawn.
    add(Record(EMR_CREATEBRUSHINDIRECT).u32(kBrushSlot).u32(0 /* BS_SOLID */).u32(colorRef(colour)).u32(0));
    add(Record(EMR_SELECTOBJECT).u32(kBrushSlot));
    add(Record(EMR_SELECTOBJECT).u32(kNullPen));
    // With no pen a rectangle covers its right and bottom edge less one unit: widen it by one.
    add(Record(EMR_RECTANGLE).rect(x, y, x + w + 1, y + h + 1));
    add(Record(EMR_SELECTOBJECT).u32(0x80000000 | 5)); // stock NULL_BRUSH, so the brush can go
    add(Record(EMR_DELETEOBJECT).u32(kBrushSlot));
    m_penDirty = true; // the pen slot was deselected: make it again before the next line
    // The pen slot is deleted as well, so selectPen, finding no pen made, creates it without
    // another null-pen swap.
    if (m_penMade) {
        add(Record(EMR_DELETEOBJECT).u32(kPenSlot));
        m_penMade = false;
    }
}

// Same rule as setPen: a font is created only when text is next drawn.
void EmfCanvas::setFont(const CanvasFont& font)
{
    if (font == m_font && !m_fontDirty)
        return;
    m_font = font;
    m_fontDirty = true;
}

void EmfCanvas::selectFont()
{
    if (!m_fontDirty)
        return;
    if (m_fontMade)
        add(Record(EMR_DELETEOBJECT).u32(kFontSlot));
    Record rec(EMR_EXTCREATEFONTINDIRECTW);
    rec.u32(kFontSlot);
    rec.i32(-std::max(m_font.pixelSize, 1)); // negative: the character height, without leading
    rec.i32(0).i32(0).i32(0).i32(400);      // width, escapement, orientation, weight
    rec.u8(0).u8(0).u8(0).u8(std::uint8_t(kShiftJisCharset));
    rec.u8(0).u8(0).u8(0).u8(m_font.face == FontFace::Fixed ? 0x31 : 0x32); // FIXED/VARIABLE_PITCH | FF_MODERN/SWISS
    // The face name field holds 32 UTF-16 units; keeping 31 leaves at least one zero to end it.
    const QString face = m_faceName.left(31);
    for (int i = 0; i < 32; ++i)
        rec.u16(i < face.size() ? face[i].unicode() : 0);
    add(rec);
    add(Record(EMR_SELECTOBJECT).u32(kFontSlot));
    m_fontMade = true;
    m_fontDirty = false;
}

// Half a height for ASCII and half-width katakana (U+FF61 to U+FF9F), rounded up: height 5 gives
// 3; anything else takes the whole height.
int EmfCanvas::advanceOf(QChar c) const
{
    const char16_t u = c.unicode();
    const bool half = u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F);
    const int h = std::max(m_font.pixelSize, 1);
    return half ? (h + 1) / 2 : h;
}

int EmfCanvas::textWidth(const QString& text)
{
    int w = 0;
    for (QChar c : text)
        w += advanceOf(c);
    return w;
}

void EmfCanvas::drawText(int x, int y, const QString& text, Rgb colour)
{
    if (text.isEmpty())
        return;
    selectFont();
    if (colorRef(colour) != m_textColour) {
        m_textColour = colorRef(colour);
        add(Record(EMR_SETTEXTCOLOR).u32(m_textColour));
    }
    const auto chars = std::uint32_t(text.size());
    // The string starts after 36 bytes of record head and the 40 bytes of the text block: 76.
    const std::uint32_t stringOffset = 76;
    // The string is padded to 4 bytes: 3 characters take 6 bytes, padded to 8, so the advances
    // start at 84.
    const std::uint32_t stringBytes = (chars * 2 + 3) / 4 * 4;
    Record rec(EMR_EXTTEXTOUTW);
    rec.rect(x, y, x + textWidth(text), y + m_font.pixelSize); // bounds
    rec.u32(kGraphicsCompatible).f32(1.0F).f32(1.0F);
    rec.i32(x).i32(y).u32(chars).u32(stringOffset).u32(0 /* options */).rect(0, 0, -1, -1).u32(stringOffset + stringBytes);
    for (QChar c : text)
        rec.u16(c.unicode());
    rec.pad();
    // One advance per character, the same widths textWidth sums for the bounds above.
    for (QChar c : text)
        rec.u32(std::uint32_t(advanceOf(c)));
    add(rec);
}

// The header is built last because it holds the total file size and record count; being const,
// finish can be called again after more drawing.
QByteArray EmfCanvas::finish() const
{
    const QString description = QStringLiteral("Seiran") + QChar(0) + QStringLiteral("Waveform") + QChar(0) + QChar(0);
    // Fixed header fields up to and including the micrometre size, before the description string.
    constexpr std::uint32_t kHeaderFixed = 108;
    const auto descChars = std::uint32_t(description.size());
    // The description has 17 characters, so 34 bytes padded to 36 make a 144-byte header.
    const std::uint32_t headerSize = kHeaderFixed + (descChars * 2 + 3) / 4 * 4;
    // Palette count 0, palette offset 16 and the record's own size 20 as the last field.
    const Record eof = Record(EMR_EOF).u32(0).u32(16).u32(20);
    const auto total = std::uint32_t(headerSize + m_body.size() + eof.size());

    Record header(EMR_HEADER);
    header.rect(0, 0, m_width - 1, m_height - 1); // bounds, device units (inclusive)
    header.rect(0, 0, m_width, m_height);         // frame, 0.01 mm
    // The record count includes the header and the end record.
    header.u32(0x464D4520).u32(0x10000).u32(total).u32(std::uint32_t(m_records + 2));
    header.u16(4).u16(0); // handles: the table's slot 0 and three objects
    header.u32(descChars).u32(kHeaderFixed).u32(0);
    header.i32(100000).i32(100000); // reference device in units
    header.i32(1000).i32(1000);     // the same in mm: one unit is 0.01 mm
    header.u32(0).u32(0).u32(0);    // no pixel format, no OpenGL
    header.i32(1000000).i32(1000000); // the device in micrometres
    for (QChar c : description)
        header.u16(c.unicode());
    header.pad();
    QByteArray file = header.bytes();
    file.append(m_body);
    file.append(eof.bytes());
    return file;
}

} // namespace seiran
