#include "files/VcdWriter.h"

#include "FileReplace.h"
#include "FrontEnd.h"
#include "capture/SampleDecoding.h"
#include "core/AnalyzerState.h"
#include "view/PageLists.h"
#include "view/PageState.h"

#include <QSet>

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <vector>

namespace seiran {

namespace {

// Identifier codes: one printable character a channel ('!' to '~', more than 64), leaving out
// '$', which readers may take for the start of a keyword.
char wireCode(int channel)
{
    return char('!' + channel + (channel >= '$' - '!' ? 1 : 0));
}

QString cleanName(QString name)
{
    for (QChar& ch : name)
        if (ch.isSpace() || ch == u'$')
            ch = u'_';
    return name;
}

// The dump's bytes, written through a pointer into a buffer of fixed size that is handed to
// `put` whenever the next piece would not fit: a full page is millions of short lines, and the
// file takes them in parts. Two buffers take turns, so that one is written while the other
// fills. A time step is written through a local pointer into room reserved
// for the longest step (see planeDump()), so the hot loop keeps no state in memory between bytes.
class Dump {
public:
    explicit Dump(const FilePartWriter& put) : m_put(put)
    {
        m_buffers[0].resize(kBufferBytes);
        m_buffers[1].resize(kBufferBytes);
    }

    void time(std::int64_t t) { m_used = writeTime(room(kTimeBytes), t) - m_buffers[m_current].data(); }
    void line(QByteArrayView text)
    {
        char* at = room(text.size() + 1);
        std::memcpy(at, text.data(), std::size_t(text.size()));
        at[text.size()] = '\n';
        m_used += text.size() + 1;
    }
    // Room for `bytes` more; write from the pointer returned, then hand the end to commit().
    char* reserve(qsizetype bytes) { return room(bytes); }
    void commit(const char* end) { m_used = end - m_buffers[m_current].data(); }
    // Hands over what is left and waits until it is taken: the buffers go with the dump.
    void finish()
    {
        flush();
        m_put({});
    }

    static constexpr qsizetype kTimeBytes = 24; // '#', at most 20 digits and a sign, '\n'
    // "#<t>\n" from `at`; returns the end. Times below 10^8, nearly all of them, are written as
    // one word of eight digits, less its leading zeros.
    static char* writeTime(char* at, std::int64_t t)
    {
        *at++ = '#';
        if (t >= 0 && t < 100000000) {
            const std::uint64_t digits = eightDigits(std::uint32_t(t));
            const int zeros = digits == 0 ? 7 : std::countr_zero(digits) / 8; // the first digit is the low byte
            const std::uint64_t text = (digits | 0x3030303030303030) >> unsigned(8 * zeros);
            std::memcpy(at, &text, 8);
            at += 8 - zeros;
        } else {
            at = std::to_chars(at, at + 21, t).ptr;
        }
        *at++ = '\n';
        return at;
    }
    // The eight decimal digits of n < 10^8 as byte values, the first in the low byte: four digits
    // a 32-bit half, two a 16-bit quarter, one a byte, by multiplications that divide.
    static std::uint64_t eightDigits(std::uint32_t n)
    {
        std::uint64_t x = (n / 10000) | (std::uint64_t(n % 10000) << 32U);
        std::uint64_t q = ((x * 10486) >> 20U) & 0x0000007F0000007F; // a half / 100
        x = q | ((x - q * 100) << 16U);
        q = ((x * 103) >> 10U) & 0x000F000F000F000F; // a quarter / 10
        return q | ((x - q * 10) << 8U);
    }

private:
    static constexpr qsizetype kBufferBytes = qsizetype(256) << 10;

    void flush()
    {
        if (m_used > 0) {
            m_put(QByteArrayView(m_buffers[m_current].constData(), m_used));
            m_current ^= 1U;
        }
        m_used = 0;
    }
    char* room(qsizetype n)
    {
        if (m_used + n > m_buffers[m_current].size()) {
            flush();
            if (n > m_buffers[m_current].size())
                m_buffers[m_current].resize(n);
        }
        return m_buffers[m_current].data() + m_used;
    }

