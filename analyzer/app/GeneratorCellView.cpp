/*
 * Keeps an off-screen picture of a generator cell page. redraw renders the whole page into it with
 * DrawCellPage, drawRange repaints only a range of cells onto it, and paintEvent copies it to the
 * widget. The offsets set by setScroll go to both drawing calls and are added to mouse positions
 * before the mouse signals are emitted.
 */
#include "GeneratorCellView.h"

#include "QtImageCanvas.h"
#include "core/AnalyzerState.h"
#include "generator/GeneratorDraw.h"

#include <QMouseEvent>
#include <QPainter>

namespace seiran::app {

GeneratorCellView::GeneratorCellView(AnalyzerState& state, QWidget* parent) : QWidget(parent), m_state(state)
{
    setObjectName(QStringLiteral("imgWave"));
    // paintEvent fills the whole rectangle itself, so Qt need not erase the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void GeneratorCellView::setScroll(int x, int y)
{
    m_scrollX = x;
    m_scrollY = y;
}

void GeneratorCellView::redraw(int page)
{
    // A widget that is not yet laid out may have zero size; the 1×1 minimum keeps the picture from
    // being null.
    const QSize size = this->size().expandedTo(QSize(1, 1));
    // The picture is reallocated only when the size changes. A new QImage holds undefined pixels
    // until DrawCellPage covers them.
    if (m_picture.size() != size)
        m_picture = QImage(size, QImage::Format_RGB32);
    {
        // The inner block ends the canvas before update() asks for the repaint.
        QtImageCanvas canvas(m_picture);
        DrawCellPage(page, m_state.pages[std::size_t(page)], canvas, m_state.intervalText(page), {m_scrollX, m_scrollY});
    }
    update();
}

void GeneratorCellView::drawRange(int page, const CellRange& range)
{
    // Nothing is drawn before the first redraw or for an empty range.
    if (m_picture.isNull() || range.empty())
        return;
    {
        QtImageCanvas canvas(m_picture);
        DrawCellRange(page, m_state.pages[std::size_t(page)], canvas, range, {m_scrollX, m_scrollY});
    }
    update();
}

void GeneratorCellView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (!m_picture.isNull())
        painter.drawImage(0, 0, m_picture);
}

void GeneratorCellView::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // For example, a click at widget position (10, 5) with scroll (200, 40) is reported as (210,
    // 45).
    emit mouseDown(at.x() + m_scrollX, at.y() + m_scrollY, event->button());
}

void GeneratorCellView::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    // buttons() gives every button held during the move, while press and release report only the
    // button that changed.
    emit mouseMoved(at.x() + m_scrollX, at.y() + m_scrollY, event->buttons());
}

void GeneratorCellView::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    emit mouseUp(at.x() + m_scrollX, at.y() + m_scrollY, event->button());
}

} // namespace seiran::app
