/*
 * A dialog that builds a decoder stack for one page. The list shows the installed sigrok decoders,
 * filtered by the typed text. Choosing one rebuilds the form with its channel boxes and option
 * fields. "Add" turns the form into a stack entry and appends it to whatever the stack line parses
 * to. "Decode" parses the line, checks that every decoder in it exists, stores the stack and
 * accepts. load must run before the dialog is shown, because it records the page whose channels
 * fill the boxes.
 */
#include "AddDecoderDialog.h"

#include "view/PageState.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace seiran::app {

namespace {

// The page's channels as the channel boxes list them: "CH4 TXD" for a named single-wire row.
QStringList channelItems(const PageState& page, QStringList& names)
{
    // Walks the signal rows in order, each taking rowChannelCount channels. A channel gets the
    // name of its row only when that row holds exactly one channel. Example: rows of 1, 8 and 1
    // channels named TXD, DATA and RXD name CH0 "TXD" and CH9 "RXD", and leave CH1 to CH8 unnamed.
    QStringList items;
    const int channels = std::clamp(page.channelCount, 0, kMaxChannels);
    names = QStringList(channels, QString());
    int channel = 0;
    // The walk stops at the first row with no channels, or once every channel is covered; channels
    // past that point stay unnamed.
    for (int r = 0; r < std::min(page.rowCount, kMaxRows) && channel < channels; ++r) {
        const int k = page.rowChannelCount[std::size_t(r)];
        if (k <= 0)
            break;
        if (k == 1)
            names[channel] = page.signalName[std::size_t(r)].trimmed();
        channel += k;
    }
    // A name equal to the default is not repeated: channel 4 named CH4 is listed as "CH4", and
    // named TXD as "CH4 TXD".
    for (int c = 0; c < channels; ++c)
        items << (names[c].isEmpty() || names[c] == QStringLiteral("CH%1").arg(c) ? QStringLiteral("CH%1").arg(c)
                                                                                    : QStringLiteral("CH%1 %2").arg(c).arg(names[c]));
    return items;
}

} // namespace

AddDecoderDialog::AddDecoderDialog(QWidget* parent)
    : QDialog(parent)
    , m_filter(new QLineEdit(this))
    , m_decoders(new QListWidget(this))
    , m_description(new QLabel(this))
    , m_settings(new QWidget(this))
    , m_form(new QFormLayout(m_settings))
    , m_stackEdit(new QLineEdit(this))
    , m_add(new QPushButton(QStringLiteral("スタックに追加"), this))
    , m_decode(new QPushButton(QStringLiteral("デコード"), this))
    , m_error(new QLabel(this))
{
    setWindowTitle(QStringLiteral("sigrok デコーダの追加"));
    setObjectName(QStringLiteral("AddDecoderDialog"));
    m_filter->setPlaceholderText(QStringLiteral("uart, i2c, spi, can ..."));
    m_description->setWordWrap(true);
    m_error->setStyleSheet(QStringLiteral("color: red"));
    m_error->setWordWrap(true);
    m_stackEdit->setPlaceholderText(QStringLiteral("uart:rx=CH4:baudrate=115200,modbus"));

    auto* left = new QVBoxLayout;
    left->addWidget(m_filter);
    left->addWidget(m_decoders, 1);
    auto* right = new QVBoxLayout;
    right->addWidget(m_description);
    right->addWidget(m_settings, 1);
    right->addWidget(m_add);
    auto* top = new QHBoxLayout;
    top->addLayout(left, 1);
    top->addLayout(right, 2);
    auto* buttons = new QHBoxLayout;
    auto* cancel = new QPushButton(QStringLiteral("キャンセル"), this);
    buttons->addStretch(1);
    buttons->addWidget(m_decode);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addWidget(new QLabel(QStringLiteral("スタック"), this));
    layout->addWidget(m_stackEdit);
    layout->addWidget(m_error);
    layout->addLayout(buttons);
    resize(760, 480);

    // Typing refilters the list, and a change of the current row rebuilds the form for the new
    // decoder.
    connect(m_filter, &QLineEdit::textChanged, this, &AddDecoderDialog::filterChanged);
    connect(m_decoders, &QListWidget::currentRowChanged, this, &AddDecoderDialog::decoderChosen);
    connect(m_add, &QPushButton::clicked, this, &AddDecoderDialog::addClicked);
    connect(m_decode, &QPushButton::clicked, this, &AddDecoderDialog::decodeClicked);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    // As the default button, decode is what Enter triggers inside the dialog.
    m_decode->setDefault(true);
}

