/*
 * Runs the protocol definition page. A chooser lists the built-in .ptc names and then the open,
 * save and save-as commands, and cmbProtocolChange sends each entry either to a command or to a
 * search of the folders for that name. A definition file is read into ProtocolText, and
 * LoadProtocolGrid fills the grid from it and records GlobalItemCount, PartCount and gridOrigin.
 * WriteProtocolGrid depends on those recorded values to put the grid back into the same lines, so
 * a write-back is only meaningful after a successful load. Clicks on choice cells cycle their
 * texts, and ReadProtocolSettings hands the grid rows to the analysis.
 */
#include "protocol/ProtocolPage.h"

#include "SystemErrorText.h"
#include "Cp932Text.h"
#include "FileReplace.h"
#include "FrontEnd.h"
#include "core/AnalyzerState.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>

namespace seiran {

namespace {

// Definitions are a few kilobytes; anything far larger is no definition and is not read whole.
constexpr qint64 kLargestDefinition = 1 << 20;

ProtocolState& ptc(AnalyzerState& state) { return state.protocol; }

// This is read from the settings at each call. LoadProtocolGrid keeps the value in use in
// gridOrigin, so that a later change of the setting cannot alter how the shown grid is written
// back.
int origin(const AnalyzerState& state) { return state.settings.channelOrigin; }

// Where a definition of `folder` is saved: the user's data folder in place of a program folder
// that is shared and read-only once installed (the same folder when run from the build).
QString savingFolder(const AnalyzerState& state, const QString& folder)
{
    // The folders are compared as strings. Any folder other than the program folder is saved in
    // place.
    return folder == state.ProgramFolder ? state.userDataFolder() : folder;
}

// Opening starts in ProtocolFolder, while saving starts in the folder it would be redirected to.
// Only saving adds a default suffix.
FileDialogRequest ptcDialog(const AnalyzerState& state, bool save)
{
    FileDialogRequest request;
    request.caption = save ? kPtcSaveAsCommand : kPtcOpenCommand;
    request.folder = save ? savingFolder(state, state.protocol.ProtocolFolder) : state.protocol.ProtocolFolder;
    request.filters = {QStringLiteral("ﾌﾟﾛﾄｺﾙﾌｧｲﾙ(*.ptc)"), QStringLiteral("すべてのﾌｧｲﾙ (*.*)")};
    request.filterIndex = 0;
    request.fileName = QStringLiteral("*.ptc");
    if (save)
        request.defaultSuffix = QStringLiteral("ptc");
    return request;
}

// Reads a definition file into `lines`; false with the reason logged.
bool readDefinitionFile(AnalyzerState& state, const QString& path, QStringList& lines)
{
    const QString name = QFileInfo(path).fileName();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        state.log.AddMessage(name + QStringLiteral("を読み込めません。") + fileErrorText(file));
        return false;
    }
    if (file.size() > kLargestDefinition) {
        state.log.AddMessage(name + QStringLiteral("は大き過ぎてプロトコルファイルではありません。"));
        return false;
    }
    // Asking for one byte more than the limit catches a file that grew after the size check above.
    const QByteArray bytes = file.read(kLargestDefinition + 1);
    if (file.error() != QFileDevice::NoError || bytes.size() > kLargestDefinition) {
        state.log.AddMessage(name + QStringLiteral("を読み込めません。") + file.errorString());
        return false;
    }
    int badLine = 0;
    if (!decodeDefinitionBytes(bytes, lines, &badLine)) {
        state.log.AddMessage(name + QStringLiteral("の%1行目にShift-JISでない文字があります。").arg(badLine + 1));
        return false;
    }
    return true;
}

void appendChooserItem(ProtocolState& p, const QString& name)
{
    // A name is never listed twice, but it is shown in chooserText even when it was already
    // listed.
    if (!p.chooserItems.contains(name))
        p.chooserItems.append(name);
    p.chooserText = name;
}

// Writes the grid into the text and the text to `path`; false with the reason logged or shown.
bool saveDefinition(AnalyzerState& state, const QString& path)
{
    // The grid goes back into ProtocolText first. When that fails, nothing is written to disk.
    if (!WriteProtocolGrid(state)) {
        state.log.AddMessage(QStringLiteral("プロトコルファイルの形が崩れているため保存できません。"));
        return false;
    }
    const TextFileError error = writeCp932Lines(path, state.protocol.ProtocolText);
    if (!error.ok()) {
        state.frontEnd().showError(writeFailureText(error));
        return false;
    }
    return true;
}

void openCommand(AnalyzerState& state)
{
    ProtocolState& p = ptc(state);
    const QString path = state.frontEnd().chooseOpenFile(ptcDialog(state, false));
    if (path.isEmpty()) {
        // On cancel the chooser shows the loaded definition again instead of the command text.
        p.chooserText = p.ProtocolFileName;
        return;
    }
    QStringList lines;
    if (!readDefinitionFile(state, path, lines)) {
        p.analysisEnabled = false;
        p.chooserText = p.ProtocolFileName;
        return;
    }
    // ProtocolText is replaced before the grid is loaded. If LoadProtocolGrid refuses it, the grid
    // stays as it was and analysis is disabled.
    p.ProtocolText = lines;
    const QFileInfo info(path);
    appendChooserItem(p, info.fileName());
    p.ProtocolFolder = info.absolutePath();
    LoadProtocolGrid(state);
}

void saveCommand(AnalyzerState& state)
{
    ProtocolState& p = ptc(state);
    // A save aimed at the program folder goes into the user's data folder, which is created if
    // needed. ProtocolFolder moves there only when the save succeeds, so later loads find the
    // user's copy first.
    const QString folder = savingFolder(state, p.ProtocolFolder);
    if (folder != p.ProtocolFolder)
        QDir().mkpath(folder);
    if (saveDefinition(state, QDir(folder).filePath(p.ProtocolFileName)))
        p.ProtocolFolder = folder;
    // The chooser entry was the save command, so it is set back to the file name that
    // cmbProtocolChange then stores.
    p.chooserText = p.ProtocolFileName;
}

void saveAsCommand(AnalyzerState& state)
{
    ProtocolState& p = ptc(state);
    const QString path = state.frontEnd().chooseSaveFile(ptcDialog(state, true));
    if (path.isEmpty() || !saveDefinition(state, path)) {
        p.chooserText = p.ProtocolFileName;
        return;
    }
    // Setting chooserText to the new name makes cmbProtocolChange record it as ProtocolFileName.
    appendChooserItem(p, QFileInfo(path).fileName());
}

// A definition name: from ProtocolFolder (the user's data folder first when that is the program
// folder: the user's own copies of built-in definitions are saved there), else from the user's
// data folder, else from ProgramFolder. False when it was not
// loaded; ProtocolFileName then keeps its value.
bool loadNamedDefinition(AnalyzerState& state, const QString& name)
{
    ProtocolState& p = ptc(state);
    QString path;
    // When ProtocolFolder is not the program folder, the first two entries are the same folder. If
    // no folder holds the file, path ends as the program folder's path, and the check below
    // refuses it.
    for (const QString& folder : {savingFolder(state, p.ProtocolFolder), p.ProtocolFolder, state.userDataFolder(), state.ProgramFolder}) {
        path = QDir(folder).filePath(name);
        if (QFileInfo(path).isFile())
            break;
    }
    if (!QFileInfo(path).isFile()) {
        state.log.AddMessage(name + QStringLiteral("が見つかりません。"));
        p.analysisEnabled = false;
        return false;
    }
    QStringList lines;
    if (!readDefinitionFile(state, path, lines)) {
        p.analysisEnabled = false;
        return false;
    }
    p.ProtocolText = lines;
    LoadProtocolGrid(state);
    return true;
}

// The result is the entry after `value` in the ring, wrapping to the first, or `value` itself when
// it is not in the ring. Example: "Fall" in {"Rise", "Fall"} is at 1, and (1 + 1) % 2 = 0 gives
// "Rise". Every ring passed in is nonempty.
QString cycled(const QString& value, const QStringList& ring)
{
    const qsizetype at = ring.indexOf(value);
    return at < 0 ? value : ring[(at + 1) % ring.size()];
}

// The rows of the choice cells per communication type, in the row order of the built-in files.
struct ChoiceRows {
    // first..last are the column-1 rows treated as choice cells, and the other fields are single
    // rows, with -1 meaning none. The defaults make last lower than first, so an unknown type has
    // no choice rows.
    int first = 0, last = -1;
    int startPoint = -1, endPoint = -1, timeDisplay = -1, parity = -1;
};

ChoiceRows choiceRowsOf(const QString& type)
{
    if (type == u"同期シリアル(Bit単位)")
        return {6, 10, 8, 9, 10, -1};
    // Example: for the asynchronous type, rows 5 to 11 are choice cells: parity in 8, start point
    // in 9, end point in 10 and time display in 11.
    if (type == u"非同期シリアル")
        return {5, 11, 9, 10, 11, 8};
    if (type == u"I2C")
        return {5, 7, 5, 6, 7, -1};
    return {};
}

} // namespace

