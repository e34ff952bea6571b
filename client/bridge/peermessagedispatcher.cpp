/*
 * Carries peer messages both ways between the logic-layer call object and the communication
 * manager. Outgoing calls have the codec build a payload and pass it to Send. Incoming bytes enter
 * at OnRecvData, which reads the type, checks it against the shared client state and either emits
 * a manager signal or hands over to the call, prompt or forwarding-step handler. A result of 0
 * means the message was taken, also when its type is ignored, and -1 that it was turned away. The
 * forwarding dialogues answer through callbacks that lead back into the same sending path.
 */
#include "client/bridge/peermessagedispatcher.h"

#include "client/shell/accountfolder.h"
#include "client/shell/bytestream.h"
#include "client/bridge/commmgr.h"
#include "client/shell/commonlog.h"
#include "client/bridge/icommnotices.h"
#include "client/bridge/peerclock.h"
#include "client/bridge/peermessagecodec.h"
#include "client/shell/pentagon.h"
#include "platform/wintext.h"

#include <algorithm>
#include <atomic>

namespace {

CurrentUserInfo* Hub()
{
    return Pentagon::GetCurrentUser();
}

// The handlers below rely on four values: with 0 or 1 nothing is received, 2 is idle and can take
// a call, and 3 is in a session or ringing.
int SharedState()
{
    return Pentagon::GetSharedState()->GetValue();
}

// The privacy word's hundreds digit 1: calls from non-friends are refused.
bool RejectsStrangerCalls()
{
    // Integer division keeps the hundreds and above: 100 to 199 give 1 and refuse, while 99 gives
    // 0 and 1100 gives 11.
    return Hub()->GetPrivacy() / 100 == 1;
}

struct Prompt
{
    DWORD type;
    const char* sound;
    // -1 none, 0 automatic / 1 manual password, 2 number, 3 open keypad.
    int ask;
};

// The calling side's prompts: the e-box side's answers and the tip sound
// each one plays.
constexpr Prompt kPrompts[] = {
    {PEERMSG_FORWARD_MENU, "tip1.wav", 3},
    {PEERMSG_FORWARD_AUTO_PASSWD_NEEDED, "tip2.wav", 0},
    {PEERMSG_FORWARD_MANUAL_PASSWD_NEEDED, "tip2.wav", 1},
    {PEERMSG_FORWARD_NUMBER_NEEDED, "tip11.wav", 2},
    {PEERMSG_FORWARD_AUTO_DIALING, "tip3.wav", -1},
    {PEERMSG_FORWARD_AUTO_PASSWD_WRONG, "tip7.wav", 0},
    {PEERMSG_FORWARD_LOCKED, "tip10.wav", -1},
    {PEERMSG_FORWARD_MANUAL_DIALING, "tip8.wav", -1},
    {PEERMSG_FORWARD_MANUAL_PASSWD_WRONG, "tip7.wav", 1},
    {PEERMSG_FORWARD_AUTO_REFUSED, "tip4.wav", -1},
    {PEERMSG_FORWARD_MANUAL_REFUSED, "tip6.wav", -1},
};

} // namespace

// The forwarding member gets a raw pointer to the own clock, so m_ownClock must be declared before
// it: members are built in declaration order, whatever this list says. A clock passed in stays the
// caller's and none is created. The callbacks capture this and send or emit through the same paths
// as the rest of the class.
PeerMessageDispatcher::PeerMessageDispatcher(CommMgr* mgr, IPeerClock* clock, QObject* parent)
    : QObject(parent)
    , m_mgr(mgr)
    , m_ownClock(clock ? nullptr : std::make_unique<PeerClock>())
    , m_forwarding(
          ForwardDialogue::Actions{
              [this](DWORD type, const LOGICGLOBALID& peer) { SendPeerMessageType(int(type), peer); },
              [this](const QString& number) { emit m_mgr->signal_DoCallForwardPhoneNumber(number); },
              [this] { emit m_mgr->signal_DoEndForwardSession(); },
          },
          clock ? clock : m_ownClock.get(), this)
{
}

