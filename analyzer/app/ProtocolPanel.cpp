/*
 * Shows the protocol page through four parts. A table model reads and writes state.protocol.grid,
 * and a delegate colours cells by the page's GridSelection. A table view feeds presses, drags and
 * Shift+arrow keys into that selection, and the panel lays these out with the definition chooser
 * and the buttons. The model holds no cells of its own, so after the state changes reload() must
 * run before the view repaints. Row 0 is the header: it is hidden as a table row and shown through
 * headerData, and presses, edits and selection changes on it are ignored. The chooser and reload
 * handlers call the state-level function first, then loadFromState copies the state back into the
 * widgets.
 */
#include "ProtocolPanel.h"

#include "GridLook.h"
#include "core/AnalyzerState.h"
#include "protocol/GridClipboard.h"
#include "protocol/ProtocolPage.h"
#include "view/Pages.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QVBoxLayout>

#include <algorithm>

namespace seiran::app {

namespace {

// The first two columns keep these widths. The last entry is only the value column's least width,
// because that column stretches and sizeHint may ask for more.
constexpr int kColumnWidths[kProtocolGridColumns] = {120, 140, 140};
constexpr int kRowHeight = 18;
constexpr int kLargestGridHeight = 482;
// The value column asks for no more than this, so the result pane keeps most of a wide page.
constexpr int kWidestValueColumn = 420;

// The protocol grid keeps its selection in the kProtocolPage slot of the state's per-page
// selections.
GridSelection& selectionOf(AnalyzerState& state) { return state.gridSelection[std::size_t(kProtocolPage)]; }

bool inSelection(const GridSelection& s, int column, int row)
{
    // All four bounds are inclusive.
    return column >= s.left && column <= s.right && row >= s.top && row <= s.bottom;
}

} // namespace

// ---- model

ProtocolGridModel::ProtocolGridModel(AnalyzerState& state, QObject* parent)
    : QAbstractTableModel(parent)
    , m_state(state)
{
}

// A flat table: only the invisible root has rows and columns.
int ProtocolGridModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : kProtocolGridRows; }

int ProtocolGridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : kProtocolGridColumns;
}

QVariant ProtocolGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row 0 of the grid is its header: the view shows it above the rows, where it stays.
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section < 0 || section >= kProtocolGridColumns)
        return {};
    // grid.at takes the column first, then the row, the reverse of QModelIndex's row and column
    // order.
    return m_state.protocol.grid.at(section, 0);
}

QVariant ProtocolGridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    // Display and edit roles return the same text, so an editor opens holding the cell's current
    // string.
    return m_state.protocol.grid.at(index.column(), index.row());
}

bool ProtocolGridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    // The header row cannot be written. Any other value is stored as its string.
    if (!index.isValid() || role != Qt::EditRole || index.row() < 1)
        return false;
    m_state.protocol.grid.at(index.column(), index.row()) = value.toString();
    emit dataChanged(index, index);
    return true;
}

Qt::ItemFlags ProtocolGridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled;
    // Editability is read from the state on each call, so a press that changes gridEditable takes
    // effect for the next edit trigger.
    if (index.row() >= 1 && m_state.protocol.gridEditable)
        f |= Qt::ItemIsEditable;
    return f;
}

void ProtocolGridModel::reload()
{
    // The model cannot tell which cells the state changed, so it signals every cell. The header is
    // signalled separately because it is drawn from headerData.
    emit dataChanged(index(0, 0), index(kLastProtocolGridRow, kProtocolGridColumns - 1));
    emit headerDataChanged(Qt::Horizontal, 0, kProtocolGridColumns - 1);
}

void ProtocolCellDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    CellLook look = CellLook::Normal;
    // Header cells get the fixed look. Selection colouring applies only to body cells.
    if (index.row() == 0)
        look = CellLook::Fixed;
    else if (inSelection(m_state.gridSelection[std::size_t(kProtocolPage)], index.column(), index.row()))
        look = CellLook::Selected;
    paintGridCell(*painter, option.rect, index.data().toString(), look);
}

