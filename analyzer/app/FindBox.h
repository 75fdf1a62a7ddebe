#pragma once

#include "find/Find.h"

#include <QDialog>

class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;

namespace seiran {
class AnalyzerState;
}

namespace seiran::app {

class AnalyzerPanel;

// The find dialog TdlgFindBox ("FIND") and the FIND and NEXT buttons of the analyzer pages: a jump
// to a cursor or a time, a hexadecimal value on a channel range, the next compare error, or the
// next decoded unit whose text holds a text. The
// fields are the page's find state; OK stores them and runs the first search, NEXT continues it.
// A hit moves cursor B (cursor A for a time jump on a compressed page) and centres the view on it.
class FindBox final : public QDialog {
    Q_OBJECT
public:
    FindBox(AnalyzerState& state, AnalyzerPanel& panel, QWidget* parent = nullptr);

    QRadioButton* rbtnCursor() const { return m_rbtnCursor; }
    QRadioButton* rbtnTime() const { return m_rbtnTime; }
    QRadioButton* rbtnValue() const { return m_rbtnValue; }
    QRadioButton* rbtnCmpError() const { return m_rbtnCmpError; }
    QRadioButton* rbtnDecoded() const { return m_rbtnDecoded; }
    QLineEdit* edtFindDecoded() const { return m_edtFindDecoded; }
    QComboBox* cmbCursor() const { return m_cmbCursor; }
    QLineEdit* edtFindTime() const { return m_edtFindTime; }
    QLineEdit* edtAfterTime() const { return m_edtAfterTime; }
    QLineEdit* edtFindCH() const { return m_edtFindCH; }
    QLineEdit* edtFindValue() const { return m_edtFindValue; }
    QLineEdit* edtCmpAfterTime() const { return m_edtCmpAfterTime; }
    QLabel* lblFindTime() const { return m_lblFindTime; }
    QLabel* lblAfterTime() const { return m_lblAfterTime; }
    QLabel* lblCmpAfterTime() const { return m_lblCmpAfterTime; }
    QPushButton* okButton() const { return m_ok; }
    QAction* findForwardAction() const { return m_forward; }
    QAction* findBackwardAction() const { return m_backward; }
    // What the last OK or NEXT found.
    const FindResult& lastResult() const { return m_last; }

    // ---- handlers
    // FIND: loads the dialog from the page shown and shows it modally.
    void btnFindClick();
    // Loads the dialog from the page's find state without showing it.
    void load(int page);
    void OKBtnClick();
    // NEXT on the page shown; with Shift held, the value search steps back from cursor B.
    void btnNextClick();
    // F3 and Shift+F3: the value search from cursor B, forwards or backwards, wherever cursor B is.
    void findFromCursor(SearchDirection direction);

private:
    void showResult(int page);

    AnalyzerState& m_state;
    AnalyzerPanel& m_panel;
    int m_page = 0;
    FindResult m_last;
    QRadioButton* m_rbtnCursor;
    QRadioButton* m_rbtnTime;
    QRadioButton* m_rbtnValue;
    QRadioButton* m_rbtnCmpError;
    QComboBox* m_cmbCursor;
    QLineEdit* m_edtFindTime;
    QLabel* m_lblFindTime;
    QLineEdit* m_edtAfterTime;
    QLabel* m_lblAfterTime;
    QLineEdit* m_edtFindCH;
    QLineEdit* m_edtFindValue;
    QLineEdit* m_edtCmpAfterTime;
    QLabel* m_lblCmpAfterTime;
    QRadioButton* m_rbtnDecoded;
    QLineEdit* m_edtFindDecoded;
    QPushButton* m_ok;
    QPushButton* m_cancel;
    QAction* m_forward;
    QAction* m_backward;
};

} // namespace seiran::app
