#pragma once

#include <QWidget>

class QPlainTextEdit;
class QPushButton;

namespace seiran {
class AnalyzerState;
}

namespace seiran::app {

// The test page's direct access to the instrument: Trace (the instrument's trace buffer into the
// text pane), ReadPro (the property words of slots 8 and 9 into the log) and ResetFPGA.
class TestPage final : public QWidget {
    Q_OBJECT
public:
    TestPage(AnalyzerState& state, QWidget* parent = nullptr);

    QPushButton* btnReadTrace() const { return m_trace; }
    QPushButton* btnReadPropaty() const { return m_readPro; }
    QPushButton* btnResetFPGA() const { return m_reset; }
    QPlainTextEdit* textPane() const { return m_text; }

    // ---- handlers
    void btnReadTraceClick();
    void btnReadPropatyClick();
    void btnResetFPGAClick();

private:
    void loadText();

    AnalyzerState& m_state;
    QPushButton* m_trace = nullptr;
    QPushButton* m_readPro = nullptr;
    QPushButton* m_reset = nullptr;
    QPlainTextEdit* m_text = nullptr;
};

} // namespace seiran::app
