// Saving and opening analyzer data files of full size: a 32-channel bit-plane page of 262144
// samples ("(Ver 5.0)", one line a sample, opened again on its page; the same samples as the
// 32-character lines of "(Ver 4.4)"), a 32-channel compressed page of 262144 records
// ("(Ver 5.4)"), and that record file opened onto a bit-plane page, where it is expanded into
// samples. Each run writes or reads one whole file in a temporary folder; the counters give the
// file size.

#include "NullFrontEnd.h"
#include "ManualClock.h"
#include "core/AnalyzerState.h"
#include "files/AnalyzerFile.h"
#include "files/DataFile.h"
#include "files/VcdWriter.h"
#include "view/PageLists.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

using namespace seiran;

constexpr int kSamples = 262144;
constexpr int kChannels = 32;

struct Bench {
    ManualClock clock;
    NullFrontEnd frontEnd;
    QTemporaryDir folder;
    AnalyzerState state{clock, frontEnd, QStringLiteral(".")};

    explicit Bench(bool compressed)
    {
        ModuleInfo& m = state.instrument.modules[8];
        m.function = ModuleFunction::Analyzer;
        m.ModuleCompressed = compressed;
        PageState& p = state.pages[0];
        p.PageModule = 8;
        p.compressed = compressed;
        p.channelCount = kChannels;
        p.dataCount = kSamples;
        p.rowCount = kChannels;
        for (int r = 0; r < kChannels; ++r) {
            p.signalName[std::size_t(r)] = QStringLiteral("CH%1").arg(r);
            p.rowChannelCount[std::size_t(r)] = 1;
            p.rowRadix[std::size_t(r)] = QStringLiteral("HEX");
        }
        p.runModeText = QStringLiteral("シングル");
        p.analogMvPerDigitText.fill(QStringLiteral("1"));
        p.analogMinimumText.fill(QStringLiteral("0"));
        p.hasData = true;
        // A counter pattern: every sample differs from the one before.
        if (compressed) {
            for (int i = 0; i < kSamples; ++i)
                p.measuredList.set(i, std::uint32_t(i * 2654435761U), 1 + i % 5, i * 3);
            p.measuredList.setEnd(kSamples, kSamples * 3);
            p.measRecCount = kSamples;
            p.measSampleCount = kSamples * 3;
        } else {
            for (int c = 0; c < kChannels; ++c) {
                auto words = p.sampleBits.words(c);
                for (int w = 0; w < kSamples / 64; ++w)
                    words[std::size_t(w)] = std::uint64_t(w + 1) * 0x9E3779B97F4A7C15ULL >> (c % 7);
            }
        }
    }
    QString path(const char* name) const { return QDir(folder.path()).filePath(QString::fromLatin1(name)); }
};

void reportSize(benchmark::State& s, const QString& file)
{
    s.counters["file_bytes"] = double(QFileInfo(file).size());
}

// compressed: the record file of a compressed page, else the sample file of a bit-plane page.
void Save(benchmark::State& s, bool compressed)
{
    Bench b(compressed);
    const QString file = b.path(compressed ? "records.ana" : "planes.ana");
    for (auto _ : s)
        benchmark::DoNotOptimize(SaveDataFile(b.state, 0, file));
    reportSize(s, file);
    s.SetItemsProcessed(s.iterations() * kSamples);
}

// The sample file opened again on its bit-plane page.
void OpenVersion50(benchmark::State& s)
{
    Bench b(false);
    const QString file = b.path("planes.ana");
    SaveDataFile(b.state, 0, file);
    auto lastWord = [&b] { return b.state.pages[0].sampleBits.words(kChannels - 1).back(); };
    const std::uint64_t saved = lastWord();
    for (auto _ : s) {
        s.PauseTiming();
        b.state.pages[0].sampleBits.words(kChannels - 1).back() = 0; // the open must bring it back
        s.ResumeTiming();
        const bool ok = OpenDataFile(b.state, 0, file).loaded;
        if (!ok || lastWord() != saved)
            s.SkipWithError("the file was not read whole");
        b.state.log.clear();
    }
    reportSize(s, file);
    s.SetItemsProcessed(s.iterations() * kSamples);
}

// The same capture as a "(Ver 4.4)" file, 32 characters "1"/"0" a sample: every sample line is
// checked before the first value is stored, then read.
void OpenVersion44(benchmark::State& s)
{
    Bench b(false);
    const QString file = b.path("planes.ana");
    SaveDataFile(b.state, 0, file);
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly)) {
        s.SkipWithError("the saved file cannot be read");
        return;
    }
    QList<QByteArray> lines = in.readAll().split('\n');
    lines[1] = QByteArrayLiteral("(Ver 4.4)\r");
    constexpr int kFirstSample = 214;
    for (int j = 0; j < kSamples; ++j) {
        QByteArray& line = lines[kFirstSample + j];
        const std::uint32_t v = line.left(8).toUInt(nullptr, 16);
        QByteArray levels(32, '0');
        for (int c = 0; c < 32; ++c)
            if ((v >> unsigned(c)) & 1U)
                levels[c] = '1';
        line = levels + '\r';
    }
    const QByteArray bytes = lines.join('\n');
    auto lastWord = [&b] { return b.state.pages[0].sampleBits.words(kChannels - 1).back(); };
    const std::uint64_t saved = lastWord();
    for (auto _ : s) {
        s.PauseTiming();
        b.state.pages[0].sampleBits.words(kChannels - 1).back() = 0;
        s.ResumeTiming();
        const bool ok = OpenDataFileBytes(b.state, 0, bytes, file).loaded;
        if (!ok || lastWord() != saved)
            s.SkipWithError("the file was not read whole");
        b.state.log.clear();
    }
    s.counters["file_bytes"] = double(bytes.size());
    s.SetItemsProcessed(s.iterations() * kSamples);
}

