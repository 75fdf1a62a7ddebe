// The remote link's answer reader on any bytes from a server, cut into pieces as the socket may
// deliver them. Beyond the sanitizers' findings it checks what the link relies on: the store never
// holds more than its slots, no answer holds more payload than a slot, a claimed answer carries the
// awaited sequence number, and the log grows by at most one line per answer header read.

#include "MessageLog.h"
#include "link/RemoteWire.h"

#include <algorithm>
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
    using namespace seiran::link;
    if (size < 2)
        return 0;
    // The first byte chooses the piece size, the second the awaited sequence number.
    const std::size_t piece = std::size_t(data[0]) + 1;
    std::uint32_t awaited = data[1];
    const std::span<const std::uint8_t> stream(data + 2, size - 2);

    seiran::MessageLog log;
    AnswerStore store;
    AnswerReader reader(store, log);
    reader.expect(awaited);
    std::size_t at = 0;
    int exchanges = 1;
    while (at < stream.size()) {
        const std::size_t offered = std::min(stream.size() - at, piece);
        const std::size_t used = reader.feed(stream.subspan(at, offered));
        check(used <= offered);
        at += used;
        if (reader.hasClaimed()) {
            check(reader.claimed().sequence == awaited);
            check(reader.claimed().payloadBytes <= kMaxAnswerPayload);
            ++exchanges;
            reader.expect(++awaited);
        } else {
            check(used == offered); // a piece is used whole unless it completed the awaited answer
        }
        check(store.used() <= kAnswerSlots);
    }
    check(log.lineCount() <= int(stream.size() / kAnswerHeaderBytes) + exchanges);
    return 0;
}
