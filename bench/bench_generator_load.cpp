// Host time to prepare and send a generator pattern against the simulated instrument: a full
// 32768-cell pattern on the packed paths (two cells a word with 0xA2, four cells a word with
// 0xA6), and a 1024-cell pattern with one 0xA2 a cell and with 0xAB. Each figure includes the
// device command layer and the simulated instrument taking the frames, which a real load spends
// in USB exchanges instead; "prepare" alone is the cost of turning the bit planes into words.

#include "ManualClock.h"
#include "RecordingFrontEnd.h"
#include "SimulatedInstrument.h"
#include "core/AnalyzerState.h"
#include "generator/PatternLoad.h"
#include "setup/HardwareModes.h"
#include "setup/StartUp.h"

#include <benchmark/benchmark.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <array>
#include <memory>

namespace {

using namespace seiran;

constexpr int kPage = 4;

QString configurationFolder()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

struct Rig {
    Rig(int deviceType, const char* mode, int firmwareLevel, bool altTransfer)
        : state(clock, frontEnd, folder.path())
    {
        instrument = sim::makeSimulatedInstrument(deviceType, &clock);
        instrument->setRecording(false);
        instrument->setAltTransferMode(altTransfer);
        if (firmwareLevel > 0)
            instrument->setFirmwareLevel(firmwareLevel);
        state.commands.setUsbTransport(instrument.get());
        copy(startMode(deviceType));
        RunStartUp(state, {1});
        if (mode) {
            copy(QString::fromUtf8(mode));
            ChangeHardwareMode(state, QString::fromUtf8(mode));
        }
        PageState& p = state.pages[kPage];
        for (int c = 0; c < p.channelCount; ++c)
            for (int n = 0; n < p.dataCount; ++n)
                p.sampleBits.set(c, n, ((n * 7 + c * 3) / 5) % 2 != 0);
    }
    void copy(const QString& mode)
    {
        const QString file = configurationFileName(mode, instrument->deviceType());
        QFile::copy(QDir(configurationFolder()).filePath(file), folder.filePath(file));
    }

    ManualClock clock;
    RecordingFrontEnd frontEnd;
    QTemporaryDir folder;
    AnalyzerState state;
    std::unique_ptr<sim::SimInstrument> instrument;
};

void runLoad(benchmark::State& bench, Rig& rig)
{
    PageState& p = rig.state.pages[kPage];
    if (p.channelCount == 0) {
        bench.SkipWithError("no generator page");
        return;
    }
    const int cells = p.GenDataCount;
    for (auto _ : bench) {
        p.GenUploaded = false;
        LoadGeneratorPattern(rig.state, kPage);
        rig.state.log.clear();
    }
    bench.SetItemsProcessed(bench.iterations() * cells);
    bench.counters["us_per_1024_cells"] = benchmark::Counter(
        double(bench.iterations()) * cells / 1024.0, benchmark::Counter::kIsRate | benchmark::Counter::kInvert,
        benchmark::Counter::kIs1000);
}

void BM_Load32KPackedTwoCells(benchmark::State& bench)
{
    Rig rig(7, "信号発生 8ch 32Kbit", 1, false);
    runLoad(bench, rig);
}

void BM_Load32KPackedFourCells(benchmark::State& bench)
{
    Rig rig(7, "信号発生 8ch 32Kbit", 2, false);
    runLoad(bench, rig);
}

void BM_Load1KEntryACell(benchmark::State& bench)
{
    Rig rig(11, nullptr, -1, false);
    runLoad(bench, rig);
}

void BM_Load1KSixteenEntries(benchmark::State& bench)
{
    Rig rig(11, nullptr, -1, true);
    runLoad(bench, rig);
}

// Turning 32768 cells of 8 channels into packed words, without sending them.
void BM_Prepare32KFourCells(benchmark::State& bench)
{
    PageState page;
    page.channelCount = 8;
    for (int c = 0; c < 8; ++c)
        for (int n = 0; n < 32768; ++n)
            page.sampleBits.set(c, n, ((n * 7 + c * 3) / 5) % 2 != 0);
    std::array<std::uint32_t, 1024> cells{};
    std::array<std::uint32_t, 256> words{};
    for (auto _ : bench) {
        for (int block = 0; block < 32; ++block) {
            GatherCellWords(page, block * 1024, cells);
            PackCellWords(cells, 8, 4, words);
            benchmark::DoNotOptimize(words);
        }
    }
    bench.SetItemsProcessed(bench.iterations() * 32768);
}

} // namespace

BENCHMARK(BM_Load32KPackedTwoCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load32KPackedFourCells)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Load1KEntryACell)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Load1KSixteenEntries)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Prepare32KFourCells)->Unit(benchmark::kMicrosecond);

BENCHMARK_MAIN();
