#pragma once

#include <QWidget>

#include <memory>

class QPlainTextEdit;
class QPushButton;

namespace seiran {
class AnalyzerState;
class TestSequence;
}

namespace seiran::app {

// The test page's direct access to the instrument: Trace (the instrument's trace buffer into the
// text pane), ReadPro (the property words of slots 8 and 9 into the log) and ResetFPGA; and
// "テスト", the unattended loop-back self-test, which reports in the message log.
class TestPage final : public QWidget {
    Q_OBJECT
public:
    TestPage(AnalyzerState& state, QWidget* parent = nullptr);
    ~TestPage() override;

    QPushButton* btnTestSeq() const { return m_testSeq; }
    TestSequence& sequence() { return *m_sequence; }

    QPushButton* btnReadTrace() const { return m_trace; }
    QPushButton* btnReadPropaty() const { return m_readPro; }
    QPushButton* btnResetFPGA() const { return m_reset; }
    QPlainTextEdit* textPane() const { return m_text; }

    // ---- handlers
    void btnReadTraceClick();
    void btnReadPropatyClick();
    void btnResetFPGAClick();
    void btnTestSeqClick();

signals:
    // The self-test ended; the state shows page 1 ("ロジアナ２").
    void sequenceFinished();

private:
    void loadText();

    AnalyzerState& m_state;
    QPushButton* m_trace = nullptr;
    QPushButton* m_readPro = nullptr;
    QPushButton* m_reset = nullptr;
    QPushButton* m_testSeq = nullptr;
    std::unique_ptr<TestSequence> m_sequence;
    QPlainTextEdit* m_text = nullptr;
};

} // namespace seiran::app
