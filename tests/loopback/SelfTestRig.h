#pragma once

// A state object on a simulated instrument and a manual clock, in a program folder holding the
// configuration files and the self-test's files the build made, with the test sequence on it.

#include "ManualClock.h"
#include "RecordingFrontEnd.h"
#include "SimFaults.h"
#include "SimulatedInstrument.h"
#include "core/AnalyzerState.h"
#include "loopback/TestSequence.h"

#include <QTemporaryDir>

#include <memory>
#include <optional>

namespace seiran::looptest {

struct RigOptions {
    int deviceType = 11;
    QString mode = QStringLiteral("内部折返しテスト");
    bool testCable = false;
    std::optional<sim::LoopBackFault> fault;
    int firmwareLevel = -1;   // -1: the model's own
    bool altTransfer = false; // status byte 9 (newer instruments)
};

class SelfTestRig {
public:
    explicit SelfTestRig(const RigOptions& options = {});
    ~SelfTestRig();

    PageState& page(int p) { return state.pages[std::size_t(p)]; }
    // Removes one of the test files from the program folder.
    void removeFile(const QString& name);
    // Brings the mode's configuration file into the program folder and changes to the mode as
    // the hardware dialog does; false when the change failed.
    bool changeMode(const QString& mode);
    // Presses the button and runs simulated time until the sequence ends; false when it is still
    // running after `limitMs`.
    bool runSequence(int limitMs);
    // Log lines since the rig was set up (start-up excluded).
    QStringList log() const;
    bool logged(const QString& line) const { return log().contains(line); }

    ManualClock clock;
    RecordingFrontEnd frontEnd;
    QTemporaryDir folder;
    AnalyzerState state;
    std::unique_ptr<sim::SimInstrument> instrument;
    std::unique_ptr<TestSequence> sequence;

private:
    void copyFromBuild(const QString& name);
    qsizetype m_startLines = 0;
};

RigOptions inMode(int deviceType, const QString& mode);
RigOptions withFault(const sim::LoopBackFault& fault);
sim::LoopBackFault stuck(int channel, bool level);
sim::LoopBackFault flipped(int channel, std::int64_t sample);
sim::LoopBackFault droppedFrame(int frame);

// The first-difference line a plain sample-by-sample scan of page 1 finds (empty when none):
// what the sequence must report, worked out without the word-wise compare.
QString naiveFirstDifference(AnalyzerState& state, int page);

} // namespace seiran::looptest
