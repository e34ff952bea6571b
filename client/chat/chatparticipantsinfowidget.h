// The panel at the right of a chat window: the contact's and the user's
// avatars as large buttons.
#pragma once

#include <QWidget>

class OsdButton;

class ChatParticipantsInfoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ChatParticipantsInfoWidget(QWidget* parent = nullptr);

    void setParticipantIcon(const QIcon& icon);
    void setMyIcon(const QIcon& icon);

    OsdButton* participantButton() const { return m_participant; }
    OsdButton* myButton() const { return m_mine; }

signals:
    void signal_ParticipantIconClicked();
    void signal_MyIconClicked();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void createButtons();
    void setupLayout();

    OsdButton* m_participant = nullptr;
    OsdButton* m_mine = nullptr;
};
