/*
 * Implements the Edit menu's Copy, Cut and Paste over a per-page grid selection, plus the
 * selection updates driven by clicks and drags. GridSelectCell and GridDragTo keep an anchor and
 * an end and recompute the left/right/top/bottom box that the menu handlers read. Pages below
 * kProtocolPage act on the page's signal names, one per row with columns ignored; the other
 * selection pages act on the protocol grid's cells. Cut runs Copy first, then clears the same box.
 */
#include "protocol/GridClipboard.h"

#include "FrontEnd.h"
#include "core/AnalyzerState.h"
#include "protocol/ProtocolDefinition.h"
#include "view/Pages.h"

#include <algorithm>

namespace seiran {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
constexpr int kMaxPasteColumns = 2;
// Paste takes at most two columns and no more lines than the grid has body rows.
constexpr int kMaxPasteRows = kLastProtocolGridRow;

void span(GridSelection& s)
{
    s.left = std::min(s.anchorColumn, s.endColumn);
    s.right = std::max(s.anchorColumn, s.endColumn);
    s.top = std::min(s.anchorRow, s.endRow);
    s.bottom = std::max(s.anchorRow, s.endRow);
}

bool signalPage(int page) { return page >= 0 && page < kProtocolPage; }

GridSelection& selectionOf(AnalyzerState& state, int page) { return state.gridSelection[std::size_t(page)]; }

// The name of signal row r (1 on); nullptr outside the page's names.
QString* signalNameAt(AnalyzerState& state, int page, int r)
{
    PageState& p = state.pages[std::size_t(page)];
    if (r < 1 || r > int(p.signalName.size()))
        return nullptr;
    return &p.signalName[std::size_t(r - 1)];
}

// The protocol grid cell (column, row) of the body; nullptr outside it.
QString* protocolCellAt(AnalyzerState& state, int column, int row)
{
    if (column < 0 || column >= kProtocolGridColumns || row < 1 || row > kLastProtocolGridRow)
        return nullptr;
    return &state.protocol.grid.at(column, row);
}

} // namespace

void GridSelectCell(GridSelection& selection, int column, int row)
{
    selection.anchorColumn = selection.endColumn = column;
    selection.anchorRow = selection.endRow = row;
    span(selection);
}

void GridDragTo(GridSelection& selection, int column, int row)
{
    selection.endColumn = column;
    selection.endRow = row;
    span(selection);
}

void mnuCopyClick(AnalyzerState& state, int page)
{
    if (page < 0 || page >= kGridSelectionPages)
        return;
    const GridSelection& s = selectionOf(state, page);
    QString text;
    // Rows outside the names or the grid add no text but still end with CR LF, and a protocol row
    // keeps its TABs, so the copied text keeps the selection's shape.
    for (int r = s.top; r <= s.bottom; ++r) {
        if (signalPage(page)) {
            if (const QString* name = signalNameAt(state, page, r))
                text += *name;
        } else {
            for (int c = s.left; c <= s.right; ++c) {
                if (const QString* cell = protocolCellAt(state, c, r))
                    text += *cell;
                if (c < s.right)
                    text += u'\t';
            }
        }
        text += kCrLf;
    }
    state.frontEnd().setClipboardText(text);
}

void mnuCutClick(AnalyzerState& state, int page)
{
    if (page < 0 || page >= kGridSelectionPages)
        return;
    mnuCopyClick(state, page);
    const GridSelection& s = selectionOf(state, page);
    for (int r = s.top; r <= s.bottom; ++r) {
        if (signalPage(page)) {
            if (QString* name = signalNameAt(state, page, r))
                name->clear();
        } else {
            for (int c = s.left; c <= s.right; ++c)
                if (QString* cell = protocolCellAt(state, c, r))
                    cell->clear();
        }
    }
}

void mnuPasteClick(AnalyzerState& state, int page)
{
    if (page < 0 || page >= kGridSelectionPages)
        return;
    const GridSelection& s = selectionOf(state, page);
    QString text = state.frontEnd().clipboardText();
    const int width = s.right - s.left + 1;
    const int height = s.bottom - s.top + 1;
    if (!text.contains(kCrLf)) {
        state.log.AddMessage(QStringLiteral("ペーストデータがありません。"));
        return;
    }
    // The first line ends at the first CR LF from the second character on.
    const qsizetype firstEnd = text.indexOf(kCrLf, 1);
    const QStringView firstLine = QStringView(text).left(firstEnd < 0 ? text.size() : firstEnd);
    // For example, "a\tb\r\nc\td\r\n" has first line "a\tb" with one TAB, giving 2 columns. Once
    // the final CR LF is chopped it splits into 2 lines, fitting a 2 by 2 selection or a single
    // cell. Three or more columns still count as 2.
    const int columns = std::min(int(firstLine.count(u'\t')) + 1, kMaxPasteColumns);
    if (text.endsWith(kCrLf))
        text.chop(2);
    // Every line beyond the last grid row is dropped rather than packed into the last cell.
    QStringList lines = text.split(kCrLf);
    const int rows = std::min(int(lines.size()), kMaxPasteRows);
    lines = lines.mid(0, rows);

    if (signalPage(page) && columns != 1) {
        state.log.AddMessage(QStringLiteral("信号名へのペーストデータは1列にしてください。"));
        return;
    }
    // A single selected cell accepts any shape and writes from that cell on. Any other selection
    // must match the clipboard's columns and rows exactly.
    if (!(width == 1 && height == 1) && !(columns == width && rows == height)) {
        state.log.AddMessage(QStringLiteral("コピー領域とペースト領域の形が違います。"));
        return;
    }

    if (signalPage(page)) {
        const int rowCount = state.pages[std::size_t(page)].rowCount;
        for (int k = 0; k < rows; ++k) {
            const int r = s.top + k;
            // Signal names are written only up to the page's row count.
            if (r > rowCount)
                break;
            if (QString* name = signalNameAt(state, page, r))
                *name = lines[k];
        }
        return;
    }
    for (int k = 0; k < rows && s.top + k <= kLastProtocolGridRow; ++k) {
        const int r = s.top + k;
        const QString& line = lines[k];
        QString first = line;
        QString second;
        // The second cell takes everything after the first TAB and is emptied when a line has
        // none. A second column past the grid's last column is skipped.
        if (columns == 2) {
            const qsizetype tab = line.indexOf(u'\t');
            if (tab >= 0) {
                first = line.left(tab);
                second = line.mid(tab + 1);
            }
            if (QString* cell = protocolCellAt(state, s.left + 1, r))
                *cell = second;
        }
        if (QString* cell = protocolCellAt(state, s.left, r))
            *cell = first;
    }
}

} // namespace seiran
