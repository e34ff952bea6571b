#include "client/calls/sessionmgr.h"

#include "client/calls/audiomodulemgr.h"
#include "client/calls/eboxmodulemgr.h"
#include "client/calls/sessionhall.h"
#include "client/calls/sessiontimer.h"
#include "client/calls/voipmodulemgr.h"
#include "client/shell/accountfolder.h"
#include "client/shell/commonlog.h"
#include "client/shell/pentagon.h"
#include "client/shell/settingshealth.h"
#include "client/shell/soundplayer.h"
#include "client/shell/widgets/customtimer.h"
#include "client/shell/widgets/fadeinwidget.h"
#include "client/shell/widgets/messagewindow.h"
#include "interfaces/reservedunitids.h"
#include "platform/wintext.h"

#include <QDateTime>
#include <QEvent>
#include <QFileInfo>
#include <QSettings>

#include <algorithm>
#include <chrono>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

using reservedunitids::PHONE_NUMBER_UNIT_ID;
using reservedunitids::VOICE_TEST_UNIT_ID;

namespace {

qint64 NowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
}

constexpr int kSignedIn = 2;
constexpr int kInSession = 3;
// Kinds of the user-information requests this manager answers.
constexpr int kUserInfoForEBox = 100;
constexpr int kUserInfoForSession = 102;
constexpr int kUserInfoForMember = 103;
// The attention icon of a notice.
constexpr int kNoticeAttention = 2;
// Record kinds.
constexpr int kRecordIncoming = 0;
constexpr int kRecordOutgoing = 1;
constexpr int kRecordMissed = 2;

const QString kTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kRingOut = QStringLiteral("ringout.wav");
const QString kRingIn = QStringLiteral("ringin.wav");

// "prompt.ini": the group with the entry count and the array of callers.
const QString kCountKey = QStringLiteral("Numberer/Count");
const QString kArray = QStringLiteral("MissedCalls");
const char* const kEntryKeys[] = {"user_loginid",      "user_nickname",       "picture_index",
                                  "globalid_nUnitType", "globalid_nClusterID", "globalid_nUnitID",
                                  "incoming_times",    "latestcall_datetime"};

bool IsPhone(const LOGICGLOBALID& id)
{
    return id.nUnitType == PHONE_NUMBER_UNIT_ID && id.nClusterId == PHONE_NUMBER_UNIT_ID
            && id.nUnitID == PHONE_NUMBER_UNIT_ID;
}

CONCISEINFO ToConcise(const StructFriendInfo& person, int initiator)
{
    CONCISEINFO info;
    platform::ToWide(platform::FromWide(person.szLoginID, LOGIN_ID_LEN), info.szLoginID);
    platform::ToWide(platform::FromWide(person.szNickName, NICKNAME_LEN), info.szNickName);
    info.nPictureIndex = person.nPictureIndex;
    info.nInitiator = initiator;
    info.globalID = person.globalID;
    return info;
}

StructFriendInfo ToFriend(const CONCISEINFO& info)
{
    StructFriendInfo person;
    platform::ToWide(platform::FromWide(info.szLoginID, LOGIN_ID_LEN), person.szLoginID);
    platform::ToWide(platform::FromWide(info.szNickName, NICKNAME_LEN), person.szNickName);
    person.nPictureIndex = info.nPictureIndex;
    person.globalID = info.globalID;
    return person;
}

QString EntryKey(int index, const char* key)
{
    // Qt's array layout counts from 1.
    return QStringLiteral("%1/%2/%3").arg(kArray).arg(index + 1).arg(QLatin1String(key));
}

// The number of entries of "prompt.ini": its count, never more than the
// entries the file holds (a damaged count would have every reading walk
// through entries that are not there).
int MissedCount(QSettings& ini)
{
    ini.beginGroup(kArray);
    const qsizetype held = ini.childGroups().size();
    ini.endGroup();
    return int(std::clamp<qsizetype>(ini.value(kCountKey).toInt(), 0, held));
}

// Takes entry `index` of `count` out of "prompt.ini", the later ones moving
// up a place.
void RemoveMissedEntry(QSettings& ini, int index, int count)
{
    for (int i = index; i + 1 < count; ++i) {
        for (const char* key : kEntryKeys)
            ini.setValue(EntryKey(i, key), ini.value(EntryKey(i + 1, key)));
    }
    for (const char* key : kEntryKeys)
        ini.remove(EntryKey(count - 1, key));
    ini.setValue(kCountKey, count - 1);
    ini.setValue(kArray + QStringLiteral("/size"), count - 1);
}

// Whether the missed-calls entry `index` is of the person with this whole id.
bool SameCaller(const QSettings& ini, int index, const LOGICGLOBALID& id)
{
    return ini.value(EntryKey(index, "globalid_nUnitID")).toInt() == id.nUnitID
            && ini.value(EntryKey(index, "globalid_nClusterID")).toInt() == id.nClusterId
            && ini.value(EntryKey(index, "globalid_nUnitType")).toInt() == id.nUnitType;
}

// The first entry of the caller with that unit id; -1 when none.
int EntryOf(QSettings& ini, int unit)
{
    const int count = MissedCount(ini);
    for (int i = 0; i < count; ++i) {
        if (ini.value(EntryKey(i, "globalid_nUnitID")).toInt() == unit)
            return i;
    }
    return -1;
}

// The first entry of the caller still kept by his id alone; -1 when none.
int UnnamedEntry(QSettings& ini, const LOGICGLOBALID& id)
{
    const int count = MissedCount(ini);
    for (int i = 0; i < count; ++i) {
        if (SameCaller(ini, i, id) && ini.value(EntryKey(i, "user_loginid")).toString().isEmpty())
            return i;
    }
    return -1;
}

void WriteCallerName(QSettings& ini, int index, const CONCISEINFO& caller)
{
    ini.setValue(EntryKey(index, "user_loginid"), platform::FromWide(caller.szLoginID, LOGIN_ID_LEN));
    ini.setValue(EntryKey(index, "user_nickname"), platform::FromWide(caller.szNickName, NICKNAME_LEN));
    ini.setValue(EntryKey(index, "picture_index"), caller.nPictureIndex);
}

QString NoticeText(const QString& youHave, int count, const QString& missed, const CONCISEINFO& caller,
                   const QString& time)
{
    return QStringLiteral("%1%2%3\n%4(%5)\n%6")
            .arg(youHave, QString::number(count), missed, platform::FromWide(caller.szNickName, NICKNAME_LEN),
                 platform::FromWide(caller.szLoginID, LOGIN_ID_LEN), time);
}

} // namespace