PeerMessageDispatcher::~PeerMessageDispatcher() = default;

int PeerMessageDispatcher::NextCallRequestFlag()
{
    static std::atomic<int> counter{0};
    // fetch_add returns the old value, so the flags run 2, 4, 6 and so on, and calls from several
    // threads still get different ones.
    return counter.fetch_add(2) + 2;
}

// ------------------------------------------------------------------ sending

void PeerMessageDispatcher::Send(int nDiffFlag, const QByteArray& payload, const LOGICGLOBALID& receiver)
{
    // The call object is asked for anew at each send. Without one, or with an empty payload from
    // the codec, the message is dropped silently, and callers are not told.
    ISendalLogicCallObject* call = m_mgr->GetCallObject();
    if (!call || payload.isEmpty())
        return;
    call->SendDataToCertainUser(nDiffFlag, reinterpret_cast<const BYTE*>(payload.constData()), DWORD(payload.size()),
                                receiver);
}

void PeerMessageDispatcher::SendCallRequest(int, const CLogicGlobalIDArray& receivers,
                                            const CParticipantsArray& participants, LPCTSTR lpszSvrAddr,
                                            unsigned short nSvrPort, LOGICSESSIONID sessionId)
{
    // One flag and one payload serve all receivers of this request. The flag is the process-wide
    // counter's, not the caller's first argument, which is ignored.
    const int flag = NextCallRequestFlag();
    const QByteArray payload
        = PeerMessageCodec::BuildCallRequest(PEERMSG_CALL_REQUEST, lpszSvrAddr, nSvrPort, sessionId, participants);
    for (const LOGICGLOBALID& receiver : receivers)
        Send(flag, payload, receiver);
}

void PeerMessageDispatcher::ShowInputNowTip(LOGICGLOBALID receiver)
{
    SendPeerMessageType(PEERMSG_TYPING, receiver);
}

void PeerMessageDispatcher::FlashScreen(LOGICGLOBALID receiver, int value)
{
    StructFriendInfo own;
    Hub()->GetUserInfo(own);
    Send(0, PeerMessageCodec::BuildFlashScreen(own, value), receiver);
}

void PeerMessageDispatcher::SendVerifyIdentifyMsg(int nDiffFlag, LOGICGLOBALID receiver, LPCTSTR lpszText, int kind)
{
    StructFriendInfo own;
    Hub()->GetUserInfo(own);
    Send(nDiffFlag, PeerMessageCodec::BuildVerifyRequest(own, platform::FromWide(lpszText), kind), receiver);
}

void PeerMessageDispatcher::SendStartForwardVoiceMenu(const CONCISEINFO& peer)
{
    // Opened before the menu prompt goes out, so the peer's choice finds a dialogue waiting;
    // OnForwardStep drops a step that none waits for.
    m_forwarding.Open(peer.globalID);
    SendPeerMessageType(PEERMSG_FORWARD_MENU, peer.globalID);
}

void PeerMessageDispatcher::SendAddParticipantsAnnouncement(const CLogicGlobalIDArray& receivers,
                                                            const CParticipantsArray& participants)
{
    const QByteArray payload = PeerMessageCodec::BuildAddParticipants(participants);
    for (const LOGICGLOBALID& receiver : receivers)
        Send(0, payload, receiver);
}

void PeerMessageDispatcher::SendEndSessionAnnouncement(const CLogicGlobalIDArray& receivers)
{
    for (const LOGICGLOBALID& receiver : receivers)
        SendPeerMessageType(PEERMSG_HANGUP, receiver);
}

void PeerMessageDispatcher::SendKickOutCertainUserAnnouncement(LOGICGLOBALID receiver, LOGICGLOBALID kicked)
{
    Send(0, PeerMessageCodec::BuildKickOut(kicked), receiver);
}

void PeerMessageDispatcher::OnSignedOut()
{
    m_forwarding.EndAll();
}

