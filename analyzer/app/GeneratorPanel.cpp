/*
 * Builds the panel shared by the generator pages and keeps it in step with the shared
 * AnalyzerState. The widgets sit at fixed positions: two rows of controls, then a view area.
 * Beside the view are a column of channel names and a column of channel numbers. Cell pages show
 * the cell view with its own pair of scroll bars. Large pages show a drawn picture with one
 * horizontal bar. setUpPage loads every control from the page's state, and redrawPage draws the
 * page and reloads the fields. Each handler passes the user's action to the matching seiran::
 * operation on the state, then redraws or reloads what it touched.
 */
#include "GeneratorPanel.h"

#include "GeneratorCellView.h"
#include "FrontEnd.h"
#include "GridLook.h"
#include "PageControls.h"
#include "QtImageCanvas.h"
#include "WaveImage.h"
#include "core/AnalyzerState.h"
#include "generator/CellEdit.h"
#include "generator/ChannelNumbers.h"
#include "generator/GeneratorCells.h"
#include "generator/GeneratorControls.h"
#include "generator/GeneratorDraw.h"
#include "render/WaveMapping.h"
#include "view/Pages.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>

#include <algorithm>
#include <array>
#include <utility>

namespace seiran::app {

namespace {

// Layout in pixels: the two control rows start at y 8 and y 40, each 26 high. The view area starts
// at y 72. The names column (96 wide) and the numbers column (40 wide) sit to the left of the
// view.
constexpr int kLeft = 8;
constexpr int kRowOneTop = 8;
constexpr int kRowTwoTop = 40;
constexpr int kViewTop = 72;
constexpr int kControlHeight = 26;
constexpr int kGap = 10;
constexpr int kChannelColumnWidth = 96;
constexpr int kNumberColumnWidth = 40;

// Captions are right-aligned so their text ends against the control placed after them.
QLabel* makeLabel(const QString& text, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

QPushButton* makeButton(const QString& text, const char* name, QWidget* parent)
{
    auto* button = new QPushButton(text, parent);
    button->setObjectName(QLatin1String(name));
    return button;
}

// The caption's text advance plus 8 px. placeCaptioned gives the label 4 px less, leaving a 4 px
// gap. For example, text 40 px wide yields 48: the label is 44 wide and the control starts 48 px
// to the right.
int captionWidth(const QLabel* label) { return label->fontMetrics().horizontalAdvance(label->text()) + 8; }

// Returns the right edge, so the calls along a row can be chained by passing it back as the next
// x.
int place(QWidget* widget, int x, int y, int width)
{
    widget->setGeometry(x, y, width, kControlHeight);
    return x + width;
}

int placeCaptioned(QLabel* label, QWidget* control, int x, int y, int controlWidth)
{
    const int labelWidth = captionWidth(label);
    label->setGeometry(x, y, labelWidth - 4, kControlHeight);
    return place(control, x + labelWidth, y, controlWidth);
}

// Signals are blocked so that filling the list and setting the index fire no change signals. The
// items are replaced only when the text differs, either in count or at any position; an equal list
// is kept as it is and only its index is moved.
void loadCombo(QComboBox* combo, const QStringList& items, int index)
{
    const QSignalBlocker block(combo);
    bool same = combo->count() == items.size();
    for (int i = 0; same && i < items.size(); ++i)
        same = combo->itemText(i) == items[i];
    if (!same) {
        combo->clear();
        combo->addItems(items);
    }
    combo->setCurrentIndex(index);
}

} // namespace

// A column of cells beside the cell view (or the analyzer-style view), row for row with it: a
// fixed header over the rows, the rows moved up as the view scrolls.
class GeneratorRowColumn : public QWidget {
public:
    // The header text is drawn centred in the band above kCellRowsTop, which does not scroll.
    GeneratorRowColumn(AnalyzerState& state, QWidget* parent, const char* name, QString header)
        : QWidget(parent), m_state(state), m_header(std::move(header))
    {
        setObjectName(QLatin1String(name));
    }
    // firstChannel: the channel in the first row (from 1); offsetY: pixels the rows are moved up.
    void showRows(int page, int firstChannel, int offsetY)
    {
        // Only stores the values and schedules a repaint; paintEvent reads them.
        m_page = page;
        m_first = firstChannel;
        m_offsetY = offsetY;
        update();
    }

protected:
    // What one row shows: its text, and whether it is drawn in the selected look.
    struct Cell {
        QString text;
        bool selected = false;
    };
    // The cell of a row (from 1, as rowAt gives it).
    virtual Cell cellAt(int row) const = 0;
    // Names are left-aligned by default; the numbers column overrides this to centre.
    virtual Qt::Alignment cellAlignment() const { return Qt::AlignLeft | Qt::AlignVCenter; }

