// Value Change Dumps from other tools: the bytes go through the reading path of File > Open for a
// ".vcd" name — the sections, identifiers, time stamps and values — onto a bit-plane page and a
// compressed page.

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
    const QString name = QStringLiteral("fuzz.vcd");
    SetAnalyzerPageModule(t.state, 0, 8, {32, 4096, false, 1});
    OpenDataFileBytes(t.state, 0, bytes, name);
    SetAnalyzerPageModule(t.state, 1, 9, {16, 4096, true, 1});
    OpenDataFileBytes(t.state, 1, bytes, name);
    t.state.log.clear();
    return 0;
}
