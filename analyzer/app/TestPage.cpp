/*
 * Lays out the test page as four buttons above a read-only, fixed-width text pane, and wires each
 * button to a handler that works on the shared state. Trace reads into the state's testPageText
 * and then shows it; ReadPro and ResetFPGA act only on the state. The self-test runs through a
 * TestSequence that the page owns, and the sequence's finished callback becomes the
 * sequenceFinished signal.
 */
#include "TestPage.h"

#include "core/AnalyzerState.h"
#include "loopback/TestSequence.h"
#include "setup/HardwareSettings.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace seiran::app {

namespace {

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    return b;
}

} // namespace

TestPage::TestPage(AnalyzerState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
{
    setObjectName(QStringLiteral("TestPage"));
    m_trace = button(this, "btnReadTrace", QStringLiteral("Trace"));
    m_readPro = button(this, "btnReadPropaty", QStringLiteral("ReadPro"));
    m_reset = button(this, "btnResetFPGA", QStringLiteral("ResetFPGA"));
    m_testSeq = button(this, "btnTestSeq", QStringLiteral("テスト"));
    m_sequence = std::make_unique<TestSequence>(state);
    // The callback captures this; the page owns the sequence, so the sequence cannot outlive it.
    m_sequence->finished = [this] { emit sequenceFinished(); };
    m_text = new QPlainTextEdit(this);
    m_text->setObjectName(QStringLiteral("memTest"));
    m_text->setReadOnly(true);
    m_text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_trace);
    buttons->addWidget(m_readPro);
    buttons->addWidget(m_reset);
    buttons->addWidget(m_testSeq);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(buttons);
    layout->addWidget(m_text, 1);

    connect(m_trace, &QPushButton::clicked, this, &TestPage::btnReadTraceClick);
    connect(m_readPro, &QPushButton::clicked, this, &TestPage::btnReadPropatyClick);
    connect(m_reset, &QPushButton::clicked, this, &TestPage::btnResetFPGAClick);
    connect(m_testSeq, &QPushButton::clicked, this, &TestPage::btnTestSeqClick);
}

// Defined here, where TestSequence is a complete type, because the unique_ptr's deleter needs it.
TestPage::~TestPage() = default;

void TestPage::btnTestSeqClick()
{
    m_sequence->btnTestSeqClick();
}

void TestPage::btnReadTraceClick()
{
    ReadTrace(m_state);
    // The pane shows the text only after the trace has been read into the state.
    loadText();
}

void TestPage::btnReadPropatyClick()
{
    ReadProperties(m_state);
}

void TestPage::btnResetFPGAClick()
{
    ResetFpga(m_state);
}

void TestPage::loadText()
{
    // The whole pane is replaced by the state's lines joined with newlines, then scrolled to the
    // last one.
    m_text->setPlainText(m_state.testPageText.join(QLatin1Char('\n')));
    m_text->moveCursor(QTextCursor::End);
}

} // namespace seiran::app