    // Rows run from m_first to the page's channelCount. Each row's top is measured from the first
    // row shown, then moved up by m_offsetY. Drawing stops at the first row whose top is at or
    // below the widget's bottom. Rows lying wholly above kCellRowsTop are skipped, since the
    // header covers them.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        // m_page indexes the state's pages directly, so it must be a valid page index.
        const PageState& p = m_state.pages[std::size_t(m_page)];
        const QColor line(160, 160, 160);
        for (int c = m_first; c <= p.channelCount; ++c) {
            const int top = CellRowTop(c - m_first + 1) - m_offsetY;
            if (top >= height())
                break;
            if (top + kCellRowPitch < kCellRowsTop)
                continue;
            const QRect cell(0, top, width() - 1, kCellRowPitch - 1);
            const Cell content = cellAt(c);
            paintGridCell(painter, cell, content.text, content.selected ? CellLook::Selected : CellLook::Normal,
                          cellAlignment());
            painter.setPen(line);
            painter.drawRect(cell);
        }
        // The header stays in place over the rows.
        const QRect header(0, 0, width() - 1, kCellRowsTop - 1);
        painter.fillRect(header, palette().button());
        painter.setPen(line);
        painter.drawRect(header);
        painter.setPen(Qt::black);
        painter.drawText(header, Qt::AlignCenter, m_header);
    }

    // The row number (from 1) under y as drawn; 0 on the header and below the last channel.
    int rowAt(int y) const
    {
        // Integer division maps y to a row. With m_first 1 and m_offsetY 0, y = kCellRowsTop +
        // 2*kCellRowPitch + 1 gives row 3. With m_offsetY = kCellRowPitch, the same y gives row 4.
        if (y < kCellRowsTop)
            return 0;
        const int row = m_first + (y + m_offsetY - kCellRowsTop) / kCellRowPitch;
        // A y past the last channel gives 0, which the mouse handlers treat as "no row".
        return row <= m_state.pages[std::size_t(m_page)].channelCount ? row : 0;
    }

    // A reference to the application's state, shared with the panel; the column does not own it.
    AnalyzerState& m_state;
    int m_page = kFirstGeneratorPage;

private:
    QString m_header;
    int m_first = 1;
    int m_offsetY = 0;
};

// The channel names (sgrSignal). A press on a name selects its row and a drag with the button
// held extends the selection, as on the analyzer pages' signal list; selected names are drawn
// white on navy.
class GeneratorChannelColumn final : public GeneratorRowColumn {
public:
    GeneratorChannelColumn(AnalyzerState& state, QWidget* parent)
        : GeneratorRowColumn(state, parent, "sgrSignal", QStringLiteral("信号名"))
    {
    }
    // The page is clamped into the generator range. A page below the first generator page uses the
    // first slot, and one above the last uses the last slot, so the array is never indexed outside
    // its bounds.
    SignalListSelection& selection(int page)
    {
        return m_selections[std::size_t(std::clamp(page - kFirstGeneratorPage, 0, kGeneratorPageCount - 1))];
    }

protected:
    Cell cellAt(int row) const override
    {
        // The same clamp as selection(). The row counts from 1 but signalName counts from 0, hence
        // row - 1.
        const auto& selections = m_selections[std::size_t(std::clamp(m_page - kFirstGeneratorPage, 0, kGeneratorPageCount - 1))];
        return {m_state.pages[std::size_t(m_page)].signalName[std::size_t(row - 1)], SignalRowSelected(selections, row)};
    }

    // Only a left press on a channel row starts a selection. The base handler still runs for every
    // press.
    void mousePressEvent(QMouseEvent* event) override
    {
        const int row = rowAt(int(event->position().y()));
        if (event->button() == Qt::LeftButton && row >= 1) {
            SelectSignalRow(selection(m_page), row);
            update();
        }
        QWidget::mousePressEvent(event);
    }