int PeerMessageDispatcher::SendBusyResponse(int, LOGICGLOBALID peer)
{
    return SendPeerMessageType(PEERMSG_BUSY, peer);
}

int PeerMessageDispatcher::SendPeerMessageType(int type, LOGICGLOBALID peer)
{
    Send(0, PeerMessageCodec::BuildTypeOnly(DWORD(type)), peer);
    return 0;
}

int PeerMessageDispatcher::SendForwardStep(LOGICGLOBALID peer, int type, const QString& text)
{
    // An empty payload is the codec's refusal: a type outside 16 to 19, a text of 98 units or
    // more, or one with a zero inside. Nothing is sent then.
    const QByteArray payload = PeerMessageCodec::BuildForwardText(DWORD(type), text);
    if (payload.isEmpty())
        return -1;
    Send(0, payload, peer);
    return 0;
}

int PeerMessageDispatcher::PlayTipSound(const QString& file, bool)
{
    // All three parts go into one arg call, so a "%1" in the program folder's name is not taken
    // for a placeholder. Without a notices object the sound is skipped and the result is still 0.
    if (ICommNotices* notices = m_mgr->GetNotices())
        notices->PlaySound(QStringLiteral("%1%2%3").arg(AccountFolder::ProgramFolder(), QStringLiteral("/sound/"), file));
    return 0;
}

void PeerMessageDispatcher::slot_OpenForwardDialogue(LOGICGLOBALID peer)
{
    m_forwarding.Open(peer);
}

void PeerMessageDispatcher::EndForwardDialogues()
{
    m_forwarding.EndAll();
}

// ---------------------------------------------------------------- receiving

int PeerMessageDispatcher::Dropped(const char16_t* why, DWORD type, const LOGICGLOBALID& sender)
{
    WriteCommonLog(nullptr, 1000, u"Peer message %u from (%d, %d, %d) dropped: %s", unsigned(type), sender.nUnitType,
                   sender.nClusterId, sender.nUnitID, why);
    return -1;
}