    const FilePartWriter& m_put;
    std::array<QByteArray, 2> m_buffers;
    unsigned m_current = 0;
    qsizetype m_used = 0;
};

// The variables of the dump: a bus row (more than one channel) is one vector, named after the
// row, whose bit i (from the right) is the row's i-th channel; every other channel is a wire.
struct Variables {
    struct Bus {
        int first = 0;
        int width = 0;
        QString name;
    };
    std::vector<Bus> buses;
    std::array<int, kMaxChannels> busOf{}; // -1 for a wire
    std::uint64_t busChannels = 0;
};

Variables variablesOf(const PageState& p, int channels)
{
    Variables v;
    v.busOf.fill(-1);
    int channel = 0;
    for (int r = 0; r < std::min(p.rowCount, kMaxRows) && channel < channels; ++r) {
        const int k = std::min(std::clamp(p.rowChannelCount[std::size_t(r)], 0, kMaxChannels), channels - channel);
        if (k > 1) {
            QString name = cleanName(p.signalName[std::size_t(r)].trimmed());
            if (name.isEmpty())
                name = QStringLiteral("BUS%1").arg(channel);
            for (int i = 0; i < k; ++i) {
                v.busOf[std::size_t(channel + i)] = int(v.buses.size());
                v.busChannels |= std::uint64_t(1) << unsigned(channel + i);
            }
            v.buses.push_back({channel, k, name});
        }
        channel += k;
    }
    return v;
}

// The most bytes the changes of one time step take: a wire is three, a bus of w channels w + 4,
// and w is at most the page's channels.
constexpr qsizetype kMaxChangeBytes = 5 * qsizetype(kMaxChannels);

// Writes the changed buses of one time step from `at` on and returns the end: a bus as its whole
// vector when any of its channels changed. levelOf(c) is the level of channel c at that time.
template <typename LevelOf>
char* writeBusChanges(char* at, const Variables& vars, std::uint64_t changed, LevelOf levelOf)
{
    std::uint64_t buses = 0; // bit b: bus b changed
    for (std::uint64_t channels = changed & vars.busChannels; channels != 0; channels &= channels - 1)
        buses |= std::uint64_t(1) << unsigned(vars.busOf[std::size_t(std::countr_zero(channels))]);
    for (; buses != 0; buses &= buses - 1) {
        const Variables::Bus& bus = vars.buses[std::size_t(std::countr_zero(buses))];
        const int width = std::clamp(bus.width, 0, kMaxChannels);
        at[0] = 'b';
        for (int i = 0; i < width; ++i)
            at[width - i] = levelOf(bus.first + i) ? '1' : '0';
        at[width + 1] = ' ';
        at[width + 2] = wireCode(bus.first);
        at[width + 3] = '\n';
        at += width + 4;
    }
    return at;
}

// Writes the changed channels of one time step from `at` on and returns the end: wires one by one,
// then the buses (see above).
template <typename LevelOf>
char* writeChanges(char* at, const Variables& vars, std::uint64_t changed, LevelOf levelOf)
{
    for (std::uint64_t wires = changed & ~vars.busChannels; wires != 0; wires &= wires - 1) {
        const int c = std::countr_zero(wires);
        at[0] = levelOf(c) ? '1' : '0';
        at[1] = wireCode(c);
        at[2] = '\n';
        at += 3;
    }
    return writeBusChanges(at, vars, changed, levelOf);
}

// The wire lines of four channels at a time, for bit-plane pages: entry (changed << 4 | levels)
// of position q holds the lines of the changed wires among channels 4q .. 4q + 3, levels taken
// from the changed ones only. Each entry is copied whole and the end moved on by its length, so
// the room reserved holds kWireEntryBytes past the last line.
struct WireLines {
    struct Entry {
        std::array<char, 15> bytes{};
        std::uint8_t length = 0;
    };
    std::vector<std::array<Entry, 256>> positions;

    WireLines(const Variables& vars, int channels) : positions(std::size_t((channels + 3) / 4))
    {
        for (std::size_t q = 0; q < positions.size(); ++q) {
            for (unsigned changed = 0; changed < 16; ++changed) {
                for (unsigned levels = 0; levels < 16; ++levels) {
                    Entry& e = positions[q][changed << 4U | levels];
                    for (unsigned i = 0; i < 4; ++i) {
                        const int c = int(q) * 4 + int(i);
                        if ((changed >> i & 1U) == 0 || c >= channels || vars.busOf[std::size_t(c)] >= 0)
                            continue;
                        e.bytes[e.length] = (levels >> i & 1U) != 0 ? '1' : '0';
                        e.bytes[e.length + 1U] = wireCode(c);
                        e.bytes[e.length + 2U] = '\n';
                        e.length = std::uint8_t(e.length + 3U);
                    }
                }
            }
        }
    }

