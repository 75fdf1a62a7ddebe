/*
 * Carries out the find dialog's searches on one analyzer page: jumping to a time cursor or to a
 * typed time, looking for a hex value on a channel range, looking for compare errors, and looking
 * for text in decoded annotations. FindOk copies the dialog's fields into the page's FindSettings
 * and runs the first search, and FindNext repeats the stored kind from FindNextIndex. Each search
 * leaves that index just past the run it hit, so the same run is not reported twice. Bit-plane
 * pages are scanned 64 samples at a time through firstSetBit and lastSetBit over words built by
 * matchWord or errorWord, while compressed pages are scanned record by record. A hit moves cursor
 * B and centres the view, and FindValueRunStart with FindValueFromCursor searches either way from
 * cursor B for the start of a run.
 */
#include "find/Find.h"

#include "FrontEnd.h"
#include "RoundToInt.h"
#include "annotation/AnnotationCsv.h"
#include "annotation/AnnotationRows.h"
#include "capture/Compare.h"
#include "core/AnalyzerState.h"
#include "cursor/CursorTable.h"
#include "find/HexParse.h"
#include "render/Navigation.h"
#include "view/PageTime.h"
#include "view/TimeText.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cctype>
#include <cmath>

namespace seiran {

namespace {

// Refusal texts, handed to refuse() and so logged rather than shown in a box.
const QString kNoWaveform = QStringLiteral("波形がありません。");
const QString kTimeEmpty = QStringLiteral("時間指定欄が空白です。");
const QString kTimeNotNumber = QStringLiteral("時間指定欄には数字(半角)を入れてください。");
const QString kBadRange = QStringLiteral("チャンネル指定欄に正しい値を入れてください。");
const QString kValueEmpty = QStringLiteral("値指定欄が空白です。");
const QString kValueNotHex = QStringLiteral("値指定欄に16進数を入れてください。");

// Both index the per-page arrays directly; `page` is used as given, with no range check here.
FindSettings& findOf(AnalyzerState& state, int page) { return state.find[std::size_t(page)]; }
PageState& pageOf(AnalyzerState& state, int page) { return state.pages[std::size_t(page)]; }

// Logs the message and returns false, so a check can end with `return refuse(...)` and a search
// can build a FindResult with `!refuse(...)` as its true third field.
bool refuse(AnalyzerState& state, const QString& message)
{
    state.log.AddMessage(message);
    return false;
}

// The number of a time field, with the application's conversion error when the text passed the
// character check but is no number ("1.2.3").
std::optional<double> timeNumber(AnalyzerState& state, const QString& text)
{
    bool ok = false;
    const double t = text.toDouble(&ok);
    // A text that converts to infinity or NaN is refused as well, so sampleAtTime only ever sees
    // finite times.
    if (!ok || !std::isfinite(t)) {
        state.frontEnd().showError(QStringLiteral("'%1' は有効な浮動小数点数値ではありません。").arg(text));
        return std::nullopt;
    }
    return t;
}

// The sample at time t (in the unit of measureTimeText) from the trigger; never negative, and
// never past the end of the capture.
double sampleAtTime(const PageState& page, double t)
{
    const double whole = ParseTimeText(page.measureTimeText);
    const double total = page.compressed ? page.sampleCount : page.dataCount;
    const double trigger = page.compressed ? page.recTriggerSample : page.triggerPosition;
    // whole is the capture's length in the unit of t, so t / whole scales to samples from the
    // trigger: with whole 10, total 1000 and trigger 200, t = -1 gives -100 + 200 = 100. A length
    // that parses to 0 leaves the trigger sample.
    const double s = whole != 0.0 ? t / whole * total + trigger : trigger;
    return std::clamp(s, 0.0, double(CursorRangeEnd(page)));
}

void centre(AnalyzerState& state, int page, std::int64_t sample)
{
    GoToSample(pageOf(state, page), state.pageViews[std::size_t(page)], sample);
}

TimeCursor cursorFromText(const QString& text)
{
    // A letter that names no cursor falls back to cursor D.
    return TimeCursorFromLetter(text).value_or(TimeCursor::D);
}

QString nextLetter(TimeCursor cursor)
{
    // Wraps around, so repeated NEXT cycles through every one of the kTimeCursorCount cursors.
    return LetterOf(TimeCursor((int(cursor) + 1) % kTimeCursorCount));
}

FindResult jumpToCursor(AnalyzerState& state, int page, const QString& letter)
{
    const TimeCursor cursor = cursorFromText(letter);
    // The following letter is stored before the jump, and FindNext then moves on to it.
    findOf(state, page).FindNextCursor = nextLetter(cursor);
    const std::int64_t sample = CursorValue(pageOf(state, page), cursor);
    centre(state, page, sample);
    return {true, sample, false};
}

FindResult jumpToTime(AnalyzerState& state, int page)
{
    const QString& text = findOf(state, page).FindTimeText;
    // The three refusals come in order: empty, bad characters, then conversion. The first two are
    // logged, and the third is shown as an error box by timeNumber. Each one returns with the
    // third field true.
    if (text.isEmpty())
        return {false, 0, !refuse(state, kTimeEmpty)};
    if (!IsTimeNumber(text))
        return {false, 0, !refuse(state, kTimeNotNumber)};
    const std::optional<double> t = timeNumber(state, text);
    if (!t)
        return {false, 0, true};
    PageState& p = pageOf(state, page);
    const std::int32_t s = RoundToInt(sampleAtTime(p, *t));
    // Only compressed pages have cursor A moved by a time jump; bit-plane pages are only centred.
    if (p.compressed)
        p.cursorA = s;
    centre(state, page, s);
    return {true, s, false};
}

// ---- bit planes

// The first index in [from, last] whose bit in word(w) is set; word(w) gives 64 samples.
template <typename WordFn>
std::optional<int> firstSetBit(int from, int last, WordFn&& word)
{
    // An empty range gives nothing; a page with no samples calls with last = -1 and takes this
    // path.
    if (from > last)
        return std::nullopt;
    for (int w = from / 64; w <= last / 64; ++w) {
        std::uint64_t bits = word(w);
        // With from = 70, word 1 drops its bits below bit 6. With last = 100, it keeps bits 0 to
        // 36. The `!= 63` test avoids a shift by 64.
        if (w == from / 64)
            bits &= ~std::uint64_t(0) << (from % 64);
        if (w == last / 64 && last % 64 != 63)
            bits &= (std::uint64_t(1) << (last % 64 + 1)) - 1;
        if (bits != 0)
            return w * 64 + std::countr_zero(bits);
    }
    return std::nullopt;
}

// The value search's channel range and value, taken from the dialog's texts.
struct RangeValue {
    int low = 0;   // channel of bit 0
    int width = 0; // channels in the range (0 for X < Y: every sample reads 0)
    std::uint64_t value = 0;
    bool possible = true; // false when the value needs more bits than the range has
};

RangeValue rangeValue(const AnalyzerState& state, const FindSettings& find)
{
    // x is the number left of the dash and y the one right of it, so "7-0" with origin 0 gives low
    // 0 and width 8.
    const auto [x, y] = ParseChannelRange(find.FindChannelText);
    RangeValue r;
    r.low = y - state.settings.channelOrigin;
    r.width = std::max(x - y + 1, 0);
    r.value = ParseHex64(find.FindValueText.toUpper()).value;
    // On width 8, the value 0x100 shifts to 1 and is impossible. The width >= 64 test keeps the
    // shift below 64.
    r.possible = r.width >= 64 || (r.value >> r.width) == 0;
    return r;
}

// The low `width` bits set; 64 or more gives every bit, since a shift by 64 is undefined.
std::uint64_t rangeMask(int width) { return width >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << width) - 1; }

// Bit b set where sample 64 w + b reads the value on the range.
std::uint64_t matchWord(const PageState& page, const RangeValue& r, int w)
{
    // Starts with every sample matching and narrows the word channel by channel. A 1 bit of the
    // value keeps the samples where the channel is high, and a 0 bit keeps those where it is low.
    // The loop stops once nothing is left. Width 0 leaves every sample matching.
    std::uint64_t match = ~std::uint64_t(0);
    for (int k = 0; k < r.width && match != 0; ++k) {
        const std::uint64_t word = page.sampleBits.words(r.low + k)[std::size_t(w)];
        match &= ((r.value >> k) & 1U) != 0 ? word : ~word;
    }
    return match;
}

// Bit b set where any channel of the page has a compare error at sample 64 w + b.
std::uint64_t errorWord(const PageState& page, int w)
{
    // The OR over every channel's error word, so one bit stands for an error on any channel.
    std::uint64_t any = 0;
    const int channels = std::clamp(page.channelCount, 0, kMaxChannels);
    for (int c = 0; c < channels; ++c)
        any |= page.compareErrorBits.words(c)[std::size_t(w)];
    return any;
}

// The sample search shared by values and compare errors, from sample n counted from 1.
template <typename WordFn>
FindResult planeSearch(AnalyzerState& state, int page, WordFn&& word)
{
    PageState& p = pageOf(state, page);
    FindSettings& find = findOf(state, page);
    const int count = std::clamp(p.dataCount, 0, kMaxSamples);
    // FindNextIndex counts samples from 1 here, so 1 starts the scan at sample 0.
    const int from = std::max(find.FindNextIndex, 1) - 1;
    const std::optional<int> hit = firstSetBit(from, count - 1, word);
    if (!hit)
        return {};
    // Cursor B takes the sample counted from 0, while the view is centred on hit + 1.
    p.cursorB = *hit;
    centre(state, page, *hit + 1);
    // The first sample after the hit whose bit is clear ends the run. For a run over samples 10 to
    // 14, end is 15, FindNextIndex becomes 16, and the next scan starts at sample 15.
    const std::optional<int> end = firstSetBit(*hit + 1, count - 1, [&](int w) { return ~word(w); });
    // A run that reaches the last sample leaves nothing for NEXT: it resumes past the end rather
    // than on that last sample, which would report the same run again.
    find.FindNextIndex = end ? *end + 1 : count + 1;
    return {true, *hit, false};
}

// ---- record lists

FindResult recordSearch(AnalyzerState& state, int page, int from, const RangeValue& r)
{
    PageState& p = pageOf(state, page);
    FindSettings& find = findOf(state, page);
    const int count = std::clamp(p.recCount, 0, p.displayList.capacity());
    const auto values = p.displayList.values();
    // An impossible value or an empty list gives no hit, and the third field stays false, because
    // this is not a refusal.
    if (!r.possible || values.empty())
        return {};
    const std::uint64_t mask = rangeMask(r.width);
    // A width-0 range reads 0 from every record; `possible` then lets only the value 0 through.
    const auto read = [&](int b) { return r.width == 0 ? 0 : (values[std::size_t(b)] >> r.low) & mask; };
    // Here `from` and FindNextIndex are record indices counted from 0, unlike the sample count
    // from 1 used by planeSearch.
    for (int b = std::max(from, 0); b < count; ++b) {
        if (read(b) != r.value)
            continue;
        p.cursorB = p.displayList.start(b);
        centre(state, page, p.cursorB);
        // Skips the records that still read the value, so NEXT resumes at the first record that
        // differs.
        int next = b + 1;
        while (next < count && read(next) == r.value)
            ++next;
        find.FindNextIndex = next; // count after a run that reaches the end: NEXT finds nothing
        return {true, p.cursorB, false};
    }
    return {};
}

FindResult compareRecordSearch(AnalyzerState& state, int page, int from)
{
    PageState& p = pageOf(state, page);
    FindSettings& find = findOf(state, page);
    // Without compare lists, or with a merged list that is not allocated, the search finds nothing
    // rather than refusing.
    if (!state.compareLists)
        return {};
    const MergedCompareList& merged = CompareListOf(state, page);
    const int count = std::clamp(merged.count, 0, MergedCompareList::kCapacity);
    if (!merged.allocated())
        return {};
    for (int b = std::max(from, 0); b < count; ++b) {
        if (merged.error[std::size_t(b)] == 0)
            continue;
        p.cursorB = RoundToInt(double(merged.start[std::size_t(b)]));
        centre(state, page, p.cursorB);
        int next = b + 1;
        // A run of consecutive error records counts as one hit, as in recordSearch.
        while (next < count && merged.error[std::size_t(next)] != 0)
            ++next;
        find.FindNextIndex = next; // count after a run that reaches the end: NEXT finds nothing
        return {true, p.cursorB, false};
    }
    return {};
}

// The record index a compressed search starts at: the record holding the start time.
std::optional<int> startRecord(AnalyzerState& state, int page, const QString& afterText)
{
    // A start time that fails to convert shows the error box and ends the search as refused.
    const std::optional<double> t = timeNumber(state, afterText);
    if (!t)
        return std::nullopt;
    const PageState& p = pageOf(state, page);
    return FindRecordAt(p, RoundToInt(sampleAtTime(p, *t)));
}

FindResult valueSearch(AnalyzerState& state, int page, bool first)
{
    if (!CheckValueSearch(state, page))
        return {false, 0, true};
    PageState& p = pageOf(state, page);
    FindSettings& find = findOf(state, page);
    const RangeValue r = rangeValue(state, find);
    FindResult result;
    // Compressed pages start their first search at the record holding the start time. Bit-plane
    // pages only check that time for being non-empty and always start at sample 1.
    if (p.compressed) {
        int from = find.FindNextIndex;
        if (first) {
            const std::optional<int> i = startRecord(state, page, find.FindAfterText);
            if (!i)
                return {false, 0, true};
            from = *i;
            find.FindNextIndex = 0;
        }
        result = recordSearch(state, page, from, r);
    } else {
        if (first)
            find.FindNextIndex = 1;
        // An impossible value leaves the default result: no hit, no refusal.
        if (r.possible)
            result = planeSearch(state, page, [&](int w) { return matchWord(p, r, w); });
    }
    // Cursor B is shown bold just while the last search hit.
    find.cursorBBold = result.hit;
    return result;
}

FindResult compareSearch(AnalyzerState& state, int page, bool first)
{
    if (!CheckCompareSearch(state, page))
        return {false, 0, true};
    PageState& p = pageOf(state, page);
    FindSettings& find = findOf(state, page);
    // The bit-plane path returns before cursorBBold is touched, unlike valueSearch.
    if (!p.compressed) {
        if (first)
            find.FindNextIndex = 1;
        return planeSearch(state, page, [&](int w) { return errorWord(p, w); });
    }
    int from = find.FindNextIndex;
    if (first) {
        const std::optional<int> i = startRecord(state, page, find.FindCompareAfterText);
        if (!i)
            return {false, 0, true};
        from = *i;
        find.FindNextIndex = 0;
    }
    return compareRecordSearch(state, page, from);
}

// The last index in [first, from] whose bit in word(w) is set.
template <typename WordFn>
std::optional<int> lastSetBit(int first, int from, WordFn&& word)
{
    if (from < first)
        return std::nullopt;
    // The mirror of firstSetBit, scanning words downwards; 63 - countl_zero is the highest set bit
    // of the word.
    for (int w = from / 64; w >= first / 64; --w) {
        std::uint64_t bits = word(w);
        if (w == from / 64 && from % 64 != 63)
            bits &= (std::uint64_t(1) << (from % 64 + 1)) - 1;
        if (w == first / 64)
            bits &= ~std::uint64_t(0) << (first % 64);
        if (bits != 0)
            return w * 64 + 63 - std::countl_zero(bits);
    }
    return std::nullopt;
}

// Where NEXT resumes after a hit at `sample` found by a search from the cursor: after its run.
void resumeAfterRun(PageState& p, FindSettings& find, const RangeValue& r, std::int64_t sample)
{
    // On compressed pages, the scan resumes at the first record after the hit's that no longer
    // reads the value, counted from 0.
    if (p.compressed) {
        const int count = std::clamp(p.recCount, 0, p.displayList.capacity());
        const auto values = p.displayList.values();
        const std::uint64_t mask = rangeMask(r.width);
        const auto read = [&](int b) { return r.width == 0 ? 0 : (values[std::size_t(b)] >> r.low) & mask; };
        int next = FindRecordAt(p, sample) + 1;
        while (next < count && read(next) == r.value)
            ++next;
        find.FindNextIndex = next;
        return;
    }
    // On bit-plane pages, FindNextIndex is set the way planeSearch sets it, to one past the run's
    // end counted from 1, or count + 1 when the run reaches the last sample.
    const int count = std::clamp(p.dataCount, 0, kMaxSamples);
    const std::optional<int> end =
        firstSetBit(int(sample) + 1, count - 1, [&](int w) { return ~matchWord(p, r, w); });
    find.FindNextIndex = end ? *end + 1 : count + 1;
}

FindResult decodedTextSearch(AnalyzerState& state, int page, bool first)
{
    FindSettings& find = findOf(state, page);
    PageState& p = pageOf(state, page);
    const std::shared_ptr<const AnnotationSet> set = p.annotations; // kept while the view moves
    if (!set || set->empty())
        return {false, 0, !refuse(state, kNoDecodedUnits)};
    if (find.FindDecodedText.isEmpty())
        return {false, 0, !refuse(state, kDecodedTextEmpty)};
    // FindNextIndex indexes the order that AnnotationsInOrder returns, and i + 1 is stored below
    // so that NEXT starts after the unit just shown.
    if (first)
        find.FindNextIndex = 0;
    const std::vector<AnnotationRef> order = AnnotationsInOrder(*set);
    for (std::size_t i = std::size_t(std::max(find.FindNextIndex, 0)); i < order.size(); ++i) {
        const Annotation& unit = set->rows[std::size_t(order[i].row)].at(order[i].unit);
        // A case-insensitive substring match on the unit's text.
        if (unit.text.contains(find.FindDecodedText, Qt::CaseInsensitive)) {
            find.FindNextIndex = std::int32_t(i + 1);
            ShowAnnotation(p, state.pageViews[std::size_t(page)], unit);
            return {true, unit.first, false};
        }
    }
    return {};
}

} // namespace

