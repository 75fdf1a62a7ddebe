#include "core/AnalyzerState.h"

#include "FrontEnd.h"
#include "capture/Compare.h"
#include "link/RemoteLink.h"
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