    char* write(char* at, std::uint64_t changed, std::uint64_t levels) const
    {
        for (std::size_t q = 0; q < positions.size(); ++q) {
            const unsigned c = unsigned(changed >> (4 * q)) & 15U;
            const unsigned l = unsigned(levels >> (4 * q)) & c;
            const Entry& e = positions[q][c << 4U | l];
            std::memcpy(at, &e, sizeof e);
            at += e.length;
        }
        return at;
    }
};
static_assert(sizeof(WireLines::Entry) == 16);
constexpr qsizetype kWireEntryBytes = 16;

template <typename LevelOf>
void writeChanges(Dump& d, const Variables& vars, std::uint64_t changed, LevelOf levelOf)
{
    d.commit(writeChanges(d.reserve(kMaxChangeBytes), vars, changed, levelOf));
}

void header(Dump& d, const PageState& p, int channels, const VcdTimescale& ts, std::int64_t trigger)
{
    d.line("$version Seiran $end");
    d.line("$comment trigger at sample " + QByteArray::number(trigger) + " (" + p.triggerText[0].toUtf8()
           + ") $end");
    d.line("$timescale " + ts.text.toLatin1() + " $end");
    d.line("$scope module seiran $end");
    const QStringList names = VcdWireNames(p, channels);
    const Variables vars = variablesOf(p, channels);
    for (int c = 0; c < channels; ++c) {
        const int b = vars.busOf[std::size_t(c)];
        if (b < 0) {
            d.line("$var wire 1 " + QByteArray(1, wireCode(c)) + ' ' + names[c].toUtf8() + " $end");
        } else if (vars.buses[std::size_t(b)].first == c) {
            const Variables::Bus& bus = vars.buses[std::size_t(b)];
            d.line("$var wire " + QByteArray::number(bus.width) + ' ' + QByteArray(1, wireCode(c)) + ' '
                   + bus.name.toUtf8() + " [" + QByteArray::number(bus.width - 1) + ":0] $end");
        }
    }
    d.line("$upscope $end");
    d.line("$enddefinitions $end");
}

// Compressed pages: each record starts a run, so only the channels that differ from the record
// before are written at its start.
void recordDump(const PageState& p, int channels, const VcdTimescale& ts, const FilePartWriter& put)
{
    const int records = std::clamp(p.recCount, 0, p.displayList.capacity());
    Dump d(put);
    const std::int64_t first = records > 0 ? p.displayList.start(0) : 0;
    header(d, p, channels, ts, std::int64_t(p.recTriggerSample) - first);
    const std::uint64_t mask = channels >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << unsigned(channels)) - 1;
    const Variables vars = variablesOf(p, channels);
    std::uint64_t previous = 0;
    std::int64_t end = 0;
    for (int i = 0; i < records; ++i) {
        const std::uint64_t v = p.displayList.value(i) & mask;
        const std::int64_t at = std::int64_t(p.displayList.start(i)) - first;
        std::uint64_t changed = i == 0 ? mask : v ^ previous;
        if (changed != 0) {
            d.time(at * ts.perSample);
            if (i == 0)
                d.line("$dumpvars");
            writeChanges(d, vars, changed, [&](int c) { return ((v >> unsigned(c)) & 1U) != 0; });
            if (i == 0)
                d.line("$end");
        }
        previous = v;
        end = std::max(end, at + std::max(p.displayList.runLength(i), 1));
    }
    d.time(end * ts.perSample);
    d.finish();
}

// Bit-plane pages: a 64-sample word of every channel at a time, turned sample-major (bit c of
// word b is channel c at sample b), so that the levels at a sample are one word and the channels
// that change there the difference of two; only the samples where some channel changes are
// visited, and the words of 64 samples without a change are not turned at all.
void planeDump(const PageState& p, int channels, const VcdTimescale& ts, const FilePartWriter& put)
{
    const int samples = std::clamp(p.dataCount, 0, kMaxSamples);
    Dump d(put);
    header(d, p, channels, ts, p.triggerPosition);
    if (samples == 0) {
        d.finish();
        return;
    }
    d.time(0);
    d.line("$dumpvars");
    const Variables vars = variablesOf(p, channels);
    const WireLines wireLines(vars, channels);
    const std::uint64_t all = channels >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << unsigned(channels)) - 1;
    writeChanges(d, vars, all, [&](int c) { return p.sampleBits.level(c, 0); });
    d.line("$end");
    std::array<const std::uint64_t*, kMaxChannels> planes{};
    for (int c = 0; c < channels; ++c)
        planes[std::size_t(c)] = p.sampleBits.words(c).data();
    const int words = (samples + 63) / 64;
    std::array<std::uint64_t, 64> levelAt{}; // channel-major until turned
    for (int w = 0; w < words; ++w) {
        std::uint64_t any = 0;    // bit b: some channel changes at sample b of the word
        std::uint64_t before = 0; // bit c: channel c at the sample before the word (the first: at it)
        for (int c = 0; c < channels; ++c) {
            const std::uint64_t* plane = planes[std::size_t(c)];
            const std::uint64_t now = plane[w];
            const std::uint64_t carry = w > 0 ? plane[w - 1] >> 63U : now & 1U;
            any |= now ^ ((now << 1U) | carry);
            before |= carry << unsigned(c);
            levelAt[std::size_t(c)] = now;
        }
        if (w == words - 1 && samples % 64 != 0)
            any &= (std::uint64_t(1) << unsigned(samples % 64)) - 1;
        if (any == 0)
            continue;
        // The rows past the page's channels still hold the last turn.
        std::fill(levelAt.begin() + channels, levelAt.end(), 0);
        TransposeBits64(levelAt);
        for (; any != 0; any &= any - 1) {
            const int b = std::countr_zero(any);
            const std::uint64_t levels = levelAt[std::size_t(b)];
            const std::uint64_t previous = b > 0 ? levelAt[std::size_t(b - 1)] : before;
            char* at = d.reserve(Dump::kTimeBytes + kMaxChangeBytes + kWireEntryBytes);
            at = Dump::writeTime(at, (std::int64_t(w) * 64 + b) * ts.perSample);
            const std::uint64_t changed = levels ^ previous;
            at = wireLines.write(at, changed & ~vars.busChannels, levels);
            if ((changed & vars.busChannels) != 0)
                at = writeBusChanges(at, vars, changed, [levels](int c) { return ((levels >> unsigned(c)) & 1U) != 0; });
            d.commit(at);
        }
    }
    d.time(std::int64_t(samples) * ts.perSample);
    d.finish();
}

} // namespace

