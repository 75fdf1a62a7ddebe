/*
 * The analyzer page's panel: run, stop and sampling controls along the top, the signal and trigger
 * grids down the left, and the wave image with its scroll bars filling the rest. It holds no page
 * data of its own. Each handler passes m_state and the shown page m_page to free functions that
 * change the state, then reloads the widgets from that state. setUpPage must run for a page before
 * redrawPage draws it, because it fills the combo boxes, sets the grid top and sizes the wave box.
 * A CursorController owns the cursor overlays and reports changes through onCursorRefresh.
 */
#include "AnalyzerPanel.h"

#include "CursorPanel.h"
#include "FrontEnd.h"
#include "GridLook.h"
#include "PageControls.h"
#include "QtImageCanvas.h"
#include "SignalGrid.h"
#include "TriggerGridView.h"
#include "WaveImage.h"
#include "capture/CaptureSettings.h"
#include "capture/Compare.h"
#include "capture/RunControl.h"
#include "capture/TriggerGrid.h"
#include "core/AnalyzerState.h"
#include "cursor/HoverReadout.h"
#include "cursor/CursorController.h"
#include "cursor/Measurement.h"
#include "render/Navigation.h"
#include "render/RowLayout.h"
#include "render/WaveMapping.h"
#include "render/WavePopup.h"
#include "render/WaveRender.h"
#include "view/PageLists.h"
#include "view/Pages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>

