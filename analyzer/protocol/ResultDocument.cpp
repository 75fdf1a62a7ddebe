/*
 * Holds the coloured result lines. Clearing, removing the first lines and replacing each bump the
 * generation so a view redraws from the top; appends leave it, so a view only adds the new lines.
 */
#include "protocol/ResultDocument.h"

#include <algorithm>
#include <iterator>

namespace seiran {

Rgb ResultLine::colourAt(qsizetype index) const
{
    // Starts from the line's colour and takes each run starting at or before index; runs ascend,
    // so the first later one ends the search. Example: runs {3, red}, {7, blue}, index 5 gives
    // red.
    Rgb c = colour;
    for (const ColourRun& run : runs) {
        if (run.start > index)
            break;
        c = run.colour;
    }
    return c;
}

void ResultDocument::appendLine(QString text, Rgb colour)
{
    m_lines.push_back(ResultLine{std::move(text), colour, {}});
}

void ResultDocument::appendLine(ResultLine line) { m_lines.push_back(std::move(line)); }

void ResultDocument::appendLines(std::vector<ResultLine>&& lines)
{
    // An empty pane takes the whole vector by move, copying no lines.
    if (m_lines.empty()) {
        m_lines = std::move(lines);
        return;
    }
    m_lines.insert(m_lines.end(), std::make_move_iterator(lines.begin()), std::make_move_iterator(lines.end()));
    // The caller's vector ends up empty on both paths.
    lines.clear();
}

void ResultDocument::reserve(qsizetype lineCount) { m_lines.reserve(std::size_t(std::max<qsizetype>(lineCount, 0))); }

void ResultDocument::clear()
{
    m_lines.clear();
    ++m_generation;
}

void ResultDocument::removeFirstLines(qsizetype count)
{
    // A negative count removes nothing; a count past the end removes every line.
    const auto n = std::min(std::size_t(std::max<qsizetype>(count, 0)), m_lines.size());
    m_lines.erase(m_lines.begin(), m_lines.begin() + std::ptrdiff_t(n));
    ++m_generation;
}

void ResultDocument::replace(std::vector<ResultLine>&& lines)
{
    m_lines = std::move(lines);
    ++m_generation;
}

QStringList ResultDocument::plainLines() const
{
    QStringList out;
    out.reserve(qsizetype(m_lines.size()));
    for (const ResultLine& line : m_lines)
        out.append(line.text);
    return out;
}

} // namespace seiran
