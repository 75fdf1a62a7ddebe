/*
 * Turns command-line text into values: whole numbers within bounds, times with a unit scaled to
 * nanoseconds, interval list entries, and trigger positions given in Japanese or English.
 * findInterval builds on parseTimeNanoseconds, so "1us" and "1000ns" find the same entry when no
 * entry has that exact text.
 */
#include "CliOptions.h"

#include <QRegularExpression>

#include <array>
#include <cmath>

namespace seiran::cli {

std::optional<int> parseBoundedInt(const QString& text, int min, int max)
{
    bool ok = false;
    const qlonglong v = text.trimmed().toLongLong(&ok);
    // Text with leading or trailing blanks is refused. The range check runs on the 64-bit value
    // before it is narrowed, so values beyond int fail the check instead of wrapping.
    if (!ok || text.trimmed() != text || v < min || v > max)
        return std::nullopt;
    return int(v);
}

std::optional<double> parseTimeNanoseconds(const QString& text)
{
    // Case-insensitive, so "1MS" also matches and, once lowercased, means milliseconds; the unit
    // letter s is required.
    static const QRegularExpression kTime(QStringLiteral("^\\s*([-+]?[0-9]+(?:\\.[0-9]+)?)\\s*([nuµμm]?)s\\s*$"),
                                          QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch m = kTime.match(text);
    if (!m.hasMatch())
        return std::nullopt;
    bool ok = false;
    const double value = m.captured(1).toDouble(&ok);
    if (!ok)
        return std::nullopt;
    const QString prefix = m.captured(2).toLower();
    // With no prefix the number is seconds: "2" gives 2e9, and "2.5us" gives 2.5 × 1e3 = 2500.
    double scale = 1e9;
    if (prefix == QStringLiteral("n"))
        scale = 1;
    else if (prefix == QStringLiteral("u") || prefix == QStringLiteral("µ") || prefix == QStringLiteral("μ"))
        scale = 1e3;
    else if (prefix == QStringLiteral("m"))
        scale = 1e6;
    return value * scale;
}

int findInterval(const QStringList& intervals, const QString& text)
{
    // An exact match wins first, so a list entry whose text does not parse as a time can still be
    // chosen.
    const int exact = int(intervals.indexOf(text));
    if (exact >= 0)
        return exact;
    const std::optional<double> wanted = parseTimeNanoseconds(text);
    if (!wanted)
        return -1;
    for (int i = 0; i < intervals.size(); ++i) {
        const std::optional<double> entry = parseTimeNanoseconds(intervals[i]);
        // List entries are whole nanoseconds; a relative tolerance absorbs decimal spellings.
        if (entry && std::fabs(*entry - *wanted) <= 1e-9 * std::max(*entry, 1.0))
            return i;
    }
    return -1;
}

QString triggerPositionText(const QString& text)
{
    struct Spelling {
        const char16_t* position;
        std::array<const char16_t*, 3> names;
    };
    // Each position has three spellings; a repeated entry only fills the fixed array of three.
    static constexpr Spelling kSpellings[] = {
        {u"左", {u"左", u"left", u"left"}},
        {u"中央", {u"中央", u"center", u"centre"}},
        {u"右", {u"右", u"right", u"right"}},
    };
    // Trimming and lowercasing let " Left " match; the Japanese spellings are compared as given.
    const QString lower = text.trimmed().toLower();
    for (const Spelling& s : kSpellings)
        for (const char16_t* name : s.names)
            if (lower == QStringView(name))
                return QString::fromUtf16(s.position);
    return {};
}

QString triggerPositionChoices()
{
    return QStringLiteral("左|中央|右, or left|center|right");
}

} // namespace seiran::cli