const QStringList& builtInDefinitionNames()
{
    static const QStringList names{
        QStringLiteral("232C.ptc"),  QStringLiteral("I2C.ptc"),         QStringLiteral("SPI.ptc"),
        QStringLiteral("QSPI.ptc"),  QStringLiteral("MICROWIRE.ptc"),   QStringLiteral("非同期シリアル.ptc"),
        QStringLiteral("同期シリアル(Bit単位).ptc")};
    return names;
}

void InitProtocolPage(AnalyzerState& state)
{
    ProtocolState& p = ptc(state);
    p.grid.setHeader();
    p.chooserItems = builtInDefinitionNames();
    // The commands follow the built-in names, so the names take the first indexes.
    p.chooserItems << kPtcOpenCommand << kPtcSaveCommand << kPtcSaveAsCommand;
    p.ProtocolFolder = state.ProgramFolder;
    p.ProtocolFileName = kDefaultDefinition;
    p.chooserText = kDefaultDefinition;
    // The default is loaded through the same path as a user's choice. If it is missing from the
    // list, the index is -1 and nothing is loaded.
    cmbProtocolChange(state, int(p.chooserItems.indexOf(kDefaultDefinition)));
}

void cmbProtocolChange(AnalyzerState& state, int index)
{
    ProtocolState& p = ptc(state);
    // Out-of-range indexes are ignored, including the -1 that indexOf gives for an unlisted text.
    if (index < 0 || index >= p.chooserItems.size())
        return;
    const QString entry = p.chooserItems[index];
    // Analysis is enabled first, and each failure path turns it off again.
    p.analysisEnabled = true;
    p.chooserText = entry;
    if (entry == kPtcOpenCommand) {
        openCommand(state);
    } else if (entry == kPtcSaveCommand) {
        saveCommand(state);
    } else if (entry == kPtcSaveAsCommand) {
        saveAsCommand(state);
    } else if (!loadNamedDefinition(state, entry)) {
        return;
    }
    // Each command sets chooserText back to a definition name, so ProtocolFileName never takes a
    // command text.
    p.ProtocolFileName = p.chooserText;
}

