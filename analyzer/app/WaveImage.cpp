/*
 * Shows a waveform picture drawn elsewhere, with an optional cursor overlay on top. freshPicture
 * hands out the base image, cleared to white at the widget's size. Each paint or composedPicture
 * copies the base into m_composite and draws the overlay there, so the base picture never carries
 * cursors. Mouse, wheel and context-menu events are passed on as signals, and tool tips come from
 * the toolTipAt callback.
 */
#include "WaveImage.h"

#include "QtImageCanvas.h"
#include "cursor/CursorOverlay.h"

#include <QContextMenuEvent>
#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QToolTip>
#include <QWheelEvent>

#include <cstring>

namespace seiran::app {

WaveImage::WaveImage(QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("imgWave2"));
    // paintEvent fills the whole rect itself, so Qt need not clear the background first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(false);
}

QImage& WaveImage::freshPicture()
{
    // At least 1x1, so a collapsed widget still gets a usable image.
    const QSize size = this->size().expandedTo(QSize(1, 1));
    if (m_picture.size() != size)
        m_picture = QImage(size, QImage::Format_RGB32);
    // Cleared on every call, even when the size is unchanged and the image is reused.
    m_picture.fill(Qt::white);
    return m_picture;
}

void WaveImage::setOverlay(const CursorOverlay* overlay)
{
    m_overlay = overlay;
    // Repaints at once, so new cursors show without a new picture.
    update();
}

void WaveImage::compose()
{
    // The composite is remade only when its size or format differs, which makes the byte copy
    // below match exactly.
    if (m_composite.size() != m_picture.size() || m_composite.format() != m_picture.format())
        m_composite = QImage(m_picture.size(), m_picture.format());
    std::memcpy(m_composite.bits(), m_picture.constBits(), std::size_t(m_picture.sizeInBytes()));
    if (m_overlay) {
        QtImageCanvas canvas(m_composite);
        drawCursorOverlay(canvas, *m_overlay);
    }
}

QImage WaveImage::composedPicture()
{
    if (m_picture.isNull())
        return {};
    compose();
    // Returned as a copy, because the next paint overwrites m_composite.
    return m_composite.copy();
}

bool WaveImage::event(QEvent* event)
{
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        // With no callback, or empty text, any tool tip is hidden; the event counts as handled
        // either way.
        const QString text = toolTipAt ? toolTipAt(help->pos().x(), help->pos().y()) : QString();
        if (text.isEmpty())
            QToolTip::hideText();
        else
            QToolTip::showText(help->globalPos(), text, this);
        return true;
    }
    return QWidget::event(event);
}

void WaveImage::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    if (m_picture.isNull())
        return;
    compose();
    // An empty picture leaves only the white fill; otherwise the overlay is composed afresh on
    // every paint.
    painter.drawImage(0, 0, m_composite);
}

void WaveImage::mousePressEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    emit mouseDown(at.x(), at.y(), event->button());
}

void WaveImage::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    emit mouseMoved(at.x(), at.y(), event->buttons());
}

void WaveImage::mouseReleaseEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    emit mouseUp(at.x(), at.y(), event->button());
}

void WaveImage::wheelEvent(QWheelEvent* event)
{
    const QPoint at = event->position().toPoint();
    emit wheelTurned(at.x(), at.y(), event->angleDelta(), event->modifiers());
    // Accepted so that the wheel is not passed on to a parent widget.
    event->accept();
}

void WaveImage::contextMenuEvent(QContextMenuEvent* event)
{
    emit popupRequested(event->globalPos());
}

} // namespace seiran::app
