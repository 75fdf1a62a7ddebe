#pragma once

#include <QString>
#include <QStringList>

namespace seiran {

class AnalyzerState;

// The bus trigger dialog ("トリガ") of one bus row: a grid of 17 columns with a band of three rows
// for every 16 channels of the page (1 band up to 16 channels, 2 up to 32, 4 above). Per band a
// header row ("CH" and the channel numbers), a label row (the bus name and the bit index of each
// of the bus's channels) and a condition row (R, F, E, H, L or -). Within a band the channels run
// from right to left: column 16 is the band's first channel, column 1 its sixteenth.
//
// The conditions are edited in the page's triggerText directly; Cancel writes back the copy taken
// when the dialog opened.
struct BusTriggerDialog {
    int page = 0;
    int row = 0;         // the bus row, from 1
    int first = 0;       // the bus's first and last channel, from 0
    int last = 0;
    int low = 0;         // the bit index of the first channel (the number after ".." of the name)
    int bands = 1;
    int origin = 0;      // channel numbers shown from 0 or 1
    QString base;        // the part of the bus name before "["
    QStringList saved;   // triggerText of first … last when the dialog opened
    QString valueLabel;  // lblBusValue
    QString value;       // edtBusValue as it opens

    static constexpr int kColumns = 17;
    int gridRows() const { return 3 * bands; }
    bool valid() const { return row > 0; }
};

// Bands of 16 channels a page of `channels` channels shows.
int BusTriggerBands(int channels);

// Fills the dialog for the bus in `row` (from 1) of the page; an invalid dialog when the row is
// no bus.
BusTriggerDialog OpenBusTrigger(const AnalyzerState& state, int page, int row);

// The text of a grid cell.
struct BusTriggerCell {
    QString text;
    bool header = false;    // drawn white on dark blue
    bool condition = false; // a condition cell of one of the bus's channels: a click cycles it
};
BusTriggerCell BusTriggerCellAt(const AnalyzerState& state, const BusTriggerDialog& dialog, int column, int gridRow);

// A left click on a cell: a condition cell of the bus cycles R → F → E → H → L → - → R.
// True when a condition changed.
bool BusTriggerCellClick(AnalyzerState& state, const BusTriggerDialog& dialog, int column, int gridRow);

// The value field changed: "rise", "fall", "either", "high", "low" or "--" set every channel of
// the bus; any other text is read as hexadecimal (upper case) and sets H and L bit by bit, from the
// first channel; an invalid text changes nothing. True when the conditions were set.
bool BusTriggerValueChange(AnalyzerState& state, const BusTriggerDialog& dialog, const QString& text);

// Cancel: the conditions the bus had when the dialog opened.
void BusTriggerCancel(AnalyzerState& state, const BusTriggerDialog& dialog);

// The trigger grid's condition cell of a bus row opens the dialog: the bus row (from 1) under a
// grid row, or 0 when that cell holds no bus.
int BusRowOfTriggerCell(const AnalyzerState& state, int page, int column, int gridRow);

} // namespace seiran
