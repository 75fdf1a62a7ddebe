/*
 * Turns --find, --next and --previous into a FindRequest and runs it on a page. findRequest splits
 * KIND=ARGS at the first '=', fills in the find dialog's settings, and exits with status 2 on any
 * text it cannot accept. runFind supplies a start time when none was given and calls FindOk. It
 * then steps forward with FindNext nextCount times, and after that backward with
 * FindValueFromCursor previousCount times. Each result is printed, and the run stops with status 1
 * as soon as a step is refused.
 */
#include "FindOption.h"

#include "CliOptions.h"
#include "core/AnalyzerState.h"
#include "find/Find.h"
#include "view/PageTime.h"
#include "view/TimeText.h"

#include <QCommandLineParser>

#include <cstdio>
#include <cstdlib>

namespace seiran::cli {

namespace {

// Exit statuses: kUsage for bad option text, which makes the process exit, and kFailed when a
// search step is refused.
constexpr int kUsage = 2;
constexpr int kFailed = 1;

const char* const kForms = "cursor=A|B|C|D, time=T, value=X-Y,HEX[,AFTER] or compare[=AFTER] "
                           "(times in the unit of the page's measurement time)";

// Marked noreturn, so the parsing branches that call it need no return of their own.
[[noreturn]] void badFind(const QString& text)
{
    std::fprintf(stderr, "seiran-cli: bad --find '%s': %s\n", text.toUtf8().constData(), kForms);
    std::exit(kUsage);
}

// The start time of a search that was given none: before the first sample, which the search
// takes as the first sample (bit-plane pages ignore it and show "最初").
QString startOfCapture(const PageState& page)
{
    if (!page.compressed)
        return QStringLiteral("最初");
    const double whole = ParseTimeText(page.measureTimeText);
    const double total = page.sampleCount > 0 ? page.sampleCount : 1;
    // The time before the first sample, relative to the trigger: with 1000 samples, the trigger at
    // sample 500 and a whole span of 10, this gives −5 − 1 = "-6.000". A total of 1 stands in for
    // an empty page so the division never divides by zero.
    return QString::number(-double(page.recTriggerSample) / total * whole - 1.0, 'f', 3);
}

void printHit(const AnalyzerState& state, int page, const char* what, const FindResult& r)
{
    if (!r.hit) {
        std::printf("%s not found\n", what);
        return;
    }
    const PageState& p = state.pages[std::size_t(page)];
    // Times print in the unit of the page's sample interval text.
    const QString interval = state.intervalText(page);
    const QString time = FormatTimeText(interval, SampleTime(p, r.sample, ParseTimeText(interval)));
    std::printf("%s sample=%lld time=%s\n", what, static_cast<long long>(r.sample), time.toUtf8().constData());
}

} // namespace

void addFindOptions(QCommandLineParser& parser)
{
    parser.addOption({QStringLiteral("find"),
                      QStringLiteral("capture, open: find on the page: ") + QString::fromUtf8(kForms) + QStringLiteral("."),
                      QStringLiteral("KIND=ARGS")});
    parser.addOption({QStringLiteral("next"), QStringLiteral("With --find: press NEXT this many times after it."),
                      QStringLiteral("N")});
    parser.addOption({QStringLiteral("previous"),
                      QStringLiteral("With --find value=...: then step back from cursor B to the previous run of the value this many times."),
                      QStringLiteral("N")});
}

std::optional<FindRequest> findRequest(const QCommandLineParser& parser)
{
    if (!parser.isSet(QStringLiteral("find"))) {
        // --next or --previous without --find is a usage error, not something ignored.
        if (parser.isSet(QStringLiteral("next")) || parser.isSet(QStringLiteral("previous"))) {
            std::fprintf(stderr, "seiran-cli: --next and --previous need --find\n");
            std::exit(kUsage);
        }
        return std::nullopt;
    }
    const QString text = parser.value(QStringLiteral("find"));
    // Only the first '=' splits, so the arguments may contain '='; with no '=' the arguments are
    // empty.
    const qsizetype eq = text.indexOf(u'=');
    const QString kind = eq < 0 ? text : text.left(eq);
    const QString args = eq < 0 ? QString() : text.mid(eq + 1);
    FindRequest request;
    FindSettings& d = request.dialog;
    if (kind == QLatin1String("cursor") && QStringList({"A", "B", "C", "D"}).contains(args)) {
        d.FindKind = SearchKind::Cursor;
        d.FindCursorText = args;
    } else if (kind == QLatin1String("time") && !args.isEmpty()) {
        d.FindKind = SearchKind::Time;
        d.FindTimeText = args;
    } else if (kind == QLatin1String("value")) {
        const QStringList parts = args.split(u',');
        // "value=0-7,3F" searches from the start, and "value=0-7,3F,2.5" searches after time 2.5.
        if (parts.size() < 2 || parts.size() > 3)
            badFind(text);
        d.FindKind = SearchKind::Value;
        d.FindChannelText = parts[0];
        d.FindValueText = parts[1];
        request.fromStart = parts.size() == 2;
        if (!request.fromStart)
            d.FindAfterText = parts[2];
    } else if (kind == QLatin1String("compare")) {
        d.FindKind = SearchKind::CompareError;
        // A bare "compare" searches from the start; "compare=" with nothing after it keeps an
        // empty start text.
        request.fromStart = eq < 0;
        d.FindCompareAfterText = args;
    } else {
        badFind(text);
    }
    if (parser.isSet(QStringLiteral("next"))) {
        const std::optional<int> n = parseBoundedInt(parser.value(QStringLiteral("next")), 0, 10000000);
        if (!n) {
            std::fprintf(stderr, "seiran-cli: --next takes a whole number from 0 to 10000000\n");
            std::exit(kUsage);
        }
        request.nextCount = *n;
    }
    if (parser.isSet(QStringLiteral("previous"))) {
        const std::optional<int> n = parseBoundedInt(parser.value(QStringLiteral("previous")), 0, 10000000);
        // --previous is refused for every kind except value, because it steps back to earlier runs
        // of a value.
        if (!n || d.FindKind != SearchKind::Value) {
            std::fprintf(stderr, "seiran-cli: --previous takes a whole number from 0 to 10000000, with --find value=...\n");
            std::exit(kUsage);
        }
        request.previousCount = *n;
    }
    return request;
}

int runFind(AnalyzerState& state, int page, const FindRequest& request)
{
    FindSettings dialog = request.dialog;
    if (request.fromStart) {
        const QString start = startOfCapture(state.pages[std::size_t(page)]);
        // Only the start field of the chosen kind is replaced, and the other kind's field is kept
        // as it was.
        dialog.FindAfterText = dialog.FindKind == SearchKind::Value ? start : dialog.FindAfterText;
        dialog.FindCompareAfterText = dialog.FindKind == SearchKind::CompareError ? start : dialog.FindCompareAfterText;
    }
    FindResult r = FindOk(state, page, dialog);
    if (r.refused)
        return kFailed;
    printHit(state, page, "find", r);
    // Each forward step continues from the last hit; a refused step ends the run without printing
    // anything for it.
    for (int i = 0; i < request.nextCount; ++i) {
        r = FindNext(state, page);
        if (r.refused)
            return kFailed;
        printHit(state, page, "next", r);
    }
    for (int i = 0; i < request.previousCount; ++i) {
        // The backward steps start from cursor B, after all the forward steps have run.
        r = FindValueFromCursor(state, page, SearchDirection::Backward);
        if (r.refused)
            return kFailed;
        printHit(state, page, "previous", r);
    }
    return 0;
}

} // namespace seiran::cli
