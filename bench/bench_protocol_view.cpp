// The protocol page's result pane showing a finished listing of 10000 and 100000 lines (built in
// a document of its own and set in one go), with the colour changing every line or every 100
// lines, and adding 10000 lines to a shown listing. Items/s
// level between the sizes shows the cost is linear in the lines shown.

#include "ProtocolResultView.h"

#include <QApplication>

#include <benchmark/benchmark.h>

namespace {

using namespace seiran;

// colourRun: how many lines in a row share a colour (1: TX and RX lines taking turns).
ResultDocument listing(int lines, int colourRun = 1)
{
    ResultDocument doc;
    for (int i = 0; i < lines; ++i)
        doc.appendLine(QStringLiteral("%1.250uS 送信データ: 41 42 43 44 (ABCD) #%2").arg(i * 8).arg(i),
                       (i / colourRun) % 2 == 0 ? kListingRed : kListingBlue);
    return doc;
}

void BM_ViewShowsListing(benchmark::State& state)
{
    const ResultDocument doc = listing(int(state.range(0)), int(state.range(1)));
    for (auto _ : state) {
        app::ProtocolResultView view;
        view.showDocument(doc);
        benchmark::DoNotOptimize(view.document());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ViewShowsListing)
    ->Args({10000, 1})
    ->Args({100000, 1})
    ->Args({10000, 100})
    ->Args({100000, 100})
    ->Unit(benchmark::kMillisecond);

void BM_ViewAddsLines(benchmark::State& state)
{
    const int shown = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        ResultDocument doc = listing(shown);
        app::ProtocolResultView view;
        view.showDocument(doc);
        for (int i = 0; i < 10000; ++i)
            doc.appendLine(QStringLiteral("added line %1").arg(i));
        state.ResumeTiming();
        view.showDocument(doc);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_ViewAddsLines)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
