#pragma once

#include "bus/BusRows.h"

#include <QObject>
#include <QPoint>

class QAction;
class QMenu;

namespace seiran {
class AnalyzerState;
}

namespace seiran::app {

class AnalyzerPanel;
class BusBox;

// The pop-up menu of the signal list (PopupSgrSignal: "Bus", "Wire", "DEC", "HEX"). A right click
// on the list remembers the grid row under the mouse (PopupRow) and opens the menu with the items
// that row allows; "Bus" opens the bus dialog for the rows selected.
class SignalListMenu final : public QObject {
    Q_OBJECT
public:
    SignalListMenu(AnalyzerState& state, AnalyzerPanel& panel, BusBox& busBox, QObject* parent = nullptr);

    QMenu* menu() const { return m_menu; }
    QAction* pmnuBus() const { return m_bus; }
    QAction* pmnuWire() const { return m_wire; }
    QAction* pmnuDEC() const { return m_dec; }
    QAction* pmnuHEX() const { return m_hex; }
    int popupRow() const { return m_popupRow; }

    // ---- handlers
    // The menu is about to open on grid row `gridRow` (0 the header): the items are enabled.
    void PopupSgrSignalPopup(int gridRow);
    void pmnuBusClick();
    void pmnuWireClick();
    void pmnuDECClick();
    void pmnuHEXClick();

private:
    void showMenu(const QPoint& position);
    void selectionToState();
    void selectionFromState();
    void rowsChanged();

    AnalyzerState& m_state;
    AnalyzerPanel& m_panel;
    BusBox& m_busBox;
    QMenu* m_menu;
    QAction* m_bus;
    QAction* m_wire;
    QAction* m_dec;
    QAction* m_hex;
    int m_popupRow = 0;
};

} // namespace seiran::app
