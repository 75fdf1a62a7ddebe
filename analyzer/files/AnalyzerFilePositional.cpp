#include "files/AnalyzerFile.h"

#include "FrontEnd.h"
#include "RoundToInt.h"
#include "core/AnalyzerState.h"
#include "Cp932Text.h"
#include "capture/CaptureSettings.h"
#include "capture/Compare.h"
#include "capture/RunModes.h"
#include "capture/SampleDecoding.h"
#include "files/AnalyzerFileRead.h"
#include "files/DataFile.h"
#include "render/PageView.h"
#include "view/PageLists.h"
#include "view/PageTime.h"

#include <algorithm>
#include <array>
#include <limits>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

namespace seiran {

namespace {

const QString kCentreLabel = QStringLiteral("(画面の中央のデータ番号)");
constexpr double kWholeView = 990.0;
constexpr int kLargestZoomCode = 32768;

// How the sample lines of a version hold the levels.
enum class SampleForm {
    Levels16, // 16 characters "1"/"0", the k-th (from 1) channel k-1
    Levels32, // 32 such characters
    Hex,      // 8 upper-case hexadecimal digits, bit c channel c
    Records,  // record lines located by their labels
};

// Line indices of the values of one version; each value sits on the line after its label.
struct Layout {
    bool v52 = false;
    bool v50 = false;
    bool newer = false;     // 32 channels, row sections
    bool cursorsCD = false; // cursors C and D are stored
    bool scroll = false;    // the scroll position and first row are stored
    int stored = 16;        // channels a sample line holds
    SampleForm form = SampleForm::Levels16;
    int clockPeriod = 5;
    int channels = 7;
    int dataCount = 9;
    int interval = 11;
    int measureTime = 13;
    int runMode = 15;
    int zoom = 17;
    int cursorPair = 18;
    int stateCursor = 21;
    int stateMode = 23;
    int stateMsb = 25;
    int stateLsb = 27;
    int names = 31;
    int rowCount = 64;
    int rowChannels = 66;
    int radix = 99;
    int selection = 48;
    int triggers = 65;
    int cursorA = 83;
    int hasData = 87;
    int firstSample = 89;
};

std::optional<Layout> layoutOf(const QString& version)
{
    static const QString k30[] = {QStringLiteral("(Ver 3.0)"), QStringLiteral("(Ver 3.1)"), QStringLiteral("(Ver 3.3)"),
                                  QStringLiteral("(Ver 3.4)")};
    Layout l;
    int e = 0; // where the has-data flag and the samples begin, less 87
    if (std::find(std::begin(k30), std::end(k30), version) != std::end(k30)) {
        e = 0;
    } else if (version == QStringLiteral("(Ver 4.0)") || version == QStringLiteral("(Ver 4.2)")) {
        l.cursorsCD = true;
        e = 4;
    } else if (version == QStringLiteral("(Ver 4.3)")) {
        l.newer = true;
        e = 120;
    } else if (version == QStringLiteral("(Ver 4.4)") || version == kVersion50) {
        l.newer = true;
        l.scroll = true;
        l.v50 = version == kVersion50;
        e = 125;
    } else if (version == QStringLiteral("(Ver 5.2)")) {
        l.newer = true;
        l.v52 = true;
    } else {
        return std::nullopt;
    }
    if (l.newer) {
        l.cursorsCD = true;
        l.stored = 32;
        l.form = l.v52 ? SampleForm::Records : l.v50 ? SampleForm::Hex : SampleForm::Levels32;
    }
    // "(Ver 5.2)" keeps the hardware summary four lines further down and the run mode before
    // it; from the zoom on its lines are two further down than those of the other versions.
    const int d = l.v52 ? 4 : 0;
    l.clockPeriod = d + 5;
    l.channels = d + 7;
    l.dataCount = d + 9;
    l.interval = d + 11;
    l.measureTime = d + 13;
    l.runMode = l.v52 ? 7 : 15;
    const int z = l.v52 ? 2 : 0;
    l.zoom = z + 17;
    l.cursorPair = z + 18;
    l.stateCursor = z + 21;
    l.stateMode = z + 23;
    l.stateMsb = z + 25;
    l.stateLsb = z + 27;
    l.names = z + 31;
    l.rowCount = z + 64;
    l.rowChannels = z + 66;
    l.radix = z + 99;
    l.selection = z + (l.newer ? 132 : 48);
    l.triggers = z + (l.newer ? 165 : 65);
    l.cursorA = (l.v52 ? 118 : l.newer ? 116 : 0) + 83;
    l.hasData = e + 87;
    l.firstSample = e + 89;
    return l;
}

// Old files name the edge conditions differently.
QString triggerFromFile(const QString& text)
{
    struct Rename {
        const char16_t* old;
        const char16_t* now;
    };
    static constexpr Rename kRenames[] = {{u"Up", u"Rise"}, {u"Down", u"Fall"}, {u"Both", u"Either"}};
    for (const Rename& r : kRenames)
        if (text == QStringView(r.old))
            return QString::fromUtf16(r.now);
    return text;
}

// The file keeps no trigger index for bit planes, only the position the capture asked for.
int triggerIndexFromText(const QString& position, int dataCount)
{
    const int dc = std::max(dataCount, 0);
    if (position == QStringLiteral("中央"))
        return dc / 2;
    if (position == QStringLiteral("右"))
        return std::max(dc - 1, 0);
    return 0;
}

// A "(Ver 5.0)" file may carry the centre sample of a later layout; read by position, the file
// is taken as if that line and its value were not there. It stands after the rows: a signal name
// that reads like it is a name.
class Positions {
public:
    Positions(const DataFileText& lines, const Layout& l) : m_lines(lines)
    {
        m_cut = l.v50 ? lines.findFrom(kCentreLabel, l.names + l.stored) : -1;
        if (m_cut >= 0)
            m_removed = std::min<qsizetype>(2, lines.lineCount() - m_cut);
    }
    // The line of the file that logical line i is.
    qsizetype line(qsizetype i) const { return m_cut >= 0 && i >= m_cut ? i + m_removed : i; }
    qsizetype lineCount() const { return m_lines.lineCount() - m_removed; }
    QString text(qsizetype i) const { return m_lines.text(line(i)); }
    int integer(qsizetype i, int fallback) const { return intAt(m_lines, line(i), fallback); }
    // Walks the lines from logical line i on; the lines taken out lie before the samples.
    DataFileText::Cursor from(qsizetype i) const { return m_lines.from(line(i)); }
    const DataFileText& lines() const { return m_lines; }

private:
    const DataFileText& m_lines;
    qsizetype m_cut = -1;
    qsizetype m_removed = 0;
};

// The levels of one sample line, bit c = channel c; nullopt for a line that is not of the form.
// One sample line: its levels, and whether it was not in the form the version writes.
struct SampleLine {
    std::uint32_t value = 0;
    bool malformed = false;
};

// A "(Ver 5.0)" line is read as ParseHex32 reads: from its last character back, stopping at the
// first that is no upper-case hexadecimal digit (the digits before it are the value), digits past
// the eighth from the end weighing nothing. A line of "1"/"0" characters reads each "1" high and
// anything else, a missing character included, low.
SampleLine parseSampleLine(QByteArrayView line, SampleForm form)
{
    SampleLine s;
    // The line as written: eight digits, the value whole when every one is a digit.
    if (form == SampleForm::Hex && line.size() == 8 && parseEightHexDigits(line.data(), s.value))
        return s;
    if (form == SampleForm::Hex) {
        s.malformed = line.isEmpty() || line.size() > 8;
        int k = 0;
        for (qsizetype i = line.size() - 1; i >= 0; --i, ++k) {
            const char c = line[i];
            const int digit = c >= '0' && c <= '9' ? c - '0' : c >= 'A' && c <= 'F' ? c - 'A' + 10 : -1;
            if (digit < 0) {
                s.malformed = true;
                break;
            }
            if (k < 8)
                s.value |= std::uint32_t(digit) << unsigned(4 * k);
        }
        return s;
    }
    const qsizetype width = form == SampleForm::Levels16 ? 16 : 32;
    s.malformed = line.size() != width;
    for (qsizetype k = 0; k < std::min(width, line.size()); ++k) {
        const char c = line[k];
        if (c == '1')
            s.value |= std::uint32_t(1) << unsigned(k);
        else if (c != '0')
            s.malformed = true;
    }
    return s;
}

// Sample lines as written, eight digits and CR LF, read straight from the bytes from `at` on: at
// most `lines` of them, up to the first line of any other form. Returns the lines read; `at` is
// moved past them and `last` is the last value.
int readWrittenLines(const char*& at, const char* end, int lines, PlaneFiller& fill, std::uint32_t& last)
{
    int j = 0;
    for (; j < lines && end - at >= 10 && at[8] == '\r' && at[9] == '\n'; ++j, at += 10) {
        std::uint32_t value = 0;
        if (!parseEightHexDigits(at, value))
            break;
        last = value;
        fill.put(last);
    }
    return j;
}

// Runs of sample lines at least this long are read by two threads.
constexpr int kLinesForTwoThreads = 32768;

// Reads up to `count` sample lines into channels 0-31 of `planes`, counting the malformed ones in
// `malformed`, then repeats the last sample (or, with padLow, low levels) up to `total`. Returns
// the samples read.
int readSampleLines(DataFileText::Cursor& cursor, SampleForm form, int count, int total, BitPlanes& planes,
                    bool padLow, int& malformed)
{
    PlaneFiller fill(planes);
    std::uint32_t last = 0;
    int j = 0;
    if (form == SampleForm::Hex) {
        // The lines as written are read straight from the bytes; the first line of any other form
        // ends this and is read by the loop below.
        const QByteArrayView rest = cursor.rest();
        const char* const start = rest.data();
        const char* const end = start + rest.size();
        const char* at = start;
        // A long run is read in two halves at once. Where every line of the first half is as
        // written (ten bytes), the second starts `half` lines on: another thread reads whole words
        // of it from there into planes of its own, which are taken when the first half turns out
        // to be so and dropped otherwise.
        const int half = count >= kLinesForTwoThreads ? count / 2 / 64 * 64 : 0;
        if (half > 0 && end - start >= 10 * qsizetype(half)) {
            BitPlanes secondPlanes;
            int secondRead = 0;
            {
                PlaneFiller second(secondPlanes);
                const auto readSecond = [&] {
                    const char* from = start + 10 * qsizetype(half);
                    std::uint32_t ignored = 0;
                    secondRead = readWrittenLines(from, end, (count - half) / 64 * 64, second, ignored);
                };
                std::thread helper;
                try {
                    helper = std::thread(readSecond);
                } catch (const std::system_error&) {
                    // No thread to be had: the halves one after the other.
                }
                j = readWrittenLines(at, end, half, fill, last);
                if (helper.joinable())
                    helper.join();
                else if (j == half)
                    readSecond();
            }
            const int taken = secondRead / 64 * 64;
            if (j == half && taken > 0) {
                for (int c = 0; c < 32; ++c) {
                    const auto from = std::as_const(secondPlanes).words(c);
                    std::copy_n(from.begin(), taken / 64, planes.words(c).begin() + half / 64);
                }
                fill.skipWords(taken / 64);
                at += 10 * qsizetype(taken);
                j += taken;
                parseEightHexDigits(at - 10, last);
            }
        }
        j += readWrittenLines(at, end, count - j, fill, last);
        cursor.skipBytes(at - start);
    }
    for (; j < count && !cursor.atEnd(); ++j) {
        const SampleLine line = parseSampleLine(cursor.next(), form);
        malformed += line.malformed ? 1 : 0;
        last = line.value;
        fill.put(last);
    }
    const int read = fill.count();
    fill.repeat(padLow || read == 0 ? 0 : last, std::int64_t(total) - read);
    return read;
}

// The samples a file announces and the ones it holds, never more than the bit planes keep.
struct SampleSpan {
    int announced = 0;
    int present = 0; // min(announced, lines held, kMaxSamples)
    int missing = 0;
    qsizetype held = 0; // sample lines after the first
};

SampleSpan sampleSpan(const Positions& lines, const Layout& l)
{
    SampleSpan span;
    span.announced = std::max(0, lines.integer(l.dataCount, 512));
    span.held = std::max<qsizetype>(0, lines.lineCount() - l.firstSample);
    span.present = int(std::min<qsizetype>({span.announced, kMaxSamples, span.held}));
    span.missing = int(std::max<qsizetype>(0, span.announced - span.held));
    return span;
}

} // namespace

FileRefusal CheckPositionalFile(const AnalyzerState& state, int page, const DataFileText& raw)
{
    FileRefusal r;
    const std::optional<Layout> layout = layoutOf(raw.text(1));
    if (!layout) {
        r.text = QStringLiteral("位置で読むファイルの版ではありません: ") + raw.text(1);
        return r;
    }
    const Layout& l = *layout;
    const Positions lines(raw, l);
    const auto check = [&](int at, std::int64_t lo, std::int64_t hi, bool strict = false) {
        checkInteger(r, raw, lines.line(at), lo, hi, strict);
    };
    // A sample line holds only `stored` channels, so a file cannot have had more; "(Ver 5.0)" is
    // also written for wider bit-plane pages, whose channels past 31 it does not keep.
    const int widest = l.v50 ? kMaxChannels : l.stored;
    check(l.channels, 1, widest, true);
    if (l.newer)
        check(l.rowCount, 0, l.v50 ? kMaxRows : l.stored, true);
    if (l.v52)
        check(l.zoom, 1, kLargestZoomCode);
    else
        checkReal(r, raw, lines.line(l.zoom), 0.0, kWholeView);
    if (!InstrumentUsable(state)) // the hardware description is taken from the file only then
        check(l.clockPeriod, 1, 1000000);
    check(l.dataCount, 0, std::numeric_limits<std::int32_t>::max());
    check(l.interval, 0, 20);
    // Any whole number: reading keeps -1, lowers the MSB to the page and raises the LSB to the origin.
    check(l.stateMsb, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    check(l.stateLsb, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    if (l.newer)
        for (int row = 0; row < l.stored; ++row)
            check(l.rowChannels + row, 0, widest);
    if (l.v52) {
        checkRecordSection(r, raw, raw.findFrom(u"(測定データ)", l.names + l.stored));
        if (state.pages[std::size_t(page)].compressed && lines.text(l.runMode) == QStringLiteral("波形比較"))
            checkRecordSection(r, raw, raw.findFrom(u"(リファレンスデータ)", l.names + l.stored));
    }
    return r;
}

namespace {

// The rows, channel selection and trigger texts (the row sections of the 32-channel versions, one
// row a channel before them).
void readRows(AnalyzerState& state, PageState& p, const Positions& lines, const Layout& l, int n, int fileChannels)
{
    if (l.newer) {
        for (int r = 0; r < l.stored; ++r) {
            p.signalName[std::size_t(r)] = lines.text(l.names + r);
            p.rowChannelCount[std::size_t(r)] = lines.integer(l.rowChannels + r, 1);
            p.rowRadix[std::size_t(r)] = lines.text(l.radix + r);
        }
        p.rowCount = std::clamp(lines.integer(l.rowCount, 0), 0, l.stored);
        fitRowsToChannels(state, p, n, fileChannels);
    } else {
        for (int r = 0; r < kMaxRows; ++r) {
            p.signalName[std::size_t(r)] = r < l.stored ? lines.text(l.names + r) : QString();
            p.rowChannelCount[std::size_t(r)] = r < n ? 1 : 0;
            p.rowRadix[std::size_t(r)] = r < n ? QStringLiteral("HEX") : QString();
        }
        p.rowCount = n;
    }
    for (int r = p.rowCount; r < kMaxRows; ++r) {
        p.signalName[std::size_t(r)].clear();
        p.rowChannelCount[std::size_t(r)] = 0;
        p.rowRadix[std::size_t(r)].clear();
    }
    for (int c = 0; c < kMaxChannels; ++c)
        p.channelSelected[std::size_t(c)] = c < l.stored && lines.text(l.selection + c) == QStringLiteral("1");
    for (int t = 0; t < kTriggerTexts; ++t)
        p.triggerText[std::size_t(t)] = t <= l.stored ? triggerFromFile(lines.text(l.triggers + t)) : QStringLiteral("-");
}

// The samples of the versions that keep one line a sample, their compare errors and, on a
// compressed page, the records made of them.
void readSamples(AnalyzerState& state, int page, const Positions& lines, const Layout& l, const QString& runModeRead,
                 ReadReport& report)
{
    PageState& p = state.pages[std::size_t(page)];
    const int n = std::clamp(p.channelCount, 0, kMaxChannels);
    const int total = std::clamp(p.dataCount, 0, kMaxSamples);
    const SampleSpan span = sampleSpan(lines, l);
    const int s = span.present;
    const int read = p.compressed ? s : std::min(s, total);
    report.missing += span.missing;
    report.samplesDropped = std::min<qsizetype>(span.announced, span.held) > (p.compressed ? kMaxSamples : total);
    DataFileText::Cursor samples = lines.from(l.firstSample);
    // A 16-channel file leaves channels 16-31 low: its lines carry no bit for them.
    int malformed = 0;
    readSampleLines(samples, l.form, read, p.compressed ? 0 : total, p.sampleBits, false, malformed);

    const bool compareFile = l.v50 && runModeRead == QStringLiteral("波形比較");
    if (!compareFile) {
        p.compareErrorBits.clear(n, total);
    } else {
        // The error lines follow the samples after their label.
        static const QByteArray kErrorsLabel = encodeCp932(u"(比較エラー)").value_or(QByteArray());
        DataFileText::Cursor errors = lines.from(l.firstSample + s);
        while (!errors.atEnd() && errors.next() != QByteArrayView(kErrorsLabel)) {
        }
        const int e = readSampleLines(errors, l.form, read, p.compressed ? 0 : total, p.compareErrorBits, true, malformed);
        report.missing += read - e;
    }
    if (malformed > 0)
        state.log.AddMessage(kMalformedSampleLines.arg(malformed));

    if (!p.compressed) {
        // As the capture placed it: a module that samples selectively just fills its memory.
        const ModuleInfo& module = state.instrument.module(p.PageModule);
        p.triggerPosition = module.ModuleSamplingEnable || module.ModuleEdgeSampling
                                ? 0
                                : triggerIndexFromText(p.triggerText[0], p.dataCount);
        return;
    }
    const int t = s > 31999 ? 53 : 3;
    SamplesToRecords(p, s, t);
    MeasureTime(p, state.intervalText(page));
    p.measRecCount = std::min(p.recCount, p.measuredList.capacity());
    p.measuredList.copyFrom(p.displayList, p.measRecCount);
    p.measSampleCount = p.measRecCount;
    p.measuredList.setEnd(p.measRecCount, p.measSampleCount);
    p.measTriggerSample = t;
    if (compareFile) {
        // The reference is what the compare run held: the capture where no error was marked,
        // the other level where one was.
        p.referenceList.allocate();
        for (int w = 0; w * 64 < s; ++w) {
            std::array<std::uint64_t, 64> block{};
            for (int c = 0; c < 32; ++c)
                block[std::size_t(c)] = std::as_const(p.compareErrorBits).words(c)[std::size_t(w)];
            TransposeBits64(block); // one word a sample
            for (int j = 64 * w; j < std::min(s, 64 * w + 64); ++j)
                p.referenceList.set(j, p.displayList.value(j) ^ block[std::size_t(j - 64 * w)], 1, j);
        }
        p.referenceList.setEnd(s, s);
        p.refRecCount = s;
        p.refSampleCount = s;
        p.refTriggerSample = t;
        CompareRecords(state, page);
    }
}

} // namespace

void ReadAnalyzerFilePositional(AnalyzerState& state, int page, const DataFileText& raw, bool newer, ReadReport& report)
{
    const std::optional<Layout> layout = layoutOf(raw.text(1));
    if (!layout || layout->newer != newer)
        return; // the caller hands over only the versions read here
    const Layout& l = *layout;
    const Positions lines(raw, l);
    PageState& p = state.pages[std::size_t(page)];

    if (!InstrumentUsable(state)) {
        ModuleInfo& module = state.instrument.modules[std::size_t(std::clamp(p.PageModule, 0, kModuleSlots - 1))];
        module.ModuleCompressed = l.v52;
        p.compressed = l.v52;
        state.instrument.clockPeriods.analyzer = lines.integer(l.clockPeriod, 20);
        p.channelCount = std::clamp(lines.integer(l.channels, 16), 0, kMaxChannels);
        p.dataCount = std::clamp(lines.integer(l.dataCount, 1024), 0, kMaxSamples);
    }
    const int n = std::clamp(p.channelCount, 0, kMaxChannels);
    const int origin = state.settings.channelOrigin;

    p.intervalIndex = lines.integer(l.interval, 0);
    p.measureTimeText = lines.text(l.measureTime);
    const QString runModeRead = lines.text(l.runMode);
    p.runModeText = runModeFromFile(runModeRead, runModeList(state, page).contains(kRunOverwrite));

    if (l.v52) {
        p.zoomCode = lines.integer(l.zoom, 256);
        p.zoomFactor = p.zoomCode == 990 ? kWholeView : p.zoomCode / 256.0;
    } else {
        p.zoomFactor = ZoomFactorFromFile(lines.text(l.zoom).toDouble());
        p.zoomCode = p.zoomFactor == kWholeView ? 990 : RoundToInt(p.zoomFactor * 256.0);
    }
    p.previousZoomFactor = p.zoomFactor;
    p.previousZoomCode = p.zoomCode;

    p.atobMode = lines.text(l.cursorPair) == QStringLiteral("(AtoB)") ? QStringLiteral("AtoB") : QStringLiteral("CtoD");
    p.stateCursorName = lines.text(l.stateCursor);
    p.stateMode = lines.text(l.stateMode);
    // -1 stands for an emptied range cell (this program writes it too) and is kept as written.
    const int msb = lines.integer(l.stateMsb, 4);
    const int lsb = lines.integer(l.stateLsb, 1);
    p.stateMsb = msb == -1 ? -1 : std::min(msb, n - 1 + origin);
    p.stateLsb = lsb == -1 ? -1 : std::max(lsb, origin);

    const int fileChannels = std::clamp(lines.integer(l.channels, 0), 0, kMaxChannels);
    report.channelsDropped = fileChannels > n;
    readRows(state, p, lines, l, n, fileChannels);

    // On bit planes a cursor past the memory could not be drawn or dragged back.
    const auto cursor = [&](int at, int fallback) {
        const int v = lines.integer(at, fallback);
        return p.compressed ? v : std::min(v, p.dataCount);
    };
    p.cursorA = cursor(l.cursorA, 3);
    p.cursorB = cursor(l.cursorA + 2, 103);
    if (l.cursorsCD) {
        p.cursorC = cursor(l.cursorA + 4, 303);
        p.cursorD = cursor(l.cursorA + 6, 403);
    } else if (!p.compressed) {
        p.cursorC = std::min(p.cursorC, p.dataCount);
        p.cursorD = std::min(p.cursorD, p.dataCount);
    }

    if (l.v52) {
        p.firstRow = 0;
        p.rowScrollMax = p.rowCount - 1;
    } else {
        const int k = p.dataCount <= 32000 ? 64 : p.dataCount <= 256000 ? 1024 : 8192;
        p.scrollMax = RoundToInt(k * p.zoomFactor);
        p.scrollPosition = 0;
        p.firstRow = 0;
        p.rowScrollMax = n - 1;
        if (l.scroll) {
            const int scroll = l.cursorA + 8;
            p.scrollPosition = lines.integer(scroll, 0);
            const int fileScrollMax = lines.integer(scroll + 1, 1024);
            if (fileScrollMax == 0 || fileScrollMax > p.scrollMax || p.scrollPosition > p.scrollMax
                || p.scrollPosition < 0)
                p.scrollPosition = 0;
            p.rowScrollMax = p.rowCount - 1;
            p.firstRow = lines.integer(scroll + 2, 0);
            if (p.firstRow > p.rowScrollMax || p.firstRow < 0)
                p.firstRow = 0;
        }
    }

    p.hasCompareResult = false;
    ClearWholeViewCaches(state.pageViews[std::size_t(page)]);
    if (l.v52) {
        p.hasData = raw.text(raw.findFrom(u"(データ(波形)があるかどうか)", l.names + l.stored) + 1) == QStringLiteral("1");
        readMeasuredData(state, page, raw, runModeRead, report);
    } else {
        p.hasData = lines.text(l.hasData) == QStringLiteral("1");
        readSamples(state, page, lines, l, runModeRead, report);
    }
    FinishLoadedPage(state, page);
}

} // namespace seiran
