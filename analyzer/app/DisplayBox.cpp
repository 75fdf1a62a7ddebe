/*
 * Builds the modal display dialog over an AnalyzerState and passes each edit of the channel-origin
 * box and the heavy-line box to the state's display functions as it is made. loadFromState fills
 * the widgets with m_loading raised, so that filling them is not passed back as an edit. OK calls
 * displayOKBtnClick and calls SaveSettings only when the ask-unsaved box differs from the stored
 * flag. Cancel, and closing the window, go through displayCancelBtnClick.
 */
#include "DisplayBox.h"

#include "core/AnalyzerState.h"
#include "files/DisplaySettings.h"
#include "files/SettingsFile.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace seiran::app {

DisplayBox::DisplayBox(AnalyzerState& state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_cmbChStNo(new QComboBox(this))
    , m_cboxHeavyLine(new QCheckBox(QStringLiteral("波形のLを太線にする"), this))
    , m_cboxAskUnsaved(new QCheckBox(QStringLiteral("保存していないデータを終了時などに確認する"), this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_cancel(new QPushButton(QStringLiteral("キャンセル"), this))
{
    setObjectName(QStringLiteral("TdlgDisplayBox"));
    setWindowTitle(QStringLiteral("表示"));
    setModal(true);

    m_cmbChStNo->setObjectName(QStringLiteral("cmbChStNo"));
    m_cmbChStNo->setEditable(true); // any number may be typed; 0 and 1 are offered
    m_cmbChStNo->addItems({QStringLiteral("0"), QStringLiteral("1")});
    m_cmbChStNo->setMinimumWidth(56);
    m_cboxHeavyLine->setObjectName(QStringLiteral("cboxHeavyLine"));
    m_cboxAskUnsaved->setObjectName(QStringLiteral("cboxAskUnsaved"));
    m_ok->setDefault(true);

    auto* origin = new QHBoxLayout;
    origin->addWidget(new QLabel(QStringLiteral("チャンネル番号の表示"), this));
    origin->addWidget(m_cmbChStNo);
    origin->addWidget(new QLabel(QStringLiteral("から"), this));
    origin->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(18, 16, 18, 12);
    layout->setSpacing(12);
    layout->addLayout(origin);
    layout->addWidget(m_cboxHeavyLine);
    layout->addWidget(m_cboxAskUnsaved);
    layout->addLayout(buttons);

    connect(m_cmbChStNo, &QComboBox::currentTextChanged, this, &DisplayBox::cmbChStNoChange);
    connect(m_cboxHeavyLine, &QCheckBox::clicked, this, &DisplayBox::cboxHeavyLineClick);
    connect(m_ok, &QPushButton::clicked, this, &DisplayBox::OKBtnClick);
    connect(m_cancel, &QPushButton::clicked, this, &DisplayBox::CancelBtnClick);
    // Closing the window is a Cancel.
    connect(this, &QDialog::rejected, this, [this] {
        // reject() in CancelBtnClick also emits rejected, so the state's visible flag decides
        // whether this lambda runs displayCancelBtnClick after that.
        if (m_state.displayDialog.visible)
            displayCancelBtnClick(m_state);
    });
}

void DisplayBox::loadFromState()
{
    // setCurrentText emits currentTextChanged; without this flag the load would reach
    // seiran::cmbChStNoChange as if the user had typed it.
    m_loading = true;
    m_cmbChStNo->setCurrentText(m_state.displayDialog.originText);
    m_cboxHeavyLine->setChecked(m_state.displayDialog.heavyLine);
    m_cboxAskUnsaved->setChecked(m_state.settings.askUnsaved);
    m_loading = false;
}

// Each change, typed or picked from the list, reaches the state at once, so the live settings
// follow the box before OK.
void DisplayBox::cmbChStNoChange(const QString& text)
{
    if (!m_loading)
        seiran::cmbChStNoChange(m_state, text);
}

void DisplayBox::cboxHeavyLineClick(bool checked)
{
    // QCheckBox::clicked is emitted only by user interaction, not by setChecked, so loadFromState
    // needs no guard here.
    seiran::cboxHeavyLineClick(m_state, checked);
}

void DisplayBox::OKBtnClick()
{
    displayOKBtnClick(m_state);
    // The ask-unsaved flag is not among the state's dialog fields. It is written only on OK, and
    // an unchanged box causes no SaveSettings call.
    if (m_cboxAskUnsaved->isChecked() != m_state.settings.askUnsaved) {
        m_state.settings.askUnsaved = m_cboxAskUnsaved->isChecked();
        SaveSettings(m_state);
    }
    accept();
}

void DisplayBox::CancelBtnClick()
{
    displayCancelBtnClick(m_state);
    // Reloading makes the next opening show the state's values, including the ask-unsaved box,
    // which Cancel never stored.
    loadFromState();
    reject();
}

} // namespace seiran::app
