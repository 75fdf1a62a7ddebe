// The protocol listing at the sizes a long decode produces: building it line by line (the
// decoders' appends), writing it as the rich text data file and reading that file back. Each
// benchmark runs at 10000 and 100000 lines; items/s staying level between the two sizes shows
// the work is linear in the number of lines.

#include "protocol/ResultDocument.h"
#include "protocol/RichText.h"

#include <benchmark/benchmark.h>

namespace {

using namespace seiran;

// A line as the byte decoders print it: time, header, a few characters; every third one red.
ResultLine listingLine(int i)
{
    const Rgb colour = i % 3 == 0 ? kListingRed : (i % 3 == 1 ? kListingBlue : kListingBlack);
    return ResultLine{QStringLiteral("%1.250uS 送信データ: 41 42 43 44 (ABCD) #%2").arg(i * 8).arg(i), colour, {}};
}

ResultDocument listing(int lines)
{
    ResultDocument doc;
    for (int i = 0; i < lines; ++i)
        doc.appendLine(listingLine(i));
    return doc;
}

void BM_ListingBuild(benchmark::State& state)
{
    const int lines = int(state.range(0));
    for (auto _ : state) {
        ResultDocument doc;
        for (int i = 0; i < lines; ++i)
            doc.appendLine(listingLine(i));
        benchmark::DoNotOptimize(doc.lineCount());
    }
    state.SetItemsProcessed(state.iterations() * lines);
}
BENCHMARK(BM_ListingBuild)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RichTextWrite(benchmark::State& state)
{
    const ResultDocument doc = listing(int(state.range(0)));
    qsizetype size = 0;
    for (auto _ : state) {
        const QByteArray bytes = WriteRichText({}, doc.lines());
        size = bytes.size();
        benchmark::DoNotOptimize(bytes.constData());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * size);
}
BENCHMARK(BM_RichTextWrite)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_RichTextRead(benchmark::State& state)
{
    const QByteArray bytes = WriteRichText({}, listing(int(state.range(0))).lines());
    for (auto _ : state) {
        const RichTextReadResult read = ReadRichText(bytes);
        if (!read.ok() || read.paragraphs.size() != std::size_t(state.range(0)))
            state.SkipWithError("the listing did not read back");
        benchmark::DoNotOptimize(read.paragraphs.data());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.SetBytesProcessed(state.iterations() * bytes.size());
}
BENCHMARK(BM_RichTextRead)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
