/*
 * Builds the signal list's pop-up menu and opens it on the grid's context-menu request. Each time
 * it opens, the four items are first enabled for the row under the mouse, and a chosen item runs
 * the matching seiran handler on the page's state. Bus and Wire act on the grid's selection, so it
 * is copied into the page's GridSelection before the handler runs and read back afterwards,
 * followed by a redraw. DEC and HEX use only the remembered popup row.
 */
#include "SignalListMenu.h"

#include "AnalyzerPanel.h"
#include "BusBox.h"
#include "FrontEnd.h"
#include "SignalGrid.h"
#include "bus/BusCommands.h"
#include "core/AnalyzerState.h"

#include <QMenu>

namespace seiran::app {

SignalListMenu::SignalListMenu(AnalyzerState& state, AnalyzerPanel& panel, BusBox& busBox, QObject* parent)
    : QObject(parent)
    , m_state(state)
    , m_panel(panel)
    , m_busBox(busBox)
    , m_menu(new QMenu(&panel))
{
    m_menu->setObjectName(QStringLiteral("PopupSgrSignal"));
    m_bus = m_menu->addAction(QStringLiteral("Bus"));
    m_bus->setObjectName(QStringLiteral("pmnuBus"));
    m_wire = m_menu->addAction(QStringLiteral("Wire"));
    m_wire->setObjectName(QStringLiteral("pmnuWire"));
    m_dec = m_menu->addAction(QStringLiteral("DEC"));
    m_dec->setObjectName(QStringLiteral("pmnuDEC"));
    m_hex = m_menu->addAction(QStringLiteral("HEX"));
    m_hex->setObjectName(QStringLiteral("pmnuHEX"));
    connect(m_bus, &QAction::triggered, this, &SignalListMenu::pmnuBusClick);
    connect(m_wire, &QAction::triggered, this, &SignalListMenu::pmnuWireClick);
    connect(m_dec, &QAction::triggered, this, &SignalListMenu::pmnuDECClick);
    connect(m_hex, &QAction::triggered, this, &SignalListMenu::pmnuHEXClick);

    SignalGrid* grid = m_panel.sgrSignal();
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(grid, &QWidget::customContextMenuRequested, this, &SignalListMenu::showMenu);
}

void SignalListMenu::showMenu(const QPoint& position)
{
    SignalGrid* grid = m_panel.sgrSignal();
    // A click below the last row (rowAt gives -1) is treated as the header row 0.
    PopupSgrSignalPopup(std::max(grid->rowAt(position.y()), 0));
    m_menu->popup(grid->viewport()->mapToGlobal(position));
}

void SignalListMenu::PopupSgrSignalPopup(int gridRow)
{
    m_popupRow = gridRow;
    const int page = m_panel.page();
    // Whether the panel is visible is part of what decides the items allowed.
    const BusPopupItems items = BusPopupState(m_state.pages[std::size_t(page)], gridRow, m_panel.isVisible());
    m_bus->setEnabled(items.bus);
    m_wire->setEnabled(items.wire);
    m_dec->setEnabled(items.dec);
    m_hex->setEnabled(items.hex);
}

void SignalListMenu::selectionToState()
{
    const int page = m_panel.page();
    const SignalListSelection& rows = m_panel.sgrSignal()->selection(page);
    // Only the row fields carry the list's selection; the other GridSelection fields are set to
    // zero and false.
    m_state.gridSelection[std::size_t(page)] = GridSelection{0, 0, rows.top, rows.bottom, 0, rows.anchor, 0, rows.end, false};
}

void SignalListMenu::selectionFromState()
{
    const int page = m_panel.page();
    const GridSelection& s = m_state.gridSelection[std::size_t(page)];
    SignalListSelection& rows = m_panel.sgrSignal()->selection(page);
    rows.top = s.top;
    rows.bottom = s.bottom;
    rows.anchor = s.anchorRow;
    rows.end = s.endRow;
}

void SignalListMenu::rowsChanged()
{
    // The signal list is built again from the rows, and the page drawn.
    selectionFromState();
    m_state.frontEnd().requestRedraw(m_panel.page());
}

void SignalListMenu::pmnuBusClick()
{
    const int page = m_panel.page();
    selectionToState();
    // Without a proposal no dialog opens, but the rows are still read back and the page redrawn.
    const std::optional<BusProposal> proposal = seiran::pmnuBusClick(m_state, page);
    if (proposal) {
        m_busBox.load(page, *proposal);
        m_busBox.exec();
    }
    // Runs after the dialog closes, whatever it did, so the list and the page show the rows as
    // they now are.
    rowsChanged();
}

void SignalListMenu::pmnuWireClick()
{
    selectionToState();
    // Wire uses both the copied selection and the row the menu opened on.
    seiran::pmnuWireClick(m_state, m_panel.page(), m_popupRow);
    rowsChanged();
}

// DEC and HEX neither copy the selection nor read it back, and no redraw follows here.
void SignalListMenu::pmnuDECClick() { seiran::pmnuDECClick(m_state, m_panel.page(), m_popupRow); }

void SignalListMenu::pmnuHEXClick() { seiran::pmnuHEXClick(m_state, m_panel.page(), m_popupRow); }

} // namespace seiran::app