// ---- grid view

ProtocolGridView::ProtocolGridView(AnalyzerState& state, QWidget* parent)
    : QTableView(parent)
    , m_state(state)
    , m_model(state)
    , m_delegate(state, this)
{
    setObjectName(QStringLiteral("sgrProtocol"));
    setModel(&m_model);
    setItemDelegate(&m_delegate);
    // The header row stays above the rows as they scroll; the value column takes the width left.
    setRowHidden(0, true);
    horizontalHeader()->setSectionsClickable(false);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setFixedHeight(kRowHeight + 1);
    horizontalHeader()->setStretchLastSection(true);
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(kRowHeight);
    // The view keeps no selection of its own; the state's GridSelection, painted by the delegate,
    // is the only one.
    setSelectionMode(QAbstractItemView::NoSelection);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked
                    | QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    setFont(gridFont());
    setWordWrap(false);
    // Tab leaves the grid instead of moving between cells.
    setTabKeyNavigation(false);
    for (int c = 0; c < kProtocolGridColumns; ++c)
        setColumnWidth(c, kColumnWidths[c]);
    // The least width gives the value column its base width.
    setMinimumWidth(gridWidth(kColumnWidths[kProtocolGridColumns - 1]));
    setMaximumHeight(kLargestGridHeight);
}

int ProtocolGridView::gridWidth(int valueColumn) const
{
    // Adds the frame on both sides, the always-on vertical bar, the fixed columns and the given
    // value column. E.g. a frame of 1 and a 16-pixel bar with a 140 value column give 2 + 16 + 120
    // + 140 + 140 = 418.
    int width = 2 * frameWidth() + verticalScrollBar()->sizeHint().width() + valueColumn;
    for (int c = 0; c < kProtocolGridColumns - 1; ++c)
        width += kColumnWidths[c];
    return width;
}

QSize ProtocolGridView::sizeHint() const
{
    // Wide enough for the longest text of the value column (its memos), as far as the page allows.
    const QFontMetrics metrics(font());
    int widest = kColumnWidths[kProtocolGridColumns - 1];
    for (int row = 0; row <= kLastProtocolGridRow; ++row)
        widest = std::max(widest, metrics.horizontalAdvance(m_state.protocol.grid.at(kProtocolGridColumns - 1, row)) + 8);
    return {gridWidth(std::min(widest, kWidestValueColumn)), QTableView::sizeHint().height()};
}

void ProtocolGridView::showNewDefinition()
{
    // updateGeometry makes the layout ask sizeHint again, so the width follows the new texts.
    updateGeometry();
    scrollToTop();
}

void ProtocolGridView::mousePressEvent(QMouseEvent* event)
{
    // The page's handling runs before Qt's, so a cycled value and the new selection are in place
    // before the view acts on the press.
    leftPress(event);
    QTableView::mousePressEvent(event);
}

void ProtocolGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The second press of a fast double click arrives as this event: it cycles a choice again.
    // A cell that takes typing opens its editor as before.
    const QModelIndex at = indexAt(event->position().toPoint());
    leftPress(event);
    // Only editable cells get Qt's double-click handling, which can open an editor. On other cells
    // the event stops here, so the second press only cycles again.
    if (at.isValid() && (m_model.flags(at) & Qt::ItemIsEditable))
        QTableView::mouseDoubleClickEvent(event);
    else
        event->accept();
}

void ProtocolGridView::leftPress(QMouseEvent* event)
{
    const QModelIndex at = indexAt(event->position().toPoint());
    // Acts only on left presses on body cells. sgrProtocolMouseDown updates the state first, then
    // the selection restarts at that cell and a drag begins for mouseMoveEvent to extend.
    if (event->button() == Qt::LeftButton && at.isValid() && at.row() >= 1) {
        sgrProtocolMouseDown(m_state, at.column(), at.row());
        GridSelection& s = selectionOf(m_state);
        GridSelectCell(s, at.column(), at.row());
        s.dragging = true;
        m_model.reload(); // a cycled choice shows at once
        viewport()->update();
    }
}

