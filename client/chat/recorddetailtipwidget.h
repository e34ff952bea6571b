// The strip above the chat-records window's detail browser: who sent the
// picked record, who received it and when.
#pragma once

#include <QFrame>
#include <QString>

class QLabel;

class RecordDetailTipWidget : public QFrame
{
    Q_OBJECT
public:
    explicit RecordDetailTipWidget(QWidget* parent = nullptr);

    void retranslateUi();
    // A sender avatar index of -1 empties the strip.
    void setRecord(int senderAvatar, const QString& senderNickname, const QString& senderLoginId,
                   int receiverAvatar, const QString& receiverNickname, const QString& receiverLoginId,
                   const QString& dateTime);

    QLabel* senderAvatarLabel() const { return m_senderAvatar; }
    QLabel* senderLabel() const { return m_senderText; }
    QLabel* receiverAvatarLabel() const { return m_receiverAvatar; }
    QLabel* receiverLabel() const { return m_receiverText; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void updateBackground();

    QLabel* m_senderAvatar = nullptr;
    QLabel* m_senderText = nullptr;
    QLabel* m_receiverAvatar = nullptr;
    QLabel* m_receiverText = nullptr;
    QString m_senderCaption;
    QString m_receiverCaption;
    QString m_timeCaption;
};
