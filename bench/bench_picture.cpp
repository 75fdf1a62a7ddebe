// The waveform picture of a whole bit-plane capture (16 channels × 262144 samples, a different
// toggle rate per channel) written as an enhanced metafile: samples per second and the size of
// the file. The rows are walked change by change on the packed planes.

#include "output/EmfCanvas.h"
#include "output/WavePicture.h"
#include "render/PageView.h"
#include "view/PageState.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using namespace seiran;

std::unique_ptr<PageState> capture(int channels, int samples)
{
    auto page = std::make_unique<PageState>();
    page->channelCount = channels;
    page->dataCount = samples;
    page->rowCount = channels;
    page->hasData = true;
    for (int c = 0; c < channels; ++c) {
        page->rowChannelCount[std::size_t(c)] = 1;
        page->signalName[std::size_t(c)] = QStringLiteral("CH%1").arg(c);
        auto words = page->sampleBits.words(c);
        // Channel c toggles every 2^(c % 12) samples.
        const int period = 1 << (c % 12);
        for (int n = 0; n < samples; ++n)
            if ((n / period) % 2 == 1)
                words[std::size_t(n) / 64] |= std::uint64_t(1) << unsigned(n % 64);
    }
    return page;
}

void BM_PlanePictureEmf(benchmark::State& state)
{
    const int samples = int(state.range(0));
    auto page = capture(16, samples);
    PageView view;
    PictureTexts texts;
    texts.intervalText = QStringLiteral("10nS");
    PictureRequest request;
    request.kind = CopyPageKind::BitPlanes;
    request.range = {1, samples, {}};
    request.sizes = {0.3, 7, 4, {}};
    const PictureGeometry g = ComputePictureGeometry(*page, request);
    qsizetype bytes = 0;
    for (auto _ : state) {
        EmfCanvas canvas(g.width, g.height);
        DrawWavePicture(*page, view, texts, request, canvas);
        bytes = canvas.finish().size();
        benchmark::DoNotOptimize(bytes);
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(samples) * 16);
    state.counters["emf_bytes"] = double(bytes);
}
BENCHMARK(BM_PlanePictureEmf)->Arg(4096)->Arg(262144)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
