#pragma once

#include <QString>
#include <QStringList>

#include <array>
#include <vector>

namespace seiran {

class AnalyzerState;

// The hardware dialog ("ハードウェア設定") as functions on the state: what it shows, the settings
// each control writes at once, OK (apply in a fixed order, with a new download when the mode
// changed) and Cancel (back to the applied values).

// The module list: five header cells and at least eight rows of five cells. With no module found
// it lists slots 0-7 and 8-15 side by side with their property words; otherwise one row a slot
// that has a module.
struct ModuleListView {
    std::array<QString, 5> headers;
    std::vector<std::array<QString, 5>> rows;
    bool propertyLayout = false; // the four-column layout of NoModule
};
ModuleListView moduleList(const AnalyzerState& state);

struct HardwareDialogView {
    QString product;   // edtProduct
    QString hardInfo;  // edtHardInfo: status words 1 and 0, 8 hex digits each
    QStringList modes; // cmbMode
    QString mode;
    std::array<QString, 5> outline; // sgrModeOutline
    QStringList notes;              // memComment
    QString clockPeriodRange;       // lblExtClkCycle
    ModuleListView modules;

    QString inputLevel, outputLevel, clockSource, delay;
    QString externalPeriod, ipPeriod; // the texts of the two period boxes
    bool inputLevelEnabled = false;
    bool outputLevelEnabled = false;
    bool clockSourceEnabled = false;
    bool delayEnabled = false;
    bool externalPeriodEnabled = false;
    bool ipPeriodEnabled = false;
    bool clockJumperVisible = false; // lblClkJumper
};

// The dialog's view of the state, as it is filled on opening and after each change.
HardwareDialogView hardwareDialogView(const AnalyzerState& state);

// Header cells of sgrModeOutline, each drawn on two lines split at its first space.
const std::array<QString, 5>& modeOutlineHeaders();
inline const QStringList kOutputLevelChoices{QStringLiteral("5V"), QStringLiteral("3.3V")};
inline const QStringList kClockSourceChoices{QStringLiteral("内部クロック（50MHz）"), QStringLiteral("外部クロック")};
inline const QString kClockJumperNote = QStringLiteral("TK-A1 TK-B1シリーズではジャンパーピンで設定");

// Each control writes its setting at once.
void hardwareModeChosen(AnalyzerState& state, const QString& mode);
void inputLevelChosen(AnalyzerState& state, const QString& text);
void outputLevelChosen(AnalyzerState& state, const QString& text);
void clockSourceChosen(AnalyzerState& state, const QString& text);
void samplingDelayChosen(AnalyzerState& state, const QString& text);
// A text that is no number of the allowed range counts as 20.
void externalPeriodEdited(AnalyzerState& state, const QString& text);
void ipPeriodEdited(AnalyzerState& state, const QString& text);
int periodFromText(const QString& text);

// OK: sends what changed, in order: input level, output level, the mode (download and module
// check), clock source, sampling delay, clock periods.
void ApplyHardwareSettings(AnalyzerState& state);
// Cancel: every setting back to its applied value.
void CancelHardwareSettings(AnalyzerState& state);

// The interface dialog ("インターフェース").
struct InterfaceDialogView {
    QString kind;
    QString host;
    QString address;
    bool addressEnabled = true;
    QString userMask;     // one "*" a character
    QString passwordMask;
    int port = 55000;
};
InterfaceDialogView interfaceDialogView(const AnalyzerState& state);

// The interface dialog's boxes as they are typed in: a host name or an address that is not empty
// becomes the setting at once (Cancel keeps it, as it keeps the interface chosen).
void serverHostEdited(AnalyzerState& state, const QString& text);
void serverAddressEdited(AnalyzerState& state, const QString& text);

// What the dialog holds when OK is pressed.
struct InterfaceDialogInput {
    QString kind;
    QString host;
    QString address;
    QString userText;
    QString passwordText;
    int port = 0;       // the server's TCP port, 1 to 65535; 0 keeps the setting
};
// OK: takes the credentials, then connects to the server and logs in ("リモート"), or opens the
// USB instrument again and sets it up afresh ("USB").
void ApplyInterfaceSettings(AnalyzerState& state, const InterfaceDialogInput& input);

// The test page's buttons; Trace and ReadPro write to the test page's text pane.
void ReadTrace(AnalyzerState& state);
void ReadProperties(AnalyzerState& state);
void ResetFpga(AnalyzerState& state);
// The trace text: "Trace Pointer=" P, then the buffer from byte P on, 8 lines of 16 bytes.
QStringList traceText(const std::array<std::uint8_t, 128>& buffer, int pointer);

} // namespace seiran
