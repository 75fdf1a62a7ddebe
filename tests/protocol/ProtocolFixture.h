/*
 * Builds the shared test base for protocol page tests: an AnalyzerState whose program folder is a
 * fresh temporary directory, plus small file helpers and shortcuts for the definition chooser and
 * grid. The constructor copies every built-in definition from the source tree into that folder, so
 * tests can change or delete them freely. The members are constructed in declaration order, so
 * folder, clock and frontEnd already exist when state is built from them in the initializer list.
 */
#pragma once

// A state object with a program folder of its own holding copies of the built-in definitions.

#include "Cp932Text.h"
#include "ManualClock.h"
#include "RecordingFrontEnd.h"
#include "SourceFolders.h"
#include "core/AnalyzerState.h"
#include "protocol/ProtocolPage.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace seiran::protocoltest {

// Resolves against the source tree's definitions folder, not the temporary one, so it stays the
// unchanged reference that saved copies are compared with.
inline QString builtInPath(const QString& name) { return QDir(QString::fromUtf8(sourcefolders::ptcDefinitions)).filePath(name); }

// A file that cannot be opened gives an empty array, the same as an empty file.
inline QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    // ASSERT_TRUE in a void helper returns only from this helper; Truncate makes shorter content
    // fully replace a longer old file.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// CP932 with CR LF, as definition files are.
inline QByteArray cp932Text(const QStringList& lines)
{
    // Every line, the last included, ends in CR LF: {"a","b"} becomes "a\r\nb\r\n". If any
    // character has no CP932 form the result is an empty array.
    return encodeCp932(lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).value_or(QByteArray());
}

class ProtocolFixture {
public:
    ProtocolFixture() : state(clock, frontEnd, folder.path())
    {
        for (const QString& name : builtInDefinitionNames())
            QFile::copy(builtInPath(name), path(name));
    }

    QString path(const QString& name) const { return QDir(folder.path()).filePath(name); }
    // Gives -1 when the entry is not in the chooser, and choose() then passes that -1 on to
    // cmbProtocolChange.
    int indexOf(const QString& entry) const { return int(state.protocol.chooserItems.indexOf(entry)); }
    void choose(const QString& entry) { cmbProtocolChange(state, indexOf(entry)); }
    const QStringList& log() const { return state.log.lines(); }
    // Column 0 holds item names, column 1 settings and column 2 values or memos; row 0 is the
    // heading row.
    QString cell(int column, int row) const { return state.protocol.grid.at(column, row); }

    QTemporaryDir folder;
    ManualClock clock;
    RecordingFrontEnd frontEnd;
    AnalyzerState state;
};

} // namespace seiran::protocoltest
