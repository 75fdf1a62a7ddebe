#pragma once

#include <QHash>
#include <QString>

#include <cstdint>

namespace seiran::server {

// Slows down guessing: after a few failed logins from one address, each further login from it
// is served only after a pause that doubles with every failure, up to a ceiling. Logins from one
// address during a pause are spaced out one pause apart, but none is ever put off by more than
// the ceiling from its arrival, however many connections keep failing from that address: the
// ceiling lies well inside the client's 20 s time-out, so the right user behind the same address
// (one NAT, one SSH tunnel) still gets in. When no login has failed from an address for a quiet
// while, its failures are forgotten. A successful login clears the address's record. Times are
// milliseconds of any steady clock.
class LoginThrottle {
public:
    struct Policy {
        int freeFailures = 3;     // failures before the first pause
        int firstDelayMs = 1000;
        int maxDelayMs = 8000;    // also the longest any login waits
        int quietMs = 60000;      // no failure for this long: the count starts again
        int maxAddresses = 4096;  // records kept; the oldest quiet ones go first
    };

    LoginThrottle() = default;
    explicit LoginThrottle(const Policy& policy) : m_policy(policy) {}

    // When a login from `address` arriving at `nowMs` may be checked (nowMs when not paused).
    // Each login given a later time takes its turn, so the next one waits a pause longer.
    std::int64_t scheduleLogin(const QString& address, std::int64_t nowMs);
    // The result of a login checked at `nowMs`.
    void recordResult(const QString& address, bool accepted, std::int64_t nowMs);

    // Failures counted against the address (0 once it has been quiet long enough).
    int failures(const QString& address, std::int64_t nowMs) const;
    int trackedAddresses() const { return int(m_records.size()); }

private:
    struct Record {
        int failures = 0;
        std::int64_t nextSlotMs = 0; // the earliest time the next login is checked
        std::int64_t lastFailureMs = 0;
        std::int64_t lastSeenMs = 0;
    };
    int delayFor(int failures) const;
    bool quietSince(const Record& r, std::int64_t nowMs) const { return nowMs - r.lastFailureMs >= m_policy.quietMs; }
    void makeRoom(std::int64_t nowMs);

    Policy m_policy;
    QHash<QString, Record> m_records;
};

} // namespace seiran::server
