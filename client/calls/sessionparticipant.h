// One row of the session window: picture, name and login id of a session
// participant, "Host" for the initiator, a state line, and chat and hang-up
// buttons that show while the mouse is over the row. The row owns the
// participant's in-call keypad. It only reports clicks; the session window
// creates, updates and deletes it. GUI thread.
#pragma once

#include "interfaces/logicrecords.h"

#include <QString>
#include <QWidget>

class AbstractBtn;
class MiniDialPanel;
class OsdButton;
class QEnterEvent;
class QLabel;
class QMouseEvent;

class SessionParticipant : public QWidget
{
    Q_OBJECT
public:
    enum State {
        StateConnecting = 0,
        StateRinging = 1,
        StateAccepted = 2,
        StateJoined = 3,
        StateInProgress = 4,
        StateEnded = 5,
        StateIncoming = 6,
        StateForwarding = 7,
    };

    SessionParticipant(QWidget* parent, const CONCISEINFO& info);
    ~SessionParticipant() override;

    // -1 (nothing changed) when the table does not allow the step; a state
    // of 8 or more is stored without a text.
    int SetState(int state);
    int GetState() const { return m_state; }
    void SetStateText(const QString& text);
    void SetHangupDisabled(bool disabled);
    int UpdateInfo(const CONCISEINFO& info);
    const CONCISEINFO& GetInfo() const { return m_info; }
    MiniDialPanel* GetMiniDialPanel() const { return m_panel; }
    void ResetMiniDialPanel();
    // Whether the row is of a friend (not a telephone or the voice test).
    bool IsContact() const { return m_isContact; }

    QLabel* nameLabel() const { return m_nameLabel; }
    QLabel* hostLabel() const { return m_hostLabel; }
    QLabel* stateLabel() const { return m_stateLabel; }
    OsdButton* pictureButton() const { return m_pictureBtn; }
    AbstractBtn* chatButton() const { return m_chatBtn; }
    AbstractBtn* hangupButton() const { return m_hangupBtn; }

    void retranslateUi();

signals:
    void signal_viewProfile(LOGICGLOBALID id);
    void signal_startChat(CONCISEINFO info);
    void signal_hangUp(SessionParticipant* row, CONCISEINFO info);
    void signal_StepOperation(MiniDialPanel* panel, LOGICGLOBALID peer, int step, QString text);

public slots:
    void slot_startChat(QMouseEvent* event);
    void slot_hangUp(QMouseEvent* event);
    void slot_viewProfile();

protected:
    void changeEvent(QEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowInfo();
    // The name line as wide as the row lets it be: whole where it fits,
    // else cut with an ellipsis and whole in the tool tip.
    void ShowName();

    CONCISEINFO m_info;
    int m_state = StateConnecting;
    bool m_hangupDisabled = false;
    OsdButton* m_pictureBtn = nullptr;
    QLabel* m_nameLabel = nullptr;
    QString m_name;
    QLabel* m_hostLabel = nullptr;
    QLabel* m_stateLabel = nullptr;
    AbstractBtn* m_chatBtn = nullptr;
    AbstractBtn* m_hangupBtn = nullptr;
    QString m_stateTexts[8];
    bool m_isContact = true;
    MiniDialPanel* m_panel = nullptr;
};
