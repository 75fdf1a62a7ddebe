#include "files/VcdReader.h"

#include "core/AnalyzerState.h"
#include "files/AnalyzerFile.h"
#include "render/PageView.h"
#include "view/PageLists.h"
#include "view/PageState.h"

#include <QHash>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>

namespace seiran {

namespace {

constexpr std::int64_t kLatestFs = std::int64_t(1) << 62;

// Whitespace-separated words of the dump, with the line each starts on.
class Words {
public:
    explicit Words(QByteArrayView bytes) : m_data(bytes) {}
    bool next(QByteArrayView& word)
    {
        while (m_pos < m_data.size() && isSpace(m_data[m_pos])) {
            m_line += m_data[m_pos] == '\n';
            ++m_pos;
        }
        if (m_pos >= m_data.size())
            return false;
        const qsizetype start = m_pos;
        while (m_pos < m_data.size() && !isSpace(m_data[m_pos]))
            ++m_pos;
        word = m_data.sliced(start, m_pos - start);
        return true;
    }
    int line() const { return m_line; }

    // The value changes after the header are mostly lines of one kind: "#<time>", or a level and
    // a one-character code ("1!"). Those are read here straight from the bytes; anything else
    // (and anything wrong) is left for next(), with the position at the start of its word.
    //
    // Skips white space and returns the first byte of the next word, or 0 at the end.
    char peekWord()
    {
        while (m_pos < m_data.size() && isSpace(m_data[m_pos])) {
            m_line += m_data[m_pos] == '\n';
            ++m_pos;
        }
        return m_pos < m_data.size() ? m_data[m_pos] : 0;
    }
    // A word of exactly two bytes at the position: its second byte (and the position past it),
    // else 0 and the position unchanged.
    char takeTwoByteWord()
    {
        if (m_pos + 2 < m_data.size() ? isSpace(m_data[m_pos + 2]) : m_pos + 2 == m_data.size()) {
            const char second = m_data[m_pos + 1];
            if (!isSpace(second)) {
                m_pos += 2;
                return second;
            }
        }
        return 0;
    }
    // A time stamp "#<digits>" of at most 18 digits followed by white space or the end: its value,
    // else -1. The position stays; skipTimeStamp() moves past it.
    std::int64_t peekTimeStamp()
    {
        qsizetype at = m_pos + 1;
        const qsizetype end = std::min(m_data.size(), at + 18); // 18 digits stay below 2^63
        std::int64_t t = 0;
        for (; at < end; ++at) {
            const unsigned digit = unsigned(std::uint8_t(m_data[at])) - '0';
            if (digit > 9)
                break;
            t = t * 10 + std::int64_t(digit);
        }
        if (at == m_pos + 1 || (at < m_data.size() && !isSpace(m_data[at])))
            return -1;
        m_stampEnd = at;
        return t;
    }
    void skipTimeStamp() { m_pos = m_stampEnd; }

private:
    static bool isSpace(char c) { return kSpace[std::uint8_t(c)]; }
    static constexpr std::array<bool, 256> kSpace = [] {
        std::array<bool, 256> t{};
        for (const char c : {' ', '\t', '\n', '\r', '\f', '\v'})
            t[std::uint8_t(c)] = true;
        return t;
    }();
    QByteArrayView m_data;
    qsizetype m_pos = 0;
    qsizetype m_stampEnd = 0; // past the time stamp peekTimeStamp() read
    int m_line = 1;
};

// "1", "10" or "100" and a unit, as one word or two.
std::int64_t timescaleFs(const QByteArray& text)
{
    static const std::array<std::pair<const char*, std::int64_t>, 6> kUnits{
        {{"fs", 1}, {"ps", 1000}, {"ns", 1000000}, {"us", 1000000000}, {"ms", 1000000000000}, {"s", 1000000000000000}}};
    const QByteArray t = text.simplified().replace(" ", "");
    for (const auto& [unit, fs] : kUnits) {
        if (!t.endsWith(unit))
            continue;
        const QByteArray number = t.chopped(qsizetype(qstrlen(unit)));
        if (number == "1" || number == "10" || number == "100") {
            // "s" also ends "ns", "us" ...: only a bare number in front counts.
            return number.toLongLong() * fs;
        }
    }
    return 0;
}

} // namespace

bool IsVcdName(const QString& fileName)
{
    return fileName.endsWith(QStringLiteral(".vcd")) || fileName.endsWith(QStringLiteral(".VCD"));
}

namespace {

// A mask of `width` channels from `first` on.
std::uint64_t channelMask(int first, int width)
{
    return (width >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << unsigned(width)) - 1) << unsigned(first);
}

// The parse itself; the changes go to sink(timeFs, channels, highs) as they are read, so a caller
// that resamples needs no list of them. One call carries changes of distinct channels at one
// time: bit c of `channels` set for a change of channel c, to the level of bit c of `highs`. The
// one-bit values of one time stamp are gathered into one call as long as no channel repeats;
// a vector value ("b…") is a call of its own, after those read before it.
template <typename Sink>
VcdCapture parseVcd(QByteArrayView bytes, Sink&& sink)
{
    VcdCapture v;
    Words words(bytes);
    QHash<QByteArray, int> ids; // identifier code → variable
    // Most dumps use one-character codes: those are found without hashing.
    std::array<int, 256> singleIds{};
    singleIds.fill(-1);
    // And their channels, for the value changes read straight from the bytes (0: not declared).
    std::array<std::uint64_t, 256> singleChannels{};
    const auto fail = [&](const QString& text) {
        v.error = text;
        v.errorLine = words.line();
        return v;
    };
    // The words of a section up to its $end.
    const auto section = [&](QList<QByteArray>& out) {
        QByteArrayView w;
        while (words.next(w)) {
            if (w == "$end")
                return true;
            out << w.toByteArray();
        }
        return false;
    };
    bool definitions = true;
    std::int64_t now = -1;
    std::int64_t latestStamp = kLatestFs / v.unitFs; // in the dump's time steps
    // The one-bit changes read at `now` and not passed on yet.
    std::uint64_t pending = 0;
    std::uint64_t pendingHighs = 0;
    const auto flush = [&] {
        if (pending != 0)
            sink(now, pending, pendingHighs);
        pending = 0;
        pendingHighs = 0;
    };
    QByteArrayView w;
    while (true) {
        if (!definitions) {
            const char first = words.peekWord();
            if (first == '#') {
                const std::int64_t t = words.peekTimeStamp();
                if (t >= 0 && t <= latestStamp && t * v.unitFs >= now) {
                    words.skipTimeStamp();
                    flush();
                    now = t * v.unitFs;
                    v.endFs = now;
                    continue;
                }
            } else if (first == '0' || first == '1') {
                const char code = words.takeTwoByteWord();
                if (code != 0) {
                    const std::uint64_t bits = singleChannels[std::uint8_t(code)];
                    if (bits == 0)
                        return fail(QStringLiteral("VCDの識別子 %1 は宣言されていません。").arg(QString::fromUtf8(&code, 1)));
                    if (now < 0)
                        now = 0;
                    // A channel read already at this time ends the gathered changes first. A
                    // vector given one bit has it on its first channel, its other channels low.
                    if ((pending & bits) != 0)
                        flush();
                    pending |= bits;
                    pendingHighs |= std::uint64_t(first - '0') << unsigned(std::countr_zero(bits));
                    v.lastChangeFs = now;
                    continue;
                }
            }
        }
        flush();
        if (!words.next(w))
            break;
        // Text between the header's sections (some converters print a line such as "META
        // samplerate: 1000000" in front of the header) is passed over up to the next keyword.
        if (definitions && !w.startsWith('$')) {
            if (v.skippedLine == 0) {
                v.skippedLine = words.line();
                v.skippedWord = QString::fromUtf8(w.first(std::min<qsizetype>(w.size(), 40)));
            }
            continue;
        }
        if (w.startsWith('$')) {
            QList<QByteArray> body;
            if (w == "$dumpvars" || w == "$dumpall" || w == "$dumpon" || w == "$dumpoff" || w == "$end")
                continue; // the changes inside are read like any others
            const bool known = w == "$date" || w == "$version" || w == "$comment" || w == "$timescale" || w == "$scope"
                            || w == "$upscope" || w == "$var" || w == "$enddefinitions";
            if (!known)
                return fail(QStringLiteral("VCDの知らないセクション %1 があります。").arg(QString::fromUtf8(w)));
            const QByteArray keyword = w.toByteArray();
            if (!section(body))
                return fail(QStringLiteral("VCDのセクション %1 が $end で終わっていません。").arg(QString::fromLatin1(keyword)));
            if (keyword == "$timescale") {
                v.unitFs = timescaleFs(body.join(' '));
                if (v.unitFs == 0)
                    return fail(QStringLiteral("VCDの時間単位 %1 は読めません。").arg(QString::fromUtf8(body.join(' '))));
                latestStamp = kLatestFs / v.unitFs;
            } else if (keyword == "$var") {
                if (!definitions || body.size() < 4)
                    return fail(QStringLiteral("VCDの変数の宣言が正しくありません。"));
                bool ok = false;
                const int width = body[1].toInt(&ok);
                if (!ok || width < 1 || width > kMaxChannels - v.channels)
                    return fail(QStringLiteral("VCDの変数 %1 (幅 %2) は64チャンネルに収まりません。")
                                    .arg(QString::fromUtf8(body[3]), QString::fromUtf8(body[1])));
                if (ids.contains(body[2]))
                    continue; // another name for the same signal
                ids.insert(body[2], int(v.variables.size()));
                if (body[2].size() == 1) {
                    const std::uint8_t code = std::uint8_t(body[2][0]);
                    singleIds[code] = int(v.variables.size());
                    singleChannels[code] = channelMask(v.channels, width);
                }
                v.variables.push_back({QString::fromUtf8(body[3]), width, v.channels});
                v.channels += width;
            } else if (keyword == "$enddefinitions") {
                definitions = false;
            }
            continue;
        }
        const char kind = w[0];
        if (kind == '#') {
            const QByteArrayView digits = w.sliced(1);
            std::int64_t t = 0;
            bool ok = !digits.isEmpty();
            for (const char c : digits) {
                ok = ok && c >= '0' && c <= '9' && t <= (kLatestFs - (c - '0')) / 10;
                if (!ok)
                    break;
                t = t * 10 + (c - '0');
            }
            if (!ok || t > latestStamp)
                return fail(QStringLiteral("VCDの時刻 %1 は読めません（大きすぎるか数ではありません）。").arg(QString::fromUtf8(w)));
            t *= v.unitFs;
            if (t < now)
                return fail(QStringLiteral("VCDの時刻 %1 が前の時刻より前です。").arg(QString::fromUtf8(w)));
            now = t;
            v.endFs = t;
            continue;
        }
        QByteArrayView value;
        QByteArrayView id;
        if (kind == 'b' || kind == 'B') {
            value = w.sliced(1);
            if (!words.next(id))
                return fail(QStringLiteral("VCDのベクタ値 %1 に識別子がありません。").arg(QString::fromUtf8(w)));
        } else if (kind == '0' || kind == '1' || kind == 'x' || kind == 'X' || kind == 'z' || kind == 'Z') {
            value = w.first(1);
            id = w.sliced(1);
        } else {
            return fail(QStringLiteral("VCDの値 %1 は読めません。").arg(QString::fromUtf8(w)));
        }
        const int found = id.size() == 1 ? singleIds[std::uint8_t(id[0])]
                                         : ids.value(QByteArray::fromRawData(id.data(), id.size()), -1);
        if (found < 0)
            return fail(QStringLiteral("VCDの識別子 %1 は宣言されていません。").arg(QString::fromUtf8(id)));
        if (now < 0)
            now = 0;
        const VcdVariable& var = v.variables[std::size_t(found)];
        // Bits from the right end; a shorter value is extended with 0 (x and z read as 0).
        for (qsizetype i = 0; i < value.size(); ++i) {
            const char c = value[value.size() - 1 - i];
            if (c != '0' && c != '1' && c != 'x' && c != 'X' && c != 'z' && c != 'Z')
                return fail(QStringLiteral("VCDの値 %1 は読めません。").arg(QString::fromUtf8(w)));
        }
        std::uint64_t highs = 0;
        for (int i = 0; i < var.width && i < value.size(); ++i)
            highs |= std::uint64_t(value[value.size() - 1 - i] == '1') << unsigned(var.firstChannel + i);
        sink(now, channelMask(var.firstChannel, var.width), highs);
        v.lastChangeFs = now;
    }
    if (definitions)
        return fail(QStringLiteral("VCDに $enddefinitions がありません。"));
    return v;
}

} // namespace

