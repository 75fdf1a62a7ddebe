#pragma once

#include <QString>

#include <cstdint>

namespace seiran {

struct PageState;

// The settings of the "波形コピー" dialog of one analyzer or generator page. They live as long as
// the program and go back to these defaults whenever the page's fields do (start, a new module);
// they are never written to the settings file.
struct CopySettings {
    std::int32_t copyRange = 1; // 1 the current screen ("現在の画面"), 2 the typed time range
    QString copyFromText = QStringLiteral("0");
    QString copyToText = QStringLiteral("10");
    QString copyPenWidthText = QStringLiteral("0.3");   // mm, 0.1 to 1
    QString copyRowSpacingText = QStringLiteral("7");   // mm, 5 to 10
    QString copyTextHeightText = QStringLiteral("4");   // mm, 3 to 5
    QString copyPaperText = QStringLiteral("A4横");     // "A4縦", "A4横" or "A3横"
    std::uint8_t copyAddConditions = 1;                 // the conditions heading
    std::uint8_t copySaveToFile = 0;                    // also save the picture as a file

    friend bool operator==(const CopySettings&, const CopySettings&) = default;
};

// The copy settings of a page, kept beside the page for the page's life (made with the defaults
// on first use). They are held by the output module rather than in PageState so that the page
// layout every part of the program compiles against stays as it is.
CopySettings& CopySettingsOf(const PageState& page);
// Back to the defaults: SetPageToDefaults calls it with the page's other fields.
void ResetCopySettings(const PageState& page);

} // namespace seiran
