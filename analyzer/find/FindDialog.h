#pragma once

#include "find/FindSettings.h"

#include <QString>

namespace seiran {

class AnalyzerState;

// What the find dialog ("FIND") shows when FIND opens it on an analyzer page.
struct FindDialogSetup {
    SearchKind kind = SearchKind::None; // the radio button checked (None: none)
    bool cursorEnabled = true;          // rbtnCursor: only while the view scrolls sideways
    bool compareEnabled = false;        // rbtnCmpError: only in the run mode "波形比較"
    QString cursorText;                 // cmbCursor
    QString timeText;                   // edtFindTime
    QString afterText;                  // edtAfterTime ("最初" on a bit-plane page)
    bool afterEnabled = false;
    QString compareAfterText;           // edtCmpAfterTime ("最初" on a bit-plane page)
    bool compareAfterEnabled = false;
    bool afterUnitsVisible = false;     // lblAfterTime and lblCmpAfterTime
    QString channelText;                // edtFindCH
    QString valueText;                  // edtFindValue
    QString unit;                       // the three unit labels
    QString decodedText;                // edtFindDecoded: the text of the decoded-text search
    bool decodedEnabled = false;        // rbtnDecoded: only while the page has decoded units
};

// FIND: the page's stored find state as the dialog shows it. `scrollEnabled`: the page's
// horizontal scroll bar is enabled. When the cursor jump cannot be offered and was the stored
// kind, the stored kind becomes the time jump. Cursor B's name goes back to normal weight.
FindDialogSetup btnFindClick(AnalyzerState& state, int page, bool scrollEnabled);

// The unit of the page's measurement time: "nS", "μS", "uS", "mS" or "S".
QString FindTimeUnit(const QString& measureTimeText);

// The text the bit-plane pages show in the start-time fields: the search starts at the first
// sample.
inline const QString kFindFromStart = QStringLiteral("最初");

} // namespace seiran
