#pragma once

#include "render/Canvas.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <vector>

namespace seiran {

// The colours a protocol definition can name for its lines ("黒", "茶", "赤", "緑", "青", "紫").
inline constexpr Rgb kListingBlack{0, 0, 0};
inline constexpr Rgb kListingBrown{128, 0, 0};
inline constexpr Rgb kListingRed{255, 0, 0};
inline constexpr Rgb kListingGreen{0, 128, 0};
inline constexpr Rgb kListingBlue{0, 0, 255};
inline constexpr Rgb kListingPurple{255, 0, 255};

// From `start` (a UTF-16 index into the line's text) on, the line has `colour`.
struct ColourRun {
    qsizetype start = 0;
    Rgb colour;
    friend bool operator==(const ColourRun&, const ColourRun&) = default;
};

// One paragraph of the listing. The listing prints every line in one colour; a line read from a
// file that a word processor wrote may change colour within the line, which `runs` keeps (in
// increasing order of start, each start inside the text). An empty `runs` costs no allocation.
struct ResultLine {
    QString text;
    Rgb colour;
    std::vector<ColourRun> runs;

    // The colour of the character at `index`.
    Rgb colourAt(qsizetype index) const;
    friend bool operator==(const ResultLine&, const ResultLine&) = default;
};

// The result pane of the protocol page: the coloured lines the decoders print, owned by the
// program state. Lines are only ever appended at the end (amortised constant time, so a listing
// of 100000 lines costs 100000 appends), except for clearing and for the header removal of the
// protocol data file. A view shows it by reading `lines()`; `generation()` changes whenever lines
// were removed or replaced, so a view that has shown the first n lines of the same generation
// only needs to add the rest.
class ResultDocument {
public:
    void appendLine(QString text, Rgb colour = kListingBlack);
    void appendLine(ResultLine line);
    // Appends all of `lines` at once (the decoders build a listing, then hand it over).
    void appendLines(std::vector<ResultLine>&& lines);
    void reserve(qsizetype lineCount);

    // Empties the pane (the CLEAR button).
    void clear();
    // Removes the first `count` lines (all when there are fewer).
    void removeFirstLines(qsizetype count);
    // Replaces the whole contents (a file opened into the pane).
    void replace(std::vector<ResultLine>&& lines);

    bool isEmpty() const { return m_lines.empty(); }
    qsizetype lineCount() const { return qsizetype(m_lines.size()); }
    const std::vector<ResultLine>& lines() const { return m_lines; }
    const ResultLine& line(qsizetype index) const { return m_lines[std::size_t(index)]; }

    // The text of every line, colours left out.
    QStringList plainLines() const;

    std::uint64_t generation() const { return m_generation; }

private:
    std::vector<ResultLine> m_lines;
    std::uint64_t m_generation = 0;
};

} // namespace seiran
