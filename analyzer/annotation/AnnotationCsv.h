#pragma once

#include "annotation/Annotations.h"
#include "view/PageState.h"

#include <QByteArray>
#include <QString>

namespace seiran {

// The annotations of a page as CSV (RFC 4180, UTF-8, CRLF line ends), one unit a line in the
// order of their start: start time and end time in seconds from the trigger, decoder, class and
// text, under a header line "start,end,decoder,class,text".
QByteArray AnnotationCsv(const PageState& page, const AnnotationSet& set);
// The same written to a file; false with the reason when it cannot be written.
bool WriteAnnotationCsv(const PageState& page, const AnnotationSet& set, const QString& fileName, QString* error);

// Every unit of the set, ordered by first sample (then row): what the listing and the CSV walk.
struct AnnotationRef {
    int row = 0;
    std::size_t unit = 0;
};
std::vector<AnnotationRef> AnnotationsInOrder(const AnnotationSet& set);
// Seconds from the trigger of the left edge of a sample.
double AnnotationSeconds(const PageState& page, const AnnotationSet& set, std::int64_t sample);

} // namespace seiran
