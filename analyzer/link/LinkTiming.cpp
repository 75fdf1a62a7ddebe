/*
 * Provides the two link timings. The real one reads the steady clock and waits with poll(2). The
 * manual one polls the socket for at most its real grace, then moves its ManualClock on by the
 * full wait.
 */
#include "link/LinkTiming.h"

#include "ManualClock.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

namespace seiran::link {

bool pollFor(int fd, short events, int milliseconds)
{
    pollfd p{fd, events, 0};
    for (;;) {
        // A negative wait is clamped to 0, since poll treats a negative time-out as waiting with
        // no limit.
        const int n = ::poll(&p, 1, std::max(milliseconds, 0));
        if (n >= 0)
            return n > 0;
        if (errno != EINTR)
            return true; // let the read or write that follows report the fault
    }
}

std::int64_t RealLinkTiming::nowMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

bool RealLinkTiming::waitFor(int fd, short events, int milliseconds)
{
    return pollFor(fd, events, milliseconds);
}

std::int64_t ManualLinkTiming::nowMs()
{
    return m_clock.nowMs();
}

bool ManualLinkTiming::waitFor(int fd, short events, int milliseconds)
{
    if (pollFor(fd, events, std::min(milliseconds, m_graceMs)))
        return true;
    m_clock.wait(milliseconds);
    return false;
}

} // namespace seiran::link
