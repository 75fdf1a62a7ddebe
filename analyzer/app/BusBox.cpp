/*
 * A modal dialog that gathers a bus name, a radix and two analog parameters per analog row, then
 * hands them to BusDialogOk. load fills every field from BusDialogDefaults for the page and the
 * command's proposal, and it remembers the page. OKBtnClick reads the fields back into a
 * BusDialogResult for that same page, so load has to run before the dialog is shown. The table has
 * kMaxAnalogRows rows: column 0 holds fixed row names, kMvColumn the mV/digit text and
 * kMinimumColumn the minimum voltage text.
 */
#include "BusBox.h"

#include "bus/BusCommands.h"
#include "core/AnalyzerState.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace seiran::app {

namespace {

// Columns of sgrVoltPerDBus that the user edits; column 0 is the read-only row name set in the
// constructor.
constexpr int kMvColumn = 1;
constexpr int kMinimumColumn = 2;

// Only Qt::ItemIsEnabled is set, so the cell can be neither selected nor edited, and the row names
// cannot be typed over.
QTableWidgetItem* fixedItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

} // namespace

BusBox::BusBox(AnalyzerState& state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_edtBusName(new QLineEdit(this))
    , m_cmbBusRadix(new QComboBox(this))
    , m_lblVoltPerDBus(new QLabel(this))
    , m_sgrVoltPerDBus(new QTableWidget(kMaxAnalogRows, 3, this))
    , m_ok(new QPushButton(QStringLiteral("OK"), this))
    , m_cancel(new QPushButton(QStringLiteral("キャンセル"), this))
{
    setObjectName(QStringLiteral("dlgBusBox"));
    setWindowTitle(QStringLiteral("バス"));
    m_edtBusName->setObjectName(QStringLiteral("edtBusName"));
    m_cmbBusRadix->setObjectName(QStringLiteral("cmbBusRadix"));
    m_lblVoltPerDBus->setObjectName(QStringLiteral("lblVoltPerDBus"));
    m_sgrVoltPerDBus->setObjectName(QStringLiteral("sgrVoltPerDBus"));
    m_sgrVoltPerDBus->setHorizontalHeaderLabels({QStringLiteral("波形番号"), QStringLiteral("mV/digit"), QStringLiteral("最小電圧 mV")});
    m_sgrVoltPerDBus->verticalHeader()->hide();
    // The names are set once here; load replaces only the two parameter columns.
    m_sgrVoltPerDBus->setItem(0, 0, fixedItem(QStringLiteral("Analog1")));
    m_sgrVoltPerDBus->setItem(1, 0, fixedItem(QStringLiteral("Analog2")));
    m_sgrVoltPerDBus->horizontalHeader()->setSectionResizeMode(QHeaderView::Stretch);
    // The fixed height fits the header plus every analog row, plus 4 pixels, so the table shows no
    // scroll bar.
    m_sgrVoltPerDBus->setFixedHeight(m_sgrVoltPerDBus->horizontalHeader()->sizeHint().height()
                                     + kMaxAnalogRows * m_sgrVoltPerDBus->verticalHeader()->defaultSectionSize() + 4);
    m_ok->setDefault(true);

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("バス名"), m_edtBusName);
    form->addRow(QStringLiteral("表示"), m_cmbBusRadix);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(m_ok);
    buttons->addWidget(m_cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(m_lblVoltPerDBus);
    layout->addWidget(m_sgrVoltPerDBus);
    layout->addLayout(buttons);
    resize(380, sizeHint().height());

    connect(m_ok, &QPushButton::clicked, this, &BusBox::OKBtnClick);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void BusBox::load(int page, const BusProposal& proposal)
{
    m_page = page;
    const BusDialogResult shown = BusDialogDefaults(m_state, page, proposal);
    m_edtBusName->setText(shown.name);
    m_cmbBusRadix->clear();
    m_cmbBusRadix->addItems(proposal.radixItems);
    // If the proposed choice is not in radixItems, indexOf gives -1, which max turns into 0, so
    // the first item is chosen.
    m_cmbBusRadix->setCurrentIndex(std::max<int>(int(proposal.radixItems.indexOf(shown.radixChoice)), 0));
    for (int r = 0; r < kMaxAnalogRows; ++r) {
        // Each load makes new items, so texts left from an earlier load or edit are replaced; the
        // table deletes the items it replaces.
        m_sgrVoltPerDBus->setItem(r, kMvColumn, new QTableWidgetItem(shown.mvPerDigit[std::size_t(r)]));
        m_sgrVoltPerDBus->setItem(r, kMinimumColumn, new QTableWidgetItem(shown.minimum[std::size_t(r)]));
    }
    m_lblVoltPerDBus->setText(AnalogParameterCaption(page));
    // With focus on the name and the name selected, typing replaces it at once.
    m_edtBusName->setFocus();
    m_edtBusName->selectAll();
}

void BusBox::OKBtnClick()
{
    BusDialogResult result;
    result.name = m_edtBusName->text();
    result.radixChoice = m_cmbBusRadix->currentText();
    // A cell without an item reads as an empty string rather than being dereferenced.
    const auto cell = [this](int r, int c) {
        const QTableWidgetItem* item = m_sgrVoltPerDBus->item(r, c);
        return item ? item->text() : QString();
    };
    for (int r = 0; r < kMaxAnalogRows; ++r) {
        result.mvPerDigit[std::size_t(r)] = cell(r, kMvColumn);
        result.minimum[std::size_t(r)] = cell(r, kMinimumColumn);
    }
    // A parameter that is no number keeps the dialog open after its error box, with the rows
    // already joined (the selection is that one row now, so a second OK joins nothing more).
    if (BusDialogOk(m_state, m_page, result))
        accept();
}

} // namespace seiran::app
