#pragma once

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QString>

#include <memory>

namespace seiran {
class AnalyzerState;
}

namespace seiran::cli {

// The application object: a QGuiApplication on the offscreen platform (unless one is chosen) when
// the command line makes a picture or a printout, which need fonts; a QCoreApplication otherwise.
std::unique_ptr<QCoreApplication> MakeApplication(int& argc, char** argv);

// --picture, --from, --to, --paper.
void addPictureOptions(QCommandLineParser& parser);

// What --picture asks for.
struct PictureRequestOptions {
    QString file;
    QString from;
    QString to;
    QString paper = QStringLiteral("A4横");
};
// Checks the options before start-up: the file ending, --from and --to together; exits with a
// message (status 2) when they do not fit. Empty `file` when --picture is not given.
PictureRequestOptions pictureOptions(const QCommandLineParser& parser);

// Writes the waveform copy of `page` with the dialog's default settings, the typed range of
// --from/--to (in the unit of the page's measurement time) or else the whole capture. 0 when the
// file was written; 1, with the message logged and on standard error, when not.
int WritePicture(AnalyzerState& state, int page, const PictureRequestOptions& options);

// `print FILE --protocol NAME.ptc --pdf OUT.pdf`: the decoded listing (already in the result pane)
// printed as the protocol page's sheets to a PDF file. 0 when written, 1 when not.
int PrintListingToPdf(AnalyzerState& state, const QString& fileName);

} // namespace seiran::cli
