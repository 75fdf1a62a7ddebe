#pragma once

namespace seiran {
class ManualClock;
}

namespace seiran::cli {

// Paces seiran-cli's manual clock to wall time for a real instrument (on USB or behind a
// server), which runs on wall time: whenever the clock has moved on and the program acts (a
// wait() ends, a timer fires), the time it moved is first spent in real time. So the pause between
// two commands, the trigger arm delay and the end check take the real time the instrument needs.
// One step spends at most a minute: a clock that jumps to a far limit with nothing to do there
// (a command giving up) does not hold the program.
void paceWithWallTime(ManualClock& clock);

} // namespace seiran::cli
