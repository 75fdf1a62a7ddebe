// Annotation rows on the recording canvas: where the boxes of decoded units go at several zooms,
// what is clipped at the window's edges, how units narrower than a pixel are drawn, and the way a
// click finds a unit and a unit is brought into view.

#include "RenderFixtures.h"

#include "annotation/AnnotationRows.h"
#include "annotation/Annotations.h"
#include "render/Navigation.h"
#include "render/RowLayout.h"
#include "render/WaveRender.h"

#include <gtest/gtest.h>

namespace seiran {
namespace {

using namespace test;

constexpr int kBoxWidth = 1200; // V = 1196
constexpr Rgb kFill{0xB0, 0xE0, 0xFF};

Annotation unit(std::int64_t first, std::int64_t last, QString text, QString shortText = {})
{
    Annotation a;
    a.first = first;
    a.last = last;
    a.text = std::move(text);
    a.shortText = std::move(shortText);
    a.colour = kFill;
    return a;
}

std::shared_ptr<AnnotationSet> oneRow(std::vector<Annotation> units)
{
    auto set = std::make_shared<AnnotationSet>();
    AnnotationRow row;
    row.decoder = QStringLiteral("uart");
    row.title = QStringLiteral("RX");
    for (Annotation& a : units)
        row.add(std::move(a));
    set->rows.push_back(std::move(row));
    set->finish();
    return set;
}

struct Box {
    int x, w;
    friend bool operator==(const Box&, const Box&) = default;
};

std::vector<Box> boxes(const RecordingCanvas& canvas)
{
    std::vector<Box> out;
    for (const auto& call : canvas.calls())
        if (call.kind == RecordingCanvas::Kind::FillRect && call.colour == kFill)
            out.push_back({call.x, call.w});
    return out;
}

std::vector<RecordingCanvas::DrawnText> unitTexts(const RecordingCanvas& canvas)
{
    std::vector<RecordingCanvas::DrawnText> out;
    for (const auto& t : canvas.texts())
        if (t.colour == kBlack)
            out.push_back(t);
    return out;
}

void PrintTo(const Box& b, std::ostream* os) { *os << "{x=" << b.x << " w=" << b.w << "}"; }

TEST(AnnotationModel, SortsUnitsAndFindsTheFirstEndingAtOrAfterASample)
{
    AnnotationRow row;
    for (auto [first, last] : {std::pair{50, 59}, {10, 19}, {30, 39}, {20, 29}})
        row.add(unit(first, last, {}));
    row.add(unit(0, 100, {})); // an overlapping frame round them all
    row.finish();
    ASSERT_EQ(row.size(), 5U);
    for (std::size_t i = 1; i < row.size(); ++i)
        EXPECT_LE(row.at(i - 1).first, row.at(i).first);
    // The long frame starts first and ends last: every window from 0 to 100 begins with it.
    EXPECT_EQ(row.firstEndingAtOrAfter(60), 0U);
    EXPECT_EQ(row.firstEndingAtOrAfter(101), row.size());

    AnnotationRow plain;
    for (int i = 0; i < 100; ++i)
        plain.add(unit(i * 10, i * 10 + 9, {}));
    plain.finish();
    EXPECT_EQ(plain.firstEndingAtOrAfter(0), 0U);
    EXPECT_EQ(plain.firstEndingAtOrAfter(9), 0U);
    EXPECT_EQ(plain.firstEndingAtOrAfter(10), 1U);
    EXPECT_EQ(plain.firstEndingAtOrAfter(995), 99U);
    EXPECT_EQ(plain.firstEndingAtOrAfter(1000), 100U);
}

TEST(AnnotationRows, TakeTheirHeightFromTheSignalRowsAndSitUnderThem)
{
    auto page = MakePlanePage(64, 4096);
    auto view = MakeView(*page, kBoxWidth, 400);
    const int without = view->rows.count;
    page->annotations = oneRow({unit(0, 9, QStringLiteral("A"))});
    LayoutPage(*page, *view);
    EXPECT_EQ(view->rows.count, without - 1);
    const VisibleRow& last = view->rows.rows[std::size_t(view->rows.count - 1)];
    EXPECT_EQ(AnnotationRowTop(*view, 0), last.lowY + 5);
    EXPECT_LE(AnnotationRowTop(*view, 0) + rowPitch, 400);
    EXPECT_EQ(page->rowScrollMax, RowScrollMax(*page, 400));
}

TEST(AnnotationRows, BoxesFollowTheZoomWithTheirTextInsideWhenItFits)
{
    auto page = MakePlanePage(2, 4096);
    // At ×1 sample n is at x = 15 + n; at ×4 at 15 + 4n.
    page->annotations = oneRow({unit(100, 119, QStringLiteral("0x48 'H'"), QStringLiteral("H")),
                                unit(200, 299, QStringLiteral("0x65 'e'"), QStringLiteral("e")),
                                unit(300, 300, QStringLiteral("x"))});
    struct Case {
        double zoom;
        std::vector<Box> boxes;
        std::vector<QString> texts;
    };
    // At ×1 the 20-sample unit is too narrow for its long text and takes its short one; the
    // one-sample unit is a box of one pixel with no text.
    const Case cases[] = {
        {1.0, {{115, 20}, {215, 100}, {315, 1}}, {QStringLiteral("H"), QStringLiteral("0x65 'e'")}},
        {4.0, {{415, 80}, {815, 1196 - 815}}, {QStringLiteral("0x48 'H'"), QStringLiteral("0x65 'e'")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        page->zoomFactor = page->previousZoomFactor = c.zoom;
        page->scrollPosition = 0;
        auto view = MakeView(*page, kBoxWidth);
        ASSERT_EQ(SampleX(*page, *view, 100), 15 + int(100 * c.zoom));
        RecordingCanvas canvas(ViewWidth(*view), 900);
        DrawAnnotationRows(*page, *view, canvas);
        // At ×4 the second unit runs past the right edge (V = 1196) and the third lies right of
        // the window: never drawn.
        const std::vector<Box>& want = c.boxes;
        EXPECT_EQ(boxes(canvas), want);
        const auto texts = unitTexts(canvas);
        ASSERT_EQ(texts.size(), c.texts.size());
        for (std::size_t i = 0; i < texts.size(); ++i) {
            EXPECT_EQ(texts[i].text, c.texts[i]);
            const Box& b = want[i];
            const int w = canvas.textWidth(texts[i].text);
            EXPECT_GE(texts[i].x, b.x);
            EXPECT_LE(texts[i].x + w, b.x + b.w);
        }
    }
}

TEST(AnnotationRows, AUnitAcrossTheWindowEdgesIsClippedToTheWindow)
{
    auto page = MakePlanePage(2, 65536);
    page->zoomFactor = page->previousZoomFactor = 8.0;
    auto view = MakeView(*page, kBoxWidth);
    ASSERT_TRUE(view->horizontalScrollEnabled);
    ScrollSampleToX(*page, *view, 10000, 100);
    const int at = SampleX(*page, *view, 10000);
    ASSERT_NEAR(at, 100, 8);
    // One unit begins 100 samples (800 pixels) left of the window; one runs past its right edge.
    page->annotations = oneRow({unit(9900, 10009, QStringLiteral("left")), unit(10100, 10400, QStringLiteral("right"))});
    RecordingCanvas canvas(ViewWidth(*view), 900);
    DrawAnnotationRows(*page, *view, canvas);
    const int v = ViewWidth(*view);
    const std::vector<Box> want{{0, at + 80}, {at + 800, v - (at + 800)}};
    EXPECT_EQ(boxes(canvas), want);
    // The edges drawn are those inside the window: the right end of the first box and the left
    // end of the second.
    const auto lines = canvas.segments();
    std::vector<int> edgeX;
    for (const auto& s : lines)
        edgeX.push_back(s.line.x1);
    EXPECT_EQ(edgeX, (std::vector<int>{at + 79, at + 800}));
    // Both texts are drawn inside what is shown of their boxes.
    for (const auto& t : unitTexts(canvas)) {
        EXPECT_GE(t.x, 0);
        EXPECT_LE(t.x + canvas.textWidth(t.text), v);
    }
}

TEST(AnnotationRows, UnitsNarrowerThanAPixelFillEachColumnOnce)
{
    auto page = MakePlanePage(2, 8192);
    page->zoomFactor = page->previousZoomFactor = 1.0 / 8.0; // 8 samples a pixel
    auto view = MakeView(*page, kBoxWidth);
    ASSERT_FALSE(view->horizontalScrollEnabled);
    // 4000 one-sample units, their colour changing every 8 units: every pixel column holds eight
    // of them, and the columns alternate in colour.
    constexpr Rgb kOther{0xFF, 0xE0, 0xA0};
    std::vector<Annotation> units;
    for (int i = 0; i < 4000; ++i) {
        units.push_back(unit(i, i, QStringLiteral("b")));
        if (i / 8 % 2)
            units.back().colour = kOther;
    }
    page->annotations = oneRow(std::move(units));
    RecordingCanvas canvas(ViewWidth(*view), 900);
    DrawAnnotationRows(*page, *view, canvas);
    std::vector<RecordingCanvas::Call> fills;
    for (const auto& call : canvas.calls())
        if (call.kind == RecordingCanvas::Kind::FillRect && !(call.colour == kWhite))
            fills.push_back(call);
    ASSERT_EQ(fills.size(), 500U);
    for (std::size_t i = 0; i < fills.size(); ++i) {
        EXPECT_EQ(fills[i].x, 15 + int(i));
        EXPECT_EQ(fills[i].w, 1);
        EXPECT_EQ(fills[i].colour, i % 2 ? kOther : kFill) << i;
    }
    EXPECT_TRUE(unitTexts(canvas).empty());

    // Touching boxes of one colour go out as one rectangle.
    std::vector<Annotation> same;
    for (int i = 0; i < 4000; ++i)
        same.push_back(unit(i, i, QStringLiteral("b")));
    page->annotations = oneRow(std::move(same));
    canvas.clear();
    DrawAnnotationRows(*page, *view, canvas);
    EXPECT_EQ(boxes(canvas), (std::vector<Box>{{15, 500}}));

    // The whole-data view of the same page: boxes left to right, never one over another.
    page->zoomFactor = kWholeDataZoomFactor;
    LayoutPage(*page, *view);
    canvas.clear();
    DrawAnnotationRows(*page, *view, canvas);
    const auto whole = boxes(canvas);
    ASSERT_FALSE(whole.empty());
    for (std::size_t i = 1; i < whole.size(); ++i)
        EXPECT_GE(whole[i].x, whole[i - 1].x + whole[i - 1].w);
}

TEST(AnnotationRows, ACompressedPageDrawsItsUnitsWhereItsSamplesAre)
{
    auto page = MakeRecordPage(4, {{0, 1000}, {1, 1000}, {0, 2000}});
    auto view = MakeView(*page, kBoxWidth);
    page->annotations = oneRow({unit(100, 399, QStringLiteral("high"))});
    RecordingCanvas canvas(ViewWidth(*view), 900);
    DrawAnnotationRows(*page, *view, canvas);
    const int x1 = SampleX(*page, *view, 100);
    const int x2 = SampleX(*page, *view, 400);
    ASSERT_LT(x2, ViewWidth(*view));
    ASSERT_LT(x1, x2);
    EXPECT_EQ(boxes(canvas), (std::vector<Box>{{x1, x2 - x1}}));
}

TEST(AnnotationRows, AClickFindsTheUnitAndShowingAUnitCentresItBetweenTheCursors)
{
    auto page = MakePlanePage(2, 65536);
    page->zoomFactor = page->previousZoomFactor = 4.0;
    auto view = MakeView(*page, kBoxWidth);
    page->annotations = oneRow({unit(10, 19, QStringLiteral("a")), unit(40, 59, QStringLiteral("b")),
                                unit(30000, 30099, QStringLiteral("far"))});
    const int y = AnnotationRowTop(*view, 0) + rowHeight / 2;
    struct Click {
        int x, y;
        std::optional<std::size_t> unit;
    };
    const Click clicks[] = {
        {15 + 4 * 10, y, 0}, {15 + 4 * 19 + 3, y, 0}, {15 + 4 * 20, y, std::nullopt},
        {15 + 4 * 50, y, 1}, {15 + 4 * 50, y - rowPitch, std::nullopt}, {15 + 4 * 50, y + rowPitch, std::nullopt},
    };
    for (const Click& c : clicks) {
        const auto hit = AnnotationAt(*page, *view, c.x, c.y);
        EXPECT_EQ(hit.has_value(), c.unit.has_value()) << c.x << "," << c.y;
        if (hit && c.unit) {
            EXPECT_EQ(hit->unit, *c.unit) << c.x;
        }
    }

    ShowAnnotation(*page, *view, page->annotations->rows[0].at(2));
    EXPECT_EQ(page->cursorA, 30000);
    EXPECT_EQ(page->cursorB, 30100);
    const int middle = SampleX(*page, *view, 30050);
    EXPECT_NEAR(middle, ViewWidth(*view) / 2, 40);
    const auto hit = AnnotationAt(*page, *view, middle, y);
    ASSERT_TRUE(hit.has_value());
    EXPECT_EQ(hit->unit, 2U);
}

TEST(AnnotationRows, RedrawOfThePageDrawsThemAfterTheTraces)
{
    auto page = MakePlanePage(2, 4096);
    auto view = MakeView(*page, kBoxWidth);
    page->annotations = oneRow({unit(100, 199, QStringLiteral("byte"))});
    LayoutPage(*page, *view);
    RecordingCanvas canvas(ViewWidth(*view), 900);
    RedrawPage(*page, *view, canvas, RedrawInputs{QStringLiteral("10nS"), true, nullptr});
    EXPECT_EQ(boxes(canvas), (std::vector<Box>{{115, 100}}));
    bool text = false;
    for (const auto& t : canvas.texts())
        text = text || t.text == QStringLiteral("byte");
    EXPECT_TRUE(text);
}

TEST(AnnotationRows, TheRowTitleStaysReadableOverTheBoxes)
{
    auto page = MakePlanePage(2, 4096);
    auto view = MakeView(*page, kBoxWidth);
    // A unit under the title's place (x 15 …) and one right of it.
    page->annotations = oneRow({unit(0, 299, QStringLiteral("under")), unit(600, 699, QStringLiteral("free"))});
    RecordingCanvas canvas(ViewWidth(*view), 900);
    DrawAnnotationRows(*page, *view, canvas);
    const auto& calls = canvas.calls();
    const auto title = std::find_if(calls.begin(), calls.end(), [](const RecordingCanvas::Call& c) {
        return c.kind == RecordingCanvas::Kind::Text && c.text == QStringLiteral("RX");
    });
    ASSERT_NE(title, calls.end());
    // Drawn after every box, on a plate of the background as wide as the title and its margins.
    const auto plate = title - 1;
    ASSERT_EQ(plate->kind, RecordingCanvas::Kind::FillRect);
    EXPECT_EQ(plate->colour, kWhite);
    EXPECT_EQ(plate->x, 0);
    EXPECT_EQ(plate->w, canvas.textWidth(QStringLiteral("RX")) + 4);
    EXPECT_EQ(plate->y, AnnotationRowTop(*view, 0) + 2);
    EXPECT_EQ(title->x, 2);
    for (auto c = title; c != calls.end(); ++c)
        EXPECT_NE(c->kind, RecordingCanvas::Kind::FillRect) << "nothing covers the title";
    // The boxes themselves are as before: the one under the title keeps its place.
    EXPECT_EQ(boxes(canvas), (std::vector<Box>{{15, 300}, {615, 100}}));
}

} // namespace
} // namespace seiran