VcdCapture ParseVcd(QByteArrayView bytes)
{
    std::vector<VcdChange> changes;
    VcdCapture v = parseVcd(bytes, [&](std::int64_t t, std::uint64_t channels, std::uint64_t highs) {
        for (; channels != 0; channels &= channels - 1) {
            const int c = std::countr_zero(channels);
            changes.push_back({t, c, ((highs >> unsigned(c)) & 1U) != 0});
        }
    });
    v.changes = std::move(changes);
    return v;
}

namespace {

// Sets bits from .. to - 1 of a channel's words to level.
void fillRange(BitPlanes::ChannelWords words, std::int64_t from, std::int64_t to, bool level)
{
    while (from < to) {
        const std::size_t w = std::size_t(from / 64);
        const unsigned b = unsigned(from % 64);
        const std::int64_t n = std::min<std::int64_t>(64 - b, to - from);
        const std::uint64_t mask = (n == 64 ? ~std::uint64_t(0) : ((std::uint64_t(1) << unsigned(n)) - 1)) << b;
        words[w] = level ? words[w] | mask : words[w] & ~mask;
        from += n;
    }
}

// Rows of the page from the variables: one a variable, a vector a bus in "HEX"; channels the dump
// does not have get rows of their own.
void rowsFromVariables(PageState& p, const VcdCapture& v, int n)
{
    int row = 0;
    int channel = 0;
    for (const VcdVariable& var : v.variables) {
        if (channel >= n || row >= kMaxRows)
            break;
        const int k = std::min(var.width, n - channel);
        p.signalName[std::size_t(row)] = var.name;
        p.rowChannelCount[std::size_t(row)] = k;
        p.rowRadix[std::size_t(row)] = QStringLiteral("HEX");
        ++row;
        channel += k;
    }
    for (; channel < n && row < kMaxRows; ++channel, ++row) {
        p.signalName[std::size_t(row)] = QStringLiteral("CH%1").arg(channel);
        p.rowChannelCount[std::size_t(row)] = 1;
        p.rowRadix[std::size_t(row)] = QStringLiteral("HEX");
    }
    p.rowCount = row;
    for (; row < kMaxRows; ++row) {
        p.signalName[std::size_t(row)].clear();
        p.rowChannelCount[std::size_t(row)] = 0;
        p.rowRadix[std::size_t(row)].clear();
    }
    p.firstRow = 0;
    p.rowScrollMax = std::max(p.rowCount - 1, 0);
}

} // namespace

