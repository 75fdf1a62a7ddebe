#pragma once

#include "protocol/ResultDocument.h"

#include <QTextCharFormat>
#include <QTextEdit>

#include <cstdint>
#include <map>

namespace seiran::app {

// The result pane of the protocol page (rchPtcText): a read-only view of the listing the program
// state owns. showDocument() is called once an analysis, a file open or CLEAR has changed the
// listing; a listing that only grew gets its new lines added, anything else is built anew in a
// document of its own and set in one go, so the widget lays out nothing while lines go in.
class ProtocolResultView : public QTextEdit {
public:
    explicit ProtocolResultView(QWidget* parent = nullptr);

    // Shows `listing` and puts the caret at its end.
    void showDocument(const ResultDocument& listing);

private:
    void appendLines(QTextCursor& cursor, const ResultDocument& listing, qsizetype from, bool first);
    const QTextCharFormat& format(Rgb colour);

    std::uint64_t m_generation = 0;
    qsizetype m_shownLines = -1; // -1: nothing shown yet
    std::map<std::uint32_t, QTextCharFormat> m_formats;
};

} // namespace seiran::app
