#pragma once

#include "bus/BusRows.h"

#include <QString>

#include <array>
#include <optional>

namespace seiran {

class AnalyzerState;

// The signal list's bus commands on an analyzer page, as the pop-up menu and the bus dialog run
// them. The rows chosen are the page's gridSelection (rows counted from 1); the pop-up row is the
// grid row under the mouse when the menu opened (0 the header), counted from the first row shown.

// Whether the page may offer an analog curve for a new bus: a compressed analyzer module with one
// input group, not in the run mode "波形比較".
AnalogConditions AnalogConditionsOf(const AnalyzerState& state, int page);

// "Bus": what the bus dialog opens with for the selected rows, or nullopt after the log says why
// no bus can be made.
std::optional<BusProposal> pmnuBusClick(AnalyzerState& state, int page);

// What the bus dialog hands back on OK.
struct BusDialogResult {
    QString name;        // edtBusName
    QString radixChoice; // the item of cmbBusRadix ("HEX(16進)", "DEC(10進)", "Analog1", "Analog2")
    // The analog parameter grid: mV per count and minimum voltage (mV) of Analog1 and Analog2.
    std::array<QString, kMaxAnalogRows> mvPerDigit;
    std::array<QString, kMaxAnalogRows> minimum;
};

// The analog parameter cells the dialog shows (the page's texts).
BusDialogResult BusDialogDefaults(const AnalyzerState& state, int page, const BusProposal& proposal);

// The dialog's caption over the analog parameter grid: "ロジアナ1のアナログ表示パラメータ設定".
QString AnalogParameterCaption(int page);

// The bus dialog's OK: the selected rows become the bus and the analog parameters are taken.
// A parameter cell that is no number stops with the conversion error box after the rows are
// joined, and the page's numbers stay as they were. False in that case.
bool BusDialogOk(AnalyzerState& state, int page, const BusDialogResult& result);

// "Wire", "DEC", "HEX" on the bus at the pop-up row.
void pmnuWireClick(AnalyzerState& state, int page, int popupRow);
void pmnuDECClick(AnalyzerState& state, int page, int popupRow);
void pmnuHEXClick(AnalyzerState& state, int page, int popupRow);

// Rows first to last (counted from 0) become one bus in one go, as "Bus" and OK do with the
// proposed radix; `name` replaces the proposed name when not empty. The command line's --bus of
// both programs. False, with nothing changed and the reason in `why`, when they cannot be joined
// (the Bus command's refusals are also logged, as the menu logs them).
bool MakeBusOfRows(AnalyzerState& state, int page, int first, int last, const QString& name = {},
                   QString* why = nullptr);

// "FIRST-LAST" or "FIRST-LAST=NAME" of --bus: rows from 0 and the name (empty when not given).
struct BusRowsOption {
    int first = 0;
    int last = 0;
    QString name;
};
std::optional<BusRowsOption> ParseBusRowsOption(const QString& text);

} // namespace seiran
