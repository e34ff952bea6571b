// The chat manager: owns the chat windows and the chat traffic of the
// communication manager. It packs and sends messages, resends each one every
// second until the peer confirms it, hands a message the logic layer could
// not deliver to the server as an offline message, drops repeated incoming
// messages, records strangers, gathers offline messages and routes every
// incoming message, typing notice, screen shake and presence change to the
// contact's window. It tells the communication manager whether each incoming
// message, and each batch of offline messages, was kept: only a kept one may
// be confirmed to its sender or to the server.
//
// The server confirms a batch of offline messages only when the next one is
// asked for, so a batch kept just before the server, the connection or the
// client itself went down comes again at the next sign-in. What the last
// batch held and which of it was kept is in the account's database
// (OfflineLedger), so the first batch of the next sign-in that starts with
// the same messages has those kept ones dropped, in this process or the
// next: each is recorded once. Everything runs on the GUI thread.
//
// The user's own messages that wait for an answer, for the server's word
// that it keeps them, or for the next sign-in are in the account's own
// store (PendingChatStore), written before each leaves (an addition is on
// disk before the message goes) and whenever the set changes otherwise; the
// write after an arrival answer goes on in the background (written before
// sign-out, quit and destruction end; lost in a crash it only makes the
// message go again, a copy its receiver knows). The same account's next
// sign-in, in this process or the next,
// leaves them with the server with the number and time they were first sent
// with. A message of another that this account recorded is known
// (ReceivedChatLedger): a copy of it, live or from the server, is dropped;
// so is a copy of one shown whose record waits for its sender's login id,
// and the offline batch that brought such a copy is not confirmed.
#pragma once

#include "client/chat/chatwindow.h"
#include "client/chat/htmlparser.h"
#include "client/chat/ihtmlparser.h"
#include "client/chat/offlineledger.h"
#include "client/chat/pendingchatstore.h"
#include "client/chat/receivedchatledger.h"
#include "client/shell/widgets/storenotice.h"
#include "interfaces/logicrecords.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QTimer>

#include "platform/tokenbucket.h"
#include <QVariant>
#include <QVector>
#include <QWidget>

#include <functional>
#include <memory>

class ChatHistoryWindowControl;
class CustomTimer;

class ChatMgr : public QWidget, public IHtmlParser
{
    Q_OBJECT
public:
    // Posted to itself to delete a closed chat window.
    static constexpr int DeleteChatWindowEvent = 2011;
    static constexpr int ResendIntervalMs = 1000;
    static constexpr int MaxResends = 8;
    static constexpr int MaxReceivedNumbers = 100;
    // Senders whose numbers are known; past it the one heard from least
    // lately is forgotten.
    static constexpr int MaxRememberedSenders = 1000;
    // The logic layer's code for a message its peer could not be reached for.
    static constexpr int PeerUnreachableCode = -20;
    // A friend's presence when he is signed out (or hidden).
    static constexpr int OfflinePresence = 1;
    // Request flag of a chat window's participant record.
    static constexpr int ParticipantInfoFlag = 300;

    using SoundPlayer = std::function<void(const QString&)>;
    // Draws the user's attention to a window for a number of milliseconds.
    using Alerter = std::function<void(QWidget*, int)>;
    using Clock = std::function<QDateTime()>;

    explicit ChatMgr(QWidget* parent = nullptr);
    ~ChatMgr() override;

    // -1 when no chat window of that user is open; else brings it to the
    // front and answers 0.
    int activateChatWindow(LOGICGLOBALID id);
    int showChatWindow(const LOGICGLOBALID* id);
    // 0 when handed on; -1 when the payload would pass 900 bytes (nothing is
    // sent or kept then).
    int packAndSend(LPCTSTR text, LOGICGLOBALID receiver, int chatId, CLogicGlobalIDArray participants);
    ChatWindow* createChatWindow(int chatId, const StructFriendInfo& contact);
    void setCountryList(const ChatWindow::CountryTable& countries);

    void toHtml(const QFont& font, const QString& colour, QString& text) override;
    void imagesToFaceCodes(QString& html) override;
    void faceCodesToImages(QString& text) override;

