// Clickable tile of a picture above a centred caption. It lights up while the
// mouse is over it, darkens once pressed and stays dark until the mouse
// leaves; a release of any button, wherever it happens, clicks it.
#pragma once

#include <QWidget>

class NoResponseClickedLabel;
class QEnterEvent;

class IconListWidgetItem : public QWidget
{
    Q_OBJECT
public:
    IconListWidgetItem(const QString& picture, const QString& caption, QWidget* parent = nullptr);

    void SetPixmap(const QString& path);
    void SetText(const QString& text);
    void SetFont(const QFont& font);
    // The names some callers know them by.
    void setIcon(const QString& path) { SetPixmap(path); }
    void setText(const QString& text) { SetText(text); }

    NoResponseClickedLabel* PictureLabel() const { return m_pictureLabel; }
    NoResponseClickedLabel* CaptionLabel() const { return m_captionLabel; }
    bool IsHovered() const { return m_hovered; }
    bool IsPressed() const { return m_pressed; }

signals:
    void signal_clicked();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    NoResponseClickedLabel* m_pictureLabel = nullptr;
    NoResponseClickedLabel* m_captionLabel = nullptr;
    bool m_hovered = false;
    bool m_pressed = false;
};
