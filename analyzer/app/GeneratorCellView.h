#pragma once

#include <QImage>
#include <QWidget>

namespace seiran {
class AnalyzerState;
struct CellRange;
} // namespace seiran

namespace seiran::app {

// The cell view imgWave of a generator cell page: the window of a scroll box over the page's
// cell image. It keeps the picture of the last redraw, so a gesture draws only the cells it
// changed. Mouse positions are reported in image coordinates (scroll offsets added).
class GeneratorCellView final : public QWidget {
    Q_OBJECT
public:
    GeneratorCellView(AnalyzerState& state, QWidget* parent = nullptr);

    void setScroll(int x, int y);
    int scrollX() const { return m_scrollX; }
    int scrollY() const { return m_scrollY; }
    // Draws the whole page, then the selected cells.
    void redraw(int page);
    // Draws the cells of a range in their look onto the kept picture.
    void drawRange(int page, const CellRange& range);
    const QImage& picture() const { return m_picture; }

signals:
    void mouseDown(int x, int y, Qt::MouseButton button);
    void mouseMoved(int x, int y, Qt::MouseButtons buttons);
    void mouseUp(int x, int y, Qt::MouseButton button);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    AnalyzerState& m_state;
    QImage m_picture;
    int m_scrollX = 0;
    int m_scrollY = 0;
};

} // namespace seiran::app
