/*
 * Turns an annotation set into CSV text and writes that text to a file. AnnotationsInOrder
 * flattens the units of every row into references sorted by first sample. AnnotationCsv walks
 * those references and writes one line for each, with times from AnnotationSeconds.
 * WriteAnnotationCsv writes the result through QSaveFile.
 */
#include "annotation/AnnotationCsv.h"

#include "render/Navigation.h"

#include <QSaveFile>

#include <algorithm>

namespace seiran {

namespace {

QByteArray field(const QString& text)
{
    QByteArray bytes = text.toUtf8();
    // A field is quoted only when it holds a comma, a quote or a line break; its inner quotes are
    // doubled, so a"b becomes "a""b".
    if (bytes.contains(',') || bytes.contains('"') || bytes.contains('\n') || bytes.contains('\r')) {
        bytes.replace("\"", "\"\"");
        bytes = '"' + bytes + '"';
    }
    return bytes;
}

// Twelve significant digits in the shortest form, so 0.5 stays 0.5 and very small or very large
// times switch to exponent form.
QByteArray number(double seconds) { return QByteArray::number(seconds, 'g', 12); }

} // namespace

std::vector<AnnotationRef> AnnotationsInOrder(const AnnotationSet& set)
{
    std::vector<AnnotationRef> out;
    for (std::size_t r = 0; r < set.rows.size(); ++r)
        for (std::size_t i = 0; i < set.rows[r].size(); ++i)
            out.push_back({int(r), i});
    // stable_sort keeps the row-major order of collection among units with the same first sample,
    // so ties come out by row and then by unit index.
    std::stable_sort(out.begin(), out.end(), [&](const AnnotationRef& a, const AnnotationRef& b) {
        return set.rows[std::size_t(a.row)].at(a.unit).first < set.rows[std::size_t(b.row)].at(b.unit).first;
    });
    return out;
}

double AnnotationSeconds(const PageState& page, const AnnotationSet& set, std::int64_t sample)
{
    // Example: trigger at sample 1000 and an interval of 10 ns; sample 1500 gives 500 × 10 × 1e-9
    // = 5e-6 s. Samples before the trigger give negative times.
    return double(sample - TriggerSample(page)) * set.intervalNs * 1e-9;
}

QByteArray AnnotationCsv(const PageState& page, const AnnotationSet& set)
{
    QByteArray out = "start,end,decoder,class,text\r\n";
    for (const AnnotationRef& ref : AnnotationsInOrder(set)) {
        const AnnotationRow& row = set.rows[std::size_t(ref.row)];
        const Annotation& a = row.at(ref.unit);
        // The end is the left edge of the sample after `last`, so a one-sample unit is exactly one
        // interval long.
        out += number(AnnotationSeconds(page, set, a.first)) + ',' + number(AnnotationSeconds(page, set, a.last + 1))
               + ',' + field(row.decoder) + ',' + field(row.className(a.kind)) + ',' + field(a.text) + "\r\n";
    }
    return out;
}

bool WriteAnnotationCsv(const PageState& page, const AnnotationSet& set, const QString& fileName, QString* error)
{
    QSaveFile file(fileName);
    // QSaveFile replaces the target only on commit, so any failure leaves an existing file as it
    // was. The chain stops at the first failing step, and errorString reports that step.
    if (!file.open(QIODevice::WriteOnly) || file.write(AnnotationCsv(page, set)) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}

} // namespace seiran
