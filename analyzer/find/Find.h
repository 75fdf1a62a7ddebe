#pragma once

#include "find/FindSettings.h"

#include <QString>

#include <cstdint>
#include <optional>
#include <utility>

namespace seiran {

class AnalyzerState;
struct PageState;

// Find and next on an analyzer page. A hit moves cursor B (value and compare-error searches) or
// cursor A (time jump on a compressed page) and centres the view on it; every refusal is one line
// in the message log and leaves cursors, view and find state as they were.
//
// Bit-plane searches test 64 samples per step: a value search ANDs the words of the range's
// channels (each inverted where the value has a 0), an error search ORs the compare-error words
// of all channels. Compressed pages walk the record values. NEXT resumes after the run of
// matching samples or records the last hit stood on, never from the start.

// What a search did: a hit at `sample` (the cursor's new place, or the sample the view was
// centred on for a time jump on a bit-plane page), or no hit (refused or nothing found).
struct FindResult {
    bool hit = false;
    std::int64_t sample = 0;
    bool refused = false; // a field was refused; its message is in the log
};

// True for a non-empty text of only ".", "-", "+" and "0"-"9" with at least one digit.
bool IsTimeNumber(const QString& text);

// "X-Y" to X and Y; a missing "-" or an empty or non-numeric part gives −1.
std::pair<int, int> ParseChannelRange(const QString& text);

// The checks OK and NEXT share; false after logging why.
bool CheckValueSearch(AnalyzerState& state, int page);
bool CheckCompareSearch(AnalyzerState& state, int page);

// The decoded-text search: the first of the page's decoded units (annotation rows, in the order of
// their start) from the place NEXT resumes whose text holds the searched text, case ignored. A hit
// puts cursors A and B on the unit's ends and centres the view on it; "デコード結果がありません。"
// without units, "テキスト指定欄が空白です。" without a text.
inline const QString kNoDecodedUnits = QStringLiteral("デコード結果がありません。");
inline const QString kDecodedTextEmpty = QStringLiteral("テキスト指定欄が空白です。");

// OK of the find dialog: stores `dialog`'s kind and texts as the page's find state and runs the
// first search of that kind.
FindResult FindOk(AnalyzerState& state, int page, const FindSettings& dialog);
// NEXT: continues the page's stored search.
FindResult FindNext(AnalyzerState& state, int page);

// The stored value search from cursor B in either direction, as the edge search steps from a
// cursor: cursor B moves to the start of the nearest run of the value strictly after (or before)
// it, wherever the cursor was put, and NEXT then resumes after that run. Refused (with the
// message) as NEXT refuses, and nothing happens unless the stored kind is the value search.
enum class SearchDirection { Forward, Backward };
FindResult FindValueFromCursor(AnalyzerState& state, int page, SearchDirection direction);

// The start of the nearest run of samples whose channels low … low + width − 1 read `value`,
// strictly after or strictly before sample `from` (from 0); bit-plane pages test 64 samples a
// word, compressed pages walk the records from the one holding `from`.
std::optional<std::int64_t> FindValueRunStart(const PageState& page, int low, int width, std::uint64_t value,
                                              std::int64_t from, SearchDirection direction);

} // namespace seiran