SessionMgr::SessionMgr(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    m_eboxMgr = new EBoxModuleMgr(this);
    m_eboxMgr->hide();
    m_audioMgr = new AudioModuleMgr(this);
    m_audioMgr->hide();
    m_audioMgr->SetSessionMgr(this);
    m_sessionHall = new SessionHall(this);
    m_sessionHall->SetSessionMgr(this);
    m_sessionHall->SetStepReceiver(this);
    m_voipMgr = new VoIPModuleMgr(this);
    m_voipMgr->hide();
    m_testTimer = new QTimer(this);
    m_testTimer->setSingleShot(true);
    Pentagon::GetSoundModule()->SetCallback(m_audioMgr);

    m_soundPlayer = std::make_unique<SoundPlayer>();
    m_ringPlayer = [this](const QString& file, bool loop) {
        if (file.isEmpty())
            m_soundPlayer->StopAll();
        else
            m_soundPlayer->Play(QStringLiteral("sound/") + file, loop);
    };
    m_sessionHall->setSoundPlayer(m_soundPlayer->Player());

    connect(m_sessionHall, &SessionHall::signal_ViewProfile, this, &SessionMgr::slot_ViewProfile);
    connect(m_sessionHall, &SessionHall::signal_StartChat, this, &SessionMgr::slot_StartChat);
    connect(m_sessionHall, &SessionHall::signal_StartChatRoom, this, &SessionMgr::slot_StartChatRoom);
    connect(m_sessionHall, &SessionHall::signal_GetCertainUserInfo_byGlobalID, this,
            &SessionMgr::slot_GetCertainUserInfo_byGlobalID);
    connect(m_sessionHall, &SessionHall::signal_DialBtn, this, &SessionMgr::slot_DialCertainBtn);
    ConnectEBox();
    ConnectPhoneCalls();
    // Member events come from inside the logic layer's notification (on the
    // core's thread or this one). Always queued: a slot that ends the session
    // leaves the audio session, which must not happen inside that session's
    // own notification.
    connect(m_audioMgr, &AudioModuleMgr::signal_CertainUserJoinSession, this, &SessionMgr::slot_CertainUserJoinSession,
            Qt::QueuedConnection);
    connect(m_audioMgr, &AudioModuleMgr::signal_CertainUserLeaveSession, this,
            &SessionMgr::slot_CertainUserLeaveSession, Qt::QueuedConnection);
    connect(Pentagon::GetCurrentUser()->PeerNotifier(), &KnownPeerNotifier::signal_PeerNamed, this,
            &SessionMgr::slot_PeerNamed);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_sessionHall);
    retranslateUi();
}

SessionMgr::~SessionMgr()
{
    StopAllTimers();
    DeleteMissedNotices();
}

void SessionMgr::setAnswerTimes(int outgoingMs, int incomingMs)
{
    m_outgoingAnswerMs = outgoingMs;
    m_incomingRingMs = incomingMs;
}

// ---------------------------------------------------------------- ISessionMgr

int SessionMgr::GetParticipantCount()
{
    // Members only named by others and not shown yet take no place: they
    // give theirs up to anyone who comes (MakeRoom).
    return m_participants.GetSize() - int(m_unconfirmed.size());
}

CLogicGlobalIDArray SessionMgr::ShownOthers() const
{
    const int self = LocalUnitId();
    CLogicGlobalIDArray others;
    for (const CONCISEINFO& p : m_participants) {
        if (p.globalID.nUnitID != self && !m_unconfirmed.contains(p.globalID.nUnitID))
            others.Add(p.globalID);
    }
    return others;
}

bool SessionMgr::MakeRoom(bool forUser, const QSet<int>& keep)
{
    if (m_participants.GetSize() < MaxParticipants)
        return true;
    // Full: the member named longest ago whom the session never showed
    // gives way, to the user at once, to a member of the call once he has
    // had his answer time.
    const qint64 before = NowMs() - m_outgoingAnswerMs;
    for (const CONCISEINFO& p : m_participants) {
        const auto named = m_unconfirmed.constFind(p.globalID.nUnitID);
        if (named != m_unconfirmed.cend() && !keep.contains(named.key()) && (forUser || *named <= before)) {
            StopTimers(p.globalID.nUnitID);
            m_sessionHall->RemoveParticipant(p.globalID);
            RemoveParticipant(p.globalID.nUnitID);
            return true;
        }
    }
    return false;
}

CParticipantsArray* SessionMgr::GetParticipants()
{
    return &m_participants;
}

CONCISEINFO* SessionMgr::GetInitiatorInfo()
{
    return &m_initiator;
}

bool SessionMgr::IsParticipant(const LOGICGLOBALID& id)
{
    return ParticipantIndex(id.nUnitID) >= 0;
}

int SessionMgr::GetSessionKind()
{
    return m_sessionKind;
}

int SessionMgr::AddParticipants(const CParticipantsArray& participants)
{
    if (m_sessionStage == StageIdle)
        return -1;
    // Only people not in the session yet, and no more than it has room for.
    CParticipantsArray added;
    for (CONCISEINFO info : participants) {
        const int unit = info.globalID.nUnitID;
        if (GetParticipantCount() + added.GetSize() >= MaxParticipants)
            break;
        // One only named by others becomes the user's own invitee.
        bool seen = (ParticipantIndex(unit) >= 0 && !m_unconfirmed.contains(unit))
                || !reservedunitids::IsServiceUnitID(unit);
        for (const CONCISEINFO& a : added)
            seen = seen || a.globalID.nUnitID == unit;
        if (seen)
            continue;
        info.nInitiator = 0;
        added.Add(info);
    }
    if (added.empty())
        return -1;

    CLogicGlobalIDArray invited;
    for (const CONCISEINFO& info : added) {
        RemoveParticipant(info.globalID.nUnitID);
        MakeRoom(true);
        m_participants.Add(info);
        m_asked.insert(info.globalID.nUnitID);
        StartAnswerTimer(info.globalID.nUnitID);
        invited.Add(info.globalID);
        m_sessionHall->SetParticipantRinging(info.globalID);
    }
    CLogicGlobalIDArray members = ShownOthers();
    std::erase_if(members, [&invited](const LOGICGLOBALID& id) {
        return std::find(invited.begin(), invited.end(), id) != invited.end();
    });
    emit signal_SendAddParticipantsAnnouncement(members, added);
    if (m_audioServer.session != LOGICSESSIONID())
        emit signal_SendCallRequest(0, invited, m_participants, m_audioServer.address, m_audioServer.port,
                                    m_audioServer.session);
    return 0;
}

int SessionMgr::AcceptCall()
{
    if (m_sessionStage != StageRinging)
        return 0;
    // Answered, the call keeps the line whoever calls next.
    Pentagon::GetSharedState()->SetRingGivesWay(false);
    StopTimers(m_initiator.globalID.nUnitID);
    m_record.m_nKind = kRecordIncoming;
    emit signal_JoinAudioSession(m_audioServer.address, m_audioServer.port, m_audioServer.session, m_audioMgr);
    return 0;
}

int SessionMgr::KickOutParticipant(const LOGICGLOBALID& id)
{
    StopTimers(id.nUnitID);
    StopTimers(m_initiator.globalID.nUnitID);
    for (const LOGICGLOBALID& member : ShownOthers())
        emit signal_SendKickOutCertainUserAnnouncement(member, id);
    if (ParticipantIndex(id.nUnitID) < 0)
        return -1;
    RemoveParticipant(id.nUnitID);
    return 0;
}

