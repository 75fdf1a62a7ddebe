/*
 * Sets up the analyzer on a simulated instrument in a temporary folder and captures page 0 once,
 * in the constructor. Start-up and the mode change read configuration files that copyConfiguration
 * copies from the test executable's folder into the temporary folder. intervalNs and idleAfter
 * then read page 0, and idleAfter works on both bit-plane and compressed pages.
 */
#include "SimulatedCapture.h"

#include "capture/CaptureSettings.h"
#include "capture/RunControl.h"
#include "setup/HardwareModes.h"
#include "setup/StartUp.h"
#include "view/PageLists.h"
#include "view/PageTime.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace seiran::test {

namespace {

QString builtConfigurationFolder()
{
    // Finds the folder of the running executable through the Linux link /proc/self/exe.
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

// The steps run in order: USB transport, start-up, an optional mode change, then the interval and
// trigger settings, and only then the capture.
SimulatedCapture::SimulatedCapture(const char* mode, int intervalIndex)
    : state(clock, frontEnd, folder.path())
{
    instrument = sim::makeSimulatedInstrument(11, &clock);
    instrument->setRecording(false);
    state.commands.setUsbTransport(instrument.get());
    copyConfiguration(startMode(11));
    RunStartUp(state, {3});
    const QString wanted = QString::fromUtf8(mode);
    // The configuration for the wanted mode is copied before the mode change needs it, and only
    // when the wanted mode differs from the start mode.
    if (wanted != startMode(11)) {
        copyConfiguration(wanted);
        ChangeHardwareMode(state, wanted);
    }
    PageState& p = page();
    p.intervalIndex = intervalIndex;
    SendIntervalSetting(state, 0);
    SendTriggerSettings(state, 0);
    StartCapture(state, 0);
    // `captured` stays false if page 0 has not stopped within the clock limit.
    captured = clock.runUntil([&] { return !p.running && !p.stopRequested; }, 600 * 1000);
    // Set after the capture, so questions asked during later decodes get a yes.
    frontEnd.setDefaultAnswer(true);
}

double SimulatedCapture::intervalNs() const
{
    return IntervalNanoseconds(state.pageClockPeriod(0), page().intervalIndex);
}

std::int32_t SimulatedCapture::idleAfter(int c, int run) const
{
    const PageState& p = page();
    // A compressed page is scanned up to sampleCount and reads each level from the record that
    // holds the sample. A bit-plane page is scanned up to dataCount.
    const int total = p.compressed ? p.sampleCount : p.dataCount;
    int high = 0;
    for (int i = 0; i < total; ++i) {
        const bool level = p.compressed ? (p.displayList.value(FindRecordAt(p, i)) >> c & 1U) != 0
                                        : p.sampleBits.level(c, i);
        high = level ? high + 1 : 0;
        // Returns the sample that completes the run. For example, with run 3 and levels 0 1 1 1,
        // it returns 3. If no run is found, it returns -1.
        if (high == run)
            return i;
    }
    return -1;
}

void SimulatedCapture::copyConfiguration(const QString& mode)
{
    const QString file = configurationFileName(mode, 11);
    // QFile::copy leaves any file that already has the target name unchanged.
    QFile::copy(QDir(builtConfigurationFolder()).filePath(file), folder.filePath(file));
}

} // namespace seiran::test
