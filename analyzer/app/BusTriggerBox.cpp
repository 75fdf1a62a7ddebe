/*
 * Shows and edits the trigger conditions of one bus in a read-only grid whose cells all come from
 * BusTriggerCellAt. The constructor registers a callback with the panel, so the trigger grid calls
 * load and then exec for a bus row. load gets a BusTriggerDialog from OpenBusTrigger; the handlers
 * pass it to BusTriggerCellClick and BusTriggerValueChange, and when either returns true showCells
 * redraws every cell. Every close other than OK goes through reject and BusTriggerCancel.
 */
#include "BusTriggerBox.h"

#include "AnalyzerPanel.h"
#include "GridLook.h"
#include "core/AnalyzerState.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace seiran::app {

namespace {

// Pixel sizes of the name column, of each channel column after it, and of every grid row.
constexpr int kNameColumnWidth = 64;
constexpr int kChannelColumnWidth = 28;
constexpr int kRowHeight = 20;
const QColor kHeaderBack(0, 0, 128); // dark blue

} // namespace

BusTriggerBox::BusTriggerBox(AnalyzerState& state, AnalyzerPanel& panel, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_grid(new QTableWidget(this))
    , m_lblBusValue(new QLabel(this))
    , m_edtBusValue(new QLineEdit(this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_cancel(new QPushButton(QStringLiteral("キャンセル"), this))
{
    setObjectName(QStringLiteral("dlgBusTriggerBox"));
    setWindowTitle(QStringLiteral("トリガ"));
    m_grid->setObjectName(QStringLiteral("sgrBusTrigger"));
    m_lblBusValue->setObjectName(QStringLiteral("lblBusValue"));
    m_edtBusValue->setObjectName(QStringLiteral("edtBusValue"));
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    // Clicks arrive only through cellPressed; with editing, selection and focus off, a pressed
    // cell shows neither an editor nor a highlight.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::NoSelection);
    m_grid->setFocusPolicy(Qt::NoFocus);
    m_grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_grid->setFont(gridFont());
    m_grid->setColumnCount(BusTriggerDialog::kColumns);
    m_grid->setColumnWidth(0, kNameColumnWidth);
    for (int c = 1; c < BusTriggerDialog::kColumns; ++c)
        m_grid->setColumnWidth(c, kChannelColumnWidth);

    auto* value = new QHBoxLayout;
    value->addWidget(m_lblBusValue);
    value->addWidget(m_edtBusValue, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_grid);
    layout->addLayout(value);
    layout->addLayout(buttons);
    // SetFixedSize makes the dialog follow the grid size that load fixes, which changes with the
    // number of bands.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(m_grid, &QTableWidget::cellPressed, this, &BusTriggerBox::sgrBusTriggerMouseDown);
    connect(m_edtBusValue, &QLineEdit::textEdited, this, &BusTriggerBox::edtBusValueChange);
    // OK makes no further call, so the conditions stay as edited; only the cancel path calls
    // BusTriggerCancel.
    connect(m_ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_cancel, &QPushButton::clicked, this, &BusTriggerBox::CancelBtnClick);

    // The trigger grid opens this dialog on a bus row and sends the conditions afterwards.
    panel.setBusTriggerOpener([this](int page, int row) {
        load(page, row);
        exec();
    });
}

void BusTriggerBox::load(int page, int row)
{
    m_dialog = OpenBusTrigger(m_state, page, row);
    // Every band shows whole, without scrolling.
    m_grid->setRowCount(m_dialog.gridRows());
    for (int r = 0; r < m_dialog.gridRows(); ++r)
        m_grid->setRowHeight(r, kRowHeight);
    // The width counts 16 channel columns, 64 + 16 × 28 = 512 pixels plus both frame edges. The
    // height is 20 pixels per grid row, so two bands of three rows give 120 pixels plus the frame.
    m_grid->setFixedSize(kNameColumnWidth + 16 * kChannelColumnWidth + 2 * m_grid->frameWidth(),
                         m_dialog.gridRows() * kRowHeight + 2 * m_grid->frameWidth());
    m_lblBusValue->setText(m_dialog.valueLabel);
    m_edtBusValue->setText(m_dialog.value);
    showCells();
}

void BusTriggerBox::showCells()
{
    for (int r = 0; r < m_dialog.gridRows(); ++r) {
        for (int c = 0; c < BusTriggerDialog::kColumns; ++c) {
            // Every cell gets a new item on each call; header cells are white on dark blue.
            const BusTriggerCell cell = BusTriggerCellAt(m_state, m_dialog, c, r);
            auto* item = new QTableWidgetItem(cell.text);
            item->setTextAlignment(Qt::AlignCenter);
            if (cell.header) {
                item->setBackground(kHeaderBack);
                item->setForeground(Qt::white);
            }
            m_grid->setItem(r, c, item);
        }
    }
}

void BusTriggerBox::sgrBusTriggerMouseDown(int gridRow, int column)
{
    // The grid reports the row first, but BusTriggerCellClick takes the column first.
    if (BusTriggerCellClick(m_state, m_dialog, column, gridRow))
        showCells();
}

void BusTriggerBox::edtBusValueChange(const QString& text)
{
    // textEdited fires only on typing, so the setText in load does not reach this handler.
    if (BusTriggerValueChange(m_state, m_dialog, text))
        showCells();
}

void BusTriggerBox::CancelBtnClick() { reject(); }

void BusTriggerBox::reject()
{
    // Cancel, Esc and the close button all end here, and the conditions recorded by OpenBusTrigger
    // are put back before the dialog closes.
    BusTriggerCancel(m_state, m_dialog);
    QDialog::reject();
}

} // namespace seiran::app