void AddDecoderDialog::load(const PageState& page)
{
    // Only a pointer to the page is kept, and decoderChosen reads it again later, so the page has
    // to stay alive while the dialog is in use.
    m_page = &page;
    m_stack.clear();
    m_stackEdit->clear();
    m_error->clear();
    m_decoders->clear();
    QString error;
    // A load failure is shown, but the list is still filled from whatever InstalledDecoders
    // returns.
    if (!sigrok::LoadDecoders(&error))
        m_error->setText(error);
    for (const sigrok::DecoderInfo& d : sigrok::InstalledDecoders()) {
        auto* item = new QListWidgetItem(QStringLiteral("%1 — %2").arg(d.id, d.longname), m_decoders);
        // The id kept in the item lets chosen find the decoder whatever the shown text says.
        item->setData(Qt::UserRole, d.id);
    }
    // Applies the current filter to the new list, which also makes the first shown decoder
    // current.
    filterChanged(m_filter->text());
}

const sigrok::DecoderInfo* AddDecoderDialog::chosen() const
{
    const QListWidgetItem* item = m_decoders->currentItem();
    return item ? sigrok::FindDecoder(item->data(Qt::UserRole).toString()) : nullptr;
}

void AddDecoderDialog::filterChanged(const QString& text)
{
    // Row of the first item still shown, or -1 when the filter hides them all.
    int first = -1;
    for (int i = 0; i < m_decoders->count(); ++i) {
        QListWidgetItem* item = m_decoders->item(i);
        const bool shown = text.isEmpty() || item->text().contains(text, Qt::CaseInsensitive);
        item->setHidden(!shown);
        if (shown && first < 0)
            first = i;
    }
    // The selection moves only when there is none or it was hidden. Row -1 clears it, and a change
    // of row reaches decoderChosen through currentRowChanged.
    if (m_decoders->currentItem() == nullptr || m_decoders->currentItem()->isHidden())
        m_decoders->setCurrentRow(first);
}

QComboBox* AddDecoderDialog::channelBox(const QString& id) const
{
    // A linear search; a decoder has only a few channels and options.
    for (const auto& [key, box] : m_channelBoxes)
        if (key == id)
            return box;
    return nullptr;
}

QWidget* AddDecoderDialog::optionField(const QString& id) const
{
    for (const auto& [key, field] : m_optionFields)
        if (key == id)
            return field;
    return nullptr;
}

