// An installed analyzer reads its built-in files from the shared program folder and keeps
// "Seiran.ini" in the user's settings folder; with one folder, everything stays together.

#include "ManualClock.h"
#include "ProgramPaths.h"
#include "RecordingFrontEnd.h"
#include "core/AnalyzerState.h"
#include "files/SettingsFile.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace seiran;

TEST(SettingsFolder, PerUserSettingsStayOutOfTheProgramFolder)
{
    QTemporaryDir root;
    ASSERT_TRUE(root.isValid());
    ProgramPaths paths;
    paths.programFolder = root.filePath(QStringLiteral("share/seiran"));
    paths.settingsFolder = root.filePath(QStringLiteral("config/seiran"));
    paths.dataFolder = root.filePath(QStringLiteral("data/seiran"));
    paths.perUser = true;
    for (const QString& folder : {paths.programFolder, paths.settingsFolder, paths.dataFolder})
        ASSERT_TRUE(QDir().mkpath(folder));

    ManualClock clock;
    RecordingFrontEnd frontEnd;
    AnalyzerState state(clock, frontEnd, paths);
    EXPECT_EQ(state.ProgramFolder, paths.programFolder);
    EXPECT_EQ(state.userDataFolder(), paths.dataFolder);

    LoadSettings(state);
    EXPECT_TRUE(QFileInfo::exists(QDir(paths.settingsFolder).filePath(kSettingsFileName)));
    EXPECT_FALSE(QFileInfo::exists(QDir(paths.programFolder).filePath(kSettingsFileName)));

    // A changed setting is read back from the same place by the next start.
    state.settings.channelOrigin = 1;
    ASSERT_TRUE(SaveSettings(state));
    AnalyzerState next(clock, frontEnd, paths);
    LoadSettings(next);
    EXPECT_EQ(next.settings.channelOrigin, 1);
}

TEST(SettingsFolder, OneFolderHoldsEverything)
{
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    ManualClock clock;
    RecordingFrontEnd frontEnd;
    AnalyzerState state(clock, frontEnd, folder.path());
    EXPECT_EQ(state.settingsFolder(), folder.path());
    EXPECT_EQ(state.userDataFolder(), folder.path());
    LoadSettings(state);
    EXPECT_TRUE(QFileInfo::exists(folder.filePath(kSettingsFileName)));

    // Pointing the program folder elsewhere moves the settings with it, as before.
    QTemporaryDir other;
    state.ProgramFolder = other.path();
    ASSERT_TRUE(SaveSettings(state));
    EXPECT_TRUE(QFileInfo::exists(other.filePath(kSettingsFileName)));
}
