// The line under the message display that tells that the contact is typing.
#pragma once

#include <QWidget>

class QLabel;
class QMovie;

class InputImmediateTipWidget : public QWidget
{
    Q_OBJECT
public:
    explicit InputImmediateTipWidget(QWidget* parent = nullptr);

    void setTipText(const QString& text, bool showPicture);
    void showTip();
    void hideTip();

    QString text() const;
    bool isTipShown() const;

private:
    QLabel* m_picture = nullptr;
    QMovie* m_movie = nullptr;
    QLabel* m_text = nullptr;
};
