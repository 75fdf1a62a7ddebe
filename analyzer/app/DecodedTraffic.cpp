/*
 * Runs sigrok decoder stacks on an analyzer page in a worker thread and lists the annotations they
 * produce in a separate window. addDecoderClick or startDecode starts the thread; a timer copies
 * its progress counters into the progress dialog, and when the thread finishes, decodeEnded merges
 * the results into the page and fills the listing. The listing and the waveform work in both
 * directions: choosing a line shows that annotation through showUnit, and a click on an annotation
 * box selects its line through the event filter. Only one decode runs at a time, and m_listedPage
 * marks the page the listing shows.
 */
#include "DecodedTraffic.h"

#include "AddDecoderDialog.h"
#include "AnalyzerPanel.h"
#include "MainWindow.h"
#include "WaveImage.h"
#include "annotation/AnnotationCsv.h"
#include "annotation/AnnotationRows.h"
#include "core/AnalyzerState.h"
#include "view/PageLists.h"
#include "view/PageTime.h"
#include "view/Pages.h"
#include "view/TimeText.h"

#include <QAction>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProgressDialog>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>
#include <QVBoxLayout>

namespace seiran::app {

namespace {

// Item data roles on column 0 that hold each line's annotation row and unit index, used to find
// the annotation in the page's set again.
constexpr int kRowRole = Qt::UserRole;
constexpr int kUnitRole = Qt::UserRole + 1;
// The progress bar runs from 0 to this value, so done/total is scaled to thousandths.
constexpr int kProgressSteps = 1000;

} // namespace

DecodedTraffic::DecodedTraffic(MainWindow& window)
    : QObject(&window)
    , m_window(window)
    , m_dialog(new AddDecoderDialog(&window))
    , m_listingWindow(new QWidget(&window, Qt::Window))
    , m_listing(new QTreeWidget(m_listingWindow))
    , m_findEdit(new QLineEdit(m_listingWindow))
    , m_findButton(new QPushButton(QStringLiteral("次を検索"), m_listingWindow))
    , m_progress(new QProgressDialog(&window))
{
    setObjectName(QStringLiteral("DecodedTraffic"));
    QMenu* menu = new QMenu(QStringLiteral("デコード(&D)"), window.menuBar());
    // Before the information menu, which stays last.
    QAction* before = nullptr;
    for (QAction* a : window.menuBar()->actions())
        if (a->text().startsWith(QStringLiteral("情報")))
            before = a;
    window.menuBar()->insertMenu(before, menu);
    m_addDecoder = menu->addAction(QStringLiteral("sigrok デコーダを追加(&A)..."));
    m_showListing = menu->addAction(QStringLiteral("デコード結果(&L)"));
    m_exportCsv = menu->addAction(QStringLiteral("デコード結果をCSVに書き出す(&C)..."));
    connect(m_addDecoder, &QAction::triggered, this, &DecodedTraffic::addDecoderClick);
    connect(m_showListing, &QAction::triggered, this, [this] {
        m_listingWindow->show();
        m_listingWindow->raise();
    });
    connect(m_exportCsv, &QAction::triggered, this, [this] {
        const QString file = QFileDialog::getSaveFileName(&m_window, QStringLiteral("CSVに書き出す"), QString(),
                                                          QStringLiteral("CSV (*.csv)"));
        if (!file.isEmpty())
            exportCsv(file);
    });

    m_listingWindow->setWindowTitle(QStringLiteral("デコード結果"));
    m_listingWindow->setObjectName(QStringLiteral("DecodedListing"));
    m_listing->setColumnCount(4);
    m_listing->setHeaderLabels({QStringLiteral("時間"), QStringLiteral("デコーダ"), QStringLiteral("クラス"), QStringLiteral("テキスト")});
    m_listing->setRootIsDecorated(false);
    m_listing->setUniformRowHeights(true);
    m_listing->header()->setStretchLastSection(true);
    m_findEdit->setPlaceholderText(QStringLiteral("デコード結果のテキスト"));
    auto* find = new QHBoxLayout;
    find->addWidget(m_findEdit, 1);
    find->addWidget(m_findButton);
    auto* layout = new QVBoxLayout(m_listingWindow);
    layout->addLayout(find);
    layout->addWidget(m_listing, 1);
    m_listingWindow->resize(640, 480);
    connect(m_listing, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) {
        if (!m_selecting)
            lineChosen(item);
    });
    connect(m_listing, &QTreeWidget::itemClicked, this, [this](QTreeWidgetItem* item) { lineChosen(item); });
    connect(m_findEdit, &QLineEdit::returnPressed, this, &DecodedTraffic::findNext);
    connect(m_findButton, &QPushButton::clicked, this, &DecodedTraffic::findNext);

