// Text label that turns light blue under the mouse and reports a click.
#pragma once

#include <QLabel>

class QEnterEvent;
class QMouseEvent;

class TitleLabel : public QLabel
{
    Q_OBJECT
public:
    explicit TitleLabel(QWidget* parent = nullptr);

    void SetText(const QString& text);
    int TextWidth() const;
    void SetTextColor(const QColor& color);
    void SetColorName(const QString& name);
    bool IsHovered() const { return m_hovered; }

signals:
    void MouseReleased(QMouseEvent* event);

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QString m_text;
    bool m_hovered = false;
};
