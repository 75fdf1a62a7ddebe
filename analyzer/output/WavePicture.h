#pragma once

#include "output/CopyRange.h"
#include "render/Canvas.h"
#include "render/PageView.h"
#include "view/PageState.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>

namespace seiran {

// The texts of the window that the heading of a waveform picture shows, taken when the picture
// is made (PictureTextsFor fills them from the program state).
struct PictureTexts {
    QString intervalText;    // cmbAnaInterval / cmbGenInterval
    QString runModeText;     // cmbRunMode
    QString timeText;        // edtAnaTime / edtGenTime
    QString zoomText;        // cmbAnaZoom / cmbGenZoom
    std::array<QString, 4> stateCells; // sgrState: (0,0), (1,0), (0,1), (1,1)
    QString groupLetter;     // "A" … "D" when the module has more than one input group
    int channelOrigin = 0;   // channel numbers from 0 or 1
    // generator pages
    QString genTimesText;     // cmbGenTimes
    QString genDataCountText; // cmbGenDataCnt
    bool genRangeMode = false;
    QString genStartText;     // edtGenStartTime + its unit
    QString genEndText;       // edtGenEndTime + its unit
};

// Everything that decides the picture besides the page: the range, the checked sizes and the
// dialog's choices.
struct PictureRequest {
    CopyPageKind kind = CopyPageKind::BitPlanes;
    CopyRange range;
    CopySizes sizes;
    QString paper = QStringLiteral("A4横");
    bool conditions = true;   // copyAddConditions
    bool screenRange = false; // copyRange 1 (the time step follows the zoom)
};

// The geometry in 0.01 mm, worked out once for a picture.
struct PictureGeometry {
    int width = 0;     // picture width
    int height = 0;    // picture height
    double left = 0;   // L
    double top = 0;    // A
    double waveWidth = 0;  // W
    double sampleWidth = 0; // w
    double analogExtra = 0; // E
    double bottom = 0; // B
    double rowSpacing = 0; // S
    double textHeight = 0; // T
    int penWidth = 0;  // RoundToInt(P × 100)
    double right() const { return left + waveWidth; }
};

PictureGeometry ComputePictureGeometry(const PageState& page, const PictureRequest& request);

// The analog extra height of row r in whole mm: RoundToInt(S) × (rowChannelCount − 1) for an
// analog row, else 0.
int AnalogExtraMm(const PageState& page, int row, double rowSpacing);

// The time-axis step of the whole-range case: n with its first digit made 1, 2 or 5 and the
// others 0 when it has two or more digits; one digit stays, but not below 1.
std::int64_t RoundStep(std::int64_t n);

// The picture of the page in 0.01 mm units on a canvas of the geometry's size: heading, time axis,
// cursors and analog lines (analyzer pages), rows. The analog rows use the layout the last screen
// draw kept in `view`. On a compressed page in "波形比較" with a compare result, loadCompareView
// loads the reference side and then the capture side into the display list, as the screen does;
// without it the display list is drawn.
void DrawWavePicture(PageState& page, const PageView& view, const PictureTexts& texts, const PictureRequest& request,
                     Canvas& canvas, const std::function<void(PageState&, bool reference)>& loadCompareView = {});

} // namespace seiran
