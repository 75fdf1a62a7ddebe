#pragma once

#include "protocol/AnalyzeProtocol.h"
#include "protocol/ProtocolDefinition.h"

#include <QString>
#include <QStringList>

namespace seiran {

// The seven definitions that come with the program, in the chooser's order.
const QStringList& builtInDefinitionNames();
// The three commands that follow them in the chooser.
inline const QString kPtcOpenCommand = QStringLiteral("ﾌﾟﾛﾄｺﾙの読込");
inline const QString kPtcSaveCommand = QStringLiteral("ﾌﾟﾛﾄｺﾙの上書き保存");
inline const QString kPtcSaveAsCommand = QStringLiteral("ﾌﾟﾛﾄｺﾙに名前を付けて保存");
inline const QString kDefaultDefinition = QStringLiteral("232C.ptc");

// The protocol page's definition and settings grid. The widgets of the page are views on it.
struct ProtocolState {
    QStringList ProtocolText;                      // the definition as loaded; the grid is written back before saving
    QString ProtocolFileName = kDefaultDefinition; // bare name of the current definition
    QString ProtocolFolder;                        // folder tried first for definitions (ProgramFolder at start)
    int GlobalItemCount = 0;                       // grid rows 1..GlobalItemCount hold the global items
    int PartCount = 0;                             // parts 1..PartCount, five grid rows each
    ProtocolGrid grid;                             // sgrProtocol
    QString communicationType;                     // "同期シリアル(Bit単位)", "非同期シリアル", "I2C", ... as loaded
    // The channel origin the grid's channel items are shown in: they are written back in it even
    // when the display settings change the origin while the grid is loaded.
    int gridOrigin = 0;

    QStringList chooserItems; // cmbProtocol: built-ins, the three commands, then names opened or saved
    QString chooserText;      // the entry cmbProtocol shows
    bool analysisEnabled = false; // btnAnalysis: a valid definition is loaded
    bool gridEditable = false;    // typing into the cells of sgrProtocol is allowed

    // The decoders' storage for "解析", kept from run to run so that a run allocates nothing once
    // it has grown to the size of a capture. The result lines are the result document's.
    DecodeWorkspace workspace;
};

} // namespace seiran
