/*
 * Builds the modal hardware settings dialog over an AnalyzerState. It has two tabs of combo boxes,
 * period edits and read-only tables, and load() fills them from hardwareDialogView() and
 * moduleList(). The flag m_loading mutes every edit handler while load() fills the controls, so
 * only the user's own changes reach the state's setters. A single read-only explanation box is
 * moved between the two tabs' holder widgets as the tab changes. The tables are sized to their
 * cells by fitToContents(), and fitIntoScreen() then sizes the dialog to hold them within the
 * screen; OK applies the settings to the instrument, and any rejection cancels and reloads.
 */
#include "HardwareDialog.h"

#include "core/AnalyzerState.h"
#include "setup/HardwareSettings.h"
#include "setup/InstrumentSettings.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace seiran::app {

namespace {

// Fixed height of the outline table's header, chosen to hold the two-line labels made in
// createModeTab().
constexpr int kOutlineHeaderHeight = 38;

// Creates a combo box with an object name and the given entries, parented to the tab it sits on.
QComboBox* comboWith(QWidget* parent, const char* name, const QStringList& items)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->addItems(items);
    return combo;
}

// Shows `text` in the combo box, as an entry of its list or as its text when it has none.
void showText(QComboBox* combo, const QString& text)
{
    const int index = combo->findText(text);
    if (index >= 0) {
        combo->setCurrentIndex(index);
    } else {
        // A text not in the list turns the box editable, and it stays so: a later call with a
        // listed text selects that entry but leaves the box editable.
        combo->setEditable(true);
        combo->setEditText(text);
    }
}

QTableWidget* table(QWidget* parent, const char* name, int rows, int columns)
{
    // Every table made here is for display only: no editing, no selection and no scroll bars, a
    // fixed height, and columns stretched to the table's width; rows default to one text line plus
    // 6 pixels.
    auto* grid = new QTableWidget(rows, columns, parent);
    grid->setObjectName(QString::fromLatin1(name));
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionMode(QAbstractItemView::NoSelection);
    grid->verticalHeader()->hide();
    grid->verticalHeader()->setMinimumSectionSize(1);
    grid->verticalHeader()->setDefaultSectionSize(grid->fontMetrics().height() + 6);
    grid->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    grid->setSizeAdjustPolicy(QAbstractScrollArea::AdjustIgnored);
    grid->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    grid->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    return grid;
}

// A table as large as its cells: the columns share its width evenly, each at least as wide as the
// widest text or header of any column, every row as high as its text, no scroll bars, so no cell
// is ever cut off.
void fitToContents(QTableWidget* grid)
{
    QHeaderView* header = grid->horizontalHeader();
    int column = 0;
    for (int c = 0; c < grid->columnCount(); ++c)
        column = std::max({column, static_cast<const QAbstractItemView*>(grid)->sizeHintForColumn(c), header->sectionSizeHint(c)});
    grid->resizeRowsToContents();
    // Example: 5 columns whose widest need is 80 pixels and a 1 pixel frame give a minimum width
    // of 2 + 5 × 80 = 402.
    const int width = 2 * grid->frameWidth() + grid->columnCount() * column;
    // The header counts as the larger of its size hint and its minimum height, so a fixed header
    // height such as kOutlineHeaderHeight is included.
    int height = 2 * grid->frameWidth() + std::max(header->sizeHint().height(), header->minimumHeight());
    for (int r = 0; r < grid->rowCount(); ++r)
        height += grid->rowHeight(r);
    grid->setMinimumSize(width, height);
    // Maximum height equals minimum height: the table is exactly as tall as its header and rows,
    // with no spare space below them.
    grid->setMaximumHeight(height);
}

void setCell(QTableWidget* grid, int row, int column, const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setTextAlignment(Qt::AlignCenter);
    grid->setItem(row, column, item);
}

} // namespace

