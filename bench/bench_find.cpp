// Find and next on a full analyzer page: 64 channels × 262144 samples in bit planes.
//
// ValueAtEnd: a value search over the whole range 63-0 whose only hit is the last sample. In the
// Counter page the channels count the sample index (most words are rejected after a few
// channels); in the OneChannelOff page every sample but the last differs from the value only on
// channel 63, so every word of every channel is read: the worst case.
// ValueBackwardToStart: the value search from cursor B backwards over the whole page.
// Next10000: OK and then NEXT through 10000 hits of A5 on channels 7-0, on bit planes and on a
// compressed page of 20000 records; NEXT resumes after each hit's run.

#include "NullFrontEnd.h"
#include "ManualClock.h"
#include "core/AnalyzerState.h"
#include "find/Find.h"
#include "render/RowLayout.h"

#include <benchmark/benchmark.h>

namespace {

using namespace seiran;

constexpr int kSamples = kMaxSamples;
constexpr int kChannels = 64;
constexpr int kHits = 10000;

struct Bench {
    ManualClock clock;
    NullFrontEnd frontEnd;
    AnalyzerState state{clock, frontEnd, QStringLiteral(".")};

    explicit Bench(bool compressed)
    {
        PageState& p = state.pages[0];
        p.channelCount = kChannels;
        p.rowCount = kChannels;
        for (int r = 0; r < kMaxRows; ++r) {
            p.rowChannelCount[std::size_t(r)] = 1;
            p.rowRadix[std::size_t(r)] = QStringLiteral("HEX");
        }
        p.dataCount = kSamples;
        p.hasData = true;
        p.compressed = compressed;
        p.measureTimeText = QStringLiteral("2.62144mS");
        p.runModeText = QStringLiteral("シングル");
        p.zoomFactor = 1.0;
        p.zoomCode = 256;
        state.pageViews[0].waveBoxWidth = 1204;
        state.pageViews[0].waveBoxHeight = 900;
        if (!compressed)
            p.sampleBits.allocate();
        LayoutPage(p, state.pageViews[0]);
    }
    PageState& page() { return state.pages[0]; }
};

FindSettings valueSearch(const QString& range, const QString& value)
{
    FindSettings s;
    s.FindKind = SearchKind::Value;
    s.FindChannelText = range;
    s.FindValueText = value;
    s.FindAfterText = QStringLiteral("-1");
    return s;
}

void BM_ValueAtEnd_Counter(benchmark::State& st)
{
    Bench b(false);
    for (int c = 0; c < 18; ++c) {
        auto words = b.page().sampleBits.words(c);
        for (int n = 0; n < kSamples; ++n)
            if ((n >> c) & 1)
                words[std::size_t(n / 64)] |= std::uint64_t(1) << (n % 64);
    }
    const FindSettings search = valueSearch(QStringLiteral("63-0"), QStringLiteral("3FFFF"));
    for (auto _ : st) {
        const FindResult r = FindOk(b.state, 0, search);
        if (!r.hit || r.sample != kSamples - 1)
            st.SkipWithError("wrong hit");
        benchmark::DoNotOptimize(r);
    }
    st.SetItemsProcessed(st.iterations() * std::int64_t(kSamples));
}
BENCHMARK(BM_ValueAtEnd_Counter)->Unit(benchmark::kMicrosecond);

void BM_ValueAtEnd_OneChannelOff(benchmark::State& st)
{
    Bench b(false);
    auto words = b.page().sampleBits.words(63);
    for (auto& w : words)
        w = ~std::uint64_t(0);
    words[kWordsPerChannel - 1] &= ~(std::uint64_t(1) << 63);
    const FindSettings search = valueSearch(QStringLiteral("63-0"), QStringLiteral("0"));
    for (auto _ : st) {
        const FindResult r = FindOk(b.state, 0, search);
        if (!r.hit || r.sample != kSamples - 1)
            st.SkipWithError("wrong hit");
        benchmark::DoNotOptimize(r);
    }
    st.SetItemsProcessed(st.iterations() * std::int64_t(kSamples));
}
BENCHMARK(BM_ValueAtEnd_OneChannelOff)->Unit(benchmark::kMicrosecond);

// The same page searched backwards from cursor B on the last sample: the only run of the value
// starts at sample 0, so every word of every channel is read on the way back.
void BM_ValueBackwardToStart_OneChannelOff(benchmark::State& st)
{
    Bench b(false);
    auto words = b.page().sampleBits.words(63);
    for (auto& w : words)
        w = ~std::uint64_t(0);
    words[0] &= ~std::uint64_t(1);
    FindSettings search = valueSearch(QStringLiteral("63-0"), QStringLiteral("0"));
    FindOk(b.state, 0, search);
    for (auto _ : st) {
        b.page().cursorB = kSamples - 1;
        const FindResult r = FindValueFromCursor(b.state, 0, SearchDirection::Backward);
        if (!r.hit || r.sample != 0)
            st.SkipWithError("wrong hit");
        benchmark::DoNotOptimize(r);
    }
    st.SetItemsProcessed(st.iterations() * std::int64_t(kSamples));
}
BENCHMARK(BM_ValueBackwardToStart_OneChannelOff)->Unit(benchmark::kMicrosecond);

// A5 on channels 7-0 for 4 samples every 26 samples: 10000 runs in 260000 samples.
void BM_Next10000_BitPlanes(benchmark::State& st)
{
    Bench b(false);
    for (int h = 0; h < kHits; ++h)
        for (int k = 0; k < 4; ++k)
            for (int c : {0, 2, 5, 7})
                b.page().sampleBits.set(c, h * 26 + 10 + k, true);
    const FindSettings search = valueSearch(QStringLiteral("7-0"), QStringLiteral("A5"));
    for (auto _ : st) {
        int hits = FindOk(b.state, 0, search).hit ? 1 : 0;
        while (FindNext(b.state, 0).hit)
            ++hits;
        if (hits != kHits)
            st.SkipWithError("wrong hit count");
    }
    st.SetItemsProcessed(st.iterations() * kHits);
}
BENCHMARK(BM_Next10000_BitPlanes)->Unit(benchmark::kMicrosecond);

void BM_Next10000_Records(benchmark::State& st)
{
    Bench b(true);
    PageState& p = b.page();
    p.displayList.allocate();
    std::int32_t start = 0;
    for (int i = 0; i < 2 * kHits; ++i) {
        p.displayList.set(i, i % 2 == 1 ? 0xA5 : 0x100, 26, start);
        start += 26;
    }
    p.displayList.setEnd(2 * kHits, start);
    p.recCount = 2 * kHits;
    p.sampleCount = start;
    p.recTriggerSample = 0;
    const FindSettings search = valueSearch(QStringLiteral("7-0"), QStringLiteral("A5"));
    for (auto _ : st) {
        int hits = FindOk(b.state, 0, search).hit ? 1 : 0;
        while (FindNext(b.state, 0).hit)
            ++hits;
        if (hits != kHits)
            st.SkipWithError("wrong hit count");
    }
    st.SetItemsProcessed(st.iterations() * kHits);
}
BENCHMARK(BM_Next10000_Records)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
