/*
 * Edits a page's copy settings and turns them into a waveform picture. load copies the page's
 * CopySettings into the fields and shows the allowed time range. copyWave first writes the fields
 * back through store; PrepareWaveCopy then checks them and builds a job, which is rendered as EMF,
 * SVG and PNG for the clipboard and may also be written to a file. The page comes from the last
 * load, kept in m_page. chooseFile and stateGridTexts are replaceable hooks, and the constructor
 * gives chooseFile a file-dialog default.
 */
#include "CopyWaveDialog.h"

#include "FrontEnd.h"
#include "PictureFiles.h"
#include "core/AnalyzerState.h"
#include "output/WaveCopy.h"
#include "view/Pages.h"
#include "view/TimeText.h"

#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QGridLayout>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>

namespace seiran::app {

namespace {

QLabel* label(const QString& text, QWidget* parent) { return new QLabel(text, parent); }

} // namespace

CopyWaveDialog::CopyWaveDialog(AnalyzerState& state, QWidget* parent)
    : QDialog(parent)
    , m_state(state)
    , m_rbtnScreen(new QRadioButton(QStringLiteral("現在の画面"), this))
    , m_rbtnTime(new QRadioButton(QStringLiteral("時間指定"), this))
    , m_edtFrom(new QLineEdit(this))
    , m_edtTo(new QLineEdit(this))
    , m_lblFromUnit(new QLabel(this))
    , m_lblToUnit(new QLabel(this))
    , m_lblMin(new QLabel(this))
    , m_lblMax(new QLabel(this))
    , m_edtPenWidth(new QLineEdit(this))
    , m_edtRowSpacing(new QLineEdit(this))
    , m_edtTextHeight(new QLineEdit(this))
    , m_cmbPaper(new QComboBox(this))
    , m_chkConditions(new QCheckBox(this))
    , m_chkSave(new QCheckBox(QStringLiteral("ファイルに保存"), this))
{
    setWindowTitle(QStringLiteral("波形コピー"));
    setObjectName(QStringLiteral("dlgCopyWave"));
    m_rbtnScreen->setObjectName(QStringLiteral("rbtnCopyWScreen"));
    m_rbtnTime->setObjectName(QStringLiteral("rbtnCopyWTime"));
    m_edtFrom->setObjectName(QStringLiteral("edtCopyWTimeFrom"));
    m_edtTo->setObjectName(QStringLiteral("edtCopyWTimeTo"));
    m_chkConditions->setObjectName(QStringLiteral("chkboxCopyWAddCond"));
    m_chkSave->setObjectName(QStringLiteral("chkboxCopyWEMFSave"));
    m_cmbPaper->addItems({QStringLiteral("A4縦"), QStringLiteral("A4横"), QStringLiteral("A3横")});

    auto* grid = new QGridLayout(this);
    grid->addWidget(m_rbtnScreen, 0, 0, 1, 3);
    grid->addWidget(m_rbtnTime, 1, 0, 1, 3);
    grid->addWidget(m_lblMin, 2, 0);
    grid->addWidget(m_lblMax, 2, 3);
    grid->addWidget(m_edtFrom, 3, 0);
    grid->addWidget(m_lblFromUnit, 3, 1);
    grid->addWidget(label(QStringLiteral("から"), this), 3, 2);
    grid->addWidget(m_edtTo, 3, 3);
    grid->addWidget(m_lblToUnit, 3, 4);
    grid->addWidget(label(QStringLiteral("線幅"), this), 4, 0);
    grid->addWidget(m_edtPenWidth, 4, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("0.1～1mm"), this), 4, 3);
    grid->addWidget(label(QStringLiteral("行間隔"), this), 5, 0);
    grid->addWidget(m_edtRowSpacing, 5, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("5～10mm"), this), 5, 3);
    grid->addWidget(label(QStringLiteral("文字高さ"), this), 6, 0);
    grid->addWidget(m_edtTextHeight, 6, 1, 1, 2);
    grid->addWidget(label(QStringLiteral("3～5mm"), this), 6, 3);
    grid->addWidget(label(QStringLiteral("用紙"), this), 7, 0);
    grid->addWidget(m_cmbPaper, 7, 1, 1, 2);
    grid->addWidget(m_chkConditions, 8, 0, 1, 4);
    grid->addWidget(m_chkSave, 9, 0, 1, 4);
    auto* buttons = new QDialogButtonBox(this);
    buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole)->setObjectName(QStringLiteral("OKBtn"));
    buttons->addButton(QStringLiteral("キャンセル"), QDialogButtonBox::RejectRole);
    grid->addWidget(buttons, 10, 0, 1, 5);

    // Typing a time chooses the time range.
    connect(m_edtFrom, &QLineEdit::textEdited, this, [this] { m_rbtnTime->setChecked(true); });
    connect(m_edtTo, &QLineEdit::textEdited, this, [this] { m_rbtnTime->setChecked(true); });
    // A refused field keeps the dialog open to be corrected.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        if (copyWave())
            accept();
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);

    // The default picker: a name whose extension PictureFormatOf does not know, or a name without
    // one, gets ".emf" added, so "wave" becomes "wave.emf" and "wave.svg" stays. Cancel gives an
    // empty name, which is left as it is.
    chooseFile = [this] {
        QString selected;
        QString name = QFileDialog::getSaveFileName(
            this, QString(), QStringLiteral("*.emf"),
            QStringLiteral("拡張ﾒﾀﾌｧｲﾙ(*.emf);;SVG(*.svg);;PDF(*.pdf);;PNG(*.png);;すべてのﾌｧｲﾙ (*)"), &selected);
        PictureFormat format{};
        if (!name.isEmpty() && !PictureFormatOf(name, format))
            name += QStringLiteral(".emf"); // the default extension
        return name;
    };
}

