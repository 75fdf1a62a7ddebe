// The waveform picture: geometry, heading, time axis, cursors and analog lines. The rows are
// drawn in PictureRows.cpp. Every length is in 0.01 mm and every position is rounded to a whole
// unit with RoundToInt.

#include "output/WavePicture.h"

#include "cursor/VoltCursors.h"
#include "output/PictureDraw.h"
#include "render/RowLayout.h"
#include "view/TimeText.h"

#include <algorithm>
#include <initializer_list>
#include <utility>
#include <cstdlib>

namespace seiran {

using picture::at;

namespace {

bool isGenerator(const PictureRequest& r) { return r.kind == CopyPageKind::Generator; }

// Picture widths in 0.01 mm by paper name: 165 mm for A4 portrait, 245 mm for A4 landscape, 360 mm
// for any other name.
int paperWidth(const QString& paper)
{
    if (paper == QStringLiteral("A4縦"))
        return 16500;
    if (paper == QStringLiteral("A4横"))
        return 24500;
    return 36000;
}

// The waveform width: the picture less 60 mm, or 90 mm beside the conditions of an analyzer page.
int waveWidth(const QString& paper, bool narrow) { return paperWidth(paper) - (narrow ? 9000 : 6000); }

// Width of a text in half-width character cells: full-width characters ("μ" among them) count two.
int halfWidthCells(const QString& text)
{
    int cells = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        cells += (u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F)) ? 1 : 2;
    }
    return cells;
}

void text(Canvas& canvas, double x, double y, const QString& s, Rgb colour = kBlack)
{
    if (!s.isEmpty())
        canvas.drawText(at(x), at(y), s, colour);
}

// A vertical dashed line from top to bottom: `dash` drawn, `dash` open, repeated from the top; the
// remainder above the bottom (under two dashes) is drawn in one piece.
void dashedLine(Canvas& canvas, int x, int top, int bottom, int dash)
{
    // Each pass needs two dashes of room: with top 0, bottom 500 and dash 100 the loop draws 0–100
    // and 200–300, stops at y = 400, and the piece 400–500 ends the line.
    std::vector<LineSegment> lines;
    int y = top;
    for (; y + 2 * dash <= bottom; y += 2 * dash)
        lines.push_back({x, y, x, y + dash});
    if (y < bottom)
        lines.push_back({x, y, x, bottom});
    canvas.drawLines(lines);
}

// The readout lines of an analog row: its name, then "V1=" …, "V2=" …, "V1-V2=" … ("V3", "V4" for
// an "Analog2" row), with the line breaks and full-width spaces of the name taken out.
std::array<QString, 4> analogNameLines(const QString& name, int slot)
{
    std::array<QString, 4> lines;
    lines[0] = BareSignalName(name);
    QString flat = name.mid(lines[0].size());
    flat.remove(QStringLiteral("\r")).remove(QStringLiteral("\n")).remove(QStringLiteral("　"));
    const QString a = slot == 1 ? QStringLiteral("V3=") : QStringLiteral("V1=");
    const QString b = slot == 1 ? QStringLiteral("V4=") : QStringLiteral("V2=");
    const QString d = slot == 1 ? QStringLiteral("V3-V4=") : QStringLiteral("V1-V2=");
    const qsizetype ia = flat.indexOf(a);
    const qsizetype ib = ia < 0 ? -1 : flat.indexOf(b, ia);
    const qsizetype id = ib < 0 ? -1 : flat.indexOf(d, ib);
    if (ia >= 0)
        lines[1] = flat.mid(ia, (ib < 0 ? flat.size() : ib) - ia);
    if (ib >= 0)
        lines[2] = flat.mid(ib, (id < 0 ? flat.size() : id) - ib);
    if (id >= 0)
        lines[3] = flat.mid(id);
    return lines;
}

// The width a heading text takes at character height `cell`: a full-width character is as wide
// as it is high, a half-width one (ASCII, half-width katakana) half of that.
double headingTextWidth(const QString& s, double cell)
{
    double width = 0;
    for (const QChar c : s) {
        const char16_t u = c.unicode();
        width += (u < 0x80 || (u >= 0xFF61 && u <= 0xFF9F)) ? cell / 2 : cell;
    }
    return width;
}

