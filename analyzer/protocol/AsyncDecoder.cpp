// Asynchronous (start/stop) serial decoding: bit width detection, the character decoder and the
// printing of characters grouped into parts.

#include "protocol/DecodeCommon.h"

#include "protocol/NumberText.h"
#include "view/PageState.h"
#include "view/TimeText.h"

#include <algorithm>
#include <array>

namespace seiran {

namespace {

// Nominal bit widths of older instruments whose sampling makes a measured width one or two
// samples short: (device types, interval in nS, the two measured widths, the width used).
struct WidthSnap {
    // detectWidth uses a row when the device type equals typeA or typeB, the interval is within
    // 0.5 nS of intervalNs and the measured width equals either measured value. The whole table is
    // scanned without stopping, so a later matching row would override an earlier one.
    int typeA, typeB;
    double intervalNs;
    int measured1, measured2;
    int width;
};

constexpr std::array<WidthSnap, 16> kWidthSnaps = {{
    {1, 2, 40000, 20, 19, 21}, {1, 2, 20000, 20, 19, 21}, {1, 2, 10000, 20, 19, 21},
    {1, 2, 4000, 25, 24, 26},  {1, 2, 2000, 25, 24, 26},  {1, 2, 1000, 25, 24, 26},
    {1, 2, 400, 42, 41, 43},   {1, 2, 200, 42, 41, 43},   {4, 5, 20000, 41, 40, 42},
    {4, 5, 20000, 20, 19, 21}, {4, 5, 10000, 20, 19, 21}, {4, 5, 5000, 20, 19, 21},
    {4, 5, 2000, 25, 24, 26},  {4, 5, 1000, 25, 24, 26},  {4, 5, 500, 34, 33, 35},
    {4, 5, 200, 42, 41, 43},
}};

// Scales the number read from the text by its unit suffix: "100nS" gives 100 and "2μS" gives 2000.
// Text without an nS, μS/uS or mS suffix is taken as seconds.
double nanoseconds(const QString& intervalText)
{
    const double v = ParseTimeText(intervalText);
    if (intervalText.endsWith(u"nS"))
        return v;
    if (intervalText.endsWith(u"μS") || intervalText.endsWith(u"uS"))
        return v * 1e3;
    if (intervalText.endsWith(u"mS"))
        return v * 1e6;
    return v * 1e9;
}

struct AsyncSetup {
    int dataBits = 8;
    int stopNumerator = 1, stopDenominator = 1;
    std::int64_t width = 0;     // N, samples a bit
    std::int64_t stopWidth = 0; // S
    QString parity;
};

struct CharacterOut {
    Direction direction;
    std::vector<std::uint8_t>& bytes;
    std::vector<double>& times;
    std::vector<std::pair<std::int64_t, std::int64_t>>& spans;
};

// Samples a channel at fixed offsets from each start-bit fall. It holds references to the run's
// settings, range, stamps and printer, so it must not outlive them.
class CharacterDecoder {
public:
    CharacterDecoder(Analysis& a, const CommonSettings& common, const SampleRange& range, const AsyncSetup& setup,
                     AnalysisTimeText& stamp, PartPrinter& printer)
        : m_a(a), m_common(common), m_range(range), m_setup(setup), m_stamp(stamp), m_printer(printer)
    {
    }

    // Decodes one channel over the range; false when a parity or framing error was printed.
    bool decode(const ChannelSetting& channel, CharacterOut out);

