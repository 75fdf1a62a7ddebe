#pragma once

#include "annotation/Annotations.h"
#include "render/Canvas.h"
#include "render/PageView.h"
#include "view/PageState.h"

#include <cstddef>
#include <cstdint>
#include <optional>

namespace seiran {

// Annotation rows are drawn under the page's signal rows, one row pitch each, and take that
// height from the wave box before the signal rows are laid out.

// The wave box height the annotation rows of the page take (0 without annotations).
int AnnotationRowsPixels(const PageState& page);
// y of the top of annotation row `index` under the signal rows the last layout placed.
int AnnotationRowTop(const PageView& view, int index);

// The annotation rows of the page as boxes, one a unit, with the unit's text inside when it fits.
// Only the units inside the window are visited: the first by binary search, and past a unit
// narrower than a pixel the next one right of that pixel column by binary search again.
void DrawAnnotationRows(const PageState& page, PageView& view, Canvas& canvas);

// x of sample s (counted from the page's first sample) in the wave image, bit-plane or compressed.
int AnnotationSampleX(const PageState& page, PageView& view, std::int64_t sample);

struct AnnotationHit {
    int row = 0;
    std::size_t unit = 0;
};
// The unit whose box is under (x, y) of the wave image, if any.
std::optional<AnnotationHit> AnnotationAt(const PageState& page, PageView& view, int x, int y);

// Scrolls the page so that the unit is in the middle of the window and puts cursors A and B on
// its first and last sample (the cursors count from the trigger as the page keeps them).
void ShowAnnotation(PageState& page, PageView& view, const Annotation& unit);

} // namespace seiran
