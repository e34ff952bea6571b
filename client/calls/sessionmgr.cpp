#include "client/calls/sessionmgr.h"

#include "client/calls/audiomodulemgr.h"
#include "client/calls/eboxmodulemgr.h"
#include "client/shell/widgets/messagewindow.h"
#include "client/shell/pentagon.h"
#include "client/calls/voipmodulemgr.h"
#include "platform/wintext.h"

#include <QEvent>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

SessionMgr::SessionMgr(QWidget* parent)
    : QWidget(parent)
{
    m_audio = new AudioModuleMgr(this);
    m_ebox = new EBoxModuleMgr(this);
    m_voip = new VoIPModuleMgr(this);
    m_audio->hide();
    m_ebox->hide();
    m_voip->hide();
    Pentagon::GetSoundModule()->SetCallback(m_audio);

    m_stateLabel = new QLabel(this);
    m_stateLabel->setAlignment(Qt::AlignCenter);
    m_stateLabel->setWordWrap(true);
    m_hangupBtn = new QPushButton(this);
    m_hangupBtn->setEnabled(false);
    auto* layout = new QVBoxLayout(this);
    layout->addStretch(1);
    layout->addWidget(m_stateLabel);
    layout->addWidget(m_hangupBtn, 0, Qt::AlignHCenter);
    layout->addStretch(2);
    connect(m_hangupBtn, SIGNAL(clicked()), this, SLOT(slot_HangupClicked()));
    retranslateUi();
}

bool SessionMgr::BeginSession(const QString& peers)
{
    CriticalSectionValue* state = Pentagon::GetSharedState();
    if (state->GetValue() != 2) {
        MessageWindow* box = MessageWindow::Instance();
        QObject::disconnect(box, SIGNAL(OKBtnClickedSignal()), nullptr, nullptr);
        box->SetType(0);
        box->SetText(state->GetValue() == 3 ? tr("A call is already in progress.")
                                            : tr("You can not start a call before you log in."));
        box->ShowMessage();
        return false;
    }
    state->SetValue(3);
    m_inSession = true;
    m_peers = peers;
    m_hangupBtn->setEnabled(true);
    retranslateUi();
    emit signal_StartSession();
    return true;
}

void SessionMgr::slot_StartSession(CFriendInfoArray participants)
{
    m_receivedCalls.append(participants);
    QStringList names;
    for (const StructFriendInfo& person : participants) {
        const QString nick = platform::FromWide(person.szNickName, NICKNAME_LEN);
        names << (nick.isEmpty() ? platform::FromWide(person.szLoginID, LOGIN_ID_LEN) : nick);
    }
    BeginSession(names.join(QStringLiteral(", ")));
}

void SessionMgr::slot_ServiceCenterStartSession(StructFriendInfo centre)
{
    BeginSession(platform::FromWide(centre.szNickName, NICKNAME_LEN));
}

void SessionMgr::slot_HangupClicked()
{
    if (!m_inSession)
        return;
    m_inSession = false;
    m_peers.clear();
    m_hangupBtn->setEnabled(false);
    retranslateUi();
    emit signal_EndSession();
}

void SessionMgr::slot_Logout(int reason)
{
    Q_UNUSED(reason);
    m_inSession = false;
    m_peers.clear();
    m_hangupBtn->setEnabled(false);
    retranslateUi();
    Pentagon::GetSoundModule()->Unload();
}

void SessionMgr::slot_OnLogined(int, StructFriendInfo) {}
void SessionMgr::slot_OnRecvBusyResponse(LOGICGLOBALID, LPTSTR) {}
void SessionMgr::slot_OnGetAddParticipants(CParticipantsArray) {}
void SessionMgr::slot_OnGetCertainUserBeKickedOut(LOGICGLOBALID, LOGICGLOBALID) {}
void SessionMgr::slot_OnGetCertainUserHangup(LOGICGLOBALID) {}
void SessionMgr::slot_DoPrepareForwardOperation(LOGICGLOBALID, LPTSTR) {}
void SessionMgr::slot_DoCallForwardPhoneNumber(QString) {}
void SessionMgr::slot_DoNeedForwardPasswd(int, LOGICGLOBALID) {}
void SessionMgr::slot_DoNeedManualNumber(LOGICGLOBALID) {}
void SessionMgr::slot_DoEndForwardSession() {}
void SessionMgr::slot_AudioSessionErrorFollowWork(int) {}
void SessionMgr::slot_OnAudioSessionCreated(int, LPTSTR, unsigned short, LOGICSESSIONID) {}
void SessionMgr::slot_OnAudioSessionJoined(int, LOGICSESSIONID, IAudioSessionCallObject*) {}
void SessionMgr::slot_OnGetIncomingCall(LPTSTR, unsigned short, LOGICSESSIONID, CParticipantsArray) {}
void SessionMgr::slot_OnGetCertainUserInfoByGlobalID_Session(int, int, StructFriendInfo&) {}
void SessionMgr::slot_DialCertainBtn(int key)
{
    m_receivedKeys.append(key);
}

void SessionMgr::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void SessionMgr::retranslateUi()
{
    m_stateLabel->setText(m_inSession ? tr("In a call with %1").arg(m_peers) : tr("No call in progress"));
    m_hangupBtn->setText(tr("Hang up"));
}