// Signals are connected only after both tabs exist, because the combo boxes and edits are created
// in createModeTab() and createClockTab().
HardwareDialog::HardwareDialog(AnalyzerState& state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("dlgHardwareBox"));
    setWindowTitle(QStringLiteral("ハードウェア設定"));
    setModal(true);

    m_memComment = new QPlainTextEdit(this);
    m_memComment->setObjectName(QStringLiteral("memComment"));
    m_memComment->setReadOnly(true);
    // The explanation scrolls; it gives up room before anything else does.
    m_memComment->setMinimumHeight(3 * m_memComment->fontMetrics().lineSpacing() + 8);

    m_tabs = new QTabWidget(this);
    m_tabs->setObjectName(QStringLiteral("pctlHardware"));
    m_tabs->addTab(createModeTab(), QStringLiteral("モード"));
    m_tabs->addTab(createClockTab(), QStringLiteral("クロック"));

    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_ok->setObjectName(QStringLiteral("OKBtn"));
    m_ok->setDefault(true);
    m_cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    m_cancel->setObjectName(QStringLiteral("CancelBtn"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_tabs, 1);
    layout->addLayout(buttons);

    connect(m_tabs, &QTabWidget::currentChanged, this, &HardwareDialog::pctlHardwareChange);
    connect(m_cmbMode, &QComboBox::currentIndexChanged, this, &HardwareDialog::cmbModeChange);
    connect(m_cmbSelClk, &QComboBox::currentIndexChanged, this, &HardwareDialog::cmbSelClkChange);
    // Each of these handlers writes its setting into the state at once, unless load() is the one
    // changing the control.
    connect(m_cmbAnaV, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!m_loading)
            inputLevelChosen(m_state, text);
    });
    connect(m_cmbGenV, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!m_loading)
            outputLevelChosen(m_state, text);
    });
    connect(m_cmbDelay, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        if (!m_loading)
            samplingDelayChosen(m_state, text);
    });
    connect(m_edtExtClkCycle, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_loading)
            externalPeriodEdited(m_state, text);
    });
    connect(m_edtIPClkCycle, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (!m_loading)
            ipPeriodEdited(m_state, text);
    });
    connect(m_ok, &QPushButton::clicked, this, &HardwareDialog::OKBtnClick);
    connect(m_cancel, &QPushButton::clicked, this, &HardwareDialog::CancelBtnClick);
    // Puts the explanation box into the first tab's holder, where it has not been until now.
    pctlHardwareChange(0);
}

QWidget* HardwareDialog::createModeTab()
{
    auto* tab = new QWidget(this);
    m_edtProduct = new QLineEdit(tab);
    m_edtProduct->setObjectName(QStringLiteral("edtProduct"));
    m_edtProduct->setReadOnly(true);
    m_edtHardInfo = new QLineEdit(tab);
    m_edtHardInfo->setObjectName(QStringLiteral("edtHardInfo"));
    m_edtHardInfo->setReadOnly(true);
    m_cmbAnaV = comboWith(tab, "cmbAnaV", inputLevelChoices());
    m_cmbGenV = comboWith(tab, "cmbGenV", kOutputLevelChoices);
    m_cmbMode = comboWith(tab, "cmbMode", {});
    m_cmbMode->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Room for the two status words in full.
    m_edtHardInfo->setMinimumWidth(m_edtHardInfo->fontMetrics().horizontalAdvance(QStringLiteral("00000000 00000000")) + 16);

    m_sgrModeOutline = table(tab, "sgrModeOutline", 1, 5);
    QStringList headers;
    for (const QString& header : modeOutlineHeaders())
        headers << QString(header).replace(header.indexOf(QLatin1Char(' ')), 1, QLatin1Char('\n'));
    m_sgrModeOutline->setHorizontalHeaderLabels(headers);
    m_sgrModeOutline->horizontalHeader()->setFixedHeight(kOutlineHeaderHeight);
    fitToContents(m_sgrModeOutline);

    m_sgrModule = table(tab, "sgrModule", 8, 5);
    fitToContents(m_sgrModule);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("機種"), m_edtProduct);
    form->addRow(QStringLiteral("ハードウエア情報"), m_edtHardInfo);
    form->addRow(QStringLiteral("CN1, CN2入力レベル"), m_cmbAnaV);
    form->addRow(QStringLiteral("CN3出力レベル"), m_cmbGenV);
    form->addRow(QStringLiteral("ハードウェアモード"), m_cmbMode);
    // The settings and the module list side by side, the outline under them, the explanation
    // last: the dialog stays low enough for a small screen.
    auto* modules = new QVBoxLayout;
    modules->addWidget(new QLabel(QStringLiteral("検出したモジュールの一覧"), tab));
    modules->addWidget(m_sgrModule);
    modules->addStretch(1);
    auto* top = new QHBoxLayout;
    top->addLayout(form, 1);
    top->addLayout(modules);
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(top);
    layout->addWidget(m_sgrModeOutline);
    auto* holder = new QWidget(tab);
    holder->setLayout(new QVBoxLayout);
    holder->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("説明"), tab));
    layout->addWidget(holder, 1);
    // Holder for the explanation on this tab; pctlHardwareChange() moves m_memComment into it.
    m_commentHolders[0] = holder;
    return tab;
}

