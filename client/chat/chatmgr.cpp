#include "client/chat/chatmgr.h"

#include "client/chat/chathistoryhealth.h"
#include "client/chat/chathistorymanager.h"
#include "client/chat/chathistorywindowcontrol.h"
#include "client/chat/chatpayload.h"
#include "client/shell/currentuserinfo.h"
#include "client/shell/widgets/customtimer.h"
#include "client/shell/pentagon.h"
#include "platform/wintext.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QSqlQuery>

#include <malloc.h>

#include <cerrno>
#include <cstring>

#include <algorithm>
#include <utility>

namespace {

// Process-wide, as the message numbers and chat ids must stay unique in the
// process whatever manager packs them.
int g_packedMessages = 0;
int g_chatIdCounter = 0;
int g_lookupCounter = 0;

// Request flags of the sender lookups for offline messages: a private range,
// so that no answer is taken for the contact, session or history managers'.
constexpr int kLookupTokenBase = 0x4F000000;
constexpr int kLookupTokenSpan = 0x10000;
// First words the logic layer takes for the header or a piece of a long
// message: never a chat id of ours.
constexpr int kPieceHeaderMarker = 9999;
constexpr int kPieceMarker = 9998;
constexpr int kAlertMs = 6000;
constexpr int kFlashMs = 500;
constexpr int kMaxFlashes = 7;
constexpr int kTrimEveryWindows = 5;
constexpr int kDefaultBatchWaitMs = 3000;
constexpr int kDefaultLookupWaitMs = 10000;
// Asks for an offline sender's record before his messages are shown under
// his id alone (and kept from the history until his login id is known).
constexpr int kMaxLookups = 5;
const char* const kTimeFormat = "yyyy-MM-dd hh:mm:ss";
const char* const kAlertSound = "./sound/security.wav";

CurrentUserInfo* User()
{
    return Pentagon::GetCurrentUser();
}

StructFriendInfo OwnRecord()
{
    StructFriendInfo self;
    User()->GetUserInfo(self);
    return self;
}

bool HasLoginId(const StructFriendInfo& record)
{
    return record.szLoginID[0] != 0;
}

// One message, live or its copy from the server (which keeps at most
// MaxTextChars of its text).
bool SameMessage(const ReceivedChatLedger::Identity& a, const ReceivedChatLedger::Identity& b)
{
    return a.sender == b.sender && a.number == b.number && a.sentTime == b.sentTime
        && platform::LeftWhole(a.text, ChatPayload::MaxTextChars)
               == platform::LeftWhole(b.text, ChatPayload::MaxTextChars);
}

} // namespace

ChatMgr::ChatMgr(QWidget* parent)
    : QWidget(parent)
    , m_history(new ChatHistoryWindowControl(this))
{
    m_htmlParser.initFaceCodes();
    m_batchTimer.setSingleShot(true);
    m_batchTimer.setInterval(kDefaultBatchWaitMs);
    connect(&m_batchTimer, &QTimer::timeout, this, &ChatMgr::processOfflineBatch);
    m_lookupTimer.setSingleShot(true);
    m_lookupTimer.setInterval(kDefaultLookupWaitMs);
    connect(&m_lookupTimer, &QTimer::timeout, this, &ChatMgr::deliverStrandedOffline);
    m_leaveTimer.setInterval(100);
    connect(&m_leaveTimer, &QTimer::timeout, this, &ChatMgr::leaveWaiting);
    m_storeRetry.setInterval(StoreRetryMs);
    connect(&m_storeRetry, &QTimer::timeout, this, &ChatMgr::retryStore);
    if (QCoreApplication* app = QCoreApplication::instance())
        connect(app, &QCoreApplication::aboutToQuit, this, &ChatMgr::flushPendingStore);
    // Whoever asked the service about a peer, its answer names him here.
    connect(User()->PeerNotifier(), &KnownPeerNotifier::signal_PeerNamed, this, &ChatMgr::learnSender);
    m_clock = [] { return QDateTime::currentDateTime(); };
    m_alerter = [](QWidget* w, int ms) { QApplication::alert(w, ms); };
    // Strangers' notes of what was received give way before a friend's.
    ReceivedChatLedger::SetKeptLonger([](const LOGICGLOBALID& sender) {
        const CurrentUserInfo* user = User();
        return user && user->IsFriend(sender.nUnitID);
    });
}

ChatMgr::~ChatMgr()
{
    ReceivedChatLedger::SetKeptLonger({});
    flushPendingStore();
    // Timers are children; the windows have no parent.
    qDeleteAll(m_windows);
}

void ChatMgr::setOfflineWait(int batchMs, int lookupMs)
{
    m_batchTimer.setInterval(batchMs);
    m_lookupTimer.setInterval(lookupMs);
}

int ChatMgr::packedMessageCount()
{
    return g_packedMessages;
}

int ChatMgr::storedOfflineCount() const
{
    int n = 0;
    for (const OfflineConversation& c : m_offline)
        n += int(c.messages.size());
    return n;
}

// ------------------------------------------------------------ IHtmlParser

void ChatMgr::toHtml(const QFont& font, const QString& colour, QString& text)
{
    m_htmlParser.toHtml(font, colour, text);
}

void ChatMgr::imagesToFaceCodes(QString& html)
{
    m_htmlParser.imagesToFaceCodes(html);
}

void ChatMgr::faceCodesToImages(QString& text)
{
    m_htmlParser.faceCodesToImages(text);
}

// ------------------------------------------------------------ windows

int ChatMgr::nextChatId()
{
    const int own = User()->GetGlobalId()->nUnitID;
    for (;;) {
        const int id = int(uint32_t(own) * 1000u + uint32_t(g_chatIdCounter++));
        if (id != kPieceMarker && id != kPieceHeaderMarker)
            return id;
    }
}

