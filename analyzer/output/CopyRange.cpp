#include "output/CopyRange.h"

#include "RoundToInt.h"
#include "find/Find.h"
#include "render/WaveMapping.h"
#include "view/TimeText.h"

#include <algorithm>
#include <cmath>

namespace seiran {

namespace {

const QString kEmptyTime = QStringLiteral("時間指定欄が空白です。");
const QString kTimeNotNumber = QStringLiteral("時間指定欄には数字(半角)を入れてください。");
const QString kTooSmall = QStringLiteral("指定の時間が小さ過ぎます。");
const QString kTooLarge = QStringLiteral("指定の時間が大き過ぎます。");
const QString kNotAfter = QStringLiteral("右の欄の時間を左より大きくしてください。");
const QString kTooNarrow = QStringLiteral("時間範囲が狭すぎます。");

// A text that passed IsTimeNumber and still is no number ("1.2.3") is a conversion error, in the
// words of the program's other conversion errors.
QString conversionError(const QString& text)
{
    return QStringLiteral("'%1' は有効な浮動小数点数値ではありません。").arg(text);
}

// The two typed times, checked: empty, characters, conversion.
struct TypedTimes {
    double t1 = 0;
    double t2 = 0;
    QString error;
    bool conversion = false;
};

// The from field is checked before the to field at each stage, so when both are bad only the from
// field's message is returned.
TypedTimes readTimes(const CopySettings& settings)
{
    TypedTimes t;
    if (settings.copyFromText.isEmpty() || settings.copyToText.isEmpty()) {
        t.error = kEmptyTime;
        return t;
    }
    if (!IsTimeNumber(settings.copyFromText) || !IsTimeNumber(settings.copyToText)) {
        t.error = kTimeNotNumber;
        return t;
    }
    bool ok1 = false;
    bool ok2 = false;
    t.t1 = settings.copyFromText.toDouble(&ok1);
    t.t2 = settings.copyToText.toDouble(&ok2);
    if (!ok1)
        t.error = conversionError(settings.copyFromText);
    else if (!ok2)
        t.error = conversionError(settings.copyToText);
    // Only the conversion path can have set the error by this point, because the earlier checks
    // return directly.
    t.conversion = !t.error.isEmpty();
    return t;
}

// 0 nS, 1 μS/uS, 2 mS, 3 seconds: the first unit the text contains.
int unitRank(const QString& text)
{
    // The checks go in rank order rather than text order, so a text holding both "mS" and "nS"
    // ranks 0; a text with none of the units, such as "5S" or an empty one, ranks 3.
    if (text.contains(QStringLiteral("nS")))
        return 0;
    if (text.contains(QStringLiteral("μS")) || text.contains(QStringLiteral("uS")))
        return 1;
    if (text.contains(QStringLiteral("mS")))
        return 2;
    return 3;
}

// Gives sample indices from 0: the whole record when all data is shown, else the window's first
// sample and the first sample past its right edge.
CopyRange compressedScreen(const PageState& page, const PageView& view)
{
    CopyRange r;
    const std::int64_t last = std::int64_t(page.sampleCount) - 1;
    const int c = page.zoomCode;
    if (c == kWholeDataZoomCode) {
        r.from = 0;
        r.to = std::int32_t(last);
    } else {
        const std::int64_t step = zoomStep(page);
        // A scroll position of 1 or less means the window starts at sample 0.
        const std::int64_t scrolled = std::int64_t(std::max(page.scrollPosition, 0) - 1) * step;
        std::int64_t from = 0;
        if (page.scrollPosition > 1)
            from = c < 256 ? scrolled * (256 / std::max(c, 1)) : scrolled / (c / 256);
        const int v = ViewWidth(view);
        std::int64_t start = from;
        if (c < 256)
            start = std::min<std::int64_t>(from + (std::int64_t(256 / std::max(c, 1)) * v * 9) / 10, last);
        // x grows with s, so the first s right of the window is found by halving.
        std::int64_t lo = std::max<std::int64_t>(start, 0);
        std::int64_t hi = last + 1;
        while (lo < hi) {
            const std::int64_t mid = lo + (hi - lo) / 2;
            if (SamplePixel(page, mid) - scrolled > v)
                hi = mid;
            else
                lo = mid + 1;
        }
        r.from = std::int32_t(from);
        // lo is last + 1 when no sample lies right of the window, so the range ends at the last
        // sample.
        r.to = std::int32_t(lo <= last ? lo : last);
    }
    // The two ends must be at least 3 samples apart: 10 to 12 is refused as too narrow.
    if (std::int64_t(r.to) - r.from < 3)
        r.error = kTooNarrow;
    return r;
}

// Maps the typed times to sample indices as fractions of the measurement time around the trigger
// sample.
CopyRange compressedTime(const PageState& page, const CopySettings& settings, const QString& timeText)
{
    CopyRange r;
    const TypedTimes t = readTimes(settings);
    if (!t.error.isEmpty()) {
        r.error = t.error;
        r.conversionError = t.conversion;
        return r;
    }
    const double m = ParseTimeText(timeText);
    const double total = page.sampleCount;
    // With a time text of 10, 1000 samples and the trigger at 500, typed times -2 and 3 give 300
    // and 800. A time of 0 puts both ends on the trigger sample, which the order check then
    // refuses.
    const double fromReal = page.recTriggerSample + (m != 0 ? t.t1 / m * total : 0);
    const double toReal = page.recTriggerSample + (m != 0 ? t.t2 / m * total : 0);
    r.from = RoundToInt(fromReal);
    r.to = RoundToInt(toReal);
    // Checks run below zero, past the last index, order, width; from and to keep their values even
    // when refused.
    if (r.from < 0 || r.to < 0)
        r.error = kTooSmall;
    else if (r.from > page.sampleCount - 1 || r.to > page.sampleCount - 1)
        r.error = kTooLarge;
    else if (r.from >= r.to)
        r.error = kNotAfter;
    else if (r.to - r.from < 3)
        r.error = kTooNarrow;
    return r;
}

// Gives sample numbers from 1; unlike the compressed case there is no minimum width here.
CopyRange planeScreen(const PageState& page, PageView& view)
{
    CopyRange r;
    if (page.zoomFactor == kWholeDataZoomFactor) {
        r.from = 1;
        r.to = page.dataCount;
        return r;
    }
    const PlaneMapping map(page, view);
    const int v = ViewWidth(view);
    int from = 1;
    // Skips samples drawn left of the box; if all are, from stops at dataCount.
    while (from < page.dataCount && map.xOf(from) < 0)
        ++from;
    const double z = page.zoomFactor > 0 ? page.zoomFactor : 1.0;
    // Caps the scan at the samples a window of v pixels holds at zoom z, plus 10: v 800 and z 2
    // give from + 410, never past dataCount. A zoom of 0 or less counts as 1.
    const std::int64_t bound = std::min<std::int64_t>(page.dataCount, std::int64_t(RoundToInt(v / z)) + from + 10);
    std::int64_t to = bound;
    // to becomes the first sample drawn right of the box, or the bound when none is.
    for (std::int64_t n = from; n <= bound; ++n) {
        if (map.xOf(n) > v) {
            to = n;
            break;
        }
    }
    r.from = from;
    r.to = std::int32_t(to);
    return r;
}

CopyRange planeTime(const PageState& page, bool generator, const CopySettings& settings, const QString& intervalText,
                    const QString& timeText)
{
    CopyRange r;
    const TypedTimes t = readTimes(settings);
    if (!t.error.isEmpty()) {
        r.error = t.error;
        r.conversionError = t.conversion;
        return r;
    }
    const double i = ParseTimeText(intervalText);
    // Each unit rank is a factor of 1000. Typed times in μS (rank 1) against an interval in nS
    // (rank 0) give f = 1000.
    const double f = std::pow(1000.0, unitRank(timeText) - unitRank(intervalText));
    const double a = i != 0 ? t.t1 * f / i : 0;
    const double b = i != 0 ? t.t2 * f / i : 0;
    const std::int32_t shift = generator ? 0 : page.triggerPosition;
    // With an interval reading 10 and f 1000, times 0 and 10 give samples 1 + shift and 1000 +
    // shift. Analyzer pages add triggerPosition, generator cells count from 1. An interval of 0
    // leaves to below from, so the range is refused.
    r.from = RoundToInt(a) + 1 + shift;
    r.to = RoundToInt(b) + shift;
    // The whole depth, as the dialog's latest time (interval × depth) shows it; on a generator
    // page also the cells past the played ones, which the page holds and draws.
    const std::int32_t count = page.dataCount;
    if (r.from <= 0 || r.to <= 0)
        r.error = kTooSmall;
    else if (r.from > count || r.to > count)
        r.error = kTooLarge;
    else if (r.from >= r.to)
        r.error = kNotAfter;
    return r;
}

// One size field: empty, characters, conversion, range.
QString checkSize(const QString& text, double min, double max, const QString& name, double& value, bool& conversion)
{
    if (text.isEmpty())
        return name + QStringLiteral("が空白です。");
    if (!IsTimeNumber(text))
        return name + QStringLiteral("には数字(半角)を入れてください。");
    bool ok = false;
    // value is written even when the range check then refuses it, and conversion is set on every
    // call that gets this far.
    value = text.toDouble(&ok);
    conversion = !ok;
    if (!ok)
        return conversionError(text);
    // The fields are single-precision reals; 0.1 read that way is slightly above 0.1.
    const float single = float(value);
    // Both sides are rounded to float, so a typed "0.1" equals the rounded minimum and is
    // accepted.
    if (single < float(min) || single > float(max))
        return name + QStringLiteral("の範囲を超えています。");
    return {};
}

} // namespace

QString CopyTimeUnit(const QString& timeText)
{
    // The names are read as UTF-8 so the "μ" compares as the same character a QString holds; "nS"
    // is tried before the others, whatever their order in the text.
    for (const char* unit : {"nS", "μS", "uS", "mS"}) {
        const QString u = QString::fromUtf8(unit);
        if (timeText.contains(u))
            return u;
    }
    return QStringLiteral("S");
}

CopyRange ComputeCopyRange(const PageState& page, const PageView& view, CopyPageKind kind, const CopySettings& settings,
                           const QString& intervalText, const QString& timeText)
{
    // The screen range needs copyRange exactly 1; any other value takes the typed times.
    const bool screen = settings.copyRange == 1 && kind != CopyPageKind::Generator;
    if (kind == CopyPageKind::Compressed)
        return screen ? compressedScreen(page, view) : compressedTime(page, settings, timeText);
    if (screen) {
        PageView scratch; // PlaneMapping may build a whole-view cache; the page's own view stays as drawn
        // Only the box size is copied into the scratch view; everything else in it starts from its
        // defaults.
        scratch.waveBoxWidth = view.waveBoxWidth;
        scratch.waveBoxHeight = view.waveBoxHeight;
        return planeScreen(page, scratch);
    }
    return planeTime(page, kind == CopyPageKind::Generator, settings, intervalText, timeText);
}

CopySizes CheckCopySizes(const CopySettings& settings)
{
    CopySizes s;
    // s.conversionError is shared by the three checks. A later one runs only after an earlier one
    // passed, and a pass leaves it false. The flag therefore belongs to the field that failed, and
    // fields after it stay 0.
    s.error = checkSize(settings.copyPenWidthText, 0.1, 1, QStringLiteral("線幅"), s.penWidth, s.conversionError);
    if (s.error.isEmpty())
        s.error = checkSize(settings.copyRowSpacingText, 5, 10, QStringLiteral("行間隔"), s.rowSpacing, s.conversionError);
    if (s.error.isEmpty())
        s.error = checkSize(settings.copyTextHeightText, 3, 5, QStringLiteral("文字高さ"), s.textHeight, s.conversionError);
    return s;
}

} // namespace seiran
