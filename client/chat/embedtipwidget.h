// Status tip inside the message pane: the contact is offline, busy or away.
#pragma once

#include <QWidget>

class QLabel;
class QMouseEvent;
class AbstractBtn;

class EmbedTipWidget : public QWidget
{
    Q_OBJECT
public:
    explicit EmbedTipWidget(QWidget* parent = nullptr);

    // 1 offline, 2 busy, 3 hides the tip, 4 away; another value leaves text and visibility alone.
    void setState(int state);
    int state() const { return m_state; }
    QString text() const;
    void retranslateUi();

    AbstractBtn* closeButton() const { return m_close; }

public slots:
    void slot_CloseBtnClicked(QMouseEvent* event);

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void applyState();

    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    AbstractBtn* m_close = nullptr;
    // The three translated texts, filled by retranslateUi and read by applyState.
    QString m_offlineText;
    QString m_busyText;
    QString m_awayText;
    // Starts at 1, so the label holds the offline text before the first setState call.
    int m_state = 1;
};
