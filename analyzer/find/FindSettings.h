#pragma once

#include <QString>

#include <cstdint>

namespace seiran {

// What the find dialog searches for.
enum class SearchKind : std::int32_t {
    None = 0,         // nothing chosen yet
    Cursor = 1,       // jump to cursor A-D
    Time = 2,         // jump to a time
    Value = 3,        // a hexadecimal value on a channel range
    CompareError = 4, // the next compare error
    DecodedText = 5,  // the next decoded unit whose text holds a text
};

// The find state of one analyzer page, kept from one opening of the dialog to the next and used
// by NEXT. The times are plain numbers in the unit of the page's measureTimeText.
struct FindSettings {
    SearchKind FindKind = SearchKind::None;
    QString FindCursorText;       // "A"-"D"
    QString FindNextCursor;       // the cursor NEXT jumps to
    QString FindTimeText;         // time of the time jump
    QString FindAfterText;        // start time of the value search (compressed pages)
    QString FindChannelText;      // "X-Y"
    QString FindValueText;        // hexadecimal digits
    QString FindCompareAfterText; // start time of the compare-error search (compressed pages)
    QString FindDecodedText;      // text searched in the decoded units' texts (case ignored)
    // Where NEXT resumes: a display-list record index (compressed pages) or a sample number
    // counted from 1 (bit-plane pages); for the decoded-text search the place after the last hit
    // among the page's units in the order of their start.
    std::int32_t FindNextIndex = 0;
    // Cursor B's name is shown bold after a value hit.
    bool cursorBBold = false;
};

} // namespace seiran
