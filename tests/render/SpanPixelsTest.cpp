// The screen canvas writes straight lines into the image itself (ImageSpans); every pixel must be
// the one the painter would have set. Pages of every kind are drawn both ways and compared.

#include "QtImageCanvas.h"
#include "RenderFixtures.h"

#include "cursor/CursorOverlay.h"
#include "render/WaveMapping.h"
#include "render/WaveRender.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

#include <functional>
#include <random>

namespace seiran {
namespace {

using namespace test;

// The fixture makes sure a QGuiApplication exists before any test paints, since QPainter needs one
// to draw text.
class SpanPixels : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // argc and argv are static because Qt requires them to stay valid for as long as the
        // application object lives.
        static int argc = 1;
        static char name[] = "render_span_tests";
        static char* argv[] = {name, nullptr};
        // Only one application object may exist per process, so one already made elsewhere is
        // reused; s_app is never deleted and lives until the process ends.
        if (!QGuiApplication::instance())
            s_app = new QGuiApplication(argc, argv);
    }
    static QGuiApplication* s_app;
};
QGuiApplication* SpanPixels::s_app = nullptr;

// The first pixel where the images differ, as "x,y", or empty.
QString firstDifference(const QImage& a, const QImage& b)
{
    // A size mismatch is reported at once, without scanning pixels.
    if (a.size() != b.size())
        return QStringLiteral("size");
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return QStringLiteral("%1,%2: %3 vs %4").arg(x).arg(y).arg(a.pixel(x, y), 0, 16).arg(b.pixel(x, y), 0, 16);
    return {};
}

int inkPixels(const QImage& image)
{
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            n += image.pixel(x, y) != 0xFFFFFFFFU ? 1 : 0;
    return n;
}

// Alternating low and high runs, starting low; with p = 1 / meanRun the geometric draw has mean
// meanRun − 1, so runs average meanRun samples (40 gives p = 0.025).
void randomLevels(PageState& page, int channel, int samples, unsigned seed, int meanRun)
{
    std::mt19937 rng(seed);
    std::geometric_distribution<int> run(1.0 / meanRun);
    bool level = false;
    for (int n = 0; n < samples;) {
        const int len = 1 + run(rng);
        if (level)
            SetHigh(page, channel, n, std::min(n + len, samples));
        level = !level;
        n += len;
    }
}

std::vector<Record> randomRecords(int count, int channels, unsigned seed, int maxRun)
{
    std::mt19937 rng(seed);
    std::vector<Record> records;
    for (int i = 0; i < count; ++i)
        records.push_back({std::uint64_t(rng()) & ((std::uint64_t(1) << channels) - 1), 1 + int(rng() % unsigned(maxRun))});
    return records;
}

struct Case {
    const char* name;
    std::function<std::unique_ptr<PageState>()> make;
    // Record pages pass 0 here and keep the zoom they were built with.
    double zoom;      // bit-plane pages; 0 keeps the page's
    // Passed as the second field of the redraw inputs.
    bool heavy;
    // Installs the cursor-line hook so the overlay is drawn on both canvases.
    bool cursors;
};