    // Move events carry no button of their own, so the held buttons are tested instead. Only a
    // drag with the left button held over a row extends the selection.
    void mouseMoveEvent(QMouseEvent* event) override
    {
        const int row = rowAt(int(event->position().y()));
        if ((event->buttons() & Qt::LeftButton) && row >= 1) {
            DragSignalRowTo(selection(m_page), row);
            update();
        }
        QWidget::mouseMoveEvent(event);
    }

private:
    // One selection per generator page, so each page keeps its own selected names when the panel
    // moves between pages.
    std::array<SignalListSelection, kGeneratorPageCount> m_selections{};
};

// The channel numbers (the first column of sgrTrigger): a left press on a number selects its
// channel or takes the selection away again; selected channels are drawn white on navy. "1", "0",
// "選択解除" and "ALL CLEAR" clear the selection, and the numbers are written again.
class GeneratorChannelNumbers final : public GeneratorRowColumn {
public:
    GeneratorChannelNumbers(AnalyzerState& state, QWidget* parent)
        : GeneratorRowColumn(state, parent, "sgrTrigger", QStringLiteral("CH"))
    {
        setToolTip(QStringLiteral("チャンネル番号を押すと、そのチャンネルを選択します（もう一度押すと解除）。"
                                  "選択はファイルに保存され、「1」「0」「選択解除」「ALL CLEAR」で解除されます。"));
    }

protected:
    Cell cellAt(int row) const override
    {
        // The number text and its selected state both come from the state, looked up by a channel
        // index counted from 0.
        const ChannelNumberCell cell = GeneratorChannelNumberCell(m_state, m_page, row - 1);
        return {cell.text, cell.selected};
    }
    Qt::Alignment cellAlignment() const override { return Qt::AlignCenter; }