int SessionMgr::CloseSession(int code)
{
    if (m_testTimer->isActive())
        m_testTimer->stop();
    emit signal_EndSession();
    if (m_sessionKind == KindUserSession || m_sessionKind == KindForwardedToEBox) {
        const int self = LocalUnitId();
        CLogicGlobalIDArray others;
        for (const CONCISEINFO& p : m_participants) {
            if (p.globalID.nUnitID == self)
                continue;
            StopTimers(p.globalID.nUnitID);
            // The voice test's centre and a telephone number are no users:
            // nobody is there to hear the hang-up. Nor is anyone only named
            // by others whom the session never showed.
            if (reservedunitids::IsServiceUnitID(p.globalID.nUnitID) && !m_unconfirmed.contains(p.globalID.nUnitID))
                others.Add(p.globalID);
        }
        StopTimers(m_initiator.globalID.nUnitID);
        if (!others.empty() && code != CloseSilently)
            emit signal_SendEndSessionAnnouncement(others);
        m_audioMgr->StopAudio();
        if (m_sessionStage == StageConnected)
            emit signal_LeaveAudioSession();
    } else if (m_sessionKind == KindPhoneCall) {
        StopPhoneCall();
        if (code != CloseSilently)
            emit signal_RefreshAccountBalance();
    }
    if (!m_eboxAbsent)
        HangUpEBox();
    // Declined while ringing: an incoming call the user saw. One that rang
    // out unanswered stays a missed call.
    if (m_sessionStage == StageRinging && !m_closingUnanswered)
        m_record.m_nKind = kRecordIncoming;
    Pentagon::GetSoundModule()->Unload();
    completeRecord();
    ResetSessionState();
    return 0;
}

// ---------------------------------------------------------------- starting

bool SessionMgr::BeginSession()
{
    CriticalSectionValue* state = Pentagon::GetSharedState();
    // The user's own call takes the line from a call that only rings here
    // and gave it up (CriticalSectionValue::SetRingGivesWay); that one ends
    // as a call that rang out.
    if (RingsUnanswered() && state->TakeRingGivingWay()) {
        EndUnanswered();
        state->SetValue(kSignedIn);
    }
    if (state->GetValue() != kSignedIn) {
        ShowInfo(m_textAlreadyInSession);
        return false;
    }
    state->SetValue(kInSession);
    m_sessionHall->Reset();
    return true;
}

void SessionMgr::slot_StartSession(CFriendInfoArray participants)
{
    if (!BeginSession())
        return;
    emit signal_LeaveAudioSession();
    ResetSessionState();
    m_sessionStage = StageCalling;
    m_isCaller = 1;
    m_record.clear();
    m_record.m_nKind = kRecordOutgoing;
    m_record.m_nFlag = -1;
    m_record.m_startTime = QDateTime::currentDateTime();
    m_audioServer = AudioServer();

    const int self = LocalUnitId();
    for (const StructFriendInfo& person : participants) {
        if (ParticipantIndex(person.globalID.nUnitID) >= 0)
            continue;
        const CONCISEINFO info = ToConcise(person, person.globalID.nUnitID == self ? 1 : 0);
        if (info.nInitiator)
            m_initiator = info;
        m_participants.Add(info);
        if (IsPhone(person.globalID))
            m_sessionKind = KindPhoneCall;
    }
    Pentagon::GetSoundModule()->Load();
    m_sessionHall->ShowOutgoingSession(m_participants);
    emit signal_StartSession();
    if (m_sessionKind == KindUserSession)
        emit signal_CreateAudioSession();
    else if (m_sessionKind == KindPhoneCall)
        StartPhoneCall(participants);
}

void SessionMgr::slot_OnAudioSessionCreated(int result, LPTSTR address, unsigned short port, LOGICSESSIONID id)
{
    // The answer of a session that has ended since is not joined.
    if (m_sessionStage == StageIdle || !m_isCaller || m_sessionKind != KindUserSession)
        return;
    if (result != 0 || !address) {
        // No audio session, no call, as when joining fails.
        EndWithoutAudio();
        return;
    }
    m_audioServer.address[0] = 0;
    platform::ToWide(platform::FromWide(address, 16), m_audioServer.address);
    m_audioServer.port = port;
    m_audioServer.session = id;
    emit signal_JoinAudioSession(m_audioServer.address, port, id, m_audioMgr);
}

void SessionMgr::EndWithoutAudio()
{
    CloseSession(0);
    m_sessionHall->EndSession();
    ShowInfo(m_textJoinFailed);
}

void SessionMgr::slot_OnAudioSessionJoined(int result, LOGICSESSIONID id, IAudioSessionCallObject* callObject)
{
    if (result != 0) {
        // The join of this call failed: nothing else would end it, and while
        // it stays every other caller hears busy. The call ends (the others
        // are told) and the user learns why.
        const bool joining = m_isCaller || m_sessionStage == StageConnected || m_record.m_nKind == kRecordIncoming;
        if (m_sessionStage != StageIdle && joining && id == m_audioServer.session)
            EndWithoutAudio();
        return;
    }
    // Joined after the session ended here: leave again at once.
    if (m_sessionStage == StageIdle) {
        emit signal_LeaveAudioSession();
        return;
    }
    if (m_sessionKind == KindUserSession) {
        m_sessionStage = StageConnected;
        m_audioMgr->SetAudioSessionObject(callObject);
        SendCallRequests();
    } else if (m_sessionKind == KindForwardedToEBox) {
        m_sessionStage = StageConnected;
        m_audioMgr->SetAudioSessionObject(callObject);
        emit signal_SendStartForwardVoiceMenu(m_initiator);
    }
    // The ring-back tone waits for the others; a member already heard from
    // has ended that wait.
    if (!m_memberJoined)
        PlayRing(kRingOut, true);
}

void SessionMgr::SendCallRequests()
{
    if (!m_isCaller)
        return;
    const int self = LocalUnitId();
    CLogicGlobalIDArray receivers;
    for (const CONCISEINFO& p : m_participants) {
        if (p.globalID.nUnitID == self)
            continue;
        receivers.Add(p.globalID);
        m_asked.insert(p.globalID.nUnitID);
        m_sessionHall->SetParticipantRinging(p.globalID);
        StartAnswerTimer(p.globalID.nUnitID);
    }
    emit signal_SendCallRequest(0, receivers, m_participants, m_audioServer.address, m_audioServer.port,
                                m_audioServer.session);
}

