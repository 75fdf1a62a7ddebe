#pragma once

#include "ManualClock.h"
#include "RecordingFrontEnd.h"
#include "SimulatedInstrument.h"
#include "core/AnalyzerState.h"

#include <QTemporaryDir>

#include <cstdint>
#include <memory>

namespace seiran::test {

// The analyzer started up on a simulated TK-C4 in `mode`, page 0 captured at `intervalIndex`.
class SimulatedCapture {
public:
    SimulatedCapture(const char* mode, int intervalIndex);

    PageState& page() { return state.pages[0]; }
    const PageState& page() const { return state.pages[0]; }
    double intervalNs() const;

    // The first sample after `run` samples in a row with channel c (from 0) high: a place between
    // two frames of a signal whose frames are separated by long idle stretches.
    std::int32_t idleAfter(int c, int run) const;

    ManualClock clock;
    RecordingFrontEnd frontEnd;
    QTemporaryDir folder;
    AnalyzerState state;
    std::unique_ptr<sim::SimInstrument> instrument;
    bool captured = false;

private:
    void copyConfiguration(const QString& mode);
};

} // namespace seiran::test