    void mousePressEvent(QMouseEvent* event) override
    {
        const int row = rowAt(int(event->position().y()));
        // The column is repainted only when the click operation reports a change.
        if (event->button() == Qt::LeftButton && row >= 1 && GeneratorChannelNumberClick(m_state, m_page, row - 1))
            update();
        QWidget::mousePressEvent(event);
    }
};

// Every child is created with this panel as its Qt parent, so the panel owns and deletes them. The
// initialisers run in the order the members are declared in the header.
GeneratorPanel::GeneratorPanel(AnalyzerState& state, QWidget* parent)
    : QWidget(parent)
    , m_state(state)
    , m_btnGenRun(makeButton(QStringLiteral("RUN"), "btnGenRun", this))
    , m_btnGenStop(makeButton(QStringLiteral("STOP"), "btnGenStop", this))
    , m_lblInterval(makeLabel(QStringLiteral("発生間隔"), this))
    , m_cmbGenInterval(new QComboBox(this))
    , m_lblHasseiJikan(makeLabel(QStringLiteral("発生時間"), this))
    , m_edtGenTime(new QLineEdit(this))
    , m_lblTimes(makeLabel(QStringLiteral("回数"), this))
    , m_cmbGenTimes(new QComboBox(this))
    , m_btnGenSetH(makeButton(QStringLiteral("1"), "btnGenSetH", this))
    , m_btnGenSetL(makeButton(QStringLiteral("0"), "btnGenSetL", this))
    , m_btnClock(makeButton(QStringLiteral("CLOCK"), "btnClock", this))
    , m_btnGenClearSlct(makeButton(QStringLiteral("選択解除"), "btnGenClearSlct", this))
    , m_btnAllClear(makeButton(QStringLiteral("ALL CLEAR"), "btnAllClear", this))
    , m_lblSelectTime(makeLabel(QStringLiteral("選択時間"), this))
    , m_edtGenSelectTime(new QLineEdit(this))
    , m_lblZoom(makeLabel(QStringLiteral("ズーム"), this))
    , m_cmbGenZoom(new QComboBox(this))
    , m_lblDataSuu(makeLabel(QStringLiteral("データ数"), this))
    , m_cmbGenDataCnt(new QComboBox(this))
    , m_lblGenHasseiHani(makeLabel(QStringLiteral("発生範囲"), this))
    , m_edtGenStartTime(new QLineEdit(this))
    , m_lblStartTimeUnit(new QLabel(this))
    , m_edtGenEndTime(new QLineEdit(this))
    , m_lblEndTimeUnit(new QLabel(this))
    , m_channels(new GeneratorChannelColumn(state, this))
    , m_numbers(new GeneratorChannelNumbers(state, this))
    , m_imgWave(new GeneratorCellView(state, this))
    , m_imgWave2(new WaveImage(this))
    , m_scrhCells(new QScrollBar(Qt::Horizontal, this))
    , m_scrvCells(new QScrollBar(Qt::Vertical, this))
    , m_scrhWave(new QScrollBar(Qt::Horizontal, this))
{
    setObjectName(QStringLiteral("GeneratorPanel"));
    m_cmbGenInterval->setObjectName(QStringLiteral("cmbGenInterval"));
    m_cmbGenTimes->setObjectName(QStringLiteral("cmbGenTimes"));
    m_cmbGenDataCnt->setObjectName(QStringLiteral("cmbGenDataCnt"));
    m_cmbGenZoom->setObjectName(QStringLiteral("cmbGenZoom"));
    m_edtGenTime->setObjectName(QStringLiteral("edtGenTime"));
    m_edtGenSelectTime->setObjectName(QStringLiteral("edtGenSelectTime"));
    m_edtGenStartTime->setObjectName(QStringLiteral("edtGenStartTime"));
    m_edtGenEndTime->setObjectName(QStringLiteral("edtGenEndTime"));
    m_lblHasseiJikan->setObjectName(QStringLiteral("lblHasseiJikan"));
    m_scrhWave->setObjectName(QStringLiteral("scrhWave"));
    // Both time fields only display values computed from the state; the user cannot type into
    // them.
    m_edtGenTime->setReadOnly(true);
    m_edtGenSelectTime->setReadOnly(true);
    // The repeat-count list is fixed and filled once. The other lists are filled per page in
    // setUpPage.
    m_cmbGenTimes->addItems(kGenTimesChoices);
    m_imgWave2->setObjectName(QStringLiteral("imgWave2"));
    // What the cell view and its buttons do, for the pointer resting on them.
    m_imgWave->setToolTip(QStringLiteral("セルを押して左右にドラッグすると、そのチャンネルのセルを選択します。"
                                         "選択したセルから始めると、ドラッグした範囲の選択を解除します。"));
    m_btnGenSetH->setToolTip(QStringLiteral("選択したセルを 1 にして、選択を解除します。"));
    m_btnGenSetL->setToolTip(QStringLiteral("選択したセルを 0 にして、選択を解除します。"));
    m_btnClock->setToolTip(QStringLiteral("チャンネルごとに、先頭のセルから選択の有無が変わるまでの並びと次の並びを合わせて 1 周期とし、"
                                          "選択したセルを 1 としてその周期でチャンネル全体を埋めます"
                                          "（例：セル4～6を選択すると 000111 の繰り返し）。切れ目が2つないチャンネルは変わりません。"));
    m_btnGenClearSlct->setToolTip(QStringLiteral("すべてのセルの選択を解除します。"));
    m_btnAllClear->setToolTip(QStringLiteral("すべての波形とセルの選択をクリアします（確認があります）。"));
    m_btnGenRun->setToolTip(QStringLiteral("パターンを機器に送って発生を始めます。"));
    m_btnGenStop->setToolTip(QStringLiteral("発生を止めます。"));

    // The lists use activated, which Qt emits only on a user's choice. This means loadCombo's
    // setCurrentIndex calls never re-enter these handlers.
    connect(m_btnGenRun, &QPushButton::clicked, this, &GeneratorPanel::btnGenRunClick);
    connect(m_btnGenStop, &QPushButton::clicked, this, &GeneratorPanel::btnGenStopClick);
    connect(m_btnGenSetH, &QPushButton::clicked, this, &GeneratorPanel::btnGenSetHClick);
    connect(m_btnGenSetL, &QPushButton::clicked, this, &GeneratorPanel::btnGenSetLClick);
    connect(m_btnClock, &QPushButton::clicked, this, &GeneratorPanel::btnClockClick);
    connect(m_btnGenClearSlct, &QPushButton::clicked, this, &GeneratorPanel::btnGenClearSlctClick);
    connect(m_btnAllClear, &QPushButton::clicked, this, &GeneratorPanel::btnAllClearClick);
    connect(m_cmbGenInterval, &QComboBox::activated, this, &GeneratorPanel::cmbGenIntervalChange);
    connect(m_cmbGenTimes, &QComboBox::activated, this, &GeneratorPanel::cmbGenTimesChange);
    connect(m_cmbGenDataCnt, &QComboBox::activated, this, &GeneratorPanel::cmbGenDataCntChange);
    connect(m_cmbGenZoom, &QComboBox::activated, this, &GeneratorPanel::cmbGenZoomChange);
    connect(m_edtGenStartTime, &QLineEdit::editingFinished, this, &GeneratorPanel::edtGenStartTimeExit);
    connect(m_edtGenEndTime, &QLineEdit::editingFinished, this, &GeneratorPanel::edtGenEndTimeExit);
    connect(m_imgWave, &GeneratorCellView::mouseDown, this, &GeneratorPanel::imgWaveMouseDown);
    connect(m_imgWave, &GeneratorCellView::mouseMoved, this, &GeneratorPanel::imgWaveMouseMove);
    connect(m_imgWave, &GeneratorCellView::mouseUp, this, &GeneratorPanel::imgWaveMouseUp);
    // Both cell-view bars lead to the same handler, which reads both values.
    connect(m_scrhCells, &QScrollBar::valueChanged, this, &GeneratorPanel::viewScrolled);
    connect(m_scrvCells, &QScrollBar::valueChanged, this, &GeneratorPanel::viewScrolled);
    // The large view's bar writes the page's scroll position directly. The position is clamped to
    // [0, scrollMax], and a negative scrollMax counts as 0: for example, scrollMax -1 forces
    // position 0.
    connect(m_scrhWave, &QScrollBar::valueChanged, this, [this](int position) {
        PageState& p = m_state.pages[std::size_t(m_page)];
        p.scrollPosition = std::clamp(position, 0, std::max(p.scrollMax, 0));
        redrawPage();
    });
    placeControls();
}

QWidget* GeneratorPanel::sgrSignal() const { return m_channels; }

QWidget* GeneratorPanel::sgrTrigger() const { return m_numbers; }

// Forwards to the names column, which clamps the page into the generator range.
SignalListSelection& GeneratorPanel::signalSelection(int page) { return m_channels->selection(page); }

// A repaint is enough, because cellAt reads the names from the state each time.
void GeneratorPanel::namesChanged() { m_channels->update(); }

// Each row is laid out left to right. Every place call returns the right edge that the next
// control starts from, plus a gap.
void GeneratorPanel::placeControls()
{
    int x = place(m_btnGenRun, kLeft, kRowOneTop, 60);
    x = place(m_btnGenStop, x + 4, kRowOneTop, 60);
    x = placeCaptioned(m_lblInterval, m_cmbGenInterval, x + kGap, kRowOneTop, 92);
    x = placeCaptioned(m_lblHasseiJikan, m_edtGenTime, x + kGap, kRowOneTop, 96);
    x = placeCaptioned(m_lblTimes, m_cmbGenTimes, x + kGap, kRowOneTop, 76);
    // The cell count and the range share one place: a page has one or the other.
    const int rangeLeft = x + kGap;
    // The return value is dropped, so the second row's x continues from the range group, not from
    // the data count.
    placeCaptioned(m_lblDataSuu, m_cmbGenDataCnt, rangeLeft, kRowOneTop, 76);
    x = placeCaptioned(m_lblGenHasseiHani, m_edtGenStartTime, rangeLeft, kRowOneTop, 70);
    x = place(m_lblStartTimeUnit, x + 2, kRowOneTop, 44);
    x = place(m_edtGenEndTime, x + 2, kRowOneTop, 70);
    place(m_lblEndTimeUnit, x + 2, kRowOneTop, 30);

    x = place(m_btnGenSetH, kLeft, kRowTwoTop, 36);
    x = place(m_btnGenSetL, x + 4, kRowTwoTop, 36);
    x = place(m_btnClock, x + 4, kRowTwoTop, 60);
    x = place(m_btnGenClearSlct, x + 4, kRowTwoTop, 72);
    x = place(m_btnAllClear, x + 4, kRowTwoTop, 84);
    x = placeCaptioned(m_lblSelectTime, m_edtGenSelectTime, x + kGap, kRowTwoTop, 92);
    placeCaptioned(m_lblZoom, m_cmbGenZoom, x + kGap, kRowTwoTop, 92);

    // The scroll bar thickness comes from the current style, so the view leaves exactly that much
    // room.
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    // The view starts at 8 + 96 + 40 + 2 = 146 px.
    const int viewLeft = kLeft + kChannelColumnWidth + kNumberColumnWidth + 2;
    // The view has a minimum of 60 x 80 px. For a panel 800 x 600 with 16 px bars, the view is 800
    // - 146 - 16 - 8 = 630 px wide and 600 - 72 - 16 - 4 = 508 px high.
    const int viewWidth = std::max(width() - viewLeft - bar - 8, 60);
    const int viewHeight = std::max(height() - kViewTop - bar - 4, 80);
    m_channels->setGeometry(kLeft, kViewTop, kChannelColumnWidth, viewHeight);
    m_numbers->setGeometry(kLeft + kChannelColumnWidth, kViewTop, kNumberColumnWidth, viewHeight);
    // The cell view and the large picture share one rectangle, and so do the two horizontal bars.
    // setUpPage keeps only one of each pair visible.
    m_imgWave->setGeometry(viewLeft, kViewTop, viewWidth, viewHeight);
    m_imgWave2->setGeometry(viewLeft, kViewTop, viewWidth, viewHeight);
    m_scrhCells->setGeometry(viewLeft, kViewTop + viewHeight, viewWidth, bar);
    m_scrhWave->setGeometry(viewLeft, kViewTop + viewHeight, viewWidth, bar);
    m_scrvCells->setGeometry(viewLeft + viewWidth, kViewTop, bar, viewHeight);
    // The view size is recorded in the current page's view only. This is why setUpPage calls this
    // method again after it changes m_page.
    PageView& view = m_state.pageViews[std::size_t(m_page)];
    view.waveBoxWidth = viewWidth;
    view.waveBoxHeight = viewHeight;
}

void GeneratorPanel::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeControls();
    // Caches are cleared and a redraw is requested only in four cases together: startup has
    // finished, the window is not closing, the page is a generator page, and the panel is shown.
    if (m_state.controls.startUpDone && !m_state.controls.closing && IsGeneratorPage(m_page) && isVisible()) {
        ClearWholeViewCaches(m_state.pageViews[std::size_t(m_page)]);
        m_state.frontEnd().requestRedraw(m_page);
    }
}

