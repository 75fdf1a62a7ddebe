/*
 * Chooses the program, settings and data folders from a set of inputs. resolveProgramPaths tries
 * SEIRAN_HOME first, then an installed share folder beside the program, then the program folder
 * itself. defaultProgramPaths feeds it this process's environment and creates the per-user
 * folders.
 */
#include "ProgramPaths.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#ifndef SEIRAN_INSTALLED_DATA_RELATIVE
// A build can define its own relative path; this is the value used when none is given.
#define SEIRAN_INSTALLED_DATA_RELATIVE "../share/seiran"
#endif

namespace seiran {

namespace {

// An XDG base folder: the variable when it is an absolute path, else the fallback under home.
QString xdgFolder(const QString& variable, const QString& home, const QString& fallback)
{
    // An empty or relative value falls back: XDG_CONFIG_HOME set to "cfg" gives home/.config.
    if (!variable.isEmpty() && QDir::isAbsolutePath(variable))
        return QDir::cleanPath(variable);
    return QDir::cleanPath(QDir(home).filePath(fallback));
}

ProgramPaths perUserPaths(const ProgramPathInputs& in, const QString& programFolder)
{
    ProgramPaths paths;
    paths.programFolder = programFolder;
    // Both XDG bases get a "seiran" subfolder, so home /home/u gives /home/u/.config/seiran.
    paths.settingsFolder = QDir(xdgFolder(in.xdgConfigHome, in.home, QStringLiteral(".config"))).filePath(QStringLiteral("seiran"));
    paths.dataFolder = QDir(xdgFolder(in.xdgDataHome, in.home, QStringLiteral(".local/share"))).filePath(QStringLiteral("seiran"));
    paths.perUser = true;
    return paths;
}

QString envText(const char* name)
{
    // An unset variable yields an empty string, which the search treats as not given.
    return QString::fromLocal8Bit(qgetenv(name));
}

} // namespace

QString installedDataRelativePath()
{
    return QStringLiteral(SEIRAN_INSTALLED_DATA_RELATIVE);
}

ProgramPaths resolveProgramPaths(const ProgramPathInputs& in)
{
    if (!in.seiranHome.isEmpty())
        return ProgramPaths(in.seiranHome);

    // A program in /opt/x/bin looks for /opt/x/share/seiran.
    const QString installed = QDir::cleanPath(QDir(in.applicationDir).filePath(installedDataRelativePath()));
    if (QFileInfo(installed).isDir())
        return perUserPaths(in, installed);

    // A test can answer through isWritable without touching the file system.
    const bool writable = in.isWritable ? in.isWritable(in.applicationDir) : QFileInfo(in.applicationDir).isWritable();
    if (writable)
        return ProgramPaths(in.applicationDir);
    // The built-in files stay in the program folder even when the settings move to per-user
    // folders.
    return perUserPaths(in, in.applicationDir);
}

ProgramPathInputs currentProgramPathInputs()
{
    ProgramPathInputs in;
    in.seiranHome = envText("SEIRAN_HOME");
    in.xdgConfigHome = envText("XDG_CONFIG_HOME");
    in.xdgDataHome = envText("XDG_DATA_HOME");
    in.home = QDir::homePath();
    in.applicationDir = QCoreApplication::applicationDirPath();
    return in;
}

ProgramPaths defaultProgramPaths()
{
    const ProgramPaths paths = resolveProgramPaths(currentProgramPathInputs());
    if (paths.perUser) {
        // A folder that cannot be made shows up later as the settings file's write error.
        QDir().mkpath(paths.settingsFolder);
        QDir().mkpath(paths.dataFolder);
    }
    return paths;
}

} // namespace seiran