void ChooseProtocolByName(AnalyzerState& state, const QString& name)
{
    ProtocolState& p = ptc(state);
    const bool command = name == kPtcOpenCommand || name == kPtcSaveCommand || name == kPtcSaveAsCommand;
    // Command texts, empty names, ".." and names with a path separator are refused, so a name is
    // looked up only as a file name inside loadNamedDefinition's folders.
    const bool bareName = !name.isEmpty() && !name.contains(u'/') && !name.contains(u'\\') && name != QStringLiteral("..");
    p.analysisEnabled = true;
    p.chooserText = name;
    if (command || !bareName) {
        state.log.AddMessage(name + QStringLiteral("が見つかりません。"));
        p.analysisEnabled = false;
        return;
    }
    if (!loadNamedDefinition(state, name))
        return;
    // The name joins the chooser only after it has loaded.
    if (!p.chooserItems.contains(name))
        p.chooserItems.append(name);
    p.ProtocolFileName = name;
}

bool LoadProtocolDefinition(AnalyzerState& state, const QString& nameOrPath)
{
    ProtocolState& p = ptc(state);
    QString path = nameOrPath;
    // An existing file is used as given. Otherwise a plain file name is looked for in the user's
    // data folder and then the program folder, while a path that includes folders is not searched
    // for.
    if (!QFileInfo(path).isFile() && QFileInfo(nameOrPath).fileName() == nameOrPath) {
        for (const QString& folder : {state.userDataFolder(), state.ProgramFolder}) {
            path = QDir(folder).filePath(nameOrPath);
            if (QFileInfo(path).isFile())
                break;
        }
    }
    const QFileInfo info(path);
    if (!info.isFile()) {
        state.log.AddMessage(nameOrPath + QStringLiteral("が見つかりません。"));
        p.analysisEnabled = false;
        return false;
    }
    QStringList lines;
    if (!readDefinitionFile(state, path, lines)) {
        p.analysisEnabled = false;
        return false;
    }
    // Row 0 is written here because loadGridFromText clears and fills only rows 1 and below.
    p.grid.setHeader();
    p.ProtocolText = lines;
    p.ProtocolFileName = info.fileName();
    p.ProtocolFolder = info.absolutePath();
    p.analysisEnabled = LoadProtocolGrid(state);
    return p.analysisEnabled;
}

