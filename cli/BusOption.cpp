/*
 * Reads the --bus option, joins the requested rows into one bus on a page, and prints that bus
 * with its value at cursors A and B. busRequest parses the option text with ParseBusRowsOption and
 * exits with status 2 when it fails. runBus hands the rows to MakeBusOfRows, then treats row FIRST
 * as the joined bus: it finds the bus's first channel by adding up the channel counts of the rows
 * above it. busValueAt then reads each cursor's value either from the compressed display list or
 * from the per-channel bit planes.
 */
#include "BusOption.h"

#include "core/AnalyzerState.h"
#include "render/Traces.h"
#include "view/PageTime.h"

#include <QCommandLineParser>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace seiran::cli {

namespace {

// Exit status for a usage error: busRequest exits with it and runBus returns it when the rows
// cannot be joined.
constexpr int kUsage = 2;

// The bus's value at a sample: bit k is the level of channel first + k.
std::uint64_t busValueAt(const PageState& p, int first, int count, std::int64_t sample)
{
    std::uint64_t value = 0;
    if (p.compressed) {
        const auto values = p.displayList.values();
        // A record index that is negative or past the display list gives the value 0.
        const int record = FindRecordAt(p, sample);
        if (record < 0 || std::size_t(record) >= values.size())
            return 0;
        // Keeps the low `count` bits; a shift by 64 is undefined, so 64 or more channels take all
        // ones. With first 12 and count 4, channels 12 to 15 become bits 0 to 3 under the mask
        // 0xF.
        const std::uint64_t mask = count >= 64 ? ~std::uint64_t(0) : (std::uint64_t(1) << count) - 1;
        return (values[std::size_t(record)] >> first) & mask;
    }
    // A cursor outside the data reads the nearest end sample; the max makes the upper bound 0 when
    // dataCount is 0.
    const std::int64_t s = std::clamp<std::int64_t>(sample, 0, std::max(p.dataCount - 1, 0));
    for (int k = 0; k < count && k < 64; ++k) {
        // Each channel's samples are packed 64 to a word, so sample 130 is bit 2 of word 2.
        const std::uint64_t word = p.sampleBits.words(first + k)[std::size_t(s / 64)];
        value |= ((word >> (s % 64)) & 1U) << k;
    }
    return value;
}

} // namespace

void addBusOptions(QCommandLineParser& parser)
{
    parser.addOption({QStringLiteral("bus"),
                      QStringLiteral("capture, open: join rows FIRST to LAST (from 0) into a bus as the signal list's Bus does; "
                                     "NAME replaces the name it proposes."),
                      QStringLiteral("FIRST-LAST[=NAME]")});
}

std::optional<BusRowsOption> busRequest(const QCommandLineParser& parser)
{
    if (!parser.isSet(QStringLiteral("bus")))
        return std::nullopt;
    const QString text = parser.value(QStringLiteral("bus"));
    const std::optional<BusRowsOption> rows = ParseBusRowsOption(text);
    if (!rows) {
        std::fprintf(stderr, "seiran-cli: bad --bus '%s': FIRST-LAST[=NAME], rows counted from 0 (12-15=CNT[7..4])\n",
                     text.toUtf8().constData());
        std::exit(kUsage);
    }
    return rows;
}

int runBus(AnalyzerState& state, int page, const BusRowsOption& request)
{
    QString why;
    if (!MakeBusOfRows(state, page, request.first, request.last, request.name, &why)) {
        std::fprintf(stderr, "seiran-cli: rows %d-%d cannot be joined into a bus: %s\n", request.first, request.last,
                     why.toUtf8().constData());
        return kUsage;
    }
    const PageState& p = state.pages[std::size_t(page)];
    const int row = request.first;
    int first = 0;
    // Sums the channel counts of the rows above the bus; with twelve one-channel rows above it,
    // first is 12.
    for (int r = 0; r < row; ++r)
        first += p.rowChannelCount[std::size_t(r)];
    const int count = p.rowChannelCount[std::size_t(row)];
    const QString& radix = p.rowRadix[std::size_t(row)];
    // Every radix text other than "DEC" prints in hexadecimal.
    const bool hex = radix != QStringLiteral("DEC");
    const int origin = state.settings.channelOrigin;
    // The channels print high to low, shifted by the configured origin: first 12, count 4 and
    // origin 0 print "15-12".
    std::printf("bus row=%d name=%s channels=%d-%d radix=%s A=%s B=%s\n", row,
                p.signalName[std::size_t(row)].toUtf8().constData(), first + count - 1 + origin, first + origin,
                radix.toUtf8().constData(), BusValueText(busValueAt(p, first, count, p.cursorA), count, hex).toUtf8().constData(),
                BusValueText(busValueAt(p, first, count, p.cursorB), count, hex).toUtf8().constData());
    return 0;
}

} // namespace seiran::cli
