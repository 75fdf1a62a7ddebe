#pragma once

#include "output/CopySettings.h"
#include "render/PageView.h"
#include "view/PageState.h"

#include <QString>

#include <cstdint>

namespace seiran {

// What kind of page a picture is made of: the sample numbering and the layout depend on it.
enum class CopyPageKind : std::uint8_t { Compressed, BitPlanes, Generator };

// The samples a picture covers: sample indices from 0 on compressed pages, sample numbers from 1
// on bit-plane and generator pages. `error` holds the message to log when there is no range.
struct CopyRange {
    std::int32_t from = 0;
    std::int32_t to = 0;
    QString error;
    bool conversionError = false; // a typed time is no number: shown in the error box, not logged
    bool ok() const { return error.isEmpty(); }
};

// The range of the copy. intervalText is the page's interval as its list shows it, timeText the
// page's measurement (or generation) time whose unit the typed times are in. The screen range
// needs the wave box width of `view`. Generator pages always take the typed range.
CopyRange ComputeCopyRange(const PageState& page, const PageView& view, CopyPageKind kind, const CopySettings& settings,
                           const QString& intervalText, const QString& timeText);

// Line width P, row spacing S and character height T in mm, checked in this order; `error` holds
// the message of the first that is refused.
struct CopySizes {
    double penWidth = 0;   // P
    double rowSpacing = 0; // S
    double textHeight = 0; // T
    QString error;
    bool conversionError = false;
    bool ok() const { return error.isEmpty(); }
};
CopySizes CheckCopySizes(const CopySettings& settings);

// The unit the typed times are in: the first of "nS", "μS", "uS", "mS" that the time text
// contains, else "S" (the dialog's unit labels).
QString CopyTimeUnit(const QString& timeText);

} // namespace seiran
