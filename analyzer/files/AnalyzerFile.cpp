/*
 * Writes an analyzer page as a data file or as its spreadsheet form, and provides the hex parsing,
 * space splitting and sample-to-record helpers used with it. appendAnalyzerLines picks the layout:
 * spreadsheet lines alone, or the caller's first lines followed by either the version-54 sections
 * with record lists or the version-50 sections with one hex word per sample. The same templates
 * fill either a QStringList (BuildAnalyzerLines) or a Cp932LineWriter holding the file bytes
 * (WriteAnalyzerFile). The long data sections are built as ASCII in byte buffers, and sample words
 * are taken from the page's bit planes 64 samples at a time.
 */
#include "files/AnalyzerFile.h"

#include "Cp932Text.h"
#include "FileReplace.h"
#include "FrontEnd.h"
#include "capture/SampleDecoding.h"
#include "core/AnalyzerState.h"

#include <algorithm>
#include <charconv>
#include <cstring>

namespace seiran {

namespace {

// Accepts 1 to 2·sizeof(T) upper-case hex digits; empty or too long text, lower-case letters or
// any other character set error and return 0. For example, "1F" gives 31 and "1f" gives an error.
template <typename T>
T parseHex(QStringView text, bool& error)
{
    constexpr int maxDigits = int(sizeof(T) * 2);
    error = text.isEmpty() || text.size() > maxDigits;
    if (error)
        return 0;
    T value = 0;
    for (QChar c : text) {
        const char16_t u = c.unicode();
        unsigned digit = 0;
        if (u >= u'0' && u <= u'9')
            digit = unsigned(u - u'0');
        else if (u >= u'A' && u <= u'F')
            digit = unsigned(u - u'A' + 10);
        else {
            error = true;
            return 0;
        }
        // The digit limit keeps the shifted value within T, so no digit is lost.
        value = T(value << 4 | digit);
    }
    return value;
}

// Upper-case, zero-filled, `digits` wide.
QString hexText(std::uint64_t value, int digits)
{
    // Filled from the lowest digit at the right, so 255 at 4 digits gives "00FF" and digits above
    // the width are dropped.
    static constexpr char kDigits[] = "0123456789ABCDEF";
    char buffer[16] = {};
    for (int i = digits - 1; i >= 0; --i) {
        buffer[i] = kDigits[value & 0xF];
        value >>= 4;
    }
    return QString::fromLatin1(buffer, digits);
}

// Record values are written as wide as the page's channels: 4 digits for 16, 8 for 32, 16 for 64.
int recordDigits(int channels)
{
    // One digit per four channels, rounded up and kept within 1 … 16: 16 channels give 4 digits,
    // 17 give 5, and 0 gives 1.
    return std::clamp((channels + 3) / 4, 1, 16);
}

QString num(std::int64_t v) { return QString::number(v); }

// Compressed wins over edge sampling, which wins over sampling enable; a module with none of these
// is written as the plain kind.
QString moduleKindText(const ModuleInfo& m)
{
    if (m.ModuleCompressed)
        return QStringLiteral("圧縮");
    if (m.ModuleEdgeSampling)
        return QStringLiteral("Edge Sampling");
    if (m.ModuleSamplingEnable)
        return QStringLiteral("Sampling Enable");
    return QStringLiteral("標準");
}

// The same slot test pageClockPeriod uses to choose the user clock.
bool isUserModule(const PageState& page) { return page.PageModule < kFirstBuiltInSlot; }

// Samples 0..count-1 of channels 0-31 as 32-bit words, one word per sample: 64 samples of every
// channel at a time, turned sample-major in one step.
template <typename Sink>
void forEachSampleWord(const BitPlanes& planes, int count, Sink&& sink)
{
    // The count is clamped to 0 … kMaxSamples; with 0 the sink is never called.
    count = std::clamp(count, 0, kMaxSamples);
    std::array<const std::uint64_t*, 32> channel{};
    for (int c = 0; c < 32; ++c)
        channel[std::size_t(c)] = planes.words(c).data();
    std::array<std::uint64_t, 64> block{}; // channel-major until turned
    for (int base = 0; base < count; base += 64) {
        // Word base/64 of each of the 32 channel planes forms one row of the 64-row block that is
        // then turned sample-major.
        for (int c = 0; c < 32; ++c)
            block[std::size_t(c)] = channel[std::size_t(c)][base / 64];
        // Rows 32 … 63 are cleared before each turn, since the previous transpose left sample bits
        // in them.
        std::fill(block.begin() + 32, block.end(), 0); // the last turn's rows
        TransposeBits64(block);
        // The last block may be partial: with a count of 100, the second turn passes only 36
        // words.
        const int end = std::min(64, count - base);
        for (int b = 0; b < end; ++b)
            sink(std::uint32_t(block[std::size_t(b)]));
    }
}

// The longest record line: 16 digits and three separated 64-bit numbers.
constexpr int kRecordLineBytes = 16 + 3 * 21;

// One record line ("00FF 3 -2 7", or with commas for the spreadsheet) built in a byte buffer of
// kRecordLineBytes; returns its length. A full list is half a million lines.
int formatRecordLine(char* buffer, const RecordListView& list, int i, int digits, char separator)
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    // Value digits first, then run length, relative time and start, each after the separator; each
    // 64-bit field takes at most 20 characters, within kRecordLineBytes.
    std::uint64_t v = list.value(i);
    for (int d = digits - 1; d >= 0; --d) {
        buffer[d] = kDigits[v & 0xF];
        v >>= 4;
    }
    char* at = buffer + digits;
    char* const end = buffer + kRecordLineBytes;
    for (const std::int64_t field : {std::int64_t(list.runLength(i)), list.relTime(i), std::int64_t(list.start(i))}) {
        *at++ = separator;
        at = std::to_chars(at, end, field).ptr;
    }
    // No terminator is written, so the length is passed on with the buffer.
    return int(at - buffer);
}

// The lines of a file go either into a list of strings (BuildAnalyzerLines) or straight into the
// bytes of the file (WriteAnalyzerFile); the long sections are ASCII built in a byte buffer.
void recordLineTo(QStringList& out, const RecordListView& list, int i, int digits, char separator)
{
    char buffer[kRecordLineBytes];
    out << QString::fromLatin1(buffer, formatRecordLine(buffer, list, i, digits, separator));
}

void recordLineTo(Cp932LineWriter& out, const RecordListView& list, int i, int digits, char separator)
{
    char buffer[kRecordLineBytes];
    out.asciiLine(buffer, formatRecordLine(buffer, list, i, digits, separator));
}

void hexLineTo(QStringList& out, std::uint32_t v) { out << hexText(v, 8); }

// The sample lines "%08X" of samples 0..count-1 of channels 0-31.
void hexLinesTo(QStringList& out, const BitPlanes& planes, int count)
{
    forEachSampleWord(planes, count, [&](std::uint32_t v) { hexLineTo(out, v); });
}

void hexLinesTo(Cp932LineWriter& out, const BitPlanes& planes, int count)
{
    count = std::clamp(count, 0, kMaxSamples);
    // Every line is exactly 10 bytes, so the writer hands out count lines in one block and the
    // lambda fills it in place through `at`.
    constexpr qsizetype kLineBytes = 10; // eight digits, CR LF
    char* at = out.asciiLines(kLineBytes * count, count);
    forEachSampleWord(planes, count, [&at](std::uint32_t v) {
        // Nibble k of v into byte k, then the bytes turned so that the highest digit comes first.
        std::uint64_t x = v;
        // These three steps spread the eight nibbles of v into the low nibbles of eight bytes,
        // byte k holding nibble k; for 0x1234ABCD the bytes from 0 hold D, C, B, A, 4, 3, 2, 1
        // before the swap.
        x = (x | (x << 16U)) & 0x0000FFFF0000FFFF;
        x = (x | (x << 8U)) & 0x00FF00FF00FF00FF;
        x = (x | (x << 4U)) & 0x0F0F0F0F0F0F0F0F;
        x = __builtin_bswap64(x);
        // '0' + d, and 7 more for 10 .. 15 ('A' .. 'F'): those are the bytes that reach 16 with 6.
        const std::uint64_t letters = ((x + 0x0606060606060606) >> 4U) & 0x0101010101010101;
        const std::uint64_t text = x + 0x3030303030303030 + letters * 7;
        std::memcpy(at, &text, 8);
        at[8] = '\r';
        at[9] = '\n';
        at += kLineBytes;
    });
}

// Room for `lines` more lines of about `bytes` bytes each.
void reserveLines(QStringList& out, qsizetype lines, qsizetype) { out.reserve(out.size() + lines); }
// The byte form reserves the size estimate plus two line-end bytes per line and 4096 spare; the
// list form above reserves entries only.
void reserveLines(Cp932LineWriter& out, qsizetype lines, qsizetype bytes) { out.reserve(out.bytes().size() + lines * (bytes + 2) + 4096); }

template <typename Out>
void appendRecordLines(Out& out, const RecordListView& list, int digits)
{
    // digits + 16 bytes per line is only a reservation estimate; lines may be longer or shorter.
    reserveLines(out, list.count(), digits + 16);
    for (int i = 0; i < list.count(); ++i)
        recordLineTo(out, list, i, digits, ' ');
}

template <typename Out>
void appendVersion54(Out& out, const AnalyzerState& state, int page)
{
    const PageState& p = state.pages[std::size_t(page)];
    const ModuleInfo& module = state.instrument.module(p.PageModule);
    // The channel count clamped to 0 … kMaxChannels bounds every per-row and per-channel section
    // below.
    const int n = std::clamp(p.channelCount, 0, kMaxChannels);
    out << kAnalyzerFileLine << (isUserModule(p) ? QStringLiteral("(IP)") : QStringLiteral("(本体)"));
    out << QStringLiteral("(ハードウェアモード)") << moduleKindText(module);
    out << QStringLiteral("(測定モード)") << p.runModeText;
    out << QStringLiteral("(クロック周期)") << num(state.pageClockPeriod(page));
    out << QStringLiteral("(チャンネル数)") << num(p.channelCount);
    out << QStringLiteral("(データメモリ bit/ch)") << num(p.dataCount);
    out << QStringLiteral("(測定間隔番号)") << num(p.intervalIndex);
    out << QStringLiteral("(測定時間)") << p.measureTimeText;
    out << QStringLiteral("(ズーム)") << num(p.zoomCode);
    // Any atobMode other than "AtoB" is written under the CtoD label.
    out << (p.atobMode == QStringLiteral("AtoB") ? QStringLiteral("(AtoB)") : QStringLiteral("(CtoD)")) << p.atobText;
    out << QStringLiteral("(ステート表示 カーソル名)") << p.stateCursorName;
    out << QStringLiteral("(ステート表示 モード)") << p.stateMode;
    out << QStringLiteral("(ステート表示 チャンネルのMSB)") << num(p.stateMsb);
    out << QStringLiteral("(ステート表示 チャンネルのLSB)") << num(p.stateLsb);
    out << QStringLiteral("(信号名)");
    for (int r = 0; r < n; ++r) {
        QString name = p.signalName[std::size_t(r)];
        // An analog row's name carries its scale after a line break; one line holds only the name.
        if (p.rowRadix[std::size_t(r)].contains(QStringLiteral("Analog"))) {
            const qsizetype cut = name.indexOf(QStringLiteral("\r\n"));
            if (cut >= 0)
                name.truncate(cut);
        }
        out << name;
    }
    out << QStringLiteral("(バスを考慮した行数)") << num(p.rowCount);
    out << QStringLiteral("(バスの要素数)");
    for (int r = 0; r < n; ++r)
        out << num(p.rowChannelCount[std::size_t(r)]);
    out << QStringLiteral("(バスのRadix)");
    for (int r = 0; r < n; ++r)
        out << p.rowRadix[std::size_t(r)];
    out << QStringLiteral("(アナログ表示の数)") << num(p.analogCount);
    out << QStringLiteral("(アナログ表示のパラメータ)") << p.analogMvPerDigitText[0] << p.analogMinimumText[0]
        << p.analogMvPerDigitText[1] << p.analogMinimumText[1];
    out << QStringLiteral("(アナログ表示のズーム)") << num(p.analogVZoom[0]) << num(p.analogVOffset[0])
        << num(p.analogVZoom[1]) << num(p.analogVOffset[1]);
    out << QStringLiteral("(アナログ表示の電圧カーソル位置)") << num(p.voltCursor1) << num(p.voltCursor2)
        << num(p.voltCursor3) << num(p.voltCursor4);
    out << QStringLiteral("(チャンネルの選択状態)");
    for (int c = 0; c < n; ++c)
        out << (p.channelSelected[std::size_t(c)] ? QStringLiteral("1") : QStringLiteral("0"));
    out << QStringLiteral("(トリガ表示位置およびトリガ条件)");
    // Writes n + 1 trigger texts, but never more than kTriggerTexts.
    for (int t = 0; t <= n && t < kTriggerTexts; ++t)
        out << p.triggerText[std::size_t(t)];
    out << QStringLiteral("(カーソルAの位置)") << num(p.cursorA) << QStringLiteral("(カーソルBの位置)") << num(p.cursorB)
        << QStringLiteral("(カーソルCの位置)") << num(p.cursorC) << QStringLiteral("(カーソルDの位置)") << num(p.cursorD);
    out << QStringLiteral("(スクロール)") << num(p.scrollPosition) << num(p.scrollMax) << num(p.firstRow)
        << num(p.rowScrollMax);
    out << QStringLiteral("(画面の中央のデータ番号)") << num(p.centreSample);
    out << QStringLiteral("(データ(波形)があるかどうか)") << (p.hasData ? QStringLiteral("1") : QStringLiteral("0"));
    // Record values are padded to recordDigits of the channel count, e.g. 32 channels give 8
    // digits.
    const int digits = recordDigits(p.channelCount);
    auto appendList = [&](const RecordListView& list) {
        out << QStringLiteral("(解凍前のデータ数)") << num(list.count()) << QStringLiteral("(解凍後のデータ数)")
            << num(list.sampleTotal()) << QStringLiteral("(トリガ位置)") << num(list.triggerSample());
        out << QStringLiteral("(データ)");
        appendRecordLines(out, list, digits);
    };
    out << QStringLiteral("(測定データ)");
    appendList(p.measuredRecords());
    // Only this run mode adds the reference record list after the measured one; the version-50
    // layout adds its compare error lines for the same mode.
    if (p.runModeText == QStringLiteral("波形比較")) {
        out << QStringLiteral("(リファレンスデータ)");
        appendList(p.referenceRecords());
    }
}

template <typename Out>
void appendVersion50(Out& out, const AnalyzerState& state, int page)
{
    const PageState& p = state.pages[std::size_t(page)];
    // Version 50 writes 32 rows of names, groups, radixes and selections and 33 trigger texts,
    // whatever the channel count.
    constexpr int kFixedRows = 32;
    const bool user = isUserModule(p);
    out << kAnalyzerFileLine << (user ? QStringLiteral("(ユーザー)") : QStringLiteral("(本体)"));
    out << (user ? QStringLiteral("(ユーザーロジアナクロック周期)") : QStringLiteral("(本体ロジアナクロック周期)"))
        << num(state.pageClockPeriod(page));
    out << QStringLiteral("(チャンネル数)") << num(p.channelCount);
    out << QStringLiteral("(データ数)") << num(p.dataCount);
    out << QStringLiteral("(測定間隔)") << num(p.intervalIndex);
    out << QStringLiteral("(測定時間)") << p.measureTimeText;
    out << QStringLiteral("(測定ﾓｰﾄﾞ)") << p.runModeText;
    // Here the zoom is the factor with six decimals, not the zoom code that version 54 writes.
    out << QStringLiteral("(ズーム)") << QString::number(p.zoomFactor, 'f', 6);
    out << (p.atobMode == QStringLiteral("AtoB") ? QStringLiteral("(AtoB)") : QStringLiteral("(CtoD)")) << p.atobText;
    out << QStringLiteral("(ステート表示 A～D)") << p.stateCursorName;
    out << QStringLiteral("(ステート表示 BIN or HEX or DEC)") << p.stateMode;
    out << QStringLiteral("(ステート表示 チャンネルの始め)") << num(p.stateMsb);
    out << QStringLiteral("(ステート表示 チャンネルの終り)") << num(p.stateLsb);
    // This section is always written as 0.
    out << QStringLiteral("(外部トリガ)") << QStringLiteral("0");
    out << QStringLiteral("(信号名)");
    for (int r = 0; r < kFixedRows; ++r)
        out << p.signalName[std::size_t(r)];
    out << QStringLiteral("(グループを考慮した行数)") << num(p.rowCount);
    out << QStringLiteral("(グループの要素数)");
    for (int r = 0; r < kFixedRows; ++r)
        out << num(p.rowChannelCount[std::size_t(r)]);
    out << QStringLiteral("(バス表示するときのRadix)");
    for (int r = 0; r < kFixedRows; ++r)
        out << p.rowRadix[std::size_t(r)];
    out << QStringLiteral("(チャンネルの選択状態)");
    for (int c = 0; c < kFixedRows; ++c)
        out << (p.channelSelected[std::size_t(c)] ? QStringLiteral("1") : QStringLiteral("0"));
    out << QStringLiteral("(トリガ表示位置およびトリガ条件)");
    for (int t = 0; t <= kFixedRows; ++t)
        out << p.triggerText[std::size_t(t)];
    out << QStringLiteral("(カーソルAの位置)") << num(p.cursorA) << QStringLiteral("(カーソルBの位置)") << num(p.cursorB)
        << QStringLiteral("(カーソルCの位置)") << num(p.cursorC) << QStringLiteral("(カーソルDの位置)") << num(p.cursorD);
    out << QStringLiteral("(スクロール)") << num(p.scrollPosition) << num(p.scrollMax) << num(p.firstRow)
        << num(p.rowScrollMax);
    out << QStringLiteral("(データ(波形)があるかどうか)") << (p.hasData ? QStringLiteral("1") : QStringLiteral("0"));
    out << QStringLiteral("(データ)");
    // One hex word per sample for dataCount samples, clamped to 0 … kMaxSamples; the reservation
    // leaves room for a second block of compare errors.
    const int s = std::clamp(p.dataCount, 0, kMaxSamples);
    reserveLines(out, 2 * qsizetype(s) + 1, 8);
    hexLinesTo(out, p.sampleBits, s);
    if (p.runModeText == QStringLiteral("波形比較")) {
        out << QStringLiteral("(比較エラー)");
        // Compare errors use the same one-word-per-sample layout, taken from their own bit planes.
        hexLinesTo(out, p.compareErrorBits, s);
    }
}

template <typename Out>
void appendSpreadsheetLines(Out& out, const PageState& p)
{
    // Neither spreadsheet form has header lines: compressed pages write their display records with
    // commas, and others write one 8-digit hex word per sample.
    if (p.compressed) {
        const RecordListView list = p.displayRecords();
        const int digits = recordDigits(p.channelCount);
        reserveLines(out, list.count(), digits + 16);
        for (int i = 0; i < list.count(); ++i)
            recordLineTo(out, list, i, digits, ',');
    } else {
        const int s = std::clamp(p.dataCount, 0, kMaxSamples);
        reserveLines(out, s, 8);
        hexLinesTo(out, p.sampleBits, s);
    }
}

// The lines of a data file after the given first lines, or the spreadsheet lines in their place.
template <typename Out>
void appendAnalyzerLines(Out& out, const AnalyzerState& state, int page, const QStringList& first, bool spreadsheet)
{
    if (spreadsheet) {
        appendSpreadsheetLines(out, state.pages[std::size_t(page)]);
        return;
    }
    for (const QString& line : first)
        out << line;
    // The second given line chooses the layout: kVersion54 gives the record sections, and anything
    // else, including fewer than two lines, gives version 50.
    if (first.size() > 1 && first[1] == kVersion54)
        appendVersion54(out, state, page);
    else
        appendVersion50(out, state, page);
}

} // namespace

