#pragma once

#include <QString>

#include <cstddef>

class QCoreApplication;

namespace seiran {
class AnalyzerState;
}

namespace seiran::cli {

struct PictureRequestOptions;

// The commands that draw (waveform pictures, the printed protocol listing) live in a module of
// their own, seiran-cli-drawing.so, which links Qt Gui and Svg. seiran-cli opens it only when the
// command line draws, so that every other command starts without the graphics libraries.
//
// The module hands out one table of entry points. Program and module come from one build; the
// version and the sizes below catch a module left over from another.
struct DrawingModule {
    int interfaceVersion;
    std::size_t stateSize;   // sizeof(AnalyzerState)
    std::size_t optionsSize; // sizeof(PictureRequestOptions)
    // A QGuiApplication (fonts), on the offscreen platform unless one is chosen.
    QCoreApplication* (*makeApplication)(int& argc, char** argv);
    int (*writePicture)(AnalyzerState& state, int page, const PictureRequestOptions& options);
    int (*printListingToPdf)(AnalyzerState& state, const QString& fileName);
};

inline constexpr int kDrawingInterfaceVersion = 1;
// The module's file name, and the C name of the function that returns its table.
inline constexpr const char* kDrawingModuleFile = "seiran-cli-drawing.so";
inline constexpr const char* kDrawingEntryPoint = "seiran_cli_drawing_module";

} // namespace seiran::cli
