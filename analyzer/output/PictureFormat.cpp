/*
 * Maps the file name's ending, compared in lower case, to one of the four formats; any other
 * ending returns false and leaves `format` as it was.
 */
#include "output/PictureFormat.h"

namespace seiran {

bool PictureFormatOf(const QString& fileName, PictureFormat& format)
{
    const QString lower = fileName.toLower();
    if (lower.endsWith(QStringLiteral(".emf")))
        format = PictureFormat::Emf;
    else if (lower.endsWith(QStringLiteral(".svg")))
        format = PictureFormat::Svg;
    else if (lower.endsWith(QStringLiteral(".pdf")))
        format = PictureFormat::Pdf;
    else if (lower.endsWith(QStringLiteral(".png")))
        format = PictureFormat::Png;
    else
        return false;
    return true;
}

} // namespace seiran
