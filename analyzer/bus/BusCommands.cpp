/*
 * Runs the signal list's pop-up and bus-dialog commands on an analyzer page. The row work is
 * passed to ProposeBus, MakeBus, SplitBus and SetBusRadix, and then the front end is asked to
 * redraw the page. Pop-up rows are offset by the page's first shown row. MakeBusOfRows follows the
 * menu path for the command line: it writes a selection, asks for the proposal as "Bus" does, then
 * joins with the proposed radix. BusDialogOk joins the rows first and checks the analog parameters
 * after.
 */
#include "bus/BusCommands.h"

#include "FrontEnd.h"
#include "capture/RunModes.h"
#include "core/AnalyzerState.h"
#include "view/Pages.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace seiran {

namespace {

PageState& pageOf(AnalyzerState& state, int page) { return state.pages[std::size_t(page)]; }

// The signal row (from 1) of a pop-up row.
int rowOfPopup(const PageState& p, int popupRow) { return popupRow + p.firstRow; }

bool isBusRow(const PageState& p, int row)
{
    // A bus row is one carrying more than one channel. Rows past rowCount or kMaxRows never
    // qualify, which also keeps the array index in range.
    return row >= 1 && row <= std::min(p.rowCount, kMaxRows) && p.rowChannelCount[std::size_t(row - 1)] > 1;
}

// A text of the analog parameter grid as a number, as the program converts it: strictly, and
// within what a float holds after × 1000.
std::optional<double> parameterNumber(const QString& text)
{
    bool ok = false;
    const double n = text.trimmed().toDouble(&ok);
    // The × 1000 bound keeps the later float micro-volt value finite: "1e36" is refused because
    // 1e39 exceeds the float maximum. Non-numeric text and values that parse as infinity or NaN
    // are refused too.
    if (!ok || !std::isfinite(n) || std::abs(n) * 1000.0 > double(std::numeric_limits<float>::max()))
        return std::nullopt;
    return n;
}

} // namespace

AnalogConditions AnalogConditionsOf(const AnalyzerState& state, int page)
{
    const PageState& p = state.pages[std::size_t(page)];
    AnalogConditions c;
    // Only analyzer pages can count as compressed, so other pages never offer analog.
    c.compressedAnalyzer = IsAnalyzerPage(page) && p.compressed;
    c.compareModeShown = p.runModeText == kRunCompare;
    c.inputGroups = state.instrument.module(p.PageModule).ModuleBankCount;
    return c;
}

std::optional<BusProposal> pmnuBusClick(AnalyzerState& state, int page)
{
    const GridSelection& s = state.gridSelection[std::size_t(page)];
    // The proposal reads the page's current selection, and any refusal is written to the state's
    // log.
    return ProposeBus(pageOf(state, page), state.log, s.top, s.bottom, AnalogConditionsOf(state, page));
}

BusDialogResult BusDialogDefaults(const AnalyzerState& state, int page, const BusProposal& proposal)
{
    const PageState& p = state.pages[std::size_t(page)];
    BusDialogResult r;
    r.name = proposal.name;
    r.radixChoice = proposal.radixShown;
    r.mvPerDigit = p.analogMvPerDigitText;
    r.minimum = p.analogMinimumText;
    return r;
}

QString AnalogParameterCaption(int page)
{
    return QStringLiteral("ロジアナ%1のアナログ表示パラメータ設定").arg(page + 1);
}

namespace {

// The selected rows become the bus. An analog item the list did not offer (a third analog row,
// or one already in use) is refused as the list refuses it: the bus is made in HEX.
void joinSelectedRows(AnalyzerState& state, int page, const QString& name, QString radix)
{
    PageState& p = pageOf(state, page);
    GridSelection& s = state.gridSelection[std::size_t(page)];
    // Analog choices are checked again against a fresh proposal whose messages go to a throwaway
    // log, so this check adds nothing to the visible log.
    if (radix.contains(QStringLiteral("Analog"))) {
        MessageLog quiet;
        const std::optional<BusProposal> offered = ProposeBus(p, quiet, s.top, s.bottom, AnalogConditionsOf(state, page));
        // Example: "Analog2" while another row already holds Analog2 is not among the offered
        // items, so the bus is made in HEX.
        if (!offered || !offered->radixItems.contains(radix))
            radix = QStringLiteral("HEX(16進)");
    }
    MakeBus(p, s, s.top, s.bottom, name, radix);
}

} // namespace