ChatWindow* ChatMgr::createChatWindow(int chatId, const StructFriendInfo& contact)
{
    const StructFriendInfo self = OwnRecord();
    auto* w = new ChatWindow();
    connect(w, &ChatWindow::signal_SendMsg, this, &ChatMgr::slot_SendMsg);
    connect(w, &ChatWindow::signal_ViewChatRecords, this, &ChatMgr::slot_ViewChatRecords);
    connect(w, &ChatWindow::signal_InputNowTip, this, &ChatMgr::signal_ShowInputNowTip);
    connect(w, &ChatWindow::signal_FlashScreen, this, &ChatMgr::signal_FlashScreen);
    connect(w, &ChatWindow::signal_StartCall, this, &ChatMgr::signal_StartCall);
    connect(w, &ChatWindow::signal_ViewBindPhones, this, &ChatMgr::signal_ViewBindPhones);
    connect(w, &ChatWindow::signal_SendGetCertainParticipantInfoRequest, this,
            &ChatMgr::signal_SendGetCertainParticipantInfoRequest);
    connect(w, &ChatWindow::signal_CloseChatWindow, this, &ChatMgr::slot_DeleteChatWindow);
    connect(w, &ChatWindow::signal_CheckIsCertainUserContact, this, &ChatMgr::signal_CheckIsCertainUserContact);
    w->setChatId(chatId);
    w->setParticipants(contact, self);
    w->setContactState(User()->GetFriendStatus(contact.globalID));
    w->setCountryList(m_countries);
    w->setSoundPlayer(m_soundPlayer);
    m_windows.insert(contact.globalID.nUnitID, w);
    // Messages of a window closed before the contact's login id came.
    w->adoptHeldRecords(m_heldRecords.take(contact.globalID.nUnitID));
    // The recent contacts list rows by login id too.
    if (HasLoginId(contact))
        emit signal_AppendRecentContact(contact);
    if (++m_createdWindows > kTrimEveryWindows) {
        // Hands freed heap pages back to the system.
        malloc_trim(0);
        m_createdWindows = 0;
    }
    return w;
}

int ChatMgr::showChatWindow(const LOGICGLOBALID* id)
{
    if (!id)
        return -1;
    ChatWindow* w = m_windows.value(id->nUnitID);
    if (!w)
        return -1;
    if (m_windowToDelete == id->nUnitID)
        m_windowToDelete = 0;
    w->activate();
    return 0;
}

int ChatMgr::activateChatWindow(LOGICGLOBALID id)
{
    return showChatWindow(&id);
}

void ChatMgr::setCountryList(const ChatWindow::CountryTable& countries)
{
    m_countries = countries;
    for (ChatWindow* w : std::as_const(m_windows))
        w->setCountryList(m_countries);
}

void ChatMgr::slot_StartChat(StructFriendInfo info)
{
    if (ChatWindow* w = m_windows.value(info.globalID.nUnitID)) {
        if (m_windowToDelete == info.globalID.nUnitID)
            m_windowToDelete = 0;
        w->activate();
        emit signal_ViewMsgInitiatively(info.globalID);
        return;
    }
    // A record without a login id (a member of a call the service has not
    // named yet) is named as any peer is; until the service answers, the
    // window's records wait.
    if (!HasLoginId(info))
        info = vouchedSender(info.globalID);
    createChatWindow(nextChatId(), info)->activate();
}

void ChatMgr::slot_DeleteChatWindow(int unitId)
{
    m_windowToDelete = unitId;
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(DeleteChatWindowEvent)));
}

void ChatMgr::customEvent(QEvent* event)
{
    if (int(event->type()) != DeleteChatWindowEvent) {
        QWidget::customEvent(event);
        return;
    }
    // 0 when the window was reopened (or got a message) since it closed.
    const int unitId = m_windowToDelete;
    ChatWindow* w = unitId ? m_windows.value(unitId) : nullptr;
    if (!w || w->isVisible())
        return;
    m_windows.remove(unitId);
    if (m_flashWindow == w)
        m_flashWindow = nullptr;
    if (w->heldRecordCount() > 0)
        m_heldRecords[unitId] += w->takeHeldRecords();
    delete w;
}

void ChatMgr::slot_ViewChatRecords(StructFriendInfo& contact, StructFriendInfo& self)
{
    m_history->slot_ViewChatRecords(contact, self);
}

void ChatMgr::slot_DeleteChatHistoryManager()
{
    m_history->slot_DeleteChatHistoryManager();
}

void ChatMgr::slot_RefreshContactInfo(StructFriendInfo info)
{
    learnSender(info);
    if (ChatWindow* w = m_windows.value(info.globalID.nUnitID))
        w->updateContactInfo(info);
}

void ChatMgr::slot_OnModifiedMyInfo(int, int result)
{
    if (result != 0)
        return;
    const StructFriendInfo self = OwnRecord();
    for (ChatWindow* w : std::as_const(m_windows))
        w->updateOwnInfo(self);
}

void ChatMgr::slot_OnFriendStatusChanged(LOGICGLOBALID id, int presence)
{
    if (presence == OfflinePresence) {
        // A sender counts his message numbers from the start again when his
        // client starts again, so his old numbers must not hide his new
        // messages. Nothing of his can be resent to us after he went away:
        // signing out ends his pending messages.
        auto it = m_received.find(id.nUnitID);
        if (it != m_received.end()) {
            it->erase(std::remove_if(it->begin(), it->end(),
                                     [&id](const ReceivedMessage& r) { return r.sender == id; }),
                      it->end());
        }
    }
    if (ChatWindow* w = m_windows.value(id.nUnitID))
        w->setContactState(presence);
}

void ChatMgr::slot_OnCheckIsCertainUserContact(int flag, int result, LOGICGLOBALID id, int visibility, int verify,
                                               int exist)
{
    if (result != 0 || (flag != 300 && flag != 301))
        return;
    if (ChatWindow* w = m_windows.value(id.nUnitID))
        w->slot_OnCheckIsCertainUserContact(flag, result, id, visibility, verify, exist);
}

void ChatMgr::slot_SendGetCertainParticipantInfoRequest(LOGICGLOBALID) {}

