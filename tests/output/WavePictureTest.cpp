// The geometry of the waveform picture, checked on a recording canvas in 0.01 mm units.

#include "../render/RenderFixtures.h"

#include "annotation/Annotations.h"
#include "output/CopyRange.h"
#include "output/WavePicture.h"
#include "render/WaveRender.h"
#include "RoundToInt.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace seiran {
namespace {

using namespace test;

PictureRequest request(CopyPageKind kind, int from, int to, bool conditions = true, const QString& paper = QStringLiteral("A4横"))
{
    PictureRequest r;
    r.kind = kind;
    r.range.from = from;
    r.range.to = to;
    r.sizes.penWidth = 0.3;
    r.sizes.rowSpacing = 7;
    r.sizes.textHeight = 4;
    r.paper = paper;
    r.conditions = conditions;
    return r;
}

PictureTexts texts()
{
    PictureTexts t;
    t.intervalText = QStringLiteral("10nS");
    t.runModeText = QStringLiteral("シングル");
    t.timeText = QStringLiteral("1000nS");
    t.zoomText = QStringLiteral("×1");
    return t;
}

bool hasText(const RecordingCanvas& canvas, int x, int y, const QString& text)
{
    for (const auto& t : canvas.texts())
        if (t.x == x && t.y == y && t.text == text)
            return true;
    return false;
}

bool hasSegment(const RecordingCanvas& canvas, LineSegment line)
{
    for (const auto& s : canvas.segments())
        if (s.line == line)
            return true;
    return false;
}

// The vertical segments drawn at x, in order.
Segments at(const RecordingCanvas& canvas, int x)
{
    Segments out;
    for (const auto& s : canvas.segments())
        if (s.line.x1 == x && s.line.x2 == x)
            out.push_back(s.line);
    return out;
}

TEST(WavePicture, PaperSizesAndAreas)
{
    auto page = MakePlanePage(4, 100);
    const struct {
        CopyPageKind kind;
        bool conditions;
        const char* paper;
        int width;
        double left;
        double wave;
    } cases[] = {
        {CopyPageKind::BitPlanes, true, "A4横", 24500, 7500, 15500},
        {CopyPageKind::BitPlanes, false, "A4横", 24500, 4500, 18500},
        {CopyPageKind::BitPlanes, true, "A4縦", 16500, 7500, 7500},
        {CopyPageKind::BitPlanes, false, "A4縦", 16500, 4500, 10500},
        {CopyPageKind::BitPlanes, true, "A3横", 36000, 7500, 27000},
        {CopyPageKind::BitPlanes, true, "B5", 36000, 7500, 27000}, // anything else is A3 landscape
        {CopyPageKind::Generator, true, "A4横", 24500, 4500, 18500}, // generators never narrow
        {CopyPageKind::Generator, false, "A4縦", 16500, 4500, 10500},
    };
    for (const auto& c : cases) {
        const PictureGeometry g = ComputePictureGeometry(*page, request(c.kind, 1, 100, c.conditions, QString::fromUtf8(c.paper)));
        EXPECT_EQ(g.width, c.width) << c.paper;
        EXPECT_EQ(g.left, c.left) << c.paper;
        EXPECT_EQ(g.waveWidth, c.wave) << c.paper;
        EXPECT_DOUBLE_EQ(g.sampleWidth, c.wave / 100) << c.paper;
    }
    // Top area: analyzer 4 S + 5 / 2 S + 5, generator 3 S + 5 / S + 5; height from the rows.
    EXPECT_EQ(ComputePictureGeometry(*page, request(CopyPageKind::BitPlanes, 1, 100)).top, 3300);
    EXPECT_EQ(ComputePictureGeometry(*page, request(CopyPageKind::BitPlanes, 1, 100, false)).top, 1900);
    EXPECT_EQ(ComputePictureGeometry(*page, request(CopyPageKind::Generator, 1, 100)).top, 2600);
    EXPECT_EQ(ComputePictureGeometry(*page, request(CopyPageKind::Generator, 1, 100, false)).top, 1200);
    const PictureGeometry g = ComputePictureGeometry(*page, request(CopyPageKind::BitPlanes, 1, 100));
    EXPECT_EQ(g.height, 6530); // (7 × (4 − 0.1) + 33 + 5) mm
    EXPECT_EQ(g.bottom, 6130);
    EXPECT_EQ(g.penWidth, 30);
}

TEST(WavePicture, RoundStep)
{
    const std::pair<std::int64_t, std::int64_t> cases[] = {{2500, 2000}, {3999, 2000}, {7000, 5000}, {1999, 1000},
                                                           {7, 7},       {0, 1},       {25, 20},     {10, 10}};
    for (const auto& [n, step] : cases)
        EXPECT_EQ(RoundStep(n), step) << n;
}

// A bit-plane page of four wires, 100 samples at 10 nS, trigger at index 50, CH0 high from
// index 10 to 19, cursor A on the trigger.
class PlanePicture : public ::testing::Test {
protected:
    void SetUp() override
    {
        page = MakePlanePage(4, 100);
        page->triggerPosition = 50;
        page->triggerText[0] = QStringLiteral("中央");
        page->triggerText[1] = QStringLiteral("Rise");
        page->cursorA = 50;
        page->cursorB = 60;
        page->cursorC = page->cursorD = -5; // left of the copy: not drawn
        SetHigh(*page, 0, 10, 20);
        view = MakeView(*page);
        const PictureRequest r = request(CopyPageKind::BitPlanes, 1, 100);
        g = ComputePictureGeometry(*page, r);
        canvas = std::make_unique<RecordingCanvas>(g.width, g.height);
        DrawWavePicture(*page, *view, texts(), r, *canvas);
    }
    std::unique_ptr<PageState> page;
    std::unique_ptr<PageView> view;
    PictureGeometry g;
    std::unique_ptr<RecordingCanvas> canvas;
};

TEST_F(PlanePicture, HeadingLines)
{
    // Line n at 5 mm + 7 n mm; columns at 5 mm + k × 4 mm.
    EXPECT_TRUE(hasText(*canvas, 500, 500, QStringLiteral("測定間隔：10nS")));
    EXPECT_TRUE(hasText(*canvas, 500 + 11 * 400, 500, QStringLiteral("測定ﾓｰﾄﾞ：シングル")));
    // "測定ﾓｰﾄﾞ：シングル" is nine characters wide and ends at the AtoB column: AtoB moves one
    // character further, so the two texts do not run together.
    EXPECT_TRUE(hasText(*canvas, 500 + 21 * 400, 500, QStringLiteral("AtoB：100nS")));
    EXPECT_TRUE(hasText(*canvas, 500, 1200, QStringLiteral("測定時間：1000nS")));
    EXPECT_TRUE(hasText(*canvas, 500 + 11 * 400, 1200, QStringLiteral("ズーム：×1")));
    EXPECT_TRUE(hasText(*canvas, 4000, 1900, QStringLiteral("CH")));
    EXPECT_TRUE(hasText(*canvas, 5500, 1900, QStringLiteral("トリガ")));
    EXPECT_TRUE(hasText(*canvas, 500, 2600, QStringLiteral("信号名")));
    EXPECT_TRUE(hasText(*canvas, 5500, 2600, QStringLiteral("中央")));
    // First and last row: name, channel, trigger condition.
    EXPECT_TRUE(hasText(*canvas, 500, 3300, page->signalName[0]));
    EXPECT_TRUE(hasText(*canvas, 4000, 3300, QStringLiteral("0")));
    EXPECT_TRUE(hasText(*canvas, 5500, 3300, QStringLiteral("Rise")));
    EXPECT_TRUE(hasText(*canvas, 500, 5400, page->signalName[3]));
    EXPECT_TRUE(hasText(*canvas, 4000, 5400, QStringLiteral("3")));
}

TEST_F(PlanePicture, FirstAndLastRowLevels)
{
    // Row 0: high at 33 − 0.35 mm, low at 33 + 3.85 mm; CH0 rises at the start of index 10
    // (sample number 11: L + 10 × 1.55 mm) and falls at index 20.
    EXPECT_TRUE(hasSegment(*canvas, {7500, 3685, 9050, 3685}));
    EXPECT_TRUE(hasSegment(*canvas, {9050, 3265, 9050, 3685}));
    EXPECT_TRUE(hasSegment(*canvas, {9050, 3265, 10600, 3265}));
    EXPECT_TRUE(hasSegment(*canvas, {10600, 3265, 10600, 3685}));
    EXPECT_TRUE(hasSegment(*canvas, {10600, 3685, 23000, 3685}));
    // Row 3 stays low over the whole width: L to L + 100 w.
    EXPECT_TRUE(hasSegment(*canvas, {7500, 3300 + 2100 + 385, 23000, 3300 + 2100 + 385}));
}

TEST_F(PlanePicture, AxisTicksAndLabels)
{
    // k = RoundStep(100 div 4) = 20; the trigger tick at L + 50 w, labelled "0" 1.1 mm left of it.
    EXPECT_TRUE(hasText(*canvas, 15250 - 110, 2600, QStringLiteral("0")));
    const Segments tick = at(*canvas, 15250);
    ASSERT_FALSE(tick.empty());
    EXPECT_EQ(tick.front(), (LineSegment{15250, 3160, 15250, 3260})); // 1 mm dashes from A − 0.2 S
    // Ticks at ±20 samples, labels T × len / 5 left of the tick.
    EXPECT_TRUE(hasText(*canvas, 18350 - 400, 2600, QStringLiteral("200nS")));
    EXPECT_TRUE(hasText(*canvas, 12150 - 480, 2600, QStringLiteral("-200nS")));
    const Segments right = at(*canvas, 18350);
    ASSERT_EQ(right.size(), 15U);
    EXPECT_EQ(right.back(), (LineSegment{18350, 5960, 18350, 6130})); // the remainder above B in one piece
    // Index 110 lies right of L + W: no tick there.
    EXPECT_TRUE(at(*canvas, 24550).empty());
}

TEST_F(PlanePicture, CursorsDashedWithLetters)
{
    // Cursor A shares the trigger's x; its dashes are 2 mm, its letter at A − 2 S.
    EXPECT_TRUE(hasSegment(*canvas, {15250, 3160, 15250, 3360}));
    EXPECT_TRUE(hasText(*canvas, 15250 - 110, 1900, QStringLiteral("A")));
    EXPECT_TRUE(hasText(*canvas, 15250 + 1550 - 110, 1900, QStringLiteral("B")));
    for (const auto& t : canvas->texts())
        EXPECT_TRUE(t.text != QStringLiteral("C") && t.text != QStringLiteral("D"));
}

TEST(WavePicture, BusRowOnCompressedPage)
{
    // A 4-channel HEX bus: 0 for 40 samples, 0xA for 40, 5 for 20; then three wires.
    auto page = MakeRecordPage(7, {{0x0, 40}, {0xA, 40}, {0x5, 20}});
    MakeBusRow(*page, 0, 4, QStringLiteral("HEX"));
    page->recTriggerSample = 0;
    auto view = MakeView(*page);
    const PictureRequest r = request(CopyPageKind::Compressed, 0, 99, false);
    const PictureGeometry g = ComputePictureGeometry(*page, r);
    ASSERT_EQ(g.left, 4500);
    ASSERT_DOUBLE_EQ(g.sampleWidth, 185);
    RecordingCanvas canvas(g.width, g.height);
    DrawWavePicture(*page, *view, texts(), r, canvas);
    const int high = 1900 - 35;
    const int low = 1900 + 385;
    const int x1 = 4500 + 40 * 185;
    // Crosses 1 mm either side of each change, band lines between them.
    EXPECT_TRUE(hasSegment(canvas, {x1 - 100, low, x1 + 100, high}));
    EXPECT_TRUE(hasSegment(canvas, {x1 - 100, high, x1 + 100, low}));
    EXPECT_TRUE(hasSegment(canvas, {4500, high, x1 - 100, high}));
    EXPECT_TRUE(hasSegment(canvas, {x1 + 100, low, 4500 + 80 * 185 - 100, low}));
    // The values centred in their stretches, one hex digit, at T − 0.5 mm.
    std::vector<QString> values;
    for (const auto& t : canvas.texts())
        if (t.x > 4500 && t.y > high && t.y < low)
            values.push_back(t.text);
    EXPECT_EQ(values, (std::vector<QString>{QStringLiteral("0"), QStringLiteral("A"), QStringLiteral("5")}));
    // The heading without conditions: "信号名" on line 1, rows from line 2, no channel texts.
    EXPECT_TRUE(hasText(canvas, 500, 1200, QStringLiteral("信号名")));
    EXPECT_TRUE(hasText(canvas, 500, 1900, page->signalName[0]));
    // The trigger sample at the left edge: the "0" tick T / 5 left of L.
    EXPECT_TRUE(hasText(canvas, 4500 - 80, 1900 - 700, QStringLiteral("0")));
}

TEST(WavePicture, AnalogRowPushesLaterRowsDown)
{
    // An 8-channel analog row then two wires: the analog extra is RoundToInt(S) × 7 = 49 mm.
    std::vector<Record> records;
    for (int i = 0; i < 8; ++i)
        records.push_back({std::uint64_t(i * 32), 10});
    auto page = MakeRecordPage(10, records);
    MakeBusRow(*page, 0, 8, QStringLiteral("Analog1"));
    page->signalName[0] = QStringLiteral("ADC\r\nV1=\r\n　1.000V\r\nV2=\r\n　0.500V\r\nV1-V2=\r\n　0.500V");
    auto view = MakeView(*page);
    UpdateAnalogRows(*page, *view);
    ASSERT_TRUE(view->analog[0].visible);
    const PictureRequest r = request(CopyPageKind::Compressed, 0, 79);
    const PictureGeometry g = ComputePictureGeometry(*page, r);
    EXPECT_EQ(g.analogExtra, 4900);
    EXPECT_EQ(g.height, static_cast<int>((7 * (3 - 0.1) + 33 + 5 + 49) * 100 + 0.5));
    RecordingCanvas canvas(g.width, g.height);
    DrawWavePicture(*page, *view, texts(), r, canvas);
    // Four heading lines for the analog row, the readout without line breaks and full-width blanks.
    EXPECT_TRUE(hasText(canvas, 500, 3300, QStringLiteral("ADC")));
    EXPECT_TRUE(hasText(canvas, 500, 4000, QStringLiteral("V1=1.000V")));
    EXPECT_TRUE(hasText(canvas, 500, 4700, QStringLiteral("V2=0.500V")));
    EXPECT_TRUE(hasText(canvas, 500, 5400, QStringLiteral("V1-V2=0.500V")));
    EXPECT_TRUE(hasText(canvas, 4000, 3300, QStringLiteral("7-0")));
    // The next row's name is pushed down by 49 mm, and so is its trace (E_r of the rows before).
    EXPECT_TRUE(hasText(canvas, 500, 4000 + 4900, page->signalName[1]));
    EXPECT_TRUE(hasText(canvas, 4000, 4000 + 4900, QStringLiteral("8")));
    const int lowRow1 = 3300 + 700 + 385 + 4900;
    EXPECT_TRUE(hasSegment(canvas, {7500, lowRow1, 7500 + 15500, lowRow1}));
    // The analog curve: one polyline, starting at L, rising left to right (y falls).
    std::vector<CanvasPoint> curve;
    for (const auto& c : canvas.calls())
        if (c.kind == RecordingCanvas::Kind::Polyline)
            curve = c.points;
    ASSERT_GE(curve.size(), 8U);
    EXPECT_EQ(curve.front().x, 7500);
    EXPECT_GT(curve.front().y, curve.back().y);
    // Scale lines in silver across the waveform area.
    bool silver = false;
    for (const auto& s : canvas.segments())
        silver |= s.pen.colour == Rgb{192, 192, 192} && s.line.x1 == 7500 && s.line.x2 == 23000;
    EXPECT_TRUE(silver);
}

TEST(WavePicture, GeneratorHeadingAndAxis)
{
    // 28 cells: the step (28 − 1) div 4 = 6 becomes 5 (a single digit is rounded too), ticks from
    // cell 1 on at L + (u − from) × w, labels T × len / 4 left of them.
    auto page = MakePlanePage(2, 28);
    SetHigh(*page, 1, 0, 14);
    PageView view;
    PictureTexts t = texts();
    t.genTimesText = QStringLiteral("1回");
    t.genDataCountText = QStringLiteral("28");
    const PictureRequest r = request(CopyPageKind::Generator, 1, 28);
    const PictureGeometry g = ComputePictureGeometry(*page, r);
    RecordingCanvas canvas(g.width, g.height);
    DrawWavePicture(*page, view, t, r, canvas);
    EXPECT_TRUE(hasText(canvas, 500, 500, QStringLiteral("発生間隔：10nS")));
    EXPECT_TRUE(hasText(canvas, 500 + 10 * 400, 500, QStringLiteral("発生回数：1回")));
    EXPECT_TRUE(hasText(canvas, 500 + 18 * 400, 500, QStringLiteral("データ数：28")));
    EXPECT_TRUE(hasText(canvas, 500, 1200, QStringLiteral("発生時間：1000nS")));
    EXPECT_TRUE(hasText(canvas, 500, 1900, QStringLiteral("信号名")));
    EXPECT_TRUE(hasText(canvas, 500, 2600, page->signalName[0]));
    const int x5 = 4500 + 3304; // RoundToInt(5 × 18500 / 28)
    EXPECT_TRUE(hasText(canvas, 4500 - 300, 1900, QStringLiteral("0nS")));
    EXPECT_TRUE(hasText(canvas, x5 - 400, 1900, QStringLiteral("50nS")));
    EXPECT_FALSE(at(canvas, x5).empty());
    // Cell 1 of channel 1 high to cell 14: its fall at L + 14 w on row 1.
    const int fall = 4500 + 9250;
    EXPECT_TRUE(hasSegment(canvas, {fall, 2600 + 700 - 35, fall, 2600 + 700 + 385}));
}

TEST(WavePicture, ScrolledPageCountsChannelsOfTheRowsAbove)
{
    // A 4-channel bus in row 0, scrolled away: row 1 is channel 4 (origin 1: 5), its trigger
    // text that of channel 4; a bus shown gets "*" and its channel span.
    auto page = MakePlanePage(10, 100);
    MakeBusRow(*page, 0, 4, QStringLiteral("HEX"));
    MakeBusRow(*page, 2, 3, QStringLiteral("HEX")); // rows: bus 0-3, wire 4, bus 5-7, then wires
    page->firstRow = 1;
    page->triggerText[1 + 4] = QStringLiteral("Fall");
    PictureTexts t = texts();
    t.channelOrigin = 1;
    const PictureRequest r = request(CopyPageKind::BitPlanes, 1, 100);
    PageView view;
    const PictureGeometry g = ComputePictureGeometry(*page, r);
    RecordingCanvas canvas(g.width, g.height);
    DrawWavePicture(*page, view, t, r, canvas);
    EXPECT_TRUE(hasText(canvas, 4000, 3300, QStringLiteral("5")));
    EXPECT_TRUE(hasText(canvas, 5500, 3300, QStringLiteral("Fall")));
    EXPECT_TRUE(hasText(canvas, 4000, 4000, QStringLiteral("8-6")));
    EXPECT_TRUE(hasText(canvas, 5500, 4000, QStringLiteral("*")));
    EXPECT_EQ(g.height, RoundToInt((7 * (page->rowCount - 1 - 0.1) + 33 + 5) * 100));
}

TEST(WavePicture, CompareModeWithoutResultDrawsTheReferenceInRed)
{
    auto page = MakeRecordPage(2, {{0, 50}, {1, 50}});
    page->runModeText = QStringLiteral("波形比較");
    auto view = MakeView(*page);
    const PictureRequest r = request(CopyPageKind::Compressed, 0, 99);
    const PictureGeometry g = ComputePictureGeometry(*page, r);
    RecordingCanvas canvas(g.width, g.height);
    DrawWavePicture(*page, *view, texts(), r, canvas);
    const int rise = 7500 + 50 * 155;
    bool red = false;
    for (const auto& s : canvas.segments())
        red |= s.line == LineSegment{rise, 3265, rise, 3685} && s.pen.colour == Rgb{255, 0, 0};
    EXPECT_TRUE(red);
    // In other run modes the same trace is black.
    page->runModeText = QStringLiteral("シングル");
    RecordingCanvas black(g.width, g.height);
    DrawWavePicture(*page, *view, texts(), r, black);
    bool blackRise = false;
    for (const auto& s : black.segments())
        blackRise |= s.line == LineSegment{rise, 3265, rise, 3685} && s.pen.colour == kBlack;
    EXPECT_TRUE(blackRise);
}

// Decoded units in the picture: an annotation row under the signal rows, one row spacing high,
// its title in the name column, a box a unit of the copied range (clipped at its ends) with the
// unit's text when it fits, in the unit's colours; units outside the range are not drawn.
TEST_F(PlanePicture, AnnotationRowsFollowTheSignalRows)
{
    const Rgb fill{0xB0, 0xE0, 0xFF};
    const Rgb ink{0, 0, 255};
    auto set = std::make_shared<AnnotationSet>();
    AnnotationRow row;
    row.decoder = QStringLiteral("232C.ptc");
    row.title = QStringLiteral("232C.ptc: TX");
    row.add(Annotation{10, 19, 0, QStringLiteral("A5"), {}, fill, ink});
    row.add(Annotation{90, 150, 0, QStringLiteral("a long text that does not fit"), {}, fill, ink});
    row.add(Annotation{200, 210, 0, QStringLiteral("outside"), {}, fill, ink});
    set->rows.push_back(std::move(row));
    set->finish();
    page->annotations = set;
    const PictureRequest r = request(CopyPageKind::BitPlanes, 1, 100);
    const PictureGeometry withRows = ComputePictureGeometry(*page, r);
    EXPECT_EQ(withRows.height, g.height + 700) << "one row spacing more";
    RecordingCanvas pictured(withRows.width, withRows.height);
    DrawWavePicture(*page, *view, texts(), r, pictured);

    // Row 4 (under the four signal rows): from 33 + 4 × 7 − 0.35 mm to 33 + 4 × 7 + 3.85 mm.
    const int top = 3300 + 2800 - 35, bottom = 3300 + 2800 + 385;
    EXPECT_TRUE(hasText(pictured, 500, 500 + 8 * 700, QStringLiteral("232C.ptc: TX")));
    std::vector<std::pair<int, int>> boxes;
    for (const auto& call : pictured.calls())
        if (call.kind == RecordingCanvas::Kind::FillRect && call.colour == fill) {
            EXPECT_EQ(call.y, top);
            EXPECT_EQ(call.h, bottom - top);
            boxes.emplace_back(call.x, call.x + call.w);
        }
    // Index 10 … 19 is where CH0 is high (9050 … 10600); the second box is cut at the range's end.
    const std::vector<std::pair<int, int>> want{{9050, 10600}, {7500 + 90 * 155, 23000}};
    EXPECT_EQ(boxes, want);
    EXPECT_TRUE(hasSegment(pictured, {9050, top, 10600, top}));
    EXPECT_TRUE(hasSegment(pictured, {9050, top, 9050, bottom}));
    // The short text is centred in its box in the unit's colour; the long one does not fit.
    bool centred = false;
    for (const auto& t : pictured.texts()) {
        EXPECT_NE(t.text, QStringLiteral("outside"));
        EXPECT_NE(t.text, QStringLiteral("a long text that does not fit"));
        if (t.text == QStringLiteral("A5")) {
            centred = t.x == (9050 + 10600 - 400) / 2 && t.colour == ink;
        }
    }
    EXPECT_TRUE(centred);

    // A range that starts inside the first unit clips its box at the left edge.
    const PictureRequest later = request(CopyPageKind::BitPlanes, 16, 100);
    const PictureGeometry gl = ComputePictureGeometry(*page, later);
    RecordingCanvas clipped(gl.width, gl.height);
    DrawWavePicture(*page, *view, texts(), later, clipped);
    int firstBox = -1;
    for (const auto& call : clipped.calls())
        if (call.kind == RecordingCanvas::Kind::FillRect && call.colour == fill && firstBox < 0)
            firstBox = call.x;
    EXPECT_EQ(firstBox, 7500);
}

} // namespace
} // namespace seiran
