#pragma once

// Folders of the source tree that test programs read files from. The build writes where they are
// into one small source file of each test program that names them (FOLDERS of seiran_add_test), so
// the compile flags of the test sources stay the same wherever the tree is checked out. A test
// program that uses a folder it does not name fails to link.

#include <QString>

namespace seiran::sourcefolders {

extern const char testData[];           // tests/<layer>/data of the program's layer
extern const char olderAnalyzerFiles[]; // tests/data/analyzer: data files of the older versions
extern const char generatorFiles[];     // tests/data/generator: expected generator exports
extern const char ptcDefinitions[];     // the built-in protocol definitions
extern const char memoryImages[];       // tests/data/memory: sample memory images written by hand

// `folder`/`name`.
inline QString file(const char* folder, const char* name)
{
    return QString::fromUtf8(folder) + u'/' + QLatin1String(name);
}

} // namespace seiran::sourcefolders
