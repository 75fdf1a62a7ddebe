#pragma once

// Pieces of the waveform picture shared by its heading and axis (WavePicture.cpp) and its rows
// (PictureRows.cpp). All lengths are in 0.01 mm.

#include "RoundToInt.h"
#include "output/WavePicture.h"

namespace seiran::picture {

inline constexpr Rgb kMaroon{128, 0, 0};
inline constexpr Rgb kRed{255, 0, 0};
inline constexpr Rgb kGreen{0, 255, 0};
inline constexpr Rgb kBlue{0, 0, 255};
inline constexpr Rgb kSilver{192, 192, 192};

inline int at(double hundredths) { return RoundToInt(hundredths); }

// The font of the picture at a character height in 0.01 mm.
inline CanvasFont pictureFont(double height) { return CanvasFont{FontFace::Fixed, RoundToInt(height)}; }

// The rows of a compressed page in one colour: single wires, buses, analog curves.
void DrawRecordRows(const PageState& page, const PageView& view, const PictureGeometry& g, const CopyRange& range,
                    Canvas& canvas, Rgb colour);
// The rows of a bit-plane or generator page from sampleBits, in black.
void DrawPlaneRows(const PageState& page, const PictureGeometry& g, const CopyRange& range, Canvas& canvas);

// The annotation rows the picture shows under the signal rows (analyzer pages with decoded units).
int AnnotationRowCount(const PageState& page, const PictureRequest& request);
// Their titles in the signal-name column and a box a unit of the copied range.
void DrawAnnotationRows(const PageState& page, const PictureGeometry& g, const PictureRequest& request, Canvas& canvas);

// Height in the picture of a screen height y of the wave image (analog lines and curves).
inline double ScreenYToPicture(const PictureGeometry& g, double y) { return g.top + (y - 43.0 + 3.0) / 3.0 * 100.0; }

// E_r: the analog extra of the rows from firstRow up to and including `row`, in 0.01 mm.
double AnalogExtraThrough(const PageState& page, int row, double rowSpacingMm);

} // namespace seiran::picture