TEST_F(SpanPixels, EveryPageKindDrawsTheSamePixelsAsThePainter)
{
    const auto planes = [](int channels, int samples, int meanRun) {
        auto page = MakePlanePage(channels, samples);
        for (int c = 0; c < channels; ++c)
            randomLevels(*page, c, samples, unsigned(c + 1), meanRun + c);
        return page;
    };
    const Case cases[] = {
        {"wires, whole data", [&] { return planes(24, 262144, 40); }, kWholeDataZoomFactor, true, false},
        {"wires, x1", [&] { return planes(24, 32768, 6); }, 1.0, true, false},
        {"wires, one in 64", [&] { return planes(24, 65536, 30); }, 1.0 / 64, false, false},
        {"wires, x4 with cursors", [&] { return planes(8, 8192, 9); }, 4.0, true, true},
        {"buses", [&] {
             auto page = planes(20, 16384, 20);
             MakeBusRow(*page, 0, 8, QStringLiteral("HEX"));
             MakeBusRow(*page, 1, 4, QStringLiteral("DEC"));
             return page;
         }, 1.0 / 4, false, true},
        {"compare marks", [&] {
             auto page = planes(6, 32768, 25);
             page->runModeText = QStringLiteral("波形比較");
             for (int c = 0; c < 6; c += 2)
                 for (int n = 1000 * (c + 1); n < 1000 * (c + 1) + 2500; ++n)
                     page->compareErrorBits.set(c, n, true);
             return page;
         }, 1.0 / 8, true, false},
        {"records", [] { return MakeRecordPage(12, randomRecords(3000, 12, 7, 40)); }, 0, true, true},
        {"records with a bus", [] {
             auto page = MakeRecordPage(12, randomRecords(2000, 12, 8, 60));
             MakeBusRow(*page, 2, 6, QStringLiteral("HEX"));
             return page;
         }, 0, false, false},
        {"analog rows", [] {
             auto page = MakeRecordPage(16, randomRecords(1500, 16, 9, 30));
             MakeBusRow(*page, 0, 8, QStringLiteral("Analog1"));
             MakeBusRow(*page, 1, 8, QStringLiteral("Analog2"));
             return page;
         }, 0, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage painted(900, 600, QImage::Format_RGB32);
        QImage spans(900, 600, QImage::Format_RGB32);
        // Each image gets a fresh page from the same seeded make, so the two drawings differ only
        // in the canvas route.
        for (QImage* image : {&painted, &spans}) {
            auto page = c.make();
            if (c.zoom != 0) {
                page->zoomFactor = c.zoom;
                page->previousZoomFactor = c.zoom;
            }
            auto view = MakeView(*page, 900, 600);
            // Whole-data zoom has no horizontal scroll; other bit-plane zooms start a third of the
            // way in, so drawing begins mid-data.
            if (c.zoom != 0 && c.zoom != kWholeDataZoomFactor)
                page->scrollPosition = page->scrollMax / 3;
            // Cursors at a fifth and a quarter of the data.
            page->cursorA = page->dataCount / 5;
            page->cursorB = page->dataCount / 4;
            CursorOverlay overlay = InitialCursorOverlay();
            RedrawHooks hooks;
            if (c.cursors) {
                hooks.drawCursorLines = [&](Canvas& canvas) {
                    PlaceCursorLines(*page, *view, overlay);
                    drawCursorOverlay(canvas, overlay);
                };
            }
            // Pixels the redraw never touches stay green in both images, so they differ only where
            // the routes disagree.
            image->fill(Qt::green); // every pixel the redraw leaves alone shows
            QtImageCanvas canvas(*image, image == &painted ? QtImageCanvas::Route::Painter : QtImageCanvas::Route::Spans);
            RedrawPage(*page, *view, canvas, {QStringLiteral("10nS"), c.heavy, nullptr}, hooks);
        }
        EXPECT_GT(inkPixels(painted), 2000); // the page really drew rows
        EXPECT_EQ(firstDifference(painted, spans), QString());
    }
}

// Straight lines of every direction, length and pen the spans take, partly outside the image,
// beside the painter's pixels for the same lines.
TEST_F(SpanPixels, StraightLinesMatchThePainterInEveryDirectionAndAtTheEdges)
{
    std::mt19937 rng(3);
    // Coordinates from −20 to 80 against a 64 × 48 image, so many lines start or end outside it.
    std::uniform_int_distribution<int> coord(-20, 80);
    std::vector<LineSegment> lines;
    for (int i = 0; i < 400; ++i) {
        const int x = coord(rng);
        const int y = coord(rng);
        // len runs from −20 to 30.
        const int len = coord(rng) / 2 - 10; // negative: drawn backwards; 0: a point
        lines.push_back(i % 2 ? LineSegment{x, y, x + len, y} : LineSegment{x, y, x, y + len});
    }
    lines.push_back({5, 5, 40, 30}); // slanted: left to the painter
    // Three pens: widths 1, 2 and 0.
    for (const Pen& pen : {Pen{kBlack, 1, false}, Pen{kErrorRed, 2, false}, Pen{kLabelBlue, 0, false}}) {
        SCOPED_TRACE(pen.width);
        QImage painted(64, 48, QImage::Format_RGB32);
        QImage spans(64, 48, QImage::Format_RGB32);
        for (QImage* image : {&painted, &spans}) {
            image->fill(Qt::white);
            QtImageCanvas canvas(*image, image == &painted ? QtImageCanvas::Route::Painter : QtImageCanvas::Route::Spans);
            canvas.setPen(pen);
            // Batches of 50; the min trims the last: 401 lines give eight full batches and one of
            // a single line.
            for (std::size_t i = 0; i < lines.size(); i += 50)
                canvas.drawLines(std::span(lines).subspan(i, std::min<std::size_t>(50, lines.size() - i)));
            // A line on the last column and a line of zero length, drawn through the single-line
            // call.
            canvas.drawLine(63, 0, 63, 47);
            canvas.drawLine(10, 10, 10, 10);
        }
        EXPECT_GT(inkPixels(painted), 500);
        EXPECT_EQ(firstDifference(painted, spans), QString());
    }
}

} // namespace
} // namespace seiran