void SessionMgr::slot_OnGetIncomingCall(LPTSTR address, unsigned short port, LOGICSESSIONID id,
                                        CParticipantsArray participants)
{
    // A friend's call comes while another call only rings here: that one
    // gave the line up (CriticalSectionValue::SetRingGivesWay) and ends as
    // a call that rang out.
    const bool replaced = RingsUnanswered();
    if (replaced)
        EndUnanswered();
    m_sessionHall->Reset();
    emit signal_LeaveAudioSession();
    ResetSessionState();
    Pentagon::GetSoundModule()->Load();
    m_sessionStage = StageRinging;
    m_initiator = CONCISEINFO();
    m_caller = CONCISEINFO();
    // The list comes from a peer: each member once, named as the friend
    // list or the service knows him, and no more than a session holds. Its
    // first member is the one who sent it (the communication manager puts
    // him there), who need not be the one it names as the call's starter.
    for (const CONCISEINFO& p : participants) {
        if (m_participants.GetSize() >= MaxParticipants)
            break;
        // Unit id 0 names nobody, not even a telephone.
        if (p.globalID.nUnitID != 0 && ParticipantIndex(p.globalID.nUnitID) < 0)
            m_participants.Add(VouchedMember(p));
    }
    if (!m_participants.empty())
        m_caller = m_participants.GetAt(0);
    // Only the one who rang is vouched for: whom else the list names, and
    // whom it calls the call's starter, is his word until the session shows
    // them in it (ConfirmMember). Until then they are not shown and the one
    // who rang stands for the call (its host only if he says he is).
    for (const CONCISEINFO& p : m_participants) {
        if (p.nInitiator == 1) {
            m_listedHost = p.globalID.nUnitID;
            break;
        }
    }
    m_initiator = m_caller;
    m_initiator.nInitiator = m_listedHost != 0 && m_listedHost == m_caller.globalID.nUnitID ? 1 : 0;
    const int self = LocalUnitId();
    CParticipantsArray shown;
    for (const CONCISEINFO& p : m_participants) {
        const int unit = p.globalID.nUnitID;
        if (unit == m_caller.globalID.nUnitID || unit == self)
            shown.Add(p);
        else
            m_unconfirmed.insert(unit, NowMs());
    }
    m_audioServer = AudioServer();
    if (address)
        platform::ToWide(platform::FromWide(address, 16), m_audioServer.address);
    m_audioServer.port = port;
    m_audioServer.session = id;
    m_record.clear();
    m_record.m_nKind = kRecordMissed;
    m_record.m_nFlag = -1;
    m_record.m_startTime = QDateTime::currentDateTime();
    m_sessionHall->ShowIncomingSession(shown);
    if (replaced)
        m_sessionHall->GuardReplacedCall();
    emit signal_StartSession();

    const int caller = m_initiator.globalID.nUnitID;
    auto* timer = new CustomTimer(QVariant(caller), this);
    connect(timer, &CustomTimer::signal_Timeout, this, &SessionMgr::slot_IncomingTimeout);
    timer->StartTimer(m_incomingRingMs);
    m_incomingTimers.insert(caller, timer);
    PlayRing(kRingIn, true);
    // Unanswered, the call of someone who is not a friend holds the line only
    // until a friend calls: a stranger who rings on and on never keeps the
    // user's friends from reaching him.
    if (caller != 0 && !Pentagon::GetCurrentUser()->IsFriend(caller))
        Pentagon::GetSharedState()->SetRingGivesWay(true);
}

// ---------------------------------------------------------------- timers and rings

void SessionMgr::StartAnswerTimer(int unitId)
{
    if (CustomTimer* old = m_outgoingTimers.take(unitId)) {
        old->StopTimer();
        old->deleteLater();
    }
    auto* timer = new CustomTimer(QVariant(unitId), this);
    connect(timer, &CustomTimer::signal_Timeout, this, &SessionMgr::slot_OutGoingTimeout);
    timer->StartTimer(m_outgoingAnswerMs);
    m_outgoingTimers.insert(unitId, timer);
}

void SessionMgr::StopTimers(int unitId)
{
    for (QMap<int, CustomTimer*>* timers : {&m_outgoingTimers, &m_incomingTimers}) {
        if (CustomTimer* timer = timers->take(unitId)) {
            timer->StopTimer();
            // It may be the sender of the slot that runs now.
            timer->deleteLater();
        }
    }
    StopRing();
}

void SessionMgr::StopAllTimers()
{
    for (QMap<int, CustomTimer*>* timers : {&m_outgoingTimers, &m_incomingTimers}) {
        for (CustomTimer* timer : std::as_const(*timers)) {
            timer->StopTimer();
            timer->deleteLater();
        }
        timers->clear();
    }
}

void SessionMgr::PlayRing(const QString& file, bool loop)
{
    if (m_ringPlayer)
        m_ringPlayer(file, loop);
}

void SessionMgr::StopRing()
{
    if (m_ringPlayer)
        m_ringPlayer(QString(), false);
}

void SessionMgr::slot_OutGoingTimeout(QVariant unitId)
{
    const int unit = unitId.toInt();
    CustomTimer* timer = m_outgoingTimers.value(unit);
    // A timer that is no longer kept belongs to an ended session or callee.
    if (!timer || (sender() && sender() != timer))
        return;
    m_outgoingTimers.remove(unit);
    timer->StopTimer();
    timer->deleteLater();
    if (m_sessionHall->OnParticipantTimeout(unit) == 0)
        return;
    // No row to hang up: the same as the row would have done.
    if (m_participants.GetSize() <= 2) {
        CloseSession(0);
        m_sessionHall->EndSession();
    } else {
        LOGICGLOBALID id;
        const int index = ParticipantIndex(unit);
        if (index >= 0)
            id = m_participants.GetAt(index).globalID;
        KickOutParticipant(id);
    }
}

void SessionMgr::slot_IncomingTimeout(QVariant unitId)
{
    const int unit = unitId.toInt();
    CustomTimer* timer = m_incomingTimers.value(unit);
    if (!timer || (sender() && sender() != timer))
        return;
    StopTimers(unit);
    if (m_eboxAbsent) {
        EndUnanswered();
        return;
    }
    StopTimers(m_initiator.globalID.nUnitID);
    const QString account = Pentagon::GetCurrentUser()->GetAccount();
    const QVariant pickup = Pentagon::GetGlobalSettings()->GetValue(account + QStringLiteral("/AutoPickupOut"));
    if (pickup.toInt() == 2) {
        m_sessionKind = KindForwardedToEBox;
        m_sessionHall->AcceptSession();
    }
}

bool SessionMgr::RingsUnanswered() const
{
    return m_sessionStage == StageRinging && m_record.m_nKind == kRecordMissed;
}

void SessionMgr::EndUnanswered()
{
    StopTimers(m_initiator.globalID.nUnitID);
    m_closingUnanswered = true;
    CloseSession(0);
    m_closingUnanswered = false;
    m_sessionHall->EndSession();
    showMissedCallNotice();
}

// ---------------------------------------------------------------- members and announcements

void SessionMgr::slot_CertainUserJoinSession(LOGICGLOBALID id)
{
    if (m_sessionStage == StageIdle)
        return;
    m_memberJoined = true;
    StopTimers(id.nUnitID);
    StopTimers(m_initiator.globalID.nUnitID);
    // One the session shows before anyone listed him is shown once a
    // member brings him.
    if (!IsParticipant(id) && m_seenJoined.size() < 64)
        m_seenJoined.insert(id.nUnitID);
    ConfirmMember(id);
    m_sessionHall->SetParticipantJoined(id);
}

void SessionMgr::ConfirmMember(const LOGICGLOBALID& id)
{
    // The session shows a member it listed in it: he is shown from now on,
    // and he is the call's host when the list named him so. A call that
    // rings here and was not answered has no session to show anyone.
    if (!m_unconfirmed.contains(id.nUnitID) || RingsUnanswered())
        return;
    const int index = ParticipantIndex(id.nUnitID);
    if (index < 0 || m_participants.GetAt(index).globalID != id)
        return;
    m_unconfirmed.remove(id.nUnitID);
    CONCISEINFO member = m_participants.GetAt(index);
    member.nInitiator = id.nUnitID == m_listedHost ? 1 : 0;
    if (member.nInitiator)
        m_initiator = member;
    m_sessionHall->AddPeerParticipants(CParticipantsArray{member});
}