void ChatMgr::slot_Logout()
{
    // What the account's next sign-in takes up (resumeAfterSignIn); a second
    // sign-out before it keeps what the first kept.
    if (m_resumableAccount != User()->GetAccount())
        m_resumable.clear();
    m_resumableAccount = User()->GetAccount();
    // Nothing of this account may go out or come in for the next one. The
    // user's messages whose arrival nobody answered yet, or whose save with
    // the server was not confirmed, stay in the account's store: its next
    // sign-in leaves them with the server. The store's writes under way end
    // first.
    flushPendingStore();
    m_msgMap.clear();
    m_carried.clear();
    m_storeAccount.clear();
    for (CustomTimer* t : std::as_const(m_resendTimers)) {
        t->StopTimer();
        t->deleteLater();
    }
    m_resendTimers.clear();
    // Those waiting for a turn stay in the store for the next sign-in.
    m_leaveQueue.clear();
    m_leaveTimer.stop();
    m_offline.clear();
    m_batchCount = 0;
    m_batchTotal = 0;
    m_offlineBatchOpen = false;
    m_offlineHeldSenders.clear();
    m_offlineBatchHeld = false;
    // What the last batch held stays: the next sign-in may get it again.
    m_maybeRepeated.clear();
    m_firstAnswerOfSignIn = true;
    m_batchTimer.stop();
    m_lookupTimer.stop();
    // The user's own messages whose records wait for the service's word on
    // their peer are kept for the account's next sign-in, which asks again;
    // the peer's whole id comes from his window or from the lookup asked. A
    // received one waits in no such way: it was not answered as arrived, so
    // its sender leaves it with the server, and the next sign-in gets it
    // from there.
    QHash<int, LOGICGLOBALID> ids;
    for (const LOGICGLOBALID& id : std::as_const(m_lateLookups))
        ids.insert(id.nUnitID, id);
    for (ChatWindow* w : std::as_const(m_windows)) {
        if (w->heldRecordCount() == 0)
            continue;
        ids.insert(w->contact().globalID.nUnitID, w->contact().globalID);
        m_heldRecords[w->contact().globalID.nUnitID] += w->takeHeldRecords();
    }
    for (auto it = m_heldRecords.cbegin(); it != m_heldRecords.cend(); ++it) {
        if (!ids.contains(it.key()))
            continue;
        Resumable own{ids.value(it.key()), {}};
        for (const ChatWindow::HeldRecord& r : it.value()) {
            if (r.sent)
                own.records.append(r);
        }
        if (!own.records.isEmpty())
            m_resumable.append(own);
    }
    m_lateLookups.clear();
    m_senderLookups.clear();
    m_heldRecords.clear();
    m_received.clear();
    m_receivedOrder.clear();
    m_flashWindow = nullptr;
    m_flashCount = 0;
    m_windowToDelete = 0;
    // The next sign-in is told again should its history fail too.
    ChatHistoryHealth::Forget();
    qDeleteAll(m_windows);
    m_windows.clear();
    m_history->slot_Logout();
}

void ChatMgr::resumeAfterSignIn()
{
    // The account's store: read now unless this sign-in wrote it already.
    const QString account = User()->GetAccount();
    if (m_storeAccount != account) {
        m_carried = m_storeWriter->read(account);
        m_storeAccount = account;
    }
    QList<PendingChatStore::Entry> stored = std::exchange(m_carried, {});
    // In the order they were sent, each with the number and time it was
    // first sent with. Only the account's own messages go, under its name.
    std::stable_sort(stored.begin(), stored.end(),
                     [](const PendingChatStore::Entry& a, const PendingChatStore::Entry& b) {
                         return a.place < b.place;
                     });
    const LOGICGLOBALID self = *User()->GetGlobalId();
    QList<int> numbers;
    for (const PendingChatStore::Entry& e : stored) {
        ChatPayload p;
        if (!p.parse(reinterpret_cast<const uint8_t*>(e.payload.constData()), DWORD(e.payload.size()))
            || p.sender != self) {
            qWarning() << "Waiting chat message of another sender dropped from the store of" << account;
            continue;
        }
        PendingMessage m;
        m.payload = e.payload;
        m.receiver = e.receiver;
        m.number = e.number;
        m.sentTime = e.sentTime;
        m.place = e.place;
        const int number = ChatPayload::messageNumber(m_clock(), g_packedMessages++);
        m_msgMap.insert(number, m);
        numbers.append(number);
    }
    writePendingStore();
    for (int number : std::as_const(numbers)) {
        if (m_msgMap.contains(number))
            saveOffline(number);
    }
    const QList<Resumable> waiting = std::exchange(m_resumable, {});
    if (account != std::exchange(m_resumableAccount, QString()))
        return;
    for (const Resumable& r : waiting) {
        m_heldRecords[r.peer.nUnitID] += r.records;
        const StructFriendInfo known = vouchedSender(r.peer);
        // Known already (a friend, or an answer kept): written at once.
        learnSender(known);
    }
}

// ------------------------------------------------------------ sending

int ChatMgr::packAndSend(LPCTSTR text, LOGICGLOBALID receiver, int chatId, CLogicGlobalIDArray participants)
{
    ChatPayload p;
    p.chatId = chatId;
    p.setSender(OwnRecord());
    p.participants = participants;
    p.text = platform::FromWide(text);
    const QDateTime now = m_clock();
    p.sentTime = now.toString(QLatin1String(ChatPayload::TimeFormat));
    QByteArray bytes;
    if (!p.pack(bytes))
        return -1;
    const int number = ChatPayload::messageNumber(now, g_packedMessages);
    // Kept, stored and timed before it leaves: an arrival answer may come
    // back while the signal is still being delivered, and the process may
    // end any time after.
    PendingMessage pending;
    pending.payload = bytes;
    pending.receiver = receiver;
    pending.number = number;
    pending.sentTime = p.sentTime;
    pending.place = g_packedMessages++;
    m_msgMap.insert(number, pending);
    writePendingStore();
    startResendTimer(number);
    emit signal_SendChatDataToCertainUser(number, reinterpret_cast<LPBYTE>(bytes.data()), DWORD(bytes.size()),
                                          receiver);
    return 0;
}

void ChatMgr::slot_SendMsg(LPCTSTR wireText, StructFriendInfo contact, int chatId)
{
    const CLogicGlobalIDArray participants = ChatPayload::participantsFor(contact.globalID);
    if (packAndSend(wireText, contact.globalID, chatId, participants) != 0) {
        // The window already shows the message: say it did not leave.
        if (ChatWindow* w = m_windows.value(contact.globalID.nUnitID))
            w->showSendFailed(platform::FromWide(wireText));
    }
}

