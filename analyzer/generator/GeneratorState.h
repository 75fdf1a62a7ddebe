#pragma once

#include <functional>

namespace seiran {

class AnalyzerState;

// The mouse gesture on a cell view. There is one for the whole program: only one page is edited
// at a time.
struct GeneratorEditGesture {
    bool EditPressing = false;  // a gesture started inside the cell area and the button is down
    bool EditSelecting = false; // the gesture selects (else it deselects)
    int EditAnchorCell = 0;     // cell where the gesture started
    int EditChannel = 0;        // channel of the gesture (1-based); a gesture never leaves it
    int EditMinCell = 0;        // leftmost cell reached
    int EditMaxCell = 0;        // rightmost cell reached
};

// What the generator page's controls ask of the run control: RUN, STOP and the settings the
// instrument is told about when they change. The run control installs its functions here; an
// entry not installed does nothing, so the page edits and shows its pattern without it.
struct GeneratorRunControl {
    std::function<void(AnalyzerState&, int page)> run;           // btnGenRun
    std::function<void(AnalyzerState&, int page)> stop;          // btnGenStop
    std::function<void(AnalyzerState&, int page)> sendInterval;  // the chosen interval
    std::function<void(AnalyzerState&, int page)> sendDataCount; // the chosen cell count
    std::function<void(AnalyzerState&, int page)> sendTimes;     // "1回" or "連続"
    // The range fields were left; their texts are in GenStartText and GenEndText.
    std::function<void(AnalyzerState&, int page)> rangeStartLeft; // edtGenStartTime
    std::function<void(AnalyzerState&, int page)> rangeEndLeft;   // edtGenEndTime
};

// The program-wide part of the generator pages' editing.
struct GeneratorEditState {
    GeneratorEditGesture gesture;
    GeneratorRunControl runControl;
};

} // namespace seiran
