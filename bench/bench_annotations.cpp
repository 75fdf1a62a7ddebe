// Annotation rows and the sigrok engine on a full bit-plane page of 262144 samples at 10 ns.
//
// Redraw: the annotation rows alone (as a redraw of the page draws them after the traces) into a
// 1200 × 900 offscreen image, with 10 000 units of a decoded UART on the page (one row of bytes,
// one of the bits under them at ten a byte, 110 000 units in all): at ×1 in the middle of the
// capture, at ×1/8 and at "全データ", where every unit is narrower than a pixel. The target is a
// small part of a 60 Hz frame: under 2 ms.
//
// Decode: sigrok's UART decoder over the same page (1 Mbaud, 100 samples a bit), samples a
// second (wall time: the library decodes on threads of its own). `bench_annotations --write-samples FILE` writes those samples as sigrok-cli's binary
// input (one byte a sample, the UART on bit 0) for bench/sigrok_decode_compare.sh and ends.

#include "QtImageCanvas.h"
#include "annotation/AnnotationRows.h"
#include "annotation/Annotations.h"
#include "render/RowLayout.h"
#include "render/WaveMapping.h"
#include "sigrok/SigrokDecoders.h"
#include "view/PageState.h"

#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

using namespace seiran;

constexpr int kWidth = 1200;
constexpr int kHeight = 900;
constexpr int kSamples = 262144;
constexpr int kBitSamples = 100; // 1 Mbaud at 10 ns
constexpr int kUnits = 10000;

// A UART on channel 0 sending 0x00 … 0xFF over and over, 8N1 with one idle bit between frames.
PageState& uartPage()
{
    static std::unique_ptr<PageState> page;
    if (page)
        return *page;
    page = std::make_unique<PageState>();
    page->channelCount = 8;
    page->rowCount = 8;
    for (int r = 0; r < kMaxRows; ++r) {
        page->rowChannelCount[std::size_t(r)] = r < 8 ? 1 : 0;
        page->rowRadix[std::size_t(r)] = r < 8 ? QStringLiteral("HEX") : QString();
    }
    page->dataCount = kSamples;
    page->hasData = true;
    page->runModeText = QStringLiteral("シングル");
    auto words = page->sampleBits.words(0);
    int byte = 0;
    for (int n = 0; n < kSamples;) {
        const int frame[11] = {1, 0, byte & 1, byte >> 1 & 1, byte >> 2 & 1, byte >> 3 & 1,
                               byte >> 4 & 1, byte >> 5 & 1, byte >> 6 & 1, byte >> 7 & 1, 1};
        for (int bit : frame) {
            for (int k = 0; k < kBitSamples && n < kSamples; ++k, ++n)
                if (bit)
                    words[std::size_t(n) / 64] |= std::uint64_t(1) << (unsigned(n) & 63U);
        }
        byte = (byte + 1) & 0xFF;
    }
    return *page;
}

// 10 000 bytes spread over the page, with their bits under them.
std::shared_ptr<AnnotationSet> units()
{
    auto set = std::make_shared<AnnotationSet>();
    set->rows.resize(2);
    set->rows[0].title = QStringLiteral("uart: RX");
    set->rows[1].title = QStringLiteral("uart: RX bits");
    const double step = double(kSamples) / kUnits;
    for (int i = 0; i < kUnits; ++i) {
        const auto first = std::int64_t(i * step);
        const auto last = std::int64_t((i + 1) * step) - 2;
        Annotation a;
        a.first = first;
        a.last = last;
        a.text = QStringLiteral("%1").arg(i & 0xFF, 2, 16, QLatin1Char('0')).toUpper();
        a.colour = AnnotationColour(0);
        set->rows[0].add(a);
        for (int b = 0; b < 10; ++b) {
            Annotation bit;
            bit.first = first + (last - first + 1) * b / 10;
            bit.last = first + (last - first + 1) * (b + 1) / 10 - 1;
            bit.text = QString::number(b & 1);
            bit.colour = AnnotationColour(12);
            set->rows[1].add(bit);
        }
    }
    set->finish();
    return set;
}

void redraw(benchmark::State& state, double zoom)
{
    static const auto set = units();
    PageState p = PageState();
    PageState& src = uartPage();
    p.channelCount = src.channelCount;
    p.rowCount = src.rowCount;
    p.rowChannelCount = src.rowChannelCount;
    p.rowRadix = src.rowRadix;
    p.dataCount = src.dataCount;
    p.hasData = true;
    p.annotations = set;
    p.zoomFactor = p.previousZoomFactor = zoom;
    PageView view;
    view.waveBoxWidth = kWidth;
    view.waveBoxHeight = kHeight;
    LayoutPage(p, view);
    p.scrollPosition = p.scrollMax / 2;
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(Qt::white);
    for (auto _ : state) {
        QtImageCanvas canvas(image);
        DrawAnnotationRows(p, view, canvas);
    }
    benchmark::DoNotOptimize(image.constBits());
    state.counters["units"] = double(set->rows[0].size() + set->rows[1].size());
}

void BM_AnnotationRows_x1(benchmark::State& state) { redraw(state, 1.0); }
void BM_AnnotationRows_x1_8(benchmark::State& state) { redraw(state, 1.0 / 8.0); }
void BM_AnnotationRows_WholeData(benchmark::State& state) { redraw(state, kWholeDataZoomFactor); }
BENCHMARK(BM_AnnotationRows_x1)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnnotationRows_x1_8)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_AnnotationRows_WholeData)->Unit(benchmark::kMicrosecond);

void BM_SigrokUart(benchmark::State& state)
{
    const PageState& p = uartPage();
    QString error;
    if (!sigrok::LoadDecoders(&error)) { // loading the Python decoders is not part of a decode
        state.SkipWithError(error.toUtf8().constData());
        return;
    }
    const auto stack = sigrok::ParseStack(QStringLiteral("uart:rx=CH0:baudrate=1000000"), &error);
    std::size_t units = 0;
    for (auto _ : state) {
        const auto outcome = sigrok::DecodePage(p, 10.0, {*stack});
        if (!outcome.ok) {
            state.SkipWithError(outcome.error.toUtf8().constData());
            return;
        }
        units = 0;
        for (const AnnotationRow& r : outcome.annotations->rows)
            units += r.size();
    }
    state.SetItemsProcessed(std::int64_t(state.iterations()) * kSamples);
    state.counters["annotations"] = double(units);
}
BENCHMARK(BM_SigrokUart)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--write-samples") == 0) {
        const PageState& p = uartPage();
        std::FILE* out = std::fopen(argv[2], "wb");
        if (!out)
            return 1;
        for (int n = 0; n < kSamples; ++n)
            std::fputc(p.sampleBits.level(0, n) ? 1 : 0, out);
        return std::fclose(out) == 0 ? 0 : 1;
    }
    QGuiApplication app(argc, argv); // fonts for the canvas
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
