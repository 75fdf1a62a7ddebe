#pragma once

namespace seiran::app {

class MainWindow;
struct AppOptions;

// The --screenshot run on a generator page: a pattern is drawn with the page's own edit
// operations (a counter made with CLOCK, a pulse set with "1", a selection left standing), and
// the window's picture is saved as a PNG file. Returns the exit status: 0 when it was written.
int runGeneratorScreenshot(MainWindow& window, const AppOptions& options);

} // namespace seiran::app
