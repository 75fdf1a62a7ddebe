#pragma once

#include "Clock.h"
#include "DeviceCommands.h"
#include "DeviceState.h"
#include "MessageLog.h"
#include "ProgramPaths.h"
#include "capture/CaptureState.h"
#include "capture/TransferWorkspace.h"
#include "core/ControlState.h"
#include "core/InstrumentState.h"
#include "files/DisplaySettings.h"
#include "files/SettingsFile.h"
#include "find/FindSettings.h"
#include "view/Pages.h"
#include "protocol/GridClipboard.h"
#include "protocol/ProtocolState.h"
#include "link/RemoteLogin.h"
#include "generator/GeneratorState.h"
#include "protocol/ProtocolDataFile.h"
#include "protocol/ResultDocument.h"
#include "render/PageView.h"
#include "view/PageState.h"

#include <QDateTime>
#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>

namespace seiran {

class FrontEnd;
struct CompareLists;
namespace link {
class RemoteLink;
}

// The one state object of the analyzer: created once at start, it owns the device state, the
// instrument state, the ten pages with their sample storage, the settings and the state of the
// controls. Every operation of the program is a function on it; windows and the command-line
// program only call those functions and show what it holds.
class AnalyzerState {
public:
    // The clock and the front end outlive the state. paths: where the built-in files, the settings
    // file and the user's files are (a plain folder for all of them).
    AnalyzerState(Clock& clock, FrontEnd& frontEnd, const ProgramPaths& paths);
    ~AnalyzerState();
    AnalyzerState(const AnalyzerState&) = delete;
    AnalyzerState& operator=(const AnalyzerState&) = delete;

    Clock& clock() { return m_clock; }
    FrontEnd& frontEnd() { return m_frontEnd; }

    // Seeds the generator of the random start words (start-up seeds it from the time).
    void seedRandom(std::uint32_t seed) { random.seed(seed); }

    // The clock period of the module serving a page, in nS: built-in analyzers run on the
    // analyzer clock, built-in generators on the generator clock, user modules on the user clock.
    int pageClockPeriod(int page) const;
    // The sampling interval the page has chosen, as its interval list shows it ("10nS").
    QString intervalText(int page) const;
    // The date and time written into log lines ("2026/12/10 9:05:03"); tests may replace it.
    std::function<QDateTime()> wallClock = [] { return QDateTime::currentDateTime(); };
    QString timeStamp() const;

    DeviceState device;
    MessageLog log;
    DeviceCommands commands{device, log};
    InstrumentState instrument;
    UserSettings settings;
    ControlState controls;
    DisplayDialogState displayDialog;
    std::array<PageState, kPageCount> pages{};
    std::array<PageView, kPageCount> pageViews;
    CaptureState capture;
    TransferWorkspace transferWorkspace;
    std::unique_ptr<CompareLists> compareLists; // made by the first waveform compare
    RepeatSaveSettings repeatSave;
    // ---- generator pages: the cell view's mouse gesture and the run control's entry points
    GeneratorEditState generatorEdit;
    QString ProgramFolder;
    // Where the settings file and the files the user saves go when that is not the program folder
    // (an installed program): empty means the program folder.
    QString SettingsFolder;
    QString UserDataFolder;
    QString settingsFolder() const { return SettingsFolder.isEmpty() ? ProgramFolder : SettingsFolder; }
    QString userDataFolder() const { return UserDataFolder.isEmpty() ? ProgramFolder : UserDataFolder; }
    std::mt19937 random;

    // The protocol page's definition and settings grid, and the cell selections of pages 0 to 8
    // that the Edit menu's Cut, Copy and Paste act on.
    ProtocolState protocol;
    std::array<GridSelection, kGridSelectionPages> gridSelection{};
    // The remote instrument: the interface dialog's settings, and the TCP link, made when first
    // used (remoteLinkOf) and attached to the device layer then.
    RemoteSettings remote;
    std::unique_ptr<link::RemoteLink> remoteLink;
    // The test page's text pane (Trace).
    QStringList testPageText;
    // The protocol page's result pane (the listing the decoders print, saved as the protocol
    // data file) and the data file's link to the definition chooser.
    ResultDocument protocolResult;
    ProtocolChooserLink protocolChooser;
    // Find and next: the find dialog's kind, texts and resume point of each analyzer page.
    std::array<FindSettings, kAnalyzerPageCount> find{};

private:
    Clock& m_clock;
    FrontEnd& m_frontEnd;
};

// The program folder: SEIRAN_HOME when set, else the folder of the program file, or share/seiran
// beside it once installed (defaultProgramPaths() tells the whole search).
QString defaultProgramFolder();

} // namespace seiran
