/*
 * Loads a labelled analyzer data file into one page. CheckLabelledFile range-checks the numbers
 * the file carries and its record sections, keeping the first refusal it finds.
 * ReadAnalyzerFileLabelled copies settings, row layout, analog parameters, trigger texts and
 * cursors into the PageState. It then fits the rows to the page's channel count and hands over to
 * readMeasuredData. readMeasuredData fills the display and measured record lists, and then either
 * compares them with the file's reference (compressed page) or expands them into bit planes
 * (uncompressed page). Labels finds every field by its label line while keeping out of the block
 * of user-typed signal names.
 */
#include "files/AnalyzerFile.h"

#include "FrontEnd.h"
#include "capture/CaptureSettings.h"
#include "capture/Compare.h"
#include "capture/RunControl.h"
#include "capture/RunModes.h"
#include "core/AnalyzerState.h"
#include "files/AnalyzerFileRead.h"
#include "files/DataFile.h"
#include "render/PageView.h"
#include "render/WaveMapping.h"

#include <algorithm>
#include <limits>

namespace seiran {

namespace {

constexpr std::int64_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t kInt32Min = std::numeric_limits<std::int32_t>::min();
constexpr int kLastInterval = 20;    // the longest interval list has 21 entries
constexpr int kLargestZoomCode = 32768; // ×128
// Upper bound of the clock-period field, whichever of its two labels the file uses.
constexpr int kLongestClockPeriod = 1000000;

// Every field is found by its label line; a missing label gives -1, so its value is line 0,
// which converts to the field's default. A signal name is typed by the user and may read like a
// label: a label is therefore never taken from the lines of the names.
class Labels {
public:
    explicit Labels(const DataFileText& lines) : m_lines(lines)
    {
        const qsizetype names = lines.find(u"(信号名)");
        if (names >= 0) {
            const int channels = std::clamp(intAt(lines, lines.find(u"(チャンネル数)") + 1, 16), 0, kMaxChannels);
            m_namesFirst = names + 1;
            m_namesLast = names + channels;
        }
    }
    // The label's line, -1 when the file has none. A file with fewer names than channels has its
    // labels where the names should be: with none after them, the first one is taken.
    qsizetype line(QStringView label) const
    {
        // A first hit outside the name block is taken as it stands; this includes -1 for a missing
        // label.
        const qsizetype q = m_lines.find(label);
        if (q < m_namesFirst || q > m_namesLast)
            return q;
        // The hit lies inside the names, so a second search starts past the last name.
        const qsizetype after = m_lines.findFrom(label, m_namesLast + 1);
        return after >= 0 ? after : q;
    }
    // Whether the label stands on a line that is not a name.
    bool present(QStringView label) const
    {
        // True only when some occurrence lies outside the name block, either before it or found
        // again after it.
        const qsizetype q = m_lines.find(label);
        return q >= 0 && (q < m_namesFirst || q > m_namesLast || m_lines.findFrom(label, m_namesLast + 1) >= 0);
    }
    qsizetype at(QStringView label, int k = 1) const { return line(label) + k; }
    QString text(QStringView label, int k = 1) const { return m_lines.text(at(label, k)); }
    int integer(QStringView label, int fallback, int k = 1) const { return intAt(m_lines, at(label, k), fallback); }
    const DataFileText& lines() const { return m_lines; }

private:
    const DataFileText& m_lines;
    // -1 and -2 make an empty range, so with no names label every hit counts as outside.
    qsizetype m_namesFirst = -1;
    qsizetype m_namesLast = -2;
};

} // namespace

// Overwrite is kept only when the page offers it, and "連続" is mapped to "リピート". Any other unknown
// text, including overwrite when it is not offered, falls back to "シングル".
QString runModeFromFile(const QString& v, bool overwriteOffered)
{
    if (overwriteOffered && v == kRunOverwrite)
        return v;
    if (v == QStringLiteral("連続") || v == QStringLiteral("リピート"))
        return QStringLiteral("リピート");
    if (v == QStringLiteral("リピート保存") || v == QStringLiteral("波形比較"))
        return v;
    return QStringLiteral("シングル");
}

// n is the page's channel count and fileChannels the file's; after this call, rows past rowCount
// are emptied.
void fitRowsToChannels(AnalyzerState& state, PageState& p, int n, int fileChannels)
{
    if (n > fileChannels) {
        const int extra = n - fileChannels;
        // One extra single-channel HEX row is added for each channel the file lacks, capped at
        // kMaxRows. For example, rowCount 4, file 8 and page 10 add rows 4 and 5, giving rowCount
        // 6.
        for (int r = p.rowCount; r < p.rowCount + extra && r < kMaxRows; ++r) {
            p.rowChannelCount[std::size_t(r)] = 1;
            p.rowRadix[std::size_t(r)] = QStringLiteral("HEX");
        }
        p.rowCount = std::min(kMaxRows, p.rowCount + extra);
    } else if (n < fileChannels) {
        // Row widths are summed until they reach n, and the row reaching it becomes the last. For
        // example, widths 4,4,4 with n 6 reach 8 at row 1, so rowCount is 2 and row 1 shrinks to 2
        // and is logged. If the sum never reaches n, rowCount stays.
        std::int64_t sum = 0;
        for (int r = 0; r < p.rowCount; ++r) {
            sum += p.rowChannelCount[std::size_t(r)];
            if (sum >= n) {
                p.rowCount = r + 1;
                if (sum > n) {
                    p.rowChannelCount[std::size_t(r)] -= sum - n;
                    state.log.AddMessage(QStringLiteral("信号名") + p.signalName[std::size_t(r)]
                                         + QStringLiteral("の一部分のみ表示しています。"));
                }
                break;
            }
        }
    }
    for (int r = p.rowCount; r < kMaxRows; ++r) {
        p.rowChannelCount[std::size_t(r)] = 0;
        p.rowRadix[std::size_t(r)].clear();
    }
}

void readMeasuredData(AnalyzerState& state, int page, const DataFileText& lines, const QString& runModeRead,
                      ReadReport& report)
{
    const Labels ix(lines);
    PageState& p = state.pages[std::size_t(page)];
    // The display list gets every record it can hold; the measured list is then cut from it.
    const RecordSection shown = readRecordSection(lines, ix.line(u"(測定データ)"), p.displayList);
    report.missing += shown.missing;
    report.samplesDropped = shown.dropped;
    p.recCount = shown.read;
    p.sampleCount = shown.samples;
    p.recTriggerSample = shown.trigger;
    if (p.compressed) {
        p.centreSample = ix.integer(u"(画面の中央のデータ番号)", 0);
        // The centre sample is stored relative to the trigger, so the trigger sample is added back
        // before scrolling.
        ScrollToSample(p, state.pageViews[std::size_t(page)], std::int64_t(p.centreSample) + p.recTriggerSample);
    }
    // The measured list is half the display list's size: a longer list keeps its first records,
    // closed where they end.
    p.measRecCount = std::min(p.recCount, p.measuredList.capacity());
    report.samplesDropped = report.samplesDropped || p.measRecCount < p.recCount;
    p.measuredList.copyFrom(p.displayList, p.measRecCount);
    // A cut list ends where its first dropped record starts. For example, capacity 2048 and 3000
    // records give measSampleCount equal to the start of record 2048.
    p.measSampleCount = p.measRecCount < p.recCount ? p.displayList.start(p.measRecCount) : p.sampleCount;
    p.measuredList.setEnd(p.measRecCount, p.measSampleCount);
    p.measTriggerSample = p.recTriggerSample;

    // This is decided from the file's raw mode text, not from the mapped runModeText.
    const bool compareFile = runModeRead == QStringLiteral("波形比較");
    if (compareFile && p.compressed) {
        // The file's reference becomes the page's, and the capture is compared with it as the
        // run that saved the file did.
        const RecordSection ref = readRecordSection(lines, ix.line(u"(リファレンスデータ)"), p.referenceList);
        report.missing += ref.missing;
        report.samplesDropped = report.samplesDropped || ref.dropped;
        p.refRecCount = ref.read;
        p.refSampleCount = ref.samples;
        p.refTriggerSample = ref.trigger;
        CompareRecords(state, page);
    }
    if (!p.compressed) {
        // An uncompressed page holds raw samples: the records are expanded to dataCount samples,
        // and records left over count as dropped.
        if (expandRecords(p, p.dataCount))
            report.samplesDropped = true;
        // For example, dataCount 1024 and trigger 5000 give 1023; a dataCount of 0 gives 0.
        p.triggerPosition = std::clamp(p.recTriggerSample, 0, std::max(0, p.dataCount - 1));
        // As after a capture: the samples are the reference of the next compare.
        CopyCaptureToReference(state, page);
        if (compareFile)
            p.runModeText = QStringLiteral("シングル");
    }
}

FileRefusal CheckLabelledFile(const AnalyzerState& state, int page, const DataFileText& lines)
{
    const Labels ix(lines);
    const PageState& p = state.pages[std::size_t(page)];
    FileRefusal r;
    // Non-strict: a field that does not convert passes here and takes its default when read.
    const auto check = [&](QStringView label, std::int64_t lo, std::int64_t hi, int k = 1) {
        checkInteger(r, lines, ix.at(label, k), lo, hi);
    };
    check(u"(チャンネル数)", 1, kMaxChannels);
    if (!InstrumentUsable(state)) { // the hardware description is stored only then
        check(u"(データメモリ bit/ch)", 1, kMaxSamples);
        check(ix.lines().find(u"(クロック周期)") >= 0 ? u"(クロック周期)" : u"(クロック周期 nS)", 1, kLongestClockPeriod);
    }
    check(u"(測定間隔番号)", 0, kLastInterval);
    check(u"(ズーム)", 1, kLargestZoomCode);
    // The state range is any pair of whole numbers the range cell took (-1 for a part that was no
    // number); reading keeps -1 and brings other values onto the page.
    check(u"(ステート表示 チャンネルのMSB)", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    check(u"(ステート表示 チャンネルのLSB)", std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    // Strict, so a row count that does not convert refuses the file.
    checkInteger(r, lines, ix.at(u"(バスを考慮した行数)"), 0, kMaxRows, true);
    const int fileChannels = std::clamp(ix.integer(u"(チャンネル数)", 16), 0, kMaxChannels);
    for (int row = 0; row < fileChannels; ++row)
        check(u"(バスの要素数)", 0, kMaxChannels, 1 + row);
    // Analog fields exist only in version-54 files; parameters 1 to 4 and cursor positions 1 to 4
    // are checked.
    if (lines.text(1) == kVersion54) {
        check(u"(アナログ表示の数)", 0, kMaxAnalogRows);
        for (int k = 1; k <= 4; ++k) {
            checkReal(r, lines, ix.at(u"(アナログ表示のパラメータ)", k), -1e9, 1e9);
            check(u"(アナログ表示の電圧カーソル位置)", 0, 255, k);
        }
    }
    check(u"(スクロール)", kInt32Min, kInt32Max, 3);
    checkRecordSection(r, lines, ix.line(u"(測定データ)"));
    // The reference section is checked under the same condition under which readMeasuredData reads
    // it.
    if (p.compressed && ix.text(u"(測定モード)") == QStringLiteral("波形比較"))
        checkRecordSection(r, lines, ix.line(u"(リファレンスデータ)"));
    return r;
}

void ReadAnalyzerFileLabelled(AnalyzerState& state, int page, const DataFileText& lines, ReadReport& report)
{
    const Labels ix(lines);
    PageState& p = state.pages[std::size_t(page)];
    const bool v54 = lines.text(1) == kVersion54;

    // n below is the page's channel count, which equals the file's only when the hardware fields
    // were taken from the file.
    const int fileChannels = std::clamp(ix.integer(u"(チャンネル数)", 16), 0, kMaxChannels);
    if (!InstrumentUsable(state)) {
        // The page's module index is clamped into the slot range before indexing.
        ModuleInfo& module = state.instrument.modules[std::size_t(std::clamp(p.PageModule, 0, kModuleSlots - 1))];
        module.ModuleCompressed = ix.text(u"(ハードウェアモード)") == QStringLiteral("圧縮");
        p.compressed = module.ModuleCompressed;
        p.channelCount = std::clamp(ix.integer(u"(チャンネル数)", 16), 0, kMaxChannels);
        p.dataCount = std::clamp(ix.integer(u"(データメモリ bit/ch)", 1024), 0, kMaxSamples);
        const QStringView clock = lines.find(u"(クロック周期)") >= 0 ? u"(クロック周期)" : u"(クロック周期 nS)";
        state.instrument.clockPeriods.analyzer = ix.integer(clock, 10);
    }
    const int n = std::clamp(p.channelCount, 0, kMaxChannels);
    const int origin = state.settings.channelOrigin;
    report.channelsDropped = fileChannels > n;

    const QString runModeRead = ix.text(u"(測定モード)");
    p.runModeText = runModeFromFile(runModeRead, runModeList(state, page).contains(kRunOverwrite));
    p.intervalIndex = ix.integer(u"(測定間隔番号)", 0);
    p.measureTimeText = ix.text(u"(測定時間)");
    p.zoomCode = ix.integer(u"(ズーム)", 256);
    p.previousZoomCode = p.zoomCode;
    // A label found only among the names does not count; if both labels are present, CtoD wins
    // because it is set last.
    if (ix.present(u"(AtoB)") && ix.line(u"(AtoB)") > 0)
        p.atobMode = QStringLiteral("AtoB");
    if (ix.present(u"(CtoD)") && ix.line(u"(CtoD)") > 0)
        p.atobMode = QStringLiteral("CtoD");

    p.stateCursorName = ix.text(u"(ステート表示 カーソル名)");
    p.stateMode = ix.text(u"(ステート表示 モード)");
    // The upper and lower BIN modes are kept only on a compressed page.
    if (!p.compressed && (p.stateMode == QStringLiteral("BIN(上位)") || p.stateMode == QStringLiteral("BIN(下位)")))
        p.stateMode = QStringLiteral("BIN");
    // -1 stands for an emptied range cell and is kept as written.
    const int msb = ix.integer(u"(ステート表示 チャンネルのMSB)", 7);
    const int lsb = ix.integer(u"(ステート表示 チャンネルのLSB)", 0);
    // The MSB is capped at the highest channel number and the LSB raised to the origin. For
    // example, with origin 1 and n 8, 12 becomes 8 and 0 becomes 1.
    p.stateMsb = msb == -1 ? -1 : std::min(msb, n - 1 + origin);
    p.stateLsb = lsb == -1 ? -1 : std::max(lsb, origin);

    const int rowsInFile = std::min(fileChannels, kMaxRows);
    for (int r = 0; r < kMaxRows; ++r) {
        // A name is read only for rows that both the file and the page have channels for.
        if (r < rowsInFile && r < n)
            p.signalName[std::size_t(r)] = ix.text(u"(信号名)", 1 + r);
        else
            p.signalName[std::size_t(r)].clear();
    }

    p.rowCount = std::clamp(ix.integer(u"(バスを考慮した行数)", 0), 0, kMaxRows);
    for (int r = 0; r < rowsInFile; ++r) {
        p.rowChannelCount[std::size_t(r)] = ix.integer(u"(バスの要素数)", 1, 1 + r);
        p.rowRadix[std::size_t(r)] = ix.text(u"(バスのRadix)", 1 + r);
    }

    if (v54) {
        p.analogCount = ix.integer(u"(アナログ表示の数)", 0);
        for (int a = 0; a < kMaxAnalogRows; ++a) {
            const auto i = std::size_t(a);
            p.analogMvPerDigitText[i] = ix.text(u"(アナログ表示のパラメータ)", 1 + 2 * a);
            p.analogMinimumText[i] = ix.text(u"(アナログ表示のパラメータ)", 2 + 2 * a);
            // The texts are in millivolts and are stored in microvolts; text that does not convert
            // gives 0.
            p.analogMicroVoltsPerDigit[i] = float(p.analogMvPerDigitText[i].toDouble() * 1000.0);
            p.analogMinimumMicroVolts[i] = float(p.analogMinimumText[i].toDouble() * 1000.0);
            p.analogVZoom[i] = ix.integer(u"(アナログ表示のズーム)", 1, 1 + 2 * a);
            p.analogVOffset[i] = ix.integer(u"(アナログ表示のズーム)", 0, 2 + 2 * a);
        }
        p.voltCursor1 = ix.integer(u"(アナログ表示の電圧カーソル位置)", 255, 1);
        p.voltCursor2 = ix.integer(u"(アナログ表示の電圧カーソル位置)", 0, 2);
        p.voltCursor3 = ix.integer(u"(アナログ表示の電圧カーソル位置)", 255, 3);
        p.voltCursor4 = ix.integer(u"(アナログ表示の電圧カーソル位置)", 0, 4);
        const bool manyGroups = state.instrument.module(p.PageModule).ModuleBankCount > 1;
        // Analog rows become HEX unless the page is compressed with a single input group.
        if (!p.compressed || manyGroups)
            for (int r = 0; r < rowsInFile; ++r)
                if (p.rowRadix[std::size_t(r)].contains(QStringLiteral("Analog")))
                    p.rowRadix[std::size_t(r)] = QStringLiteral("HEX");
    }

    fitRowsToChannels(state, p, n, fileChannels);
    // Rows removed by fitRowsToChannels lose their names when they lie past the page's channels
    // too.
    for (int r = p.rowCount; r < kMaxRows; ++r)
        if (r >= n)
            p.signalName[std::size_t(r)].clear();

    for (int c = 0; c < kMaxChannels; ++c)
        p.channelSelected[std::size_t(c)] = c < fileChannels && ix.text(u"(チャンネルの選択状態)", 1 + c) == QStringLiteral("1");
    for (int t = 0; t < kTriggerTexts; ++t)
        p.triggerText[std::size_t(t)] =
            t <= fileChannels ? ix.text(u"(トリガ表示位置およびトリガ条件)", 1 + t) : QStringLiteral("-");

    p.cursorA = ix.integer(u"(カーソルAの位置)", 0);
    p.cursorB = ix.integer(u"(カーソルBの位置)", 100);
    p.cursorC = ix.integer(u"(カーソルCの位置)", 300);
    p.cursorD = ix.integer(u"(カーソルDの位置)", 400);
    p.firstRow = ix.integer(u"(スクロール)", 0, 3);
    p.rowScrollMax = p.rowCount - 1;
    // With rowCount 0 the maximum is -1, so the first row always becomes 0.
    if (p.firstRow > p.rowScrollMax || p.firstRow < 0)
        p.firstRow = 0;
    p.hasData = ix.text(u"(データ(波形)があるかどうか)") == QStringLiteral("1");
    p.hasCompareResult = false;
    ClearWholeViewCaches(state.pageViews[std::size_t(page)]);

    // This call relies on p.compressed, p.dataCount and p.channelCount having been set above.
    readMeasuredData(state, page, lines, runModeRead, report);
    FinishLoadedPage(state, page);
}

} // namespace seiran