// Line n lies 5 mm plus n rounded row spacings below the picture's top edge, moved down by `extra`
// for rows after analog rows.
struct Heading {
    Canvas& canvas;
    const PictureGeometry& g;
    int lineStep; // S rounded to 0.01 mm
    int cell;     // T rounded to 0.01 mm
    double lineY(int n, double extra = 0) const { return 500.0 + double(n) * lineStep + extra; }
    void put(int line, double x, const QString& s, double extra = 0) const { text(canvas, x, lineY(line, extra), s); }
    // The texts of one condition line at their columns; a text that would run into the one
    // before it moves right to leave a gap of one character.
    void putColumns(int line, std::initializer_list<std::pair<double, QString>> columns) const
    {
        // end is the right edge of the last text placed, 0 before any. With cell 300, a first text
        // at 500 of 25 half cells ends at 4250, so a column meant for 3800 moves to 4550; empty
        // texts leave `end` as it is.
        double end = 0;
        for (const auto& [x, s] : columns) {
            const double at = end > 0 ? std::max(x, end + cell) : x;
            put(line, at, s);
            if (!s.isEmpty())
                end = at + headingTextWidth(s, cell);
        }
    }
};

void drawAnalyzerHeading(const PageState& page, const PictureTexts& t, const PictureRequest& r, Heading& h)
{
    // i turns sample counts into times: the A–B and C–D readouts are cursor differences in samples
    // times i, written in the interval text's style.
    const double i = ParseTimeText(t.intervalText);
    const int firstLine = r.conditions ? 4 : 2;
    if (r.conditions) {
        const double c = h.cell;
        h.putColumns(0, {{500, QStringLiteral("測定間隔：") + t.intervalText},
                         {500 + 11 * c, QStringLiteral("測定ﾓｰﾄﾞ：") + t.runModeText},
                         {500 + 20 * c, QStringLiteral("AtoB：")
                                            + FormatTimeText(t.intervalText, double(page.cursorB - page.cursorA) * i)},
                         {500 + 30 * c, t.stateCells[0]},
                         {500 + 33 * c, t.stateCells[1]}});
        h.putColumns(1, {{500, QStringLiteral("測定時間：") + t.timeText},
                         {500 + 11 * c, QStringLiteral("ズーム：") + t.zoomText},
                         {500 + 20 * c, QStringLiteral("CtoD：")
                                            + FormatTimeText(t.intervalText, double(page.cursorD - page.cursorC) * i)},
                         {500 + 30 * c, t.stateCells[2]},
                         {500 + 33 * c, t.stateCells[3]}});
        h.put(2, 4000, QStringLiteral("CH"));
        h.put(2, 5500, QStringLiteral("トリガ"));
        h.put(3, 500, QStringLiteral("信号名"));
        h.put(3, 4000, t.groupLetter);
        h.put(3, 5500, page.triggerText[0]);
    } else {
        h.put(1, 500, QStringLiteral("信号名"));
    }
    // Channels of the hidden rows above firstRow are counted first, so the CH column shows each
    // shown row's real channel numbers.
    int channel = 0;
    for (int row = 0; row < page.firstRow && row < kMaxRows; ++row)
        channel += page.rowChannelCount[std::size_t(row)];
    double extra = 0;
    for (int row = page.firstRow; row < page.rowCount && row < kMaxRows; ++row) {
        const int line = row - page.firstRow + firstLine;
        const int count = std::max(page.rowChannelCount[std::size_t(row)], 1);
        const bool analog = IsAnalogRow(page, row);
        const QString& name = page.signalName[std::size_t(row)];
        if (analog) {
            const auto lines = analogNameLines(name, AnalogSlot(page, row));
            for (int n = 0; n < 4; ++n)
                h.put(line + n, 500, lines[std::size_t(n)], extra);
        } else {
            h.put(line, 500, name, extra);
        }
        if (r.conditions) {
            const int low = channel + t.channelOrigin;
            h.put(line, 4000, count == 1 ? QString::number(low) : QStringLiteral("%1-%2").arg(low + count - 1).arg(low), extra);
            if (count == 1)
                h.put(line, 5500, page.triggerText[std::size_t(std::clamp(1 + channel, 0, kTriggerTexts - 1))], extra);
            else if (!analog)
                h.put(line, 5500, QStringLiteral("*"), extra);
        }
        // Added after the row is placed, so the extra moves only the rows below; AnalogExtraMm
        // gives whole mm, hence × 100.
        extra += 100.0 * AnalogExtraMm(page, row, h.g.rowSpacing / 100.0);
        channel += count;
    }
}