Hex64 ParseHex64(QStringView text)
{
    Hex64 r;
    r.value = parseHex<std::uint64_t>(text, r.error);
    return r;
}

Hex32 ParseHex32(QStringView text)
{
    Hex32 r;
    r.value = parseHex<std::uint32_t>(text, r.error);
    return r;
}

QStringList SplitBySpace(const QString& text, int count)
{
    QStringList out;
    if (count <= 0)
        return out;
    // Exactly count fields: "a b" with count 4 gives a, b, b, b; "a b c" with count 2 gives a, b
    // and drops the rest; two spaces in a row give an empty field.
    out.reserve(count);
    qsizetype from = 0;
    while (out.size() < count) {
        const qsizetype space = text.indexOf(u' ', from);
        if (space < 0) {
            out << text.mid(from);
            break;
        }
        out << text.mid(from, space - from);
        from = space + 1;
    }
    // Short text is padded by repeating its last field; the list is never empty here, because the
    // loop adds at least one field.
    while (out.size() < count)
        out << out.last();
    return out;
}

void SamplesToRecords(PageState& page, int count, int trigger)
{
    // Clamped to the display list's capacity and kMaxSamples, so the loop never sets more records
    // than the list holds.
    count = std::clamp(count, 0, std::min(kMaxSamples, page.displayList.capacity()));
    int k = 0;
    forEachSampleWord(page.sampleBits, count, [&](std::uint32_t v) {
        page.displayList.set(k, v, 1, k);
        ++k;
    });
    // One record per sample, so the record count and the sample count both equal count.
    page.displayList.setEnd(count, count);
    page.recCount = count;
    page.sampleCount = count;
    page.recTriggerSample = trigger;
}

bool IsSpreadsheetName(const QString& fileName)
{
    // Only an exact ".csv" or ".CSV" ending counts; mixed case such as ".Csv" does not.
    return fileName.endsWith(QStringLiteral(".csv")) || fileName.endsWith(QStringLiteral(".CSV"));
}

QStringList BuildAnalyzerLines(const AnalyzerState& state, int page, QStringList lines, bool spreadsheet)
{
    QStringList out;
    appendAnalyzerLines(out, state, page, lines, spreadsheet);
    return out;
}

bool WriteAnalyzerFile(AnalyzerState& state, int page, const QStringList& lines, const QString& fileName)
{
    Cp932LineWriter out(fileName);
    appendAnalyzerLines(out, state, page, lines, IsSpreadsheetName(fileName));
    const TextFileError error = out.write();
    // A failed write is shown through the front end with its reason and returns false; otherwise
    // the function returns true.
    if (!error.ok()) {
        state.frontEnd().showError(writeFailureText(error));
        return false;
    }
    return true;
}

} // namespace seiran