    // Hooks for the platform around the manager (and for tests).
    void setSoundPlayer(SoundPlayer player) { m_soundPlayer = std::move(player); }
    void setAlerter(Alerter alerter) { m_alerter = std::move(alerter); }
    void setClock(Clock clock) { m_clock = std::move(clock); }
    void setResendInterval(int ms) { m_resendMs = ms; }
    // Messages left with the server go out at most LeaveBurst at once, then
    // LeavePerSecond a second, as the server takes them from one account by
    // default: what is past that waits its turn here instead of being
    // refused there (a sign-in that carries many waiting messages).
    static constexpr int LeaveBurst = 30;
    static constexpr int LeavePerSecond = 2;
    void setLeavePace(int burst, int perSecond);
    // A message the server would not keep is tried again, in its turn, at
    // most MaxLeaveTries times in all, the first retry LeaveRetryMs after
    // the refusal and each later one twice as long after its own: the
    // server's allowance lasts across sign-ins and processes, so a pace
    // that starts full may still find it spent, and its answer does not
    // tell that from a receiver it cannot keep messages for. Only a
    // message refused every time is shown as not sent.
    static constexpr int MaxLeaveTries = 4;
    static constexpr int LeaveRetryMs = 1000;
    void setLeaveRetry(int ms) { m_leaveRetryMs = ms; }
    int leavesWaiting() const { return int(m_leaveQueue.size()); }
    // How long an unfinished offline batch, or a sender lookup for offline
    // messages, is waited for before the messages are shown all the same.
    void setOfflineWait(int batchMs, int lookupMs);

    ChatWindow* chatWindow(int unitId) const { return m_windows.value(unitId); }
    QList<int> chatWindowIds() const { return m_windows.keys(); }
    int pendingCount() const { return int(m_msgMap.size()); }
    int resendTimerCount() const { return int(m_resendTimers.size()); }
    // Waits for the store's writes under way (also done at sign-out, quit
    // and destruction).
    void flushPendingStore();
    // A store the disk refused is written again every so often until it
    // takes it (and at its next change); the user is told once.
    static constexpr int StoreRetryMs = 2000;
    void setStoreRetryInterval(int ms) { m_storeRetry.setInterval(ms); }
    StoreNotice& storeNotice() { return m_storeNotice; }
    int storedOfflineCount() const;
    ChatHistoryWindowControl* historyControl() const { return m_history; }
    // Messages packed since the program started (all managers together).
    static int packedMessageCount();

signals:
    void signal_OnGetCertainUserInfoByGlobalID_Contact(int, int, StructFriendInfo&);
    void signal_MsgReminder(StructFriendInfo);
    void signal_ViewMsgInitiatively(LOGICGLOBALID);
    void signal_SendChatDataToCertainUser(int, LPBYTE, DWORD, LOGICGLOBALID);
    void signal_SaveOfflineMsg(int, int, CLogicGlobalIDArray, LPCTSTR, LOGICGLOBALID, LOGICGLOBALID, LPCTSTR);
    void signal_GetCertainUserInfoByGlobalID(int, LOGICGLOBALID);
    void signal_ShowInputNowTip(LOGICGLOBALID);
    void signal_SendGetCertainParticipantInfoRequest(int, LOGICGLOBALID);
    void signal_FlashScreen(LOGICGLOBALID, int);
    void signal_CheckIsCertainUserContact(int, LOGICGLOBALID);
    void signal_AppendRecentContact(StructFriendInfo);
    void signal_StartCall(CFriendInfoArray);
    void signal_ViewBindPhones(StructFriendInfo);
    // Emitted while an incoming message is handed over: kept (shown now or
    // before, whether or not its record could be written, or refused by the
    // user's own rule) or not (its record waits for its sender's login id).
    void signal_RecvChatDataKept(int, LOGICGLOBALID, bool);
    // A batch of offline messages is shown (true: saved, or told that the
    // history cannot be written), or some record of it waits for its
    // sender's login id (false; true follows once those records are
    // written, unless the next batch came first).
    void signal_OfflineMsgKept(bool);

public slots:
    void slot_StartChat(StructFriendInfo info);
    void slot_SendMsg(LPCTSTR wireText, StructFriendInfo contact, int chatId);
    void slot_SendGetCertainParticipantInfoRequest(LOGICGLOBALID id);
    void slot_ViewChatRecords(StructFriendInfo& contact, StructFriendInfo& self);
    void slot_RecvChatData(int number, LPBYTE data, DWORD size, StructFriendInfo claimed, int chatId,
                           CLogicGlobalIDArray participants);
    void slot_RecvOfflineMsg(int flag, int result, int chatId, CLogicGlobalIDArray participants, LPCTSTR time,
                             LOGICGLOBALID sender, LOGICGLOBALID own, LPCTSTR text, int total);
    void slot_RecvGetUserInfoResponseByGlobalID(int flag, int result, StructFriendInfo info);
    void slot_OnRecvChatDataArriveResponse(int number, LOGICGLOBALID peer, LPTSTR nickname);
    void slot_OnSaveOfflineMsg(int number, int result);
    void slot_RecvInputNowTip(LOGICGLOBALID peer);
    void slot_FlashCertainChatWindow(StructFriendInfo claimed, int chatId);
    void slot_OnFriendStatusChanged(LOGICGLOBALID id, int presence);
    void slot_Logout();
    // After a sign-in, what the account's last sign-in left: the records of
    // the user's own messages that still waited for the service's word on
    // their peer wait on, and it is asked again; the user's messages in the
    // account's store (nobody answered them, or the server's word on them
    // never came) are left with the server.
    void resumeAfterSignIn();
    void slot_OnModifiedMyInfo(int flag, int result);
    void slot_SendDataIncludeChatDataFailed(int code, int number);
    void slot_DeleteChatHistoryManager();
    void slot_DeleteChatWindow(int unitId);
    void slot_RefreshContactInfo(StructFriendInfo info);
    void slot_OnCheckIsCertainUserContact(int flag, int result, LOGICGLOBALID id, int visibility, int verify,
                                          int exist);
    void slot_ReSendMsg(QVariant number);
    void slot_FlashWindow();

protected:
    void customEvent(QEvent* event) override;

private:
    struct PendingMessage
    {
        QByteArray payload;
        LOGICGLOBALID receiver;
        int resendCount = 0;
        // The number and time it was first sent with (what its receiver
        // knows it by), and its place among the messages sent.
        int number = 0;
        QString sentTime;
        int place = 0;
        // Leaving it with the server: its turn among those left (0 before
        // the first), the tries so far, and when it may go again (ms since
        // the epoch).
        int leaveOrder = 0;
        int leaveTries = 0;
        qint64 leaveAfterMs = 0;
    };
    struct ReceivedMessage
    {
        LOGICGLOBALID sender;
        int number = 0;
        size_t content = 0; // a hash of its text
        QString sentTime;   // empty when it came without one
    };
    struct StoredOfflineMessage
    {
        CLogicGlobalIDArray participants;
        QString time;
        QString text;
        // Its place in the batch the server answered.
        int answerIndex = -1;
        ReceivedChatLedger::Identity identity;
    };
    // The offline messages of one conversation from one sender, in arrival
    // order, with the request token of the sender's record when asked for.
    struct OfflineConversation
    {
        int chatId = 0;
        LOGICGLOBALID sender;
        QList<StoredOfflineMessage> messages;
        int lookupToken = 0;
        int asks = 0;
    };