void btnPtcUpDateClick(AnalyzerState& state)
{
    ProtocolState& p = ptc(state);
    // This re-runs the chooser's current entry. A command text re-runs that command, and a text
    // not in the list gives -1, so nothing happens.
    cmbProtocolChange(state, int(p.chooserItems.indexOf(p.chooserText)));
}

bool LoadProtocolGrid(AnalyzerState& state)
{
    ProtocolState& p = ptc(state);
    // Example with origin 0: a stored channel "1" is shown as "0". gridOrigin keeps 0, so the
    // write-back stores "1" again.
    const DefinitionLoad load = loadGridFromText(p.ProtocolText, p.grid, origin(state));
    if (!load.ok()) {
        state.log.AddMessage(definitionErrorText(load.error, load.failedPart));
        p.analysisEnabled = false;
        return false;
    }
    p.gridOrigin = origin(state);
    // These counts fix the row layout used by WriteProtocolGrid and ReadProtocolSettings, and they
    // change only on a successful load.
    p.GlobalItemCount = load.globalItemCount;
    p.PartCount = load.partCount;
    p.communicationType = load.communicationType;
    for (const QString& header : load.ignoredHeaders)
        state.log.AddMessage(header + QStringLiteral("は使われません（パートは10まで）。"));
    if (p.communicationType == u"I2C" && p.PartCount > 0)
        state.log.AddMessage(QStringLiteral("I2Cの場合、パート設定やスクリプトは無効です。"));
    return true;
}

bool WriteProtocolGrid(AnalyzerState& state)
{
    ProtocolState& p = ptc(state);
    return writeGridToText(p.grid, p.GlobalItemCount, p.PartCount, p.gridOrigin, p.ProtocolText);
}

// Entering reloads the grid from ProtocolText, so grid edits not yet written back are replaced.
void EnterProtocolPage(AnalyzerState& state) { LoadProtocolGrid(state); }

// The result is not checked. When the layout does not fit, ProtocolText keeps its old lines.
void LeaveProtocolPage(AnalyzerState& state) { WriteProtocolGrid(state); }

