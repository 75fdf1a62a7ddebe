/*
 * Backs the bus trigger dialog. OpenBusTrigger finds the bus's channel range from the page's row
 * channel counts and keeps a copy of their conditions. BusTriggerCellAt maps each grid cell to a
 * header, a label or a condition. The click, value and cancel handlers write straight into the
 * page's triggerText through conditionOf. Every later call reads the dialog value OpenBusTrigger
 * returned, and a dialog whose row is 0 makes them all do nothing.
 */
#include "bus/BusTrigger.h"

#include "bus/BusRows.h"
#include "core/AnalyzerState.h"
#include "find/HexParse.h"

#include <algorithm>

namespace seiran {

namespace {

// Letter i is the first letter of kTexts[i]; a click looks up the current first letter here and
// moves on to the next text.
const QString kLetters = QStringLiteral("RFEHL-");
const QStringList kTexts{QStringLiteral("Rise"), QStringLiteral("Fall"), QStringLiteral("Either"),
                         QStringLiteral("H"), QStringLiteral("L"), QStringLiteral("-")};
// Matched whole and case-sensitively by BusTriggerValueChange; word i sets kTexts[i] on every
// channel.
const QStringList kWords{QStringLiteral("rise"), QStringLiteral("fall"), QStringLiteral("either"),
                         QStringLiteral("high"), QStringLiteral("low"), QStringLiteral("--")};

QString& conditionOf(AnalyzerState& state, int page, int channel)
{
    // Channel c (from 0) is kept at element c + 1 of triggerText.
    return state.pages[std::size_t(page)].triggerText[std::size_t(1 + channel)];
}

// The channel a column of a band shows (from 0).
int channelAt(int band, int column) { return 16 * band + 16 - column; }

} // namespace

// E.g. 16 channels give 1 band, 20 give 2 and 40 give 4.
int BusTriggerBands(int channels) { return channels <= 16 ? 1 : channels <= 32 ? 2 : 4; }

BusTriggerDialog OpenBusTrigger(const AnalyzerState& state, int page, int row)
{
    BusTriggerDialog d;
    const PageState& p = state.pages[std::size_t(page)];
    if (row < 1 || row > std::min(p.rowCount, kMaxRows) || p.rowChannelCount[std::size_t(row - 1)] < 2)
        return d;
    // Summing the channel counts of rows 1 … row gives one past the bus's last channel, so
    // starting from −1 yields the last; e.g. counts 1, 4, 2 and row 2 give last = −1 + 1 + 4 = 4
    // and first = 4 − 4 + 1 = 1.
    int last = -1;
    for (int r = 1; r <= row; ++r)
        last += p.rowChannelCount[std::size_t(r - 1)];
    const int first = last - p.rowChannelCount[std::size_t(row - 1)] + 1;
    if (first < 0 || last >= std::min(p.channelCount, kMaxChannels))
        return d;
    // Only the first line of a multi-line signal name is used.
    const QString name = p.signalName[std::size_t(row - 1)].section(QStringLiteral("\r\n"), 0, 0);
    d.page = page;
    d.row = row;
    d.first = first;
    d.last = last;
    d.bands = BusTriggerBands(p.channelCount);
    d.origin = state.settings.channelOrigin;
    d.base = NameBase(name);
    // Only a bus name (one with "..") supplies a low index; otherwise bit numbering starts at 0.
    d.low = name.contains(QStringLiteral("..")) ? NameIndex(name).value_or(0) : 0;
    d.valueLabel = name + QStringLiteral("のトリガ値指定(HEX)");
    // A hex value is offered only when every channel is H or L, with channel first as bit 0, in (n
    // + 3) / 4 digits for n channels; e.g. 8 channels give 2 digits and 5 channels also give 2.
    bool levels = true;
    std::uint64_t value = 0;
    for (int c = first; c <= last; ++c) {
        const QString& text = p.triggerText[std::size_t(1 + c)];
        d.saved << text;
        levels = levels && (text == QStringLiteral("H") || text == QStringLiteral("L"));
        if (text == QStringLiteral("H") && c - first < 64)
            value |= std::uint64_t(1) << (c - first);
    }
    if (levels)
        d.value = QStringLiteral("%1").arg(value, (last - first + 4) / 4, 16, QLatin1Char('0')).toUpper();
    return d;
}

BusTriggerCell BusTriggerCellAt(const AnalyzerState& state, const BusTriggerDialog& d, int column, int gridRow)
{
    BusTriggerCell cell;
    if (!d.valid() || column < 0 || column >= BusTriggerDialog::kColumns || gridRow < 0 || gridRow >= d.gridRows())
        return cell;
    // Each band is three grid rows: header, label, condition.
    const int band = gridRow / 3;
    const int kind = gridRow % 3;
    if (kind == 0) {
        cell.header = true;
        cell.text = column == 0 ? QStringLiteral("CH") : QString::number(channelAt(band, column) + d.origin);
        return cell;
    }
    if (column == 0) {
        // The bus name appears in each band that holds the bus's first or last channel, so a bus
        // spanning two bands shows it in both.
        const bool holdsEnd = d.first / 16 == band || d.last / 16 == band;
        if (kind == 1 && holdsEnd)
            cell.text = d.base;
        return cell;
    }
    const int channel = channelAt(band, column);
    if (channel < d.first || channel > d.last)
        return cell;
    if (kind == 1) {
        // The bus's first channel is labelled low, the next low + 1, and so on.
        cell.text = QString::number(channel + d.low - d.first);
    } else {
        cell.text = state.pages[std::size_t(d.page)].triggerText[std::size_t(1 + channel)].left(1);
        cell.condition = true;
    }
    return cell;
}

bool BusTriggerCellClick(AnalyzerState& state, const BusTriggerDialog& d, int column, int gridRow)
{
    if (!BusTriggerCellAt(state, d, column, gridRow).condition)
        return false;
    QString& text = conditionOf(state, d.page, channelAt(gridRow / 3, column));
    // A text whose first letter is not in kLetters gives −1 and so becomes "Rise"; "-" at index 5
    // also wraps to "Rise".
    const int i = int(kLetters.indexOf(text.left(1)));
    text = kTexts[(i + 1) % int(kTexts.size())];
    return true;
}

bool BusTriggerValueChange(AnalyzerState& state, const BusTriggerDialog& d, const QString& text)
{
    if (!d.valid())
        return false;
    const int word = int(kWords.indexOf(text));
    if (word >= 0) {
        for (int c = d.first; c <= d.last; ++c)
            conditionOf(state, d.page, c) = kTexts[word];
        return true;
    }
    // Only 32 bits are read, so channels past the bus's 32nd become L.
    const Hex32 hex = ParseHex32(text);
    if (hex.error)
        return false;
    for (int c = d.first; c <= d.last; ++c) {
        const int k = c - d.first;
        const bool high = k < 32 && ((hex.value >> k) & 1U) != 0;
        conditionOf(state, d.page, c) = high ? QStringLiteral("H") : QStringLiteral("L");
    }
    return true;
}

void BusTriggerCancel(AnalyzerState& state, const BusTriggerDialog& d)
{
    if (!d.valid())
        return;
    // Bounded by the copy as well, so a shorter saved list restores only the channels it holds.
    for (int c = d.first; c <= d.last && c - d.first < d.saved.size(); ++c)
        conditionOf(state, d.page, c) = d.saved[c - d.first];
}

int BusRowOfTriggerCell(const AnalyzerState& state, int page, int column, int gridRow)
{
    const PageState& p = state.pages[std::size_t(page)];
    // Only column 1 from grid row 2 down can open the dialog; rows outside the page and
    // single-channel rows give 0.
    const int row = p.firstRow + gridRow - 1; // grid row 2 shows signal row firstRow + 1 (from 1)
    if (column != 1 || gridRow < 2 || row < 1 || row > std::min(p.rowCount, kMaxRows))
        return 0;
    return p.rowChannelCount[std::size_t(row - 1)] > 1 ? row : 0;
}

} // namespace seiran