void drawGeneratorHeading(const PageState& page, const PictureTexts& t, const PictureRequest& r, Heading& h)
{
    int line = 0;
    if (r.conditions) {
        const double c = h.cell;
        h.put(0, 500, QStringLiteral("発生間隔：") + t.intervalText);
        h.put(0, 500 + 10 * c, QStringLiteral("発生回数：") + t.genTimesText);
        // The conditional picks only the label: in range mode the range label stands alone and the
        // start and end texts follow at column 23, otherwise the data-count label carries the
        // count.
        h.put(0, 500 + 18 * c,
              t.genRangeMode ? QStringLiteral("発生範囲：") : QStringLiteral("データ数：") + t.genDataCountText);
        h.put(1, 500, QStringLiteral("発生時間：") + t.timeText);
        h.put(1, 500 + 10 * c, QStringLiteral("ズーム：") + t.zoomText);
        if (t.genRangeMode) {
            h.put(0, 500 + 23 * c, t.genStartText);
            h.put(1, 500 + 23 * c, t.genEndText);
        }
        line = 2;
    }
    h.put(line, 500, QStringLiteral("信号名"));
    for (int row = page.firstRow; row < page.rowCount && row < kMaxRows; ++row)
        h.put(line + 1 + row - page.firstRow, 500, page.signalName[std::size_t(row)]);
}

// Samples per tick of a compressed page at a zoom code, as the screen grid has them.
std::int64_t compressedZoomStep(int code)
{
    // Codes not listed give 2.
    switch (code) {
    case 1: return 20000;
    case 2: return 10000;
    case 4: case 8: return 5000;
    case 16: return 2000;
    case 32: return 1000;
    case 64: case 128: return 500;
    case 256: return 200;
    case 512: return 100;
    case 1024: return 50;
    case 2048: return 20;
    case 4096: return 10;
    case 8192: case 16384: return 5;
    default: return 2;
    }
}

// The same for a bit-plane page's zoom factor.
std::int64_t planeZoomStep(double z)
{
    struct Step {
        double zoom;
        std::int64_t step;
    };
    // The first entry whose zoom is at least z, with 0.01 % tolerance for rounding, gives the
    // step: z = 0.3 passes 1/4 and stops at 1/2, step 200; any zoom above 128 gives 1.
    static constexpr Step kSteps[] = {{1.0 / 256, 20000}, {1.0 / 128, 10000}, {1.0 / 64, 5000}, {1.0 / 32, 5000},
                                      {1.0 / 16, 2000},   {1.0 / 8, 1000},    {1.0 / 4, 500},   {1.0 / 2, 200},
                                      {1, 100},           {2, 50},            {4, 20},          {8, 10},
                                      {16, 5},            {32, 5},            {64, 2},          {128, 1}};
    for (const Step& s : kSteps)
        if (z <= s.zoom * 1.0001)
            return s.step;
    return 1;
}

// The first digit of n made 1, 2 or 5 and the others 0, a single digit included (0 gives 1).
std::int64_t generatorStep(std::int64_t n)
{
    // Negative n counts as 0. n = 3700 has lead digit 3, made 2, and three more digits, so 2000; n
    // = 0 gives 1 and n = 7 gives 5.
    const QString digits = QString::number(std::max<std::int64_t>(n, 0));
    const int d = digits[0].digitValue();
    const int lead = d <= 1 ? 1 : d <= 4 ? 2 : 5;
    std::int64_t step = lead;
    for (qsizetype k = 1; k < digits.size(); ++k)
        step *= 10;
    return step;
}

void drawTick(Canvas& canvas, const PictureGeometry& g, int x)
{
    dashedLine(canvas, x, at(g.top - 0.2 * g.rowSpacing), at(g.bottom), 100);
}

