/*
 * Builds a test rig: a temporary program folder, a simulated instrument on a manual clock, and an
 * analyzer state started up and switched to the requested mode, with the test sequence created on
 * top of it. Configuration and self-test files are copied into the folder from the directory of
 * the running executable before start-up reads them. The log offset taken at the end of
 * construction lets later log reads skip start-up output. Small builders make rig options and
 * loop-back faults, and a plain scan yields the expected first-difference line.
 */
#include "SelfTestRig.h"

#include "setup/HardwareModes.h"
#include "setup/StartUp.h"
#include "view/TimeText.h"
#include "loopback/TestCompare.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>

namespace seiran::looptest {

namespace {

QString buildFolder()
{
    return QFileInfo(QFile::symLinkTarget(QStringLiteral("/proc/self/exe"))).absolutePath();
}

} // namespace

// `state` takes `clock`, `frontEnd` and `folder`, so those members must stay declared before it in
// the class; members are initialised in declaration order.
SelfTestRig::SelfTestRig(const RigOptions& options)
    : state(clock, frontEnd, folder.path())
{
    state.log.setFrontEnd(&frontEnd);
    sim::SimulationOptions simOptions;
    simOptions.firmwareLevel = options.firmwareLevel;
    simOptions.altTransfer = options.altTransfer;
    instrument = sim::makeSimulatedInstrument(options.deviceType, &clock, simOptions);
    instrument->setRecording(false);
    sim::SimFpga* fpga = sim::simulatedFpga(*instrument);
    fpga->setTestCable(options.testCable);
    fpga->setLoopBackFault(options.fault);
    state.commands.setUsbTransport(instrument.get());
    // Start-up needs the start mode's configuration and the later mode change needs the target's;
    // when both are the same file the second copy is a no-op, because QFile::copy does not
    // overwrite.
    copyFromBuild(configurationFileName(startMode(options.deviceType), options.deviceType));
    copyFromBuild(configurationFileName(options.mode, options.deviceType));
    for (const QString& name : {kTestCaptureFile, kTestExpected16File, kTestExpected8File, kTestPatternFile})
        copyFromBuild(name);
    RunStartUp(state, {3});
    EXPECT_TRUE(ChangeHardwareMode(state, options.mode));
    sequence = std::make_unique<TestSequence>(state);
    // Taken after start-up and the mode change, so log() holds only lines from the test itself.
    m_startLines = frontEnd.logLines().size();
}

SelfTestRig::~SelfTestRig() = default;

void SelfTestRig::copyFromBuild(const QString& name)
{
    const QString from = QDir(buildFolder()).filePath(name);
    // Files absent from the build folder are skipped silently; the sequence then reports them as
    // missing.
    if (QFileInfo::exists(from))
        QFile::copy(from, folder.filePath(name));
}

void SelfTestRig::removeFile(const QString& name)
{
    QFile::remove(folder.filePath(name));
}

bool SelfTestRig::changeMode(const QString& mode)
{
    copyFromBuild(configurationFileName(mode, state.device.DeviceType));
    return ChangeHardwareMode(state, mode);
}

bool SelfTestRig::runSequence(int limitMs)
{
    sequence->btnTestSeqClick();
    // runUntil returns false when `limitMs` of simulated time passes with the sequence still
    // running.
    return clock.runUntil([&] { return !sequence->running(); }, limitMs);
}

QStringList SelfTestRig::log() const
{
    return frontEnd.logLines().mid(m_startLines);
}

RigOptions inMode(int deviceType, const QString& mode)
{
    RigOptions o;
    o.deviceType = deviceType;
    o.mode = mode;
    return o;
}

RigOptions withFault(const sim::LoopBackFault& fault)
{
    RigOptions o;
    o.fault = fault;
    return o;
}

sim::LoopBackFault stuck(int channel, bool level)
{
    sim::LoopBackFault f;
    f.kind = sim::LoopBackFault::Kind::StuckChannel;
    f.channel = channel;
    f.level = level;
    return f;
}

sim::LoopBackFault flipped(int channel, std::int64_t sample)
{
    sim::LoopBackFault f;
    f.kind = sim::LoopBackFault::Kind::FlippedBit;
    f.channel = channel;
    f.sample = sample;
    return f;
}

sim::LoopBackFault droppedFrame(int frame)
{
    sim::LoopBackFault f;
    f.kind = sim::LoopBackFault::Kind::DroppedLoadFrame;
    f.frame = frame;
    return f;
}

QString naiveFirstDifference(AnalyzerState& state, int page)
{
    const PageState& p = state.pages[std::size_t(page)];
    // Only the first kTestCompareSamples samples count, fewer when the page holds less data.
    const int samples = std::min(kTestCompareSamples, p.dataCount);
    // Samples form the outer loop so the earliest sample wins; ties go to the lowest channel.
    for (int j = 0; j < samples; ++j) {
        for (int c = 0; c < p.channelCount; ++c) {
            if (p.sampleBits.level(c, j) == p.referenceBits.level(c, j))
                continue;
            const QString entry = state.intervalText(page);
            return QStringLiteral("波形比較エラー 時刻=")
                + FormatTimeText(entry, double(j - p.triggerPosition) * ParseTimeText(entry)) + QStringLiteral(" CH=")
                + QString::number(c + 1);
        }
    }
    return {};
}

} // namespace seiran::looptest
