/*
 * Tracks failed logins per remote address in a hash of records and turns them into waiting times.
 * The connection layer asks scheduleLogin when a login may be checked, then reports the outcome
 * through recordResult. Both drop a record once its address has been quiet, and a new record may
 * first evict others through makeRoom.
 */
#include "LoginThrottle.h"

#include <algorithm>

namespace seiran::server {

// With the default policy, 0 to 2 failures give 0, 3 gives 1000, 4 gives 2000, 5 gives 4000, and 6
// or more stay at 8000; the loop stops doubling once the ceiling is reached.
int LoginThrottle::delayFor(int failures) const
{
    const int over = failures - m_policy.freeFailures;
    if (over < 0)
        return 0;
    std::int64_t delay = m_policy.firstDelayMs;
    for (int i = 0; i < over && delay < m_policy.maxDelayMs; ++i)
        delay *= 2;
    return int(std::min<std::int64_t>(delay, m_policy.maxDelayMs));
}

std::int64_t LoginThrottle::scheduleLogin(const QString& address, std::int64_t nowMs)
{
    auto it = m_records.find(address);
    if (it == m_records.end())
        return nowMs;
    Record& r = it.value();
    // A quiet address is forgotten here, so this login is checked at once.
    if (quietSince(r, nowMs)) {
        m_records.erase(it);
        return nowMs;
    }
    r.lastSeenMs = nowMs;
    const int delay = delayFor(r.failures);
    if (delay == 0)
        return nowMs;
    // Turns are booked one pause apart, but never further ahead than the ceiling: many
    // connections failing from one address cannot push a login past the client's time-out.
    const std::int64_t slot = std::min(std::max(nowMs, r.nextSlotMs), nowMs + m_policy.maxDelayMs);
    // Example: pause 1000, next slot 5000, arrival 4000: this login is checked at 5000 and the
    // next one is booked for 6000.
    r.nextSlotMs = slot + delay;
    return slot;
}

void LoginThrottle::recordResult(const QString& address, bool accepted, std::int64_t nowMs)
{
    if (accepted) {
        m_records.remove(address);
        return;
    }
    auto it = m_records.find(address);
    if (it == m_records.end()) {
        makeRoom(nowMs);
        it = m_records.insert(address, Record{});
    }
    Record& r = it.value();
    if (quietSince(r, nowMs))
        r = Record{};
    // The count is bounded; with the default policy the pause reaches its ceiling long before this
    // cap.
    r.failures = std::min(r.failures + 1, 1000);
    r.lastSeenMs = nowMs;
    r.lastFailureMs = nowMs;
    // A slot already booked further ahead is never pulled earlier.
    r.nextSlotMs = std::max(r.nextSlotMs, nowMs + delayFor(r.failures));
}

int LoginThrottle::failures(const QString& address, std::int64_t nowMs) const
{
    const auto it = m_records.constFind(address);
    return it == m_records.constEnd() || quietSince(*it, nowMs) ? 0 : it->failures;
}

void LoginThrottle::makeRoom(std::int64_t nowMs)
{
    if (m_records.size() < m_policy.maxAddresses)
        return;
    // Records of addresses quiet long enough go first; failing that, the one seen longest ago.
    for (auto it = m_records.begin(); it != m_records.end();)
        it = quietSince(*it, nowMs) ? m_records.erase(it) : std::next(it);
    if (m_records.size() < m_policy.maxAddresses)
        return;
    auto oldest = std::min_element(m_records.begin(), m_records.end(),
                                   [](const Record& a, const Record& b) { return a.lastSeenMs < b.lastSeenMs; });
    m_records.erase(oldest);
}

} // namespace seiran::server