void ProtocolGridView::mouseMoveEvent(QMouseEvent* event)
{
    GridSelection& s = selectionOf(m_state);
    const QModelIndex at = indexAt(event->position().toPoint());
    // Extends only when the pointer reaches a cell other than the current end, so moving inside
    // one cell causes no repaint.
    if ((event->buttons() & Qt::LeftButton) && s.dragging && at.isValid() && at.row() >= 1
        && (at.column() != s.endColumn || at.row() != s.endRow)) {
        GridDragTo(s, at.column(), at.row());
        viewport()->update();
    }
    QTableView::mouseMoveEvent(event);
}

void ProtocolGridView::mouseReleaseEvent(QMouseEvent* event)
{
    // Any button release ends the drag.
    selectionOf(m_state).dragging = false;
    QTableView::mouseReleaseEvent(event);
}

void ProtocolGridView::keyPressEvent(QKeyEvent* event)
{
    const bool arrow = event->key() == Qt::Key_Up || event->key() == Qt::Key_Down || event->key() == Qt::Key_Left
                       || event->key() == Qt::Key_Right;
    m_extending = arrow && (event->modifiers() & Qt::ShiftModifier);
    if (m_extending) {
        // Shift with an arrow moves the current cell without a selection of the view's own.
        const QModelIndex from = currentIndex().isValid() ? currentIndex() : m_model.index(1, 0);
        int column = from.column();
        int row = from.row();
        // Moves are clamped: up stops at row 1 rather than the header, down at the last row, left
        // and right at the outer columns.
        if (event->key() == Qt::Key_Up)
            row = std::max(1, row - 1);
        else if (event->key() == Qt::Key_Down)
            row = std::min(kLastProtocolGridRow, row + 1);
        else if (event->key() == Qt::Key_Left)
            column = std::max(0, column - 1);
        else
            column = std::min(kProtocolGridColumns - 1, column + 1);
        // setCurrentIndex calls currentChanged while m_extending is still true, so the selection
        // end moves instead of the selection restarting. Only then is the flag cleared.
        setCurrentIndex(m_model.index(row, column));
        m_extending = false;
        event->accept();
        return;
    }
    // Every other key, plain arrows included, goes to Qt. A current-cell move it makes reaches
    // currentChanged with m_extending false and selects that cell alone.
    QTableView::keyPressEvent(event);
}

void ProtocolGridView::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (!current.isValid() || current.row() < 1)
        return;
    GridSelection& s = selectionOf(m_state);
    // During a drag or a Shift+arrow the end moves away from the anchor. Any other move of the
    // current cell starts a new one-cell selection.
    if (m_extending || s.dragging)
        GridDragTo(s, current.column(), current.row());
    else
        GridSelectCell(s, current.column(), current.row());
    viewport()->update();
}

// ---- page

