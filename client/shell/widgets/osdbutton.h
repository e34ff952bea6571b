// Tool button drawn as its icon alone: brightened and outlined in the frame
// colour under the mouse, darkened while pressed.
#pragma once

#include <QColor>
#include <QToolButton>

class OsdButton : public QToolButton
{
public:
    explicit OsdButton(QWidget* parent = nullptr);

    void SetFrameColor(const QColor& color);
    QColor FrameColor() const { return m_frameColor; }
    QSize sizeHint() const override;
    // The picture the button paints in its current state.
    QPixmap RenderedPixmap() const;

protected:
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_frameColor{255, 255, 255, 192};
};