void ChatMgr::startResendTimer(int number)
{
    auto* t = new CustomTimer(number, this);
    connect(t, &CustomTimer::signal_Timeout, this, &ChatMgr::slot_ReSendMsg);
    t->StartTimer(m_resendMs);
    m_resendTimers.insert(number, t);
}

void ChatMgr::stopResendTimer(int number)
{
    if (CustomTimer* t = m_resendTimers.take(number)) {
        t->StopTimer();
        t->deleteLater();
    }
}

void ChatMgr::showFailed(int number, const PendingMessage& message)
{
    Q_UNUSED(number);
    ChatPayload p;
    if (!p.parse(reinterpret_cast<const uint8_t*>(message.payload.constData()), DWORD(message.payload.size())))
        return;
    if (ChatWindow* w = m_windows.value(message.receiver.nUnitID)) {
        w->showSendFailed(p.text);
        return;
    }
    // Its window was closed, or the message is one of an earlier sign-in or
    // process: the user is told as of a message waiting.
    const StructFriendInfo receiver = vouchedSender(message.receiver);
    ChatWindow* w = createChatWindow(p.chatId, receiver);
    w->showSendFailed(p.text);
    emit signal_MsgReminder(receiver);
}

void ChatMgr::slot_ReSendMsg(QVariant value)
{
    const int number = value.toInt();
    qDebug() << "Resend msg, stop timer : " << number;
    stopResendTimer(number);
    auto it = m_msgMap.find(number);
    if (it == m_msgMap.end()) {
        qDebug() << "Resend msg, msg with diffFlag : " << number << " doesn't in the MsgMap";
        return;
    }
    if (it->resendCount < MaxResends) {
        qDebug() << "Re-send msg " << it->resendCount;
        ++it->resendCount;
        // A copy: a receiver of the signal may end this message's life.
        QByteArray bytes = it->payload;
        const LOGICGLOBALID receiver = it->receiver;
        startResendTimer(number);
        emit signal_SendChatDataToCertainUser(number, reinterpret_cast<LPBYTE>(bytes.data()), DWORD(bytes.size()),
                                              receiver);
        return;
    }
    // Never answered: left with the server with the number and time it was
    // first sent with, so a receiver that has it already drops the copy; it
    // stays in the store until the server says it keeps it, and is shown as
    // not delivered only if the server will not.
    saveOffline(number);
}

void ChatMgr::slot_OnRecvChatDataArriveResponse(int number, LOGICGLOBALID peer, LPTSTR)
{
    // Only the message's receiver answers for it: numbers repeat from one
    // run to the next, and any peer may send an answer with any number.
    const auto pending = m_msgMap.constFind(number);
    if (!m_resendTimers.contains(number) || pending == m_msgMap.cend()
        || pending->receiver.nUnitID != peer.nUnitID)
        return;
    stopResendTimer(number);
    m_msgMap.remove(number);
    writePendingStoreLater();
}

void ChatMgr::slot_SendDataIncludeChatDataFailed(int code, int number)
{
    qDebug() << "SendDataIncludeChatDataFailed";
    if (code != PeerUnreachableCode || !m_msgMap.contains(number) || !m_resendTimers.contains(number))
        return;
    stopResendTimer(number);
    qDebug() << QStringLiteral("Timer for %1 has stopped").arg(number);
    saveOffline(number);
}

void ChatMgr::writePendingStore()
{
    const QString account = User()->GetAccount();
    // What the store held before this sign-in took it up stays in it.
    if (m_storeAccount != account) {
        flushPendingStore();
        m_carried = m_storeWriter->read(account);
        m_storeAccount = account;
    }
    saveStore(false);
}

void ChatMgr::writePendingStoreLater()
{
    // The store may hold more than is pending for a while, never less: an
    // addition is written at once, after the writes under way.
    if (m_storeAccount != User()->GetAccount()) {
        writePendingStore();
        return;
    }
    saveStore(true);
}

void ChatMgr::flushPendingStore()
{
    m_storeWriter->wait();
}

void ChatMgr::saveStore(bool later)
{
    QList<PendingMessage> pending = m_msgMap.values();
    std::sort(pending.begin(), pending.end(),
              [](const PendingMessage& a, const PendingMessage& b) { return a.place < b.place; });
    QList<PendingChatStore::Entry> entries = m_carried;
    for (const PendingMessage& m : std::as_const(pending))
        entries.append({m.number, m.place, m.sentTime, m.receiver, m.payload});
    if (later) {
        m_storeWriter->writeLater(m_storeAccount, entries);
        return;
    }
    m_storeWriter->writeNow(m_storeAccount, entries);
    noteStoreState();
}

void ChatMgr::noteStoreState()
{
    if (m_storeWriter->owed()) {
        m_storeNotice.failed([this] { return storeNoticeText(m_storeWriter->owedError()); });
        if (!m_storeRetry.isActive())
            m_storeRetry.start();
        return;
    }
    m_storeRetry.stop();
    m_storeNotice.written(tr("The messages not delivered yet are saved on this computer again."));
}

void ChatMgr::retryStore()
{
    m_storeWriter->retry();
    noteStoreState();
}

QString ChatMgr::storeNoticeText(int error) const
{
    QString reason;
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        reason = tr("the disk that holds them is full");
        break;
    case EROFS:
        reason = tr("the disk that holds them can only be read");
        break;
    case EACCES:
    case EPERM:
        reason = tr("their file cannot be written");
        break;
    default:
        reason = tr("the disk reported an error (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
        break;
    }
    return tr("The messages not delivered yet cannot be saved on this computer: %1. They are still being sent, "
              "but would be lost if the program stopped now. They are saved as soon as this is put right.")
        .arg(reason);
}

void ChatMgr::setLeavePace(int burst, int perSecond)
{
    m_leaveTurns.Set(std::max(1, perSecond), std::max(1, burst));
}

bool ChatMgr::takeLeaveTurn()
{
    return m_leaveTurns.Take(QDateTime::currentMSecsSinceEpoch());
}

void ChatMgr::saveOffline(int number)
{
    PendingMessage& m = m_msgMap[number];
    if (m.leaveOrder == 0)
        m.leaveOrder = ++m_leaveCount;
    // In turn: none goes before those already waiting.
    if (m_leaveQueue.isEmpty() && takeLeaveTurn()) {
        sendOffline(number, m);
        return;
    }
    queueLeave(number);
}