void GeneratorPanel::setUpPage(int page)
{
    // Any other page is ignored, and m_page keeps its old value.
    if (!IsGeneratorPage(page))
        return;
    m_page = page;
    const GeneratorPageControls c = SetUpGeneratorPage(m_state, page);
    m_cellPage = c.cellPage;
    m_rangePage = c.rangePage;

    loadCombo(m_cmbGenInterval, c.intervals, c.intervalIndex);
    // indexOf gives -1 for text not in the list; the max turns that into the first item.
    loadCombo(m_cmbGenDataCnt, c.dataCounts, std::max<int>(int(c.dataCounts.indexOf(c.dataCountText)), 0));
    loadCombo(m_cmbGenTimes, kGenTimesChoices, std::max<int>(int(kGenTimesChoices.indexOf(c.timesText)), 0));
    loadCombo(m_cmbGenZoom, c.zoomItems, c.zoomIndex);
    m_lblHasseiJikan->setText(c.timeLabel);
    m_edtGenTime->setText(c.generationTime);
    m_edtGenSelectTime->setText(c.selectTime);

    // The edit buttons and the selection time work only on the cells, so they are disabled on
    // large pages.
    for (QWidget* w : {static_cast<QWidget*>(m_btnGenSetH), static_cast<QWidget*>(m_btnGenSetL),
                       static_cast<QWidget*>(m_btnClock), static_cast<QWidget*>(m_edtGenSelectTime),
                       static_cast<QWidget*>(m_btnAllClear), static_cast<QWidget*>(m_btnGenClearSlct)})
        w->setEnabled(c.cellPage);
    // Cell pages show the cell view and its two bars. Large pages show the picture and its single
    // bar.
    m_imgWave->setVisible(c.cellPage);
    m_scrhCells->setVisible(c.cellPage);
    m_scrvCells->setVisible(c.cellPage);
    m_imgWave2->setVisible(!c.cellPage);
    m_scrhWave->setVisible(!c.cellPage);

    m_lblDataSuu->setVisible(!c.rangePage);
    m_cmbGenDataCnt->setVisible(!c.rangePage);
    for (QWidget* w : {static_cast<QWidget*>(m_lblGenHasseiHani), static_cast<QWidget*>(m_edtGenStartTime),
                       static_cast<QWidget*>(m_lblStartTimeUnit), static_cast<QWidget*>(m_edtGenEndTime),
                       static_cast<QWidget*>(m_lblEndTimeUnit)})
        w->setVisible(c.rangePage);
    m_lblStartTimeUnit->setText(c.startUnitLabel);
    m_lblEndTimeUnit->setText(c.endUnitLabel);
    // Loads the start and end times, together with their error colour.
    loadRangeFields();

    // Run again so that the new m_page's view receives the view size.
    placeControls();
    const PageState& p = m_state.pages[std::size_t(page)];
    {
        // The cell box comes back where the page was left.
        const QSignalBlocker blockH(m_scrhCells);
        const QSignalBlocker blockV(m_scrvCells);
        loadScrollBars();
        // Only cell pages restore the horizontal position. The vertical position always returns to
        // the top.
        if (c.cellPage)
            m_scrhCells->setValue(p.scrollPosition);
        m_scrvCells->setValue(0);
        m_imgWave->setScroll(m_scrhCells->value(), m_scrvCells->value());
    }
    redrawPage();
}

