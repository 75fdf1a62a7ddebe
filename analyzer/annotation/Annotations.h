#pragma once

#include "render/Canvas.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace seiran {

// One decoded unit: a byte, a bit, an address, a warning... as a decoder reported it. Samples
// are counted from the page's first sample; `last` is the unit's last sample (inclusive).
struct Annotation {
    std::int64_t first = 0;
    std::int64_t last = 0;
    int kind = 0;     // the decoder's class of the unit (index into its row's class names)
    QString text;     // the text the listing and the box show
    QString shortText; // a shorter form for a narrow box (empty: none)
    Rgb colour;       // the fill of the box
    Rgb textColour = kBlack; // the colour of its text (our decoders: the colour of its listing line)
};

// One annotation row: the units of one decoder's row (sigrok's "annotation rows"; one row per
// class for classes outside every row), kept sorted by their first sample.
class AnnotationRow {
public:
    QString decoder;     // "uart", or the name of one of our protocol definitions
    QString title;       // what the row is called: "uart: RX data"
    std::vector<QString> classNames; // kind → class name ("rx-data")
    bool protocolPage = false; // decoded by the protocol page's analysis, not by sigrok

    // Adds a unit; units may come in any order (stacked decoders report late).
    void add(Annotation unit);
    // Sorts the units by first sample and prepares the search; called once after the last add.
    void finish();

    const std::vector<Annotation>& units() const { return m_units; }
    std::size_t size() const { return m_units.size(); }
    bool empty() const { return m_units.empty(); }
    const Annotation& at(std::size_t i) const { return m_units[i]; }
    QString className(int kind) const;

    // The first unit that ends at or after `sample` (overlapping units included): the first unit a
    // window starting at `sample` can show. size() when there is none.
    std::size_t firstEndingAtOrAfter(std::int64_t sample) const;
    // The same with a predicate on the unit's end (monotonic over the sorted units): the first
    // unit for which ends(runningLast) is true, runningLast being the largest `last` up to it.
    template <typename EndsVisible> std::size_t firstVisible(EndsVisible endsVisible) const
    {
        std::size_t lo = 0, hi = m_maxLast.size();
        while (lo < hi) {
            const std::size_t mid = lo + (hi - lo) / 2;
            if (endsVisible(m_maxLast[mid]))
                hi = mid;
            else
                lo = mid + 1;
        }
        return lo;
    }

private:
    std::vector<Annotation> m_units;
    std::vector<std::int64_t> m_maxLast; // running maximum of `last`: sorted, for the search
    bool m_sorted = true;
};

// Every annotation row of one analyzer page, with what was decoded to make them.
struct AnnotationSet {
    std::vector<AnnotationRow> rows;
    std::int64_t sampleTotal = 0; // samples of the page when it was decoded
    double intervalNs = 0;        // its sampling interval

    bool empty() const
    {
        for (const AnnotationRow& r : rows)
            if (!r.empty())
                return false;
        return true;
    }
    void finish()
    {
        for (AnnotationRow& r : rows)
            r.finish();
    }
};

// The fill colour of a unit of class `kind`: light colours that black text reads on, the same for
// the same kind.
Rgb AnnotationColour(int kind);
// The fill of a box whose text is drawn in `colour`: that colour made light enough to read it on.
Rgb AnnotationTint(Rgb colour);

// The rows of a page after a decode: the rows of the other engine (sigrok's after a protocol page
// analysis, the protocol page's after a sigrok decode) stay, ahead of the fresh rows, which take
// the place of the rows of the same engine. Null when no row is left.
std::shared_ptr<const AnnotationSet> MergeAnnotations(const std::shared_ptr<const AnnotationSet>& old,
                                                      const std::shared_ptr<AnnotationSet>& fresh, bool protocolPage);

} // namespace seiran
