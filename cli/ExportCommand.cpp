/*
 * Reads a data file onto a page with no instrument attached and writes it out as a Value Change
 * Dump. The steps must run in this order: prepare the offline page, open the file into it, finish
 * the page, then write. Finishing happens whether or not the read worked.
 */
#include "ExportCommand.h"

#include "core/AnalyzerState.h"
#include "files/DataFile.h"
#include "files/VcdWriter.h"
#include "setup/OfflinePage.h"

#include <cstdio>

namespace seiran::cli {

int runExport(AnalyzerState& state, const QString& dataFile, const QString& vcdFile)
{
    if (dataFile.isEmpty() || vcdFile.isEmpty()) {
        std::fprintf(stderr, "seiran-cli: export takes one data file and --vcd OUT.vcd\n");
        return 2;
    }
    // No instrument is asked: the file describes the page it needs.
    state.instrument.NoModule = true;
    const int page = PrepareOfflinePage(state);
    const OpenResult opened = OpenDataFile(state, page, dataFile);
    // This runs before the loaded check, so the page is finished even when the file was not read.
    FinishOfflinePage(state, page, opened.loaded);
    if (!opened.loaded) {
        std::fprintf(stderr, "seiran-cli: %s was not read\n", dataFile.toUtf8().constData());
        return 1;
    }
    // A short file is still written out, but the return value is 1.
    if (opened.missing > 0) {
        std::fprintf(stderr, "seiran-cli: the file ends early: %d samples or records it announces are missing\n",
                     opened.missing);
    }
    if (!WriteVcdFile(state, page, vcdFile))
        return 1;
    const PageState& p = state.pages[std::size_t(page)];
    // Compressed pages report sampleCount and bit-plane pages report dataCount.
    std::printf("vcd=%s channels=%d samples=%d\n", vcdFile.toUtf8().constData(), p.channelCount,
                p.compressed ? p.sampleCount : p.dataCount);
    return opened.missing > 0 ? 1 : 0;
}

} // namespace seiran::cli