void GeneratorPanel::loadRangeFields()
{
    const PageState& p = m_state.pages[std::size_t(m_page)];
    m_edtGenStartTime->setText(p.GenStartText);
    m_edtGenEndTime->setText(p.GenEndText);
    // A field holding an error keeps its text, in red.
    const QString red = QStringLiteral("color: red");
    m_edtGenStartTime->setStyleSheet(m_state.controls.genStartFieldRed ? red : QString());
    m_edtGenEndTime->setStyleSheet(m_state.controls.genEndFieldRed ? red : QString());
}

// The cell bars range from 0 to the content size minus the visible size, and never below 0. For
// example, a scroll range of 2000 in a 630 px view gives 0..1370. A page step is one view less one
// cell or row, and at least one cell or row.
void GeneratorPanel::loadScrollBars()
{
    const PageState& p = m_state.pages[std::size_t(m_page)];
    // QSignalBlocker restores the previous blocked state. Nesting it inside setUpPage's blockers
    // is therefore harmless, and setRange's clamping of the value fires no handler.
    const QSignalBlocker blockH(m_scrhCells);
    const QSignalBlocker blockV(m_scrvCells);
    m_scrhCells->setRange(0, std::max(CellScrollRange(p) - m_imgWave->width(), 0));
    m_scrhCells->setPageStep(std::max(m_imgWave->width() - kCellWidth, kCellWidth));
    m_scrhCells->setSingleStep(kCellWidth);
    // The vertical content is the header, plus one pitch per channel, plus a 4 px margin.
    m_scrvCells->setRange(0, std::max(kCellRowsTop + p.channelCount * kCellRowPitch + 4 - m_imgWave->height(), 0));
    m_scrvCells->setPageStep(std::max(m_imgWave->height() - kCellRowPitch, kCellRowPitch));
    m_scrvCells->setSingleStep(kCellRowPitch);

    const PageView& view = m_state.pageViews[std::size_t(m_page)];
    const QSignalBlocker blockW(m_scrhWave);
    // The large view's bar is enabled only if the view allows horizontal scrolling and there is
    // something to scroll. When disabled, its range is [0, 0] and it rests at 0.
    const bool enabled = view.horizontalScrollEnabled && p.scrollMax > 0;
    m_scrhWave->setEnabled(enabled);
    m_scrhWave->setRange(0, enabled ? p.scrollMax : 0);
    m_scrhWave->setValue(enabled ? p.scrollPosition : 0);
}