ProtocolPanel::ProtocolPanel(AnalyzerState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("ProtocolPanel"));
    m_cmbProtocol = new QComboBox(this);
    m_cmbProtocol->setObjectName(QStringLiteral("cmbProtocol"));
    m_cmbProtocol->setMinimumWidth(200);
    m_btnAnalysis = new QPushButton(QStringLiteral("解析"), this);
    m_btnAnalysis->setObjectName(QStringLiteral("btnAnalysis"));
    m_btnClear = new QPushButton(QStringLiteral("CLEAR"), this);
    m_btnClear->setObjectName(QStringLiteral("btnClear"));
    m_btnPtcUpDate = new QPushButton(QStringLiteral("ﾌﾟﾛﾄｺﾙ再読込"), this);
    m_btnPtcUpDate->setObjectName(QStringLiteral("btnPtcUpDate"));
    m_sgrProtocol = new ProtocolGridView(state, this);
    m_resultSlot = new QWidget(this);
    m_resultSlot->setObjectName(QStringLiteral("rchPtcTextSlot"));
    auto* slotLayout = new QVBoxLayout(m_resultSlot);
    slotLayout->setContentsMargins(0, 0, 0, 0);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_cmbProtocol);
    buttons->addWidget(m_btnAnalysis);
    buttons->addWidget(m_btnClear);
    buttons->addWidget(m_btnPtcUpDate);
    // The stretch keeps the chooser and buttons packed to the left.
    buttons->addStretch(1);
    // The grid grows with the page up to its largest height and is as wide as its texts need;
    // the result pane takes the rest.
    m_sgrProtocol->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* gridColumn = new QVBoxLayout;
    gridColumn->addWidget(m_sgrProtocol, 1);
    // Once the grid reaches its largest height, this spacer takes the height left below it.
    gridColumn->addStretch(0);
    auto* body = new QHBoxLayout;
    body->addLayout(gridColumn);
    // The result slot has stretch 1, so it takes all the width the grid leaves.
    body->addWidget(m_resultSlot, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(buttons);
    layout->addLayout(body, 1);

    // activated fires only for choices the user makes, not for setCurrentIndex; cmbProtocolChange
    // also checks m_loading.
    connect(m_cmbProtocol, &QComboBox::activated, this, &ProtocolPanel::cmbProtocolChange);
    connect(m_btnPtcUpDate, &QPushButton::clicked, this, &ProtocolPanel::btnPtcUpDateClick);
    connect(m_btnClear, &QPushButton::clicked, this, &ProtocolPanel::clearRequested);
    // After the handler runs, loadFromState shows whatever the analysis changed in the state.
    connect(m_btnAnalysis, &QPushButton::clicked, this, [this] {
        if (m_analysis)
            m_analysis();
        loadFromState();
    });
}

void ProtocolPanel::setAnalysisHandler(std::function<void()> handler)
{
    m_analysis = std::move(handler);
    // Reloads so the analysis button's enabling follows the new handler.
    loadFromState();
}

void ProtocolPanel::loadFromState()
{
    const ProtocolState& p = m_state.protocol;
    // Another definition is shown from its first row.
    const bool newDefinition = p.chooserText != m_shownDefinition;
    m_shownDefinition = p.chooserText;
    // While m_loading is set, cmbProtocolChange ignores anything the refill or setCurrentIndex
    // below might emit.
    m_loading = true;
    // The combo is rebuilt only when the count or any item text differs; an equal list is left
    // alone.
    if (m_cmbProtocol->count() != p.chooserItems.size()
        || [&] {
               for (int i = 0; i < m_cmbProtocol->count(); ++i)
                   if (m_cmbProtocol->itemText(i) != p.chooserItems[i])
                       return true;
               return false;
           }()) {
        m_cmbProtocol->clear();
        m_cmbProtocol->addItems(p.chooserItems);
    }
    // A chooser text missing from the list gives indexOf -1, which leaves the combo with no
    // current item.
    m_cmbProtocol->setCurrentIndex(int(p.chooserItems.indexOf(p.chooserText)));
    m_loading = false;
    // Nothing can be analysed until an analysis is attached to the page.
    m_btnAnalysis->setEnabled(p.analysisEnabled && bool(m_analysis));
    m_sgrProtocol->gridModel().reload();
    if (newDefinition)
        m_sgrProtocol->showNewDefinition();
    m_sgrProtocol->viewport()->update();
}

void ProtocolPanel::cmbProtocolChange(int index)
{
    if (m_loading)
        return;
    // Calls the state-level handler of the same name in namespace seiran, then shows its result.
    seiran::cmbProtocolChange(m_state, index);
    loadFromState();
    m_sgrProtocol->showNewDefinition(); // also a definition read again under the same name
}

void ProtocolPanel::btnPtcUpDateClick()
{
    // Reads the definitions again through the state and shows them. The grid returns to its first
    // row even when the chooser text did not change.
    seiran::btnPtcUpDateClick(m_state);
    loadFromState();
    m_sgrProtocol->showNewDefinition();
}

} // namespace seiran::app
