/*
 * Builds what the find dialog shows from one page's stored find state and that page's capture
 * settings. `btnFindClick` also writes to the page's find state: it clears cursor B's bold flag
 * and can change the stored kind. `FindTimeUnit` supplies the dialog's unit labels.
 */
#include "find/FindDialog.h"

#include "capture/RunModes.h"
#include "annotation/Annotations.h"
#include "core/AnalyzerState.h"

namespace seiran {

QString FindTimeUnit(const QString& text)
{
    // The first unit in this list that occurs in the text wins, so "10mS" gives "mS"; a text with
    // none of them gives "S".
    for (const char* unit : {"nS", "μS", "uS", "mS"})
        if (text.contains(QString::fromUtf8(unit)))
            return QString::fromUtf8(unit);
    return QStringLiteral("S");
}

FindDialogSetup btnFindClick(AnalyzerState& state, int page, bool scrollEnabled)
{
    const PageState& p = state.pages[std::size_t(page)];
    FindSettings& find = state.find[std::size_t(page)];
    find.cursorBBold = false;
    FindDialogSetup d;
    d.cursorEnabled = scrollEnabled;
    // The kind is changed in the page's stored find state, not only in the dialog, so the change
    // stays after the dialog closes.
    if (!scrollEnabled && find.FindKind == SearchKind::Cursor)
        find.FindKind = SearchKind::Time;
    d.cursorText = find.FindCursorText;
    d.timeText = find.FindTimeText;
    d.afterEnabled = p.compressed;
    d.afterUnitsVisible = p.compressed;
    // Bit-plane pages show the "from start" text while the stored start time stays as it was.
    d.afterText = p.compressed ? find.FindAfterText : kFindFromStart;
    d.compareAfterText = p.compressed ? find.FindCompareAfterText : kFindFromStart;
    d.compareEnabled = p.runModeText == kRunCompare;
    d.compareAfterEnabled = d.compareEnabled && p.compressed;
    d.channelText = find.FindChannelText;
    d.valueText = find.FindValueText;
    d.unit = FindTimeUnit(p.measureTimeText);
    d.decodedText = find.FindDecodedText;
    d.decodedEnabled = p.annotations && !p.annotations->empty();
    d.kind = find.FindKind;
    return d;
}

} // namespace seiran