void CopyWaveDialog::load(int page)
{
    m_page = page;
    const PageState& p = m_state.pages[std::size_t(page)];
    const CopySettings& s = CopySettingsOf(p);
    const bool generator = IsGeneratorPage(page);
    // Generator pages keep their time text in GenTimeText and analyzer pages in measureTimeText;
    // only its unit is shown beside the two fields.
    const QString timeText = generator ? p.GenTimeText : p.measureTimeText;
    const QString interval = m_state.intervalText(page);
    // The range labels are sample counts multiplied by this interval and formatted back in the
    // interval text's style.
    const double i = ParseTimeText(interval);
    m_edtFrom->setText(s.copyFromText);
    m_edtTo->setText(s.copyToText);
    m_lblFromUnit->setText(CopyTimeUnit(timeText));
    m_lblToUnit->setText(CopyTimeUnit(timeText));
    // A generator runs from 0 to dataCount intervals, a compressed record from -recTriggerSample
    // to its last sample, anything else from -triggerPosition to dataCount - triggerPosition - 1.
    // With dataCount 1000, triggerPosition 100 and an interval of 10, that is -1000 to 899 × 10 =
    // 8990.
    if (generator) {
        m_lblMin->setText(QStringLiteral("0"));
        m_lblMax->setText(FormatTimeText(interval, i * p.dataCount));
    } else if (p.compressed) {
        m_lblMin->setText(FormatTimeText(interval, -double(p.recTriggerSample) * i));
        m_lblMax->setText(FormatTimeText(interval, double(p.sampleCount - p.recTriggerSample - 1) * i));
    } else {
        m_lblMin->setText(FormatTimeText(interval, -double(p.triggerPosition) * i));
        m_lblMax->setText(FormatTimeText(interval, double(p.dataCount - p.triggerPosition - 1) * i));
    }
    // A generator page cannot copy the current screen, so that choice is disabled and the time
    // range is chosen even when copyRange says screen.
    m_rbtnScreen->setEnabled(!generator);
    if (generator || s.copyRange == 2)
        m_rbtnTime->setChecked(true);
    else
        m_rbtnScreen->setChecked(true);
    m_edtPenWidth->setText(s.copyPenWidthText);
    m_edtRowSpacing->setText(s.copyRowSpacingText);
    m_edtTextHeight->setText(s.copyTextHeightText);
    m_cmbPaper->setCurrentText(s.copyPaperText);
    m_chkConditions->setText(generator ? QStringLiteral("発生条件を含める") : QStringLiteral("測定条件を含める"));
    // Any nonzero flag counts as on; store writes them back as 1 or 0.
    m_chkConditions->setChecked(s.copyAddConditions != 0);
    m_chkSave->setChecked(s.copySaveToFile != 0);
}

