#pragma once

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QWidget>

#include <functional>

class QComboBox;
class QPushButton;

namespace seiran {
class AnalyzerState;
}

namespace seiran::app {

// The cells of the settings grid, read from and written to state.protocol.grid. Row 0 is the
// header; a cell takes typing only while the state allows it (set by the last mouse press).
class ProtocolGridModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit ProtocolGridModel(AnalyzerState& state, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void reload(); // the grid in the state changed

private:
    AnalyzerState& m_state;
};

// Cells inside the page's GridSelection white on navy, the header on the button face.
class ProtocolCellDelegate final : public QStyledItemDelegate {
    Q_OBJECT
public:
    ProtocolCellDelegate(AnalyzerState& state, QObject* parent) : QStyledItemDelegate(parent), m_state(state) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;

private:
    AnalyzerState& m_state;
};

// sgrProtocol: a press cycles a choice cell or allows typing, a drag extends the selection, and
// Shift with an arrow key moves the selection's end.
class ProtocolGridView final : public QTableView {
    Q_OBJECT
public:
    explicit ProtocolGridView(AnalyzerState& state, QWidget* parent = nullptr);
    ProtocolGridModel& gridModel() { return m_model; }
    QSize sizeHint() const override;
    // A definition was loaded: the width follows its texts, and it is shown from its first row.
    void showNewDefinition();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;

private:
    void leftPress(QMouseEvent* event);
    int gridWidth(int valueColumn) const;

    AnalyzerState& m_state;
    ProtocolGridModel m_model;
    ProtocolCellDelegate m_delegate;
    bool m_extending = false; // Shift+arrow moves the end, not the anchor
};

// The protocol page ("プロトコル"): the definition chooser, the analysis buttons, the settings
// grid and, beside it, resultSlot(), the empty area that the result pane (rchPtcText) is put
// into by whoever owns the result document.
class ProtocolPanel final : public QWidget {
    Q_OBJECT
public:
    explicit ProtocolPanel(AnalyzerState& state, QWidget* parent = nullptr);

    // Shows what state.protocol holds: chooser entries and text, grid, button states.
    void loadFromState();

    // "解析" runs this; while none is set the button stays disabled.
    void setAnalysisHandler(std::function<void()> handler);

    QComboBox* cmbProtocol() const { return m_cmbProtocol; }
    QPushButton* btnAnalysis() const { return m_btnAnalysis; }
    QPushButton* btnClear() const { return m_btnClear; }
    QPushButton* btnPtcUpDate() const { return m_btnPtcUpDate; }
    ProtocolGridView* sgrProtocol() const { return m_sgrProtocol; }
    // Object name "rchPtcTextSlot", with a vertical layout that holds nothing yet.
    QWidget* resultSlot() const { return m_resultSlot; }

    void cmbProtocolChange(int index);
    void btnPtcUpDateClick();

signals:
    // "CLEAR" was pressed: the owner of the result pane asks and clears it.
    void clearRequested();

private:
    AnalyzerState& m_state;
    QComboBox* m_cmbProtocol;
    QPushButton* m_btnAnalysis;
    QPushButton* m_btnClear;
    QPushButton* m_btnPtcUpDate;
    ProtocolGridView* m_sgrProtocol;
    QWidget* m_resultSlot;
    std::function<void()> m_analysis;
    bool m_loading = false;
    QString m_shownDefinition; // the chooser text the grid was last loaded for
};

} // namespace seiran::app