void ChatMgr::queueLeave(int number)
{
    if (!m_leaveQueue.contains(number)) {
        const int order = m_msgMap.value(number).leaveOrder;
        const auto later = std::find_if(m_leaveQueue.begin(), m_leaveQueue.end(),
                                        [this, order](int n) { return m_msgMap.value(n).leaveOrder > order; });
        m_leaveQueue.insert(later, number);
    }
    if (!m_leaveTimer.isActive())
        m_leaveTimer.start();
}

void ChatMgr::leaveWaiting()
{
    while (!m_leaveQueue.isEmpty()) {
        const int number = m_leaveQueue.first();
        // Answered meanwhile, or sent again live: no longer for the server.
        if (!m_msgMap.contains(number) || m_resendTimers.contains(number)) {
            m_leaveQueue.removeFirst();
            continue;
        }
        // A refused one waits for its retry; those after it wait behind it.
        if (m_msgMap.value(number).leaveAfterMs > QDateTime::currentMSecsSinceEpoch() || !takeLeaveTurn())
            return;
        m_leaveQueue.removeFirst();
        sendOffline(number, m_msgMap.value(number));
    }
    m_leaveTimer.stop();
}

void ChatMgr::sendOffline(int number, const PendingMessage& pending)
{
    ChatPayload p;
    if (!p.parse(reinterpret_cast<const uint8_t*>(pending.payload.constData()), DWORD(pending.payload.size()))) {
        const PendingMessage lost = m_msgMap.take(number);
        writePendingStore();
        showFailed(number, lost);
        return;
    }
    ++m_msgMap[number].leaveTries;
    // The time and number it was first sent with: a receiver that has it
    // already knows it by them. The time text stays the time alone.
    const std::u16string timeText = pending.sentTime.toStdU16String();
    const std::u16string text = p.text.toStdU16String();
    emit signal_SaveOfflineMsg(number, p.chatId, ChatPayload::offlineReceivers(p.participants, pending.number),
                               timeText.c_str(), p.sender, pending.receiver, text.c_str());
}

void ChatMgr::slot_OnSaveOfflineMsg(int number, int result)
{
    if (!m_msgMap.contains(number) || m_resendTimers.contains(number) || m_leaveQueue.contains(number))
        return;
    PendingMessage& refused = m_msgMap[number];
    if (result != 0 && refused.leaveTries < MaxLeaveTries) {
        // Kept, and in the store, for a later turn. The server's allowance
        // is spent, as far as the pace can tell: it starts again from
        // empty.
        const qint64 now = QDateTime::currentMSecsSinceEpoch();
        m_leaveTurns.Empty(now);
        refused.leaveAfterMs = now + (qint64(m_leaveRetryMs) << (refused.leaveTries - 1));
        queueLeave(number);
        return;
    }
    const PendingMessage pending = m_msgMap.take(number);
    writePendingStore();
    // A message the server would not keep never reached anyone.
    if (result != 0)
        showFailed(number, pending);
}

// ------------------------------------------------------------ receiving

bool ChatMgr::rejectsStranger(int unitId) const
{
    return !User()->IsFriend(unitId) && (User()->GetPrivacy() / 10) % 10 != 0;
}

bool ChatMgr::isRepeat(const LOGICGLOBALID& sender, int number, size_t content, const QString& sentTime) const
{
    // Two senders count their numbers down from the same second: only the
    // pair names one message. A sender whose client started again (a
    // stranger's tells no sign-out) counts from the start again: a resend
    // carries the same text.
    for (const ReceivedMessage& r : m_received.value(sender.nUnitID)) {
        if (r.number == number && r.sender == sender && r.content == content && r.sentTime == sentTime)
            return true;
    }
    return false;
}

void ChatMgr::rememberReceived(const LOGICGLOBALID& sender, int number, size_t content, const QString& sentTime)
{
    // Each sender's own: another's flood does not push them out.
    const int unitId = sender.nUnitID;
    m_receivedOrder.removeOne(unitId);
    m_receivedOrder.append(unitId);
    if (m_receivedOrder.size() > MaxRememberedSenders)
        m_received.remove(m_receivedOrder.takeFirst());
    QVector<ReceivedMessage>& numbers = m_received[unitId];
    if (numbers.size() >= MaxReceivedNumbers)
        numbers.remove(0, MaxReceivedNumbers / 2);
    numbers.append({sender, number, content, sentTime});
}

void ChatMgr::slot_RecvChatData(int number, LPBYTE data, DWORD size, StructFriendInfo claimed, int chatId,
                                CLogicGlobalIDArray participants)
{
    const LOGICGLOBALID id = claimed.globalID;
    const QString text = ChatPayload::decodeText(data, size);
    const size_t content = qHash(text);
    const ReceivedChatLedger::Identity identity{id, number, ChatPayload::decodeSentTime(data, size), text};
    // Refused by the user's own rule: answered, or the sender would leave it
    // with the server for the next sign-in.
    if (rejectsStranger(id.nUnitID)) {
        if (!isRepeat(id, number, content, identity.sentTime))
            rememberReceived(id, number, content, identity.sentTime);
        emit signal_RecvChatDataKept(number, id, true);
        return;
    }
    // Recorded already, in this sign-in or an earlier one: its sender
    // missed the answer.
    if (alreadyHas(identity)) {
        if (!isRepeat(id, number, content, identity.sentTime))
            rememberReceived(id, number, content, identity.sentTime);
        emit signal_RecvChatDataKept(number, id, true);
        return;
    }
    const StructFriendInfo sender = vouchedSender(id);
    // A repeat was shown the first time: its sender missed the answer. It is
    // answered as arrived once its record is written: while the record
    // waits for the service's word on its sender (vouchedSender), the
    // sender keeps it, to leave it with the server should this sign-in end
    // first.
    if (isRepeat(id, number, content, identity.sentTime) || awaitsRecord(identity)) {
        emit signal_RecvChatDataKept(number, id, HasLoginId(sender));
        return;
    }
    // Shown once, whether or not its record could be written (the user is
    // told when it could not; a copy from the server is known all the same,
    // ReceivedChatLedger): it is answered as arrived. One whose record waits
    // for its sender's login id is answered once the record is written.
    const ChatWindow::Recorded recorded = deliverMessage(text, sender, chatId, participants, QString(), -1, identity);
    rememberReceived(id, number, content, identity.sentTime);
    emit signal_RecvChatDataKept(number, id, recorded != ChatWindow::Recorded::Held);
    if (HasLoginId(sender))
        emit signal_AppendRecentContact(sender);
}