void GeneratorPanel::viewScrolled()
{
    // On cell pages the horizontal cell position is the page's stored scroll position, so it is
    // kept across page changes.
    if (m_cellPage)
        m_state.pages[std::size_t(m_page)].scrollPosition = m_scrhCells->value();
    m_imgWave->setScroll(m_scrhCells->value(), m_scrvCells->value());
    redrawPage();
}

void GeneratorPanel::redrawPage()
{
    if (!IsGeneratorPage(m_page))
        return;
    PageState& p = m_state.pages[std::size_t(m_page)];
    // The bars are reloaded first, so their ranges follow any change in the page's contents. Any
    // clamped value then feeds setScroll and the columns' row offset.
    if (m_cellPage) {
        loadScrollBars();
        m_imgWave->setScroll(m_scrhCells->value(), m_scrvCells->value());
        m_imgWave->redraw(m_page);
        // Cell page columns always start at channel 1 and move up by the vertical bar's pixel
        // value, so they stay aligned with the cell rows.
        m_channels->showRows(m_page, 1, m_scrvCells->value());
        m_numbers->showRows(m_page, 1, m_scrvCells->value());
    } else {
        PageView& view = m_state.pageViews[std::size_t(m_page)];
        {
            // The canvas exists only inside these braces, so it is gone before the picture is
            // shown.
            QtImageCanvas canvas(m_imgWave2->freshPicture());
            DrawLargeGeneratorPage(p, view, canvas, m_state.intervalText(m_page), m_state.settings.heavyLowLine);
        }
        // The bar is loaded after drawing, which is handed the page state to change.
        loadScrollBars();
        // The large view scrolls whole rows, so the columns start at the page's first row (counted
        // from 1) with no pixel offset.
        m_channels->showRows(m_page, p.firstRow + 1, 0);
        m_numbers->showRows(m_page, p.firstRow + 1, 0);
        m_imgWave2->update();
    }
    // These texts are reloaded on every redraw, because any edit may change the generation time or
    // the selection time.
    m_edtGenTime->setText(p.GenTimeText);
    m_edtGenSelectTime->setText(p.GenSelectTimeText);
    loadControlStates();
}

void GeneratorPanel::loadControlStates()
{
    // Only these five controls follow the state's flags. The edit buttons are set per page in
    // setUpPage.
    const ControlState& c = m_state.controls;
    m_btnGenRun->setEnabled(c.generatorRunEnabled);
    m_btnGenStop->setEnabled(c.generatorStopEnabled);
    m_cmbGenInterval->setEnabled(c.generatorIntervalEnabled);
    m_cmbGenTimes->setEnabled(c.generatorTimesEnabled);
    m_cmbGenDataCnt->setEnabled(c.generatorDataCountEnabled);
}

// ---- handlers

void GeneratorPanel::btnGenRunClick()
{
    // The run operation is optional and is called only when it has been set. Enablement is
    // reloaded either way.
    if (const auto& run = m_state.generatorEdit.runControl.run)
        run(m_state, m_page);
    loadControlStates();
}