void sgrProtocolMouseDown(AnalyzerState& state, int column, int row)
{
    ProtocolState& p = ptc(state);
    // The flag is recomputed on every click: only cells that are not choice cells can be edited.
    p.gridEditable = false;
    if (column == 1 && row == 1)
        return; // the communication type is chosen by the file, not in the grid
    const ChoiceRows rows = choiceRowsOf(p.communicationType);
    if (column != 1 || row < rows.first || row > rows.last) {
        p.gridEditable = true;
        return;
    }
    QString& cell = p.grid.at(1, row);
    const QString before = cell;
    // Example: an asynchronous cell holding "7" passes the first ring unchanged, becomes "8" in
    // the second, and "8" is not in the third ring.
    if (p.communicationType == u"非同期シリアル")
        cell = cycled(cycled(cycled(cell, {QStringLiteral("AUTO"), QStringLiteral("ビット幅指定")}),
                             {QStringLiteral("7"), QStringLiteral("8")}),
                      {QStringLiteral("1"), QStringLiteral("2")});
    else if (p.communicationType.contains(QStringLiteral("同期")))
        cell = cycled(cycled(cell, {QStringLiteral("Rise"), QStringLiteral("Fall")}),
                      {QStringLiteral("MSB"), QStringLiteral("LSB")});
    // The rings above change only their own texts, so at most one of them applied.
    if (row == rows.parity)
        cell = cycled(cell, {QStringLiteral("偶数"), QStringLiteral("奇数"), QStringLiteral("なし")});
    // The start, end and time rows differ within each type, and parity is -1 or its own row, so
    // each click applies only one of these rings.
    if (row == rows.startPoint)
        cell = cycled(cell, {QStringLiteral("データの最初"), QStringLiteral("カーソルA"), QStringLiteral("カーソルB"),
                             QStringLiteral("カーソルC"), QStringLiteral("カーソルD")});
    if (row == rows.endPoint)
        cell = cycled(cell, {QStringLiteral("データの最後"), QStringLiteral("カーソルA"), QStringLiteral("カーソルB"),
                             QStringLiteral("カーソルC"), QStringLiteral("カーソルD")});
    if (row == rows.timeDisplay)
        cell = cycled(cell, {QStringLiteral("絶対"), QStringLiteral("相対"), QStringLiteral("なし")});
    // The hint is logged on the switch from AUTO to the bit width entry, unless it is already the
    // last log line.
    if (before == u"AUTO" && cell == u"ビット幅指定" && state.log.lastLine() != kBitWidthHint)
        state.log.AddMessage(kBitWidthHint);
}

const ProtocolItem* ProtocolSettings::find(const QString& name) const
{
    // Names match by containment, so the first global item whose name includes `name` is returned.
    const auto it = std::find_if(globals.begin(), globals.end(),
                                 [&](const ProtocolItem& item) { return item.name.contains(name); });
    return it == globals.end() ? nullptr : &*it;
}

ProtocolSettings ReadProtocolSettings(const AnalyzerState& state)
{
    const ProtocolState& p = state.protocol;
    ProtocolSettings settings;
    const auto item = [&](int row) {
        return ProtocolItem{p.grid.at(0, row), p.grid.at(1, row), p.grid.at(2, row)};
    };
    // The clamp keeps the loop inside the grid even if the count is out of range.
    const int globals = std::clamp(p.GlobalItemCount, 0, kLastProtocolGridRow);
    for (int r = 1; r <= globals; ++r)
        settings.globals.push_back(item(r));
    settings.partCount = p.PartCount;
    for (int k = 1; k <= p.PartCount; ++k) {
        const int base = globals + kPartItemCount * (k - 1);
        // A part whose rows would pass the last grid row, or whose first name cell is empty, is
        // skipped. Each kept part carries its own number k, so the numbers can have gaps.
        if (base + kPartItemCount > kLastProtocolGridRow || p.grid.at(0, base + 1).isEmpty())
            continue;
        settings.parts.push_back({k, item(base + 1), item(base + 2), item(base + 3), item(base + 4), item(base + 5)});
    }
    return settings;
}

int ChannelFromGrid(const AnalyzerState& state, const QString& shown)
{
    const QString stored = channelToStored(shown, state.protocol.gridOrigin);
    // The result is the channel counted from 1, as stored in the file, and 0 for an empty cell.
    // Example: origin 0 with "3" shown gives "4", so 4.
    return stored.isEmpty() ? 0 : stored.toInt();
}

} // namespace seiran
