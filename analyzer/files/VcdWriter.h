#pragma once

// A capture as a Value Change Dump (IEEE 1364), the text format that sigrok, PulseView and GTKWave
// read: one 1-bit wire a channel, named after the signal row that shows it, a bus row one vector
// of its channels, the time unit the page's sampling interval, the trigger as a comment. Compressed pages are written from their
// records as they are; bit-plane pages from the transitions of their 64-bit words.

#include "FileReplace.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>

namespace seiran {

class AnalyzerState;
struct PageState;

// The VCD timescale of an interval: the largest of 1, 10 and 100 s, ms, us, ns, ps or fs that
// divides it, and how many of those one sample lasts. An interval of no whole femtoseconds is
// rounded to them.
struct VcdTimescale {
    QString text;            // "100 ns"
    std::int64_t perSample = 1;
};
VcdTimescale VcdTimescaleFor(double intervalNanoseconds);

// The wire names of channels 0 .. channels - 1: a one-channel row gives its name, a bus row of k
// channels NAME_0 .. NAME_(k-1) in channel order; a channel of no row or a row without a name is
// CH<c>. Spaces become "_", and a name taken already gets "_<c>".
QStringList VcdWireNames(const PageState& page, int channels);

// The dump of `page` handed to put in parts as it is made. intervalNanoseconds is the page's
// sampling interval.
void WriteVcd(const PageState& page, double intervalNanoseconds, const FilePartWriter& put);

// The whole dump of `page` at once.
QByteArray BuildVcd(const PageState& page, double intervalNanoseconds);

// Writes the dump of analyzer page `page` to fileName; on failure the error box is shown and
// false returned, an existing file staying as it was.
bool WriteVcdFile(AnalyzerState& state, int page, const QString& fileName);

} // namespace seiran
