#pragma once

#include <cstdint>

namespace seiran {
class ManualClock;
}

namespace seiran::link {

// How the remote link measures its deadlines and waits for its socket. The program waits on the
// socket itself (poll) in real time; tests run the deadlines on a manual clock, so that a 20 s
// time-out costs no real time.
class LinkTiming {
public:
    virtual ~LinkTiming() = default;
    virtual std::int64_t nowMs() = 0;
    // Waits until the socket is ready for `events` (POLLIN, POLLOUT) or `milliseconds` have passed
    // on this timing's clock; true when it is ready.
    virtual bool waitFor(int fd, short events, int milliseconds) = 0;
};

// Real time: the steady clock and poll(2).
class RealLinkTiming final : public LinkTiming {
public:
    std::int64_t nowMs() override;
    bool waitFor(int fd, short events, int milliseconds) override;
};

// A manual clock: the socket is given up to `realGraceMs` of real time to become ready; when it
// does not, the whole wait is taken as passed and the clock moved on by it.
class ManualLinkTiming final : public LinkTiming {
public:
    ManualLinkTiming(ManualClock& clock, int realGraceMs) : m_clock(clock), m_graceMs(realGraceMs) {}
    std::int64_t nowMs() override;
    bool waitFor(int fd, short events, int milliseconds) override;

private:
    ManualClock& m_clock;
    int m_graceMs;
};

// poll(2) on one descriptor; true when ready (or in error, which the next read reports).
bool pollFor(int fd, short events, int milliseconds);

} // namespace seiran::link
