// Generator data files (".gen") and the analyzer files a large generator page plays, as they come
// from outside: the bytes go through the reading path of File > Open on a generator page — header
// and kind checks, the range checks, the cell lines — onto a cell page, a large page, a page
// whose module plays ranges and, with no instrument usable, a page the file describes.

#include "ManualClock.h"
#include "NullFrontEnd.h"
#include "core/AnalyzerState.h"
#include "files/DataFile.h"
#include "setup/AnalyzerPageModule.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>

namespace {

using namespace seiran;

struct Target {
    ManualClock clock;
    NullFrontEnd frontEnd;
    AnalyzerState state{clock, frontEnd, QStringLiteral(".")};

    void setPage(int page, int slot, int channels, int depth, bool ranges)
    {
        SetAnalyzerPageModule(state, page, slot, {channels, depth, false, 1});
        state.instrument.modules[std::size_t(slot)].ModuleRangeMode = ranges;
    }
};

Target& target()
{
    static Target t;
    return t;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    Target& t = target();
    const QByteArrayView bytes(data, qsizetype(size));
    const QString gen = QStringLiteral("fuzz.gen");

    t.setPage(4, 12, 16, 1024, false);
    OpenDataFileBytes(t.state, 4, bytes, gen);
    t.setPage(5, 13, 8, 32768, false);
    OpenDataFileBytes(t.state, 5, bytes, QStringLiteral("fuzz.ana"));
    OpenDataFileBytes(t.state, 5, bytes, gen);
    t.setPage(6, 14, 16, 32768, true);
    OpenDataFileBytes(t.state, 6, bytes, gen);

    // No instrument usable: the file sets the channels and the depth itself.
    t.setPage(7, 15, 16, 256, false);
    t.state.device.InterfaceError = true;
    OpenDataFileBytes(t.state, 7, bytes, gen);
    t.state.device.InterfaceError = false;

    t.state.log.clear();
    return 0;
}
