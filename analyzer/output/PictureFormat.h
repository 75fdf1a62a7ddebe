#pragma once

#include <QString>

namespace seiran {

// The formats a waveform picture is written in: the enhanced metafile, and through Qt's writers
// SVG, PDF and a PNG image of 0.1 mm per pixel.
enum class PictureFormat { Emf, Svg, Pdf, Png };

// The format by the file name's ending (".emf", ".svg", ".pdf", ".png", any case); false when it
// is none of them.
bool PictureFormatOf(const QString& fileName, PictureFormat& format);

} // namespace seiran
