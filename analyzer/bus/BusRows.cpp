/*
 * Edits a page's parallel per-row arrays (channel count, name, radix), which are indexed from row
 * 1 through at(). ProposeBus checks a selection and builds the suggested name and radix list.
 * MakeBus folds the selected rows into the top row and pulls the rows below up, and SplitBus
 * reverses this, pushing rows down and naming one row per channel. Both keep rowCount,
 * rowScrollMax, analogCount and the selection in step with the arrays. Bus names follow
 * "base[high..low]", read by NameBase and NameIndex.
 */
#include "bus/BusRows.h"

#include "MessageLog.h"

#include <algorithm>

namespace seiran {

namespace {

const QString kHexItem = QStringLiteral("HEX(16進)");
const QString kDecItem = QStringLiteral("DEC(10進)");
const QString kAnalog1 = QStringLiteral("Analog1");
const QString kAnalog2 = QStringLiteral("Analog2");

// Row 1 is array slot 0.
std::size_t at(int row) { return std::size_t(row - 1); }

bool isAnalog(const QString& radix) { return radix.contains(QStringLiteral("Analog")); }

bool radixInUse(const PageState& page, const QString& radix)
{
    // Only rows in use are searched, clamped so a bad rowCount cannot index past the arrays.
    for (int r = 0; r < std::clamp(page.rowCount, 0, kMaxRows); ++r)
        if (page.rowRadix[std::size_t(r)] == radix)
            return true;
    return false;
}

// The first channel of a row: the channels of the rows above it come first.
int firstChannelOf(const PageState& page, int row)
{
    int channel = 0;
    // Example: if rows 1 and 2 carry 8 and 1 channels, row 3 starts at channel 9.
    for (int r = 1; r < row; ++r)
        channel += page.rowChannelCount[at(r)];
    return channel;
}

// 2^bits − 1, the largest reading of an analog row of that many channels.
std::int32_t fullScale(int bits) { return bits >= 31 ? 0x7FFFFFFF : (std::int32_t(1) << bits) - 1; }

} // namespace

QString NameBase(const QString& name)
{
    const qsizetype bracket = name.indexOf(u'[');
    return bracket < 0 ? name : name.left(bracket);
}

std::optional<int> NameIndex(const QString& name)
{
    const qsizetype open = name.indexOf(u'[');
    if (open < 0)
        return std::nullopt;
    const qsizetype close = name.indexOf(u']', open);
    const qsizetype dots = name.indexOf(QStringLiteral(".."), open);
    // The number after ".." is read when present, else the one after '[': "D[7..0]" gives 0,
    // "D[5]" gives 5, "D" gives none. A missing ']' takes the rest of the string.
    const qsizetype from = dots >= 0 && (close < 0 || dots < close) ? dots + 2 : open + 1;
    const QString number = name.mid(from, close < 0 ? -1 : close - from);
    bool ok = false;
    const int n = number.toInt(&ok);
    return ok ? std::optional<int>(n) : std::nullopt;
}

BusPopupItems BusPopupState(const PageState& page, int popupRow, bool waveShown)
{
    BusPopupItems items;
    const int row = popupRow + page.firstRow;
    // The header row, a hidden wave, or a row past the page leaves every item off.
    if (popupRow <= 0 || !waveShown || row > std::min(page.rowCount, kMaxRows))
        return items;
    if (page.rowChannelCount[at(row)] > 1) {
        const QString& radix = page.rowRadix[at(row)];
        items.wire = true;
        // DEC is offered on a HEX bus and HEX on any other non-analog bus; an analog bus offers
        // only Wire.
        items.dec = !isAnalog(radix) && radix == QStringLiteral("HEX");
        items.hex = !isAnalog(radix) && radix != QStringLiteral("HEX");
    } else {
        items.bus = true;
    }
    return items;
}

std::optional<BusProposal> ProposeBus(const PageState& page, MessageLog& log, int top, int bottom,
                                      const AnalogConditions& analog)
{
    const int rows = std::min(page.rowCount, kMaxRows);
    // Both ends are clamped to the page's rows, so a selection past the end is trimmed rather than
    // refused. A single row or an inverted range is refused.
    top = std::clamp(top, 1, std::max(rows, 1));
    bottom = std::clamp(bottom, 1, std::max(rows, 1));
    if (top >= bottom) {
        log.AddMessage(QStringLiteral("複数の行を[Shift+矢印キー]で選択してください。"));
        return std::nullopt;
    }
    // A row that already holds several channels cannot be joined again.
    for (int r = top; r <= bottom; ++r) {
        if (page.rowChannelCount[at(r)] > 1) {
            log.AddMessage(QStringLiteral("すでにバスになった行があります。"));
            return std::nullopt;
        }
    }
    BusProposal p;
    const QString& topName = page.signalName[at(top)];
    const int low = NameIndex(topName).value_or(0);
    const std::optional<int> bottomIndex = NameIndex(page.signalName[at(bottom)]);
    // Examples: "A[3]" over "A[10]" gives A[10..3]; "A[3]" over five rows ending in an unindexed
    // name gives A[7..3]; an unindexed top over five rows gives A[4..0].
    const int high = bottomIndex ? *bottomIndex : low != 0 ? low + bottom - top : bottom - top;
    p.name = NameBase(topName) + QStringLiteral("[%1..%2]").arg(high).arg(low);

    p.radixItems = {kHexItem, kDecItem};
    const int count = bottom - top + 1;
    // Analog needs all of the following: a compressed single-group analyzer outside compare mode,
    // a zoom other than whole-data, a free analog slot, and 6 to 16 rows. An Analog item already
    // used by a row is left out.
    const bool analogAllowed = analog.compressedAnalyzer && !analog.compareModeShown && analog.inputGroups == 1
                               && page.zoomCode != kWholeDataZoomCode && page.analogCount < kMaxAnalogRows
                               && count >= 6 && count <= 16;
    if (analogAllowed) {
        for (const QString& item : {kAnalog1, kAnalog2})
            if (!radixInUse(page, item))
                p.radixItems << item;
    }
    // The top row's radix is shown, and anything unrecognised, such as an empty radix, shows as
    // HEX.
    const QString& radix = page.rowRadix[at(top)];
    p.radixShown = radix == QStringLiteral("HEX") ? kHexItem : radix == QStringLiteral("DEC") ? kDecItem
                   : isAnalog(radix)              ? radix
                                                  : kHexItem;
    return p;
}

void MakeBus(PageState& page, GridSelection& selection, int top, int bottom, const QString& name,
             const QString& radixChoice)
{
    const int rows = std::min(page.rowCount, kMaxRows);
    // A selection out of range or of a single row changes nothing.
    if (top < 1 || bottom > rows || top >= bottom)
        return;
    const int n = bottom - top;
    page.rowChannelCount[at(top)] = n + 1;
    page.signalName[at(top)] = name;
    // Rows below are pulled up by n and the freed slots at the end are emptied. Example: joining
    // rows 2–4 of 6 (n = 2): row 3 takes row 5, row 4 takes row 6, and rows 5 and 6 are cleared.
    for (int r = top + 1; r <= rows; ++r) {
        const bool inside = r + n <= rows;
        page.rowChannelCount[at(r)] = inside ? page.rowChannelCount[at(r + n)] : 0;
        page.signalName[at(r)] = inside ? page.signalName[at(r + n)] : QString();
        page.rowRadix[at(r)] = inside ? page.rowRadix[at(r + n)] : QString();
    }

    QString& radix = page.rowRadix[at(top)];
    // The chosen slot's two volt cursors are lowered to the bus's full scale, for example 255 for
    // an eight-row bus.
    const std::int32_t scale = fullScale(n + 1);
    if (radixChoice == kAnalog1 || radixChoice == kAnalog2) {
        radix = radixChoice;
        ++page.analogCount;
        std::int32_t& v1 = radixChoice == kAnalog1 ? page.voltCursor1 : page.voltCursor3;
        std::int32_t& v2 = radixChoice == kAnalog1 ? page.voltCursor2 : page.voltCursor4;
        v1 = std::min(v1, scale);
        v2 = std::min(v2, scale);
    } else {
        // The list shows "HEX(16進)"; a plain "HEX" means the same.
        radix = radixChoice == kHexItem || radixChoice == QStringLiteral("HEX") ? QStringLiteral("HEX")
                                                                               : QStringLiteral("DEC");
    }

    // rowCount shrinks by n, and firstRow is pulled back if the page now ends above it.
    page.rowCount = rows - n;
    page.rowScrollMax = page.rowCount - 1;
    page.firstRow = std::min(page.firstRow, page.rowScrollMax);
    // The selection collapses onto the new bus row.
    selection.endRow = top;
    selection.bottom = top;

    const int first = firstChannelOf(page, top);
    const auto begin = page.channelSelected.begin() + std::clamp(first, 0, kMaxChannels);
    const auto end = page.channelSelected.begin() + std::clamp(first + n + 1, 0, kMaxChannels);
    // If any channel of the bus was selected, all of its channels become selected; the clamps keep
    // the range inside channelSelected.
    if (std::any_of(begin, end, [](bool s) { return s; }))
        std::fill(begin, end, true);
}

void SplitBus(PageState& page, GridSelection& selection, int row)
{
    const int rows = std::min(page.rowCount, kMaxRows);
    if (row < 1 || row > rows)
        return;
    const int n = page.rowChannelCount[at(row)];
    // A one-channel row is no bus, and a split that would push rows past kMaxRows is refused
    // whole.
    if (n < 2 || rows + n - 1 > kMaxRows)
        return;
    // Only the first line of a multi-line name is kept.
    const QString name = page.signalName[at(row)].section(QStringLiteral("\r\n"), 0, 0);
    const QString radix = page.rowRadix[at(row)];
    page.rowCount = rows + n - 1;
    page.rowScrollMax = page.rowCount - 1;
    // Rows below are pushed down by n − 1, starting from the bottom so that no row is overwritten
    // before it is copied. Example: splitting a three-channel row 2 on a five-row page moves rows
    // 3–5 to 5–7.
    for (int r = page.rowCount; r >= row + n; --r) {
        page.rowChannelCount[at(r)] = page.rowChannelCount[at(r - n + 1)];
        page.signalName[at(r)] = page.signalName[at(r - n + 1)];
        page.rowRadix[at(r)] = page.rowRadix[at(r - n + 1)];
    }
    const QString base = NameBase(name);
    const qsizetype dots = name.indexOf(QStringLiteral(".."));
    // The low index is taken only from a "base[high..low]" name; "D[3]" or a plain name starts at
    // 0.
    const int low = dots >= 0 ? NameIndex(name).value_or(0) : 0;
    const bool analog = isAnalog(radix);
    // Freeing the analog slot lets a later bus take it again.
    if (analog)
        --page.analogCount;
    for (int k = 0; k < n; ++k) {
        page.rowChannelCount[at(row + k)] = 1;
        page.signalName[at(row + k)] = base + QStringLiteral("[%1]").arg(low + k);
        // Wires from an analog bus become HEX, and others keep the bus's radix.
        page.rowRadix[at(row + k)] = analog ? QStringLiteral("HEX") : radix;
    }
    // The new wires end up selected, from the first to the last.
    selection.top = selection.anchorRow = row;
    selection.bottom = selection.endRow = row + n - 1;
}

void SetBusRadix(PageState& page, int row, const QString& radix)
{
    // Rows outside the page are ignored, and the radix text is stored exactly as given.
    if (row >= 1 && row <= std::min(page.rowCount, kMaxRows))
        page.rowRadix[at(row)] = radix;
}

} // namespace seiran