int PeerMessageDispatcher::OnRecvData(LPBYTE lpData, DWORD dwDataSize, LOGICGLOBALID sender, LPTSTR lpszNickName)
{
    const int state = SharedState();
    if (state == 0 || state == 1)
        return -1;
    // A null pointer is given size 0, so the type read fails and the message is dropped instead of
    // the pointer being followed.
    CByteStream in(lpData, lpData ? dwDataSize : 0, true);
    DWORD type = 0;
    in.ReadDWORD(type);
    if (!in.IsOk())
        return Dropped(u"shorter than its type", type, sender);
    WriteCommonLog(nullptr, 1000, u"Recv Data From (%d, %d, %d), msg type = %d", sender.nUnitType, sender.nClusterId,
                   sender.nUnitID, int(type));
    // Signals hand the nickname on; receivers may read it during the call.
    WCHAR noNickname[1] = {0};
    LPTSTR nickname = lpszNickName ? lpszNickName : noNickname;

    switch (type) {
    case PEERMSG_CALL_REQUEST:
    case PEERMSG_CALL_REQUEST_OPEN:
        return OnCallRequest(in, sender, type == PEERMSG_CALL_REQUEST_OPEN);
    case PEERMSG_BUSY:
        // Busy, hang-up, kick-out and added participants concern a running session, so outside
        // state 3 they are left unlogged with -1.
        if (state != 3)
            return -1;
        emit m_mgr->signal_OnRecvBusyResponse(sender, nickname);
        return 0;
    case PEERMSG_HANGUP:
        if (state != 3)
            return -1;
        emit m_mgr->signal_OnGetCertainUserHangup(sender);
        return 0;
    case PEERMSG_KICK_OUT: {
        if (state != 3)
            return -1;
        LOGICGLOBALID kicked;
        if (!PeerMessageCodec::ReadGlobalId(in, kicked))
            return Dropped(u"malformed", type, sender);
        emit m_mgr->signal_OnGetCertainUserBeKickedOut(sender, kicked);
        return 0;
    }
    case PEERMSG_ADD_PARTICIPANTS: {
        if (state != 3)
            return -1;
        CParticipantsArray participants;
        if (!PeerMessageCodec::ReadParticipants(in, PeerMessageCodec::IdOrder::UnitTypeFirst, participants))
            return Dropped(u"malformed", type, sender);
        emit m_mgr->signal_OnGetAddParticipants(sender, participants);
        return 0;
    }
    // Read through only to tell a malformed message from a valid one; the content is discarded and
    // no signal follows.
    case PEERMSG_UNUSED_PARTICIPANTS: {
        DWORD unused = 0;
        CParticipantsArray participants;
        in.ReadDWORD(unused);
        if (!PeerMessageCodec::ReadParticipants(in, PeerMessageCodec::IdOrder::ClusterFirst, participants))
            return Dropped(u"malformed", type, sender);
        return 0;
    }
    case PEERMSG_UNUSED_WORD: {
        DWORD unused = 0;
        in.ReadDWORD(unused);
        return in.IsOk() ? 0 : Dropped(u"malformed", type, sender);
    }
    case PEERMSG_FORWARD_CHOICE:
    case PEERMSG_FORWARD_AUTO_PASSWD:
    case PEERMSG_FORWARD_MANUAL_PASSWD:
    case PEERMSG_FORWARD_NUMBER:
        return OnForwardStep(type, in, sender);
    case PEERMSG_TYPING:
        emit m_mgr->signal_RecvShowInputNowTip(sender);
        return 0;
    case PEERMSG_FLASH_SCREEN: {
        PeerSenderCard card;
        if (!PeerMessageCodec::ReadFlashScreen(in, card))
            return Dropped(u"malformed", type, sender);
        // The sender's fields on the wire hold only login id, nickname and picture, so the global
        // id is taken from the sender argument.
        card.record.globalID = sender;
        emit m_mgr->signal_FlashScreen(card.record, int(card.value));
        return 0;
    }
    case PEERMSG_VERIFY_REQUEST: {
        PeerSenderCard card;
        if (!PeerMessageCodec::ReadVerifyRequest(in, card))
            return Dropped(u"malformed", type, sender);
        card.record.globalID = sender;
        emit m_mgr->signal_OnRecvVerifyIdentifyRequest(card.record, card.text, int(card.value));
        return 0;
    }
    default:
        // Types 16 to 19 have their own cases above, so 12 to 15 and 20 to 26 arrive here, the
        // eleven rows of kPrompts.
        if (type >= PEERMSG_FORWARD_MENU && type <= PEERMSG_FORWARD_MANUAL_REFUSED)
            return OnForwardPrompt(type, sender, nickname);
        // Types no client sends (1, 5, 6, 10, 11, above 30).
        return 0;
    }
}