void SessionMgr::slot_CertainUserLeaveSession(LOGICGLOBALID id)
{
    if (m_sessionStage == StageIdle || !IsParticipant(id))
        return;
    if (m_participants.GetSize() < 3 || id.nUnitID == m_initiator.globalID.nUnitID) {
        CloseSession(0);
        m_sessionHall->EndSession();
        return;
    }
    m_sessionHall->RemoveParticipant(id);
    RemoveParticipant(id.nUnitID);
}

void SessionMgr::slot_OnGetCertainUserHangup(LOGICGLOBALID peer)
{
    if (m_sessionStage == StageIdle || !IsParticipant(peer))
        return;
    if (m_sessionStage == StageRinging) {
        // A call that rings here rings on (its ring and its time-out go on)
        // until the one who rang or the call's starter hangs up, the user
        // answers, or nobody does in time; another member who leaves is only
        // taken out of it.
        if (peer.nUnitID == m_caller.globalID.nUnitID || peer.nUnitID == m_initiator.globalID.nUnitID
            || m_participants.GetSize() < 3) {
            EndLocally();
            return;
        }
        RemoveParticipant(peer.nUnitID);
        m_sessionHall->RemoveParticipant(peer);
        return;
    }
    StopTimers(peer.nUnitID);
    StopTimers(m_initiator.globalID.nUnitID);
    // The call goes on while someone shown in it besides the user stays;
    // members brought in whom the session never showed keep nothing open.
    const int self = LocalUnitId();
    bool othersShown = false;
    for (const CONCISEINFO& p : m_participants) {
        const int unit = p.globalID.nUnitID;
        othersShown = othersShown || (unit != self && unit != peer.nUnitID && !m_unconfirmed.contains(unit));
    }
    if (peer.nUnitID != m_initiator.globalID.nUnitID && m_participants.GetSize() >= 3 && othersShown) {
        RemoveParticipant(peer.nUnitID);
        m_sessionHall->RemoveParticipant(peer);
        return;
    }
    EndLocally();
}

void SessionMgr::slot_OnGetCertainUserBeKickedOut(LOGICGLOBALID sender, LOGICGLOBALID kicked)
{
    if (m_sessionStage == StageIdle || sender.nUnitID != m_initiator.globalID.nUnitID)
        return;
    // The host taking himself out hangs up.
    if (kicked.nUnitID == sender.nUnitID) {
        slot_OnGetCertainUserHangup(sender);
        return;
    }
    // While the call rings here its ring and time-out go on.
    if (m_sessionStage != StageRinging) {
        StopTimers(kicked.nUnitID);
        StopTimers(m_initiator.globalID.nUnitID);
    }
    if (kicked.nUnitID != LocalUnitId()) {
        m_sessionHall->RemoveParticipant(kicked);
        RemoveParticipant(kicked.nUnitID);
        return;
    }
    EndLocally();
}

void SessionMgr::slot_OnGetAddParticipants(LOGICGLOBALID sender, CParticipantsArray participants)
{
    // Only a member of this session may bring people into it, and only one
    // it has shown. Whom he brings is his word, as the members a request
    // lists: each is shown once the session shows him in it, answered or
    // not (a stranger's call never puts anyone else on the page).
    if (m_sessionStage == StageIdle || sender.nUnitID == LocalUnitId() || !IsParticipant(sender)
        || m_unconfirmed.contains(sender.nUnitID))
        return;
    QSet<int> brought;
    for (CONCISEINFO info : participants) {
        if (ParticipantIndex(info.globalID.nUnitID) >= 0 || !reservedunitids::IsServiceUnitID(info.globalID.nUnitID))
            continue;
        if (!MakeRoom(false, brought))
            break;
        brought.insert(info.globalID.nUnitID);
        info.nInitiator = 0;
        info = VouchedMember(info);
        m_participants.Add(info);
        m_unconfirmed.insert(info.globalID.nUnitID, NowMs());
        if (m_seenJoined.contains(info.globalID.nUnitID))
            ConfirmMember(info.globalID);
    }
}

void SessionMgr::slot_OnRecvBusyResponse(LOGICGLOBALID peer, LPTSTR)
{
    // Busy answers what the user's side asked; a call that only rings here
    // asked nobody.
    if (m_sessionStage == StageIdle || m_sessionStage == StageRinging || !IsParticipant(peer)
        || !m_asked.contains(peer.nUnitID))
        return;
    if (m_participants.GetSize() >= 3) {
        m_sessionHall->RemoveParticipant(peer);
        KickOutParticipant(peer);
    } else {
        CloseSession(CloseSilently);
        m_sessionHall->EndSession();
    }
    ShowInfo(m_textBusy);
}

int SessionMgr::OnCallCertainUserFailed(LOGICGLOBALID id)
{
    if (m_sessionStage == StageIdle || !IsParticipant(id))
        return 0;
    if (m_participants.GetSize() >= 3) {
        m_sessionHall->RemoveParticipant(id);
        KickOutParticipant(id);
    } else {
        CloseSession(0);
        m_sessionHall->EndSession();
    }
    ShowInfo(m_textOffline);
    return 0;
}

// ---------------------------------------------------------------- ends

void SessionMgr::EndLocally()
{
    emit signal_EndSession();
    m_audioMgr->StopAudio();
    if (m_sessionStage == StageConnected)
        emit signal_LeaveAudioSession();
    Pentagon::GetSoundModule()->Unload();
    completeRecord();
    m_sessionHall->EndSession();
    // Answered, a call is no missed call even before its audio joins.
    const bool missed = RingsUnanswered();
    ResetSessionState();
    if (missed)
        showMissedCallNotice();
    if (!m_eboxAbsent)
        HangUpEBox();
}

void SessionMgr::slot_AudioSessionErrorFollowWork(int)
{
    if (m_sessionStage == StageIdle)
        return;
    emit signal_EndSession();
    m_audioMgr->StopAudio();
    if (m_sessionStage == StageRinging)
        m_record.m_nKind = kRecordIncoming;
    Pentagon::GetSoundModule()->Unload();
    completeRecord();
    // The ring and every answer timer end with the session, so none of them
    // outlives it into the next one.
    ResetSessionState();
    m_sessionHall->EndSession();
}

void SessionMgr::slot_EndSession(int code)
{
    if (m_sessionStage != StageIdle || m_sessionKind != KindUserSession)
        CloseSession(code);
    m_sessionHall->EndSession();
    MessageWindow::Instance()->hide();
    DeleteMissedNotices();
}

void SessionMgr::slot_Logout(int code)
{
    // A call that still rings when the sign-in ends was not answered: it is
    // kept as missed, and its notice comes with the next sign-in.
    const bool missed = RingsUnanswered();
    m_closingUnanswered = missed;
    slot_EndSession(code);
    m_closingUnanswered = false;
    if (missed && m_caller.globalID.nUnitID != 0)
        addMissedCall(m_caller, QDateTime::currentDateTime().toString(kTimeFormat));
    // Records still waiting for a name are written as they are.
    for (const RecordItem& record : std::exchange(m_unnamedRecords, {}))
        emit signal_RecordSession(record);
    m_memberLookups.clear();
    m_lookupOrder.clear();
    Pentagon::GetSoundModule()->Unload();
}

