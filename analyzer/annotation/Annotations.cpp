/*
 * Keeps the units of each annotation row sorted by first sample and searchable by their end, picks
 * the fill colours of the boxes, and merges a fresh decode into the annotations of a page. add
 * accepts units in any order and only notes whether they arrived sorted. finish must run after the
 * last add: it sorts if needed and builds the running maximum of `last` that firstVisible
 * binary-searches. MergeAnnotations builds a new set from the old rows of the other engine
 * followed by the fresh rows.
 */
#include "annotation/Annotations.h"

#include <algorithm>
#include <array>

namespace seiran {

void AnnotationRow::add(Annotation unit)
{
    // A unit reported backwards is stored with first ≤ last, which the search and the drawing rely
    // on.
    if (unit.last < unit.first)
        std::swap(unit.first, unit.last);
    // A single out-of-order arrival is enough to make finish sort.
    if (!m_units.empty() && unit.first < m_units.back().first)
        m_sorted = false;
    m_units.push_back(std::move(unit));
}

void AnnotationRow::finish()
{
    // Stable, so units with the same first sample keep their arrival order.
    if (!m_sorted)
        std::stable_sort(m_units.begin(), m_units.end(),
                         [](const Annotation& a, const Annotation& b) { return a.first < b.first; });
    m_sorted = true;
    m_maxLast.resize(m_units.size());
    // The running maximum stays sorted even when the `last` values are not. Example: lasts 9, 3, 7
    // give 9, 9, 9, so a long early unit still counts as visible at later samples.
    std::int64_t running = INT64_MIN;
    for (std::size_t i = 0; i < m_units.size(); ++i) {
        running = std::max(running, m_units[i].last);
        m_maxLast[i] = running;
    }
}

QString AnnotationRow::className(int kind) const
{
    // A kind without a name falls back to its number: kind 7 in a row of three names gives "7".
    return kind >= 0 && std::size_t(kind) < classNames.size() ? classNames[std::size_t(kind)] : QString::number(kind);
}

std::size_t AnnotationRow::firstEndingAtOrAfter(std::int64_t sample) const
{
    return firstVisible([sample](std::int64_t last) { return last >= sample; });
}

Rgb AnnotationColour(int kind)
{
    static constexpr std::array<Rgb, 10> kPalette{{
        {0xB0, 0xE0, 0xFF}, {0xC8, 0xF0, 0xB0}, {0xFF, 0xE0, 0xA0}, {0xF0, 0xC0, 0xF0}, {0xFF, 0xC8, 0xC0},
        {0xD0, 0xD0, 0xFF}, {0xB8, 0xF0, 0xE0}, {0xF0, 0xF0, 0xA8}, {0xE0, 0xD0, 0xC0}, {0xD8, 0xD8, 0xD8},
    }};
    // Negative kinds use their magnitude, and kinds wrap modulo 10: kind -3 and kind 13 both give
    // entry 3.
    return kPalette[std::size_t(kind < 0 ? -kind : kind) % kPalette.size()];
}

Rgb AnnotationTint(Rgb colour)
{
    // Moves each channel four fifths of the way to 255: c = 100 gives 100 + 155 × 4 / 5 = 224.
    const auto light = [](std::uint8_t c) { return std::uint8_t(c + (255 - c) * 4 / 5); };
    return {light(colour.r), light(colour.g), light(colour.b)};
}

std::shared_ptr<const AnnotationSet> MergeAnnotations(const std::shared_ptr<const AnnotationSet>& old,
                                                      const std::shared_ptr<AnnotationSet>& fresh, bool protocolPage)
{
    auto merged = std::make_shared<AnnotationSet>();
    if (old) {
        merged->sampleTotal = old->sampleTotal;
        merged->intervalNs = old->intervalNs;
        // Old rows of the same engine are dropped here, because the fresh rows take their place.
        for (const AnnotationRow& row : old->rows)
            if (row.protocolPage != protocolPage)
                merged->rows.push_back(row);
    }
    if (fresh) {
        // When both sets exist, the totals and the interval of the fresh set replace the old ones.
        merged->sampleTotal = fresh->sampleTotal;
        merged->intervalNs = fresh->intervalNs;
        for (AnnotationRow& row : fresh->rows) {
            // This marks the rows inside the caller's fresh set as well. The mark is what lets a
            // later merge tell which rows to replace.
            row.protocolPage = protocolPage;
            merged->rows.push_back(row);
        }
    }
    // Null rather than an empty set when neither input leaves a row.
    if (merged->rows.empty())
        return nullptr;
    return merged;
}

} // namespace seiran
