#include "ProgramPaths.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <optional>

using namespace seiran;

namespace {

// A fake machine: a home folder, a build folder (bin/ alone) and an installed tree
// (usr/bin/ with usr/share/seiran/ beside it).
struct Machine {
    QTemporaryDir root;
    QString path(const QString& relative) const { return QDir(root.path()).filePath(relative); }

    Machine()
    {
        for (const char* folder : {"home/ann", "build/bin", "usr/bin", "usr/share/seiran", "cfg", "data", "seiran-home"})
            QDir().mkpath(path(QString::fromLatin1(folder)));
    }
};

struct Case {
    const char* name;
    const char* seiranHome;    // relative to the machine's root, or nullptr
    const char* xdgConfigHome; // taken as it stands when it starts with '!', else under the root
    const char* xdgDataHome;
    const char* applicationDir;
    std::optional<bool> writable; // the folder check's answer; the file system's when not given
    const char* programFolder;
    const char* settingsFolder;
    const char* dataFolder;
    bool perUser;
};

// Every search order case: where the built-in files are read and where the user's files go.
const Case kCases[] = {
    {"build folder: everything beside the program", nullptr, nullptr, nullptr, "build/bin", std::nullopt,
     "build/bin", "build/bin", "build/bin", false},
    {"build folder, XDG set: still beside the program", nullptr, "cfg", "data", "build/bin", std::nullopt,
     "build/bin", "build/bin", "build/bin", false},
    {"read-only program folder: per-user settings", nullptr, nullptr, nullptr, "build/bin", false,
     "build/bin", "home/ann/.config/seiran", "home/ann/.local/share/seiran", true},
    {"read-only program folder, XDG set", nullptr, "cfg", "data", "build/bin", false,
     "build/bin", "cfg/seiran", "data/seiran", true},
    {"installed, XDG unset: the home defaults", nullptr, nullptr, nullptr, "usr/bin", std::nullopt,
     "usr/share/seiran", "home/ann/.config/seiran", "home/ann/.local/share/seiran", true},
    {"installed and writable: still per-user", nullptr, nullptr, nullptr, "usr/bin", true,
     "usr/share/seiran", "home/ann/.config/seiran", "home/ann/.local/share/seiran", true},
    {"installed, XDG set", nullptr, "cfg", "data", "usr/bin", std::nullopt,
     "usr/share/seiran", "cfg/seiran", "data/seiran", true},
    {"installed, relative XDG values are ignored", nullptr, "!rel/cfg", "!rel/data", "usr/bin", std::nullopt,
     "usr/share/seiran", "home/ann/.config/seiran", "home/ann/.local/share/seiran", true},
    {"SEIRAN_HOME over an installed program", "seiran-home", "cfg", "data", "usr/bin", std::nullopt,
     "seiran-home", "seiran-home", "seiran-home", false},
    {"SEIRAN_HOME over a read-only build folder", "seiran-home", nullptr, nullptr, "build/bin", false,
     "seiran-home", "seiran-home", "seiran-home", false},
};

QString resolved(const Machine& m, const char* text)
{
    if (!text)
        return {};
    if (text[0] == '!')
        return QString::fromUtf8(text + 1);
    return QDir::cleanPath(m.path(QString::fromUtf8(text)));
}

} // namespace

TEST(ProgramPaths, SearchOrder)
{
    Machine m;
    ASSERT_TRUE(m.root.isValid());
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        ProgramPathInputs in;
        in.seiranHome = resolved(m, c.seiranHome);
        in.xdgConfigHome = resolved(m, c.xdgConfigHome);
        in.xdgDataHome = resolved(m, c.xdgDataHome);
        in.home = m.path(QStringLiteral("home/ann"));
        in.applicationDir = m.path(QString::fromUtf8(c.applicationDir));
        if (c.writable) {
            const bool answer = *c.writable;
            in.isWritable = [answer](const QString&) { return answer; };
        }
        const ProgramPaths paths = resolveProgramPaths(in);
        EXPECT_EQ(QDir::cleanPath(paths.programFolder), resolved(m, c.programFolder));
        EXPECT_EQ(QDir::cleanPath(paths.settingsFolder), resolved(m, c.settingsFolder));
        EXPECT_EQ(QDir::cleanPath(paths.dataFolder), resolved(m, c.dataFolder));
        EXPECT_EQ(paths.perUser, c.perUser);
    }
}

// The folder check asks the file system when no test answers for it: a folder the user made is
// writable, so a build folder keeps everything beside the program.
TEST(ProgramPaths, FileSystemDecidesWritable)
{
    Machine m;
    ProgramPathInputs in;
    in.home = m.path(QStringLiteral("home/ann"));
    in.applicationDir = m.path(QStringLiteral("build/bin"));
    EXPECT_FALSE(resolveProgramPaths(in).perUser);
    in.applicationDir = m.path(QStringLiteral("no/such/folder"));
    EXPECT_TRUE(resolveProgramPaths(in).perUser);
}