void SessionMgr::slot_Logout()
{
    slot_Logout(0);
}

void SessionMgr::ResetSessionState()
{
    StopAllTimers();
    StopRing();
    m_participants.clear();
    m_isCaller = 0;
    m_sessionKind = KindUserSession;
    m_sessionStage = StageIdle;
    m_eboxForwarding = false;
    m_eboxMgr->SetForwardActive(false);
    m_memberJoined = false;
    m_unconfirmed.clear();
    m_asked.clear();
    m_seenJoined.clear();
    m_listedHost = 0;
}

// ---------------------------------------------------------------- user information and chat

void SessionMgr::slot_ViewProfile(LOGICGLOBALID id)
{
    emit signal_GetCertainUserInfo_byGlobalID(kUserInfoForSession, id);
}

void SessionMgr::slot_GetCertainUserInfo_byGlobalID(int kind, LOGICGLOBALID id)
{
    emit signal_GetCertainUserInfo_byGlobalID(kind, id);
}

void SessionMgr::slot_OnGetCertainUserInfoByGlobalID_Session(int kind, int result, StructFriendInfo& info)
{
    if (kind == kUserInfoForEBox) {
        PassUserInfoToEBox(kind, result, info);
        return;
    }
    if (kind == kUserInfoForMember) {
        // Only an answer about the very id asked names anyone; it reaches
        // every part of the client waiting for it (slot_PeerNamed here).
        const auto asked = m_memberLookups.constFind(info.globalID.nUnitID);
        if (result != 0 || info.szLoginID[0] == 0 || asked == m_memberLookups.cend() || *asked != info.globalID)
            return;
        Pentagon::GetCurrentUser()->RememberPeer(info);
        return;
    }
    if (kind != kUserInfoForSession)
        return;
    if (result != 0) {
        ShowInfo(m_textQueryFailed);
        return;
    }
    emit signal_OnGetCertainUserInfoByGlobalID_Contact(0, result, info);
    OnFriendProfileModified(info.globalID, info);
}

int SessionMgr::OnFriendProfileModified(LOGICGLOBALID id, StructFriendInfo& info)
{
    // The record comes from the service, so its login id is the person's
    // own and replaces what a peer listed.
    const QString login = platform::FromWide(info.szLoginID, LOGIN_ID_LEN);
    const QString nickname = platform::FromWide(info.szNickName, NICKNAME_LEN);
    const auto update = [&](CONCISEINFO& p) {
        if (p.globalID.nUnitID != id.nUnitID)
            return;
        if (!login.isEmpty())
            platform::ToWide(login, p.szLoginID);
        platform::ToWide(nickname, p.szNickName);
        p.nPictureIndex = info.nPictureIndex;
    };
    update(m_initiator);
    update(m_caller);
    const int index = ParticipantIndex(id.nUnitID);
    if (index >= 0)
        update(m_participants.GetAt(index));
    m_sessionHall->UpdateParticipantInfo(id, info);
    return 0;
}

CONCISEINFO SessionMgr::VouchedMember(const CONCISEINFO& listed)
{
    // A call request or an announcement names each member by id; the
    // member's login id, nickname and picture are as the current user's
    // record knows him (CurrentUserInfo::FindKnownPeer), else the service is
    // asked about the id and until it answers the member shows by his id. A
    // member who is no user of the service is a telephone in the call,
    // known by its number.
    const LOGICGLOBALID& id = listed.globalID;
    CurrentUserInfo* user = Pentagon::GetCurrentUser();
    if (id.nUnitID == LocalUnitId()) {
        // The user himself, as his own record has him; a call that rings
        // here is not his to have started.
        StructFriendInfo own;
        user->GetUserInfo(own);
        return Concise(own, 0);
    }
    CONCISEINFO member;
    member.globalID = id;
    member.nInitiator = listed.nInitiator;
    if (!reservedunitids::IsServiceUnitID(id.nUnitID)) {
        platform::ToWide(platform::FromWide(listed.szLoginID, LOGIN_ID_LEN), member.szLoginID);
        platform::ToWide(m_textExternalPhone, member.szNickName);
        member.nPictureIndex = PHONE_NUMBER_UNIT_ID;
        return member;
    }
    return Concise(AskAboutMember(id), listed.nInitiator);
}

StructFriendInfo SessionMgr::AskAboutMember(const LOGICGLOBALID& id)
{
    StructFriendInfo record;
    CurrentUserInfo* user = Pentagon::GetCurrentUser();
    if (user->FindKnownPeer(id, &record))
        return record;
    // Whoever asked, the answer names the member (slot_PeerNamed); it may
    // come at once.
    if (m_memberLookups.size() >= CurrentUserInfo::MaxKnownPeers && !m_memberLookups.contains(id.nUnitID)) {
        // Full: the lookup asked longest ago gives way (its record, if one
        // waits for it, is written as it is), never the others.
        while (!m_lookupOrder.empty()) {
            const int oldest = m_lookupOrder.front();
            m_lookupOrder.pop_front();
            if (m_memberLookups.remove(oldest)) {
                RecordUnnamed(oldest);
                break;
            }
        }
    }
    if (!m_memberLookups.contains(id.nUnitID))
        m_lookupOrder.push_back(id.nUnitID);
    m_memberLookups.insert(id.nUnitID, id);
    // The order keeps ids answered since: they go before it grows past
    // twice the lookups.
    if (m_lookupOrder.size() > 2 * size_t(CurrentUserInfo::MaxKnownPeers))
        std::erase_if(m_lookupOrder, [this](int unit) { return !m_memberLookups.contains(unit); });
    const auto ask = [this, id] { emit signal_GetCertainUserInfo_byGlobalID(kUserInfoForMember, id); };
    if (user->FindOrAskPeer(id, &record, ask))
        m_memberLookups.remove(id.nUnitID);
    return record;
}

void SessionMgr::slot_PeerNamed(const StructFriendInfo& info)
{
    const auto waiting = m_memberLookups.constFind(info.globalID.nUnitID);
    if (waiting == m_memberLookups.cend() || *waiting != info.globalID)
        return;
    m_memberLookups.erase(waiting);
    RenameMissedCaller(info);
    RecordNamed(info);
    const int index = ParticipantIndex(info.globalID.nUnitID);
    if (index >= 0 && m_participants.GetAt(index).globalID == info.globalID) {
        StructFriendInfo named = info;
        OnFriendProfileModified(info.globalID, named);
    }
}

void SessionMgr::slot_StartChat(CONCISEINFO participant)
{
    emit signal_StartChat(ToFriend(participant));
}

void SessionMgr::slot_StartChatRoom()
{
    const int self = LocalUnitId();
    CParticipantsArray others;
    for (const CONCISEINFO& p : m_participants) {
        if (p.globalID.nUnitID != self && !m_unconfirmed.contains(p.globalID.nUnitID))
            others.Add(p);
    }
    emit signal_StartChatRoom(others);
}

void SessionMgr::slot_OnLogined(int result, StructFriendInfo)
{
    m_memberLookups.clear();
    m_lookupOrder.clear();
    if (result == 0)
        showMissedCalls();
}

// ---------------------------------------------------------------- call record and missed calls

