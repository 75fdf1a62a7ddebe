// Rich text as it comes from outside, through the reader alone and through File > Open on the
// protocol page. Whatever the reader makes of the bytes must survive our writer unchanged: what
// it read, written and read again, is the same listing.

#include "ManualClock.h"
#include "NullFrontEnd.h"
#include "core/AnalyzerState.h"
#include "protocol/ProtocolDataFile.h"
#include "protocol/RichText.h"

#include <QByteArrayView>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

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
    const QByteArrayView bytes(data, qsizetype(size));
    const RichTextReadResult read = ReadRichText(bytes);
    const RichTextReadResult again = ReadRichText(WriteRichText({}, read.paragraphs));
    if (!again.ok() || again.paragraphs != read.paragraphs)
        std::abort();

    Target& t = target();
    OpenProtocolDataFileBytes(t.state, bytes, QStringLiteral("fuzz.doc"));
    t.state.protocolResult.clear();
    t.state.log.clear();
    return 0;
}