void ChatMgr::recordStranger(const StructFriendInfo& s)
{
    // A row without a login id could never be matched or corrected later.
    if (!HasLoginId(s))
        return;
    QSqlQuery count;
    count.prepare(QStringLiteral("select count(id) from stranger where stranger_globalid_unittype=? and "
                                 "stranger_globalid_clusterid=? and stranger_globalid_unitid=?"));
    count.addBindValue(s.globalID.nUnitType);
    count.addBindValue(s.globalID.nClusterId);
    count.addBindValue(s.globalID.nUnitID);
    if (!count.exec() || !count.next() || count.value(0).toInt() != 0)
        return;
    QSqlQuery insert;
    insert.prepare(QStringLiteral(
        "insert into stranger (stranger_status, stranger_pictureindex, stranger_loginid, stranger_nickname, "
        "stranger_country, stranger_province,\t\t\t\t\t\t  stranger_city, stranger_email,stranger_phone, "
        "stranger_cellphone, stranger_homepage, stranger_content, stranger_age,\t\t\t\t\t\t  stranger_gender, "
        "stranger_globalid_unittype, stranger_globalid_clusterid, stranger_globalid_unitid) "
        "values(?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"));
    insert.addBindValue(1);
    insert.addBindValue(s.nPictureIndex);
    insert.addBindValue(platform::FromWide(s.szLoginID, LOGIN_ID_LEN));
    insert.addBindValue(platform::FromWide(s.szNickName, NICKNAME_LEN));
    insert.addBindValue(platform::FromWide(s.szCountry, AREA_LEN));
    insert.addBindValue(platform::FromWide(s.szProvince, AREA_LEN));
    insert.addBindValue(platform::FromWide(s.szCity, AREA_LEN));
    insert.addBindValue(platform::FromWide(s.szEmail, LONG_FIELD_LEN));
    insert.addBindValue(platform::FromWide(s.szPhone, LONG_FIELD_LEN));
    insert.addBindValue(platform::FromWide(s.szCellphone, LONG_FIELD_LEN));
    insert.addBindValue(platform::FromWide(s.szHomepage, LONG_FIELD_LEN));
    insert.addBindValue(platform::FromWide(s.szIntro, INTRO_LEN));
    insert.addBindValue(s.nAge);
    insert.addBindValue(s.nGender);
    insert.addBindValue(s.globalID.nUnitType);
    insert.addBindValue(s.globalID.nClusterId);
    insert.addBindValue(s.globalID.nUnitID);
    insert.exec();
}

void ChatMgr::playAlertSound()
{
    if (m_soundPlayer)
        m_soundPlayer(QString::fromLatin1(kAlertSound));
}

void ChatMgr::alert(QWidget* window, int ms)
{
    if (m_alerter)
        m_alerter(window, ms);
}

bool ChatMgr::alreadyHas(const ReceivedChatLedger::Identity& identity) const
{
    if (!identity.isKnowable())
        return false;
    for (const OfflineConversation& c : m_offline) {
        for (const StoredOfflineMessage& m : c.messages) {
            if (m.identity == identity)
                return true;
        }
    }
    return ReceivedChatLedger::Has(identity);
}

bool ChatMgr::awaitsRecord(const ReceivedChatLedger::Identity& identity) const
{
    if (!identity.isKnowable())
        return false;
    const auto holds = [&identity](const QList<ChatWindow::HeldRecord>& records) {
        return std::any_of(records.cbegin(), records.cend(), [&identity](const ChatWindow::HeldRecord& r) {
            return !r.sent && SameMessage(r.received, identity);
        });
    };
    for (const ChatWindow* w : m_windows) {
        if (holds(w->heldRecords()))
            return true;
    }
    for (const QList<ChatWindow::HeldRecord>& records : m_heldRecords) {
        if (holds(records))
            return true;
    }
    return false;
}

ChatWindow::Recorded ChatMgr::deliverMessage(const QString& text, const StructFriendInfo& sender, int chatId,
                                             const CLogicGlobalIDArray& participants, const QString& sentTime,
                                             int offlinePlace, const ReceivedChatLedger::Identity& identity)
{
    Q_UNUSED(participants);
    const int unitId = sender.globalID.nUnitID;
    learnSender(sender);
    if (!User()->IsFriend(unitId))
        recordStranger(sender);
    ChatWindow* w = m_windows.value(unitId);
    if (!w) {
        w = createChatWindow(chatId, sender);
        const ChatWindow::Recorded recorded = w->showReceivedMessage(text, sentTime, offlinePlace, identity);
        emit signal_MsgReminder(sender);
        return recorded;
    }
    // A message for a window whose deletion is still posted keeps it.
    if (m_windowToDelete == unitId)
        m_windowToDelete = 0;
    w->setContactState(User()->GetFriendStatus(sender.globalID));
    const ChatWindow::Recorded recorded = w->showReceivedMessage(text, sentTime, offlinePlace, identity);
    w->setCountryList(m_countries);
    if (w->isHidden()) {
        playAlertSound();
        emit signal_MsgReminder(sender);
    } else if (!w->isActiveWindow()) {
        playAlertSound();
        alert(w, kAlertMs);
    } else if (w->isMinimized()) {
        playAlertSound();
        alert(w, kFlashMs);
        m_flashWindow = w;
        QTimer::singleShot(kFlashMs, this, &ChatMgr::slot_FlashWindow);
    }
    return recorded;
}

void ChatMgr::slot_FlashWindow()
{
    ChatWindow* w = m_flashWindow;
    if (w && w->isActiveWindow() && w->isMinimized() && ++m_flashCount < kMaxFlashes) {
        alert(w, kFlashMs);
        QTimer::singleShot(kFlashMs, this, &ChatMgr::slot_FlashWindow);
        return;
    }
    m_flashCount = 0;
    m_flashWindow = nullptr;
}

