#pragma once

#include <cstdint>
#include <vector>

namespace seiran {

struct PageState;

// A change of some watched channels: the first sample (counted from 0) at the new levels, and the
// watched channels' levels from there on (bit c = channel c counted from 0).
struct Transition {
    std::int32_t position;
    std::uint64_t levels;
};

// The levels of the watched channels over a stretch of a capture: the levels at its first sample
// and every change after it, in order.
struct TransitionList {
    std::uint64_t initial = 0;
    std::vector<Transition> changes;
};

// Collects the changes of `channels` at samples first + 1 .. last (counted from 0) of the page's
// capture, bit planes or record list alike. Bit planes are read a 64-bit word at a time, so a
// stretch without a change costs one XOR per 64 samples and channel; record lists are walked
// record by record from the record holding `first`. `out` keeps its capacity between calls.
void CollectTransitions(const PageState& page, std::uint64_t channels, std::int32_t first, std::int32_t last,
                        TransitionList& out);

// The levels at positions asked for in non-decreasing order: each step forward costs the changes
// it passes.
class LevelWalk {
public:
    explicit LevelWalk(const TransitionList& list)
        : m_next(list.changes.data())
        , m_end(list.changes.data() + list.changes.size())
        , m_levels(list.initial)
    {
    }

    std::uint64_t at(std::int64_t position)
    {
        while (m_next != m_end && m_next->position <= position) {
            m_levels = m_next->levels;
            ++m_next;
        }
        return m_levels;
    }

    // The first change not yet passed (nullptr at the end).
    const Transition* next() const { return m_next != m_end ? m_next : nullptr; }
    void skipTo(const Transition* t) { while (m_next != t && m_next != m_end) { m_levels = m_next->levels; ++m_next; } }

private:
    const Transition* m_next;
    const Transition* m_end;
    std::uint64_t m_levels;
};

} // namespace seiran