bool BusDialogOk(AnalyzerState& state, int page, const BusDialogResult& result)
{
    PageState& p = pageOf(state, page);
    // The rows are joined before the cells are checked, so a bad cell still leaves the bus made.
    joinSelectedRows(state, page, result.name, result.radixChoice);

    // The texts are stored before they are checked, so BusDialogDefaults shows what was typed even
    // when the conversion fails.
    p.analogMvPerDigitText = result.mvPerDigit;
    p.analogMinimumText = result.minimum;
    std::array<double, 2 * kMaxAnalogRows> numbers{};
    // All 2 × kMaxAnalogRows cells are converted before any float is written, so one bad cell
    // leaves every numeric parameter unchanged.
    for (int k = 0; k < 2 * kMaxAnalogRows; ++k) {
        const QString& text = k < kMaxAnalogRows ? result.mvPerDigit[std::size_t(k)] : result.minimum[std::size_t(k - kMaxAnalogRows)];
        const std::optional<double> n = parameterNumber(text);
        if (!n) {
            state.frontEnd().showError(QStringLiteral("'%1' は有効な浮動小数点数値ではありません。").arg(text));
            state.frontEnd().requestRedraw(page);
            return false;
        }
        numbers[std::size_t(k)] = *n;
    }
    for (int r = 0; r < kMaxAnalogRows; ++r) {
        // Millivolts become micro-volts: 0.5 mV per count is stored as 500.
        p.analogMicroVoltsPerDigit[std::size_t(r)] = float(numbers[std::size_t(r)] * 1000.0);
        p.analogMinimumMicroVolts[std::size_t(r)] = float(numbers[std::size_t(kMaxAnalogRows + r)] * 1000.0);
    }
    state.frontEnd().requestRedraw(page);
    return true;
}

void pmnuWireClick(AnalyzerState& state, int page, int popupRow)
{
    PageState& p = pageOf(state, page);
    const int row = rowOfPopup(p, popupRow);
    // The header (pop-up row 0) and non-bus rows return without a redraw.
    if (popupRow <= 0 || !isBusRow(p, row))
        return;
    SplitBus(p, state.gridSelection[std::size_t(page)], row);
    state.frontEnd().requestRedraw(page);
}

void pmnuDECClick(AnalyzerState& state, int page, int popupRow)
{
    PageState& p = pageOf(state, page);
    if (popupRow > 0)
        SetBusRadix(p, rowOfPopup(p, popupRow), QStringLiteral("DEC"));
    state.frontEnd().requestRedraw(page);
}

void pmnuHEXClick(AnalyzerState& state, int page, int popupRow)
{
    PageState& p = pageOf(state, page);
    if (popupRow > 0)
        SetBusRadix(p, rowOfPopup(p, popupRow), QStringLiteral("HEX"));
    state.frontEnd().requestRedraw(page);
}

bool MakeBusOfRows(AnalyzerState& state, int page, int first, int last, const QString& name, QString* why)
{
    PageState& p = pageOf(state, page);
    // first and last count from 0, while the selection counts from 1, hence the + 1 below.
    if (first < 0 || last < 0 || first >= p.rowCount || last >= p.rowCount || first > last) {
        if (why)
            *why = QStringLiteral("the page has rows 0 to %1").arg(p.rowCount - 1);
        return false;
    }
    GridSelection& s = state.gridSelection[std::size_t(page)];
    // The selection is replaced so that both the proposal and the join see rows first + 1 to last
    // + 1.
    s = GridSelection{0, 0, first + 1, last + 1, 0, first + 1, 0, last + 1, false};
    const std::optional<BusProposal> proposal = pmnuBusClick(state, page);
    if (!proposal) {
        // The reason is the line ProposeBus has just added to the log.
        if (why)
            *why = state.log.lastLine();
        return false;
    }
    joinSelectedRows(state, page, name.isEmpty() ? proposal->name : name, proposal->radixShown);
    state.frontEnd().requestRedraw(page);
    return true;
}

std::optional<BusRowsOption> ParseBusRowsOption(const QString& text)
{
    // Only the first '=' splits, so the name may itself contain '='. "3-10=DATA" gives rows 3 and
    // 10 named DATA, and "3-10" gives an empty name.
    const qsizetype eq = text.indexOf(u'=');
    const QString range = eq < 0 ? text : text.left(eq);
    const QStringList parts = range.split(u'-');
    if (parts.size() != 2)
        return std::nullopt;
    bool ok1 = false;
    bool ok2 = false;
    BusRowsOption o;
    o.first = parts[0].toInt(&ok1);
    o.last = parts[1].toInt(&ok2);
    if (!ok1 || !ok2 || o.first < 0 || o.last < 0)
        return std::nullopt;
    o.name = eq < 0 ? QString() : text.mid(eq + 1);
    // "3-10=" is refused, as are negative or non-numeric bounds; first > last passes here and is
    // refused by MakeBusOfRows.
    if (eq >= 0 && o.name.isEmpty())
        return std::nullopt;
    return o;
}

} // namespace seiran