    // What became of the message's record. An offline message gives its
    // place in the server's answer.
    ChatWindow::Recorded deliverMessage(const QString& text, const StructFriendInfo& sender, int chatId,
                        const CLogicGlobalIDArray& participants, const QString& sentTime, int offlinePlace = -1,
                        const ReceivedChatLedger::Identity& identity = {});
    // Recorded already, or held among the offline messages.
    bool alreadyHas(const ReceivedChatLedger::Identity& identity) const;
    // Shown, its record waiting for its sender's login id.
    bool awaitsRecord(const ReceivedChatLedger::Identity& identity) const;
    void recordStranger(const StructFriendInfo& sender);
    bool rejectsStranger(int unitId) const;
    bool isRepeat(const LOGICGLOBALID& sender, int number, size_t content, const QString& sentTime) const;
    void rememberReceived(const LOGICGLOBALID& sender, int number, size_t content, const QString& sentTime);
    void playAlertSound();
    void alert(QWidget* window, int ms);
    void startResendTimer(int number);
    void stopResendTimer(int number);
    void showFailed(int number, const PendingMessage& message);
    // Leaves a message with the server for its receiver, now or, past the
    // pace, in its turn.
    void saveOffline(int number);
    void sendOffline(int number, const PendingMessage& pending);
    bool takeLeaveTurn();
    // Puts the message among those waiting for a turn, in the order they
    // were first handed to the server.
    void queueLeave(int number);
    void leaveWaiting();
    // Writes the account's store: what it held that no sign-in took up yet,
    // and the messages pending now.
    void writePendingStore();
    // The same after an arrival answer, in the background.
    void writePendingStoreLater();
    // Writes m_carried and m_msgMap to the store of m_storeAccount.
    void saveStore(bool later);
    // After a write: a store owed a set is told and written again until
    // the disk takes it.
    void noteStoreState();
    void retryStore();
    QString storeNoticeText(int error) const;
    // A batch of offline messages begins: the one before it was confirmed,
    // or, first in a sign-in, may come again.
    void beginOfflineAnswer();
    void processOfflineBatch();
    // Files an offline message with its sender's conversation.
    void holdOffline(int chatId, const LOGICGLOBALID& sender, const OfflineLedger::Message& answered, int place,
                     const ReceivedChatLedger::Identity& identity);
    void deliverOffline(int index, const StructFriendInfo& sender);
    void deliverStrandedOffline();
    // A sender's full record arrived: a window or held records still waiting
    // for his login id take it and are recorded.
    void learnSender(const StructFriendInfo& record);
    // Reports the offline batch once none of its messages waits any more.
    void reportOfflineBatch();
    // Whether a received record of a sender holding the batch waits.
    bool heldSendersWait() const;
    // A batch reported not kept is reported kept once its records are
    // written.
    void reportHeldBatchKept();
    // Who the peer with `id` is, as far as the client knows it for sure.
    StructFriendInfo vouchedSender(const LOGICGLOBALID& id);
    int nextChatId();
    static int nextLookupToken();

