// The panel at the right of a chat window: the contact's and the user's
// avatars as large buttons.
#pragma once

#include <QWidget>

class QToolButton;

class ChatParticipantsInfoWidget : public QWidget
{
    Q_OBJECT
public:
    explicit ChatParticipantsInfoWidget(QWidget* parent = nullptr);

    void setParticipantIcon(const QIcon& icon);
    void setMyIcon(const QIcon& icon);

    QToolButton* participantButton() const { return m_participant; }
    QToolButton* myButton() const { return m_mine; }

signals:
    void signal_ParticipantIconClicked();
    void signal_MyIconClicked();

protected:
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    void createButtons();
    void setupLayout();

    QToolButton* m_participant = nullptr;
    QToolButton* m_mine = nullptr;
};