void drawAxis(const PageState& page, const PictureTexts& t, const PictureRequest& r, const PictureGeometry& g,
              Canvas& canvas)
{
    const double i = ParseTimeText(t.intervalText);
    const double labelY = g.top - g.rowSpacing;
    const std::int64_t from = r.range.from;
    const std::int64_t to = r.range.to;
    const double w = g.sampleWidth;
    if (r.kind == CopyPageKind::Generator) {
        // Ticks sit at base + m × k, base being the trigger index as a sample number, with the
        // step from a quarter of the span.
        const std::int64_t k = generatorStep((to - from) / 4);
        const std::int64_t base = 1 + std::int64_t(page.triggerPosition);
        std::int64_t u = from;
        // The double modulo keeps the remainder non-negative when from lies before base: base 101,
        // from 1 and k 200 give 100, so the first tick is at 101.
        const std::int64_t rem = ((u - base) % k + k) % k;
        if (rem != 0)
            u += k - rem;
        for (std::int64_t j = 0; j <= (to - u + 1) / k; ++j) {
            const std::int64_t n = u + j * k;
            const int x = at(g.left) + at(double(n - from) * w);
            drawTick(canvas, g, x);
            const QString label = FormatTimeText(t.intervalText, double(n - base) * i);
            // A half-width cell is textHeight / 2 wide, so moving left by textHeight / 4 per cell
            // centres the label on the tick.
            text(canvas, x - g.textHeight * halfWidthCells(label) / 4.0, labelY, label);
        }
        return;
    }
    const bool compressed = r.kind == CopyPageKind::Compressed;
    std::int64_t k = 0;
    // The screen grid's step is used only when the copy is the screen's range and the page is not
    // zoomed to the whole data; otherwise RoundStep of a quarter of the samples, e.g. 1000 samples
    // → 250 → 200.
    if (compressed)
        k = r.screenRange && page.zoomCode != kWholeDataZoomCode ? compressedZoomStep(page.zoomCode)
                                                                 : RoundStep((to - from + 1) / 4);
    else
        k = r.screenRange && page.zoomFactor != kWholeDataZoomFactor ? planeZoomStep(page.zoomFactor)
                                                                     : RoundStep((to - from + 1) / 4);
    // Compressed pages place sample s at its left edge; bit-plane pages count the trigger index from 0
    // against sample numbers from 1, which moves everything one sample right.
    const std::int64_t t0 = compressed ? page.recTriggerSample : page.triggerPosition;
    const std::int64_t shift = compressed ? 0 : 1;
    const auto xOf = [&](std::int64_t s) { return at(g.left) + at(double(s - from + shift) * w); };
    if (from <= t0 && t0 <= to) {
        const int x = xOf(t0);
        drawTick(canvas, g, x);
        const double labelX = compressed ? x - g.textHeight / 5.0 : x + ((400.0 - g.textHeight) / 2.0 - 110.0);
        text(canvas, labelX, labelY, QStringLiteral("0"));
    }
    const int lo = at(g.left);
    const int hi = at(g.right());
    // reach bounds how far from t0 a tick can still land in the range, on either side; ticks are
    // tried at t0 ± j × k and kept when their x lies in the wave width. t0 500, range 0–999 and k
    // 200 keep 300, 700, 100 and 900.
    const std::int64_t reach = std::abs(t0 - from) + (to - from) + 2;
    for (std::int64_t j = 1; j <= reach / k + 1; ++j) {
        for (const int sign : {1, -1}) {
            const std::int64_t s = t0 + sign * j * k;
            const int x = xOf(s);
            if (x < lo || x > hi)
                continue;
            drawTick(canvas, g, x);
            const QString label = FormatTimeText(t.intervalText, double(sign * j * k) * i);
            text(canvas, x - g.textHeight * halfWidthCells(label) / 5.0, labelY, label);
        }
    }
}