    QHash<int, ChatWindow*> m_windows;
    HtmlParser m_htmlParser;
    ChatHistoryWindowControl* m_history = nullptr;
    ChatWindow::CountryTable m_countries;
    QList<OfflineConversation> m_offline;
    // Lookups given up on, by flag, and the records of closed windows whose
    // contact's login id is still unknown, by unit id.
    QHash<int, LOGICGLOBALID> m_lateLookups;
    // The flags of the lookups asked for peers whose messages came live, by
    // unit id.
    QHash<int, int> m_senderLookups;
    QHash<int, QList<ChatWindow::HeldRecord>> m_heldRecords;
    // Those of them kept when the sign-in of m_resumableAccount ended.
    struct Resumable
    {
        LOGICGLOBALID peer;
        QList<ChatWindow::HeldRecord> records;
    };
    QList<Resumable> m_resumable;
    QString m_resumableAccount;
    // The account whose store m_msgMap and m_carried belong to, and what its
    // store held that no sign-in of this process took up yet.
    QString m_storeAccount;
    QList<PendingChatStore::Entry> m_carried;
    QHash<int, PendingMessage> m_msgMap;
    QHash<int, CustomTimer*> m_resendTimers;
    StoreNotice m_storeNotice;
    QTimer m_storeRetry;
    // Its background writes are looked at here, on the GUI thread.
    std::unique_ptr<PendingChatWriter> m_storeWriter = std::make_unique<PendingChatWriter>(
        [this] { QMetaObject::invokeMethod(this, &ChatMgr::noteStoreState, Qt::QueuedConnection); });
    // The numbers of each sender's latest messages (at most
    // MaxReceivedNumbers of each), by unit id, and the unit ids, the one
    // heard from last at the end.
    QHash<int, QVector<ReceivedMessage>> m_received;
    QList<int> m_receivedOrder;
    QPointer<ChatWindow> m_flashWindow;
    int m_windowToDelete = 0;
    int m_createdWindows = 0;
    int m_flashCount = 0;
    int m_batchCount = 0;
    int m_batchTotal = 0;
    // An offline batch came and is not yet reported; the senders of its
    // messages whose records wait for their login id; whether it was
    // reported not kept for them (reported kept once their records are
    // written, unless a later answer confirmed it meanwhile).
    bool m_offlineBatchOpen = false;
    QSet<int> m_offlineHeldSenders;
    bool m_offlineBatchHeld = false;
    // While the first batch of a sign-in is read, the stored one it may
    // repeat, for as long as it does; the place of the next message.
    QList<OfflineLedger::Entry> m_maybeRepeated;
    int m_answerPlace = 0;
    QString m_answerAccount;
    bool m_firstAnswerOfSignIn = true;
    QTimer m_batchTimer;
    QTimer m_lookupTimer;

    SoundPlayer m_soundPlayer;
    Alerter m_alerter;
    Clock m_clock;
    int m_resendMs = ResendIntervalMs;
    // Turns to leave a message with the server, and the numbers waiting for
    // one.
    platform::TokenBucket m_leaveTurns { LeavePerSecond, LeaveBurst };
    QList<int> m_leaveQueue;
    int m_leaveCount = 0;
    int m_leaveRetryMs = LeaveRetryMs;
    QTimer m_leaveTimer;
};
