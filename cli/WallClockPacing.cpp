/*
 * Installs a clock time handler that sleeps away the clock time that has passed since its last
 * call, at most kLongestStepMs per call, before the program goes on.
 */
#include "WallClockPacing.h"

#include "ManualClock.h"

#include <QThread>

#include <algorithm>
#include <memory>

namespace seiran::cli {

namespace {

constexpr std::int64_t kLongestStepMs = 60 * 1000;

} // namespace

void paceWithWallTime(ManualClock& clock)
{
    // The clock's time already spent in real time.
    auto paid = std::make_shared<std::int64_t>(clock.nowMs());
    clock.setTimeHandler([&clock, paid] {
        // paid is shared by every call of the handler, so each call pays only the time since the
        // previous call.
        const std::int64_t owed = std::min(clock.nowMs() - *paid, kLongestStepMs);
        if (owed > 0)
            QThread::msleep(static_cast<unsigned long>(owed));
        *paid = clock.nowMs();
    });
}

} // namespace seiran::cli
