#pragma once

#include "protocol/DecodeSettings.h"

#include <QString>
#include <QStringList>

#include <vector>

namespace seiran {

class AnalyzerState;

// The protocol page's definition handling, as operations on the program state (state.protocol).
// Every failure is one line in the message log; see ProtocolDefinition.h for the text rules.

// Start of the program: the grid header, the chooser's entries, ProtocolFolder := ProgramFolder,
// and "232C.ptc" chosen once, which loads it.
void InitProtocolPage(AnalyzerState& state);

// An entry of cmbProtocol was chosen (index into state.protocol.chooserItems): a definition name
// loads that file (from ProtocolFolder, else ProgramFolder); the three commands open a file, save
// over the current file or save under a new name.
void cmbProtocolChange(AnalyzerState& state, int index);
// The definition a protocol data file names: the chooser shows the name and the change runs as
// for a chosen file name, whether or not the name is among the entries (a name loaded from the
// folders is appended to them). A name that is a path or one of the three commands is no
// definition file: "が見つかりません。" as for a missing one.
void ChooseProtocolByName(AnalyzerState& state, const QString& name);
// Loads a definition without the chooser (the command line): a file name is looked for in the
// user's data folder and then in ProgramFolder unless it names a file itself; any other text is
// a path. False (message logged, btnAnalysis disabled) when it is not found or not usable.
bool LoadProtocolDefinition(AnalyzerState& state, const QString& nameOrPath);
// "ﾌﾟﾛﾄｺﾙ再読込": chooses the entry the chooser shows again.
void btnPtcUpDateClick(AnalyzerState& state);

// Loads the grid from ProtocolText. False (message logged, btnAnalysis disabled) when the text is
// no usable definition; the grid and the counts then keep the previous definition.
bool LoadProtocolGrid(AnalyzerState& state);
// Writes the grid back into ProtocolText. False when the text has no lines for it (after a failed
// load); the text is then left untouched.
bool WriteProtocolGrid(AnalyzerState& state);

// The page is shown / left: the grid is loaded from the text / written back into it.
void EnterProtocolPage(AnalyzerState& state);
void LeaveProtocolPage(AnalyzerState& state);

// A mouse button went down on a cell of sgrProtocol: cycles a choice cell of the current
// communication type, and sets whether the cell may be typed into (state.protocol.gridEditable).
void sgrProtocolMouseDown(AnalyzerState& state, int column, int row);

// The settings as the analysis reads them from the grid. Channel items are in the display origin
// (as the grid shows them); use ChannelFromGrid for the channel counted from 1.
// Each row is a ProtocolItem (DecodeSettings.h): column 0 is its name ("ボーレート", or
// "パート1 パート長" for a part row), column 1 its setting, column 2 its value/memo (e.g. the bit
// width N for "ボーレート").
struct ProtocolPartItems {
    int part = 0; // 1..PartCount
    ProtocolItem length, txMask, txDisplay, rxMask, rxDisplay;
};
struct ProtocolSettings {
    std::vector<ProtocolItem> globals;   // grid rows 1..GlobalItemCount in order
    std::vector<ProtocolPartItems> parts; // parts 1..PartCount that have a section (gaps skipped)
    int partCount = 0;                   // PartCount, gaps included
    // The first global row whose name contains `name`, or nullptr ("ボーレート", "送信CH").
    const ProtocolItem* find(const QString& name) const;
};
ProtocolSettings ReadProtocolSettings(const AnalyzerState& state);
// A channel setting as shown in the grid, as a channel counted from 1; 0 when empty.
int ChannelFromGrid(const AnalyzerState& state, const QString& shown);

// The hint logged when "ボーレート" turns into "ビット幅指定".
inline const QString kBitWidthHint = QStringLiteral("値／メモ欄にNを入力してください。N=ビット幅／測定間隔　Nは20以上");

} // namespace seiran
