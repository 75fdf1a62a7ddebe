// The protocol definition reader on any bytes: decoding, loading into the settings grid in both
// channel origins, and writing the grid back. Beyond the sanitizers' findings it checks that a
// definition that loads can be written back without changing its number of lines, and loads again.

#include "protocol/ProtocolDefinition.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), qsizetype(size));
    QStringList lines;
    int badLine = -1;
    if (!seiran::decodeDefinitionBytes(bytes, lines, &badLine)) {
        check(badLine >= 0);
        return 0;
    }
    for (int origin : {0, 1}) {
        QStringList text = lines;
        seiran::ProtocolGrid grid;
        const seiran::DefinitionLoad load = seiran::loadGridFromText(text, grid, origin);
        if (!load.ok()) {
            check(text == lines); // a refused text is left as it was
            continue;
        }
        check(load.globalItemCount >= 1 && load.partCount >= 0 && load.partCount <= seiran::kMaxParts);
        check(load.globalItemCount + seiran::kPartItemCount * load.partCount <= seiran::kLastProtocolGridRow);
        const qsizetype count = text.size();
        check(seiran::writeGridToText(grid, load.globalItemCount, load.partCount, origin, text));
        check(text.size() == count);
        seiran::ProtocolGrid again;
        check(seiran::loadGridFromText(text, again, origin).ok());
    }
    return 0;
}