// compressedTarget: the record file opened on a compressed page, else on a bit-plane page.
void OpenVersion54(benchmark::State& s, bool compressedTarget)
{
    Bench b(true);
    const QString file = b.path("records.ana");
    SaveDataFile(b.state, 0, file);
    if (!compressedTarget) {
        b.state.instrument.modules[8].ModuleCompressed = false;
        b.state.pages[0].compressed = false;
    }
    for (auto _ : s) {
        const bool ok = OpenDataFile(b.state, 0, file).loaded;
        if (!ok || b.state.pages[0].recCount != kSamples)
            s.SkipWithError("the file was not read whole");
        b.state.log.clear();
    }
    reportSize(s, file);
    s.SetItemsProcessed(s.iterations() * kSamples);
}

// The page as a Value Change Dump, built in memory: the bit-plane page from its word transitions,
// the compressed page from its records.
void ExportVcd(benchmark::State& s, bool compressed)
{
    Bench b(compressed);
    PageState& p = b.state.pages[0];
    if (compressed) {
        p.displayList.copyFrom(p.measuredList, kSamples);
        p.recCount = kSamples;
        p.sampleCount = p.measSampleCount;
    }
    qsizetype bytes = 0;
    for (auto _ : s) {
        const QByteArray dump = BuildVcd(p, 10.0);
        bytes = dump.size();
        benchmark::DoNotOptimize(dump.data());
    }
    s.counters["file_bytes"] = double(bytes);
    s.SetItemsProcessed(s.iterations() * kSamples);
}

// The dump made in parts as the file takes them (WriteVcd), the parts only counted: the cost of
// making the text without that of one large buffer or of the file system.
void MakeVcdParts(benchmark::State& s)
{
    Bench b(false);
    const PageState& p = b.state.pages[0];
    qsizetype bytes = 0;
    for (auto _ : s) {
        bytes = 0;
        WriteVcd(p, 10.0, [&bytes](QByteArrayView part) {
            benchmark::DoNotOptimize(part.data());
            bytes += part.size();
        });
    }
    s.counters["file_bytes"] = double(bytes);
    s.SetItemsProcessed(s.iterations() * kSamples);
}

// A Value Change Dump of the bit-plane page read back onto it: parsing the dump and resampling its
// changes onto the page's interval. With SEIRAN_BENCH_VCD_OUT set the dump is also written there,
// for timing another reader (sigrok-cli -i) on the same file.
void ImportVcd(benchmark::State& s)
{
    Bench b(false);
    b.state.instrument.clockPeriods.analyzer = 10;
    PageState& p = b.state.pages[0];
    const QByteArray dump = BuildVcd(p, IntervalNanoseconds(b.state.pageClockPeriod(0), p.intervalIndex));
    if (const QByteArray out = qgetenv("SEIRAN_BENCH_VCD_OUT"); !out.isEmpty()) {
        QFile file(QString::fromLocal8Bit(out));
        if (!file.open(QIODevice::WriteOnly) || file.write(dump) != dump.size())
            s.SkipWithError("SEIRAN_BENCH_VCD_OUT could not be written");
    }
    const std::uint64_t saved = p.sampleBits.words(kChannels - 1).back();
    for (auto _ : s) {
        s.PauseTiming();
        p.sampleBits.words(kChannels - 1).back() = ~saved; // the import must bring it back
        s.ResumeTiming();
        const OpenResult r = OpenDataFileBytes(b.state, 0, dump, QStringLiteral("page.vcd"));
        if (!r.loaded || r.samplesDropped || p.sampleBits.words(kChannels - 1).back() != saved)
            s.SkipWithError("the dump was not read back whole");
        b.state.log.clear();
    }
    s.counters["file_bytes"] = double(dump.size());
    s.SetItemsProcessed(s.iterations() * kSamples);
}

} // namespace

BENCHMARK_CAPTURE(Save, Version50, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(Save, Version54, true)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenVersion50)->Unit(benchmark::kMillisecond);
BENCHMARK(OpenVersion44)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenVersion54, CompressedPage, true)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(OpenVersion54, BitPlanePage, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExportVcd, BitPlanePage, false)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(ExportVcd, CompressedPage, true)->Unit(benchmark::kMillisecond);
BENCHMARK(MakeVcdParts)->Unit(benchmark::kMillisecond);
BENCHMARK(ImportVcd)->Unit(benchmark::kMillisecond);
BENCHMARK_MAIN();
