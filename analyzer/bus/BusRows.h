#pragma once

#include "protocol/GridClipboard.h"
#include "view/PageState.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace seiran {

class MessageLog;

// Rows are numbered from 1 here, as the signal list's selection numbers them (row r is element
// r − 1 of the page's row arrays). A bus is named base + "[" + high + ".." + low + "]" (D[7..0]),
// a wire base + "[" + n + "]" (D[3]).

// The part of a name before its first "[" (the whole name without one).
QString NameBase(const QString& name);
// The number after ".." of a bus name, or between "[" and "]" of a wire name; nullopt when the
// name has none or it is no number.
std::optional<int> NameIndex(const QString& name);

// The items of the signal list's pop-up menu ("Bus", "Wire", "DEC", "HEX").
struct BusPopupItems {
    bool bus = false;
    bool wire = false;
    bool dec = false;
    bool hex = false;
};
// popupRow: the grid row under the mouse (0 the header); waveShown: the waveform view is shown.
BusPopupItems BusPopupState(const PageState& page, int popupRow, bool waveShown);

// What decides whether a new bus may be shown as an analog curve.
struct AnalogConditions {
    bool compressedAnalyzer = false; // an analyzer page on a compressed module
    bool compareModeShown = false;   // the run mode selector shows "波形比較"
    int inputGroups = 1;             // input groups of the module
};

// What the bus dialog opens with.
struct BusProposal {
    QString name;           // edtBusName
    QStringList radixItems; // cmbBusRadix
    QString radixShown;     // the item shown first
};

// "Bus" on rows top … bottom: the dialog's proposal, or nullopt after logging why no bus can be
// made (a single row, or a row that already is a bus). A page holds at most two analog rows, each
// of "Analog1" and "Analog2" once: once both are used the list offers no analog item.
std::optional<BusProposal> ProposeBus(const PageState& page, MessageLog& log, int top, int bottom,
                                      const AnalogConditions& analog);

// The bus dialog's OK: rows top … bottom become one row named `name` with the radix chosen
// ("HEX(16進)", "DEC(10進)", "Analog1", "Analog2"); the rows below move up and the selection
// collapses to row top.
void MakeBus(PageState& page, GridSelection& selection, int top, int bottom, const QString& name,
             const QString& radixChoice);

// "Wire": the bus in row `row` becomes one row per channel, named base[low] … base[low + n − 1];
// the selection covers them.
void SplitBus(PageState& page, GridSelection& selection, int row);

// "DEC" and "HEX" on the bus in row `row`.
void SetBusRadix(PageState& page, int row, const QString& radix);

} // namespace seiran
