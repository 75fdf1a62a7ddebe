#include "files/FileMenu.h"

#include "core/AnalyzerState.h"
#include "files/DataFile.h"
#include "files/GeneratorFile.h"
#include "generator/GeneratorCells.h"
#include "view/Pages.h"

namespace seiran {

namespace {

// The filters of the two dialogs; "filter 1" of a preset is the first entry.
const QStringList kSaveFilters = {
    QStringLiteral("ﾛｼﾞｱﾅﾌｧｲﾙ (*.ana)"),
    QStringLiteral("波形発生ﾌｧｲﾙ(*.gen)"),
    QStringLiteral("ﾌﾟﾛﾄｺﾙﾃﾞｰﾀﾌｧｲﾙ(*.doc)"),
    QStringLiteral("ｴｸｾﾙ用ﾌｧｲﾙ(*.csv)"),
    QStringLiteral("Memory Initialization File(*.mif)"),
    QStringLiteral("すべてのﾌｧｲﾙ (*.*)"),
};
const QStringList kOpenFilters = {
    QStringLiteral("ﾛｼﾞｱﾅﾌｧｲﾙ (*.ana)"),
    QStringLiteral("波形発生ﾌｧｲﾙ(*.gen)"),
    QStringLiteral("ﾌﾟﾛﾄｺﾙﾃﾞｰﾀﾌｧｲﾙ(*.doc)"),
    QStringLiteral("すべてのﾌｧｲﾙ (*.*)"),
};

struct Kind {
    const char* extension;
    int filterIndex;
};

Kind kindOf(int page)
{
    if (IsGeneratorPage(page))
        return {"gen", 1};
    if (page == kProtocolPage)
        return {"doc", 2};
    return {"ana", 0};
}

FileDialogRequest preset(int page, const QStringList& filters, bool withSuffix)
{
    const Kind kind = kindOf(page);
    FileDialogRequest r;
    r.fileName = QStringLiteral("*.") + QLatin1String(kind.extension);
    r.filters = filters;
    r.filterIndex = kind.filterIndex;
    if (withSuffix)
        r.defaultSuffix = QLatin1String(kind.extension);
    return r;
}

QString& fileNameOf(AnalyzerState& state, int page) { return state.controls.pageFileName[std::size_t(page)]; }

// A page written to its file holds nothing unsaved any more.
bool savedAs(AnalyzerState& state, int page, const QString& name)
{
    const bool saved = SaveDataFile(state, page, name);
    if (saved)
        state.controls.pageUnsaved[std::size_t(page)] = false;
    return saved;
}

} // namespace

bool PageHasDataFile(int page) { return IsAnalyzerPage(page) || IsGeneratorPage(page) || page == kProtocolPage; }

FileDialogRequest SaveDialogPreset(int page) { return preset(page, kSaveFilters, true); }

FileDialogRequest OpenDialogPreset(int page) { return preset(page, kOpenFilters, false); }

bool mnuSaveClick(AnalyzerState& state)
{
    const int page = state.controls.currentPage;
    if (!PageHasDataFile(page) || (IsGeneratorPage(page) && RefuseGeneratorSave(state, page)))
        return false;
    const QString& name = fileNameOf(state, page);
    if (name.isEmpty())
        return mnuSaveAsClick(state);
    return savedAs(state, page, name);
}

bool mnuSaveAsClick(AnalyzerState& state)
{
    const int page = state.controls.currentPage;
    if (!PageHasDataFile(page) || (IsGeneratorPage(page) && RefuseGeneratorSave(state, page)))
        return false;
    const QString chosen = state.frontEnd().chooseSaveFile(SaveDialogPreset(page));
    if (chosen.isEmpty())
        return false;
    fileNameOf(state, page) = chosen;
    state.controls.fileCaption = chosen;
    return savedAs(state, page, chosen);
}

bool mnuOpenClick(AnalyzerState& state)
{
    const int page = state.controls.currentPage;
    if (!PageHasDataFile(page))
        return false;
    if (RefuseLoadWhileRunning(state, page))
        return false;
    // A large generator page plays captures: its dialog offers analyzer files.
    const bool playsCaptures = IsLargeGeneratorPage(page, state.pages[std::size_t(page)]);
    const QString chosen = state.frontEnd().chooseOpenFile(OpenDialogPreset(playsCaptures ? 0 : page));
    if (chosen.isEmpty())
        return false;
    // Only a file that was read becomes the page's file: a refused one must not be the target of
    // the next Save, which would overwrite it with the page's old data.
    if (!OpenDataFile(state, page, chosen))
        return false;
    state.controls.pageUnsaved[std::size_t(page)] = false;
    fileNameOf(state, page) = chosen;
    state.controls.fileCaption = chosen;
    return true;
}

} // namespace seiran
