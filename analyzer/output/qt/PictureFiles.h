#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

namespace seiran {

class Canvas;

// The formats a waveform picture is written in: the enhanced metafile, and through Qt's writers
// SVG, PDF and a PNG image of 0.1 mm per pixel.
enum class PictureFormat { Emf, Svg, Pdf, Png };

// The format by the file name's ending (".emf", ".svg", ".pdf", ".png", any case); false when it
// is none of them.
bool PictureFormatOf(const QString& fileName, PictureFormat& format);

// Draws a picture of width × height units (0.01 mm) into the format's bytes; `draw` draws it on
// the canvas it is given. EMF needs no QGuiApplication, the others do (fonts).
QByteArray RenderPicture(PictureFormat format, int width, int height, const std::function<void(Canvas&)>& draw);

// Writes the bytes; false with the reason in `error` when the file cannot be written whole.
bool WritePictureFile(const QString& fileName, const QByteArray& bytes, QString& error);

} // namespace seiran