// Accepts only digits, '.', '-' and '+', with at least one digit, so "" and "1e3" fail. "1.2.3"
// passes here and is refused later by timeNumber.
bool IsTimeNumber(const QString& text)
{
    bool digit = false;
    for (const QChar c : text) {
        if (c >= u'0' && c <= u'9')
            digit = true;
        else if (c != u'.' && c != u'-' && c != u'+')
            return false;
    }
    return digit;
}

// Splits at the first dash: "7-0" gives {7, 0}. No dash, or a side that is empty or no integer,
// gives -1 for that side, so "-1-0" yields {-1, 1}.
std::pair<int, int> ParseChannelRange(const QString& text)
{
    const qsizetype dash = text.indexOf(u'-');
    if (dash < 0)
        return {-1, -1};
    const auto number = [](const QString& part) {
        bool ok = false;
        const int n = part.toInt(&ok);
        return ok && !part.isEmpty() ? n : -1;
    };
    return {number(text.left(dash)), number(text.mid(dash + 1))};
}

bool CheckValueSearch(AnalyzerState& state, int page)
{
    const PageState& p = pageOf(state, page);
    const FindSettings& find = findOf(state, page);
    // Checks in order, and the first failure is logged. A start time that is not a number is
    // refused here only for compressed pages.
    if (!p.hasData)
        return refuse(state, kNoWaveform);
    if (find.FindAfterText.isEmpty())
        return refuse(state, kTimeEmpty);
    if (p.compressed && !IsTimeNumber(find.FindAfterText))
        return refuse(state, kTimeNotNumber);
    const auto [x, y] = ParseChannelRange(find.FindChannelText);
    const int origin = state.settings.channelOrigin;
    const auto onPage = [&](int n) { return n - origin >= 0 && n - origin < p.channelCount; };
    if (x < 0 || y < 0 || !onPage(x) || !onPage(y))
        return refuse(state, kBadRange);
    const QString& value = find.FindValueText;
    if (value.isEmpty())
        return refuse(state, kValueEmpty);
    // A signed 64-bit hexadecimal literal: at most 16 digits, either case.
    const bool hex = value.size() <= 16
                     && std::all_of(value.begin(), value.end(), [](QChar c) { return std::isxdigit(c.unicode()) != 0 && c.unicode() < 128; });
    if (!hex)
        return refuse(state, kValueNotHex);
    // The range allows (x - y) / 4 + 1 digits: "7-0" allows 2, so "1FF" is refused. Leading zeros
    // count, so "00F" on that range is refused too.
    if (value.size() > (x - y) / 4 + 1)
        return refuse(state, QStringLiteral("探す値がCH[") + find.FindChannelText + QStringLiteral("]に比べて長過ぎます。"));
    return true;
}

