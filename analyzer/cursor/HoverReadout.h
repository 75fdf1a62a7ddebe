#pragma once

#include "render/PageView.h"
#include "view/PageState.h"

#include <QString>

#include <cstdint>
#include <optional>

namespace seiran {

// What the pointer rests on in the wave box: a single-channel row and the sample under x (in
// cursor positions: the sample a cursor line dragged there would stand on).
struct HoverPoint {
    int channel = 0;
    std::int32_t sample = 0;
};
std::optional<HoverPoint> HoverPointAt(const PageState& page, PageView& view, int x, int y);

// The pulse under the pointer and the cycle around it, in samples: the pulse runs from the edge
// at or left of the sample to the next edge right of it; the cycle is that pulse and the one after
// it (or, at the end of the capture, the one before it). Both are found by the edge search walking
// away from the sample in both directions, so the cost follows the pulse lengths, never the
// capture's. Empty values where the capture ends before an edge.
struct PulseAround {
    std::optional<std::int64_t> width;
    std::optional<std::int64_t> period;
};
PulseAround MeasurePulseAround(const PageState& page, int channel, std::int32_t sample);

// The tooltip text: "CH5  パルス幅：1.28μS  周期：2.56μS  周波数：390.625kHz" with the channel
// number in the display origin; "—" for what the capture does not hold.
QString HoverReadoutText(const PulseAround& pulse, int channelNumber, const QString& intervalText);

} // namespace seiran
