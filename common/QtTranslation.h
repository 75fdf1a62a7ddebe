#pragma once

class QCoreApplication;

namespace seiran {

// Installs Qt's own Japanese texts (qtbase_ja from Qt's translations folder) on the application,
// so the file, print and message dialogs Qt draws speak the window's language. False, and Qt's
// English texts stay, when the translation is not installed.
bool installQtJapanese(QCoreApplication& application);

} // namespace seiran