OpenResult OpenVcdBytes(AnalyzerState& state, int page, QByteArrayView bytes, const QString& fileName)
{
    OpenResult result;
    PageState& p = state.pages[std::size_t(page)];
    const int n = std::clamp(p.channelCount, 0, kMaxChannels);
    const double intervalNs = IntervalNanoseconds(state.pageClockPeriod(page), p.intervalIndex);
    const std::int64_t step = std::max<std::int64_t>(1, std::llround(intervalNs * 1e6));
    // A change at t shows from the first sample at or after it.
    const auto sampleOf = [&](std::int64_t t) { return (t + step - 1) / step; };
    // The changes of one time stamp come together: its sample is worked out once.
    std::int64_t stampFs = -1;
    std::int64_t stampSample = 0;
    const std::int64_t planeSamples = std::clamp(p.dataCount, 0, kMaxSamples);

    // One pass reads, checks and resamples the dump into planes of its own (bit-plane pages) or a
    // list of runs (compressed pages): a refused dump leaves the page as it was.
    // Per channel: its level and the sample from which it holds; an edge whose level never reaches
    // a sample (a later change of the channel takes the same sample) is lost.
    BitPlanes planes;
    std::array<std::int64_t, kMaxChannels> since{};
    std::array<std::int64_t, kMaxChannels> lastEdgeSample{};
    lastEdgeSample.fill(-1);
    std::int64_t lost = 0;
    std::vector<std::pair<std::int64_t, std::uint64_t>> runs; // compressed pages: sample, word from it
    std::uint64_t word = 0; // bit c: the level of channel c
    const std::uint64_t pageChannels = channelMask(0, n);
    const VcdCapture v = parseVcd(bytes, [&](std::int64_t timeFs, std::uint64_t channels, std::uint64_t highs) {
        const std::uint64_t toggled = channels & pageChannels & (highs ^ word);
        if (toggled == 0)
            return;
        if (timeFs != stampFs) {
            stampFs = timeFs;
            stampSample = sampleOf(timeFs);
        }
        const std::int64_t s = stampSample;
        for (std::uint64_t rest = toggled; rest != 0; rest &= rest - 1) {
            const int channel = std::countr_zero(rest);
            const std::size_t ch = std::size_t(channel);
            if (s == lastEdgeSample[ch])
                ++lost; // the level before this change was never sampled
            lastEdgeSample[ch] = s;
            if (!p.compressed && since[ch] < planeSamples)
                fillRange(planes.words(channel), since[ch], std::min(s, planeSamples), ((word >> ch) & 1U) != 0);
            since[ch] = s;
        }
        word ^= toggled;
        if (p.compressed) {
            if (!runs.empty() && runs.back().first == s)
                runs.back().second = word;
            else
                runs.emplace_back(s, word);
        }
    });
    if (!v.error.isEmpty()) {
        state.log.AddMessage(v.error + QStringLiteral("（%1 の %2 行目）").arg(fileName).arg(v.errorLine));
        return result;
    }
    // The last time stamp ends the dump (the writer puts one after the last sample); a change
    // at the last stamp still takes a sample of its own.
    const std::int64_t spanned = std::max<std::int64_t>(sampleOf(v.endFs), sampleOf(v.lastChangeFs) + 1);
    const std::int64_t total =
        p.compressed ? std::min<std::int64_t>(spanned, std::numeric_limits<std::int32_t>::max()) : planeSamples;
    if (p.compressed) {
        if (runs.empty() || runs.front().first != 0)
            runs.insert(runs.begin(), {0, 0});
        const int records = int(std::min<std::size_t>(runs.size(), std::size_t(p.displayList.capacity())));
        p.displayList.allocate();
        for (int i = 0; i < records; ++i) {
            const std::int64_t end = i + 1 < records ? runs[std::size_t(i + 1)].first : total;
            p.displayList.set(i, runs[std::size_t(i)].second, std::int32_t(std::max<std::int64_t>(end - runs[std::size_t(i)].first, 1)),
                              std::int32_t(runs[std::size_t(i)].first));
        }
        const std::int64_t covered = records < int(runs.size()) ? runs[std::size_t(records)].first : total;
        p.displayList.setEnd(records, std::int32_t(covered));
        p.recCount = records;
        p.sampleCount = std::int32_t(covered);
        p.recTriggerSample = 0;
        p.measRecCount = std::min(records, p.measuredList.capacity());
        p.measuredList.copyFrom(p.displayList, p.measRecCount);
        p.measSampleCount = p.sampleCount;
        p.measTriggerSample = 0;
        result.samplesDropped = records < int(runs.size());
    } else {
        for (int c = 0; c < n; ++c)
            fillRange(planes.words(c), std::min(since[std::size_t(c)], total), total, ((word >> unsigned(c)) & 1U) != 0);
        p.sampleBits.copyFrom(planes, n, int(total));
        p.triggerPosition = 0;
        result.samplesDropped = spanned > total;
    }
    rowsFromVariables(p, v, n);
    for (int c = 0; c < kMaxChannels; ++c)
        p.channelSelected[std::size_t(c)] = false;
    p.hasData = true;
    p.hasCompareResult = false;
    p.scrollPosition = 0;
    ClearWholeViewCaches(state.pageViews[std::size_t(page)]);
    result.loaded = true;
    result.channelsDropped = v.channels > n;
    if (v.skippedLine > 0)
        state.log.AddMessage(QStringLiteral("VCDのヘッダの外にある %1 … を読み飛ばしました（%2 の %3 行目）。")
                                 .arg(v.skippedWord, fileName)
                                 .arg(v.skippedLine));
    state.log.AddMessage(QStringLiteral("データファイルを開きました。"));
    if (lost > 0)
        state.log.AddMessage(QStringLiteral("サンプリング間隔より短い変化があり、%1個のエッジが失われました。").arg(lost));
    if (result.channelsDropped)
        state.log.AddMessage(QStringLiteral("このﾌｧｲﾙのﾁｬﾝﾈﾙ数は%1ですが、ﾊｰﾄﾞｳｪｱのﾁｬﾝﾈﾙ数%2で表示しています。").arg(v.channels).arg(n));
    if (result.samplesDropped)
        state.log.AddMessage(QStringLiteral("VCDの%1サンプルのうち、ﾊｰﾄﾞｳｪｱのﾃﾞｰﾀ数%2までを表示しています。").arg(spanned).arg(total));
    FinishLoadedPage(state, page);
    return result;
}

} // namespace seiran
