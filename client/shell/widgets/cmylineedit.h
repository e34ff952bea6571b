// Line edit with a grey prompt that the first click wipes.
#pragma once

#include <QLineEdit>
#include <QPixmap>

class CMyLineEdit : public QLineEdit
{
public:
    explicit CMyLineEdit(QWidget* parent = nullptr);

    void SetPrompt(const QString& prompt);
    void SetPromptEnabled(bool enabled);
    // Shows the picture in the rectangle (50, 0, 20, 20) of the field; it is
    // drawn by the next paint.
    void DrawIcon(const QString& path);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void SetTextColor(const QColor& color);

    QString m_prompt;
    bool m_promptEnabled = true;
    QPixmap m_icon;
};