int SessionMgr::completeRecord()
{
    if (m_participants.empty())
        return -1;
    const SessionTimer::Elapsed* elapsed = m_sessionHall->durationTimer()->GetElapsed();
    // A record's duration is a time of day: a session of a day or more
    // shows as the longest one it can hold.
    m_record.m_duration = elapsed->hours > 23 ? QTime(23, 59, 59, 0)
                                              : QTime(elapsed->hours, elapsed->minutes, elapsed->seconds, 0);
    const int self = LocalUnitId();
    CFriendInfoArray people = m_record.m_participants;
    CFriendInfoArray second = m_record.m_secondParticipants;
    // A call that rang here and was never answered is known to have come
    // from the one who rang; whom else it named is only his word.
    CParticipantsArray members = m_participants;
    if (m_sessionStage == StageRinging && m_caller.globalID.nUnitID != 0)
        members = CParticipantsArray{m_caller};
    for (const CONCISEINFO& p : members) {
        if (p.globalID.nUnitID == VOICE_TEST_UNIT_ID)
            return -1;
        // Nor is anyone the session never showed in it.
        if (p.globalID.nUnitID == self || m_unconfirmed.contains(p.globalID.nUnitID))
            continue;
        StructFriendInfo person = ToFriend(p);
        if (p.nPictureIndex == PHONE_NUMBER_UNIT_ID)
            person.globalID = LOGICGLOBALID{PHONE_NUMBER_UNIT_ID, PHONE_NUMBER_UNIT_ID, PHONE_NUMBER_UNIT_ID};
        people.Add(person);
        second.Add(StructFriendInfo());
    }
    m_record.m_participants = people;
    m_record.m_secondParticipants = second;
    WriteCommonLog(nullptr, 1000, u"Call record: kind %d, %d participants, %d s", m_record.m_nKind,
                   int(people.size()), int(QTime(0, 0).secsTo(m_record.m_duration)));
    // The record of a call from someone the service has not named yet waits
    // for its answer (to the end of the sign-in at most).
    if (people.size() == 1 && people.front().szLoginID[0] == 0
        && m_memberLookups.contains(people.front().globalID.nUnitID) && m_unnamedRecords.size() < MaxUnnamedRecords) {
        m_unnamedRecords.append(m_record);
        return 0;
    }
    emit signal_RecordSession(m_record);
    return 0;
}

void SessionMgr::RecordUnnamed(int unit)
{
    for (int i = 0; i < m_unnamedRecords.size();) {
        if (m_unnamedRecords[i].m_participants.front().globalID.nUnitID == unit)
            emit signal_RecordSession(m_unnamedRecords.takeAt(i));
        else
            ++i;
    }
}

void SessionMgr::RecordNamed(const StructFriendInfo& info)
{
    for (int i = 0; i < m_unnamedRecords.size();) {
        StructFriendInfo& person = m_unnamedRecords[i].m_participants.front();
        if (person.globalID != info.globalID) {
            ++i;
            continue;
        }
        person = ToFriend(Concise(info, 0));
        emit signal_RecordSession(m_unnamedRecords.takeAt(i));
    }
}

QString SessionMgr::MissedCallsPath() const
{
    return AccountFolder::FilePath(Pentagon::GetCurrentUser()->GetAccount(), QString::fromLatin1(kMissedCallsFile));
}

FadeInWidget* SessionMgr::NoticeFor(const CONCISEINFO& caller, int count, const QString& time)
{
    const int unit = caller.globalID.nUnitID;
    FadeInWidget* notice = m_missedNotices.value(unit).first;
    m_noticeOrder.removeOne(unit);
    if (notice) {
        notice->hide();
    } else {
        // The notices stand one on another: past a few the one told longest
        // ago goes (its caller stays in "prompt.ini" and the call record).
        // A stranger's goes before any friend's, and a stranger's is not
        // shown in place of a friend's.
        CurrentUserInfo* user = Pentagon::GetCurrentUser();
        while (m_missedNotices.size() >= kMaxMissedNotices && !m_noticeOrder.isEmpty()) {
            const auto stranger = std::find_if(m_noticeOrder.cbegin(), m_noticeOrder.cend(),
                                               [user](int caller) { return !user->IsFriend(caller); });
            if (stranger == m_noticeOrder.cend() && !user->IsFriend(unit))
                return nullptr;
            const int gone = stranger != m_noticeOrder.cend() ? *stranger : m_noticeOrder.first();
            m_noticeOrder.removeOne(gone);
            FadeInWidget* oldest = m_missedNotices.take(gone).first;
            oldest->hide();
            oldest->deleteLater();
        }
        notice = new FadeInWidget(nullptr);
        connect(notice, &FadeInWidget::signal_ViewBtnClicked, this, &SessionMgr::slot_ViewBtnClicked);
        notice->SetInfo(caller);
    }
    m_missedNotices.insert(unit, qMakePair(notice, count));
    m_noticeOrder.append(unit);
    notice->SetText(NoticeText(m_textYouHave, count, m_textMissedCall, caller, time));
    notice->SetIconType(kNoticeAttention);
    notice->ShowFadeIn();
    return notice;
}

void SessionMgr::showMissedCallNotice()
{
    // The missed call is the one who rang, whoever the list named as the
    // call's starter.
    const int unit = m_caller.globalID.nUnitID;
    if (unit == 0)
        return;
    const QString time = QDateTime::currentDateTime().toString(kTimeFormat);
    const int count = m_missedNotices.contains(unit) ? m_missedNotices.value(unit).second + 1 : 1;
    NoticeFor(m_caller, count, time);
    addMissedCall(m_caller, time);
}

void SessionMgr::addMissedCall(const CONCISEINFO& caller, const QString& time)
{
    const QString account = Pentagon::GetCurrentUser()->GetAccount();
    const QString path = AccountFolder::WritableFilePath(account, QString::fromLatin1(kMissedCallsFile));
    if (path.isEmpty())
        return;
    // Replaced by a copy written whole, or left as it was and told; the
    // call is then counted once the disk takes it.
    const int unit = caller.globalID.nUnitID;
    const auto record = [caller, time, unit](QSettings& ini) {
        int count = MissedCount(ini);
        bool matched = false;
        for (int i = 0; i < count; ++i) {
            if (ini.value(EntryKey(i, "globalid_nUnitID")).toInt() != unit)
                continue;
            ini.setValue(EntryKey(i, "incoming_times"), ini.value(EntryKey(i, "incoming_times")).toInt() + 1);
            ini.setValue(EntryKey(i, "latestcall_datetime"), time);
            if (caller.szLoginID[0] != 0 && SameCaller(ini, i, caller.globalID))
                WriteCallerName(ini, i, caller);
            matched = true;
        }
        if (!matched) {
            if (count >= kMaxMissedCallers) {
                // Full: the caller who rang longest ago goes, one who is not a
                // friend before any friend.
                CurrentUserInfo* user = Pentagon::GetCurrentUser();
                int drop = 0;
                QPair<bool, QDateTime> dropKey;
                for (int i = 0; i < count; ++i) {
                    const QPair<bool, QDateTime> key{
                            user->IsFriend(ini.value(EntryKey(i, "globalid_nUnitID")).toInt()),
                            QDateTime::fromString(ini.value(EntryKey(i, "latestcall_datetime")).toString(), kTimeFormat)};
                    if (i == 0 || key < dropKey) {
                        drop = i;
                        dropKey = key;
                    }
                }
                RemoveMissedEntry(ini, drop, count);
                count = count - 1;
            }
            WriteCallerName(ini, count, caller);
            ini.setValue(EntryKey(count, "globalid_nUnitType"), caller.globalID.nUnitType);
            ini.setValue(EntryKey(count, "globalid_nClusterID"), caller.globalID.nClusterId);
            ini.setValue(EntryKey(count, "globalid_nUnitID"), unit);
            ini.setValue(EntryKey(count, "incoming_times"), 1);
            ini.setValue(EntryKey(count, "latestcall_datetime"), time);
            ini.setValue(kCountKey, count + 1);
            ini.setValue(kArray + QStringLiteral("/size"), count + 1);
        }
    };
    SettingsHealth::EditIni(path + QStringLiteral("#call/%1/%2").arg(unit).arg(time), path, record);
}

