#pragma once

#include <QDialog>
#include <QString>

#include <array>
#include <functional>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QMimeData;
class QRadioButton;

namespace seiran {

class AnalyzerState;

namespace app {

// "波形コピー": the waveform copy of the analyzer or generator page shown. Made once at start and
// kept; it reads and writes the page's copy settings. OK stores the fields, checks the range and
// the sizes (a refusal is one line in the message log; a typed number that cannot be converted
// is shown in the conversion error box) and puts the picture on the clipboard as an enhanced
// metafile, SVG and PNG; with "ファイルに保存" it is also saved (".emf", or ".svg", ".pdf", ".png" by
// the name chosen). A refusal keeps the dialog open to correct the field.
class CopyWaveDialog final : public QDialog {
public:
    CopyWaveDialog(AnalyzerState& state, QWidget* parent = nullptr);

    // mnuCopyWaveClick: fills the dialog from the page's settings and shows it modally; pages
    // other than 0-7 are ignored.
    void showForPage(int page);

    // Fills the fields for the page without showing the dialog (tests press OK themselves).
    void load(int page);
    // OK: the whole copy; true when a picture was made.
    bool copyWave();

    // The save dialog; replaced by tests. Returns the chosen file, or empty for Cancel.
    std::function<QString()> chooseFile;
    // The four texts of an analyzer page's state grid as it shows them (the range as typed); the
    // heading takes them from there. Unset: the texts are made from the page's numbers.
    std::function<std::array<QString, 4>(int page)> stateGridTexts;

    QLineEdit& fromField() { return *m_edtFrom; }
    QLineEdit& toField() { return *m_edtTo; }
    QRadioButton& screenChoice() { return *m_rbtnScreen; }
    QRadioButton& timeChoice() { return *m_rbtnTime; }
    QLineEdit& penWidthField() { return *m_edtPenWidth; }
    QComboBox& paperList() { return *m_cmbPaper; }
    QCheckBox& conditionsCheck() { return *m_chkConditions; }
    QCheckBox& saveCheck() { return *m_chkSave; }
    QLabel& fromUnit() { return *m_lblFromUnit; }
    QLabel& minLabel() { return *m_lblMin; }
    QLabel& maxLabel() { return *m_lblMax; }

    // The clipboard data of a finished picture: EMF, SVG and a PNG image.
    static QMimeData* PictureMimeData(const QByteArray& emf, const QByteArray& svg, const QByteArray& png);

private:
    void store();

    AnalyzerState& m_state;
    int m_page = 0;
    QRadioButton* m_rbtnScreen;
    QRadioButton* m_rbtnTime;
    QLineEdit* m_edtFrom;
    QLineEdit* m_edtTo;
    QLabel* m_lblFromUnit;
    QLabel* m_lblToUnit;
    QLabel* m_lblMin;
    QLabel* m_lblMax;
    QLineEdit* m_edtPenWidth;
    QLineEdit* m_edtRowSpacing;
    QLineEdit* m_edtTextHeight;
    QComboBox* m_cmbPaper;
    QCheckBox* m_chkConditions;
    QCheckBox* m_chkSave;
};

} // namespace app
} // namespace seiran