void drawCursors(const PageState& page, const PictureRequest& r, const PictureGeometry& g, Canvas& canvas, int pen)
{
    struct Cursor {
        std::int32_t position;
        const char* letter;
        Rgb colour;
    };
    const Cursor cursors[] = {{page.cursorA, "A", picture::kBlue},
                              {page.cursorB, "B", picture::kMaroon},
                              {page.cursorC, "C", picture::kRed},
                              {page.cursorD, "D", picture::kGreen}};
    const bool compressed = r.kind == CopyPageKind::Compressed;
    const std::int64_t from = r.range.from;
    const std::int64_t to = r.range.to;
    const int top = at(g.top - 0.2 * g.rowSpacing);
    for (const Cursor& c : cursors) {
        const std::int64_t s = c.position;
        // The windows follow the x formula below: a compressed cursor at s sits at its sample's
        // left edge, so to + 1 is the range's right edge; a bit-plane index sits one sample right,
        // so from − 1 is its left edge.
        if (compressed ? (s < from || s > to + 1) : (s < from - 1 || s > to))
            continue;
        const int x = at(g.left) + at(double(s - from + (compressed ? 0 : 1)) * g.sampleWidth);
        // Compressed pages draw each cursor solid in its own colour, bit-plane pages black and
        // dashed in 2 mm pieces; the letter goes two row spacings above the top in the same
        // colour.
        const Rgb colour = compressed ? c.colour : kBlack;
        canvas.setPen(Pen{colour, pen, false});
        if (compressed)
            canvas.drawLine(x, top, x, at(g.bottom));
        else
            dashedLine(canvas, x, top, at(g.bottom), 200);
        text(canvas, x + ((400.0 - g.textHeight) / 2.0 - 110.0), g.top - 2 * g.rowSpacing, QString::fromLatin1(c.letter),
             colour);
    }
    canvas.setPen(Pen{kBlack, pen, false});
}

void drawAnalogLines(const PageState& page, const PageView& view, const PictureGeometry& g, Canvas& canvas, int pen)
{
    const int left = at(g.left);
    const int right = at(g.right());
    // Each visible analog slot whose row is shown draws its silver scale lines across the wave
    // width, labelled 19 mm left of the waves, then its two volt cursors.
    for (int slot = 0; slot < kMaxAnalogRows; ++slot) {
        const AnalogRowView& analog = view.analog[std::size_t(slot)];
        if (!analog.visible || analog.row < page.firstRow || analog.row >= page.rowCount)
            continue;
        canvas.setPen(Pen{picture::kSilver, pen, false});
        for (int n = 0; n < analog.scaleLineCount && n < kMaxScaleLines; ++n) {
            const AnalogScaleLine& line = analog.scaleLines[std::size_t(n)];
            const int y = at(picture::ScreenYToPicture(g, line.y));
            canvas.drawLine(left, y, right, y);
            text(canvas, g.left - 1900, y - 200, line.label);
        }
        const std::size_t s = std::size_t(slot);
        const int vOffset = page.analogVOffset[s];
        const int vZoom = std::max(page.analogVZoom[s], 1);
        // Slot 0 has volt cursors 1 and 2, any other slot 3 and 4; slot × 2 + v + 1 gives V3 and
        // V4 for slot 1.
        const std::int32_t levels[2] = {slot == 0 ? page.voltCursor1 : page.voltCursor3,
                                        slot == 0 ? page.voltCursor2 : page.voltCursor4};
        const Rgb colours[2] = {slot == 0 ? picture::kBlue : picture::kRed, slot == 0 ? picture::kMaroon : picture::kGreen};
        for (int v = 0; v < 2; ++v) {
            if (!VoltLevelInsideRow(page, analog, slot, levels[v]))
                continue;
            const int y = at(picture::ScreenYToPicture(g, AnalogYExact(analog, levels[v], vOffset, vZoom)));
            canvas.setPen(Pen{colours[v], pen, false});
            canvas.drawLine(left, y, right, y);
            text(canvas, g.left - 2600, y - 200, QStringLiteral("V%1").arg(slot * 2 + v + 1), colours[v]);
        }
    }
    canvas.setPen(Pen{kBlack, pen, false});
}

} // namespace

// Spans under 10 are used as they are, at least 1 (7 → 7, 0 → 1); larger ones go through
// generatorStep (250 → 200).
std::int64_t RoundStep(std::int64_t n)
{
    if (n < 10)
        return std::max<std::int64_t>(n, 1);
    return generatorStep(n);
}

// rowSpacing is in mm and rounded to whole mm; an analog row of n channels takes n − 1 extra
// spacings, e.g. 4 channels at 4.6 mm give 5 × 3 = 15 mm.
int AnalogExtraMm(const PageState& page, int row, double rowSpacing)
{
    if (!IsAnalogRow(page, row))
        return 0;
    return RoundToInt(rowSpacing) * (page.rowChannelCount[std::size_t(row)] - 1);
}

