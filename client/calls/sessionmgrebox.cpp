// The session manager's paths of the telephone box and the voice test: the
// box attached, an external call at the box (kind 2), the box's forced
// hang-up, an external call the box forwards to a friend (a user session),
// the forwarding steps a forwarded caller's peer messages drive, the answer
// to a number check, and the voice test with the service centre. GUI
// thread; the box's signals arrive here queued from its device thread.
#include "client/calls/sessionmgr.h"

#include "client/calls/eboxmodulemgr.h"
#include "client/calls/sessionhall.h"
#include "client/shell/criticalsectionvalue.h"
#include "client/shell/currentuserinfo.h"
#include "client/shell/pentagon.h"
#include "client/shell/soundmodule.h"
#include "interfaces/reservedunitids.h"
#include "platform/wintext.h"

#include <QDateTime>
#include <QTimer>

namespace {

constexpr int kSignedIn = 2;
constexpr int kInSession = 3;
constexpr int kRecordOutgoing = 1;

// The voice test, one row per step as it stands on entry: the tip (null
// keeps the last), the prompt and the time to the next step.
struct VoiceTestStep
{
    const char16_t* tip;
    const char* file;
    int nextMs;
};
constexpr VoiceTestStep kVoiceTestSteps[] = {
    {u"欢迎进入OXU语音测试中心，当听到嘟的声音后，请对着麦克风说话,10秒中后系统会回放您刚才的说话.",
     "preService.wav", 14000},
    {u"正在录音...", "sound_0.wav", 10000},
    {nullptr, "sound_0.wav", 1000},
    {u"播放录音...", "record-.wav", 10000},
    {u"如果您听到自己的声音说明电脑设备正常；如果听不到自己的声音，请检查您的耳机或麦克风是否与电脑连接正确。",
     "sufService.wav", 15000},
};
constexpr int kVoiceTestFirstMs = 1000;
constexpr int kVoiceTestLastStep = 4;

} // namespace

void SessionMgr::SendForwardStep(const LOGICGLOBALID& peer, int step, const QString& text)
{
    emit signal_SendForwardStep(peer, step, text);
}

void SessionMgr::ConnectEBox()
{
    connect(m_eboxMgr, &EBoxModuleMgr::signal_StartEBoxServer, this, &SessionMgr::slot_StartEBoxServer);
    connect(m_eboxMgr, &EBoxModuleMgr::signal_RecvExternalCall, this, &SessionMgr::slot_RecvExternalCall);
    connect(m_eboxMgr, &EBoxModuleMgr::signal_EBoxVerifyNumber, this, &SessionMgr::slot_EBoxVerifyNumber);
    connect(m_eboxMgr, &EBoxModuleMgr::signal_StartAutoForwardCertainFriend, this,
            &SessionMgr::slot_StartAutoForwardCertainFriend);
    connect(m_eboxMgr, &EBoxModuleMgr::signal_DialAction, m_sessionHall, &SessionHall::slot_DialAction);
    connect(m_eboxMgr, &EBoxModuleMgr::signal_ForceHangup, this, &SessionMgr::slot_ForceHangup);
    m_voiceTestDelays = {kVoiceTestFirstMs};
    for (const VoiceTestStep& step : kVoiceTestSteps)
        m_voiceTestDelays << step.nextMs;
}

void SessionMgr::setVoiceTestDelays(const QList<int>& delays)
{
    if (delays.size() == m_voiceTestDelays.size())
        m_voiceTestDelays = delays;
}

void SessionMgr::ResetRecord()
{
    m_record.clear();
    m_record.m_nKind = kRecordOutgoing;
    m_record.m_nFlag = -1;
    m_record.m_startTime = QDateTime::currentDateTime();
}

void SessionMgr::HangUpEBox()
{
    m_eboxMgr->EndLine();
}

void SessionMgr::PassUserInfoToEBox(int kind, int result, StructFriendInfo& info)
{
    m_eboxMgr->SetVerifyResult(kind, result, info);
}

void SessionMgr::slot_StartEBoxServer()
{
    emit signal_EBoxLoadedOK();
    m_eboxAbsent = 0;
}