void GeneratorPanel::btnGenStopClick()
{
    if (const auto& stop = m_state.generatorEdit.runControl.stop)
        stop(m_state, m_page);
    loadControlStates();
}

void GeneratorPanel::afterPageEdit()
{
    // The page drawn again, and the channel numbers with it (their selection may have gone).
    redrawPage();
}

void GeneratorPanel::btnGenSetHClick()
{
    seiran::btnGenSetHClick(m_state, m_page);
    afterPageEdit();
}

void GeneratorPanel::btnGenSetLClick()
{
    seiran::btnGenSetLClick(m_state, m_page);
    afterPageEdit();
}

void GeneratorPanel::btnClockClick()
{
    seiran::btnClockClick(m_state, m_page);
    afterPageEdit();
}

void GeneratorPanel::btnGenClearSlctClick()
{
    seiran::btnGenClearSlctClick(m_state, m_page);
    afterPageEdit();
}

void GeneratorPanel::btnAllClearClick()
{
    // The page is redrawn only when the operation returns true.
    if (seiran::btnAllClearClick(m_state, m_page))
        afterPageEdit();
}

void GeneratorPanel::cmbGenIntervalChange(int index)
{
    // The state may refuse the chosen interval. The list is then moved back to the page's stored
    // index, with signals blocked so that this handler is not re-entered.
    seiran::cmbGenIntervalChange(m_state, m_page, index);
    const PageState& p = m_state.pages[std::size_t(m_page)];
    {
        const QSignalBlocker block(m_cmbGenInterval);
        m_cmbGenInterval->setCurrentIndex(p.intervalIndex); // a refused entry is replaced
    }
    // On range pages the unit labels depend on the new generation time text, so they and the
    // fields are reloaded.
    if (m_rangePage) {
        const auto [start, end] = RangeUnitLabels(p.GenTimeText);
        m_lblStartTimeUnit->setText(start);
        m_lblEndTimeUnit->setText(end);
        loadRangeFields();
    }
    redrawPage();
}

void GeneratorPanel::cmbGenTimesChange(int index)
{
    // The state receives the item's text, not its index. No redraw follows.
    seiran::cmbGenTimesChange(m_state, m_page, m_cmbGenTimes->itemText(index));
}

void GeneratorPanel::cmbGenDataCntChange(int index)
{
    // Redrawn so that the cell view and the scroll ranges follow the new cell count.
    seiran::cmbGenDataCntChange(m_state, m_page, m_cmbGenDataCnt->itemText(index));
    redrawPage();
}

void GeneratorPanel::cmbGenZoomChange(int index)
{
    seiran::cmbGenZoomChange(m_state, m_page, index);
    redrawPage();
}

void GeneratorPanel::edtGenStartTimeExit()
{
    PageState& p = m_state.pages[std::size_t(m_page)];
    // The typed text is stored before the optional callback, which may change it or mark the field
    // as an error. The fields are then reloaded from the state.
    p.GenStartText = m_edtGenStartTime->text();
    if (const auto& left = m_state.generatorEdit.runControl.rangeStartLeft)
        left(m_state, m_page);
    loadRangeFields();
}

void GeneratorPanel::edtGenEndTimeExit()
{
    PageState& p = m_state.pages[std::size_t(m_page)];
    p.GenEndText = m_edtGenEndTime->text();
    if (const auto& left = m_state.generatorEdit.runControl.rangeEndLeft)
        left(m_state, m_page);
    loadRangeFields();
}

void GeneratorPanel::imgWaveMouseDown(int x, int y, Qt::MouseButton button)
{
    // Only left presses start a selection. The state's result decides the range that the cell view
    // draws.
    if (button != Qt::LeftButton)
        return;
    m_imgWave->drawRange(m_page, seiran::imgWaveMouseDown(m_state, m_page, x, y));
    m_edtGenSelectTime->setText(m_state.pages[std::size_t(m_page)].GenSelectTimeText);
}

void GeneratorPanel::imgWaveMouseMove(int x, int y, Qt::MouseButtons buttons)
{
    // Move events carry no single button, so the held buttons are tested.
    if (!(buttons & Qt::LeftButton))
        return;
    m_imgWave->drawRange(m_page, seiran::imgWaveMouseMove(m_state, m_page, x, y));
    m_edtGenSelectTime->setText(m_state.pages[std::size_t(m_page)].GenSelectTimeText);
}

void GeneratorPanel::imgWaveMouseUp(int, int, Qt::MouseButton button)
{
    // The drag is ended in the state only when the left button is released.
    if (button == Qt::LeftButton)
        seiran::imgWaveMouseUp(m_state);
}

} // namespace seiran::app