    m_progress->setWindowTitle(QStringLiteral("デコード中"));
    m_progress->setLabelText(QStringLiteral("sigrok デコーダでデコードしています..."));
    m_progress->setCancelButtonText(QStringLiteral("キャンセル"));
    m_progress->setRange(0, kProgressSteps);
    m_progress->setWindowModality(Qt::WindowModal);
    // Auto close and auto reset are off so the dialog stays up when it reaches the maximum;
    // decodeEnded hides it.
    m_progress->setAutoClose(false);
    m_progress->setAutoReset(false);
    m_progress->setMinimumDuration(0);
    m_progress->reset();
    m_progress->hide();
    // Cancel only sets the flag; the worker reads it at its next progress callback, and the dialog
    // stays until the thread finishes.
    connect(m_progress, &QProgressDialog::canceled, this, [this] { m_cancel = true; });

    // Watches presses on the waveform so a click on a decoded box can select its listing line.
    window.analyzerPanel().imgWave2()->installEventFilter(this);
}

DecodedTraffic::~DecodedTraffic()
{
    // Setting the flag makes the worker stop at its next callback, and waiting keeps it from using
    // this object after destruction.
    if (m_thread) {
        m_cancel = true;
        m_thread->wait();
    }
}

void DecodedTraffic::addDecoderClick()
{
    const int page = m_window.analyzerPanel().page();
    // Ignored while a decode runs, because m_thread and the progress counters serve one decode at
    // a time.
    if (!IsAnalyzerPage(page) || decoding())
        return;
    AnalyzerState& state = m_window.state();
    const PageState& p = state.pages[std::size_t(page)];
    m_dialog->load(p);
    if (m_dialog->exec() != QDialog::Accepted)
        return;
    // The stacks already on the page stay; the new one is decoded with them.
    std::vector<sigrok::Stack> stacks = page == m_decodePage ? m_stacks : std::vector<sigrok::Stack>{};
    stacks.push_back(m_dialog->stack());
    startDecode(page, std::move(stacks));
}

bool DecodedTraffic::startDecode(int page, std::vector<sigrok::Stack> stacks)
{
    if (decoding() || !IsAnalyzerPage(page))
        return false;
    AnalyzerState& state = m_window.state();
    const PageState& p = state.pages[std::size_t(page)];
    const double intervalNs = IntervalNanoseconds(state.pageClockPeriod(page), p.intervalIndex);
    m_decodePage = page;
    m_stacks = std::move(stacks);
    m_cancel = false;
    m_done = 0;
    m_total = sigrok::PageSampleTotal(p);
    m_outcome = {};
    // The worker copies the stacks but reads the page through a reference, so the page has to stay
    // in place until the thread ends. The callback publishes progress through m_done and m_total
    // for the timer, and it returns false to stop once m_cancel is set.
    m_thread = QThread::create([this, &p, intervalNs, stacks = m_stacks] {
        m_outcome = sigrok::DecodePage(p, intervalNs, stacks, [this](std::int64_t done, std::int64_t total) {
            m_done = done;
            m_total = total;
            return !m_cancel.load();
        });
    });
    // The timer's parent is the thread object, so deleting m_thread in decodeEnded deletes the
    // timer as well.
    auto* timer = new QTimer(m_thread);
    timer->setInterval(50);
    connect(timer, &QTimer::timeout, this, [this] {
        // The total is held at 1 or more so the division never divides by zero; 250000 of 1000000
        // samples shows 250.
        const std::int64_t total = std::max<std::int64_t>(m_total, 1);
        m_progress->setValue(int(m_done * kProgressSteps / total));
    });
    // finished is emitted from the worker, so this queued slot runs on the GUI thread, where
    // decodeEnded can touch widgets.
    connect(m_thread, &QThread::finished, this, [this, timer] {
        timer->stop();
        decodeEnded();
    });
    m_progress->setValue(0);
    m_progress->show();
    timer->start();
    m_thread->start();
    return true;
}

