#pragma once

#include "sigrok/SigrokDecoders.h"

#include <QDialog>

#include <vector>

class QComboBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QWidget;

namespace seiran {
struct PageState;
}

namespace seiran::app {

// "add decoder": the installed sigrok decoders, filtered by what is typed; the channels of the one
// chosen mapped to the page's channels (by name where a signal row is called as the channel), its
// options, and the stack of decoders built so far, each on top of the one before (uart → modbus).
// The stack line holds the stack as sigrok-cli writes it and may be typed or edited directly.
class AddDecoderDialog final : public QDialog {
    Q_OBJECT
public:
    explicit AddDecoderDialog(QWidget* parent = nullptr);

    // Loads the decoder list and the page's channels; the stack starts empty.
    void load(const PageState& page);
    // The stack to decode with (valid after the dialog was accepted).
    const sigrok::Stack& stack() const { return m_stack; }

    QLineEdit* filterEdit() const { return m_filter; }
    QListWidget* decoderList() const { return m_decoders; }
    QLineEdit* stackEdit() const { return m_stackEdit; }
    QPushButton* addButton() const { return m_add; }
    QPushButton* decodeButton() const { return m_decode; }
    // The channel and option fields of the decoder chosen, by their sigrok id.
    QComboBox* channelBox(const QString& id) const;
    QWidget* optionField(const QString& id) const;

private:
    void filterChanged(const QString& text);
    void decoderChosen();
    void addClicked();
    void decodeClicked();
    const sigrok::DecoderInfo* chosen() const;

    const PageState* m_page = nullptr;
    QLineEdit* m_filter;
    QListWidget* m_decoders;
    QLabel* m_description;
    QWidget* m_settings;
    QFormLayout* m_form;
    QLineEdit* m_stackEdit;
    QPushButton* m_add;
    QPushButton* m_decode;
    QLabel* m_error;
    std::vector<std::pair<QString, QComboBox*>> m_channelBoxes;
    std::vector<std::pair<QString, QWidget*>> m_optionFields;
    sigrok::Stack m_stack;
};

} // namespace seiran::app