void ChatMgr::slot_FlashCertainChatWindow(StructFriendInfo claimed, int chatId)
{
    const int unitId = claimed.globalID.nUnitID;
    if (rejectsStranger(unitId))
        return;
    const StructFriendInfo sender = vouchedSender(claimed.globalID);
    ChatWindow* w = m_windows.value(unitId);
    if (!w) {
        w = createChatWindow(chatId, sender);
        w->showFlashReceived();
        emit signal_MsgReminder(sender);
        return;
    }
    if (m_windowToDelete == unitId)
        m_windowToDelete = 0;
    learnSender(sender);
    w->setContactState(User()->GetFriendStatus(sender.globalID));
    w->showFlashReceived();
    w->setCountryList(m_countries);
    if (w->isHidden()) {
        playAlertSound();
        emit signal_MsgReminder(sender);
    }
    if (w->isActiveWindow() && w->isMinimized()) {
        qDebug() << "##### p->isActiveWindow() && p->isMinimized() #####";
        playAlertSound();
        alert(w, kAlertMs);
    } else if (!w->isActiveWindow()) {
        qDebug() << "##### !p->isActiveWindow() #####";
        playAlertSound();
        alert(w, kAlertMs);
    }
}

void ChatMgr::slot_RecvInputNowTip(LOGICGLOBALID peer)
{
    if (rejectsStranger(peer.nUnitID))
        return;
    if (ChatWindow* w = m_windows.value(peer.nUnitID))
        w->showInputNowTip();
}

// ------------------------------------------------------------ offline messages

int ChatMgr::nextLookupToken()
{
    return kLookupTokenBase + (g_lookupCounter++ % kLookupTokenSpan);
}

StructFriendInfo ChatMgr::vouchedSender(const LOGICGLOBALID& id)
{
    // A peer's message or shake names its sender as the current user's
    // record knows him (CurrentUserInfo::FindKnownPeer: the friend list or
    // the service's answer about the id, learnSender), or as the window the
    // user opened on him has him (opened from such a record, a search answer
    // or the history). Until the service answers, a peer is known by his id
    // alone and his window's records wait for it.
    StructFriendInfo known;
    const auto find = [this, &id, &known]() {
        if (User()->FindKnownPeer(id, &known))
            return true;
        const ChatWindow* w = m_windows.value(id.nUnitID);
        if (!w || w->contact().globalID != id || !HasLoginId(w->contact()))
            return false;
        known = w->contact();
        return true;
    };
    if (find())
        return known;
    // Asked as often as CurrentUserInfo::FindOrAskPeer lets anyone ask, each
    // time under the peer's one flag, so an answer to an earlier ask counts.
    User()->FindOrAskPeer(id, &known, [this, id] {
        int& token = m_senderLookups[id.nUnitID];
        if (token == 0)
            token = nextLookupToken();
        m_lateLookups.insert(token, id);
        emit signal_GetCertainUserInfoByGlobalID(token, id);
    });
    return known;
}

void ChatMgr::beginOfflineAnswer()
{
    // Later in a sign-in, asking for this batch confirmed the one before,
    // held or not.
    m_offlineBatchHeld = false;
    m_offlineHeldSenders.clear();
    m_answerAccount = User()->GetAccount();
    if (m_firstAnswerOfSignIn)
        m_maybeRepeated = OfflineLedger::Load(m_answerAccount);
    else
        m_maybeRepeated.clear();
    m_firstAnswerOfSignIn = false;
    m_answerPlace = 0;
}

void ChatMgr::slot_RecvOfflineMsg(int, int result, int chatId, CLogicGlobalIDArray participants, LPCTSTR time,
                                  LOGICGLOBALID sender, LOGICGLOBALID, LPCTSTR text, int total)
{
    if (result != 0)
        return;
    // Any answer, an empty one too, starts a batch.
    if (m_batchCount == 0)
        beginOfflineAnswer();
    if (total <= 0) {
        // The server holds nothing: no earlier batch can come again.
        OfflineLedger::Forget(0);
        return;
    }
    OfflineLedger::Message answered;
    answered.chatId = chatId;
    answered.sender = sender;
    answered.receivers = participants;
    answered.time = platform::FromWide(time);
    answered.text = platform::FromWide(text);
    // The server answers a batch again in the same order: a repeat is one
    // that starts with the earlier batch's messages, place by place.
    const int place = m_answerPlace++;
    bool repeat = false;
    if (place < m_maybeRepeated.size() && m_maybeRepeated[place].message == answered) {
        repeat = m_maybeRepeated[place].stored;
    } else {
        m_maybeRepeated.clear();
        OfflineLedger::Record(m_answerAccount, place, answered);
    }
    m_offlineBatchOpen = true;
    if (m_batchCount == 0) {
        m_batchTotal = total;
        // Places past this batch are no part of it.
        OfflineLedger::Forget(total);
    }
    ++m_batchCount;
    // A copy of a message recorded already (its sender's sign-in ended
    // before the answer came, so he left it with the server too), or of one
    // held in this batch, is dropped.
    ReceivedChatLedger::Identity identity;
    if (ChatPayload::readOfflineCopy(answered.time, participants, &identity.sentTime, &identity.number)) {
        identity.sender = sender;
        identity.text = answered.text;
    } else {
        identity = {};
    }
    if (!repeat && alreadyHas(identity))
        repeat = true;
    // Shown already, its record waiting for its sender's login id: not shown
    // again, and the batch is not confirmed, so the server gives the copy
    // again at the next sign-in, when the record is written (and the copy
    // known) or was let go with the sign-in.
    if (!repeat && awaitsRecord(identity)) {
        repeat = true;
        m_offlineHeldSenders.insert(sender.nUnitID);
    }
    if (!repeat)
        holdOffline(chatId, sender, answered, place, identity);
    if (m_batchCount >= m_batchTotal) {
        processOfflineBatch();
        return;
    }
    // A call the layers below dropped must not hold the rest back forever.
    m_batchTimer.start();
}

