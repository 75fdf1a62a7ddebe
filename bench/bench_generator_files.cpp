// Saving and opening generator data files of a large generator page: 8 channels × 32768 cells, one
// line of 16 characters a cell. Each run writes or reads one whole file in a temporary folder.

#include "ManualClock.h"
#include "NullFrontEnd.h"
#include "core/AnalyzerState.h"
#include "files/DataFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace seiran;

// Builds one generator page (page 4, bound to module 12, 8 channels of 32768 cells), fills its bit
// planes with a multiplicative hash pattern, and times saving it to a file in a temporary folder
// and opening that file again. The open benchmark saves once first. Each run then spoils the last
// word of the last channel outside the timed part, and checks that the open restores it.
constexpr int kPage = 4;
constexpr int kCells = 32768;
constexpr int kChannels = 8;

struct Bench {
    ManualClock clock;
    NullFrontEnd frontEnd;
    QTemporaryDir folder;
    AnalyzerState state{clock, frontEnd, QStringLiteral(".")};
    // Members are built in declaration order, so folder already exists when its path is taken
    // here.
    QString file = QDir(folder.path()).filePath(QStringLiteral("large.gen"));

    Bench()
    {
        ModuleInfo& m = state.instrument.modules[12];
        m.function = ModuleFunction::Generator;
        state.instrument.clockPeriods.generator = 10;
        PageState& p = state.pages[kPage];
        p.PageModule = 12;
        p.channelCount = kChannels;
        p.dataCount = kCells;
        p.GenDataCount = kCells;
        p.intervalIndex = 3;
        p.zoomFactor = 1.0;
        p.runModeText = QStringLiteral("1回");
        for (int c = 0; c < kChannels; ++c) {
            auto words = p.sampleBits.words(c);
            for (int w = 0; w < kCells / 64; ++w)
                words[std::size_t(w)] = std::uint64_t(w + 1) * 0x9E3779B97F4A7C15ULL >> (c % 7);
        }
    }
};

void SaveGenerator(benchmark::State& s)
{
    Bench b;
    for (auto _ : s)
        benchmark::DoNotOptimize(SaveDataFile(b.state, kPage, b.file));
    s.counters["file_bytes"] = double(QFileInfo(b.file).size());
    s.SetItemsProcessed(s.iterations() * kCells);
}

void OpenGenerator(benchmark::State& s)
{
    Bench b;
    SaveDataFile(b.state, kPage, b.file);
    PageState& p = b.state.pages[kPage];
    // Word 511 covers cells 32704 to 32767, the last that the file must hold.
    const std::uint64_t saved = p.sampleBits.words(kChannels - 1)[kCells / 64 - 1];
    for (auto _ : s) {
        s.PauseTiming();
        // ~saved differs from saved whatever its value, so an open that does not rewrite the word
        // fails the check.
        p.sampleBits.words(kChannels - 1)[kCells / 64 - 1] = ~saved; // the open must bring it back
        s.ResumeTiming();
        const OpenResult r = OpenDataFile(b.state, kPage, b.file);
        if (!r.loaded || p.sampleBits.words(kChannels - 1)[kCells / 64 - 1] != saved)
            s.SkipWithError("the file was not read back whole");
        // Cleared every run so the log does not grow over the iterations.
        b.state.log.clear();
    }
    s.counters["file_bytes"] = double(QFileInfo(b.file).size());
    s.SetItemsProcessed(s.iterations() * kCells);
}

} // namespace

BENCHMARK(SaveGenerator)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenGenerator)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