void DecodedTraffic::decodeEnded()
{
    // The run must be fully over before the QThread object is deleted.
    m_thread->wait();
    delete m_thread; // the timer goes with it
    m_thread = nullptr;
    m_progress->reset();
    m_progress->hide();
    AnalyzerState& state = m_window.state();
    // A cancel that comes after a successful run still discards the result.
    const bool ok = m_outcome.ok && !m_cancel;
    if (ok) {
        // The protocol page's rows of the page stay beside sigrok's.
        PageState& decoded = state.pages[std::size_t(m_decodePage)];
        decoded.annotations = MergeAnnotations(decoded.annotations, m_outcome.annotations, false);
        m_listedPage = m_decodePage;
        fillListing();
        m_listingWindow->show();
        if (m_window.analyzerPanel().page() == m_decodePage)
            m_window.analyzerPanel().redrawPage();
    } else {
        // A cancelled or failed decode leaves the page as it was, and the stacks with it.
        if (!m_outcome.cancelled && !m_cancel)
            state.log.AddMessage(QStringLiteral("sigrok: ") + m_outcome.error);
        // The stack list is rolled back: with no annotation set on the page it is cleared,
        // otherwise its last stack is dropped.
        const auto& set = state.pages[std::size_t(m_decodePage)].annotations;
        if (!set)
            m_stacks.clear();
        else if (!m_stacks.empty())
            m_stacks.pop_back();
    }
    // Releases the worker's result; what was merged lives on in the page.
    m_outcome.annotations.reset();
    emit decodeFinished(ok);
}

void DecodedTraffic::listPage(int page)
{
    // A page without annotations leaves the listing on the page it already shows.
    if (!IsAnalyzerPage(page) || !m_window.state().pages[std::size_t(page)].annotations)
        return;
    m_listedPage = page;
    fillListing();
}

void DecodedTraffic::fillListing()
{
    m_listing->clear();
    // A negative listed page means nothing to list, so the listing stays empty.
    if (m_listedPage < 0)
        return;
    AnalyzerState& state = m_window.state();
    const PageState& p = state.pages[std::size_t(m_listedPage)];
    if (!p.annotations)
        return;
    const AnnotationSet& set = *p.annotations;
    const QString intervalText = state.intervalText(m_listedPage);
    const double interval = ParseTimeText(intervalText);
    QList<QTreeWidgetItem*> items;
    for (const AnnotationRef& ref : AnnotationsInOrder(set)) {
        const AnnotationRow& row = set.rows[std::size_t(ref.row)];
        const Annotation& a = row.at(ref.unit);
        // The time column is the annotation's first sample converted by SampleTime and formatted
        // in the style of the page's interval text.
        auto* item = new QTreeWidgetItem({FormatTimeText(intervalText, SampleTime(p, a.first, interval)), row.decoder,
                                          row.className(a.kind), a.text});
        item->setData(0, kRowRole, ref.row);
        item->setData(0, kUnitRole, qulonglong(ref.unit));
        items << item;
    }
    m_listing->addTopLevelItems(items);
    m_listing->resizeColumnToContents(0);
}

void DecodedTraffic::lineChosen(QTreeWidgetItem* item)
{
    if (!item)
        return;
    showUnit(item->data(0, kRowRole).toInt(), std::size_t(item->data(0, kUnitRole).toULongLong()));
}