void SessionMgr::slot_RecvExternalCall()
{
    // The box asked while the client was idle, but a session may have begun
    // before this queued call arrived: the line is refused then.
    if (m_sessionStage != StageIdle) {
        m_eboxMgr->EndLine();
        return;
    }
    m_sessionKind = KindExternalCall;
    m_sessionStage = StageCalling;
    m_isCaller = 1;
    ResetRecord();
    CONCISEINFO caller;
    platform::ToWide(m_textExternalPhone, caller.szNickName);
    caller.nPictureIndex = reservedunitids::PHONE_NUMBER_UNIT_ID;
    caller.nInitiator = 0;
    caller.globalID = {reservedunitids::PHONE_NUMBER_UNIT_ID, reservedunitids::PHONE_NUMBER_UNIT_ID,
                       reservedunitids::PHONE_NUMBER_UNIT_ID};
    m_sessionHall->ShowExternalCall(caller);
    emit signal_StartSession();
}

void SessionMgr::slot_EBoxVerifyNumber(int, QString) {}

void SessionMgr::slot_StartAutoForwardCertainFriend(StructFriendInfo person)
{
    // Only the external call at the box is forwarded; a session that runs
    // otherwise stays, and the line is ended.
    if (m_sessionKind != KindExternalCall || m_sessionStage == StageIdle) {
        m_eboxMgr->EndLine();
        return;
    }
    m_sessionKind = KindUserSession;
    m_sessionStage = StageCalling;
    m_isCaller = 1;
    m_participants.clear();
    // A record of its own, as every other start has: the one of the last
    // session would otherwise be completed again with this one's people.
    ResetRecord();
    const CONCISEINFO target = Concise(person, 0);
    m_participants.Add(target);
    m_record.m_secondParticipants.Add(person);
    m_sessionHall->ShowAutoForward(target);
    StructFriendInfo self;
    Pentagon::GetCurrentUser()->GetUserInfo(self);
    m_initiator = Concise(self, 1);
    m_participants.Add(m_initiator);
    emit signal_CreateAudioSession();
}

void SessionMgr::slot_ForceHangup()
{
    if (m_sessionStage == StageIdle)
        return;
    CloseSession(0);
    m_sessionHall->EndSession();
}

void SessionMgr::slot_DoPrepareForwardOperation(LOGICGLOBALID peer, LPTSTR)
{
    m_eboxForwarding = true;
    m_eboxMgr->SetForwardActive(true);
    m_sessionHall->PrepareForwardPanel(peer, QString());
}

void SessionMgr::slot_DoCallForwardPhoneNumber(QString number)
{
    m_eboxMgr->CallForwardNumber(number);
}

void SessionMgr::slot_DoNeedForwardPasswd(int code, LOGICGLOBALID peer)
{
    m_sessionHall->AskForwardPassword(code, peer);
}

void SessionMgr::slot_DoNeedManualNumber(LOGICGLOBALID peer)
{
    m_sessionHall->AskManualNumber(peer);
}

void SessionMgr::slot_DoEndForwardSession()
{
    m_eboxMgr->EndLine();
    if (m_sessionStage != StageIdle)
        CloseSession(0);
    m_sessionHall->EndSession();
}

// ---------------------------------------------------------------- voice test

void SessionMgr::slot_ServiceCenterStartSession(StructFriendInfo centre)
{
    if (!BeginSession())
        return;
    ResetSessionState();
    m_sessionStage = StageCalling;
    m_isCaller = 0;
    ResetRecord();
    StructFriendInfo self;
    Pentagon::GetCurrentUser()->GetUserInfo(self);
    m_participants.Add(Concise(self, 0));
    m_participants.Add(Concise(centre, 0));
    Pentagon::GetSoundModule()->Load();
    m_sessionHall->ShowOutgoingSession(m_participants);
    emit signal_StartSession();
    m_sessionHall->ShowServiceCenterSession();
    m_testStep = -1;
    m_sessionHall->SetTipText(QString());
    PlayRing(QStringLiteral("in.wav"), false);
    disconnect(m_testTimer, &QTimer::timeout, this, &SessionMgr::slot_recording);
    connect(m_testTimer, &QTimer::timeout, this, &SessionMgr::slot_recording);
    m_testTimer->start(m_voiceTestDelays.value(0));
}

void SessionMgr::slot_recording()
{
    if (m_testStep >= kVoiceTestLastStep) {
        CloseSession(0);
        m_sessionHall->EndSession();
        return;
    }
    const VoiceTestStep& step = kVoiceTestSteps[m_testStep + 1];
    ++m_testStep;
    if (step.tip)
        m_sessionHall->SetTipText(QString::fromUtf16(step.tip));
    PlayRing(QString::fromLatin1(step.file), false);
    disconnect(m_testTimer, &QTimer::timeout, this, &SessionMgr::slot_recording);
    connect(m_testTimer, &QTimer::timeout, this, &SessionMgr::slot_recording);
    m_testTimer->start(m_voiceTestDelays.value(m_testStep + 1));
}
