#pragma once

#include <QString>

#include <functional>
#include <utility>

namespace seiran {

// Where the programs find their files.
//
// programFolder holds the built-in files the programs only read: the configuration files, the
// built-in protocol definitions and the self-test files. settingsFolder holds "Seiran.ini", and
// dataFolder the files the user saves there (protocol definitions). In the build folder and under
// SEIRAN_HOME all three are one folder, as the programs have always had it; once installed, the
// built-in files are shared and read-only, so the user's own files go to per-user folders.
struct ProgramPaths {
    ProgramPaths() = default;
    // Everything in one folder (the build folder, SEIRAN_HOME, a test's temporary folder).
    // Not explicit: callers that knew only one folder keep passing it.
    ProgramPaths(QString folder)
        : programFolder(folder)
        , settingsFolder(folder)
        , dataFolder(std::move(folder))
    {
    }

    QString programFolder;
    QString settingsFolder;
    QString dataFolder;
    // The settings and data folders are the user's own, apart from the program folder.
    bool perUser = false;
};

// What the search looks at: the environment and the program's own folder. Kept apart so that
// every case can be tried without changing the process environment.
struct ProgramPathInputs {
    QString seiranHome;     // SEIRAN_HOME
    QString xdgConfigHome;  // XDG_CONFIG_HOME
    QString xdgDataHome;    // XDG_DATA_HOME
    QString home;           // the user's home folder
    QString applicationDir; // the folder of the program file
    // Whether the user may write into a folder; the file system's answer unless a test says.
    std::function<bool(const QString&)> isWritable;
};

// The installed data folder relative to the program's folder ("../share/seiran").
QString installedDataRelativePath();

// The search, in this order:
//   1. SEIRAN_HOME, when set and not empty: all three folders.
//   2. An installed program (bin/ with share/seiran/ beside it): the built-in files from
//      share/seiran/, settings in $XDG_CONFIG_HOME/seiran (~/.config/seiran), the user's files in
//      $XDG_DATA_HOME/seiran (~/.local/share/seiran). Relative XDG values are ignored.
//   3. Otherwise the program's own folder holds the built-in files, and the settings and the
//      user's files too when the user may write there; when not, the per-user folders of 2.
ProgramPaths resolveProgramPaths(const ProgramPathInputs& inputs);

// The inputs of this process: its environment and QCoreApplication::applicationDirPath().
ProgramPathInputs currentProgramPathInputs();

// The paths of this process; per-user folders are created when missing.
ProgramPaths defaultProgramPaths();

} // namespace seiran
