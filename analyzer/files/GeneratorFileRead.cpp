// Opening data files onto the generator pages: generator files on every generator page, analyzer
// files of the line-a-sample versions on large pages, which play the captured waveform.

#include "files/GeneratorFile.h"

#include "FrontEnd.h"
#include "core/AnalyzerState.h"
#include "files/AnalyzerFile.h"
#include "files/AnalyzerFileRead.h"
#include "files/DataFileText.h"
#include "generator/GeneratorCells.h"
#include "generator/GeneratorControls.h"
#include "generator/GeneratorRun.h"
#include "render/PageView.h"
#include "render/WaveMapping.h"
#include "view/PageLists.h"
#include "view/TimeText.h"

#include <QFileInfo>

#include <algorithm>
#include <limits>
#include <optional>

namespace seiran {

namespace {

constexpr int kFileChannels = 16;
constexpr double kWholeView = 990.0;
constexpr std::int64_t kMaxInt = std::numeric_limits<std::int32_t>::max();

bool isVersion(const QString& v, std::initializer_list<const char16_t*> list)
{
    return std::any_of(list.begin(), list.end(), [&](const char16_t* s) { return v == QStringView(s); });
}

// The file's layout as the generator pages read it.
struct GenLayout {
    bool analyzer = false; // an analyzer file played by a large page
    bool ranged = false;   // "(Ver 4.4)", "(Ver 5.0)": the range lines are there
    bool directZoom = false; // the zoom line holds the factor (else its inverse)
    int d = 0;             // shift of the name, selection and cell sections
    // Analyzer files: where the has-data flag and the samples are, and their form.
    int e = 0;
    int sampleWidth = 16;  // 16 or 32 characters "1"/"0"; 8 for hexadecimal
    bool hexSamples = false;
    bool newer = false;
};

GenLayout layoutOf(const QString& version, bool analyzer, bool newer)
{
    GenLayout l;
    l.analyzer = analyzer;
    l.newer = newer;
    l.ranged = isVersion(version, {u"(Ver 4.4)", u"(Ver 5.0)"});
    l.directZoom = newer || version == QStringView(u"(Ver 4.2)");
    l.d = l.ranged ? 6 : 0;
    if (l.ranged)
        l.e = 125;
    else if (version == QStringView(u"(Ver 4.3)"))
        l.e = 120;
    else if (isVersion(version, {u"(Ver 4.0)", u"(Ver 4.2)"}))
        l.e = 4;
    l.hexSamples = version == QStringView(u"(Ver 5.0)");
    l.sampleWidth = l.hexSamples ? 8 : newer ? 32 : 16;
    return l;
}

// The levels of one cell or sample line, bit c = channel c; nullopt for a line of another form.
std::optional<std::uint32_t> parseLevels(QByteArrayView line, const GenLayout& l)
{
    if (l.analyzer && l.hexSamples) {
        const std::optional<std::uint64_t> v = parseUpperHex(line, 8);
        if (!v || line.size() != 8)
            return std::nullopt;
        return std::uint32_t(*v);
    }
    const qsizetype width = l.analyzer ? l.sampleWidth : kFileChannels;
    if (line.size() != width)
        return std::nullopt;
    std::uint32_t v = 0;
    for (qsizetype k = 0; k < width; ++k) {
        if (line[k] == '1')
            v |= std::uint32_t(1) << unsigned(k);
        else if (line[k] != '0')
            return std::nullopt;
    }
    return v;
}

// Where the cells (or samples) are and how many are read.
struct CellSpan {
    qsizetype first = 0; // line of cell 0
    int announced = 0;   // S
    int read = 0;        // lines read: min(S, dataCount, lines held)
    int missing = 0;     // of those the page takes, lines the file does not hold
    bool present = true; // analyzer files: the has-data flag is set
};

CellSpan cellSpan(const DataFileText& lines, const GenLayout& l, int dataCount)
{
    CellSpan s;
    s.first = l.analyzer ? l.e + 89 : l.d + 57;
    s.present = !l.analyzer || lines.text(l.e + 87) == QStringLiteral("1");
    s.announced = std::max(0, intAt(lines, 9, 256));
    const int wanted = std::min({s.announced, std::clamp(dataCount, 0, kMaxSamples)});
    const qsizetype held = std::max<qsizetype>(0, lines.lineCount() - s.first);
    s.read = int(std::min<qsizetype>(wanted, held));
    s.missing = s.present ? wanted - s.read : 0;
    if (!s.present)
        s.read = 0;
    return s;
}

QString badLineText(const QString& line, const GenLayout& l)
{
    if (l.analyzer && l.hexSamples)
        return QStringLiteral("'%1' は有効なデータ(8桁の16進数)ではありません。").arg(line);
    const int width = l.analyzer ? l.sampleWidth : kFileChannels;
    return QStringLiteral("'%1' は有効なデータ(%2文字の0と1)ではありません。").arg(line).arg(width);
}

// The page's shape as the file leaves it: with no instrument usable a generator file describes the
// hardware itself.
struct Shape {
    int channels = 0;
    int dataCount = 0;
};

Shape shapeAfter(const AnalyzerState& state, int page, const DataFileText& lines, const GenLayout& l)
{
    const PageState& p = state.pages[std::size_t(page)];
    Shape s{p.channelCount, p.dataCount};
    if (!l.analyzer && !InstrumentUsable(state)) {
        s.channels = intAt(lines, 7, 16);
        s.dataCount = intAt(lines, 9, 256);
    }
    return s;
}

FileRefusal checkGenerator(const AnalyzerState& state, int page, const DataFileText& lines, const GenLayout& l)
{
    FileRefusal r;
    const Shape shape = shapeAfter(state, page, lines, l);
    const int intervals =
        int(BuildIntervalList(page, state.pageClockPeriod(page), state.instrument.HardwareMode).size());
    if (!l.analyzer && !InstrumentUsable(state)) {
        checkInteger(r, lines, 5, 1, 1000000);
        // Generator modules have 8 or 16 channels; cell pages up to 1024 cells, large ones from 32000.
        if (!r.refused() && shape.channels != 8 && shape.channels != 16)
            r = {outOfRangeText(lines.text(7), 8, 16), 7};
        checkInteger(r, lines, 9, 1, kMaxSamples);
        if (!r.refused() && shape.dataCount > kMaxPatternCells && shape.dataCount < kLargePatternCells)
            r = {outOfRangeText(lines.text(9), 1, kMaxPatternCells), 9};
    }
    if (l.analyzer) {
        checkInteger(r, lines, 11, 0, std::max(intervals - 1, 0));
        checkReal(r, lines, 17, std::numeric_limits<double>::min(), kWholeView);
        checkInteger(r, lines, 7, 0, kMaxInt);
        checkInteger(r, lines, 9, 0, kMaxInt);
        if (l.newer) {
            checkInteger(r, lines, 64, 0, 32, true);
            for (int row = 0; row < 32; ++row)
                checkInteger(r, lines, 66 + row, 0, 32);
        }
        if (l.ranged) {
            checkInteger(r, lines, 207, 0, kMaxInt);
            checkInteger(r, lines, 209, 0, kMaxInt);
            checkInteger(r, lines, 210, 0, kMaxRows - 1);
        }
    } else {
        checkInteger(r, lines, 9, 0, kMaxInt);
        checkInteger(r, lines, 13, 0, std::max(intervals - 1, 0));
        checkInteger(r, lines, 17, 0, kMaxInt);
        checkReal(r, lines, 21, std::numeric_limits<double>::min(), kWholeView);
        if (l.ranged) {
            checkInteger(r, lines, 26, 0, std::max(shape.dataCount - 1, 0));
            checkInteger(r, lines, 27, 0, std::max(shape.dataCount - 1, 0));
            if (!r.refused() && intAt(lines, 26, 0) > intAt(lines, 27, shape.dataCount - 1))
                r = {QStringLiteral("発生範囲の始め(%1)が終り(%2)より後にあります。").arg(lines.text(26), lines.text(27)), 26};
        }
        // The page plays and shows what its lists offer; a value they cannot show is refused
        // rather than played behind another entry.
        const auto notOffered = [&](int line, const QString& list) {
            return FileRefusal{QStringLiteral("'%1' はこのページの%2の一覧にありません。").arg(lines.text(line), list), line};
        };
        const PageState& p = state.pages[std::size_t(page)];
        const bool rangeModule = state.instrument.module(p.PageModule).ModuleRangeMode;
        const int cells = std::min(intAt(lines, 17, 256), shape.dataCount);
        const bool large = shape.dataCount >= kLargePatternCells; // plays its whole depth, the one entry
        if (!r.refused() && !rangeModule && !large && !GeneratorDataCountOffered(page, shape.dataCount, cells))
            r = notOffered(17, QStringLiteral("データ数"));
        if (!r.refused() && !kGenTimesChoices.contains(lines.text(19)))
            r = notOffered(19, QStringLiteral("発生回数"));
        const double zoom = lines.text(21).toDouble();
        if (!r.refused() && !GeneratorZoomOffered(page, shape.dataCount, l.directZoom ? zoom : 1.0 / zoom))
            r = notOffered(21, QStringLiteral("ズーム"));
    }
    if (r.refused())
        return r;
    const CellSpan span = cellSpan(lines, l, shape.dataCount);
    DataFileText::Cursor cursor = lines.from(span.first);
    for (int j = 0; j < span.read; ++j) {
        if (!parseLevels(cursor.next(), l))
            return {badLineText(lines.text(span.first + j), l), span.first + j};
    }
    return r;
}

// The first interval is refused on these pages: the second is taken, with a message.
int refuseFirstInterval(AnalyzerState& state, int page, int index)
{
    if (index != 0)
        return index;
    const QStringList list = BuildIntervalList(page, state.pageClockPeriod(page), state.instrument.HardwareMode);
    state.log.AddMessage(QStringLiteral("現在、発生間隔") + list.value(0) + QStringLiteral("は未対応ですので") + list.value(1)
                         + QStringLiteral("に変更します。"));
    return 1;
}

// Reads the cells into channels 0 .. channels - 1 of the pattern; the cells after them up to
// dataCount are low (generator files) or repeat the last cell (analyzer files).
void readCells(PageState& p, const DataFileText& lines, const GenLayout& l, const CellSpan& span)
{
    const int n = std::clamp(p.channelCount, 0, 32);
    const std::uint32_t mask = n >= 32 ? ~std::uint32_t(0) : (std::uint32_t(1) << unsigned(n)) - 1;
    const int total = std::clamp(p.dataCount, 0, kMaxSamples);
    // The filler writes 32 channels; those above the page's stay low, as a pattern has no more.
    PlaneFiller fill(p.sampleBits);
    DataFileText::Cursor cursor = lines.from(span.first);
    std::uint32_t last = 0;
    for (int j = 0; j < span.read; ++j) {
        last = parseLevels(cursor.next(), l).value_or(0) & mask;
        fill.put(last);
    }
    fill.repeat(l.analyzer && span.read > 0 ? last : 0, std::int64_t(total) - span.read);
}

void readGeneratorPart(AnalyzerState& state, int page, const DataFileText& lines, const GenLayout& l)
{
    PageState& p = state.pages[std::size_t(page)];
    const bool rangeModule = state.instrument.module(p.PageModule).ModuleRangeMode;
    if (!InstrumentUsable(state)) {
        state.instrument.clockPeriods.generator = intAt(lines, 5, 20);
        p.channelCount = intAt(lines, 7, 16);
        p.dataCount = intAt(lines, 9, 256);
    }
    p.GenSelectTimeText = lines.text(11);
    p.intervalIndex = intAt(lines, 13, 3);
    if (state.instrument.HardwareMode == QStringLiteral("信号発生 8ch 32Kbit"))
        p.intervalIndex = refuseFirstInterval(state, page, p.intervalIndex);
    const QString interval = state.intervalText(page);
    if (rangeModule) {
        p.GenTimeText = FormatTimeText(interval, ParseTimeText(interval) * p.dataCount);
        p.GenDataCount = p.dataCount;
    } else if (IsLargeGeneratorPage(page, p)) {
        // A large page offers one data count, its depth, and plays what it shows: the cells past
        // a shorter file are low.
        p.GenTimeText = FormatTimeText(interval, ParseTimeText(interval) * p.dataCount);
        p.GenDataCount = p.dataCount;
    } else {
        p.GenTimeText = lines.text(15);
        // A page plays at most its depth.
        p.GenDataCount = std::min(intAt(lines, 17, 256), p.dataCount);
    }
    p.runModeText = lines.text(19);
    const double zoom = lines.text(21).toDouble();
    p.zoomFactor = l.directZoom ? zoom : 1.0 / zoom;
    if (rangeModule) {
        if (l.ranged) {
            p.GenStartCell = intAt(lines, 26, 0);
            p.GenEndCell = intAt(lines, 27, p.dataCount - 1);
            const double step = ParseTimeText(interval);
            p.GenStartText = RangeFieldText(interval, step * p.GenStartCell, p.GenTimeText);
            p.GenEndText = RangeFieldText(interval, step * (double(p.GenEndCell) + 1), p.GenTimeText);
        } else {
            p.GenStartText = QStringLiteral("0");
            p.GenStartCell = 0;
            p.GenEndText = TimeNumberText(p.GenTimeText);
            p.GenEndCell = p.dataCount - 1;
        }
        p.GenRangeError = false;
    }
    const int n = std::clamp(p.channelCount, 0, kFileChannels);
    for (int c = 0; c < n; ++c)
        p.signalName[std::size_t(c)] = lines.text(l.d + 23 + c);
    if (IsLargeGeneratorPage(page, p)) {
        p.rowCount = n;
        for (int r = 0; r < kMaxRows; ++r) {
            p.rowChannelCount[std::size_t(r)] = r < n ? 1 : 0;
            p.rowRadix[std::size_t(r)] = r < n ? QStringLiteral("HEX") : QString();
        }
    }
    for (int c = 0; c < kMaxChannels; ++c)
        p.channelSelected[std::size_t(c)] = c < n && lines.text(l.d + 40 + c) == QStringLiteral("1");
}

void readAnalyzerPart(AnalyzerState& state, int page, const DataFileText& lines, const GenLayout& l)
{
    PageState& p = state.pages[std::size_t(page)];
    const int n = std::clamp(p.channelCount, 0, kMaxChannels);
    p.intervalIndex = refuseFirstInterval(state, page, intAt(lines, 11, 3));
    p.zoomFactor = lines.text(17).toDouble();

    const int fileChannels = std::clamp(intAt(lines, 7, 16), 0, kMaxChannels);
    if (l.newer) {
        for (int r = 0; r < 32; ++r) {
            p.signalName[std::size_t(r)] = lines.text(31 + r);
            p.rowChannelCount[std::size_t(r)] = intAt(lines, 66 + r, 1);
            p.rowRadix[std::size_t(r)] = lines.text(99 + r);
        }
        p.rowCount = std::clamp(intAt(lines, 64, 0), 0, 32);
        fitRowsToChannels(state, p, n, fileChannels);
    } else {
        for (int r = 0; r < kMaxRows; ++r) {
            p.signalName[std::size_t(r)] = r < 16 ? lines.text(31 + r) : QString();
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

    const int d = l.newer ? 116 : 0;
    p.scrollPosition = 0;
    p.firstRow = 0;
    p.rowScrollMax = std::max(p.rowCount - 1, 0);
    if (l.ranged) {
        p.scrollPosition = intAt(lines, d + 91, 0);
        const int fileScrollMax = intAt(lines, d + 92, 1024);
        if (fileScrollMax == 0 || fileScrollMax > p.scrollMax || p.scrollPosition > p.scrollMax)
            p.scrollPosition = 0;
        if (intAt(lines, 7, 16) == p.channelCount) {
            p.firstRow = intAt(lines, d + 93, 0);
            p.rowScrollMax = intAt(lines, d + 94, p.channelCount - 1);
        }
        // Rows the page does not have cannot be scrolled to.
        p.rowScrollMax = std::clamp(p.rowScrollMax, 0, std::max(p.rowCount - 1, 0));
        if (p.firstRow > p.rowScrollMax)
            p.firstRow = 0;
    }
    p.previousZoomFactor = 1.0;
    if (p.zoomFactor != kWholeView)
        RescaleScroll(p, state.pageViews[std::size_t(page)]);
    ClearWholeViewCaches(state.pageViews[std::size_t(page)]);
}

// The informational comparison of the file's hardware summary with the instrument. True when the
// clock periods differ.
bool reportHardwareDifferences(AnalyzerState& state, int page, const DataFileText& lines)
{
    const PageState& p = state.pages[std::size_t(page)];
    const int clock = state.pageClockPeriod(page);
    const QString fileClock = lines.text(5);
    const bool clockDiffers = fileClock != QString::number(clock);
    if (clockDiffers)
        state.log.AddMessage(QStringLiteral("このﾌｧｲﾙのｸﾛｯｸ周期は") + fileClock + QStringLiteral("nSですが、ﾊｰﾄﾞｳｪｱのｸﾛｯｸ周期")
                             + QString::number(clock) + QStringLiteral("nSで表示しています。"));
    if (intAt(lines, 7, 0) != p.channelCount)
        state.log.AddMessage(QStringLiteral("このﾌｧｲﾙのﾁｬﾝﾈﾙ数は") + lines.text(7) + QStringLiteral("ですが、ﾊｰﾄﾞｳｪｱのﾁｬﾝﾈﾙ数")
                             + QString::number(p.channelCount) + QStringLiteral("で表示しています。"));
    const int fileData = intAt(lines, 9, 0);
    if (fileData != p.dataCount)
        state.log.AddMessage(QStringLiteral("このﾌｧｲﾙのﾃﾞｰﾀ数は") + QString::number(fileData)
                             + QStringLiteral("ですが、ﾊｰﾄﾞｳｪｱのﾃﾞｰﾀ数") + QString::number(p.dataCount)
                             + QStringLiteral("で表示しています。"));
    return clockDiffers;
}

} // namespace

OpenResult OpenGeneratorFile(AnalyzerState& state, int page, const DataFileText& lines, const QString& fileName)
{
    OpenResult result;
    PageState& p = state.pages[std::size_t(page)];
    if (p.running || p.stopRequested) {
        state.log.AddMessage(QStringLiteral("信号発生中の読み込みはできません。"));
        return result;
    }
    const QString name = QFileInfo(fileName).fileName();
    const QString version = lines.text(1);
    const bool large = IsLargeGeneratorPage(page, p);
    const bool analyzerName = name.contains(QStringLiteral(".ana")) || name.contains(QStringLiteral(".ANA"));
    if (analyzerName) {
        if (!large) {
            state.log.AddMessage(QStringLiteral("このモードでは、ﾛｼﾞｯｸｱﾅﾗｲｻﾞのファイル(.ana)は開けません。"));
            return result;
        }
        if (lines.text(2) != kAnalyzerFileLine) {
            state.log.AddMessage(QStringLiteral("ロジックアナライザのファイルではありません。"));
            return result;
        }
    } else if (lines.text(2) != kGeneratorFileLine) {
        state.log.AddMessage(QStringLiteral("信号発生のページでは、信号発生器のファイル(.gen)を開いてください。"));
        return result;
    }
    if (large && isVersion(version, {u"(Ver 5.2)", u"(Ver 5.3)", u"(Ver 5.4)"})) {
        state.log.AddMessage(QStringLiteral("信号発生のこのモードでは、圧縮データ形式は読めません。"));
        return result;
    }
    const bool newer = isVersion(version, {u"(Ver 4.3)", u"(Ver 4.4)", u"(Ver 5.0)", u"(Ver 5.2)", u"(Ver 5.3)", u"(Ver 5.4)"});
    // The kind line decides which part reads the file: the checks above leave an analyzer file
    // only under an analyzer name, and a generator file under any other name.
    const GenLayout l = layoutOf(version, analyzerName, newer);
    const FileRefusal refused = checkGenerator(state, page, lines, l);
    if (refused.refused()) {
        QString text = refused.text;
        if (refused.line >= 0)
            text += QStringLiteral("\n%1 の %2 行目").arg(fileName).arg(refused.line + 1);
        state.frontEnd().showError(text);
        return result;
    }

    if (l.analyzer)
        readAnalyzerPart(state, page, lines, l);
    else
        readGeneratorPart(state, page, lines, l);
    const CellSpan span = cellSpan(lines, l, p.dataCount);
    readCells(p, lines, l, span);
    result.loaded = true;
    result.missing = span.missing;
    result.channelsDropped = intAt(lines, 7, 0) > p.channelCount;
    result.samplesDropped = span.present && std::min<qsizetype>(span.announced, lines.lineCount() - span.first) > p.dataCount;

    p.GenUploaded = false; // the next run loads the pattern again
    // A large page shows its pattern like a capture.
    if (large)
        p.hasData = !l.analyzer || span.present;
    SetUpGeneratorPage(state, page);
    state.frontEnd().requestRedraw(page);
    if (state.device.DeviceType != 0) {
        SendGeneratorInterval(state, page);
        SendGeneratorDataCount(state, page);
        SendGeneratorTimes(state, page);
    }
    state.log.AddMessage(QStringLiteral("データファイルを開きました。"));
    if (result.missing > 0)
        state.log.AddMessage(truncatedFileText(result.missing));
    result.clockDiffers = reportHardwareDifferences(state, page, lines);
    return result;
}

} // namespace seiran
