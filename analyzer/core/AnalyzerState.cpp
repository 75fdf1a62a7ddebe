#include "core/AnalyzerState.h"

#include "FrontEnd.h"
#include "capture/Compare.h"
#include "generator/GeneratorRange.h"
#include "generator/GeneratorRun.h"
#include "link/RemoteLink.h"
#include "protocol/ProtocolPage.h"
#include "view/PageLists.h"

#include <QDir>

namespace seiran {

AnalyzerState::AnalyzerState(Clock& clock, FrontEnd& frontEnd, const ProgramPaths& paths)
    : ProgramFolder(paths.programFolder)
    , SettingsFolder(paths.perUser ? paths.settingsFolder : QString())
    , UserDataFolder(paths.perUser ? paths.dataFolder : QString())
    , m_clock(clock)
    , m_frontEnd(frontEnd)
{
    log.setFrontEnd(&frontEnd);
    repeatSave.folder = QDir(QDir::homePath()).filePath(QStringLiteral("tobira_work"));
    // The generator pages' buttons, lists and range fields reach the run control through these
    // hooks, so a test of the controls can watch them without an instrument.
    GeneratorRunControl& run = generatorEdit.runControl;
    run.run = StartGeneration;
    run.stop = StopGeneration;
    run.sendInterval = SendGeneratorInterval;
    run.sendDataCount = SendGeneratorDataCount;
    run.sendTimes = SendGeneratorTimes;
    run.rangeStartLeft = [](AnalyzerState& s, int page) { GenStartTimeExit(s, page, s.pages[std::size_t(page)].GenStartText); };
    run.rangeEndLeft = [](AnalyzerState& s, int page) { GenEndTimeExit(s, page, s.pages[std::size_t(page)].GenEndText); };
    // A protocol data file names its definition; the chooser is the protocol page's own.
    protocolChooser.currentName = [this] { return protocol.chooserText; };
    protocolChooser.choose = [this](const QString& name) { ChooseProtocolByName(*this, name); };
}

AnalyzerState::~AnalyzerState() = default;

int AnalyzerState::pageClockPeriod(int page) const
{
    const int module = pages[std::size_t(page)].PageModule;
    if (module < kFirstBuiltInSlot)
        return settings.IpClockPeriod;
    return IsGeneratorPage(page) ? instrument.GeneratorClockPeriod() : instrument.AnalyzerClockPeriod();
}

QString AnalyzerState::intervalText(int page) const
{
    return IntervalText(pageClockPeriod(page), pages[std::size_t(page)].intervalIndex);
}

QString AnalyzerState::timeStamp() const
{
    // The short date and long time of the log lines.
    return wallClock().toString(QStringLiteral("yyyy/MM/dd H:mm:ss"));
}

QString defaultProgramFolder()
{
    return resolveProgramPaths(currentProgramPathInputs()).programFolder;
}

} // namespace seiran