void ChatMgr::holdOffline(int chatId, const LOGICGLOBALID& sender, const OfflineLedger::Message& answered,
                          int place, const ReceivedChatLedger::Identity& identity)
{
    StoredOfflineMessage m;
    m.participants = answered.receivers;
    // Shown at the time it was sent, without its number.
    m.time = identity.isKnowable() ? identity.sentTime : answered.time;
    m.text = answered.text;
    m.answerIndex = place;
    m.identity = identity;
    // One conversation per chat id and sender: a chat id is the peer's
    // choice, so it never makes one sender's message another's.
    int index = -1;
    for (int i = 0; i < m_offline.size(); ++i) {
        if (m_offline[i].chatId == chatId && m_offline[i].sender == sender && m_offline[i].lookupToken == 0) {
            index = i;
            break;
        }
    }
    if (index < 0) {
        OfflineConversation c;
        c.chatId = chatId;
        c.sender = sender;
        m_offline.append(c);
        index = int(m_offline.size()) - 1;
    }
    m_offline[index].messages.append(m);
}

void ChatMgr::processOfflineBatch()
{
    m_batchTimer.stop();
    m_batchCount = 0;
    m_batchTotal = 0;
    bool asked = false;
    for (int i = 0; i < m_offline.size();) {
        OfflineConversation& c = m_offline[i];
        if (c.lookupToken != 0) {
            ++i;
            continue;
        }
        if (User()->IsFriend(c.sender.nUnitID)) {
            const StructFriendInfo friendRecord = User()->GetFriendInfo(c.sender.nUnitID);
            deliverOffline(i, friendRecord);
            continue;
        }
        c.lookupToken = nextLookupToken();
        c.asks = 1;
        asked = true;
        emit signal_GetCertainUserInfoByGlobalID(c.lookupToken, c.sender);
        ++i;
    }
    if (asked)
        m_lookupTimer.start();
    reportOfflineBatch();
}

void ChatMgr::reportOfflineBatch()
{
    if (!m_offlineBatchOpen || m_batchCount != 0 || !m_offline.isEmpty())
        return;
    m_offlineBatchOpen = false;
    m_offlineBatchHeld = heldSendersWait();
    if (!m_offlineBatchHeld)
        m_offlineHeldSenders.clear();
    emit signal_OfflineMsgKept(!m_offlineBatchHeld);
}

bool ChatMgr::heldSendersWait() const
{
    const auto waits = [](const QList<ChatWindow::HeldRecord>& records) {
        return std::any_of(records.cbegin(), records.cend(), [](const ChatWindow::HeldRecord& r) { return !r.sent; });
    };
    return std::any_of(m_offlineHeldSenders.cbegin(), m_offlineHeldSenders.cend(), [&](int unitId) {
        const ChatWindow* w = m_windows.value(unitId);
        return (w && waits(w->heldRecords())) || waits(m_heldRecords.value(unitId));
    });
}

void ChatMgr::reportHeldBatchKept()
{
    if (!m_offlineBatchHeld || heldSendersWait())
        return;
    // Its records are written: the next request may confirm it.
    m_offlineBatchHeld = false;
    m_offlineHeldSenders.clear();
    emit signal_OfflineMsgKept(true);
}

void ChatMgr::deliverOffline(int index, const StructFriendInfo& sender)
{
    const OfflineConversation c = m_offline.takeAt(index);
    // A message shown whose record could not be written is not given again:
    // the user was told, and the server's next answer would only show it
    // again (and hold back the batches after it).
    for (const StoredOfflineMessage& m : c.messages) {
        if (deliverMessage(m.text, sender, c.chatId, m.participants, m.time, m.answerIndex, m.identity)
            == ChatWindow::Recorded::Held)
            m_offlineHeldSenders.insert(sender.globalID.nUnitID);
    }
}

void ChatMgr::slot_RecvGetUserInfoResponseByGlobalID(int flag, int result, StructFriendInfo info)
{
    if (result != 0)
        return;
    if (flag == ParticipantInfoFlag) {
        emit signal_OnGetCertainUserInfoByGlobalID_Contact(0, result, info);
        return;
    }
    for (int i = 0; i < m_offline.size(); ++i) {
        if (m_offline[i].lookupToken != flag)
            continue;
        // Only the record asked for, with the login id the history files
        // the messages under; anything else is no answer and is asked again.
        if (info.globalID == m_offline[i].sender && HasLoginId(info)) {
            User()->RememberPeer(info);
            deliverOffline(i, info);
            reportOfflineBatch();
        }
        return;
    }
    // An answer after the messages were shown under the sender's id alone.
    const auto late = m_lateLookups.constFind(flag);
    if (late != m_lateLookups.cend() && *late == info.globalID && HasLoginId(info)) {
        m_lateLookups.erase(late);
        m_senderLookups.remove(info.globalID.nUnitID);
        User()->RememberPeer(info);
        learnSender(info);
    }
}

void ChatMgr::learnSender(const StructFriendInfo& record)
{
    if (!HasLoginId(record))
        return;
    const int unitId = record.globalID.nUnitID;
    ChatWindow* w = m_windows.value(unitId);
    const bool windowWaits = w && !HasLoginId(w->contact());
    if (!windowWaits && !m_heldRecords.contains(unitId))
        return;
    if (!User()->IsFriend(unitId))
        recordStranger(record);
    if (windowWaits)
        w->updateContactInfo(record);
    const QList<ChatWindow::HeldRecord> held = m_heldRecords.take(unitId);
    const StructFriendInfo self = OwnRecord();
    for (const ChatWindow::HeldRecord& r : held)
        ChatWindow::SaveRecord(r, record, self);
    emit signal_AppendRecentContact(record);
    reportHeldBatchKept();
}

void ChatMgr::deliverStrandedOffline()
{
    bool asked = false;
    for (int i = 0; i < m_offline.size();) {
        OfflineConversation& c = m_offline[i];
        if (c.lookupToken == 0) {
            ++i;
            continue;
        }
        if (c.asks < kMaxLookups) {
            // Same flag: an answer to an earlier ask still counts.
            ++c.asks;
            asked = true;
            emit signal_GetCertainUserInfoByGlobalID(c.lookupToken, c.sender);
            ++i;
            continue;
        }
        // The record never came: the messages show under the sender's id,
        // and their window records them once his login id is known.
        m_lateLookups.insert(c.lookupToken, c.sender);
        deliverOffline(i, CurrentUserInfo::BareRecord(c.sender));
    }
    if (asked)
        m_lookupTimer.start();
    reportOfflineBatch();
}
