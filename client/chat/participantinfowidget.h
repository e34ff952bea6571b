// Top strip of the message pane: the contact's presence icon, nickname,
// login id and intro.
#pragma once

#include "interfaces/logicrecords.h"

#include <QWidget>

class QLabel;

class ParticipantInfoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ParticipantInfoWidget(QWidget* parent = nullptr);

    void setParticipantInfo(const StructFriendInfo& info);
    void setState(int state);
    void retranslateUi();

    QString text() const;

protected:
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QLabel* m_icon = nullptr;
    QLabel* m_text = nullptr;
    QString m_idleText;
    QString m_offlineText;
    QString m_busyText;
    QString m_leaveText;
};