QWidget* HardwareDialog::createClockTab()
{
    auto* tab = new QWidget(this);
    m_cmbSelClk = comboWith(tab, "cmbSelClk", kClockSourceChoices);
    m_cmbDelay = comboWith(tab, "cmbDelay", samplingDelayChoices());
    m_edtExtClkCycle = new QLineEdit(tab);
    m_edtExtClkCycle->setObjectName(QStringLiteral("edtExtClkCycle"));
    m_lblExtClkCycle = new QLabel(tab);
    m_lblExtClkCycle->setObjectName(QStringLiteral("lblExtClkCycle"));
    m_edtIPClkCycle = new QLineEdit(tab);
    m_edtIPClkCycle->setObjectName(QStringLiteral("edtIPClkCycle"));
    m_lblClkJumper = new QLabel(kClockJumperNote, tab);
    m_lblClkJumper->setObjectName(QStringLiteral("lblClkJumper"));

    auto* external = new QHBoxLayout;
    external->addWidget(m_edtExtClkCycle);
    external->addWidget(new QLabel(QStringLiteral("nS"), tab));
    external->addWidget(m_lblExtClkCycle, 1);
    auto* ip = new QHBoxLayout;
    ip->addWidget(m_edtIPClkCycle);
    ip->addWidget(new QLabel(QStringLiteral("nS"), tab));
    ip->addStretch(1);
    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("クロック"), m_cmbSelClk);
    form->addRow(QStringLiteral("PLLディレイ"), m_cmbDelay);
    form->addRow(QStringLiteral("外部クロック周期"), external);
    form->addRow(QStringLiteral("IPクロック周期"), ip);
    auto* layout = new QVBoxLayout(tab);
    layout->addLayout(form);
    layout->addWidget(m_lblClkJumper);
    auto* holder = new QWidget(tab);
    holder->setLayout(new QVBoxLayout);
    holder->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(new QLabel(QStringLiteral("説明"), tab));
    layout->addWidget(holder, 1);
    m_commentHolders[1] = holder;
    return tab;
}

void HardwareDialog::load()
{
    // m_loading stays set through every filling step, so the change signals fired by setText,
    // clear and setCurrentIndex do not write back into the state.
    m_loading = true;
    const HardwareDialogView v = hardwareDialogView(m_state);
    m_tabs->setCurrentIndex(0);
    pctlHardwareChange(0);
    m_edtProduct->setText(v.product);
    m_edtHardInfo->setText(v.hardInfo);
    m_cmbAnaV->setEnabled(v.inputLevelEnabled);
    showText(m_cmbAnaV, v.inputLevel);
    m_cmbGenV->setEnabled(v.outputLevelEnabled);
    showText(m_cmbGenV, v.outputLevel);
    m_lblClkJumper->setVisible(v.clockJumperVisible);
    // Clearing and refilling the mode list emits index changes, including -1; cmbModeChange()
    // ignores them all while loading.
    m_cmbMode->clear();
    m_cmbMode->addItems(v.modes);
    showText(m_cmbMode, v.mode);
    loadOutlineAndNotes();
    loadModuleList();
    loadClockControls();
    m_loading = false;
    // Runs after m_loading is cleared and once all tables hold their new content, because their
    // sizes set the dialog's size.
    fitIntoScreen();
}

void HardwareDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Shown, the tables have their final font and style: they are measured again.
    fitToContents(m_sgrModeOutline);
    fitToContents(m_sgrModule);
    fitIntoScreen();
}

void HardwareDialog::fitIntoScreen()
{
    // The tables set the least room the dialog needs; it never grows past the screen it opens on.
    // (adjustSize() would stop at two thirds of the screen and squeeze the boxes.)
    if (layout())
        layout()->activate();
    // Uses the parent window's screen when there is a parent, else the dialog's own screen; with
    // no screen the dialog is not resized.
    const QScreen* shownOn = parentWidget() ? parentWidget()->screen() : screen();
    if (!shownOn)
        return;
    const QRect available = shownOn->availableGeometry();
    // The title bar and borders: this dialog's own once shown, else those of the window it opens
    // over (the window manager draws both alike).
    const QWidget* framed = isVisible() ? this : (parentWidget() ? parentWidget()->window() : nullptr);
    // Stays zero when neither the dialog nor its parent window is visible, and then the whole
    // available area is the room.
    QMargins frame;
    if (framed && framed->isVisible()) {
        const QRect outer = framed->frameGeometry();
        const QRect inner = framed->geometry();
        // Example: an outer rectangle at 0,0 with the inner one at 4,30, and right and bottom
        // edges 4 pixels in, gives margins of 4, 30, 4 and 4.
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(), outer.right() - inner.right(),
                         outer.bottom() - inner.bottom());
    }
    const QSize room = available.size().shrunkBy(frame);
    // The preferred size, raised to at least the minimum, is then cut down to the room: content
    // that needs more than the screen is squeezed rather than run off it.
    resize(sizeHint().expandedTo(minimumSizeHint()).boundedTo(room));
    if (isVisible()) {
        QRect placed = frameGeometry();
        // The right and bottom edges are pulled inside first, then the left and top edges; when
        // the frame is larger than the area, the top-left corner wins and stays on the screen
        // area.
        placed.moveRight(std::min(placed.right(), available.right()));
        placed.moveBottom(std::min(placed.bottom(), available.bottom()));
        placed.moveLeft(std::max(placed.left(), available.left()));
        placed.moveTop(std::max(placed.top(), available.top()));
        move(placed.topLeft());
    }
}

