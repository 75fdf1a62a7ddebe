#include "loopback/TestSequence.h"

#include "capture/CaptureSettings.h"
#include "capture/RunControl.h"
#include "capture/RunModes.h"
#include "FrontEnd.h"
#include "core/AnalyzerState.h"
#include "core/Timers.h"
#include "files/DataFile.h"
#include "files/SettingsFile.h"
#include "generator/GeneratorRun.h"
#include "loopback/TestCompare.h"
#include "loopback/TestPattern.h"
#include "setup/ConfigurationDownload.h"
#include "setup/StartUp.h"
#include "view/PageLists.h"

#include <QDir>
#include <QFileInfo>

#include <algorithm>
#include <cmath>

namespace seiran {

QString ExpectedWaveformFile(const QString& hardwareMode)
{
    const bool sixteen = hardwareMode.contains(QStringLiteral("16ch")) || hardwareMode.contains(QStringLiteral("テスト"));
    return sixteen ? kTestExpected16File : kTestExpected8File;
}

TestSequence::TestSequence(AnalyzerState& state)
    : m_state(state)
    , m_timTestSeq(state.clock().timer(kTimTestSeq))
{
    m_timTestSeq.setInterval(0);
    m_timTestSeq.setHandler([this] { timTestSeqTimer(); });
}

TestSequence::~TestSequence()
{
    m_timTestSeq.setInterval(0);
    m_timTestSeq.setHandler({});
}

bool TestSequence::running() const
{
    return m_timTestSeq.isRunning();
}

void TestSequence::setCycleCount(int cycles)
{
    m_cycles = std::max(1, cycles);
}

void TestSequence::btnTestSeqClick()
{
    m_timTestSeq.setInterval(kTestFirstTickMs);
    m_testSeqNo = 0;
    m_passed = false;
    const PageState& p = m_state.pages[std::size_t(kTestComparePage)];
    m_expectedRecords.copyFrom(p.referenceList, std::min(p.refRecCount, m_expectedRecords.capacity()));
    m_expectedCount = std::min(p.refRecCount, m_expectedRecords.capacity());
    m_expectedSamples = p.refSampleCount;
    m_expectedTrigger = p.refTriggerSample;
}

void TestSequence::timTestSeqTimer()
{
    PageState& compared = m_state.pages[std::size_t(kTestComparePage)];
    // A capture that has not ended by now is stopped; its data are compared at the next tick.
    if (compared.running) {
        StopCapture(m_state, kTestComparePage);
        return;
    }
    if (compared.stopRequested)
        return;
    if (instrumentLost())
        return;
    m_state.log.AddMessage(QStringLiteral("TestSeqNo=") + QString::number(m_testSeqNo));
    if (m_testSeqNo > 0)
        restoreReference();
    if (m_testSeqNo > 0 && !CompareTestCapture(m_state, kTestComparePage)) {
        m_state.log.AddMessage(kTestCompareError + QString::number(m_testSeqNo));
        showCompareErrors();
        finish();
        return;
    }
    if (m_testSeqNo >= m_cycles) {
        m_state.log.AddMessage(kTestPassed + QString::number(m_testSeqNo));
        m_passed = true;
        finish();
        return;
    }
    if (!startCycle())
        return;
    ++m_testSeqNo;
    m_timTestSeq.setInterval(m_state.device.AltTransferMode ? kTestCycleMs : kTestSlowCycleMs);
}

bool TestSequence::fileMissing(const QString& name)
{
    if (QFileInfo::exists(QDir(m_state.ProgramFolder).filePath(name)))
        return false;
    m_state.log.AddMessage(name + kTestNotFound);
    m_timTestSeq.setInterval(0);
    return true;
}

bool TestSequence::loadAnalyzerFile(int page, const QString& name)
{
    if (fileMissing(name))
        return false;
    // A file the reader refuses would leave nothing to compare with: the sequence stops there,
    // after the reader's own message.
    if (!OpenDataFile(m_state, page, QDir(m_state.ProgramFolder).filePath(name))) {
        m_timTestSeq.setInterval(0);
        return false;
    }
    return true;
}

bool TestSequence::instrumentLost()
{
    if (!m_state.device.InterfaceError)
        return false;
    m_state.log.AddMessage(kTestInstrumentLost + QString::number(m_testSeqNo));
    finish();
    return true;
}

bool TestSequence::startCycle()
{
    DownloadConfiguration(m_state);
    if (instrumentLost())
        return false;
    // Without the configuration the pages keep the last cycle's state (page 4 may still play)
    // and nothing of this cycle could be compared.
    if (m_state.instrument.DownloadFailed) {
        m_state.log.AddMessage(kTestReloadFailed + QString::number(m_testSeqNo));
        finish();
        return false;
    }
    LoadSettings(m_state);
    ConfigureInstrument(m_state);
    if (instrumentLost())
        return false;

    // Without page 1 or page 4 nothing would be captured or compared, and an empty page compares
    // equal to anything.
    if (m_state.instrument.AnalyzerPageCount <= kTestComparePage || m_state.instrument.GeneratorPageCount < 1) {
        m_state.log.AddMessage(kTestNoPages);
        m_timTestSeq.setInterval(0);
        return false;
    }
    if (!loadAnalyzerFile(kTestCapturePage, kTestCaptureFile))
        return false;
    StartCapture(m_state, kTestCapturePage);
    if (instrumentLost())
        return false;

    PageState& compared = m_state.pages[std::size_t(kTestComparePage)];
    if (!m_state.instrument.module(compared.PageModule).ModuleCompressed) {
        if (!loadAnalyzerFile(kTestComparePage, ExpectedWaveformFile(m_state.instrument.HardwareMode)))
            return false;
        compared.referenceBits.copyFrom(compared.sampleBits, compared.channelCount, kTestCompareSamples);
        m_expected.copyFrom(compared.sampleBits, compared.channelCount, kTestCompareSamples);
        // A capture that never delivers its data must not leave the expected waveform behind
        // to be compared with itself.
        compared.sampleBits.clear(compared.channelCount, kTestCompareSamples);
    }

    if (fileMissing(kTestPatternFile))
        return false;
    if (!m_loadPattern(m_state, kTestPatternPage, QDir(m_state.ProgramFolder).filePath(kTestPatternFile))) {
        m_timTestSeq.setInterval(0);
        return false;
    }
    if (instrumentLost())
        return false;
    if (!sampleAtCellInterval())
        return false;
    StartGeneration(m_state, kTestPatternPage);
    if (instrumentLost())
        return false;
    StartCapture(m_state, kTestComparePage);
    return !instrumentLost();
}

bool TestSequence::sampleAtCellInterval()
{
    // The expected waveform holds one sample a pattern cell. The models' analyzer and generator
    // clocks differ, so no single interval of the file fits them all: page 1 samples at the
    // interval equal to the generator's cell on this instrument.
    const PageState& pattern = m_state.pages[std::size_t(kTestPatternPage)];
    const double cellNs = IntervalNanoseconds(m_state.pageClockPeriod(kTestPatternPage), pattern.intervalIndex);
    const int period = m_state.pageClockPeriod(kTestComparePage);
    const qsizetype entries =
        BuildIntervalList(kTestComparePage, period, m_state.instrument.HardwareMode).size();
    for (int i = 0; i < int(entries); ++i) {
        if (std::abs(IntervalNanoseconds(period, i) - cellNs) < 1e-6) {
            if (m_state.pages[std::size_t(kTestComparePage)].intervalIndex != i)
                cmbAnaIntervalChange(m_state, kTestComparePage, i);
            return true;
        }
    }
    m_state.log.AddMessage(kTestNoCellInterval);
    m_timTestSeq.setInterval(0);
    return false;
}

void TestSequence::restoreReference()
{
    PageState& p = m_state.pages[std::size_t(kTestComparePage)];
    if (m_state.instrument.module(p.PageModule).ModuleCompressed) {
        p.referenceList.copyFrom(m_expectedRecords, m_expectedCount);
        p.refRecCount = m_expectedCount;
        p.refSampleCount = m_expectedSamples;
        p.refTriggerSample = m_expectedTrigger;
        return;
    }
    p.referenceBits.copyFrom(m_expected, p.channelCount, kTestCompareSamples);
}

void TestSequence::showCompareErrors()
{
    // The waveform draws compare errors only in the run mode "波形比較"; page 1's bit planes hold
    // them now, a compressed page has them only after a compare run of its own.
    PageState& p = m_state.pages[std::size_t(kTestComparePage)];
    if (p.compressed) {
        m_state.log.AddMessage(kTestCompareHintCompressed);
        return;
    }
    cmbRunModeChange(m_state, kTestComparePage, kRunCompare);
    m_state.log.AddMessage(kTestCompareShown);
}

void TestSequence::finish()
{
    m_timTestSeq.setInterval(0);
    m_state.controls.currentPage = kTestComparePage;
    m_state.frontEnd().requestRedraw(kTestComparePage);
    // A gone instrument refuses the stop; the poll gives the generation up on its own.
    const PageState& pattern = m_state.pages[std::size_t(kTestPatternPage)];
    if (pattern.running && !m_state.device.InterfaceError)
        StopGeneration(m_state, kTestPatternPage);
    if (finished)
        finished();
}

} // namespace seiran