// The steps run from refusing to committing: stranger, busy line, layout, membership, and only
// then the line is taken and the state set. A request refused before the line is taken leaves the
// state as it was.
int PeerMessageDispatcher::OnCallRequest(CByteStream& in, const LOGICGLOBALID& sender, bool open)
{
    const DWORD type = open ? PEERMSG_CALL_REQUEST_OPEN : PEERMSG_CALL_REQUEST;
    // "Reject calls from strangers" holds for the ordinary request only: the
    // open form is meant to reach the user whatever his privacy word. A
    // refused request gets no answer, so the caller cannot tell it from absence.
    if (!open && !Hub()->IsFriend(sender.nUnitID) && RejectsStrangerCalls())
        return Dropped(u"call from a stranger", type, sender);
    // A friend's call takes the line from a call of someone else's that only
    // rings here (CriticalSectionValue::SetRingGivesWay); any other call
    // while the client is not idle hears busy.
    CriticalSectionValue* line = Pentagon::GetSharedState();
    // Only asks whether the line could be taken; the ringing call is not disturbed until the
    // request has been read and checked.
    const bool takesLine = line->GetValue() == 3 && Hub()->IsFriend(sender.nUnitID) && line->RingGivesWay();
    if (SharedState() != 2 && !takesLine) {
        SendBusyResponse(0, sender);
        return -1;
    }
    PeerCallRequest request;
    // Read in full before the client state moves: a broken request must not
    // leave the client marked as in a session.
    if (!PeerMessageCodec::ReadCallRequest(in, request))
        return Dropped(u"malformed", type, sender);
    // Whoever sends a request is a member of the call he rings for: the one
    // who started it, or a member who invites more under the starter's name.
    // He goes first in the list, so that the session can tell who rang from
    // who the list says started the call.
    CParticipantsArray& members = request.participants;
    const auto self = std::find_if(members.begin(), members.end(),
                                   [&sender](const CONCISEINFO& p) { return p.globalID == sender; });
    if (self == members.end())
        return Dropped(u"call request from someone not in the call", type, sender);
    // Moves the sender to the front and keeps the others in order: A, B, C with C sending becomes
    // C, A, B.
    std::rotate(members.begin(), self, self + 1);
    // Taken this late so that a malformed request does not cost the ringing call its line. The
    // earlier answer may no longer hold, and then the caller hears busy.
    if (takesLine && !line->TakeRingGivingWay()) {
        SendBusyResponse(0, sender);
        return -1;
    }
    // Set before the signal, so receivers called directly already find the client in a session.
    line->SetValue(3);
    // ReadCallRequest let at most 15 units through, which leaves room for the terminator. The
    // array ends with this method, so receivers must read it during the signal.
    WCHAR address[PEER_ADDRESS_LEN];
    platform::ToWide(request.address, address);
    emit m_mgr->signal_OnGetIncomingCall(address, request.port, request.session, request.participants);
    return 0;
}

int PeerMessageDispatcher::OnForwardPrompt(DWORD type, const LOGICGLOBALID& sender, LPTSTR nickname)
{
    for (const Prompt& prompt : kPrompts) {
        if (prompt.type != type)
            continue;
        const QString sound = QString::fromLatin1(prompt.sound);
        // The keypad tip starts before its signal, while the other prompts signal first. A
        // directly connected receiver that stays in its handler would hold back a sound played
        // after it.
        if (prompt.ask == 3) {
            PlayTipSound(sound);
            emit m_mgr->signal_DoPrepareForwardOperation(sender, nickname);
            return 0;
        }
        if (prompt.ask == 0 || prompt.ask == 1)
            emit m_mgr->signal_DoNeedForwardPasswd(prompt.ask, sender);
        else if (prompt.ask == 2)
            emit m_mgr->signal_DoNeedManualNumber(sender);
        PlayTipSound(sound);
        return 0;
    }
    return 0;
}

int PeerMessageDispatcher::OnForwardStep(DWORD type, CByteStream& in, const LOGICGLOBALID& sender)
{
    QString text;
    if (!PeerMessageCodec::ReadForwardText(in, text))
        return Dropped(u"malformed", type, sender);
    // The dialogue answers 0 when it takes the step. Types 17 and 18 share one call and differ
    // only in the manual flag; the default is type 19, the last of the four that OnRecvData routes
    // here.
    int result = -1;
    switch (type) {
    case PEERMSG_FORWARD_CHOICE:
        result = m_forwarding.OnChoice(sender, text);
        break;
    case PEERMSG_FORWARD_AUTO_PASSWD:
    case PEERMSG_FORWARD_MANUAL_PASSWD:
        result = m_forwarding.OnPassword(sender, type == PEERMSG_FORWARD_MANUAL_PASSWD, text);
        break;
    default:
        result = m_forwarding.OnNumber(sender, text);
        break;
    }
    // The text (a password, perhaps) is never logged.
    return result == 0 ? 0 : Dropped(u"no forwarding dialogue waits for this step", type, sender);
}