bool CheckCompareSearch(AnalyzerState& state, int page)
{
    const PageState& p = pageOf(state, page);
    const FindSettings& find = findOf(state, page);
    // Compressed pages need a compare result, while bit-plane pages only need data.
    if (p.compressed ? !p.hasCompareResult : !p.hasData)
        return refuse(state, kNoWaveform);
    if (find.FindCompareAfterText.isEmpty())
        return refuse(state, kTimeEmpty);
    if (p.compressed && !IsTimeNumber(find.FindCompareAfterText))
        return refuse(state, kTimeNotNumber);
    return true;
}

FindResult FindOk(AnalyzerState& state, int page, const FindSettings& dialog)
{
    FindSettings& find = findOf(state, page);
    // Every field is copied whatever the kind, so FindNext and FindValueFromCursor later work from
    // these texts.
    find.FindKind = dialog.FindKind;
    find.FindCursorText = dialog.FindCursorText;
    find.FindTimeText = dialog.FindTimeText;
    find.FindAfterText = dialog.FindAfterText;
    find.FindChannelText = dialog.FindChannelText;
    find.FindValueText = dialog.FindValueText;
    find.FindCompareAfterText = dialog.FindCompareAfterText;
    find.FindDecodedText = dialog.FindDecodedText;
    FindResult result;
    switch (find.FindKind) {
    case SearchKind::Cursor: result = jumpToCursor(state, page, find.FindCursorText); break;
    case SearchKind::Time: result = jumpToTime(state, page); break;
    case SearchKind::Value: result = valueSearch(state, page, true); break;
    case SearchKind::CompareError: result = compareSearch(state, page, true); break;
    case SearchKind::DecodedText: result = decodedTextSearch(state, page, true); break;
    case SearchKind::None: break;
    }
    // A redraw is requested whether the search hit, missed or was refused.
    state.frontEnd().requestRedraw(page);
    return result;
}

