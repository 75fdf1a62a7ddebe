/*
 * Ties the FIND dialog to an analyzer panel. The panel's FIND button loads the dialog from the
 * page's find state through seiran::btnFindClick and shows it modally. OK collects the checked
 * kind and every field's text into FindSettings and runs FindOk. NEXT runs FindNext, while
 * Shift+NEXT, F3 and Shift+F3 run FindValueFromCursor. Each search stores its FindResult in m_last
 * and the page it ran on in m_page, then refreshes the panel's cursors for that page. The five
 * radio buttons share one exclusive group, and editing a field checks the button of its kind.
 */
#include "FindBox.h"

#include "AnalyzerPanel.h"
#include "core/AnalyzerState.h"
#include "cursor/CursorController.h"
#include "find/FindDialog.h"

#include <QAction>
#include <QButtonGroup>
#include <QGuiApplication>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QVBoxLayout>

namespace seiran::app {

namespace {

// Each edit gets an object name and a fixed width, so the rows in the grid keep their layout
// whatever text is loaded.
QLineEdit* makeEdit(const char* name, int width, QWidget* parent)
{
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    edit->setFixedWidth(width);
    return edit;
}

QLabel* makeLabel(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

} // namespace

FindBox::FindBox(AnalyzerState& state, AnalyzerPanel& panel, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_panel(panel)
    , m_rbtnCursor(new QRadioButton(QStringLiteral("カーソル"), this))
    , m_rbtnTime(new QRadioButton(this))
    , m_rbtnValue(new QRadioButton(this))
    , m_rbtnCmpError(new QRadioButton(this))
    , m_cmbCursor(new QComboBox(this))
    , m_edtFindTime(makeEdit("edtFindTime", 90, this))
    , m_lblFindTime(makeLabel({}, this))
    , m_edtAfterTime(makeEdit("edtAfterTime", 90, this))
    , m_lblAfterTime(makeLabel({}, this))
    , m_edtFindCH(makeEdit("edtFindCH", 60, this))
    , m_edtFindValue(makeEdit("edtFindValue", 130, this))
    , m_edtCmpAfterTime(makeEdit("edtCmpAfterTime", 90, this))
    , m_lblCmpAfterTime(makeLabel({}, this))
    , m_rbtnDecoded(new QRadioButton(this))
    , m_edtFindDecoded(makeEdit("edtFindDecoded", 160, this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_cancel(new QPushButton(QStringLiteral("キャンセル"), this))
    , m_forward(new QAction(QStringLiteral("カーソルBから次の値を探す"), &panel))
    , m_backward(new QAction(QStringLiteral("カーソルBから前の値を探す"), &panel))
{
    setObjectName(QStringLiteral("dlgFindBox"));
    setWindowTitle(QStringLiteral("FIND"));
    m_rbtnCursor->setObjectName(QStringLiteral("rbtnCursor"));
    m_rbtnTime->setObjectName(QStringLiteral("rbtnTime"));
    m_rbtnValue->setObjectName(QStringLiteral("rbtnValue"));
    m_rbtnCmpError->setObjectName(QStringLiteral("rbtnCmpError"));
    m_rbtnDecoded->setObjectName(QStringLiteral("rbtnDecoded"));
    m_cmbCursor->setObjectName(QStringLiteral("cmbCursor"));
    m_cmbCursor->addItems({QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")});
    m_lblFindTime->setObjectName(QStringLiteral("lblFindTime"));
    m_lblAfterTime->setObjectName(QStringLiteral("lblAfterTime"));
    m_lblCmpAfterTime->setObjectName(QStringLiteral("lblCmpAfterTime"));
    // One kind at a time, and none checked until a kind has been stored.
    auto* kinds = new QButtonGroup(this);
    for (QRadioButton* b : {m_rbtnCursor, m_rbtnTime, m_rbtnValue, m_rbtnCmpError, m_rbtnDecoded})
        kinds->addButton(b);

    auto* grid = new QGridLayout;
    // Puts a row of widgets in order with a trailing stretch, so each search's controls stay
    // packed at the left of grid column 1.
    const auto line = [](std::initializer_list<QWidget*> widgets) {
        auto* row = new QHBoxLayout;
        for (QWidget* w : widgets)
            row->addWidget(w);
        row->addStretch(1);
        return row;
    };
    grid->addWidget(m_rbtnCursor, 0, 0);
    grid->addLayout(line({m_cmbCursor, makeLabel(QStringLiteral("へジャンプ"), this)}), 0, 1);
    grid->addWidget(m_rbtnTime, 1, 0);
    grid->addLayout(line({m_edtFindTime, m_lblFindTime, makeLabel(QStringLiteral("へジャンプ"), this)}), 1, 1);
    grid->addWidget(m_rbtnValue, 2, 0);
    grid->addLayout(line({m_edtAfterTime, m_lblAfterTime, makeLabel(QStringLiteral("から後の"), this), makeLabel(QStringLiteral("CH"), this),
                          m_edtFindCH, makeLabel(QStringLiteral("が、16進で"), this), m_edtFindValue,
                          makeLabel(QStringLiteral("を探す"), this)}),
                    2, 1);
    grid->addWidget(m_rbtnCmpError, 3, 0);
    grid->addLayout(line({m_edtCmpAfterTime, m_lblCmpAfterTime, makeLabel(QStringLiteral("から後の比較エラーを探す"), this)}), 3, 1);
    grid->addWidget(m_rbtnDecoded, 4, 0);
    grid->addLayout(line({m_edtFindDecoded, makeLabel(QStringLiteral("を含むデコード結果を探す"), this)}), 4, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);
    m_ok->setDefault(true);

    // Editing a field chooses its kind of search.
    connect(m_cmbCursor, &QComboBox::activated, m_rbtnCursor, [this] { m_rbtnCursor->setChecked(true); });
    // textEdited fires only for user typing, not for setText, so load() can fill the fields
    // without changing which kind is checked.
    connect(m_edtFindTime, &QLineEdit::textEdited, m_rbtnTime, [this] { m_rbtnTime->setChecked(true); });
    // The three fields of the value search check the same button.
    for (QLineEdit* e : {m_edtAfterTime, m_edtFindCH, m_edtFindValue})
        connect(e, &QLineEdit::textEdited, m_rbtnValue, [this] { m_rbtnValue->setChecked(true); });
    connect(m_edtCmpAfterTime, &QLineEdit::textEdited, m_rbtnCmpError, [this] { m_rbtnCmpError->setChecked(true); });
    connect(m_edtFindDecoded, &QLineEdit::textEdited, m_rbtnDecoded, [this] { m_rbtnDecoded->setChecked(true); });
    connect(m_ok, &QPushButton::clicked, this, &FindBox::OKBtnClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);

    // The panel's FIND and NEXT buttons are enabled here and routed to this dialog.
    QPushButton* find = m_panel.btnFind();
    QPushButton* next = m_panel.btnNext();
    find->setEnabled(true);
    next->setEnabled(true);
    connect(find, &QPushButton::clicked, this, &FindBox::btnFindClick);
    connect(next, &QPushButton::clicked, this, &FindBox::btnNextClick);
    next->setToolTip(QStringLiteral("次を探す; Shift+クリックで値をカーソルBから前へ (F3 / Shift+F3: カーソルBから次 / 前)"));

    // The value search also steps from wherever cursor B stands, in both directions.
    m_forward->setObjectName(QStringLiteral("actFindForward"));
    m_forward->setShortcut(QKeySequence(Qt::Key_F3));
    m_backward->setObjectName(QStringLiteral("actFindBackward"));
    m_backward->setShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F3));
    for (QAction* action : {m_forward, m_backward}) {
        // The shortcuts act only while focus is inside the panel, so F3 pressed elsewhere does not
        // search this page.
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        m_panel.addAction(action);
    }
    connect(m_forward, &QAction::triggered, this, [this] { findFromCursor(SearchDirection::Forward); });
    connect(m_backward, &QAction::triggered, this, [this] { findFromCursor(SearchDirection::Backward); });
}

void FindBox::load(int page)
{
    m_page = page;
    // The setup depends on whether the waveform scroll bar is enabled as well as on the page's
    // stored find state.
    const FindDialogSetup d = seiran::btnFindClick(m_state, page, m_panel.scrhWave()->isEnabled());
    m_rbtnCursor->setEnabled(d.cursorEnabled);
    // findText returns −1 for a text other than A–D; std::max turns that into index 0, cursor A.
    m_cmbCursor->setCurrentIndex(std::max(m_cmbCursor->findText(d.cursorText), 0));
    m_edtFindTime->setText(d.timeText);
    m_edtAfterTime->setText(d.afterText);
    m_edtAfterTime->setEnabled(d.afterEnabled);
    m_edtCmpAfterTime->setText(d.compareAfterText);
    m_edtCmpAfterTime->setEnabled(d.compareAfterEnabled);
    m_lblAfterTime->setVisible(d.afterUnitsVisible);
    m_lblCmpAfterTime->setVisible(d.afterUnitsVisible);
    m_rbtnCmpError->setEnabled(d.compareEnabled);
    m_edtFindCH->setText(d.channelText);
    m_edtFindValue->setText(d.valueText);
    m_edtFindDecoded->setText(d.decodedText);
    m_rbtnDecoded->setEnabled(d.decodedEnabled);
    m_edtFindDecoded->setEnabled(d.decodedEnabled);
    for (QLabel* unit : {m_lblFindTime, m_lblAfterTime, m_lblCmpAfterTime})
        unit->setText(d.unit);
    // SearchKind::None, or any other kind not listed, maps to nullptr, which leads to the
    // unchecking branch below.
    QRadioButton* checked = d.kind == SearchKind::Cursor ? m_rbtnCursor
                            : d.kind == SearchKind::Time ? m_rbtnTime
                            : d.kind == SearchKind::Value ? m_rbtnValue
                            : d.kind == SearchKind::CompareError ? m_rbtnCmpError
                            : d.kind == SearchKind::DecodedText ? m_rbtnDecoded
                                                                 : nullptr;
    if (checked) {
        checked->setChecked(true);
    } else if (QAbstractButton* any = m_rbtnCursor->group()->checkedButton()) {
        // No kind stored yet: no button is preset.
        m_rbtnCursor->group()->setExclusive(false);
        // An exclusive group does not let its checked button be unchecked, so exclusivity is
        // switched off for this one call and switched back on.
        any->setChecked(false);
        m_rbtnCursor->group()->setExclusive(true);
    }
}

void FindBox::btnFindClick()
{
    // The dialog is reloaded from the panel's current page on each FIND, so text left behind by an
    // earlier Cancel is replaced.
    load(m_panel.page());
    exec();
}

void FindBox::OKBtnClick()
{
    FindSettings dialog;
    // With no button checked, SearchKind::None goes to FindOk.
    dialog.FindKind = m_rbtnCursor->isChecked()     ? SearchKind::Cursor
                      : m_rbtnTime->isChecked()     ? SearchKind::Time
                      : m_rbtnValue->isChecked()    ? SearchKind::Value
                      : m_rbtnCmpError->isChecked() ? SearchKind::CompareError
                      : m_rbtnDecoded->isChecked()  ? SearchKind::DecodedText
                                                    : SearchKind::None;
    dialog.FindCursorText = m_cmbCursor->currentText();
    dialog.FindTimeText = m_edtFindTime->text();
    dialog.FindAfterText = m_edtAfterTime->text();
    dialog.FindChannelText = m_edtFindCH->text();
    dialog.FindValueText = m_edtFindValue->text();
    dialog.FindCompareAfterText = m_edtCmpAfterTime->text();
    dialog.FindDecodedText = m_edtFindDecoded->text();
    // m_page is the page load() used, so OK searches the page the dialog was opened for.
    m_last = FindOk(m_state, m_page, dialog);
    showResult(m_page);
    // A refused field (its message is in the log, or in the conversion error box) stays in the
    // open dialog to be corrected.
    if (!m_last.refused)
        accept();
}

void FindBox::btnNextClick()
{
    // clicked carries no modifiers, so Shift is read from the application's keyboard state at the
    // time of the click.
    if (QGuiApplication::keyboardModifiers() & Qt::ShiftModifier) {
        findFromCursor(SearchDirection::Backward);
        return;
    }
    // NEXT reads the page shown now, not the page FIND last loaded.
    m_page = m_panel.page();
    m_last = FindNext(m_state, m_page);
    showResult(m_page);
}

void FindBox::findFromCursor(SearchDirection direction)
{
    // The search starts from cursor B's current place, whatever the last search was.
    m_page = m_panel.page();
    m_last = FindValueFromCursor(m_state, m_page, direction);
    showResult(m_page);
}

// Each search path ends here with the page it searched.
void FindBox::showResult(int page)
{
    // The search asked for the redraw; the cursor lines and readouts follow the moved cursor.
    m_panel.cursors().cursorsChanged(page);
}

} // namespace seiran::app