void AddDecoderDialog::decoderChosen()
{
    // removeRow deletes the row's widgets, so the stored pointers are cleared right after.
    while (m_form->rowCount() > 0)
        m_form->removeRow(0);
    m_channelBoxes.clear();
    m_optionFields.clear();
    const sigrok::DecoderInfo* d = chosen();
    // Without a chosen decoder there is nothing to add.
    m_add->setEnabled(d != nullptr);
    if (!d || !m_page) {
        m_description->clear();
        return;
    }
    m_description->setText(QStringLiteral("<b>%1</b> %2<br>%3").arg(d->name.toHtmlEscaped(), d->longname.toHtmlEscaped(), d->desc.toHtmlEscaped()));
    // Channel boxes appear only for decoders that read logic input. A decoder stacked on another
    // one gets option fields only.
    const bool onLogic = d->inputs.contains(QStringLiteral("logic"));
    if (onLogic) {
        QStringList names;
        const QStringList items = channelItems(*m_page, names);
        for (const sigrok::DecoderChannel& c : d->channels) {
            auto* box = new QComboBox(m_settings);
            box->setObjectName(QStringLiteral("channel_") + c.id);
            // Item 0 "-" leaves the channel unassigned, so box index k + 1 stands for channel k.
            // When several rows match by name, the last match wins.
            box->addItem(QStringLiteral("-"));
            box->addItems(items);
            // A signal row called as the channel (RX, SDA, ...) is chosen for it.
            for (int k = 0; k < names.size(); ++k)
                if (!names[k].isEmpty() && (names[k].compare(c.name, Qt::CaseInsensitive) == 0 || names[k].compare(c.id, Qt::CaseInsensitive) == 0))
                    box->setCurrentIndex(k + 1);
            // Required channels are marked with an asterisk.
            m_form->addRow(c.optional ? c.name : c.name + QStringLiteral(" *"), box);
            m_channelBoxes.emplace_back(c.id, box);
        }
    }
    for (const sigrok::DecoderOption& o : d->options) {
        QWidget* field = nullptr;
        // An option with listed values gets a combo box and a free option gets a line edit; both
        // start at the default.
        if (!o.values.isEmpty()) {
            auto* box = new QComboBox(m_settings);
            box->addItems(o.values);
            box->setCurrentText(o.defaultText);
            field = box;
        } else {
            auto* edit = new QLineEdit(o.defaultText, m_settings);
            field = edit;
        }
        field->setObjectName(QStringLiteral("option_") + o.id);
        field->setToolTip(o.desc);
        m_form->addRow(o.desc.isEmpty() ? o.id : o.desc, field);
        m_optionFields.emplace_back(o.id, field);
    }
}

void AddDecoderDialog::addClicked()
{
    const sigrok::DecoderInfo* d = chosen();
    if (!d)
        return;
    sigrok::StackEntry entry;
    // Only assigned channels enter the settings, as CH(index - 1); an unassigned optional channel
    // is simply left out.
    entry.decoder = d->id;
    for (const auto& [id, box] : m_channelBoxes)
        if (box->currentIndex() > 0)
            entry.settings.emplace_back(id, QStringLiteral("CH%1").arg(box->currentIndex() - 1));
    // Index i pairs each field with d->options[i], because decoderChosen filled the fields in the
    // decoder's option order. Only values that differ from the default are written, which keeps
    // the stack line short.
    for (std::size_t i = 0; i < m_optionFields.size(); ++i) {
        const auto& [id, field] = m_optionFields[i];
        // Each option field is either a combo box or a line edit, as decoderChosen made it.
        const QString value = qobject_cast<QComboBox*>(field) ? qobject_cast<QComboBox*>(field)->currentText()
                                                               : qobject_cast<QLineEdit*>(field)->text();
        if (value != d->options[i].defaultText)
            entry.settings.emplace_back(id, value);
    }
    QString error;
    sigrok::Stack stack;
    // The line is parsed first so that hand edits are kept. A parse error is shown and nothing is
    // added.
    if (!m_stackEdit->text().trimmed().isEmpty()) {
        const auto typed = sigrok::ParseStack(m_stackEdit->text().trimmed(), &error);
        if (!typed) {
            m_error->setText(error);
            return;
        }
        stack = *typed;
    }
    stack.push_back(entry);
    // The line is rewritten from the parsed stack, so typed text comes back in the form StackText
    // writes.
    m_stackEdit->setText(sigrok::StackText(stack));
    m_error->clear();
}

void AddDecoderDialog::decodeClicked()
{
    // With an empty line, decode uses the decoder in the form as a one-entry stack.
    if (m_stackEdit->text().trimmed().isEmpty())
        addClicked();
    QString error;
    const auto stack = sigrok::ParseStack(m_stackEdit->text().trimmed(), &error);
    if (!stack) {
        m_error->setText(error);
        return;
    }
    // Every decoder named in the line must be installed; otherwise the dialog stays open with an
    // error.
    for (const sigrok::StackEntry& e : *stack) {
        if (!sigrok::FindDecoder(e.decoder)) {
            m_error->setText(QStringLiteral("no sigrok decoder '%1'").arg(e.decoder));
            return;
        }
    }
    // Stored before accept, so stack() already holds the result when exec returns.
    m_stack = *stack;
    accept();
}

} // namespace seiran::app