VcdTimescale VcdTimescaleFor(double intervalNanoseconds)
{
    static const char* const kUnits[] = {"fs", "ps", "ns", "us", "ms", "s"};
    const std::int64_t fs = std::max<std::int64_t>(1, std::llround(intervalNanoseconds * 1e6));
    // From the largest step down: 100 s, 10 s, 1 s, 100 ms, ...
    std::int64_t unit = 1;
    for (int u = 0; u < 5; ++u)
        unit *= 1000;
    for (int u = 5; u >= 0; --u, unit /= 1000) {
        for (const int m : {100, 10, 1}) {
            const std::int64_t step = unit * m;
            if (step <= fs && fs % step == 0)
                return {QStringLiteral("%1 %2").arg(m).arg(QLatin1String(kUnits[u])), fs / step};
        }
    }
    return {QStringLiteral("1 fs"), fs};
}

QStringList VcdWireNames(const PageState& p, int channels)
{
    QStringList names;
    for (int c = 0; c < channels; ++c)
        names << QStringLiteral("CH%1").arg(c);
    int channel = 0;
    for (int r = 0; r < std::min(p.rowCount, kMaxRows) && channel < channels; ++r) {
        const int k = std::clamp(p.rowChannelCount[std::size_t(r)], 0, kMaxChannels);
        const QString name = cleanName(p.signalName[std::size_t(r)].trimmed());
        for (int i = 0; i < k && channel < channels; ++i, ++channel)
            if (!name.isEmpty())
                names[channel] = k == 1 ? name : QStringLiteral("%1_%2").arg(name).arg(i);
    }
    QSet<QString> taken;
    for (int c = 0; c < channels; ++c) {
        if (taken.contains(names[c]))
            names[c] += QStringLiteral("_%1").arg(c);
        taken.insert(names[c]);
    }
    return names;
}

void WriteVcd(const PageState& page, double intervalNanoseconds, const FilePartWriter& put)
{
    const VcdTimescale ts = VcdTimescaleFor(intervalNanoseconds);
    const int channels = std::clamp(page.channelCount, 1, kMaxChannels);
    if (page.compressed)
        recordDump(page, channels, ts, put);
    else
        planeDump(page, channels, ts, put);
}

QByteArray BuildVcd(const PageState& page, double intervalNanoseconds)
{
    QByteArray dump;
    WriteVcd(page, intervalNanoseconds, [&dump](QByteArrayView part) { dump.append(part); });
    return dump;
}

bool WriteVcdFile(AnalyzerState& state, int page, const QString& fileName)
{
    const PageState& p = state.pages[std::size_t(page)];
    const double interval = IntervalNanoseconds(state.pageClockPeriod(page), p.intervalIndex);
    const TextFileError e = replaceFileContents(fileName, [&](const FilePartWriter& put) { WriteVcd(p, interval, put); });
    if (!e.ok()) {
        state.frontEnd().showError(writeFailureText(e));
        return false;
    }
    return true;
}

} // namespace seiran
