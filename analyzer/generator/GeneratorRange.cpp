#include "generator/GeneratorRange.h"

#include "RoundToInt.h"
#include "core/AnalyzerState.h"
#include "protocol/NumberText.h"
#include "view/TimeText.h"

namespace seiran {

namespace {

const QString kNotANumber = QStringLiteral("発生範囲欄には数字(半角)を入れてください。");
const QString kStartTooLarge = QStringLiteral("発生開始時間が大き過ぎます。");
const QString kStartNegative = QStringLiteral("発生開始時間はゼロ以上にしてください。");
const QString kStartNotBeforeEnd = QStringLiteral("発生開始時間は、発生終了時間より2単位以上小さくしてください。");
const QString kEndTooLarge = QStringLiteral("発生終了時間が大き過ぎます。");
const QString kEndNotAfterStart = QStringLiteral("発生終了時間は、発生開始時間より2単位以上大きくしてください。");

// The field's value, or nothing (after the message) when it is no number. A text made only of
// the accepted characters may still be none ("1-2", "."): it gets the same message.
bool readNumber(AnalyzerState& state, const QString& text, double* value)
{
    bool ok = IsRangeNumberText(text);
    if (ok)
        *value = ParseTimeText(text, &ok);
    if (!ok)
        state.log.AddMessage(kNotANumber);
    return ok;
}

// The length of one cell in the unit of the generation time.
double cellTime(const PageState& p)
{
    return p.dataCount > 0 ? ParseTimeText(p.GenTimeText) / p.dataCount : 0.0;
}

void setError(PageState& p, bool* red)
{
    p.GenRangeError = true;
    *red = true;
}

} // namespace

bool IsRangeNumberText(const QString& text) { return IsNumberText(text); }

void GenStartTimeExit(AnalyzerState& state, int page, const QString& text)
{
    PageState& p = state.pages[std::size_t(page)];
    ControlState& c = state.controls;
    p.GenStartText = text;
    double start = 0;
    if (!readNumber(state, text, &start)) {
        // No start cell at all until the field holds a number: leaving the end field must not
        // find the old start valid and play from it.
        p.GenStartCell = -1;
        setError(p, &c.genStartFieldRed);
        return;
    }
    const int s = RoundToInt(static_cast<float>(start / cellTime(p)));
    p.GenStartCell = s;
    const QString* message = nullptr;
    if (s > p.dataCount - 2)
        message = &kStartTooLarge;
    else if (s < 0)
        message = &kStartNegative;
    else if (p.GenEndCell < s + 1)
        message = &kStartNotBeforeEnd;
    if (message) {
        state.log.AddMessage(*message);
        setError(p, &c.genStartFieldRed);
        return;
    }
    c.genStartFieldRed = false;
    // The end cell stored by a rejected end stays an error until the end field is put right: a
    // range the instrument cannot play is never sent.
    const bool endValid = p.GenEndCell >= 1 && p.GenEndCell <= p.dataCount - 1 && p.GenEndCell >= s + 1;
    p.GenRangeError = !endValid;
    if (endValid)
        c.genEndFieldRed = false;
}

void GenEndTimeExit(AnalyzerState& state, int page, const QString& text)
{
    PageState& p = state.pages[std::size_t(page)];
    ControlState& c = state.controls;
    p.GenEndText = text;
    double end = 0;
    if (!readNumber(state, text, &end)) {
        p.GenEndCell = -1; // as for the start: no end cell until the field holds a number
        setError(p, &c.genEndFieldRed);
        return;
    }
    const int e = RoundToInt(end / cellTime(p)) - 1;
    p.GenEndCell = e;
    QString message;
    if (e > p.dataCount - 1) {
        message = kEndTooLarge;
    } else if (e < 1) {
        const QString interval = state.intervalText(page);
        message = QStringLiteral("発生終了時間は、") + FormatTimeText(interval, 2 * ParseTimeText(interval))
            + QStringLiteral("以上にしてください。");
    } else if (e < p.GenStartCell + 1) {
        message = kEndNotAfterStart;
    }
    if (!message.isEmpty()) {
        state.log.AddMessage(message);
        setError(p, &c.genEndFieldRed);
        return;
    }
    c.genEndFieldRed = false;
    const bool startValid = p.GenStartCell >= 0 && p.GenStartCell <= p.dataCount - 2 && p.GenStartCell + 1 <= e;
    p.GenRangeError = !startValid;
    if (startValid)
        c.genStartFieldRed = false;
}

} // namespace seiran
