/*
 * Each comparison call returns the diff itself, so a whole check chains into one expression. Only
 * the first mismatch is kept: once m_first is set, every later call leaves it as it is. The show
 * overloads turn the two values into text for the message.
 */
#pragma once

// Field-by-field comparison of two page states, naming the first field that differs: what a
// save-and-open round trip must bring back, with the value on each side.

#include "view/PageState.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

namespace seiran::testsupport {

class PageStateDiff {
public:
    // The first difference found, "field: saved → opened"; empty while everything agreed.
    const std::optional<QString>& first() const { return m_first; }
    // True once some field differed, so a test can write `if (diff)` and then print first().
    explicit operator bool() const { return m_first.has_value(); }

    template <typename T>
    PageStateDiff& field(const QString& name, const T& saved, const T& opened)
    {
        // Needs only operator== on T, which is why the test is written as !(saved == opened)
        // rather than using !=.
        if (!m_first && !(saved == opened))
            m_first = name + QStringLiteral(": ") + show(saved) + QStringLiteral(" → ") + show(opened);
        return *this;
    }
    template <typename T>
    PageStateDiff& field(const char* name, const T& saved, const T& opened)
    {
        return field(QString::fromUtf8(name), saved, opened);
    }
    template <typename T>
    PageStateDiff& element(const char* name, int index, const T& saved, const T& opened)
    {
        // Returning early skips building the indexed name for every equal element; a mismatch at
        // element("gain", 3, …) is named "gain[3]".
        if (m_first || saved == opened)
            return *this;
        return field(QStringLiteral("%1[%2]").arg(QString::fromUtf8(name)).arg(index), saved, opened);
    }

    // Levels of channels [0, channels) over samples [0, samples) of two bit planes.
    PageStateDiff& planes(const char* name, const BitPlanes& saved, const BitPlanes& opened, int channels, int samples)
    {
        // The outer condition ends the channel loop and the inner break ends the sample loop, so
        // only the first differing level is reported, searched channel by channel.
        for (int c = 0; c < channels && !m_first; ++c) {
            for (int s = 0; s < samples; ++s) {
                if (saved.level(c, s) != opened.level(c, s)) {
                    m_first = QStringLiteral("%1 channel %2 sample %3: %4 → %5")
                                  .arg(QString::fromUtf8(name))
                                  .arg(c)
                                  .arg(s)
                                  .arg(int(saved.level(c, s)))
                                  .arg(int(opened.level(c, s)));
                    break;
                }
            }
        }
        return *this;
    }

    // A record list with its counts, end entry included.
    PageStateDiff& records(const char* name, const RecordListView& saved, const RecordListView& opened)
    {
        const QString n = QString::fromUtf8(name);
        field(n + QStringLiteral(" count"), saved.count(), opened.count());
        field(n + QStringLiteral(" samples"), saved.sampleTotal(), opened.sampleTotal());
        field(n + QStringLiteral(" trigger"), saved.triggerSample(), opened.triggerSample());
        // The loop runs only while nothing has differed yet, which includes the count check above,
        // so both lists have the same count here. It goes up to count() inclusive so that the end
        // entry is compared too.
        for (int i = 0; i <= saved.count() && !m_first; ++i) {
            field(QStringLiteral("%1 record %2 value").arg(n).arg(i), saved.value(i), opened.value(i));
            field(QStringLiteral("%1 record %2 run").arg(n).arg(i), saved.runLength(i), opened.runLength(i));
            field(QStringLiteral("%1 record %2 start").arg(n).arg(i), saved.start(i), opened.start(i));
        }
        return *this;
    }

private:
    static QString show(const QString& v) { return QLatin1Char('"') + v + QLatin1Char('"'); }
    static QString show(bool v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
    // 17 significant digits for double and 9 for float are enough to print two values that differ
    // only in their last bit as different text.
    static QString show(double v) { return QString::number(v, 'g', 17); }
    static QString show(float v) { return QString::number(double(v), 'g', 9); }
    template <typename T>
    static QString show(const T& v)
    {
        // Covers the integer types, whatever QString::number accepts.
        return QString::number(v);
    }

    std::optional<QString> m_first;
};

} // namespace seiran::testsupport