    // The transitions of `bit` over the whole capture, already collected by the bit width
    // detection: a range that is the whole capture reuses them.
    void setWholeCapture(const TransitionList* list, std::uint64_t bit, std::int32_t total)
    {
        m_whole = list;
        m_wholeBit = bit;
        m_wholeTotal = total;
    }

private:
    Analysis& m_a;
    const CommonSettings& m_common;
    const SampleRange& m_range;
    const AsyncSetup& m_setup;
    AnalysisTimeText& m_stamp;
    PartPrinter& m_printer;
    const TransitionList* m_whole = nullptr;
    std::uint64_t m_wholeBit = 0;
    std::int32_t m_wholeTotal = 0;
};

bool CharacterDecoder::decode(const ChannelSetting& channel, CharacterOut out)
{
    out.bytes.clear();
    out.times.clear();
    out.spans.clear();
    const std::uint64_t bit = channel.bit();
    // The capture's list is reused only for the measured channel over samples 0 .. total - 1; any
    // other case collects the range's transitions into the data list.
    const bool whole = m_whole && m_wholeBit == bit && m_range.first == 0 && m_range.last == m_wholeTotal - 1;
    if (!whole)
        CollectTransitions(*m_common.page, bit, m_range.first, m_range.last, m_a.work.data);
    const TransitionList& list = whole ? *m_whole : m_a.work.data;
    LevelWalk walk(list);
    const std::int64_t end = m_range.last;
    const std::int64_t n = m_setup.width;
    // Each sample point sits half a bit past a boundary. With n = 10 and a fall at 100: f = 105 is
    // the middle of the start bit, and data bit k is read at 105 + 10k (115 to 185 for 8 bits).
    // With a 10-sample stop bit and no parity, the stop sample is 185 + 5 + 5 = 195.
    const std::int64_t h = n / 2;
    const int d = m_setup.dataBits;
    const bool records = m_common.page->compressed;
    const std::int64_t lastSample = std::int64_t(m_common.page->sampleCount) - 1;
    const QString prefix = QStringLiteral("CH=") + channel.shown;
    bool failed = false;
    bool first = true;
    std::int64_t x = m_range.first;
    for (;;) {
        // The next start bit: a fall from 1 to 0 at a sample after x.
        bool previous = (walk.at(x) & bit) != 0;
        const Transition* t = walk.next();
        const Transition* const stop = list.changes.data() + list.changes.size();
        for (; t && t != stop; ++t) {
            const bool now = (t->levels & bit) != 0;
            if (previous && !now)
                break;
            previous = now;
        }
        if (!t || t == stop) {
            if (first && records)
                m_a.log(prefix + QStringLiteral("でスタートビットが見つかりません。"));
            return !failed;
        }
        const std::int64_t f = std::int64_t(t->position) + h;
        // The right-edge checks apply only to compressed pages and only to the first character.
        if (first && records) {
            if (f > lastSample) {
                m_a.log(prefix + QStringLiteral("でスタートビット位置が波形の右端を超えました。"));
                return !failed;
            }
            if (f + n > lastSample) {
                m_a.log(prefix + QStringLiteral("で最初のビット位置が波形の右端を超えました。"));
                return !failed;
            }
        }
        first = false;
        // The time is taken at the start bit's first sample. advance also moves the relative-stamp
        // reference, although the text is produced only when the group is printed.
        const double time = m_stamp.advance(f - h);
        std::uint8_t byte = 0;
        int ones = 0;
        std::int64_t position = f;
        // Bits arrive least significant first. Each 1 enters at bit 7, and the byte shifts right
        // after every bit but the last, so with 8 data bits the first bit ends at bit 0. A
        // character cut off by the range end is dropped without an error.
        for (int k = 1; k <= d; ++k) {
            position = f + k * n;
            if (position > end)
                return !failed;
            if (walk.at(position) & bit) {
                byte |= 0x80;
                ++ones;
            }
            if (k < d)
                byte >>= 1;
        }
        // With fewer than 8 bits the data sits in the top d places, so 7 bits shift right by 1.
        // The shift is capped at 8, which leaves 0 when d is 0 or less.
        if (d < 8)
            byte = std::uint8_t(byte >> std::min(8 - d, 8));
        if (m_setup.parity != u"なし") {
            position = f + std::int64_t(d + 1) * n;
            if (position > end)
                return !failed;
            if (walk.at(position) & bit)
                ++ones;
            // ones counts the data ones plus the parity bit, so even parity needs an even total. A
            // mismatch is printed in red from the start bit to the parity sample, and decoding
            // goes on.
            if ((m_setup.parity == u"偶数" && ones % 2 != 0) || (m_setup.parity == u"奇数" && ones % 2 == 0)) {
                m_printer.addRedUnit(out.direction, m_stamp(position), prefix + QStringLiteral("のパリティエラー"),
                                     QStringLiteral("parity-error"), {f - h, position});
                failed = true;
            }
        }
        // position is the middle of the last data or parity bit. Half a bit reaches its end, and
        // half the stop width reaches the middle of the stop bit. A low level there is a framing
        // error, but the character is still kept.
        const std::int64_t s = position + h + m_setup.stopWidth / 2;
        if (s > end)
            return !failed;
        if ((walk.at(s) & bit) == 0) {
            m_printer.addRedUnit(out.direction, m_stamp(s), prefix + QStringLiteral("のフレーミングエラー"),
                                 QStringLiteral("framing-error"), {f - h, s});
            failed = true;
        }
        out.bytes.push_back(byte);
        out.times.push_back(time);
        out.spans.emplace_back(f - h, s);
        // Decoding stops once fewer than ten samples follow the stop sample; otherwise the next
        // start bit is searched for from the stop sample on.
        if (s > end - 10)
            return !failed;
        x = s;
    }
}

// The bit width from the shortest pulse of the whole capture; 0 after logging why there is none.
// The transitions of the channel measured stay in the workspace's clock list.
std::int64_t detectWidth(Analysis& a, const CommonSettings& common, const QString& intervalText,
                         std::uint64_t* measured)
{
    const PageState& page = *common.page;
    const std::int32_t total = page.compressed ? page.sampleCount : std::clamp(page.dataCount, 0, kMaxSamples);
    TransitionList& list = a.work.clock;
    *measured = common.tx.bit();
    CollectTransitions(page, *measured, 0, total - 1, list);
    if (list.changes.empty()) {
        *measured = common.rx.bit();
        CollectTransitions(page, *measured, 0, total - 1, list);
    }
    if (list.changes.empty()) {
        a.log(QStringLiteral("エッジが1つ以下のため、ボーレートの自動検出ができません。"));
        return 0;
    }
    // The width is the shortest positive gap between consecutive transitions. With a single
    // transition there is no gap, so the width stays at total and is rejected below as too wide.
    std::int64_t w = total;
    for (std::size_t i = 1; i < list.changes.size(); ++i) {
        const std::int64_t gap = std::int64_t(list.changes[i].position) - list.changes[i - 1].position;
        if (gap > 0)
            w = std::min(w, gap);
    }
    const double interval = ParseTimeText(intervalText);
    const QString widthLine = QStringLiteral("ビット間隔=") + FormatTimeText(intervalText, double(w) * interval);
    // Accepted widths run from 20 samples to a fifth of the capture, e.g. up to 2000 of 10000
    // samples. A rejection also logs the measured width as a time.
    if (w < 20) {
        a.log(QStringLiteral("ビットの間隔が狭過ぎます。"));
        a.log(widthLine);
        return 0;
    }
    if (w > total / 5) {
        a.log(QStringLiteral("ビットの間隔が広過ぎます。"));
        a.log(widthLine);
        return 0;
    }
    std::int64_t width = w;
    if (!page.compressed) {
        const double ns = nanoseconds(intervalText);
        for (const WidthSnap& row : kWidthSnaps) {
            const bool type = a.env.deviceType == row.typeA || a.env.deviceType == row.typeB;
            if (type && std::abs(ns - row.intervalNs) < 0.5 && (w == row.measured1 || w == row.measured2))
                width = row.width;
        }
    }
    a.log(QStringLiteral("ビット間隔=") + FormatTimeText(intervalText, double(width) * interval));
    return width;
}

// stopWidth is later computed as width * numerator / denominator in integers. So 1.5 stop bits
// give 78 samples for a 52-sample width and 76 for a 51-sample width.
bool readStopFactor(const Analysis& a, const QString& setting, AsyncSetup& setup)
{
    if (setting == u"1")
        setup.stopNumerator = 1, setup.stopDenominator = 1;
    else if (setting == u"1.5")
        setup.stopNumerator = 3, setup.stopDenominator = 2;
    else if (setting == u"2")
        setup.stopNumerator = 2, setup.stopDenominator = 1;
    else {
        a.log(QStringLiteral("ストップビット長は、1、1.5または2です。"));
        return false;
    }
    return true;
}

// Cycles through the parts: part j takes up to its length of characters, then j wraps from
// partCount back to 1. With parts of 2 and 3 and 7 characters, the groups are 2, 3 and 2. Each
// group is stamped with its first character's time.
void printGroups(PartPrinter& parts, const AnalysisTimeText& stamp, Direction d,
                 const std::vector<std::uint8_t>& bytes, const std::vector<double>& times,
                 const std::vector<std::pair<std::int64_t, std::int64_t>>& spans)
{
    int j = 1;
    for (std::size_t i = 0; i < bytes.size();) {
        const std::size_t count = std::min<std::size_t>(std::size_t(parts.part(j).length), bytes.size() - i);
        // A group's unit runs from its first character's start bit to its last one's stop bit.
        parts.printBytePart(d, stamp.text(times[i]), j, std::span<const std::uint8_t>(bytes.data() + i, count),
                            {spans[i].first, spans[i + count - 1].second});
        i += count;
        j = j % parts.partCount() + 1;
    }
}

} // namespace

// Every setting is checked before anything is decoded, and the first problem returns false after
// logging it. A data bit length that is not a number becomes 8, and a missing parity row counts as
// "なし".
bool RunAsynchronous(Analysis& a)
{
    CommonSettings common;
    if (!ReadCommonSettings(a, false, common))
        return false;
    const ProtocolItem* dataItem = a.require(QStringLiteral("データビット長"));
    if (!dataItem)
        return false;
    const ProtocolItem* stopItem = a.require(QStringLiteral("ストップビット長"));
    if (!stopItem)
        return false;
    AsyncSetup setup;
    bool ok = false;
    setup.dataBits = dataItem->setting.toInt(&ok);
    if (!ok)
        setup.dataBits = 8;
    if (!readStopFactor(a, stopItem->setting, setup))
        return false;
    const ProtocolItem* parityItem = a.settings.find(QStringLiteral("パリティ"));
    setup.parity = parityItem ? parityItem->setting : QStringLiteral("なし");
    PartPrinter parts(a.settings, *a.env.log, a.sink);
    if (!parts.readParts(PartPrinter::Unit::Characters))
        return false;

    const QString intervalText = a.env.intervalText ? a.env.intervalText(common.pageIndex) : QString();
    const ProtocolItem* baudItem = a.require(QStringLiteral("ボーレート"));
    if (!baudItem)
        return false;
    std::uint64_t measured = 0;
    // "AUTO" measures the width from the capture. Any other setting takes the width in samples
    // from the memo, which must be numeric; 52 is used if it does not convert to an int.
    if (baudItem->setting == u"AUTO") {
        setup.width = detectWidth(a, common, intervalText, &measured);
        if (setup.width == 0)
            return false;
    } else {
        if (baudItem->memo.isEmpty()) {
            a.log(QStringLiteral("ビット幅指定の値欄が空白です。"));
            return false;
        }
        if (!IsNumberText(baudItem->memo)) {
            a.log(QStringLiteral("ビット幅指定の値欄には数字(半角)を入れてください。"));
            return false;
        }
        const int n = baudItem->memo.toInt(&ok);
        setup.width = ok ? n : 52;
        // A width below 1 would walk backwards or stand still; such a width decodes nothing.
        if (setup.width < 1) {
            a.log(QStringLiteral("ビット幅指定の値は1以上にしてください。"));
            return false;
        }
        a.log(QStringLiteral("ビット間隔=")
              + FormatTimeText(intervalText, double(setup.width) * ParseTimeText(intervalText)));
    }
    setup.stopWidth = setup.width * setup.stopNumerator / setup.stopDenominator;

    SampleRange range;
    if (!ReadSampleRange(a, common, range))
        return false;
    AnalysisTimeText stamp = MakeTimeText(a, common, range);
    CharacterDecoder decoder(a, common, range, setup, stamp, parts);
    if (measured != 0)
        decoder.setWholeCapture(&a.work.clock, measured, range.total);
    DecodeWorkspace& w = a.work;
    w.txBytes.clear();
    w.rxBytes.clear();
    bool failed = false;
    // Rx is decoded only when Tx had no error. After any printed parity or framing error, no
    // characters are printed and the run fails.
    if (common.tx.channel != 0)
        failed = !decoder.decode(common.tx, {Direction::Tx, w.txBytes, w.txTimes, w.txSpans});
    if (!failed && common.rx.channel != 0)
        failed = !decoder.decode(common.rx, {Direction::Rx, w.rxBytes, w.rxTimes, w.rxSpans});
    if (failed)
        return false;
    // Cancelling the question for more than 500 characters on either side ends the run as a
    // success with no characters printed. Otherwise all Tx groups are printed before all Rx
    // groups.
    if ((w.txBytes.size() > 500 || w.rxBytes.size() > 500) && a.env.askOkCancel
        && !a.env.askOkCancel(kDisplayQuestion))
        return true;
    printGroups(parts, stamp, Direction::Tx, w.txBytes, w.txTimes, w.txSpans);
    printGroups(parts, stamp, Direction::Rx, w.rxBytes, w.rxTimes, w.rxSpans);
    return true;
}

} // namespace seiran
