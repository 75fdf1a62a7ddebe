#pragma once

#include "protocol/ResultDocument.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <span>
#include <vector>

namespace seiran {

// Rich Text Format for the protocol listing, so that a saved listing opens with its colours in
// word processors and converters, and what they write opens here.
//
// The writer produces one paragraph a line, a colour table with the colours used, and Japanese
// text as \uN escapes with a one-character fallback (\uc1), as word processors write it.
//
// The reader takes what common word processors write for plain coloured text: font and colour
// tables, \cf, \plain, \par and \line, \tab, \'hh in the code page of the document or of the
// font's character set, \uN with the \ucN fallback skip, and the usual symbol words. Every other
// group that holds no body text (style sheets, document information, pictures, fields' codes,
// headers, every "\*" group) is skipped whole, and unknown control words are ignored. It never
// recurses, bounds the nesting, and needs one pass over the bytes.

enum class RichTextError {
    None,
    NotRichText,   // the bytes do not begin with "{\rtf"
    Truncated,     // the bytes end inside a group or inside binary data
    NestedTooDeep, // more than kMaxRichTextDepth groups open at once
};

inline constexpr int kMaxRichTextDepth = 256;

struct RichTextReadResult {
    RichTextError error = RichTextError::None;
    qsizetype errorOffset = -1;       // the byte where reading stopped, for an error
    std::vector<ResultLine> paragraphs; // everything read, also up to an error
    bool ok() const { return error == RichTextError::None; }
};

RichTextReadResult ReadRichText(QByteArrayView bytes);

// The document with the lines of `head` and then those of `body`, one paragraph each. Tabs are
// written as \tab; other control characters have no place in a listing and are left out.
QByteArray WriteRichText(std::span<const ResultLine> head, std::span<const ResultLine> body);

// The error box line for a reading error ("" for None).
QString RichTextErrorText(RichTextError error);

} // namespace seiran