FindResult FindNext(AnalyzerState& state, int page)
{
    FindSettings& find = findOf(state, page);
    FindResult result;
    switch (find.FindKind) {
    case SearchKind::Cursor: result = jumpToCursor(state, page, find.FindNextCursor); break;
    case SearchKind::Value: result = valueSearch(state, page, false); break;
    case SearchKind::CompareError: result = compareSearch(state, page, false); break;
    case SearchKind::DecodedText: result = decodedTextSearch(state, page, false); break;
    // A time jump has no NEXT; it and None only request the redraw.
    case SearchKind::Time:
    case SearchKind::None: break;
    }
    state.frontEnd().requestRedraw(page);
    return result;
}

} // namespace seiran

namespace seiran {

// Returns the sample where a run of `value` on channels low .. low + width - 1 starts, strictly
// after `from` going forward or strictly before it going backward. An impossible value or a range
// past kMaxChannels gives nothing.
std::optional<std::int64_t> FindValueRunStart(const PageState& page, int low, int width, std::uint64_t value,
                                              std::int64_t from, SearchDirection direction)
{
    RangeValue r;
    r.low = low;
    r.width = std::clamp(width, 0, 64);
    r.value = value;
    r.possible = r.width >= 64 || (value >> r.width) == 0;
    if (!r.possible || low < 0 || low + r.width > kMaxChannels)
        return std::nullopt;
    const bool forward = direction == SearchDirection::Forward;
    if (page.compressed) {
        const int count = std::clamp(page.recCount, 0, page.displayList.capacity());
        const auto values = page.displayList.values();
        if (values.empty() || count == 0)
            return std::nullopt;
        const std::uint64_t mask = rangeMask(r.width);
        const auto match = [&](int b) { return (r.width == 0 ? 0 : (values[std::size_t(b)] >> low) & mask) == value; };
        // A record starts a run when it matches and the record before it does not; record 0 starts
        // one whenever it matches.
        const auto starts = [&](int b) { return match(b) && (b == 0 || !match(b - 1)); };
        const int at = FindRecordAt(page, from);
        // The record holding `from` counts when it starts after `from` (a place before the
        // first sample) or, backwards, before it.
        if (forward) {
            for (int b = std::max(at, 0); b < count; ++b)
                if (page.displayList.start(b) > from && starts(b))
                    return page.displayList.start(b);
        } else {
            for (int b = std::min(at, count - 1); b >= 0; --b)
                if (page.displayList.start(b) < from && starts(b))
                    return page.displayList.start(b);
        }
        return std::nullopt;
    }
    const int count = std::clamp(page.dataCount, 0, kMaxSamples);
    // Bit b of a word set where a run of the value starts at that sample: a match whose previous
    // sample (the neighbour word's last bit for b = 0) is none.
    const auto startWord = [&](int w) {
        const std::uint64_t m = matchWord(page, r, w);
        const std::uint64_t before = w > 0 ? matchWord(page, r, w - 1) >> 63 : 0;
        // With m = 0b0110 and before 0, m << 1 is 0b1100, so only bit 1 survives: a run starts at
        // sample 1. At word 0, before is 0, so a match at sample 0 counts as a start.
        return m & ~((m << 1) | before);
    };
    // Forward starts at from + 1 and backward at from - 1, capped at the last sample. A backward
    // search from sample 0 or earlier gives an empty range and no hit.
    const std::optional<int> hit = forward ? firstSetBit(int(std::max<std::int64_t>(from + 1, 0)), count - 1, startWord)
                                           : lastSetBit(0, int(std::min<std::int64_t>(from - 1, count - 1)), startWord);
    if (!hit)
        return std::nullopt;
    return *hit;
}

FindResult FindValueFromCursor(AnalyzerState& state, int page, SearchDirection direction)
{
    FindSettings& find = state.find[std::size_t(page)];
    // Searches only when the stored kind is a value search, with the stored dialog texts and
    // cursor B as the starting point.
    if (find.FindKind != SearchKind::Value)
        return {};
    if (!CheckValueSearch(state, page))
        return {false, 0, true};
    PageState& p = state.pages[std::size_t(page)];
    const RangeValue r = rangeValue(state, find);
    const std::optional<std::int64_t> hit = FindValueRunStart(p, r.low, r.width, r.value, p.cursorB, direction);
    find.cursorBBold = bool(hit);
    // The redraw is requested before the miss returns, so a cleared bold cursor B is shown too.
    state.frontEnd().requestRedraw(page);
    if (!hit)
        return {};
    p.cursorB = std::int32_t(*hit);
    GoToSample(p, state.pageViews[std::size_t(page)], p.compressed ? *hit : *hit + 1);
    // Leaves FindNextIndex past this run, so a following FindNext continues from here rather than
    // from the last dialog search.
    resumeAfterRun(p, find, r, *hit);
    return {true, *hit, false};
}

} // namespace seiran