namespace seiran::app {

namespace {

// Pixel layout: control rows at y 8 and 40, and the sampling-edge row at 74 when the page shows
// it.
constexpr int kLeft = 8;
constexpr int kRowOneTop = 8;
constexpr int kRowTwoTop = 40;
constexpr int kSamplingEdgeTop = 74;
constexpr int kButtonWidth = 60;
constexpr int kControlHeight = 26;
constexpr int kSignalGridWidth = 128;
constexpr int kTriggerGridWidth = TriggerGridView::kChannelColumnWidth + TriggerGridView::kConditionColumnWidth + 1;
constexpr int kWaveRightGap = 11; // the wave box fills the width less the vertical bar and 11 pixels
constexpr int kGap = 12;
constexpr int kMeasureTop = 55; // under the cursor grids, above the signal grid
constexpr int kMeasureHeight = 16;
// One notch is 120 units of angle delta, the usual Qt wheel step; finer wheels and touchpads send
// parts of it.
constexpr int kWheelNotch = 120;   // angle delta of one notch of a wheel
constexpr int kRowsPerNotch = 3;
constexpr double kScreensPerNotch = 0.25;

// Captions are right-aligned so that they sit against their control.
QLabel* makeLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// 10 pixels of room beyond the width of the caption text.
int captionWidth(const QLabel* label) { return label->fontMetrics().horizontalAdvance(label->text()) + 10; }

// Puts a caption of the given width and its control on one row, returning the x after them.
int placeCaptioned(QLabel* label, QWidget* control, int x, int y, int labelWidth, int controlWidth)
{
    // The label is 4 pixels narrower than its column, leaving a gap before the control.
    label->setGeometry(x, y, labelWidth - 4, kControlHeight);
    control->setGeometry(x + labelWidth, y, controlWidth, kControlHeight);
    return x + labelWidth + controlWidth;
}

void loadCombo(QComboBox* combo, const QStringList& items)
{
    // Signals are blocked so that refilling the box does not reach its change handlers.
    const QSignalBlocker block(combo);
    // An unchanged list is not refilled, which keeps the current index and any edit text.
    if (combo->count() == items.size()) {
        bool same = true;
        for (int i = 0; i < items.size() && same; ++i)
            same = combo->itemText(i) == items[i];
        if (same)
            return;
    }
    combo->clear();
    combo->addItems(items);
}

} // namespace

AnalyzerPanel::AnalyzerPanel(AnalyzerState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_cursors(std::make_unique<CursorController>(state))
    , m_btnAnaRun(new QPushButton(QStringLiteral("RUN"), this))
    , m_btnAnaStop(new QPushButton(QStringLiteral("STOP"), this))
    , m_btnFind(new QPushButton(QStringLiteral("FIND"), this))
    , m_btnNext(new QPushButton(QStringLiteral("NEXT"), this))
    , m_lblInterval(makeLabel(QStringLiteral("測定間隔"), this))
    , m_cmbAnaInterval(new QComboBox(this))
    , m_lblTime(makeLabel(QStringLiteral("測定時間"), this))
    , m_edtAnaTime(new QLineEdit(this))
    , m_lblRunMode(makeLabel(QStringLiteral("測定モード"), this))
    , m_cmbRunMode(new QComboBox(this))
    , m_lblZoom(makeLabel(QStringLiteral("ズーム"), this))
    , m_cmbAnaZoom(new QComboBox(this))
    , m_lblSelESmpP(makeLabel(QStringLiteral("サンプリング"), this))
    , m_cmbSelESmpP(new QComboBox(this))
    , m_sgrSignal(new SignalGrid(state, this))
    , m_sgrTrigger(new TriggerGridView(state, this))
    , m_imgWave2(new WaveImage(this))
    , m_scrhWave(new QScrollBar(Qt::Horizontal, this))
    , m_scrvWave(new QScrollBar(Qt::Vertical, this))
    , m_cursorPanel(new CursorPanel(state, *m_cursors, this))
    , m_lblMeasure(new QLabel(this))
{
    setObjectName(QStringLiteral("AnalyzerPanel"));
    m_btnAnaRun->setObjectName(QStringLiteral("btnAnaRun"));
    m_btnAnaStop->setObjectName(QStringLiteral("btnAnaStop"));
    m_btnFind->setObjectName(QStringLiteral("btnFind"));
    m_btnNext->setObjectName(QStringLiteral("btnNext"));
    m_cmbAnaInterval->setObjectName(QStringLiteral("cmbAnaInterval"));
    m_edtAnaTime->setObjectName(QStringLiteral("edtAnaTime"));
    m_cmbRunMode->setObjectName(QStringLiteral("cmbRunMode"));
    m_cmbAnaZoom->setObjectName(QStringLiteral("cmbAnaZoom"));
    m_cmbSelESmpP->setObjectName(QStringLiteral("cmbSelESmpP"));
    m_scrhWave->setObjectName(QStringLiteral("scrhWave"));
    m_scrvWave->setObjectName(QStringLiteral("scrvWave"));
    m_lblMeasure->setObjectName(QStringLiteral("lblMeasure"));
    m_lblMeasure->setTextInteractionFlags(Qt::TextSelectableByMouse);

    m_edtAnaTime->setReadOnly(true);
    // The zoom box also shows "×全データ", which is no item of its list.
    m_cmbAnaZoom->setEditable(true);
    m_cmbAnaZoom->lineEdit()->setReadOnly(true);
    m_cmbSelESmpP->addItems({kSamplingEdgeChoices[0], kSamplingEdgeChoices[1]});
    // Find and next come with the find dialog.
    m_btnFind->setEnabled(false);
    m_btnNext->setEnabled(false);
    // Page 0's overlay until setUpPage switches to the overlay of the page shown.
    m_imgWave2->setOverlay(&m_cursors->overlay(0));

    connect(m_btnAnaRun, &QPushButton::clicked, this, &AnalyzerPanel::btnAnaRunClick);
    connect(m_btnAnaStop, &QPushButton::clicked, this, &AnalyzerPanel::btnAnaStopClick);
    connect(m_cmbAnaInterval, &QComboBox::activated, this, &AnalyzerPanel::cmbAnaIntervalChange);
    connect(m_cmbRunMode, &QComboBox::activated, this, [this](int index) { cmbRunModeChange(m_cmbRunMode->itemText(index)); });
    connect(m_cmbSelESmpP, &QComboBox::activated, this, [this](int index) { cmbSelESmpPChange(m_cmbSelESmpP->itemText(index)); });
    connect(m_cmbAnaZoom, &QComboBox::activated, this, &AnalyzerPanel::cmbAnaZoomChange);
    connect(m_scrhWave, &QScrollBar::valueChanged, this, &AnalyzerPanel::scrhWaveScroll);
    connect(m_scrvWave, &QScrollBar::valueChanged, this, &AnalyzerPanel::scrvWaveScroll);
    connect(m_sgrTrigger, &TriggerGridView::leftClicked, this, &AnalyzerPanel::sgrTriggerMouseDown);
    connect(m_sgrTrigger, &TriggerGridView::popupRequested, this, &AnalyzerPanel::PopupSgrTriggerPopup);
    // A scroll in the signal grid only requests a redraw; the front end draws the page later.
    connect(m_sgrSignal, &SignalGrid::rowsScrolled, this, [this] { m_state.frontEnd().requestRedraw(m_page); });
    connect(m_imgWave2, &WaveImage::mouseDown, this, &AnalyzerPanel::imgWave2MouseDown);
    connect(m_imgWave2, &WaveImage::mouseMoved, this, &AnalyzerPanel::imgWave2MouseMove);
    connect(m_imgWave2, &WaveImage::mouseUp, this, &AnalyzerPanel::imgWave2MouseUp);
    connect(m_imgWave2, &WaveImage::popupRequested, this, &AnalyzerPanel::PopupImgWave2Popup);
    connect(m_imgWave2, &WaveImage::wheelTurned, this, &AnalyzerPanel::imgWave2MouseWheel);
    // Cursor changes come back through onCursorRefresh, which ignores every page but the one
    // shown.
    m_cursors->setListener([this](int page, unsigned what) { onCursorRefresh(page, what); });
    // Resting over a channel's waveform: the pulse under the pointer and the cycle around it.
    m_imgWave2->toolTipAt = [this](int x, int y) {
        PageState& p = m_state.pages[std::size_t(m_page)];
        const std::optional<HoverPoint> point = HoverPointAt(p, m_state.pageViews[std::size_t(m_page)], x, y);
        if (!point)
            return QString();
        return HoverReadoutText(MeasurePulseAround(p, point->channel, point->sample),
                                point->channel + m_state.settings.channelOrigin, m_state.intervalText(m_page));
    };
    // In the window the rows of a page that shows all of them fill the wave box's height.
    for (int page = 0; page < kAnalyzerPageCount; ++page)
        m_state.pageViews[std::size_t(page)].fillHeight = true;
    placeControls();
}

AnalyzerPanel::~AnalyzerPanel() = default;

void AnalyzerPanel::waveBoxSize(int& width, int& height) const
{
    // The wave box takes the width right of both grids, less the vertical bar and an 11-pixel gap,
    // and the height below m_gridTop, less the horizontal bar and 4 pixels. It is kept to at least
    // 60 × 80, so a tiny panel still gives a usable box.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    const int left = kLeft + kSignalGridWidth + kTriggerGridWidth + 4;
    width = std::max(this->width() - left - bar - kWaveRightGap, 60);
    height = std::max(this->height() - m_gridTop - bar - 4, 80);
}

void AnalyzerPanel::placeControls()
{
    m_btnAnaRun->setGeometry(kLeft, kRowOneTop, kButtonWidth, kControlHeight);
    m_btnAnaStop->setGeometry(kLeft + kButtonWidth + 4, kRowOneTop, kButtonWidth, kControlHeight);
    m_btnFind->setGeometry(kLeft, kRowTwoTop, kButtonWidth, kControlHeight);
    m_btnNext->setGeometry(kLeft + kButtonWidth + 4, kRowTwoTop, kButtonWidth, kControlHeight);

    // Interval above zoom, in one column.
    const int columnTwo = kLeft + 2 * kButtonWidth + 4 + kGap;
    // Both captions of column two get the wider width, so the interval and zoom boxes line up.
    const int columnTwoLabel = std::max(captionWidth(m_lblInterval), captionWidth(m_lblZoom));
    int x = placeCaptioned(m_lblInterval, m_cmbAnaInterval, columnTwo, kRowOneTop, columnTwoLabel, 92);
    placeCaptioned(m_lblZoom, m_cmbAnaZoom, columnTwo, kRowTwoTop, columnTwoLabel, 92);
    x = placeCaptioned(m_lblTime, m_edtAnaTime, x + kGap, kRowOneTop, captionWidth(m_lblTime), 96);
    // The x of the time caption becomes the left edge of the cursor panel in row two.
    const int pairLeft = m_lblTime->x();
    x = placeCaptioned(m_lblRunMode, m_cmbRunMode, x + kGap, kRowOneTop, captionWidth(m_lblRunMode), 110);
    m_cursorPanel->place(pairLeft, kRowTwoTop, x + 2 * kGap, kRowOneTop - 2);
    // The measurement line runs from past the run-mode box to 4 pixels short of the right edge,
    // and is at least 40 pixels wide.
    m_lblMeasure->setGeometry(x + 2 * kGap, kMeasureTop, std::max(width() - x - 2 * kGap - 4, 40), kMeasureHeight);

    // The sampling-edge row is shown only when the page's grid top leaves room for it.
    const bool edge = m_gridTop == kGridTopWithSamplingEdge;
    m_lblSelESmpP->setVisible(edge);
    m_cmbSelESmpP->setVisible(edge);
    // Placed even while hidden, so it is already in place once shown.
    placeCaptioned(m_lblSelESmpP, m_cmbSelESmpP, kLeft, kSamplingEdgeTop, captionWidth(m_lblSelESmpP), 150);

    int waveWidth = 0;
    int waveHeight = 0;
    waveBoxSize(waveWidth, waveHeight);
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    m_sgrSignal->setGeometry(kLeft, m_gridTop, kSignalGridWidth, waveHeight);
    m_sgrTrigger->setGeometry(kLeft + kSignalGridWidth, m_gridTop, kTriggerGridWidth, waveHeight);
    const int waveLeft = kLeft + kSignalGridWidth + kTriggerGridWidth + 4;
    // The wave image sits 4 pixels right of the trigger grid, and the scroll bars run along its
    // bottom and right edges.
    m_imgWave2->setGeometry(waveLeft, m_gridTop, waveWidth, waveHeight);
    m_scrhWave->setGeometry(waveLeft, m_gridTop + waveHeight, waveWidth, bar);
    m_scrvWave->setGeometry(waveLeft + waveWidth, m_gridTop, bar, waveHeight);
}

void AnalyzerPanel::setUpPage(int page)
{
    // A page number outside the analyzer pages leaves m_page and the widgets unchanged.
    if (!IsAnalyzerPage(page))
        return;
    m_page = page;
    const AnalyzerPageControls controls = SetUpAnalyzerPage(m_state, page);

    loadCombo(m_cmbAnaInterval, controls.intervals);
    {
        const QSignalBlocker block(m_cmbAnaInterval);
        // Chosen with signals blocked, so showing the page's own setting is not taken as a user
        // change.
        m_cmbAnaInterval->setCurrentIndex(controls.intervalIndex);
    }
    loadCombo(m_cmbRunMode, controls.runModes);
    {
        const QSignalBlocker block(m_cmbRunMode);
        // indexOf gives -1 for a text that is not in the list, and that falls back to the first
        // item.
        m_cmbRunMode->setCurrentIndex(std::max<int>(int(controls.runModes.indexOf(controls.runModeText)), 0));
        m_cmbSelESmpP->setCurrentText(controls.samplingEdgeText);
    }
    loadCombo(m_cmbAnaZoom, controls.zoomItems);
    // Set as edit text, because the zoom text may name no item of the list.
    m_cmbAnaZoom->setEditText(controls.zoomText);
    m_edtAnaTime->setText(controls.measureTime);

    // The page's grid top decides whether the sampling-edge row shows. It has to be set before
    // placeControls and waveBoxSize read it.
    m_gridTop = controls.gridTop;
    placeControls();
    int width = 0;
    int height = 0;
    waveBoxSize(width, height);
    // The page's wave box takes the new geometry before anything is drawn into it.
    ResizeWaveBox(m_state.pages[std::size_t(page)], m_state.pageViews[std::size_t(page)], width, height);

    // The overlay switches to this page's before the controller sets up the page and the redraw
    // paints it.
    m_imgWave2->setOverlay(&m_cursors->overlay(page));
    m_cursorPanel->load(page);
    m_cursors->setUpPage(page);
    redrawPage();
}

void AnalyzerPanel::redrawPage()
{
    if (!IsAnalyzerPage(m_page))
        return;
    PageState& p = m_state.pages[std::size_t(m_page)];
    PageView& view = m_state.pageViews[std::size_t(m_page)];
    // Layout comes first, and the trigger reveal and the scroll-step limit then work on the
    // laid-out rows. The reveal gets the page's flag that expectNewData set.
    LayoutPage(p, view);
    RevealTriggerOfNewCapture(p, view, m_captureExpected[std::size_t(m_page)]);
    KeepScrollStepsWithinScreen(p, view);
    {
        // The block ends the canvas before the picture is used again below.
        QImage& picture = m_imgWave2->freshPicture();
        QtImageCanvas canvas(picture);
        RedrawHooks hooks;
        // The screen keeps the cursors out of the picture and paints them over it.
        hooks.drawCursorLines = m_cursors->redrawPass(m_page, false);
        hooks.loadCompareView = [this](PageState& page, bool reference) { LoadCompareView(m_state, m_page, page, reference); };
        RedrawPage(p, view, canvas, RedrawInputsFor(m_state, m_page), hooks);
    }
    // A new drawing may follow new data: the difference and the state value go with it.
    m_cursors->cursorsChanged(m_page);
    m_edtAnaTime->setText(p.measureTimeText);
    // Drawing may have changed the zoom, so its text is read again afterwards.
    m_cmbAnaZoom->setEditText(ZoomComboText(p));
    loadScrollBars();
    loadGrids();
    loadControlStates();
    loadMeasurement();
    m_imgWave2->update();
}

void AnalyzerPanel::expectNewData(int page)
{
    // Set per page before a capture starts, so the next drawing of that page can follow the new
    // data.
    if (IsAnalyzerPage(page))
        m_captureExpected[std::size_t(page)] = true;
}

void AnalyzerPanel::loadMeasurement()
{
    if (!IsAnalyzerPage(m_page))
        return;
    const PageState& p = m_state.pages[std::size_t(m_page)];
    // The measurement between cursors A and B: short text on the label, the full details in its
    // tooltip.
    const EdgeMeasurement m = MeasureCursorsAB(p);
    const QString interval = m_state.intervalText(m_page);
    const int origin = m_state.settings.channelOrigin;
    m_lblMeasure->setText(MeasurementText(p, m, interval, origin));
    m_lblMeasure->setToolTip(MeasurementDetailText(p, m, interval, origin));
}

void AnalyzerPanel::loadScrollBars()
{
    const PageState& p = m_state.pages[std::size_t(m_page)];
    const PageView& view = m_state.pageViews[std::size_t(m_page)];
    {
        const QSignalBlocker block(m_scrhWave);
        // The bar is active only when the view allows horizontal scrolling and there is room to
        // scroll; otherwise its range is 0 to 0 at value 0.
        const bool enabled = view.horizontalScrollEnabled && p.scrollMax > 0;
        m_scrhWave->setEnabled(enabled);
        m_scrhWave->setRange(0, enabled ? p.scrollMax : 0);
        m_scrhWave->setValue(enabled ? p.scrollPosition : 0);
        // A page step is one screen at most, and the three lines of a wheel turn on the bar less.
        PageView& mutableView = m_state.pageViews[std::size_t(m_page)];
        const int screen = ScrollUnitsPerScreen(p, mutableView);
        m_scrhWave->setPageStep(screen);
        // A single step is an eighth of a screen, at least 1: a screen of 800 units gives 100.
        m_scrhWave->setSingleStep(std::max(screen / 8, 1));
    }
    {
        const QSignalBlocker block(m_scrvWave);
        m_scrvWave->setEnabled(p.rowScrollMax > 0);
        m_scrvWave->setRange(0, std::max(p.rowScrollMax, 0));
        // The vertical bar counts rows: its value is the first row shown and a page step is the
        // number of rows laid out, at least 1.
        m_scrvWave->setValue(p.firstRow);
        m_scrvWave->setPageStep(std::max(view.rows.count, 1));
    }
}

void AnalyzerPanel::loadGrids()
{
    m_sgrSignal->showPage(m_page);
    m_sgrTrigger->showPage(m_page);
}

void AnalyzerPanel::loadControlStates()
{
    const AnalyzerControls& c = m_state.controls.analyzer;
    m_btnAnaRun->setEnabled(c.runEnabled);
    m_btnAnaStop->setEnabled(c.stopEnabled);
    m_cmbAnaInterval->setEnabled(c.intervalEnabled);
    m_cmbRunMode->setEnabled(c.runModeEnabled);
    m_cmbSelESmpP->setEnabled(c.samplingEdgeEnabled);
}

void AnalyzerPanel::onCursorRefresh(int page, unsigned what)
{
    // Only the shown page is refreshed; another page's cursors are loaded at its setUpPage.
    if (page != m_page)
        return;
    if (what & kRefreshOverlay)
        m_imgWave2->update();
    if (what & kRefreshSignalNames)
        m_sgrSignal->viewport()->update();
    m_cursorPanel->refresh(page, what);
    // The measurement depends on the cursors, so it is reloaded after a change of the difference,
    // the state or the overlay.
    if (what & (kRefreshDifference | kRefreshState | kRefreshOverlay))
        loadMeasurement();
}

void AnalyzerPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // FormResize places the controls even before start-up. It goes no further while start-up is
    // not done, while closing, when no analyzer page is shown or when the panel is hidden.
    FormResize();
}

void AnalyzerPanel::FormResize()
{
    placeControls();
    if (!m_state.controls.startUpDone || m_state.controls.closing || !IsAnalyzerPage(m_page) || !isVisible())
        return;
    // The caches of every page are cleared, since each depends on the wave box size. Only the
    // shown page is resized here; the others get their size at setUpPage.
    for (int page = 0; page < kAnalyzerPageCount; ++page)
        ClearWholeViewCaches(m_state.pageViews[std::size_t(page)]);
    int width = 0;
    int height = 0;
    waveBoxSize(width, height);
    ResizeWaveBox(m_state.pages[std::size_t(m_page)], m_state.pageViews[std::size_t(m_page)], width, height);
    // Only requests the redraw; the front end draws the page later.
    m_state.frontEnd().requestRedraw(m_page);
}

// ---- handlers

void AnalyzerPanel::btnAnaRunClick()
{
    // The flag is set before the capture starts, so even data that arrives early is treated as
    // new.
    expectNewData(m_page);
    StartCapture(m_state, m_page);
    // Starting or stopping changes which controls are enabled.
    loadControlStates();
}

void AnalyzerPanel::btnAnaStopClick()
{
    StopCapture(m_state, m_page);
    loadControlStates();
}

void AnalyzerPanel::cmbAnaIntervalChange(int index)
{
    seiran::cmbAnaIntervalChange(m_state, m_page, index);
    // The measure time depends on the interval, so it is shown again.
    m_edtAnaTime->setText(m_state.pages[std::size_t(m_page)].measureTimeText);
}

void AnalyzerPanel::cmbRunModeChange(const QString& text)
{
    seiran::cmbRunModeChange(m_state, m_page, text);
}

void AnalyzerPanel::cmbSelESmpPChange(const QString& text)
{
    seiran::cmbSelESmpPChange(m_state, m_page, text);
}

void AnalyzerPanel::cmbAnaZoomChange(int index)
{
    app::cmbAnaZoomChange(m_state, m_page, index);
    // The zoom may end on a text that is not an item, so it is rewritten from the page.
    m_cmbAnaZoom->setEditText(ZoomComboText(m_state.pages[std::size_t(m_page)]));
}

void AnalyzerPanel::scrhWaveScroll(int position)
{
    app::scrhWaveScroll(m_state, m_page, position);
}

void AnalyzerPanel::scrvWaveScroll(int position)
{
    app::scrvWaveScroll(m_state, m_page, position);
}

void AnalyzerPanel::sgrTriggerMouseDown(int column, int row)
{
    // The active input group is remembered to detect a switch; a switch sets up the whole page
    // again, otherwise only the grid is refreshed.
    const int group = m_state.capture.pages[std::size_t(m_page)].activeGroup;
    // A click on a bus row opens the bus trigger, but only if a handler was set.
    sgrTriggerLeftClick(m_state, m_page, column, row, [this](int busRow) {
        if (m_openBusTrigger)
            m_openBusTrigger(m_page, busRow);
    });
    if (m_state.capture.pages[std::size_t(m_page)].activeGroup != group)
        setUpPage(m_page); // the input group's own settings are shown
    else
        m_sgrTrigger->gridModel().refresh();
    loadMeasurement(); // the CH column chooses the measured channel
}

void AnalyzerPanel::PopupSgrTriggerPopup(int column, int row, const QPoint& globalPosition)
{
    const TriggerPopup popup = seiran::PopupSgrTriggerPopup(m_state, m_page, column, row);
    // No menu at all when the cell offers no items.
    if (popup.items.isEmpty())
        return;
    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PopupSgrTrigger"));
    for (const QString& item : popup.items)
        menu.addAction(item);
    // exec blocks until the menu closes and gives null when it is dismissed.
    const QAction* chosen = menu.exec(globalPosition);
    if (!chosen)
        return;
    const int group = m_state.capture.pages[std::size_t(m_page)].activeGroup;
    // The choice is passed on by its caption text.
    triggerPopupChoose(m_state, m_page, column, row, chosen->text());
    if (m_state.capture.pages[std::size_t(m_page)].activeGroup != group)
        setUpPage(m_page);
    else
        m_sgrTrigger->gridModel().refresh();
}

void AnalyzerPanel::imgWave2MouseDown(int x, int y, Qt::MouseButton button)
{
    // A press on a cursor line takes priority over a press on the waveform.
    const OverlayHit hit = HitTestCursorOverlay(m_cursors->overlay(m_page), x, y);
    if (hit) {
        // A press on a line keeps its place for the popup, which then zooms around the cursor.
        m_cursors->overlayMouseDown(hit, y);
        // Only the left button starts a drag, and m_dragging records whether dragStart accepted
        // it.
        if (button == Qt::LeftButton)
            m_dragging = m_cursors->dragStart(hit);
        return;
    }
    seiran::imgWave2MouseDown(m_state.pageViews[std::size_t(m_page)], x, y);
}

void AnalyzerPanel::imgWave2MouseMove(int x, int y, Qt::MouseButtons buttons)
{
    // Moves are passed on only during a drag with the left button still held.
    if (m_dragging && (buttons & Qt::LeftButton))
        m_cursors->dragOver(x, y);
}

void AnalyzerPanel::imgWave2MouseUp(int, int, Qt::MouseButton button)
{
    if (m_dragging && button == Qt::LeftButton) {
        m_dragging = false;
        m_cursors->dragEnd();
    }
}

void AnalyzerPanel::PopupImgWave2Popup(const QPoint& globalPosition)
{
    PageState& p = m_state.pages[std::size_t(m_page)];
    PageView& view = m_state.pageViews[std::size_t(m_page)];
    // Fills view.popup; the menu is built from it, and the chosen action is matched by pointer.
    seiran::PopupImgWave2Popup(p, view);
    const WavePopupMenu& items = view.popup;

    QMenu menu(this);
    menu.setObjectName(QStringLiteral("PopupImgWave2"));
    const auto add = [&menu](const PopupMenuItem& item) {
        QAction* action = menu.addAction(item.caption);
        action->setEnabled(item.enabled);
        action->setVisible(item.visible);
        return action;
    };
    const QAction* zoomIn = add(items.zoomIn);
    const QAction* zoomOut = add(items.zoomOut);
    const QAction* center = add(items.center);
    const QAction* vAll = add(items.vAll);
    const QAction* chosen = menu.exec(globalPosition);
    FrontEnd& frontEnd = m_state.frontEnd();
    if (chosen == zoomIn)
        pmnuZoomInClick(p, view, frontEnd, m_page);
    else if (chosen == zoomOut)
        pmnuZoomOutClick(p, view, frontEnd, m_page);
    else if (chosen == center)
        pmnuCenterClick(p, view, frontEnd, m_page);
    else if (chosen == vAll)
        pmnuVAllClick(p, view, frontEnd, m_page);
    m_cmbAnaZoom->setEditText(ZoomComboText(p));
}

// ---- wheel and keyboard navigation

void AnalyzerPanel::imgWave2MouseWheel(int x, int, QPoint angleDelta, Qt::KeyboardModifiers modifiers)
{
    // Deltas are added up, whole notches are taken out and the rest is kept. Three events of 50
    // give 150, which is one notch with 30 left over; negative totals truncate toward zero the
    // same way.
    m_wheelRest += angleDelta;
    const QPoint notches(m_wheelRest.x() / kWheelNotch, m_wheelRest.y() / kWheelNotch);
    m_wheelRest -= notches * kWheelNotch;
    if (notches.isNull())
        return;
    PageState& p = m_state.pages[std::size_t(m_page)];
    PageView& view = m_state.pageViews[std::size_t(m_page)];
    bool changed = false;
    if (modifiers & Qt::ControlModifier) {
        // Ctrl zooms around the pointer's x, one step per notch.
        changed = ZoomAroundX(p, view, x, notches.y()); // away from the user: zoom in
    } else if ((modifiers & Qt::ShiftModifier) || notches.x() != 0) {
        // Some platforms turn Shift+wheel into a sideways turn themselves.
        const int turn = notches.x() != 0 ? notches.x() : notches.y();
        // A quarter screen per notch, with the sign flipped: a turn of +2 scrolls by -0.5 screens.
        changed = ScrollByScreens(p, view, -turn * kScreensPerNotch);
    } else {
        // Three rows per notch, again with the sign flipped: a notch of +1 scrolls by -3 rows.
        changed = ScrollRows(p, view, -notches.y() * kRowsPerNotch);
    }
    afterNavigation(changed);
}

void AnalyzerPanel::afterNavigation(bool changed)
{
    // Nothing is redrawn when the navigation changed nothing.
    if (!changed)
        return;
    m_cmbAnaZoom->setEditText(ZoomComboText(m_state.pages[std::size_t(m_page)]));
    m_state.frontEnd().requestRedraw(m_page);
}

void AnalyzerPanel::zoomInClick()
{
    // 1 zooms in one step around the centre and -1 zooms out.
    afterNavigation(ZoomAroundCentre(m_state.pages[std::size_t(m_page)], m_state.pageViews[std::size_t(m_page)], 1));
}

void AnalyzerPanel::zoomOutClick()
{
    afterNavigation(ZoomAroundCentre(m_state.pages[std::size_t(m_page)], m_state.pageViews[std::size_t(m_page)], -1));
}

void AnalyzerPanel::wholeDataClick()
{
    afterNavigation(ZoomToWholeData(m_state.pages[std::size_t(m_page)], m_state.pageViews[std::size_t(m_page)]));
}

void AnalyzerPanel::goToTriggerClick()
{
    afterNavigation(GoToTrigger(m_state.pages[std::size_t(m_page)], m_state.pageViews[std::size_t(m_page)]));
}

void AnalyzerPanel::goToCursorClick(TimeCursor cursor)
{
    PageState& p = m_state.pages[std::size_t(m_page)];
    afterNavigation(GoToSample(p, m_state.pageViews[std::size_t(m_page)], CursorValue(p, cursor)));
}

void AnalyzerPanel::scrollScreenClick(int direction)
{
    // Only the sign of direction counts: any negative value goes one screen back, and zero or a
    // positive value one screen forward.
    afterNavigation(ScrollByScreens(m_state.pages[std::size_t(m_page)], m_state.pageViews[std::size_t(m_page)],
                                    direction < 0 ? -1.0 : 1.0));
}

} // namespace seiran::app