// Sums the rows from firstRow (at least 0) through `row`, each row's whole mm made 0.01 mm; a row
// before firstRow gives 0.
double picture::AnalogExtraThrough(const PageState& page, int row, double rowSpacingMm)
{
    double extra = 0;
    for (int r = std::max(page.firstRow, 0); r <= row && r < kMaxRows; ++r)
        extra += 100.0 * AnalogExtraMm(page, r, rowSpacingMm);
    return extra;
}

// Sizes come in mm and every length goes out in 0.01 mm. On A4 landscape with conditions on an
// analyzer page the waves are 155 mm wide from 75 mm; 1000 samples then give a sample width of
// 15.5.
PictureGeometry ComputePictureGeometry(const PageState& page, const PictureRequest& request)
{
    PictureGeometry g;
    const bool generator = isGenerator(request);
    const bool narrow = !generator && request.conditions;
    const double s = request.sizes.rowSpacing;
    g.width = paperWidth(request.paper);
    g.waveWidth = waveWidth(request.paper, narrow);
    // At least one sample, so a range of no samples does not divide by zero.
    const std::int64_t samples = std::max<std::int64_t>(std::int64_t(request.range.to) - request.range.from + 1, 1);
    g.sampleWidth = g.waveWidth / double(samples);
    g.left = narrow ? 7500 : 4500;
    // Room for the heading lines plus 5 mm: analyzer pages 4 or 2 row spacings, generator pages 3
    // or 1, with or without conditions.
    const double topMm = generator ? (request.conditions ? 3 * s + 5 : s + 5) : (request.conditions ? 4 * s + 5 : 2 * s + 5);
    g.top = topMm * 100;
    if (!generator)
        g.analogExtra = picture::AnalogExtraThrough(page, page.rowCount - 1, s);
    // Annotation rows of decoded units follow the signal rows, one row spacing each.
    const int rows = page.rowCount - page.firstRow + picture::AnnotationRowCount(page, request);
    g.height = RoundToInt((s * (rows - 0.1) + topMm + 5 + g.analogExtra / 100) * 100);
    g.bottom = g.height - 400;
    g.rowSpacing = s * 100;
    g.textHeight = request.sizes.textHeight * 100;
    g.penWidth = RoundToInt(request.sizes.penWidth * 100);
    return g;
}

void DrawWavePicture(PageState& page, const PageView& view, const PictureTexts& texts, const PictureRequest& request,
                     Canvas& canvas, const std::function<void(PageState&, bool)>& loadCompareView)
{
    const PictureGeometry g = ComputePictureGeometry(page, request);
    const Pen pen{kBlack, g.penWidth, false};
    canvas.setPen(pen);
    canvas.setFont(picture::pictureFont(g.textHeight));

    Heading heading{canvas, g, RoundToInt(g.rowSpacing), RoundToInt(g.textHeight)};
    if (isGenerator(request))
        drawGeneratorHeading(page, texts, request, heading);
    else
        drawAnalyzerHeading(page, texts, request, heading);
    drawAxis(page, texts, request, g, canvas);
    // Generator pages get only the heading, the axis and their plane rows.
    if (isGenerator(request)) {
        picture::DrawPlaneRows(page, g, request.range, canvas);
        return;
    }
    // Cursors and annotation boxes are drawn before the rows, so the waves lie over them.
    drawCursors(page, request, g, canvas, g.penWidth);
    picture::DrawAnnotationRows(page, g, request, canvas);
    if (request.kind == CopyPageKind::BitPlanes) {
        if (page.hasData)
            picture::DrawPlaneRows(page, g, request.range, canvas);
        return;
    }
    if (page.analogCount > 0)
        drawAnalogLines(page, view, g, canvas, g.penWidth);
    // In compare mode with a result, the callback is called with true and the rows drawn in red,
    // then with false and drawn in black over them; compare mode without a result draws the page's
    // data in red.
    const bool compareMode = page.runModeText == QStringLiteral("波形比較");
    if (compareMode && page.hasCompareResult && loadCompareView) {
        loadCompareView(page, true);
        picture::DrawRecordRows(page, view, g, request.range, canvas, picture::kRed);
        loadCompareView(page, false);
        picture::DrawRecordRows(page, view, g, request.range, canvas, kBlack);
    } else if (page.hasData) {
        picture::DrawRecordRows(page, view, g, request.range, canvas, compareMode && !page.hasCompareResult ? picture::kRed : kBlack);
    }
}

} // namespace seiran