void SessionMgr::RenameMissedCaller(const StructFriendInfo& info)
{
    // A missed call kept while its caller was known by his id alone takes
    // his name once the service gives it.
    const QString path = MissedCallsPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    const CONCISEINFO caller = Concise(info, 0);
    QSettings kept(path, QSettings::IniFormat);
    const int entry = UnnamedEntry(kept, info.globalID);
    if (entry < 0)
        return;
    const QString latest = kept.value(EntryKey(entry, "latestcall_datetime")).toString();
    // Replaced by a copy written whole, or left as it was and told.
    SettingsHealth::EditIni(path + QStringLiteral("#name/%1").arg(info.globalID.nUnitID), path,
                            [caller, id = info.globalID](QSettings& ini) {
                                const int i = UnnamedEntry(ini, id);
                                if (i >= 0)
                                    WriteCallerName(ini, i, caller);
                            });
    const QPair<FadeInWidget*, int> notice = m_missedNotices.value(info.globalID.nUnitID);
    if (notice.first) {
        notice.first->SetInfo(caller);
        notice.first->SetText(NoticeText(m_textYouHave, notice.second, m_textMissedCall, caller, latest));
    }
}

void SessionMgr::showMissedCalls()
{
    const QString path = MissedCallsPath();
    if (path.isEmpty() || !QFileInfo::exists(path))
        return;
    QSettings ini(path, QSettings::IniFormat);
    const int count = MissedCount(ini);
    for (int i = 0; i < count; ++i) {
        CONCISEINFO caller;
        platform::ToWide(ini.value(EntryKey(i, "user_loginid")).toString(), caller.szLoginID);
        platform::ToWide(ini.value(EntryKey(i, "user_nickname")).toString(), caller.szNickName);
        caller.nPictureIndex = ini.value(EntryKey(i, "picture_index")).toInt();
        caller.globalID.nClusterId = ini.value(EntryKey(i, "globalid_nClusterID")).toInt();
        caller.globalID.nUnitType = ini.value(EntryKey(i, "globalid_nUnitType")).toInt();
        caller.globalID.nUnitID = ini.value(EntryKey(i, "globalid_nUnitID")).toInt();
        const int times = ini.value(EntryKey(i, "incoming_times")).toInt();
        const QString latest = ini.value(EntryKey(i, "latestcall_datetime")).toString();
        NoticeFor(caller, times, latest);
        // A caller kept by his id alone (the service had not named him) is
        // asked about again.
        if (caller.szLoginID[0] == 0 && reservedunitids::IsServiceUnitID(caller.globalID.nUnitID)) {
            const StructFriendInfo known = AskAboutMember(caller.globalID);
            if (known.szLoginID[0] != 0)
                RenameMissedCaller(known);
        }
    }
}

void SessionMgr::slot_ViewBtnClicked(CONCISEINFO caller)
{
    const int unit = caller.globalID.nUnitID;
    if (!m_missedNotices.contains(unit))
        return;
    const QString path = AccountFolder::WritableFilePath(Pentagon::GetCurrentUser()->GetAccount(),
                                                         QString::fromLatin1(kMissedCallsFile));
    if (path.isEmpty())
        return;
    QSettings ini(path, QSettings::IniFormat);
    const int found = EntryOf(ini, unit);

    // The record shown is the missed call the notice tells of.
    RecordItem missed;
    missed.m_nKind = kRecordMissed;
    missed.m_nFlag = -1;
    missed.m_participants.Add(ToFriend(caller));
    missed.m_secondParticipants.Add(StructFriendInfo());
    missed.m_startTime = found >= 0
            ? QDateTime::fromString(ini.value(EntryKey(found, "latestcall_datetime")).toString(), kTimeFormat)
            : QDateTime::currentDateTime();
    emit signal_HighlightRecordItem(missed);

    FadeInWidget* notice = m_missedNotices.take(unit).first;
    m_noticeOrder.removeOne(unit);
    notice->hide();
    notice->deleteLater();

    if (found < 0)
        return;
    // Replaced by a copy written whole, or left as it was and told.
    SettingsHealth::EditIni(path + QStringLiteral("#view/%1").arg(unit), path, [unit](QSettings& edited) {
        const int i = EntryOf(edited, unit);
        if (i >= 0)
            RemoveMissedEntry(edited, i, MissedCount(edited));
    });
}

void SessionMgr::DeleteMissedNotices()
{
    for (const QPair<FadeInWidget*, int>& entry : std::as_const(m_missedNotices))
        delete entry.first;
    m_missedNotices.clear();
    m_noticeOrder.clear();
}

// ---------------------------------------------------------------- helpers

int SessionMgr::LocalUnitId() const
{
    return Pentagon::GetCurrentUser()->GetGlobalId()->nUnitID;
}

int SessionMgr::ParticipantIndex(int unitId) const
{
    for (int i = 0; i < m_participants.GetSize(); ++i) {
        if (m_participants.GetAt(i).globalID.nUnitID == unitId)
            return i;
    }
    return -1;
}

void SessionMgr::RemoveParticipant(int unitId)
{
    const int index = ParticipantIndex(unitId);
    if (index >= 0)
        m_participants.erase(m_participants.begin() + index);
    m_unconfirmed.remove(unitId);
}

void SessionMgr::ShowInfo(const QString& text)
{
    MessageWindow* box = MessageWindow::Instance();
    QObject::disconnect(box, SIGNAL(OKBtnClickedSignal()), nullptr, nullptr);
    box->SetType(0);
    box->SetText(text);
    box->ShowMessage();
}

void SessionMgr::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void SessionMgr::retranslateUi()
{
    m_textQueryFailed = tr("Query user information failed. Please check your network state.");
    m_textExternalPhone = tr("External Phone");
    m_textBusy = tr("The user who you are calling is busy. Please try again later.");
    m_textOffline = tr("Sorry, the user you are calling is offline");
    m_textYouHave = tr("You have ");
    m_textMissedCall = tr(" missed call.");
    m_textJoinFailed = tr("The call could not be connected: its voice connection failed. Please check your "
                          "network state and try again.");
    m_textAlreadyInSession =
            tr("You are already in a audio session. You have to leave the session before to start a new call.");
}

CONCISEINFO SessionMgr::Concise(const StructFriendInfo& person, int initiator)
{
    return ToConcise(person, initiator);
}

