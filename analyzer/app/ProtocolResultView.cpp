/*
 * Shows a ResultDocument as coloured, read-only, unwrapped lines. showDocument appends only the
 * new lines while the listing keeps its generation and has not shrunk. Otherwise it builds a fresh
 * QTextDocument and swaps it in. m_generation and m_shownLines record what is shown, and formats
 * are cached per colour.
 */
#include "ProtocolResultView.h"

#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>

namespace seiran::app {

ProtocolResultView::ProtocolResultView(QWidget* parent) : QTextEdit(parent)
{
    setObjectName(QStringLiteral("rchPtcText"));
    setReadOnly(true);
    setUndoRedoEnabled(false);
    setLineWrapMode(QTextEdit::NoWrap);
    // Selecting and copying text stays possible; typing does not.
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
}

const QTextCharFormat& ProtocolResultView::format(Rgb colour)
{
    // Packs r, g and b into one key, e.g. (255, 128, 0) gives 0xFF8000, so each colour's format is
    // built only once.
    const std::uint32_t key = (std::uint32_t(colour.r) << 16) | (std::uint32_t(colour.g) << 8) | colour.b;
    auto it = m_formats.find(key);
    if (it == m_formats.end()) {
        QTextCharFormat f;
        f.setForeground(QColor(colour.r, colour.g, colour.b));
        it = m_formats.emplace(key, f).first;
    }
    return it->second;
}

void ProtocolResultView::appendLines(QTextCursor& cursor, const ResultDocument& listing, qsizetype from, bool first)
{
    for (qsizetype i = from; i < listing.lineCount(); ++i) {
        const ResultLine& line = listing.line(i);
        const QTextCharFormat& lineFormat = format(line.colour);
        // The first line goes into the document's existing empty block, so the text does not begin
        // with a blank line.
        if (first)
            cursor.setCharFormat(lineFormat); // an empty first line keeps its colour for typing
        else
            cursor.insertBlock(QTextBlockFormat(), lineFormat);
        first = false;
        qsizetype start = 0;
        Rgb colour = line.colour;
        for (const ColourRun& run : line.runs) {
            // Text before a run's start keeps the previous colour, and the run's colour applies
            // from its start. Starts are clamped between the last start and the text length, so a
            // run out of order or past the end adds no text. E.g. "abcdef" in colour A with runs
            // {2, B} and {4, C} gives "ab" in A, "cd" in B and "ef" in C.
            const qsizetype end = std::clamp<qsizetype>(run.start, start, line.text.size());
            if (end > start)
                cursor.insertText(line.text.sliced(start, end - start), format(colour));
            start = end;
            colour = run.colour;
        }
        if (start < line.text.size())
            cursor.insertText(line.text.sliced(start), format(colour));
    }
}

void ProtocolResultView::showDocument(const ResultDocument& listing)
{
    // Appends only when the same generation is shown and no lines were lost. A negative
    // m_shownLines forces a full rebuild.
    const bool grew = m_shownLines >= 0 && listing.generation() == m_generation && listing.lineCount() >= m_shownLines;
    // Nothing new: the caret and the scroll position stay where the user left them.
    if (grew && listing.lineCount() == m_shownLines)
        return;
    if (grew) {
        if (listing.lineCount() > m_shownLines) {
            QTextCursor cursor(document());
            cursor.movePosition(QTextCursor::End);
            cursor.beginEditBlock();
            // When nothing has been shown yet, the first appended line fills the document's empty
            // block.
            appendLines(cursor, listing, m_shownLines, m_shownLines == 0);
            cursor.endEditBlock();
        }
    } else {
        auto* built = new QTextDocument(this);
        built->setUndoRedoEnabled(false);
        built->setDefaultFont(font());
        QTextCursor cursor(built);
        cursor.beginEditBlock();
        appendLines(cursor, listing, 0, true);
        cursor.endEditBlock();
        // The document shown so far is a child of this view, so the view deletes it.
        setDocument(built);
    }
    m_generation = listing.generation();
    m_shownLines = listing.lineCount();
    // After any change the caret, and with it the scroll position, moves to the end.
    moveCursor(QTextCursor::End);
}

} // namespace seiran::app