void CopyWaveDialog::showForPage(int page)
{
    // Negative pages, and pages from kProtocolPage up, return without showing anything.
    if (page < 0 || page >= kProtocolPage)
        return;
    load(page);
    exec();
}

void CopyWaveDialog::store()
{
    CopySettings& s = CopySettingsOf(m_state.pages[std::size_t(m_page)]);
    // copyRange 2 means the time range and 1 the current screen; load reads the same codes.
    s.copyRange = m_rbtnTime->isChecked() ? 2 : 1;
    s.copyFromText = m_edtFrom->text();
    s.copyToText = m_edtTo->text();
    s.copyPenWidthText = m_edtPenWidth->text();
    s.copyRowSpacingText = m_edtRowSpacing->text();
    s.copyTextHeightText = m_edtTextHeight->text();
    s.copyPaperText = m_cmbPaper->currentText();
    s.copyAddConditions = m_chkConditions->isChecked() ? 1 : 0;
    s.copySaveToFile = m_chkSave->isChecked() ? 1 : 0;
}

QMimeData* CopyWaveDialog::PictureMimeData(const QByteArray& emf, const QByteArray& svg, const QByteArray& png)
{
    // The caller owns the returned object until it is given to QClipboard::setMimeData, which
    // takes it over.
    auto* data = new QMimeData;
    // Readers on Linux ask for image/x-emf; the Windows name is what a metafile consumer there asks for.
    data->setData(QStringLiteral("image/x-emf"), emf);
    data->setData(QStringLiteral("application/x-qt-windows-mime;value=\"Enhanced Metafile\""), emf);
    data->setData(QStringLiteral("image/svg+xml"), svg);
    data->setData(QStringLiteral("image/png"), png);
    // Besides the named formats, the decoded PNG is set as image data for readers that ask for a
    // plain image.
    data->setImageData(QImage::fromData(png, "PNG"));
    return data;
}

bool CopyWaveDialog::copyWave()
{
    // store comes first because PrepareWaveCopy reads the page's settings, not the fields; the
    // typed values are therefore kept even when the copy is refused.
    store();
    WaveCopyJob job = PrepareWaveCopy(m_state, m_page);
    // The grid's texts replace the job's own only on analyzer pages, and only when the hook is
    // set.
    if (stateGridTexts && IsAnalyzerPage(m_page))
        job.texts.stateCells = stateGridTexts(m_page);
    // An unconvertible number opens the front end's error box, and any other refusal goes to the
    // message log; both return false, which keeps the dialog open.
    if (!job.ok()) {
        if (job.conversionError)
            m_state.frontEnd().showError(job.error);
        else
            m_state.log.AddMessage(job.error);
        return false;
    }
    // Each call renders the whole picture again at the job's size; the EMF bytes are kept so the
    // save step can reuse them.
    const auto render = [&](PictureFormat format) {
        return RenderPicture(format, job.geometry.width, job.geometry.height,
                             [&](Canvas& canvas) { DrawWaveCopy(m_state, job, canvas); });
    };
    const QByteArray emf = render(PictureFormat::Emf);
    QGuiApplication::clipboard()->setMimeData(PictureMimeData(emf, render(PictureFormat::Svg), render(PictureFormat::Png)));
    // The flag is read from the stored settings, which store has just taken from the checkbox.
    if (!CopySettingsOf(m_state.pages[std::size_t(m_page)]).copySaveToFile)
        return true;
    const QString file = chooseFile ? chooseFile() : QString();
    if (file.isEmpty())
        return true; // Cancel: the picture stays on the clipboard
    // If PictureFormatOf does not know the extension, the format stays EMF and the EMF bytes are
    // written; a known non-EMF format is rendered a fourth time.
    PictureFormat format = PictureFormat::Emf;
    PictureFormatOf(file, format);
    QString error;
    // A failed write is only logged and still returns true, because the clipboard already holds
    // the picture, so the dialog closes.
    if (!WritePictureFile(file, format == PictureFormat::Emf ? emf : render(format), error))
        m_state.log.AddMessage(QStringLiteral("%1 を書き込めません: %2").arg(file, error));
    return true;
}

} // namespace seiran::app