void HardwareDialog::loadOutlineAndNotes()
{
    const HardwareDialogView v = hardwareDialogView(m_state);
    // Exactly 5 cells are filled, matching the 5 columns the outline table was given in
    // createModeTab().
    for (int column = 0; column < 5; ++column)
        setCell(m_sgrModeOutline, 0, column, v.outline[std::size_t(column)]);
    fitToContents(m_sgrModeOutline);
    m_memComment->setPlainText(v.notes.join(QLatin1Char('\n')));
    m_lblExtClkCycle->setText(v.clockPeriodRange);
}

void HardwareDialog::loadModuleList()
{
    const ModuleListView list = moduleList(m_state);
    // A property layout shows 4 columns, otherwise 5; both the headers and each row are read only
    // up to that count.
    const int columns = list.propertyLayout ? 4 : 5;
    // clear() drops the header labels along with the items, so they are set again below.
    m_sgrModule->clear();
    m_sgrModule->setColumnCount(columns);
    m_sgrModule->setRowCount(int(list.rows.size()));
    QStringList headers;
    for (int c = 0; c < columns; ++c)
        headers << list.headers[std::size_t(c)];
    m_sgrModule->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < int(list.rows.size()); ++r)
        for (int c = 0; c < columns; ++c)
            setCell(m_sgrModule, r, c, list.rows[std::size_t(r)][std::size_t(c)]);
    fitToContents(m_sgrModule);
}

void HardwareDialog::loadClockControls()
{
    const HardwareDialogView v = hardwareDialogView(m_state);
    // When NoModule is set the enabled states are still applied, but the current values are left
    // as they were.
    const bool found = !m_state.instrument.NoModule;
    m_cmbSelClk->setEnabled(v.clockSourceEnabled);
    m_cmbDelay->setEnabled(v.delayEnabled);
    m_edtExtClkCycle->setEnabled(v.externalPeriodEnabled);
    m_edtIPClkCycle->setEnabled(v.ipPeriodEnabled);
    if (!found)
        return;
    showText(m_cmbSelClk, v.clockSource);
    showText(m_cmbDelay, v.delay);
    m_edtExtClkCycle->setText(v.externalPeriod);
    m_edtIPClkCycle->setText(v.ipPeriod);
}

void HardwareDialog::cmbModeChange(int index)
{
    // Index -1 comes when the list is emptied; that case and load()'s own changes are both
    // skipped.
    if (m_loading || index < 0)
        return;
    hardwareModeChosen(m_state, m_cmbMode->itemText(index));
    // A new mode changes the outline, the notes and the clock period range text, so those are
    // reloaded; the module list is not.
    loadOutlineAndNotes();
}

void HardwareDialog::cmbSelClkChange(int index)
{
    if (m_loading || index < 0)
        return;
    clockSourceChosen(m_state, m_cmbSelClk->itemText(index));
    // Only the external period box depends on the clock source here, and its enabled state is read
    // back from the view.
    m_edtExtClkCycle->setEnabled(hardwareDialogView(m_state).externalPeriodEnabled);
}

void HardwareDialog::pctlHardwareChange(int index)
{
    // The explanation goes with whichever tab is shown.
    QWidget* holder = m_commentHolders[std::size_t(index == 1 ? 1 : 0)];
    // The box is reparented only when it sits elsewhere; setParent hides a widget, so it is shown
    // again.
    if (holder && m_memComment->parentWidget() != holder) {
        m_memComment->setParent(holder);
        holder->layout()->addWidget(m_memComment);
        m_memComment->show();
    }
}

void HardwareDialog::OKBtnClick()
{
    // Applied before accept(), so the instrument already holds the settings when exec() returns to
    // the caller.
    ApplyHardwareSettings(m_state);
    accept();
}

void HardwareDialog::CancelBtnClick()
{
    reject();
}

void HardwareDialog::reject()
{
    // The applied values are restored into the state, and load() refills the controls from them
    // before the dialog closes.
    CancelHardwareSettings(m_state);
    load();
    QDialog::reject();
}

} // namespace seiran::app
