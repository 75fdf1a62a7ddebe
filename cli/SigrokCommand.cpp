/*
 * Runs sigrok protocol decoders on a page, then prints and exports the decoded units.
 * DecodeWithSigrok parses each --sigrok stack and checks that every decoder in it is known. It
 * decodes the page with a progress callback, merges the result into the page's annotations and
 * prints each new unit through UnitLine. AnnotationOutputs then uses the page's annotations for
 * the decoded-text search and the CSV export. Status 2 marks a usage or setting error; 1 marks any
 * other failure.
 */
#include "SigrokCommand.h"

#include "annotation/AnnotationCsv.h"
#include "core/AnalyzerState.h"
#include "find/Find.h"
#include "sigrok/SigrokDecoders.h"
#include "view/PageLists.h"
#include "view/PageTime.h"
#include "view/TimeText.h"

#include <cstdio>

namespace seiran::cli {

namespace {

// Decodes of fewer samples finish before a progress line would help.
constexpr std::int64_t kProgressFrom = 2'000'000;

} // namespace

int ListSigrokDecoders()
{
    QString error;
    // The decoders must be loaded before InstalledDecoders can list them.
    if (!sigrok::LoadDecoders(&error)) {
        std::fprintf(stderr, "seiran-cli: %s\n", error.toUtf8().constData());
        return 1;
    }
    for (const sigrok::DecoderInfo& d : sigrok::InstalledDecoders())
        std::printf("%-16s %s\n", d.id.toUtf8().constData(), d.longname.toUtf8().constData());
    return 0;
}

int DecodeWithSigrok(AnalyzerState& state, int page, const QStringList& stackTexts)
{
    std::vector<sigrok::Stack> stacks;
    for (const QString& text : stackTexts) {
        QString error;
        const auto stack = sigrok::ParseStack(text, &error);
        if (!stack) {
            std::fprintf(stderr, "seiran-cli: --sigrok %s\n", error.toUtf8().constData());
            return 2;
        }
        for (const sigrok::StackEntry& e : *stack) {
            // When a decoder is not found, the decoders are loaded so that the message can list
            // the installed ids.
            if (!sigrok::FindDecoder(e.decoder)) {
                QString why;
                if (!sigrok::LoadDecoders(&why)) {
                    std::fprintf(stderr, "seiran-cli: %s\n", why.toUtf8().constData());
                    return 1;
                }
                QStringList ids;
                for (const sigrok::DecoderInfo& d : sigrok::InstalledDecoders())
                    ids << d.id;
                std::fprintf(stderr, "seiran-cli: no sigrok decoder '%s'; installed: %s\n",
                             e.decoder.toUtf8().constData(), ids.join(QLatin1Char(' ')).toUtf8().constData());
                return 2;
            }
        }
        stacks.push_back(*stack);
    }
    PageState& p = state.pages[std::size_t(page)];
    const double intervalNs = IntervalNanoseconds(state.pageClockPeriod(page), p.intervalIndex);
    // A line is printed when the tens digit of the percent changes. Since -1/10 is 0 in C++, the
    // first line comes at 10%, then 20%, and so on.
    int shown = -1;
    const auto progress = [&](std::int64_t done, std::int64_t all) {
        // Smaller decodes print nothing. Returning true lets the decode go on.
        if (all < kProgressFrom)
            return true;
        // The max keeps the division defined even when `all` is 0.
        const int percent = int(done * 100 / std::max<std::int64_t>(all, 1));
        if (percent / 10 != shown / 10) {
            shown = percent;
            std::fprintf(stderr, "seiran-cli: sigrok decode %d%% (%lld of %lld samples)\n", percent,
                         static_cast<long long>(done), static_cast<long long>(all));
        }
        return true;
    };
    const sigrok::DecodeOutcome outcome = sigrok::DecodePage(p, intervalNs, stacks, progress);
    if (!outcome.ok) {
        // Errors are sorted by their text. An unknown decoder, a channel problem or a bad number
        // is a setting error (2); any other error is 1.
        const bool setting = outcome.error.startsWith(QLatin1String("no sigrok decoder"))
                             || outcome.error.contains(QLatin1String("no channel"))
                             || outcome.error.contains(QLatin1String("needs its channel"))
                             || outcome.error.contains(QLatin1String("takes a number"));
        std::fprintf(stderr, "seiran-cli: sigrok: %s\n", outcome.error.toUtf8().constData());
        return setting ? 2 : 1;
    }
    const AnnotationSet& set = *outcome.annotations;
    // Only the new set is printed, so units already on the page are not printed again.
    p.annotations = MergeAnnotations(p.annotations, outcome.annotations, false);
    for (const AnnotationRef& ref : AnnotationsInOrder(set))
        std::printf("%s\n", UnitLine(state, page, set, ref).toUtf8().constData());
    std::fflush(stdout);
    return 0;
}

QString UnitLine(const AnalyzerState& state, int page, const AnnotationSet& set, const AnnotationRef& ref)
{
    const PageState& p = state.pages[std::size_t(page)];
    const QString intervalText = state.intervalText(page);
    const AnnotationRow& row = set.rows[std::size_t(ref.row)];
    const Annotation& a = row.at(ref.unit);
    // One line per unit: the time of its first sample in the page's interval unit, then the
    // decoder, the class and the text, for example "1.5us uart data: 41".
    return QStringLiteral("%1 %2 %3: %4")
        .arg(FormatTimeText(intervalText, SampleTime(p, a.first, ParseTimeText(intervalText))), row.decoder,
             row.className(a.kind), a.text);
}

int AnnotationOutputs(AnalyzerState& state, int page, const QString& csvFile, const QString& findText)
{
    const std::shared_ptr<const AnnotationSet> set = state.pages[std::size_t(page)].annotations;
    if (!findText.isEmpty()) {
        FindSettings dialog;
        dialog.FindKind = SearchKind::DecodedText;
        dialog.FindDecodedText = findText;
        // When the search is refused, the status is 1 and nothing is printed here.
        const FindResult r = FindOk(state, page, dialog);
        if (r.refused)
            return 1;
        if (!r.hit) {
            std::printf("not found\n");
            std::fflush(stdout);
            return 1;
        }
        // The search resumes after the unit it found.
        const std::vector<AnnotationRef> order = AnnotationsInOrder(*set);
        // FindNextIndex stands one past the found unit in this order, so subtracting 1 gives the
        // hit.
        const AnnotationRef hit = order[std::size_t(state.find[std::size_t(page)].FindNextIndex - 1)];
        std::printf("found=%s\n", UnitLine(state, page, *set, hit).toUtf8().constData());
        std::fflush(stdout);
    }
    if (!csvFile.isEmpty()) {
        // A page with no decode has no set, and --csv then fails.
        if (!set) {
            std::fprintf(stderr, "seiran-cli: --csv: the page has no decoded units\n");
            return 1;
        }
        QString error;
        if (!WriteAnnotationCsv(state.pages[std::size_t(page)], *set, csvFile, &error)) {
            std::fprintf(stderr, "seiran-cli: cannot write %s: %s\n", csvFile.toUtf8().constData(),
                         error.toUtf8().constData());
            return 1;
        }
    }
    return 0;
}

} // namespace seiran::cli
