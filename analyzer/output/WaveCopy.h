#pragma once

#include "output/WavePicture.h"

#include <QByteArray>
#include <QString>

namespace seiran {

class AnalyzerState;

// One waveform copy of a page of the program, prepared from the page's CopySettings: the range,
// the checked sizes, the heading texts and the geometry. `error` is the message to log when no
// picture can be made.
struct WaveCopyJob {
    int page = 0;
    QString error;
    bool conversionError = false; // `error` belongs in the conversion error box
    PictureRequest request;
    PictureTexts texts;
    PictureGeometry geometry;
    bool ok() const { return error.isEmpty(); }
};

// The kind of an analyzer (0-3) or generator (4-7) page.
CopyPageKind CopyPageKindOf(const AnalyzerState& state, int page);

// The heading texts of the page as the window shows them.
PictureTexts PictureTextsFor(const AnalyzerState& state, int page);

// Range first, then the three sizes, as OK of the dialog checks them. Logs nothing.
WaveCopyJob PrepareWaveCopy(AnalyzerState& state, int page);

// Draws the prepared picture on a canvas of the job's geometry (the compare view of a compressed
// page is loaded from the state's compare lists).
void DrawWaveCopy(AnalyzerState& state, const WaveCopyJob& job, Canvas& canvas);

// The prepared picture as an enhanced metafile.
QByteArray WaveCopyEmf(AnalyzerState& state, const WaveCopyJob& job);

} // namespace seiran