void DecodedTraffic::showUnit(int row, std::size_t unit)
{
    if (m_listedPage < 0)
        return;
    AnalyzerState& state = m_window.state();
    PageState& p = state.pages[std::size_t(m_listedPage)];
    // Row or unit indices that no longer fit the page's set, for example from a listing filled
    // before the set changed, are ignored.
    if (!p.annotations || row < 0 || std::size_t(row) >= p.annotations->rows.size()
        || unit >= p.annotations->rows[std::size_t(row)].size())
        return;
    const auto keep = p.annotations; // the set outlives the redraws below
    // The page is switched first so that the redraw below paints the listed page.
    if (m_window.pageControl().currentIndex() != m_listedPage)
        m_window.pageControl().setCurrentIndex(m_listedPage);
    ShowAnnotation(p, state.pageViews[std::size_t(m_listedPage)], keep->rows[std::size_t(row)].at(unit));
    m_window.analyzerPanel().redrawPage();
}

bool DecodedTraffic::exportCsv(const QString& fileName)
{
    AnalyzerState& state = m_window.state();
    // Export works only on the listed page, and only if it has annotations; a refusal is logged
    // and returns false.
    if (m_listedPage < 0 || !state.pages[std::size_t(m_listedPage)].annotations) {
        state.log.AddMessage(QStringLiteral("CSV: no decoded page"));
        return false;
    }
    const PageState& p = state.pages[std::size_t(m_listedPage)];
    QString error;
    if (!WriteAnnotationCsv(p, *p.annotations, fileName, &error)) {
        state.log.AddMessage(QStringLiteral("CSV: %1: %2").arg(fileName, error));
        return false;
    }
    return true;
}

bool DecodedTraffic::findNext()
{
    const QString text = m_findEdit->text();
    const int count = m_listing->topLevelItemCount();
    if (text.isEmpty() || count == 0)
        return false;
    const int from = m_listing->currentItem() ? m_listing->indexOfTopLevelItem(m_listing->currentItem()) + 1 : 0;
    for (int k = 0; k < count; ++k) {
        QTreeWidgetItem* item = m_listing->topLevelItem((from + k) % count);
        if (item->text(3).contains(text, Qt::CaseInsensitive)) {
            m_listing->setCurrentItem(item); // shows it on the waveform
            m_listing->scrollToItem(item);
            return true;
        }
    }
    return false;
}

bool DecodedTraffic::eventFilter(QObject* watched, QEvent* event)
{
    // Only presses on the waveform image are handled here; every other event goes to the base
    // filter.
    if (event->type() != QEvent::MouseButtonPress || watched != m_window.analyzerPanel().imgWave2())
        return QObject::eventFilter(watched, event);
    const auto* mouse = static_cast<QMouseEvent*>(event);
    const int page = m_window.analyzerPanel().page();
    // Returning false lets the panel handle the press as usual when the button is not the left
    // one, the page is not the listed one, or no box is hit.
    if (mouse->button() != Qt::LeftButton || page != m_listedPage)
        return false;
    AnalyzerState& state = m_window.state();
    const QPoint at = mouse->position().toPoint();
    const auto hit = AnnotationAt(state.pages[std::size_t(page)], state.pageViews[std::size_t(page)], at.x(), at.y());
    if (!hit)
        return false;
    for (int i = 0; i < m_listing->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_listing->topLevelItem(i);
        if (item->data(0, kRowRole).toInt() == hit->row && item->data(0, kUnitRole).toULongLong() == hit->unit) {
            // m_selecting keeps currentItemChanged from calling lineChosen, so selecting the line
            // does not show the annotation the user just clicked a second time.
            m_selecting = true;
            m_listing->setCurrentItem(item);
            m_listing->scrollToItem(item);
            m_selecting = false;
            m_listingWindow->show();
            break;
        }
    }
    return true; // the click was on a box: no cursor moves
}

} // namespace seiran::app
