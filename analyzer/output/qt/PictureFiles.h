#pragma once

#include "output/PictureFormat.h"

#include <QByteArray>
#include <QString>

#include <functional>

namespace seiran {

class Canvas;

// Draws a picture of width × height units (0.01 mm) into the format's bytes; `draw` draws it on
// the canvas it is given. EMF needs no QGuiApplication, the others do (fonts).
QByteArray RenderPicture(PictureFormat format, int width, int height, const std::function<void(Canvas&)>& draw);

// Writes the bytes; false with the reason in `error` when the file cannot be written whole.
bool WritePictureFile(const QString& fileName, const QByteArray& bytes, QString& error);

} // namespace seiran
