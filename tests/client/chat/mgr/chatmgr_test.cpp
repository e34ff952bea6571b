// The chat manager on a scripted fake communication manager: what it sends,
// resends, saves offline, drops as repeats, and what it shows and records.
#include "client/chat/chatcontentedit.h"
#include "client/chat/chathistoryhealth.h"
#include "client/chat/chateditwidget.h"
#include "client/chat/chatmgr.h"
#include "client/chat/chatpayload.h"
#include "client/chat/pendingchatstore.h"
#include "client/chat/receivedchatledger.h"
#include "tests/client/chat/mgr/chatpeople.h"
#include "client/chat/chathistorywidget.h"
#include "client/chat/chatrecordsedit.h"
#include "client/chat/timertip.h"
#include "client/shell/currentuserinfo.h"
#include "client/shell/pentagon.h"
#include "client/bridge/userdatabase.h"
#include "client/shell/accountfolder.h"
#include "platform/owneronly.h"
#include "platform/tokenbucket.h"
#include "platform/wintext.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/messagewindow.h"
#include "tests/noskip.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include "tests/client/chat/smalldisk.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fcntl.h>
#include <functional>
#include <iterator>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

QString wire(const QString& body)
{
    return QStringLiteral("Arial&9&50&0&#000000&") + body;
}

// The receivers of a copy left with the server: the receiver, then the
// entry that carries the message's number.
CLogicGlobalIDArray copyReceivers(const LOGICGLOBALID& receiver, int number)
{
    CLogicGlobalIDArray ids;
    ids.Add(receiver);
    ids.Add(gid(ChatPayload::NumberMark, ChatPayload::NumberMark, number));
    return ids;
}

bool waitFor(const std::function<bool()>& done, int ms = 3000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        QTest::qWait(2);
    return done();
}

struct Sent
{
    int number = 0;
    QByteArray payload;
    LOGICGLOBALID receiver;
};

struct SavedOffline
{
    int number = 0;
    int chatId = 0;
    CLogicGlobalIDArray participants;
    QString time;
    LOGICGLOBALID sender;
    LOGICGLOBALID receiver;
    QString text;
};

// Stands where the communication manager stands: records every request of
// the manager and lets a test answer the way the logic layer would.
struct FakeBridge
{
    QList<Sent> sent;
    QList<SavedOffline> saved;
    QList<QPair<int, LOGICGLOBALID>> lookups;
    QList<int> reminders;
    QStringList sounds;
    std::function<void(const Sent&)> onSend;
    // The people the service tells about when asked (none: it never answers).
    QList<StructFriendInfo> directory;

    void attach(ChatMgr& mgr)
    {
        QObject::connect(&mgr, &ChatMgr::signal_SendChatDataToCertainUser, &mgr,
                         [this](int n, LPBYTE data, DWORD size, LOGICGLOBALID to) {
                             sent.append({n, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), to});
                             if (onSend)
                                 onSend(sent.constLast());
                         });
        QObject::connect(&mgr, &ChatMgr::signal_SaveOfflineMsg, &mgr,
                         [this](int n, int chatId, CLogicGlobalIDArray ids, LPCTSTR time, LOGICGLOBALID from,
                                LOGICGLOBALID to, LPCTSTR text) {
                             saved.append({n, chatId, ids, platform::FromWide(time), from, to,
                                           platform::FromWide(text)});
                         });
        QObject::connect(&mgr, &ChatMgr::signal_GetCertainUserInfoByGlobalID, &mgr,
                         [this, &mgr](int flag, LOGICGLOBALID id) {
                             lookups.append({flag, id});
                             for (const StructFriendInfo& p : std::as_const(directory)) {
                                 if (p.globalID == id)
                                     mgr.slot_RecvGetUserInfoResponseByGlobalID(flag, 0, p);
                             }
                         });
        QObject::connect(&mgr, &ChatMgr::signal_MsgReminder, &mgr,
                         [this](StructFriendInfo f) { reminders.append(f.globalID.nUnitID); });
        mgr.setSoundPlayer([this](const QString& path) { sounds << path; });
        mgr.setAlerter([](QWidget*, int) {});
        mgr.setLeaveRetry(5);
    }

    int savesOf(int number) const
    {
        return int(std::count_if(saved.cbegin(), saved.cend(), [number](const SavedOffline& o) { return o.number == number; }));
    }

    // The server refuses every try to leave message `number` with it, as
    // for a receiver it keeps nothing for; the tries it saw.
    int refuseEveryTry(ChatMgr& mgr, int number)
    {
        int tries = 0;
        for (int i = 0; i < ChatMgr::MaxLeaveTries + 2 && waitFor([&] { return savesOf(number) > tries; }, 1000); ++i) {
            ++tries;
            mgr.slot_OnSaveOfflineMsg(number, -1);
        }
        return tries;
    }

    int sendsOf(int number) const
    {
        int n = 0;
        for (const Sent& s : sent)
            n += s.number == number;
        return n;
    }
};

class ChatMgrTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Every test starts with the accounts' stores of waiting messages empty.
        for (const QString& account : {Pentagon::GetCurrentUser()->GetAccount(), QStringLiteral("tester"),
                                       QStringLiteral("sam.k"), QStringLiteral("someone.else")})
            QFile::remove(AccountFolder::FilePath(account, QString::fromLatin1(PendingChatStore::FileName)));
        ASSERT_TRUE(UserDatabase::Open(m_dir.path() + QStringLiteral("/msg")));
        m_self = person(QStringLiteral("sam.k"), QStringLiteral("Sam"), gid(2, 7, 11));
        m_friend = person(QStringLiteral("lina88"), QStringLiteral("Lina"), gid(2, 7, 99));
        m_stranger = person(QStringLiteral("zed"), QStringLiteral("Zed"), gid(2, 7, 555));
        Pentagon::GetCurrentUser()->SetUserInfo(m_self);
        Pentagon::GetCurrentUser()->SetPrivacy(0);
        Pentagon::GetCurrentUser()->AddFriend(m_friend);
        m_mgr = std::make_unique<ChatMgr>();
        m_mgr->setResendInterval(5);
        m_mgr->setOfflineWait(30, 60);
        m_bridge.attach(*m_mgr);
    }

    void TearDown() override
    {
        m_mgr.reset();
        UserDatabase::Close();
        Pentagon::GetCurrentUser()->ClearContacts();
        Pentagon::GetCurrentUser()->SetPrivacy(0);
    }

    void send(const QString& body, const StructFriendInfo& to = StructFriendInfo())
    {
        const StructFriendInfo& contact = to.globalID.nUnitID ? to : m_friend;
        const std::u16string text = wire(body).toStdU16String();
        m_mgr->slot_SendMsg(text.c_str(), contact, 11000);
    }

    void receive(int number, const StructFriendInfo& from, const QString& body, int chatId = 99000)
    {
        QByteArray text = wire(body).toUtf8();
        text.append('\0');
        CLogicGlobalIDArray ids;
        ids.Add(m_self.globalID);
        m_mgr->slot_RecvChatData(number, reinterpret_cast<LPBYTE>(text.data()), DWORD(text.size()), from, chatId, ids);
    }

    void offline(int chatId, const StructFriendInfo& from, const QString& time, const QString& body, int total)
    {
        CLogicGlobalIDArray ids;
        ids.Add(m_self.globalID);
        const std::u16string t = time.toStdU16String();
        const std::u16string b = wire(body).toStdU16String();
        m_mgr->slot_RecvOfflineMsg(0, 0, chatId, ids, t.c_str(), from.globalID, m_self.globalID, b.c_str(), total);
    }

    // A copy its sender left with the server: the time text is the time and
    // the number travels among the receivers; an earlier build put the
    // number in the time text, after the time.
    void offlineCopy(int chatId, const StructFriendInfo& from, const QString& time, int number, const QString& body,
                     int total, bool earlierForm = false)
    {
        if (earlierForm) {
            offline(chatId, from, time + QStringLiteral(" #%1").arg(number), body, total);
            return;
        }
        const CLogicGlobalIDArray ids = copyReceivers(m_self.globalID, number);
        const std::u16string t = time.toStdU16String();
        const std::u16string b = wire(body).toStdU16String();
        m_mgr->slot_RecvOfflineMsg(0, 0, chatId, ids, t.c_str(), from.globalID, m_self.globalID, b.c_str(), total);
    }

    // Signs out and ends the manager and its database.
    void stopManager()
    {
        if (m_mgr)
            m_mgr->slot_Logout();
        m_mgr.reset();
        UserDatabase::Close();
    }
    // The fixture's own database and manager again, as SetUp leaves them.
    void restoreFixtureManager()
    {
        stopManager();
        ASSERT_TRUE(UserDatabase::Open(m_dir.path() + QStringLiteral("/msg")));
        m_bridge = FakeBridge();
        m_mgr = std::make_unique<ChatMgr>();
        m_bridge.attach(*m_mgr);
    }
    // A new manager on the database at `path`, resending quickly.
    void startManagerOn(const QString& path)
    {
        ASSERT_TRUE(UserDatabase::Open(path));
        m_bridge = FakeBridge();
        m_mgr = std::make_unique<ChatMgr>();
        m_mgr->setResendInterval(5);
        m_bridge.attach(*m_mgr);
    }
    // A message of the friend's as it arrives live, with its sending time.
    void receiveLive(int number, const QString& body)
    {
        QByteArray bytes = wire(body).toUtf8() + QByteArray(1, 0) + QByteArray("2026-05-04 10:00:01") + QByteArray(1, 0);
        CLogicGlobalIDArray ids;
        ids.Add(m_self.globalID);
        m_mgr->slot_RecvChatData(number, reinterpret_cast<LPBYTE>(bytes.data()), DWORD(bytes.size()), m_friend, 99000,
                                 ids);
    }

    QString shownIn(int unitId) const
    {
        ChatWindow* w = m_mgr->chatWindow(unitId);
        return w ? w->records()->view()->toPlainText() : QString();
    }

    static int count(const QString& sql)
    {
        QSqlQuery q(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }

    QTemporaryDir m_dir;
    StructFriendInfo m_self;
    StructFriendInfo m_friend;
    StructFriendInfo m_stranger;
    std::unique_ptr<ChatMgr> m_mgr;
    FakeBridge m_bridge;
};

TEST_F(ChatMgrTest, SendsThePayloadWithNumberAndReceiver)
{
    m_mgr->setClock([] { return QDateTime(QDate(2026, 12, 31), QTime(23, 0, 0)); });
    const int before = ChatMgr::packedMessageCount();
    send(QStringLiteral("one"));
    send(QStringLiteral("two"));
    ASSERT_EQ(m_bridge.sent.size(), 2);
    EXPECT_EQ(m_bridge.sent[0].number, 3600 - before);
    EXPECT_EQ(m_bridge.sent[1].number, 3600 - before - 1);
    EXPECT_EQ(m_bridge.sent[0].receiver, m_friend.globalID);
    const QByteArray golden = QByteArray::fromHex("00002af8"        // chat id 11000
                                                  "73616d2e6b00"    // "sam.k"
                                                  "53616d00"        // "Sam"
                                                  "00000001" "00000000"
                                                  "00000007" "00000002" "0000000b" // cluster, type, unit
                                                  "00000001" "00000002" "00000007" "00000063")
                              + wire(QStringLiteral("one")).toUtf8() + QByteArray(1, 0)
                              // When it was sent, after the text's end.
                              + QByteArray("2026-12-31 23:00:00") + QByteArray(1, 0);
    EXPECT_EQ(m_bridge.sent[0].payload.toHex(), golden.toHex());
    EXPECT_EQ(m_mgr->pendingCount(), 2);
    EXPECT_EQ(m_mgr->resendTimerCount(), 2);
}

TEST_F(ChatMgrTest, WhatTheUserTypesLeavesWithTheWindowsChatId)
{
    m_mgr->slot_StartChat(m_friend);
    ChatWindow* w = m_mgr->chatWindow(99);
    ASSERT_NE(w, nullptr);
    w->input()->editor()->setPlainText(QStringLiteral("typed by hand"));
    w->input()->slot_PackMsg();
    ASSERT_EQ(m_bridge.sent.size(), 1);
    ChatPayload p;
    ASSERT_TRUE(p.parse(reinterpret_cast<const uint8_t*>(m_bridge.sent[0].payload.constData()),
                        DWORD(m_bridge.sent[0].payload.size())));
    EXPECT_EQ(p.chatId, w->chatId());
    EXPECT_EQ(p.loginId, QStringLiteral("sam.k"));
    EXPECT_TRUE(p.text.endsWith(QStringLiteral("&<div>typed by hand</div>"))) << p.text.toStdString();
    EXPECT_EQ(p.participants.GetSize(), 1);
    EXPECT_EQ(m_bridge.sent[0].receiver, m_friend.globalID);
}

// Every way the user brings an open chat back (the contact opened again, a
// message reminder, the tray's reminder) keeps a typed draft and its undo,
// also after a message came in meanwhile; an input without a draft starts
// afresh.
TEST_F(ChatMgrTest, BringingAChatBackKeepsTheDraft)
{
    struct Route
    {
        const char* name;
        std::function<void(ChatMgr&, const StructFriendInfo&)> bringBack;
    };
    const Route routes[] = {
        {"the contact opened again", [](ChatMgr& m, const StructFriendInfo& f) { m.slot_StartChat(f); }},
        {"a message reminder",
         [](ChatMgr& m, const StructFriendInfo& f) { EXPECT_EQ(m.showChatWindow(&f.globalID), 0); }},
        {"the tray's reminder",
         [](ChatMgr& m, const StructFriendInfo& f) { EXPECT_EQ(m.activateChatWindow(f.globalID), 0); }},
    };
    int number = 500;
    for (const Route& r : routes) {
        SCOPED_TRACE(r.name);
        m_mgr->slot_StartChat(m_friend);
        ChatWindow* w = m_mgr->chatWindow(99);
        ASSERT_NE(w, nullptr);
        QTextEdit* editor = w->input()->editor();
        editor->clear();
        QTest::keyClicks(editor, QStringLiteral("not sent yet"));
        receive(++number, m_friend, QStringLiteral("meanwhile"));
        w->showMinimized();
        r.bringBack(*m_mgr, m_friend);
        EXPECT_TRUE(w->isVisible());
        EXPECT_FALSE(w->isMinimized());
        EXPECT_EQ(editor->toPlainText(), QStringLiteral("not sent yet"));
        ASSERT_TRUE(editor->document()->isUndoAvailable());
        editor->undo();
        EXPECT_NE(editor->toPlainText(), QStringLiteral("not sent yet"));

        // Erased by hand: nothing to keep, the undo history goes.
        editor->clear();
        QTest::keyClicks(editor, QStringLiteral("x"));
        QTest::keyClick(editor, Qt::Key_Backspace);
        ASSERT_TRUE(editor->document()->isUndoAvailable());
        r.bringBack(*m_mgr, m_friend);
        EXPECT_TRUE(editor->toPlainText().isEmpty());
        EXPECT_FALSE(editor->document()->isUndoAvailable());
    }
    EXPECT_TRUE(m_bridge.sent.isEmpty());
}

// The window asks the payload's own rule before it shows a message, for the
// sender and participants the manager packs: around the bound, for the
// longest login id and nickname and texts in several scripts (Chinese with
// its font markup), a message the window shows is sent once, with its time,
// and one that cannot be sent is refused with the "too long" tip, neither
// shown nor sent. The bound is where it was before messages carried their
// time: the wire text within 844 bytes and the payload before the time
// within 900.
TEST_F(ChatMgrTest, WhatTheWindowShowsIsSentAndWhatCannotBeSentIsRefusedBeforeItIsShown)
{
    m_mgr->setClock([] { return QDateTime(QDate(2026, 5, 4), QTime(10, 11, 12)); });
    m_mgr->slot_StartChat(m_friend);
    ChatWindow* w = m_mgr->chatWindow(99);
    ASSERT_NE(w, nullptr);
    qint64 ms = 0;
    w->setClock([&ms] { return ms; });
    const QString chinese = QStringLiteral("\u5b8b\u4f53");
    const struct
    {
        const char* name;
        QString login;
        QString nick;
        QString family;
        QString before;
        QString unit;
        QString after;
    } cases[] = {
        {"ASCII, short names", QStringLiteral("1000001"), QStringLiteral("lina5"), QStringLiteral("Arial"), QString(),
         QStringLiteral("x"), QString()},
        {"longest login id and nickname", QString(LOGIN_ID_LEN - 1, u'8'), QString(NICKNAME_LEN - 1, QChar(0x540d)),
         QStringLiteral("Arial"), QString(), QStringLiteral("y"), QString()},
        {"Chinese with font markup", QStringLiteral("1000001"), QString(NICKNAME_LEN - 1, QChar(0x4e2d)), chinese,
         QStringLiteral("<span style=\" font-family:'%1'; font-weight:600;\">").arg(chinese), QStringLiteral("\u4f60\u597d"),
         QStringLiteral("</span>")},
        {"emoji", QStringLiteral("123456789"), QString::fromUtf8("\xf0\x9f\x98\x80").repeated(25),
         QStringLiteral("Arial"), QString(), QString::fromUtf8("\xf0\x9f\x98\x82"), QString()},
        {"Cyrillic", QStringLiteral("1000001"), QStringLiteral("\u041b\u0438\u043d\u0430"), QStringLiteral("Arial"),
         QStringLiteral("<b>"), QStringLiteral("\u0436"), QStringLiteral("</b>")},
    };
    int attempt = 0;
    QStringList waiting;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        StructFriendInfo self = m_self;
        platform::ToWide(c.login, self.szLoginID, LOGIN_ID_LEN);
        platform::ToWide(c.nick, self.szNickName, NICKNAME_LEN);
        ASSERT_EQ(platform::FromWide(self.szNickName, NICKNAME_LEN), c.nick);
        Pentagon::GetCurrentUser()->SetUserInfo(self);
        QByteArray lastSent;
        // Sends n units; true when the window showed and sent it.
        const auto trySend = [&](int n, bool answered = true) {
            const QString tag = QStringLiteral("t%1:").arg(++attempt, 4, 10, QLatin1Char('0'));
            const int before = int(m_bridge.sent.size());
            ms += 1000;
            w->input()->clear();
            w->slot_SendMsg(QFont(c.family, 9), QStringLiteral("#000000"), c.before + tag + c.unit.repeated(n) + c.after);
            const bool sent = m_bridge.sent.size() == before + 1;
            if (sent) {
                const Sent& out = m_bridge.sent.constLast();
                ChatPayload p;
                EXPECT_TRUE(p.parse(reinterpret_cast<const uint8_t*>(out.payload.constData()), DWORD(out.payload.size())));
                EXPECT_EQ(p.loginId, c.login);
                EXPECT_EQ(p.nickname, c.nick);
                EXPECT_TRUE(p.text.contains(tag + c.unit.repeated(n)));
                EXPECT_EQ(p.sentTime, QStringLiteral("2026-05-04 10:11:12"));
                EXPECT_EQ(shownIn(99).count(tag), 1) << n;
                lastSent = out.payload;
                if (answered)
                    m_mgr->slot_OnRecvChatDataArriveResponse(out.number, m_friend.globalID, nullptr);
                else
                    waiting << p.text;
            } else {
                EXPECT_EQ(m_bridge.sent.size(), before) << n;
                EXPECT_FALSE(shownIn(99).contains(tag)) << n;
                EXPECT_TRUE(w->records()->timerTip()->text().contains(QStringLiteral("too long"))) << n;
            }
            return sent;
        };
        // The longest text the window takes, found by halving.
        int lo = 0;
        int hi = 1000;
        ASSERT_TRUE(trySend(lo));
        ASSERT_FALSE(trySend(hi));
        while (hi - lo > 1) {
            const int mid = (lo + hi) / 2;
            (trySend(mid) ? lo : hi) = mid;
        }
        // The longest is left unanswered: it waits, with its time, for the
        // next sign-in.
        ASSERT_TRUE(trySend(lo, false));
        // The longest it takes is within the bound, the time after it; one
        // unit more would pass the bound.
        ChatPayload p;
        ASSERT_TRUE(p.parse(reinterpret_cast<const uint8_t*>(lastSent.constData()), DWORD(lastSent.size())));
        const int untimed = int(lastSent.size()) - 20;
        const int wireBytes = int(p.text.toUtf8().size());
        EXPECT_LE(untimed, 900);
        EXPECT_LE(wireBytes, 844);
        const int unitBytes = int(c.unit.toUtf8().size());
        EXPECT_TRUE(untimed + unitBytes > 900 || wireBytes + unitBytes > 844) << untimed << " " << wireBytes;
    }
    m_mgr->slot_Logout();
    m_bridge.saved.clear();
    m_mgr->resumeAfterSignIn();
    QStringList saved;
    for (const SavedOffline& o : std::as_const(m_bridge.saved)) {
        saved << o.text;
        EXPECT_EQ(o.time, QStringLiteral("2026-05-04 10:11:12"));
    }
    EXPECT_EQ(saved, waiting);
}

TEST_F(ChatMgrTest, AConfirmationEndsTheResending)
{
    // Answered during the first send itself, and after the second resend.
    for (int answeredAt : {1, 3}) {
        m_bridge.sent.clear();
        m_bridge.onSend = [this, answeredAt](const Sent& s) {
            if (m_bridge.sendsOf(s.number) == answeredAt)
                m_mgr->slot_OnRecvChatDataArriveResponse(s.number, s.receiver, nullptr);
        };
        send(QStringLiteral("hello"));
        const int number = m_bridge.sent[0].number;
        ASSERT_TRUE(waitFor([this] { return m_mgr->pendingCount() == 0; }));
        QTest::qWait(60);
        EXPECT_EQ(m_bridge.sendsOf(number), answeredAt);
        EXPECT_EQ(m_mgr->resendTimerCount(), 0);
        // A late repeat of the confirmation changes nothing.
        m_mgr->slot_OnRecvChatDataArriveResponse(number, m_friend.globalID, nullptr);
        EXPECT_EQ(m_bridge.sendsOf(number), answeredAt);
    }
}

// A message never confirmed goes nine times, then is left with the server
// with the number and time it was sent with (a receiver that has it already
// knows the copy); it waits in the store until the server keeps it, and only
// one the server will not keep is shown as not delivered.
TEST_F(ChatMgrTest, AMessageNeverConfirmedGoesNineTimesThenIsLeftWithTheServer)
{
    m_mgr->setClock([] { return QDateTime(QDate(2026, 5, 4), QTime(10, 11, 12)); });
    m_mgr->slot_StartChat(m_friend);
    const struct
    {
        const char* text;
        bool refused;
    } cases[] = {{"nobody home", false}, {"nobody at all", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        m_bridge.saved.clear();
        send(QString::fromLatin1(c.text));
        const int number = m_bridge.sent.constLast().number;
        ASSERT_TRUE(waitFor([this] { return !m_bridge.saved.isEmpty(); }));
        QTest::qWait(40);
        EXPECT_EQ(m_bridge.sendsOf(number), 1 + ChatMgr::MaxResends);
        EXPECT_EQ(m_mgr->resendTimerCount(), 0);
        ASSERT_EQ(m_bridge.saved.size(), 1);
        const SavedOffline& s = m_bridge.saved[0];
        EXPECT_EQ(s.number, number);
        EXPECT_EQ(s.time, QStringLiteral("2026-05-04 10:11:12"));
        EXPECT_EQ(s.participants, copyReceivers(m_friend.globalID, number));
        EXPECT_EQ(s.receiver, m_friend.globalID);
        EXPECT_EQ(s.text, wire(QString::fromLatin1(c.text)));
        // Kept (and stored) until the server answers.
        EXPECT_EQ(m_mgr->pendingCount(), 1);
        EXPECT_EQ(PendingChatStore::Load(Pentagon::GetCurrentUser()->GetAccount()).size(), 1);
        if (c.refused)
            EXPECT_EQ(m_bridge.refuseEveryTry(*m_mgr, number), ChatMgr::MaxLeaveTries);
        else
            m_mgr->slot_OnSaveOfflineMsg(number, 0);
        EXPECT_EQ(m_mgr->pendingCount(), 0);
        EXPECT_TRUE(PendingChatStore::Load(Pentagon::GetCurrentUser()->GetAccount()).isEmpty());
        EXPECT_EQ(shownIn(99).contains(QString::fromLatin1(c.text)), c.refused);
    }
}

TEST_F(ChatMgrTest, PeerUnreachableTurnsTheMessageIntoAnOfflineOne)
{
    m_mgr->setClock([] { return QDateTime(QDate(2026, 5, 4), QTime(10, 11, 12)); });
    m_mgr->slot_StartChat(m_friend);
    send(QStringLiteral("later"));
    const int number = m_bridge.sent[0].number;
    // Other codes, or numbers not pending, change nothing.
    m_mgr->slot_SendDataIncludeChatDataFailed(-5, number);
    m_mgr->slot_SendDataIncludeChatDataFailed(-20, number + 1000);
    EXPECT_EQ(m_mgr->resendTimerCount(), 1);
    EXPECT_TRUE(m_bridge.saved.isEmpty());

    m_mgr->slot_SendDataIncludeChatDataFailed(-20, number);
    ASSERT_EQ(m_bridge.saved.size(), 1);
    const SavedOffline& s = m_bridge.saved[0];
    EXPECT_EQ(s.number, number);
    EXPECT_EQ(s.chatId, 11000);
    // The time it was sent with, as the time text holds a time; the number
    // beside the receiver.
    EXPECT_EQ(s.participants, copyReceivers(m_friend.globalID, number));
    EXPECT_EQ(s.time, QStringLiteral("2026-05-04 10:11:12"));
    EXPECT_EQ(s.sender, m_self.globalID);
    EXPECT_EQ(s.receiver, m_friend.globalID);
    EXPECT_EQ(s.text, wire(QStringLiteral("later")));
    EXPECT_EQ(m_mgr->resendTimerCount(), 0);
    EXPECT_EQ(m_mgr->pendingCount(), 1);
    const int sends = m_bridge.sent.size();
    QTest::qWait(40);
    EXPECT_EQ(m_bridge.sent.size(), sends);
    m_mgr->slot_OnSaveOfflineMsg(number, 0);
    EXPECT_EQ(m_mgr->pendingCount(), 0);

    // A save the server refused every time shows the message as failed.
    send(QStringLiteral("refused"));
    const int second = m_bridge.sent.constLast().number;
    m_mgr->slot_SendDataIncludeChatDataFailed(-20, second);
    EXPECT_EQ(m_bridge.refuseEveryTry(*m_mgr, second), ChatMgr::MaxLeaveTries);
    EXPECT_EQ(m_mgr->pendingCount(), 0);
    EXPECT_TRUE(shownIn(99).contains(QStringLiteral("refused")));
    EXPECT_FALSE(shownIn(99).contains(QStringLiteral("later")));
}

TEST_F(ChatMgrTest, RepeatsAreKnownBySenderAndNumberTogether)
{
    m_bridge.directory = {m_stranger};
    receive(500, m_friend, QStringLiteral("from lina"));
    receive(500, m_friend, QStringLiteral("from lina"));
    receive(500, m_stranger, QStringLiteral("from zed"));
    EXPECT_EQ(shownIn(99).count(QStringLiteral("from lina")), 1);
    EXPECT_EQ(shownIn(555).count(QStringLiteral("from zed")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from base_chat_history")), 2);
    // Hidden new windows: the main window is told instead.
    EXPECT_EQ(m_bridge.reminders, (QList<int>{99, 555}));
    EXPECT_FALSE(m_mgr->chatWindow(99)->isVisible());
    EXPECT_EQ(m_mgr->chatWindow(99)->chatId(), 99000);

    // Another sender's hundred messages do not push a sender's numbers out.
    for (int i = 0; i < ChatMgr::MaxReceivedNumbers; ++i)
        receive(2000 + i, m_stranger, QStringLiteral("zed %1").arg(i));
    receive(500, m_friend, QStringLiteral("from lina"));
    EXPECT_EQ(shownIn(99).count(QStringLiteral("from lina")), 1);

    // After 100 newer messages the number is forgotten.
    for (int i = 0; i < ChatMgr::MaxReceivedNumbers; ++i)
        receive(1000 + i, m_friend, QStringLiteral("filler"));
    receive(500, m_friend, QStringLiteral("from lina"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from base_chat_history where plain_msg='from lina'")), 2);
}

TEST_F(ChatMgrTest, ASenderWhoWentAwayIsHeardWithTheNumbersOfHisNextRun)
{
    m_bridge.directory = {m_stranger};
    // His client counts its message numbers down from the start again after
    // it restarts, so a new message can carry an old number.
    receive(700, m_friend, QStringLiteral("before the restart"));
    receive(500, m_stranger, QStringLiteral("from zed"));
    m_mgr->slot_OnFriendStatusChanged(m_friend.globalID, ChatMgr::OfflinePresence);
    m_mgr->slot_OnFriendStatusChanged(m_friend.globalID, 3);
    receive(700, m_friend, QStringLiteral("after the restart"));
    EXPECT_EQ(shownIn(99).count(QStringLiteral("after the restart")), 1);
    // Repeats are still known, his own and everybody else's.
    receive(700, m_friend, QStringLiteral("after the restart"));
    receive(500, m_stranger, QStringLiteral("from zed"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from base_chat_history")), 3);
    // A presence change that is no sign-out forgets nothing.
    m_mgr->slot_OnFriendStatusChanged(m_friend.globalID, 2);
    receive(700, m_friend, QStringLiteral("after the restart"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from base_chat_history")), 3);
    // A stranger tells no sign-out: a message of his next run under an old
    // number is told apart by its text.
    receive(500, m_stranger, QStringLiteral("zed's next run"));
    EXPECT_EQ(shownIn(555).count(QStringLiteral("zed's next run")), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from base_chat_history")), 4);
}

TEST_F(ChatMgrTest, StrangersAreRecordedOnceAndRejectedWhenTheUserSaysSo)
{
    m_bridge.directory = {m_stranger};
    receive(1, m_stranger, QStringLiteral("hi"));
    receive(2, m_stranger, QStringLiteral("again"));
    receive(3, m_friend, QStringLiteral("friend"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from stranger where stranger_globalid_unitid=555 and "
                                   "stranger_loginid='zed' and stranger_status=1")),
              1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from stranger")), 1);
    // The second message found his window hidden: a sound and a reminder.
    EXPECT_EQ(m_bridge.reminders, (QList<int>{555, 555, 99}));
    EXPECT_EQ(m_bridge.sounds, QStringList{QStringLiteral("./sound/security.wav")});

    const StructFriendInfo other = person(QStringLiteral("ann"), QStringLiteral("Ann"), gid(2, 7, 600));
    Pentagon::GetCurrentUser()->SetPrivacy(10);
    receive(9, other, QStringLiteral("blocked"));
    m_mgr->slot_RecvInputNowTip(other.globalID);
    m_mgr->slot_FlashCertainChatWindow(other, 600000);
    EXPECT_EQ(m_mgr->chatWindow(600), nullptr);
    // Its number stays known: a resend after the setting changed is a repeat.
    Pentagon::GetCurrentUser()->SetPrivacy(0);
    receive(9, other, QStringLiteral("blocked"));
    EXPECT_EQ(m_mgr->chatWindow(600), nullptr);
}

TEST_F(ChatMgrTest, APeerIsKnownByTheIdHisMessageCameUnderNotByWhatItSays)
{
    const auto participants = [] {
        QSqlQuery q(QStringLiteral("select chat_participant_loginid, sender_loginid, sender_nickname from "
                                   "base_chat_history order by id"));
        QStringList rows;
        while (q.next())
            rows << QStringList{q.value(0).toString(), q.value(1).toString(), q.value(2).toString()}.join(u' ');
        return rows;
    };
    // A friend's message that names somebody else is his all the same.
    StructFriendInfo ghost = person(QStringLiteral("999999"), QStringLiteral("Ghost"), m_friend.globalID);
    receive(1, ghost, QStringLiteral("boo"));
    EXPECT_EQ(participants(), QStringList{QStringLiteral("lina88 lina88 Lina")});
    EXPECT_EQ(platform::FromWide(m_mgr->chatWindow(99)->contact().szLoginID, LOGIN_ID_LEN), QStringLiteral("lina88"));

    // A stranger who says he is the friend files nothing under the friend:
    // his messages wait for the service's word on his id.
    StructFriendInfo forger = person(QStringLiteral("lina88"), QStringLiteral("Lina"), m_stranger.globalID);
    QList<bool> answers;
    QObject::connect(m_mgr.get(), &ChatMgr::signal_RecvChatDataKept, m_mgr.get(),
                     [&answers](int, LOGICGLOBALID, bool kept) { answers << kept; });
    receive(2, forger, QStringLiteral("send me the code"));
    receive(3, forger, QStringLiteral("please"));
    // Shown once while they wait, and not answered as arrived: should the
    // sign-in end first, the sender leaves them with the server.
    receive(3, forger, QStringLiteral("please"));
    EXPECT_EQ(answers, (QList<bool>{false, false, false}));
    EXPECT_EQ(shownIn(555).count(QStringLiteral("please")), 1);
    ASSERT_EQ(m_bridge.lookups.size(), 1);
    EXPECT_EQ(m_bridge.lookups[0].second, m_stranger.globalID);
    EXPECT_EQ(participants().size(), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from stranger")), 0);
    ChatWindow* w = m_mgr->chatWindow(555);
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(shownIn(555).contains(QStringLiteral("please")));
    EXPECT_TRUE(platform::FromWide(w->contact().szLoginID, LOGIN_ID_LEN).isEmpty());
    // A shake naming the friend does not name his window either.
    m_mgr->slot_FlashCertainChatWindow(forger, 99000);
    EXPECT_TRUE(platform::FromWide(w->contact().szLoginID, LOGIN_ID_LEN).isEmpty());

    m_mgr->slot_RecvGetUserInfoResponseByGlobalID(m_bridge.lookups[0].first, 0, m_stranger);
    EXPECT_EQ(participants(), (QStringList{QStringLiteral("lina88 lina88 Lina"), QStringLiteral("zed zed Zed"),
                                           QStringLiteral("zed zed Zed")}));
    EXPECT_EQ(platform::FromWide(w->contact().szLoginID, LOGIN_ID_LEN), QStringLiteral("zed"));
    EXPECT_EQ(count(QStringLiteral("select count(*) from stranger where stranger_loginid='zed'")), 1);
    // Recorded: a resend is answered as arrived, and shown no more.
    receive(3, forger, QStringLiteral("please"));
    EXPECT_EQ(answers.constLast(), true);
    EXPECT_EQ(shownIn(555).count(QStringLiteral("please")), 1);
    EXPECT_EQ(participants().size(), 3);
    // Known from then on: his next message is filed at once, unasked.
    receive(4, forger, QStringLiteral("again"));
    EXPECT_EQ(participants().size(), 4);
    EXPECT_EQ(participants().constLast(), QStringLiteral("zed zed Zed"));
    EXPECT_EQ(m_bridge.lookups.size(), 1);
}

// A chat opened on a peer known by his id alone (a member of a call the
// service has not named yet) asks who he is and takes the answer.
TEST_F(ChatMgrTest, AChatOpenedOnAPeerKnownByHisIdAloneAsksWhoHeIs)
{
    m_mgr->slot_StartChat(CurrentUserInfo::BareRecord(m_stranger.globalID));
    ChatWindow* w = m_mgr->chatWindow(555);
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(m_bridge.lookups.size(), 1);
    EXPECT_EQ(m_bridge.lookups[0].second, m_stranger.globalID);
    EXPECT_TRUE(platform::FromWide(w->contact().szLoginID, LOGIN_ID_LEN).isEmpty());
    m_mgr->slot_RecvGetUserInfoResponseByGlobalID(m_bridge.lookups[0].first, 0, m_stranger);
    EXPECT_EQ(platform::FromWide(w->contact().szLoginID, LOGIN_ID_LEN), QStringLiteral("zed"));
}

// The user's own messages whose records still wait for the service's word
// on their peer when the sign-in ends are written after the account's next
// sign-in (even after a second sign-out), which asks again; a received one
// is left to its sender, who was not told it arrived and leaves it with the
// server; another account's sign-in drops them.
TEST_F(ChatMgrTest, OwnRecordsWaitingWhenTheSignInEndsAreWrittenAfterTheNextOne)
{
    const QString byMe = QStringLiteral("select count(*) from base_chat_history where sender_loginid='sam.k'");
    const QString byZed = QStringLiteral("select count(*) from base_chat_history where sender_loginid='zed'");
    StructFriendInfo forger = person(QStringLiteral("lina88"), QStringLiteral("Lina"), m_stranger.globalID);
    receive(2, forger, QStringLiteral("kept by its sender"));
    ChatWindow* w = m_mgr->chatWindow(555);
    ASSERT_NE(w, nullptr);
    w->slot_SendMsg(QFont(QStringLiteral("Arial"), 9), QStringLiteral("#000000"), QStringLiteral("mine"));
    ASSERT_EQ(m_bridge.lookups.size(), 1);
    EXPECT_EQ(count(byMe), 0);
    m_mgr->slot_Logout();
    m_mgr->slot_Logout();
    // Signing out ends what the service told and what it was asked.
    Pentagon::GetCurrentUser()->ClearContacts();
    m_mgr->resumeAfterSignIn();
    ASSERT_EQ(m_bridge.lookups.size(), 2);
    EXPECT_EQ(m_bridge.lookups[1].second, m_stranger.globalID);
    m_mgr->slot_RecvGetUserInfoResponseByGlobalID(m_bridge.lookups[1].first, 0, m_stranger);
    EXPECT_EQ(count(byMe), 1);
    EXPECT_EQ(count(byZed), 0);

    const StructFriendInfo yan = person(QStringLiteral("yan"), QStringLiteral("Yan"), gid(2, 7, 556));
    receive(3, yan, QStringLiteral("hello"));
    ASSERT_EQ(m_bridge.lookups.size(), 3);
    ChatWindow* y = m_mgr->chatWindow(556);
    ASSERT_NE(y, nullptr);
    y->slot_SendMsg(QFont(QStringLiteral("Arial"), 9), QStringLiteral("#000000"), QStringLiteral("not for another"));
    m_mgr->slot_Logout();
    const QString account = Pentagon::GetCurrentUser()->GetAccount();
    Pentagon::GetCurrentUser()->SetAccount(QStringLiteral("someone.else"));
    m_mgr->resumeAfterSignIn();
    Pentagon::GetCurrentUser()->SetAccount(account);
    EXPECT_EQ(m_bridge.lookups.size(), 3);
    m_mgr->resumeAfterSignIn();
    EXPECT_EQ(m_bridge.lookups.size(), 3);
}

// An arrival answer takes a message out of the waiting ones only from its
// receiver: another peer's answer with its number (a stale one of an
// earlier run, or a made-up one) leaves it waiting, resent and stored.
TEST_F(ChatMgrTest, OnlyTheReceiversAnswerEndsAMessagesWait)
{
    send(QStringLiteral("for the friend"));
    const int number = m_bridge.sent.constLast().number;
    const LOGICGLOBALID friendId = m_friend.globalID;
    for (LOGICGLOBALID other : {LOGICGLOBALID{friendId.nUnitType, friendId.nClusterId, friendId.nUnitID + 1},
                                LOGICGLOBALID{0, 0, 0}}) {
        m_mgr->slot_OnRecvChatDataArriveResponse(number, other, nullptr);
        EXPECT_EQ(m_mgr->pendingCount(), 1);
        EXPECT_EQ(m_mgr->resendTimerCount(), 1);
    }
    m_mgr->flushPendingStore();
    EXPECT_EQ(PendingChatStore::Load(Pentagon::GetCurrentUser()->GetAccount()).size(), 1);
    m_mgr->slot_OnRecvChatDataArriveResponse(number, friendId, nullptr);
    EXPECT_EQ(m_mgr->pendingCount(), 0);
    EXPECT_EQ(m_mgr->resendTimerCount(), 0);
    m_mgr->flushPendingStore();
    EXPECT_TRUE(PendingChatStore::Load(Pentagon::GetCurrentUser()->GetAccount()).isEmpty());
}

// A message whose arrival nobody answered when the sign-in ended (the
// service out of reach, say) is left with the server after the account's
// next sign-in; an answered one is not, nor one of another account.
TEST_F(ChatMgrTest, UnansweredMessagesOfASignInThatEndedAreLeftWithTheServerAfterTheNext)
{
    QDateTime now(QDate(2026, 5, 4), QTime(10, 0, 0));
    m_mgr->setClock([&now] { return now; });
    send(QStringLiteral("answered"));
    m_mgr->slot_OnRecvChatDataArriveResponse(m_bridge.sent.constLast().number, m_friend.globalID, nullptr);
    QStringList texts;
    for (int i = 0; i < 12; ++i) {
        now = now.addSecs(1);
        texts << wire(QStringLiteral("unanswered %1").arg(i));
        send(QStringLiteral("unanswered %1").arg(i));
    }
    // One whose save with the server was under way never heard the
    // server's word: it goes again, and its receiver knows it by its number
    // and time should the first save have reached the server.
    now = now.addSecs(1);
    texts << wire(QStringLiteral("being saved"));
    send(QStringLiteral("being saved"));
    m_mgr->slot_SendDataIncludeChatDataFailed(-20, m_bridge.sent.constLast().number);
    ASSERT_EQ(m_bridge.saved.size(), 1);
    m_bridge.saved.clear();
    QList<int> numbers;
    for (const Sent& s : std::as_const(m_bridge.sent)) {
        if (!numbers.contains(s.number))
            numbers << s.number;
    }
    m_mgr->slot_Logout();
    EXPECT_TRUE(m_bridge.saved.isEmpty());
    now = now.addSecs(60);
    m_mgr->resumeAfterSignIn();
    // In the order sent, each with the time and number it was sent with.
    ASSERT_EQ(m_bridge.saved.size(), 13);
    for (int i = 0; i < 13; ++i) {
        EXPECT_EQ(m_bridge.saved[i].text, texts[i]);
        EXPECT_EQ(m_bridge.saved[i].time, QDateTime(QDate(2026, 5, 4), QTime(10, 0, 1 + i))
                                              .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        EXPECT_EQ(m_bridge.saved[i].participants, copyReceivers(m_friend.globalID, numbers[1 + i]));
        EXPECT_EQ(m_bridge.saved[i].receiver, m_friend.globalID);
    }
    EXPECT_EQ(m_mgr->pendingCount(), 13);
    for (const SavedOffline& saved : std::as_const(m_bridge.saved))
        m_mgr->slot_OnSaveOfflineMsg(saved.number, 0);
    EXPECT_EQ(m_mgr->pendingCount(), 0);
    m_bridge.saved.clear();

    // Nothing goes twice, nor after the server kept it.
    m_mgr->slot_Logout();
    m_mgr->resumeAfterSignIn();
    EXPECT_TRUE(m_bridge.saved.isEmpty());
}

TEST_F(ChatMgrTest, AnOfflineBatchFromAStrangerAsksOnceAndShowsAllInOrder)
{
    offline(4242, m_stranger, QStringLiteral("2026-03-01 08:00:01"), QStringLiteral("first"), 3);
    offline(4242, m_stranger, QStringLiteral("2026-03-01 08:00:02"), QStringLiteral("second"), 3);
    EXPECT_TRUE(m_bridge.lookups.isEmpty());
    offline(4242, m_stranger, QStringLiteral("2026-03-01 08:00:03"), QStringLiteral("third"), 3);
    ASSERT_EQ(m_bridge.lookups.size(), 1);
    const int flag = m_bridge.lookups[0].first;
    EXPECT_EQ(m_bridge.lookups[0].second, m_stranger.globalID);
    // Its own flag: never one the other managers' answers come under.
    for (int taken : {0, 1, 100, 101, 102, 200, 300, 4242})
        EXPECT_NE(flag, taken);
    EXPECT_EQ(m_mgr->chatWindow(555), nullptr);

    m_mgr->slot_RecvGetUserInfoResponseByGlobalID(flag, 0, m_stranger);
    ChatWindow* w = m_mgr->chatWindow(555);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(w->chatId(), 4242);
    const QString shown = shownIn(555);
    EXPECT_LT(shown.indexOf(QStringLiteral("first")), shown.indexOf(QStringLiteral("second")));
    EXPECT_LT(shown.indexOf(QStringLiteral("second")), shown.indexOf(QStringLiteral("third")));
    QSqlQuery q(QStringLiteral("select datetime from base_chat_history order by id"));
    QStringList times;
    while (q.next())
        times << q.value(0).toString();
    EXPECT_EQ(times, (QStringList{QStringLiteral("(2026-03-01 08:00:01)"), QStringLiteral("(2026-03-01 08:00:02)"),
                                  QStringLiteral("(2026-03-01 08:00:03)")}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from stranger")), 1);
    EXPECT_EQ(m_mgr->storedOfflineCount(), 0);
    // The same answer again delivers nothing more.
    m_mgr->slot_RecvGetUserInfoResponseByGlobalID(flag, 0, m_stranger);
    EXPECT_EQ(count(QStringLiteral("select count(*) from base_chat_history")), 3);
}

TEST_F(ChatMgrTest, OfflineMessagesNeverStallOnOneLostItem)
{
    // Two senders under one chat id; the third item of the batch never
    // arrives, the friend's goes straight to his window after the wait.
    offline(77, m_friend, QStringLiteral("2026-03-01 08:00:01"), QStringLiteral("from lina"), 3);
    offline(77, m_stranger, QStringLiteral("2026-03-01 08:00:02"), QStringLiteral("from zed"), 3);
    ASSERT_TRUE(waitFor([this] { return m_mgr->chatWindow(99) != nullptr; }));
    EXPECT_TRUE(shownIn(99).contains(QStringLiteral("from lina")));
    EXPECT_FALSE(shownIn(99).contains(QStringLiteral("from zed")));
    ASSERT_EQ(m_bridge.lookups.size(), 1);
    // The stranger's record never comes: after the last ask his message
    // shows all the same.
    ASSERT_TRUE(waitFor([this] { return m_mgr->chatWindow(555) != nullptr; }));
    EXPECT_TRUE(shownIn(555).contains(QStringLiteral("from zed")));
    EXPECT_EQ(m_mgr->storedOfflineCount(), 0);
    EXPECT_EQ(m_bridge.lookups.size(), 5);
    // Error answers and empty batches are ignored.
    m_mgr->slot_RecvOfflineMsg(0, -3, 0, CLogicGlobalIDArray(), u"", LOGICGLOBALID(), LOGICGLOBALID(), u"", 0);
    EXPECT_EQ(m_mgr->storedOfflineCount(), 0);
}

// An offline sender's record may come late or not at all: his messages are
// never filed under an empty login id, and get his own once it is known.
TEST_F(ChatMgrTest, OfflineMessagesWaitForTheirSendersLoginId)
{
    StructFriendInfo wrongId = m_stranger;
    wrongId.globalID.nUnitID = 556;
    StructFriendInfo noLogin = m_stranger;
    noLogin.szLoginID[0] = 0;
    enum class Then { Nothing, RecordLate, OnlineMessage, RefreshedInfo, ClosedThenOnline };
    const struct {
        const char* name;
        QList<StructFriendInfo> answers;  // given to the first asks, in order
        bool shownBeforeLoginId;
        Then then;
    } cases[] = {
        {"answered at the third ask", {wrongId, noLogin, m_stranger}, false, Then::Nothing},
        {"never answered, record comes late", {}, true, Then::RecordLate},
        {"never answered, he writes again", {}, true, Then::OnlineMessage},
        {"never answered, his details arrive", {}, true, Then::RefreshedInfo},
        {"never answered, window closed first", {}, true, Then::ClosedThenOnline},
    };
    int number = 700;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_mgr->slot_Logout();
        QSqlQuery(QStringLiteral("delete from base_chat_history"));
        QSqlQuery(QStringLiteral("delete from stranger"));
        m_bridge.lookups.clear();
        m_bridge.directory.clear();
        // A conversation of its own in each case: the same batch again after
        // a sign-out would be the server's repeat of a kept one.
        const int chatId = 31 + int(&c - cases);
        offline(chatId, m_stranger, QStringLiteral("2026-03-01 08:00:01"), QStringLiteral("one"), 2);
        offline(chatId, m_stranger, QStringLiteral("2026-03-01 08:00:02"), QStringLiteral("two"), 2);
        for (const StructFriendInfo& answer : c.answers) {
            ASSERT_TRUE(waitFor([&] { return !m_bridge.lookups.isEmpty(); }));
            const int asked = int(m_bridge.lookups.size());
            EXPECT_EQ(m_mgr->chatWindow(555), nullptr);
            m_mgr->slot_RecvGetUserInfoResponseByGlobalID(m_bridge.lookups[0].first, 0, answer);
            if (&answer != &c.answers.constLast()) {
                ASSERT_TRUE(waitFor([&] { return m_bridge.lookups.size() > asked; }));
            }
        }
        ASSERT_TRUE(waitFor([this] { return m_mgr->chatWindow(555) != nullptr; }));
        ChatWindow* w = m_mgr->chatWindow(555);
        EXPECT_TRUE(shownIn(555).contains(QStringLiteral("two")));
        // Every ask of one conversation carries one flag, and they end.
        const int asks = int(m_bridge.lookups.size());
        EXPECT_LE(asks, 5);
        for (const auto& ask : m_bridge.lookups)
            EXPECT_EQ(ask.first, m_bridge.lookups[0].first);
        if (c.shownBeforeLoginId) {
            EXPECT_EQ(asks, 5);
            EXPECT_EQ(count(QStringLiteral("select count(*) from base_chat_history")), 0);
            EXPECT_EQ(count(QStringLiteral("select count(*) from stranger")), 0);
            EXPECT_EQ(w->heldRecordCount(), 2);
        }
        switch (c.then) {
        case Then::Nothing:
            break;
        case Then::RecordLate:
            m_mgr->slot_RecvGetUserInfoResponseByGlobalID(m_bridge.lookups[0].first, 0, m_stranger);
            break;
        case Then::OnlineMessage:
            // A message of his own makes the client ask the service again.
            m_bridge.directory = {m_stranger};
            receive(++number, m_stranger, QStringLiteral("three"));
            break;
        case Then::RefreshedInfo:
            m_mgr->slot_RefreshContactInfo(m_stranger);
            break;
        case Then::ClosedThenOnline:
            w->close();
            QCoreApplication::sendPostedEvents(m_mgr.get());
            ASSERT_EQ(m_mgr->chatWindow(555), nullptr);
            m_bridge.directory = {m_stranger};
            receive(++number, m_stranger, QStringLiteral("three"));
            break;
        }
        QTest::qWait(1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from base_chat_history where chat_participant_loginid=''")), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from stranger where stranger_loginid=''")), 0);
        EXPECT_EQ(count(QStringLiteral("select count(*) from stranger where stranger_loginid='zed'")), 1);
        QSqlQuery q(QStringLiteral("select chat_participant_loginid, sender_loginid, datetime from base_chat_history "
                                   "order by id"));
        QStringList rows;
        while (q.next())
            rows << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString() + QLatin1Char(' ')
                        + q.value(2).toString();
        ASSERT_GE(rows.size(), 2);
        EXPECT_EQ(rows[0], QStringLiteral("zed zed (2026-03-01 08:00:01)"));
        EXPECT_EQ(rows[1], QStringLiteral("zed zed (2026-03-01 08:00:02)"));
        EXPECT_EQ(rows.size(), (c.then == Then::OnlineMessage || c.then == Then::ClosedThenOnline) ? 3 : 2);
        ASSERT_NE(m_mgr->chatWindow(555), nullptr);
        EXPECT_EQ(m_mgr->chatWindow(555)->heldRecordCount(), 0);
        EXPECT_EQ(platform::FromWide(m_mgr->chatWindow(555)->contact().szLoginID, LOGIN_ID_LEN), QStringLiteral("zed"));
    }
}

TEST_F(ChatMgrTest, EachOfflineBatchIsReportedOnceAllOfItIsSaved)
{
    QList<bool> reports;
    QObject::connect(m_mgr.get(), &ChatMgr::signal_OfflineMsgKept, m_mgr.get(),
                     [&reports](bool kept) { reports << kept; });
    // A friend's batch is saved as its last message comes.
    offline(1, m_friend, QStringLiteral("2026-03-01 08:00:01"), QStringLiteral("a1"), 2);
    EXPECT_TRUE(reports.isEmpty());
    offline(1, m_friend, QStringLiteral("2026-03-01 08:00:02"), QStringLiteral("a2"), 2);
    EXPECT_EQ(reports, QList<bool>{true});

    // A batch with a stranger's message waits for his record.
    offline(2, m_friend, QStringLiteral("2026-03-01 08:00:03"), QStringLiteral("b1"), 2);
    offline(3, m_stranger, QStringLiteral("2026-03-01 08:00:04"), QStringLiteral("b2"), 2);
    EXPECT_EQ(reports.size(), 1);
    ASSERT_EQ(m_bridge.lookups.size(), 1);
    m_mgr->slot_RecvGetUserInfoResponseByGlobalID(m_bridge.lookups[0].first, 0, m_stranger);
    EXPECT_EQ(reports, (QList<bool>{true, true}));
    EXPECT_EQ(count(QStringLiteral("select count(*) from base_chat_history")), 4);

    // A batch whose record cannot be written is shown, and kept: the user
    // is told that the history cannot be saved, and the server's next
    // answer would only show it again.
    const int told = ChatHistoryHealth::TimesTold();
    ASSERT_TRUE(QSqlQuery().exec(QStringLiteral("alter table base_chat_history rename to held_aside")));
    offline(1, m_friend, QStringLiteral("2026-03-01 08:00:05"), QStringLiteral("c1"), 1);
    ASSERT_TRUE(QSqlQuery().exec(QStringLiteral("alter table held_aside rename to base_chat_history")));
    EXPECT_EQ(reports, (QList<bool>{true, true, true}));
    EXPECT_TRUE(shownIn(99).contains(QStringLiteral("c1")));
    EXPECT_EQ(ChatHistoryHealth::TimesTold(), told + 1);
    ChatHistoryHealth::Box()->hide();
    // The next one starts afresh.
    offline(1, m_friend, QStringLiteral("2026-03-01 08:00:06"), QStringLiteral("d1"), 1);
    EXPECT_EQ(reports, (QList<bool>{true, true, true, true}));
    // Refusals and empty answers report nothing.
    m_mgr->slot_RecvOfflineMsg(0, -3, 0, CLogicGlobalIDArray(), u"", LOGICGLOBALID(), LOGICGLOBALID(), u"", 0);
    EXPECT_EQ(reports.size(), 4);

    // A stranger whose record never comes: shown, but held unsaved without
    // his login id, so the batch is not kept.
    StructFriendInfo silent = m_stranger;
    silent.globalID.nUnitID = 777;
    offline(9, silent, QStringLiteral("2026-03-01 08:00:07"), QStringLiteral("e1"), 1);
    ASSERT_TRUE(waitFor([&reports] { return reports.size() == 5; }));
    EXPECT_EQ(reports.last(), false);
    EXPECT_TRUE(shownIn(777).contains(QStringLiteral("e1")));
}

// A batch held for a sender whose record never came (its messages shown,
// their records waiting for his login id) is reported kept once his record
// comes after all and the messages are recorded, so the next request
// confirms it; unless the next batch came first, whose request confirmed
// it already.
TEST_F(ChatMgrTest, AHeldBatchIsReportedKeptOnceItsRecordsAreWritten)
{
    QList<bool> reports;
    QObject::connect(m_mgr.get(), &ChatMgr::signal_OfflineMsgKept, m_mgr.get(),
                     [&reports](bool kept) { reports << kept; });
    const struct
    {
        const char* name;
        bool nextBatchFirst;
        int unitId;
    } cases[] = {{"named later", false, 777}, {"the next batch first", true, 778}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        reports.clear();
        m_bridge.lookups.clear();
        const StructFriendInfo silent =
            person(QStringLiteral("quiet%1").arg(c.unitId), QStringLiteral("Quiet"), gid(2, 7, c.unitId));
        const QString body = QStringLiteral("held %1").arg(c.unitId);
        offline(9, silent, QStringLiteral("2026-03-01 08:00:07"), body, 1);
        ASSERT_TRUE(waitFor([&reports] { return !reports.isEmpty(); }));
        EXPECT_EQ(reports, QList<bool>{false});
        if (c.nextBatchFirst) {
            offline(1, m_friend, QStringLiteral("2026-03-01 08:00:08"), QStringLiteral("next %1").arg(c.unitId), 1);
            EXPECT_EQ(reports, (QList<bool>{false, true}));
        }
        ASSERT_FALSE(m_bridge.lookups.isEmpty());
        m_mgr->slot_RecvGetUserInfoResponseByGlobalID(m_bridge.lookups.constLast().first, 0, silent);
        EXPECT_EQ(reports, (QList<bool>{false, true}));
        EXPECT_EQ(count(QStringLiteral("select count(*) from base_chat_history where plain_msg like '%%1%'").arg(body)), 1);
    }
}

TEST_F(ChatMgrTest, ABatchGivenAgainAtTheNextSignInIsRecordedOnce)
{
    QList<bool> reports;
    QObject::connect(m_mgr.get(), &ChatMgr::signal_OfflineMsgKept, m_mgr.get(),
                     [&reports](bool kept) { reports << kept; });
    const auto times = [](const QString& text) {
        return count(QStringLiteral("select count(*) from base_chat_history where instr(plain_msg, '%1') > 0").arg(text));
    };
    const QString t1 = QStringLiteral("2026-03-01 08:00:01");
    const QString t2 = QStringLiteral("2026-03-01 08:00:02");
    const QString t3 = QStringLiteral("2026-03-01 08:00:03");
    Pentagon::GetCurrentUser()->SetAccount(QStringLiteral("sam.k"));

    // Kept; the server goes down before it hears the next request.
    offline(4, m_friend, t1, QStringLiteral("first note"), 2);
    offline(4, m_friend, t2, QStringLiteral("second note"), 2);
    ASSERT_EQ(reports, QList<bool>{true});
    m_mgr->slot_Logout();
    // The next sign-in gets the batch again, with a message that came since.
    offline(4, m_friend, t1, QStringLiteral("first note"), 3);
    offline(4, m_friend, t2, QStringLiteral("second note"), 3);
    offline(4, m_friend, t3, QStringLiteral("third note"), 3);
    EXPECT_EQ(reports, (QList<bool>{true, true}));
    EXPECT_EQ(times(QStringLiteral("first note")), 1);
    EXPECT_EQ(times(QStringLiteral("second note")), 1);
    EXPECT_EQ(times(QStringLiteral("third note")), 1);
    EXPECT_TRUE(shownIn(99).contains(QStringLiteral("third note")));

    // Later in a sign-in the server has confirmed the batch before: the
    // same words at the same second are a message of their own.
    offline(4, m_friend, t3, QStringLiteral("third note"), 1);
    EXPECT_EQ(times(QStringLiteral("third note")), 2);
    // A batch that starts otherwise is no repeat, whatever it holds after.
    m_mgr->slot_Logout();
    offline(4, m_friend, t1, QStringLiteral("fourth note"), 2);
    offline(4, m_friend, t3, QStringLiteral("third note"), 2);
    EXPECT_EQ(times(QStringLiteral("third note")), 3);

    // What could not be recorded is shown and kept (the user is told): the
    // server's next answer does not give it again.
    ASSERT_TRUE(QSqlQuery().exec(QStringLiteral("alter table base_chat_history rename to held_aside")));
    offline(4, m_friend, t1, QStringLiteral("lost note"), 1);
    ASSERT_TRUE(QSqlQuery().exec(QStringLiteral("alter table held_aside rename to base_chat_history")));
    EXPECT_EQ(reports.last(), true);
    EXPECT_EQ(times(QStringLiteral("lost note")), 0);
    ChatHistoryHealth::Box()->hide();

    // Another account's first batch is never taken for this one's.
    m_mgr->slot_Logout();
    Pentagon::GetCurrentUser()->SetAccount(QStringLiteral("other"));
    offline(4, m_friend, t1, QStringLiteral("lost note"), 1);
    EXPECT_EQ(times(QStringLiteral("lost note")), 1);
}

// One answer of the server, as the tests below give it twice.
struct OfflineNote
{
    const char* time;
    const char* body;
};
const OfflineNote kAnswer[] = {
    {"2026-03-01 08:00:01", "pr2-1"},
    // The same words again later: a message of its own.
    {"2026-03-01 08:00:05", "pr2-1"},
    // Alike in every field, sent within one second: two messages all the same.
    {"2026-03-01 08:00:06", "twice"},
    {"2026-03-01 08:00:06", "twice"},
    {"2026-03-01 08:00:07", "pr2-4"},
};
constexpr int kAnswerSize = int(std::size(kAnswer));

// The program ends (is killed) and starts again over the same account
// database: a new manager, nothing kept in the process.
void ChatMgrTest_Restart(std::unique_ptr<ChatMgr>& mgr, FakeBridge& bridge, const QString& database)
{
    mgr.reset();
    bridge = FakeBridge();
    UserDatabase::Close();
    ASSERT_TRUE(UserDatabase::Open(database));
    mgr = std::make_unique<ChatMgr>();
    mgr->setResendInterval(5);
    mgr->setOfflineWait(30, 60);
    bridge.attach(*mgr);
}

TEST_F(ChatMgrTest, ABatchGivenAgainAfterTheClientRestartedIsRecordedOnce)
{
    Pentagon::GetCurrentUser()->SetAccount(QStringLiteral("sam.k"));
    const QString database = m_dir.path() + QStringLiteral("/msg");
    const auto rows = [](const char* body, const char* time) {
        return count(QStringLiteral("select count(*) from base_chat_history where instr(plain_msg, '%1') > 0 and "
                                    "datetime = '(%2)'")
                         .arg(QLatin1String(body), QLatin1String(time)));
    };
    const auto giveAnswer = [this](int extra) {
        QList<bool> reports;
        QObject::connect(m_mgr.get(), &ChatMgr::signal_OfflineMsgKept, m_mgr.get(),
                         [&reports](bool kept) { reports << kept; });
        for (const OfflineNote& n : kAnswer)
            offline(4, m_friend, QLatin1String(n.time), QLatin1String(n.body), kAnswerSize + extra);
        if (extra)
            offline(4, m_friend, QStringLiteral("2026-03-01 08:00:09"), QStringLiteral("came since"), kAnswerSize + 1);
        return reports;
    };

    // Kept; the server never hears the next request, and the client ends.
    EXPECT_EQ(giveAnswer(0), QList<bool>{true});
    ChatMgrTest_Restart(m_mgr, m_bridge, database);
    // The next sign-in, in the new process, gets the batch again with one
    // message that came since.
    EXPECT_EQ(giveAnswer(1), QList<bool>{true});

    EXPECT_EQ(rows("pr2-1", "2026-03-01 08:00:01"), 1);
    EXPECT_EQ(rows("pr2-1", "2026-03-01 08:00:05"), 1);
    EXPECT_EQ(rows("twice", "2026-03-01 08:00:06"), 2);
    EXPECT_EQ(rows("pr2-4", "2026-03-01 08:00:07"), 1);
    EXPECT_EQ(rows("came since", "2026-03-01 08:00:09"), 1);
    EXPECT_EQ(count(QStringLiteral("select count(*) from base_chat_history")), kAnswerSize + 1);
    EXPECT_TRUE(shownIn(99).contains(QStringLiteral("came since")));
}

// The client killed at any moment of recording a batch (here: right after
// the k-th message's record, when the recent-contact file would be renamed
// into place) and started again: the batch given again is recorded so that
// every message is there exactly once, none lost.
TEST_F(ChatMgrTest, AClientKilledWhileRecordingABatchRecordsEachMessageOnce)
{
    Pentagon::GetCurrentUser()->SetAccount(QStringLiteral("sam.k"));
    for (int killedAfter = 0; killedAfter <= kAnswerSize; ++killedAfter) {
        SCOPED_TRACE(killedAfter);
        // A fresh account database, and what it holds at the kill: a copy of
        // what is committed.
        const QString database = m_dir.path() + QStringLiteral("/msg-%1").arg(killedAfter);
        const QString left = m_dir.path() + QStringLiteral("/killed-%1").arg(killedAfter);
        ChatMgrTest_Restart(m_mgr, m_bridge, database);
        int recorded = 0;
        const auto kill = [&left] { return QSqlQuery().exec(QStringLiteral("vacuum into '%1'").arg(left)); };
        if (killedAfter == 0) {
            ASSERT_TRUE(kill());
        }
        QObject::connect(m_mgr.get(), &ChatMgr::signal_MsgReminder, m_mgr.get(), [&](StructFriendInfo) {
            if (++recorded == killedAfter) {
                EXPECT_TRUE(kill());
            }
        });
        for (const OfflineNote& n : kAnswer)
            offline(4, m_friend, QLatin1String(n.time), QLatin1String(n.body), kAnswerSize);
        ASSERT_EQ(recorded, kAnswerSize);
        ASSERT_TRUE(QFileInfo::exists(left));

        ChatMgrTest_Restart(m_mgr, m_bridge, left);
        EXPECT_EQ(count(QStringLiteral("select count(*) from base_chat_history")), killedAfter);
        QList<bool> reports;
        QObject::connect(m_mgr.get(), &ChatMgr::signal_OfflineMsgKept, m_mgr.get(),
                         [&reports](bool kept) { reports << kept; });
        for (const OfflineNote& n : kAnswer)
            offline(4, m_friend, QLatin1String(n.time), QLatin1String(n.body), kAnswerSize);
        EXPECT_EQ(reports, QList<bool>{true});
        QSqlQuery q(QStringLiteral("select datetime, plain_msg from base_chat_history order by datetime, id"));
        QStringList stored;
        while (q.next())
            stored << q.value(0).toString() + QLatin1Char(' ') + q.value(1).toString();
        QStringList expected;
        for (const OfflineNote& n : kAnswer)
            expected << QStringLiteral("(%1) %2").arg(QLatin1String(n.time), QLatin1String(n.body));
        EXPECT_EQ(stored, expected);
    }
}

TEST_F(ChatMgrTest, LogoutStopsEveryTimerAndForgetsTheAccountsTraffic)
{
    send(QStringLiteral("one"));
    send(QStringLiteral("two"));
    offline(5, m_stranger, QStringLiteral("2026-03-01 08:00:01"), QStringLiteral("waiting"), 1);
    ASSERT_EQ(m_bridge.lookups.size(), 1);
    receive(42, m_friend, QStringLiteral("seen"));
    ASSERT_EQ(m_mgr->resendTimerCount(), 2);

    m_mgr->slot_Logout();
    EXPECT_EQ(m_mgr->resendTimerCount(), 0);
    EXPECT_EQ(m_mgr->pendingCount(), 0);
    EXPECT_EQ(m_mgr->storedOfflineCount(), 0);
    EXPECT_TRUE(m_mgr->chatWindowIds().isEmpty());
    const int sends = m_bridge.sent.size();
    QTest::qWait(80);
    EXPECT_EQ(m_bridge.sent.size(), sends);
    // Late answers for the old account find nothing to act on.
    m_mgr->slot_RecvGetUserInfoResponseByGlobalID(m_bridge.lookups[0].first, 0, m_stranger);
    m_mgr->slot_OnRecvChatDataArriveResponse(m_bridge.sent[0].number, m_friend.globalID, nullptr);
    EXPECT_TRUE(m_mgr->chatWindowIds().isEmpty());
    // The next account starts without the old received numbers.
    receive(42, m_friend, QStringLiteral("seen"));
    EXPECT_NE(m_mgr->chatWindow(99), nullptr);
}

TEST_F(ChatMgrTest, WindowsKeepTheirChatIdAndClosedOnesAreDeletedLater)
{
    const int before = m_mgr->chatWindowIds().size();
    m_mgr->slot_StartChat(m_friend);
    ChatWindow* w = m_mgr->chatWindow(99);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->chatId() / 1000, 11);
    EXPECT_TRUE(w->isVisible());
    const int id = w->chatId();
    receive(7, m_friend, QStringLiteral("other id"), 123456);
    EXPECT_EQ(w->chatId(), id);
    // A second start shows the same window and tells the main window.
    QList<int> viewed;
    QObject::connect(m_mgr.get(), &ChatMgr::signal_ViewMsgInitiatively, m_mgr.get(),
                     [&viewed](LOGICGLOBALID g) { viewed << g.nUnitID; });
    m_mgr->slot_StartChat(m_friend);
    EXPECT_EQ(viewed, QList<int>{99});
    EXPECT_EQ(m_mgr->activateChatWindow(m_friend.globalID), 0);
    EXPECT_EQ(m_mgr->activateChatWindow(m_stranger.globalID), -1);

    w->close();
    EXPECT_NE(m_mgr->chatWindow(99), nullptr);
    QCoreApplication::sendPostedEvents(m_mgr.get(), ChatMgr::DeleteChatWindowEvent);
    EXPECT_EQ(m_mgr->chatWindow(99), nullptr);
    EXPECT_EQ(m_mgr->chatWindowIds().size(), before);
}

// A copy of a message this account recorded is dropped, whether it comes
// live (a resend whose sender missed the answer) or from the server's store
// (its sender's sign-in ended before the answer came), in this process or
// the next: the same sender, number, sending time and text is one message.
TEST_F(ChatMgrTest, AMessageRecordedOnceIsKnownWhenACopyComesLiveOrFromTheServer)
{
    const QString database = m_dir.path() + QStringLiteral("/msg");
    QList<bool> kept;
    const auto listen = [this, &kept] {
        QObject::connect(m_mgr.get(), &ChatMgr::signal_RecvChatDataKept, m_mgr.get(),
                         [&kept](int, LOGICGLOBALID, bool k) { kept << k; });
    };
    listen();
    // As the payload's text field comes from a sender: the text, and the
    // time it was sent after the text's end.
    const auto live = [this](int number, const QString& body, const QString& sentTime) {
        QByteArray bytes = wire(body).toUtf8() + QByteArray(1, 0) + sentTime.toLatin1() + QByteArray(1, 0);
        CLogicGlobalIDArray ids;
        ids.Add(m_self.globalID);
        m_mgr->slot_RecvChatData(number, reinterpret_cast<LPBYTE>(bytes.data()), DWORD(bytes.size()), m_friend,
                                 99000, ids);
    };
    const auto stored = [](const QString& body) {
        return count(QStringLiteral("select count(*) from base_chat_history where instr(plain_msg, '%1') > 0")
                         .arg(body));
    };
    const QString t1 = QStringLiteral("2026-05-04 10:00:01");
    const QString t2 = QStringLiteral("2026-05-04 10:00:02");

    // Recorded live and answered late: the sender never heard the answer.
    live(700, QStringLiteral("slow one"), t1);
    live(699, QStringLiteral("slow two"), t1);
    EXPECT_EQ(kept, (QList<bool>{true, true}));
    // Its resends, in this process and the next, are the same messages.
    live(700, QStringLiteral("slow one"), t1);
    m_mgr->slot_Logout();
    ChatMgrTest_Restart(m_mgr, m_bridge, database);
    kept.clear();
    listen();
    live(699, QStringLiteral("slow two"), t1);
    EXPECT_EQ(kept, QList<bool>{true});
    EXPECT_EQ(m_mgr->chatWindow(99), nullptr);

    // The next sign-in: the server gives the copies the sender left with
    // it, with genuinely other messages of the same number among them.
    QList<bool> reports;
    QObject::connect(m_mgr.get(), &ChatMgr::signal_OfflineMsgKept, m_mgr.get(),
                     [&reports](bool k) { reports << k; });
    // Copies in this build's form and in the form an earlier build left
    // them with the server are known alike.
    const struct
    {
        const char* time;
        int number;
        const char* body;
        bool earlierForm;
    } answer[] = {
        {"2026-05-04 10:00:01", 700, "slow one", false},
        {"2026-05-04 10:00:01", 699, "slow two", false},
        {"2026-05-04 10:00:01", 700, "other words", true},
        {"2026-05-04 10:00:02", 700, "slow one", false},
        {"2026-05-04 10:00:02", 698, "left twice", true},
        {"2026-05-04 10:00:02", 698, "left twice", false},
        {"2026-05-04 10:00:01", 700, "slow one", true},
        {"2026-05-04 10:00:01", 699, "slow two", true},
    };
    for (const auto& m : answer)
        offlineCopy(4, m_friend, QLatin1String(m.time), m.number, QLatin1String(m.body), int(std::size(answer)),
                    m.earlierForm);
    EXPECT_EQ(reports, QList<bool>{true});
    EXPECT_EQ(stored(QStringLiteral("slow one")), 2);
    EXPECT_EQ(stored(QStringLiteral("slow two")), 1);
    EXPECT_EQ(stored(QStringLiteral("other words")), 1);
    EXPECT_EQ(stored(QStringLiteral("left twice")), 1);
    const QString shown = shownIn(99);
    EXPECT_EQ(shown.count(QStringLiteral("slow one")), 1);
    EXPECT_EQ(shown.count(QStringLiteral("slow two")), 0);
    EXPECT_EQ(shown.count(QStringLiteral("other words")), 1);
    EXPECT_EQ(shown.count(QStringLiteral("left twice")), 1);
    // Shown and recorded at the time it was sent, without its number.
    EXPECT_EQ(count(QStringLiteral("select count(*) from base_chat_history where datetime='(%1)'").arg(t2)), 2);
    EXPECT_FALSE(shown.contains(QLatin1Char('#')));

    // A live copy of one that came from the server is known too, and a
    // message of the same number and words sent at another time is not.
    kept.clear();
    live(698, QStringLiteral("left twice"), t2);
    live(698, QStringLiteral("left twice"), QStringLiteral("2026-05-04 10:00:03"));
    EXPECT_EQ(kept, (QList<bool>{true, true}));
    EXPECT_EQ(stored(QStringLiteral("left twice")), 2);
    EXPECT_EQ(shownIn(99).count(QStringLiteral("left twice")), 2);
}

// When the history cannot be written (the disk full, the database
// read-only) or the received-message table is of another build's shape, a
// message is still shown once and answered as arrived, its resends and its
// copy from the server are known as it, and the user is told once, and why;
// a table of another shape is kept aside and made anew, and records again.
TEST_F(ChatMgrTest, AHistoryThatCannotBeWrittenShowsEachMessageOnceAndTellsWhy)
{
    enum class Fault { FullDisk, ReadOnly, ForeignTable, Fifo };
    const QString latest = QLatin1String(ReceivedChatLedger::kTable);
    const QString past = QLatin1String(ReceivedChatLedger::kPastTable);
    const QString columns = QStringLiteral("id integer primary key autoincrement, sender_unittype integer, "
                                           "sender_clusterid integer, sender_unitid integer, number integer, "
                                           "sent_time text, digest blob");
    // A sender's 200 latest notes, as the previous release kept them: the
    // next note moves the oldest among the past notes.
    const QString previousRelease = QStringLiteral("create table %1 (%2)").arg(latest, columns);
    const QString twoHundred =
        QStringLiteral("insert into %1 (sender_unittype, sender_clusterid, sender_unitid, number, sent_time, digest) "
                       "with recursive n(i) as (select 1 union all select i+1 from n where i < %2) "
                       "select 2, 7, 99, i, '2026-05-01 09:00:00', x'01' from n")
            .arg(latest)
            .arg(ReceivedChatLedger::MaxPerSender);
    const struct
    {
        const char* name;
        Fault fault;
        // What the notice names; none: the history records.
        const char* reason;
        // What the database holds before (another build's tables).
        QStringList setup;
        // The table kept aside and the rows it holds; -1: nothing holds its
        // name.
        const char* aside;
        int asideRows;
    } cases[] = {
        {"full disk", Fault::FullDisk, "full", {}, nullptr, 0},
        {"read-only database", Fault::ReadOnly, "can only be read", {}, nullptr, 0},
        {"a fifo in the database's place", Fault::Fifo, "cannot be opened", {}, nullptr, 0},
        {"received-message table of another shape",
         Fault::ForeignTable,
         nullptr,
         {QStringLiteral("create table %1 (id integer primary key, sender text, seen text)").arg(latest),
          QStringLiteral("insert into %1 (sender, seen) values('x', 'y')").arg(latest),
          QStringLiteral("create index %1_sender on %1 (sender)").arg(latest)},
         ReceivedChatLedger::kAsideTable,
         1},
        {"the previous release's table, full for the sender",
         Fault::ForeignTable,
         nullptr,
         {previousRelease, twoHundred},
         ReceivedChatLedger::kAsideTable,
         -1},
        {"received-message table that refuses every row",
         Fault::ForeignTable,
         nullptr,
         {QStringLiteral("create table %1 (%2, check(0))").arg(latest, columns)},
         ReceivedChatLedger::kAsideTable,
         0},
        {"received-message table whose trigger refuses every row",
         Fault::ForeignTable,
         nullptr,
         {previousRelease,
          QStringLiteral("create trigger refuse before insert on %1 begin select raise(abort, 'no'); end").arg(latest)},
         ReceivedChatLedger::kAsideTable,
         0},
        {"a view where the table's aside goes",
         Fault::ForeignTable,
         nullptr,
         {QStringLiteral("create table %1 (id integer primary key, sender text)").arg(latest),
          QStringLiteral("insert into %1 (sender) values('x')").arg(latest),
          QStringLiteral("create view %1 as select 1 as one").arg(QLatin1String(ReceivedChatLedger::kAsideTable))},
         ReceivedChatLedger::kAsideTable,
         1},
        {"past notes' name held by a view",
         Fault::ForeignTable,
         nullptr,
         {previousRelease, twoHundred, QStringLiteral("create view %1 as select 1 as one").arg(past)},
         ReceivedChatLedger::kPastAsideTable,
         -1},
        {"past notes' name held by an index",
         Fault::ForeignTable,
         nullptr,
         {previousRelease, twoHundred, QStringLiteral("create index %1 on %2 (number)").arg(past, latest)},
         ReceivedChatLedger::kPastAsideTable,
         -1},
        {"past notes' table of other columns",
         Fault::ForeignTable,
         nullptr,
         {previousRelease, twoHundred, QStringLiteral("create table %1 (id integer primary key, what text)").arg(past),
          QStringLiteral("insert into %1 (what) values('x')").arg(past)},
         ReceivedChatLedger::kPastAsideTable,
         1},
        {"received-message notes dropped by a trigger for real senders only",
         Fault::ForeignTable,
         nullptr,
         {previousRelease,
          QStringLiteral("create trigger drop_real after insert on %1 when new.sender_unitid <> 0 "
                         "begin delete from %1 where id = new.id; end")
              .arg(latest)},
         ReceivedChatLedger::kAsideTable,
         0},
        {"received-message notes refused by a trigger for real senders only",
         Fault::ForeignTable,
         nullptr,
         {previousRelease,
          QStringLiteral("create trigger refuse_real before insert on %1 when new.sender_unitid <> 0 "
                         "begin select raise(abort, 'no'); end")
              .arg(latest)},
         ReceivedChatLedger::kAsideTable,
         0},
        {"past notes changed by a trigger for real senders only",
         Fault::ForeignTable,
         nullptr,
         {previousRelease, twoHundred,
          QStringLiteral("create table %1 (%2)").arg(past, columns),
          QStringLiteral("create trigger shift_real after insert on %1 when new.sender_unitid <> 0 "
                         "begin update %1 set number = number + 1000 where id = new.id; end")
              .arg(past)},
         ReceivedChatLedger::kPastAsideTable,
         0},
        {"past notes' table without its digest",
         Fault::ForeignTable,
         nullptr,
         {previousRelease, twoHundred,
          QStringLiteral("create table %1 (id integer primary key autoincrement, sender_unittype integer, "
                         "sender_clusterid integer, sender_unitid integer, number integer, sent_time text)")
              .arg(past)},
         ReceivedChatLedger::kPastAsideTable,
         0},
    };
    const QString t1 = QStringLiteral("2026-05-04 10:00:01");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (m_mgr)
            m_mgr->slot_Logout();
        m_mgr.reset();
        UserDatabase::Close();
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString database = dir.filePath(QStringLiteral("msg"));
        std::unique_ptr<SmallDisk> disk;
        if (c.fault == Fault::FullDisk) {
            disk = std::make_unique<SmallDisk>(dir.path(), 2);
            if (!disk->problem().isEmpty())
                OXU_SKIP_OR_FAIL(disk->problem().toStdString());
        }
        if (c.fault == Fault::Fifo) {
            ASSERT_EQ(::mkfifo(QFile::encodeName(database).constData(), 0600), 0) << std::strerror(errno);
            EXPECT_FALSE(UserDatabase::Open(database));
        } else {
            ASSERT_TRUE(UserDatabase::Open(database));
        }
        switch (c.fault) {
        case Fault::Fifo:
            break;
        case Fault::FullDisk:
            // The log emptied: the next write must grow a file.
            ASSERT_TRUE(QSqlQuery().exec(QStringLiteral("pragma wal_checkpoint(TRUNCATE)")));
            ASSERT_TRUE(disk->fill());
            break;
        case Fault::ReadOnly: {
            UserDatabase::Close();
            ASSERT_TRUE(QFile::setPermissions(database, QFileDevice::ReadOwner));
            // As SQLite opens a file it may only read (root may write any).
            QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"));
            db.setDatabaseName(database);
            db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
            ASSERT_TRUE(db.open());
            break;
        }
        case Fault::ForeignTable:
            for (const QString& statement : c.setup) {
                QSqlQuery query;
                ASSERT_TRUE(query.exec(statement)) << query.lastError().text().toStdString();
            }
            break;
        }
        m_bridge = FakeBridge();
        m_mgr = std::make_unique<ChatMgr>();
        m_mgr->setResendInterval(5);
        m_mgr->setOfflineWait(30, 60);
        m_bridge.attach(*m_mgr);
        QList<bool> kept;
        QObject::connect(m_mgr.get(), &ChatMgr::signal_RecvChatDataKept, m_mgr.get(),
                         [&kept](int, LOGICGLOBALID, bool k) { kept << k; });
        QList<bool> reports;
        QObject::connect(m_mgr.get(), &ChatMgr::signal_OfflineMsgKept, m_mgr.get(),
                         [&reports](bool k) { reports << k; });
        const auto live = [this](int number, const QString& body) {
            QByteArray bytes = wire(body).toUtf8() + QByteArray(1, 0) + QByteArray("2026-05-04 10:00:01")
                + QByteArray(1, 0);
            CLogicGlobalIDArray ids;
            ids.Add(m_self.globalID);
            m_mgr->slot_RecvChatData(number, reinterpret_cast<LPBYTE>(bytes.data()), DWORD(bytes.size()), m_friend,
                                     99000, ids);
        };
        const int toldBefore = ChatHistoryHealth::TimesTold();

        // A message and its eight resends, then another.
        for (int i = 0; i <= ChatMgr::MaxResends; ++i)
            live(700, QStringLiteral("said once"));
        live(701, QStringLiteral("said next"));
        EXPECT_EQ(kept, QList<bool>(ChatMgr::MaxResends + 2, true));
        // The copy its sender left with the server, and one he left only
        // there.
        offline(4, m_friend, t1 + QStringLiteral(" #700"), QStringLiteral("said once"), 2);
        offline(4, m_friend, QStringLiteral("2026-05-04 10:00:05 #702"), QStringLiteral("said offline"), 2);
        EXPECT_EQ(reports, QList<bool>{true});
        const QString shown = shownIn(99);
        EXPECT_EQ(shown.count(QStringLiteral("said once")), 1);
        EXPECT_EQ(shown.count(QStringLiteral("said next")), 1);
        EXPECT_EQ(shown.count(QStringLiteral("said offline")), 1);

        if (c.reason) {
            EXPECT_EQ(ChatHistoryHealth::TimesTold() - toldBefore, 1);
            EXPECT_TRUE(ChatHistoryHealth::Box()->isVisible());
            EXPECT_TRUE(ChatHistoryHealth::Box()->Text().contains(QLatin1String(c.reason)))
                << ChatHistoryHealth::Box()->Text().toStdString();
            ChatHistoryHealth::Box()->hide();
        } else {
            EXPECT_EQ(ChatHistoryHealth::TimesTold(), toldBefore);
            EXPECT_EQ(count(QStringLiteral("select count(*) from base_chat_history")), 3);
            EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where number >= 700").arg(latest)), 3);
            if (c.asideRows < 0) {
                EXPECT_EQ(count(QStringLiteral("select count(*) from sqlite_master where name='%1'").arg(c.aside)), 0);
            } else {
                EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(c.aside)), c.asideRows);
            }
            // Notes again, their bounds kept: a sender's oldest moved among
            // the past notes.
            EXPECT_LE(count(QStringLiteral("select count(*) from %1").arg(latest)), ReceivedChatLedger::MaxPerSender);
            if (c.setup.contains(twoHundred)) {
                EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(past)), 3);
            }
        }
        m_mgr->slot_Logout();
        m_mgr.reset();
        UserDatabase::Close();
        if (c.fault == Fault::ReadOnly)
            QFile::setPermissions(database, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    }
    // As the fixture leaves it.
    ASSERT_TRUE(UserDatabase::Open(m_dir.path() + QStringLiteral("/msg")));
    m_bridge = FakeBridge();
    m_mgr = std::make_unique<ChatMgr>();
    m_bridge.attach(*m_mgr);
}

// The file system that holds the history meets an error in the middle of a
// sign-in and goes read-only (the file itself can still be written, as far
// as its permissions go): the message is shown once, and the notice names
// the read-only disk, not the driver's text.
TEST_F(ChatMgrTest, AHistoryOnADiskThatTurnsReadOnlyIsToldAsReadOnly)
{
    stopManager();
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString folder = dir.filePath(QStringLiteral("disk"));
    ASSERT_TRUE(QDir().mkpath(folder));
    Ext4Disk disk(folder, dir.filePath(QStringLiteral("disk.img")), 16);
    if (!disk.problem().isEmpty())
        OXU_SKIP_OR_FAIL(disk.problem().toStdString());
    startManagerOn(folder + QStringLiteral("/msg"));
    const int toldBefore = ChatHistoryHealth::TimesTold();
    receiveLive(900, QStringLiteral("before the error"));
    ASSERT_EQ(count(QStringLiteral("select count(*) from base_chat_history")), 1);
    ASSERT_TRUE(disk.fail());
    receiveLive(901, QStringLiteral("after the error"));
    EXPECT_EQ(shownIn(99).count(QStringLiteral("after the error")), 1);
    EXPECT_EQ(ChatHistoryHealth::TimesTold() - toldBefore, 1);
    EXPECT_TRUE(ChatHistoryHealth::Box()->Text().contains(QLatin1String("the disk that holds it can only be read")))
        << ChatHistoryHealth::Box()->Text().toStdString();
    ChatHistoryHealth::Box()->hide();
    stopManager();
    restoreFixtureManager();
}

// The disk fills during the sign-in, before or after the first message,
// and is given room again: each message is shown once, the user is told
// once, nothing holds the database meanwhile, and what comes once there is
// room is recorded again.
TEST_F(ChatMgrTest, AHistoryOnADiskThatFillsIsWrittenAgainOnceThereIsRoom)
{
    for (const bool firstRecorded : {false, true}) {
        SCOPED_TRACE(firstRecorded ? "filled after the first message" : "filled before any message");
        stopManager();
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString database = dir.filePath(QStringLiteral("msg"));
        SmallDisk disk(dir.path(), 2);
        if (!disk.problem().isEmpty())
            OXU_SKIP_OR_FAIL(disk.problem().toStdString());
        startManagerOn(database);
        const auto live = [this](int number, const QString& body) { receiveLive(number, body); };
        // Through another connection, as the file holds it: what `sql`
        // counts, or -1 when it cannot write (somebody holds the database).
        const auto outside = [&database](const QString& sql) {
            const QString name = QStringLiteral("outside");
            int n = -1;
            {
                QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
                other.setDatabaseName(database);
                other.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=0"));
                if (other.open()) {
                    QSqlQuery q(other);
                    if (q.exec(QStringLiteral("begin immediate")) && q.exec(sql) && q.next())
                        n = q.value(0).toInt();
                    q.exec(QStringLiteral("rollback"));
                }
                other.close();
            }
            QSqlDatabase::removeDatabase(name);
            return n;
        };
        const auto free = [&outside] { return outside(QStringLiteral("select 0")) == 0; };
        const int toldBefore = ChatHistoryHealth::TimesTold();
        int recorded = 0;
        if (firstRecorded) {
            live(800, QStringLiteral("before the disk filled"));
            recorded = 1;
            ASSERT_EQ(count(QStringLiteral("select count(*) from base_chat_history")), recorded);
        }
        ASSERT_TRUE(QSqlQuery().exec(QStringLiteral("pragma wal_checkpoint(TRUNCATE)")));
        ASSERT_TRUE(disk.fill());
        for (int n = 801; n <= 803; ++n)
            live(n, QStringLiteral("while full %1").arg(n));
        EXPECT_EQ(ChatHistoryHealth::TimesTold() - toldBefore, 1);
        EXPECT_TRUE(ChatHistoryHealth::Box()->isVisible());
        // Shown without taking the keyboard from what she is typing (the
        // window system honours this; the offscreen one activates every
        // window shown, so this is what can be seen of it here).
        EXPECT_TRUE(ChatHistoryHealth::Box()->testAttribute(Qt::WA_ShowWithoutActivating));
        EXPECT_TRUE(ChatHistoryHealth::Box()->windowFlags().testFlag(Qt::WindowDoesNotAcceptFocus));
        // Nor does it hold the user's other windows: what she types and her
        // Return go on where they went.
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_FALSE(ChatHistoryHealth::Box()->OKButton()->isDefault());
        ChatHistoryHealth::Box()->hide();
        EXPECT_TRUE(free()) << "the full disk left the database held";
        ASSERT_TRUE(disk.empty());
        for (int n = 804; n <= 805; ++n)
            live(n, QStringLiteral("room again %1").arg(n));
        const QString shown = shownIn(99);
        for (int n = 801; n <= 805; ++n)
            EXPECT_EQ(shown.count(QStringLiteral(" %1").arg(n)), 1) << n;
        EXPECT_EQ(outside(QStringLiteral("select count(*) from base_chat_history where plain_msg like '%room again%'")),
                  2);
        EXPECT_EQ(outside(QStringLiteral("select count(*) from %1 where number >= 804")
                              .arg(QLatin1String(ReceivedChatLedger::kTable))),
                  2);
        // The disk fills again in the same sign-in: the user is told again,
        // once.
        ASSERT_TRUE(QSqlQuery().exec(QStringLiteral("pragma wal_checkpoint(TRUNCATE)")));
        ASSERT_TRUE(disk.fill());
        for (int n = 806; n <= 807; ++n)
            live(n, QStringLiteral("full again %1").arg(n));
        EXPECT_EQ(ChatHistoryHealth::TimesTold() - toldBefore, 2);
        EXPECT_TRUE(ChatHistoryHealth::Box()->isVisible());
        ChatHistoryHealth::Box()->hide();
        ASSERT_TRUE(disk.empty());
        stopManager();
    }
    restoreFixtureManager();
}

// A damaged page in a table of notes of what was received: the messages
// are shown once and recorded in the history all the same.
TEST_F(ChatMgrTest, ADamagedTableOfNotesCostsNoHistoryRow)
{
    for (const char* table : {ReceivedChatLedger::kTable, ReceivedChatLedger::kPastTable}) {
        SCOPED_TRACE(table);
        stopManager();
        QTemporaryDir dir;
        ASSERT_TRUE(dir.isValid());
        const QString database = dir.filePath(QStringLiteral("msg"));
        const auto live = [this](int number, const QString& body) { receiveLive(number, body); };
        startManagerOn(database);
        live(900, QStringLiteral("before the damage"));
        ASSERT_EQ(count(QStringLiteral("select count(*) from base_chat_history")), 1);
        int root = 0;
        int pageSize = 0;
        {
            QSqlQuery q;
            ASSERT_TRUE(q.exec(QStringLiteral("pragma wal_checkpoint(TRUNCATE)")));
            ASSERT_TRUE(q.exec(QStringLiteral("select rootpage from sqlite_master where name='%1'").arg(table)) && q.next());
            root = q.value(0).toInt();
            ASSERT_TRUE(q.exec(QStringLiteral("pragma page_size")) && q.next());
            pageSize = q.value(0).toInt();
        }
        stopManager();
        {
            QFile file(database);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.seek(qint64(root - 1) * pageSize));
            ASSERT_EQ(file.write(QByteArray(pageSize, '\xA5')), pageSize);
        }
        startManagerOn(database);
        live(901, QStringLiteral("after the damage one"));
        live(902, QStringLiteral("after the damage two"));
        const QString shown = shownIn(99);
        EXPECT_EQ(shown.count(QStringLiteral("after the damage one")), 1);
        EXPECT_EQ(shown.count(QStringLiteral("after the damage two")), 1);
        EXPECT_EQ(count(QStringLiteral("select count(*) from base_chat_history where plain_msg like '%after the damage%'")),
                  2);
        ChatHistoryHealth::Box()->hide();
        stopManager();
    }
    restoreFixtureManager();
}

// Runs `work` on this thread. Should it wait on the fifo at `fifo` for more
// than 3 s, the fifo is opened from both ends now and then until it goes
// on, so that the test fails instead of hanging; false then.
bool ReturnsWithoutWaitingOn(const QString& fifo, const std::function<void()>& work)
{
    std::atomic<bool> done{false};
    std::atomic<bool> freed{false};
    const QByteArray name = QFile::encodeName(fifo);
    std::thread watch([&] {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!done && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        // A blocked open goes on with both ends open; a read ends once they
        // are closed again.
        for (int i = 0; i < 200 && !done; ++i) {
            freed = true;
            const int fd = ::open(name.constData(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    work();
    done = true;
    watch.join();
    return !freed;
}

// A fifo in the place of a file of the account that the chat reads or
// writes (the waiting messages, the input's font, the contacts' numbers)
// is never waited on: the window goes on as without the file, and the fifo
// stays as it was, or is replaced by the store when it is next written.
TEST_F(ChatMgrTest, AFifoInTheAccountsFolderNeverHoldsTheChat)
{
    const QString account = Pentagon::GetCurrentUser()->GetAccount();
    ASSERT_TRUE(AccountFolder::Ensure(account));
    ASSERT_TRUE(AccountFolder::Ensure(QStringLiteral("sam.k")));
    const QString store = AccountFolder::FilePath(account, QString::fromLatin1(PendingChatStore::FileName));
    const QString fontIni = AccountFolder::FilePath(QStringLiteral("sam.k"), QStringLiteral("font.ini"));
    const QString setsIni = AccountFolder::FilePath(QStringLiteral("sam.k"), QStringLiteral("sets.ini"));
    const auto window = [this] {
        m_mgr->slot_StartChat(m_friend);
        return m_mgr->chatWindow(99);
    };
    const struct
    {
        const char* name;
        QString path;
        std::function<void()> work;
    } cases[] = {
        {"waiting messages read at sign-in", store,
         [this, account] {
             EXPECT_TRUE(PendingChatStore::Load(account).isEmpty());
             m_mgr->resumeAfterSignIn();
         }},
        {"font read when a chat opens", fontIni, [&window] { ASSERT_NE(window(), nullptr); }},
        {"font written when changed", fontIni,
         [&window] {
             ChatWindow* w = window();
             ASSERT_NE(w, nullptr);
             w->input()->slot_FontChanged(QFont(QStringLiteral("Arial"), 12));
         }},
        {"numbers read and written", setsIni,
         [&window] {
             ChatWindow* w = window();
             ASSERT_NE(w, nullptr);
             EXPECT_EQ(w->storedPhone(QStringLiteral("Cellphone")), (QPair<QString, QString>()));
             w->slot_ModifyCellphone(QStringLiteral("0044"), QStringLiteral("2071234567"));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(c.path);
        ASSERT_EQ(::mkfifo(QFile::encodeName(c.path).constData(), 0600), 0) << std::strerror(errno);
        EXPECT_TRUE(ReturnsWithoutWaitingOn(c.path, c.work));
        if (c.path == store) {
            // Written anew: a file of its own in the fifo's place.
            EXPECT_TRUE(PendingChatStore::Save(account, {}));
            EXPECT_TRUE(QFileInfo(c.path).isFile());
        } else {
            struct stat st {};
            EXPECT_TRUE(::lstat(QFile::encodeName(c.path).constData(), &st) == 0 && S_ISFIFO(st.st_mode));
        }
        QFile::remove(c.path);
        m_mgr->slot_Logout();
    }
}

// What the account knows its senders' messages by is bounded per sender:
// the latest are kept, one sender's flood pushes out none of another's.
TEST_F(ChatMgrTest, TheMessagesKnownAreEachSendersLatest)
{
    m_bridge.directory = {m_stranger};
    const auto live = [this](const StructFriendInfo& from, int number, const QString& body) {
        QByteArray bytes = wire(body).toUtf8() + QByteArray(1, 0) + QByteArray("2026-05-04 10:00:01") + QByteArray(1, 0);
        CLogicGlobalIDArray ids;
        ids.Add(m_self.globalID);
        m_mgr->slot_RecvChatData(number, reinterpret_cast<LPBYTE>(bytes.data()), DWORD(bytes.size()), from, 99000,
                                 ids);
    };
    live(m_friend, 5000, QStringLiteral("from lina"));
    for (int i = 0; i < ReceivedChatLedger::MaxPerSender + 5; ++i)
        live(m_stranger, 1000 + i, QStringLiteral("zed %1").arg(i));
    const QString rows = QStringLiteral("select count(*) from %1 where sender_unitid=%2")
                             .arg(QLatin1String(ReceivedChatLedger::kTable));
    EXPECT_EQ(count(rows.arg(555)), ReceivedChatLedger::MaxPerSender);
    EXPECT_EQ(count(rows.arg(99)), 1);
    // After a restart the friend's message and the stranger's latest are
    // still known.
    m_mgr->slot_Logout();
    ChatMgrTest_Restart(m_mgr, m_bridge, m_dir.path() + QStringLiteral("/msg"));
    m_bridge.directory = {m_stranger};
    offline(4, m_friend, QStringLiteral("2026-05-04 10:00:01 #5000"), QStringLiteral("from lina"), 2);
    offline(4, m_stranger, QStringLiteral("2026-05-04 10:00:01 #%1").arg(1000 + ReceivedChatLedger::MaxPerSender + 4),
            QStringLiteral("zed %1").arg(ReceivedChatLedger::MaxPerSender + 4), 2);
    EXPECT_EQ(m_mgr->storedOfflineCount(), 0);
    EXPECT_TRUE(m_mgr->chatWindowIds().isEmpty());
}

// A copy left with the server comes at the next sign-in however many
// messages its sender sent since: his older messages are known all the
// same, and only they.
TEST_F(ChatMgrTest, AFriendsMessagesAreKnownHoweverManyCameSince)
{
    QList<bool> kept;
    const auto live = [this, &kept](int number, const QString& body, const QString& sentTime) {
        QByteArray bytes = wire(body).toUtf8() + QByteArray(1, 0) + sentTime.toLatin1() + QByteArray(1, 0);
        CLogicGlobalIDArray ids;
        ids.Add(m_self.globalID);
        const auto c = QObject::connect(m_mgr.get(), &ChatMgr::signal_RecvChatDataKept, m_mgr.get(),
                                        [&kept](int, LOGICGLOBALID, bool k) { kept << k; });
        m_mgr->slot_RecvChatData(number, reinterpret_cast<LPBYTE>(bytes.data()), DWORD(bytes.size()), m_friend,
                                 99000, ids);
        QObject::disconnect(c);
    };
    const auto stored = [](const QString& body) {
        return count(QStringLiteral("select count(*) from base_chat_history where plain_msg = '%1'").arg(body));
    };
    const QString t0 = QStringLiteral("2026-05-04 10:00:00");
    const QString later = QStringLiteral("2026-05-04 10:05:00");
    // Recorded live; their sender never heard the answers.
    for (int i = 0; i < 3; ++i)
        live(900 - i, QStringLiteral("early %1").arg(i), t0);
    // More than the latest the account keeps of a sender, all answered.
    const int more = ReceivedChatLedger::MaxPerSender + 5;
    for (int i = 0; i < more; ++i)
        live(800 - i, QStringLiteral("later %1").arg(i), later);
    EXPECT_EQ(kept.size(), 3 + more);
    EXPECT_EQ(kept.count(true), 3 + more);
    // A resend of the first, live, is known.
    kept.clear();
    const QString shownBefore = shownIn(99);
    live(900, QStringLiteral("early 0"), t0);
    EXPECT_EQ(kept, QList<bool>{true});
    EXPECT_EQ(shownIn(99), shownBefore);
    EXPECT_EQ(stored(QStringLiteral("early 0")), 1);

    // The next sign-in, in the next process: the server gives the three
    // copies, and a message of the same words at another time that is new.
    m_mgr->slot_Logout();
    ChatMgrTest_Restart(m_mgr, m_bridge, m_dir.path() + QStringLiteral("/msg"));
    QList<bool> reports;
    QObject::connect(m_mgr.get(), &ChatMgr::signal_OfflineMsgKept, m_mgr.get(),
                     [&reports](bool k) { reports << k; });
    for (int i = 0; i < 3; ++i)
        offline(4, m_friend, QStringLiteral("%1 #%2").arg(t0).arg(900 - i), QStringLiteral("early %1").arg(i), 4);
    offline(4, m_friend, QStringLiteral("2026-05-04 10:00:09 #%1").arg(900), QStringLiteral("early 0"), 4);
    EXPECT_EQ(reports, QList<bool>{true});
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(stored(QStringLiteral("early %1").arg(i)), i == 0 ? 2 : 1) << i;
    EXPECT_EQ(count(QStringLiteral("select count(*) from base_chat_history where datetime = '(%1)'").arg(t0)), 0);
    EXPECT_EQ(shownIn(99).count(QStringLiteral("early")), 1);
    EXPECT_EQ(stored(QStringLiteral("later 0")), 1);
}

// A live message whose record waits for its sender's login id, and its copy
// from the server: shown once in the sign-in, recorded once in all.
TEST_F(ChatMgrTest, ACopyOfAMessageWhoseRecordWaitsIsShownAndRecordedOnce)
{
    const auto live = [this](int number) {
        QByteArray bytes = wire(QStringLiteral("who am i")).toUtf8() + QByteArray(1, 0)
                           + QByteArray("2026-05-04 11:00:00") + QByteArray(1, 0);
        CLogicGlobalIDArray ids;
        ids.Add(m_self.globalID);
        m_mgr->slot_RecvChatData(number, reinterpret_cast<LPBYTE>(bytes.data()), DWORD(bytes.size()), m_stranger,
                                 99000, ids);
    };
    const auto stored = [] {
        return count(QStringLiteral("select count(*) from base_chat_history where plain_msg = 'who am i'"));
    };
    int number = 640;
    for (const bool namedInTheSignIn : {true, false}) {
        SCOPED_TRACE(namedInTheSignIn ? "his record comes in the sign-in" : "the sign-in ends first");
        ++number;
        const QString copyTime = QStringLiteral("2026-05-04 11:00:00 #%1").arg(number);
        m_mgr->slot_Logout();
        Pentagon::GetCurrentUser()->ClearContacts();
        Pentagon::GetCurrentUser()->AddFriend(m_friend);
        QSqlQuery(QStringLiteral("delete from base_chat_history"));
        m_bridge.lookups.clear();
        m_bridge.directory.clear();
        QList<bool> reports;
        const auto c = QObject::connect(m_mgr.get(), &ChatMgr::signal_OfflineMsgKept, m_mgr.get(),
                                        [&reports](bool k) { reports << k; });

        live(number);
        ASSERT_NE(m_mgr->chatWindow(555), nullptr);
        EXPECT_EQ(m_mgr->chatWindow(555)->heldRecordCount(), 1);
        // Unanswered, its sender left it with the server; a later batch of
        // this sign-in brings it, and a resend comes too.
        offline(7, m_stranger, copyTime, QStringLiteral("who am i"), 1);
        live(number);
        EXPECT_EQ(shownIn(555).count(QStringLiteral("who am i")), 1);
        // Not confirmed: the server keeps it for the next sign-in.
        EXPECT_EQ(reports, QList<bool>{false});
        if (namedInTheSignIn) {
            m_bridge.directory = {m_stranger};
            const auto asked = m_bridge.lookups;
            for (const auto& ask : asked)
                m_mgr->slot_RecvGetUserInfoResponseByGlobalID(ask.first, 0, m_stranger);
        }
        QTest::qWait(100);
        EXPECT_EQ(shownIn(555).count(QStringLiteral("who am i")), 1);
        EXPECT_EQ(stored(), namedInTheSignIn ? 1 : 0);
        // Recorded now: the batch may be confirmed.
        EXPECT_EQ(reports, namedInTheSignIn ? (QList<bool>{false, true}) : QList<bool>{false});

        // The next sign-in: the copy again.
        m_mgr->slot_Logout();
        m_bridge.directory = {m_stranger};
        offline(7, m_stranger, copyTime, QStringLiteral("who am i"), 1);
        EXPECT_EQ(reports.constLast(), true);
        EXPECT_EQ(stored(), 1);
        EXPECT_EQ(shownIn(555).count(QStringLiteral("who am i")), namedInTheSignIn ? 0 : 1);
        QObject::disconnect(c);
    }
}

// The user's messages that wait (for an answer, for the server's word, or
// for the next sign-in) are in the account's own store: another account's
// sign-in in between neither drops them nor sends them; the account's own
// next sign-in leaves them with the server, with the number and time they
// were sent with.
TEST_F(ChatMgrTest, WaitingMessagesOutliveAnotherAccountsSignInAndGoOnlyUnderTheirOwn)
{
    QDateTime now(QDate(2026, 5, 4), QTime(10, 0, 0));
    m_mgr->setClock([&now] { return now; });
    const QString account = Pentagon::GetCurrentUser()->GetAccount();
    QStringList expected;
    QList<int> numbers;
    for (int i = 0; i < 3; ++i) {
        now = now.addSecs(1);
        send(QStringLiteral("kept %1").arg(i));
        expected << now.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss ")) + wire(QStringLiteral("kept %1").arg(i));
        numbers << m_bridge.sent.constLast().number;
    }
    m_mgr->slot_Logout();

    // Another account signs in and out on this client, twice: its own
    // waiting message goes at its own next sign-in, under it; none of this
    // account's goes.
    const StructFriendInfo other = person(QStringLiteral("someone.else"), QStringLiteral("Else"), gid(2, 7, 12));
    Pentagon::GetCurrentUser()->SetAccount(QStringLiteral("someone.else"));
    Pentagon::GetCurrentUser()->SetUserInfo(other);
    m_mgr->resumeAfterSignIn();
    EXPECT_TRUE(m_bridge.saved.isEmpty());
    send(QStringLiteral("from another"));
    m_mgr->slot_Logout();
    m_mgr->resumeAfterSignIn();
    ASSERT_EQ(m_bridge.saved.size(), 1);
    EXPECT_EQ(m_bridge.saved[0].sender, other.globalID);
    EXPECT_EQ(m_bridge.saved[0].text, wire(QStringLiteral("from another")));
    m_mgr->slot_OnSaveOfflineMsg(m_bridge.saved[0].number, 0);
    m_mgr->slot_Logout();
    m_bridge.saved.clear();

    Pentagon::GetCurrentUser()->SetAccount(account);
    Pentagon::GetCurrentUser()->SetUserInfo(m_self);
    m_mgr->resumeAfterSignIn();
    QStringList saved;
    for (const SavedOffline& o : std::as_const(m_bridge.saved)) {
        saved << o.time + QLatin1Char(' ') + o.text;
        EXPECT_EQ(o.participants, copyReceivers(m_friend.globalID, numbers.value(int(saved.size()) - 1)));
        EXPECT_EQ(o.sender, m_self.globalID);
        EXPECT_EQ(o.receiver, m_friend.globalID);
    }
    EXPECT_EQ(saved, expected);
}

// The store of waiting messages cannot be written: its disk is full (and
// is given room again), or a folder stands in its place. The user is told
// once, in words that say why, that the messages not delivered yet would
// be lost if the program stopped; they stay waiting meanwhile, and the
// store holds them as soon as the disk takes it, so that a process that
// ends then loses none. A folder in its place is set aside as a damaged
// store is, and the store written.
TEST_F(ChatMgrTest, AStoreTheDiskRefusesIsToldOnceAndWrittenAgainOnceItTakesIt)
{
    const QString database = m_dir.path() + QStringLiteral("/msg");
    const QString account = Pentagon::GetCurrentUser()->GetAccount();
    const QString folder = AccountFolder::Path(account);
    const QString store = AccountFolder::FilePath(account, QString::fromLatin1(PendingChatStore::FileName));
    enum class Fault { FullDisk, Folder };
    const struct
    {
        const char* name;
        Fault fault;
        // What the notice names; none: nobody is told.
        const char* reason;
    } cases[] = {{"full disk", Fault::FullDisk, "full"}, {"a folder in its place", Fault::Folder, nullptr}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(AccountFolder::Ensure(account));
        std::unique_ptr<SmallDisk> disk;
        if (c.fault == Fault::FullDisk) {
            disk = std::make_unique<SmallDisk>(folder, 1);
            if (!disk->problem().isEmpty())
                OXU_SKIP_OR_FAIL(disk->problem().toStdString());
            ASSERT_TRUE(disk->fill());
        } else {
            QFile::remove(store);
            QFile::remove(store + QStringLiteral(".unreadable"));
            ASSERT_TRUE(QDir().mkpath(store + QStringLiteral("/inside")));
        }
        m_mgr->setStoreRetryInterval(20);
        const int toldBefore = m_mgr->storeNotice().timesTold();
        QStringList texts;
        for (int i = 0; i < 3; ++i) {
            send(QStringLiteral("%1 %2").arg(QLatin1String(c.name)).arg(i));
            texts << wire(QStringLiteral("%1 %2").arg(QLatin1String(c.name)).arg(i));
        }
        EXPECT_EQ(m_mgr->pendingCount(), 3);
        MessageWindow* notice = m_mgr->storeNotice().box();
        if (c.reason) {
            EXPECT_EQ(m_mgr->storeNotice().timesTold() - toldBefore, 1);
            EXPECT_TRUE(notice->isVisible());
            EXPECT_TRUE(notice->Text().contains(QLatin1String(c.reason))) << notice->Text().toStdString();
            EXPECT_TRUE(notice->Text().contains(QLatin1String("lost"))) << notice->Text().toStdString();
            EXPECT_TRUE(PendingChatStore::Load(account).isEmpty());
            // Room again: written by itself, the notice saying so.
            ASSERT_TRUE(disk->empty());
            EXPECT_TRUE(waitFor([&account] { return PendingChatStore::Load(account).size() == 3; }));
            EXPECT_TRUE(notice->Text().contains(QLatin1String("again"))) << notice->Text().toStdString();
            notice->hide();
        } else {
            EXPECT_EQ(m_mgr->storeNotice().timesTold(), toldBefore);
            EXPECT_EQ(PendingChatStore::Load(account).size(), 3);
            EXPECT_TRUE(QFileInfo(store + QStringLiteral(".unreadable/inside")).isDir());
        }
        // The process ends here: the next one leaves all three with the
        // server.
        ChatMgrTest_Restart(m_mgr, m_bridge, database);
        m_mgr->resumeAfterSignIn();
        QStringList saved;
        for (const SavedOffline& o : std::as_const(m_bridge.saved))
            saved << o.text;
        EXPECT_EQ(saved, texts);
        for (const SavedOffline& o : std::as_const(m_bridge.saved))
            m_mgr->slot_OnSaveOfflineMsg(o.number, 0);
        m_mgr->slot_Logout();
        m_bridge.saved.clear();
        disk.reset();
        QDir(store + QStringLiteral(".unreadable")).removeRecursively();
        QFile::remove(store);
    }
}

// The process quits or is killed while messages wait: the next process
// leaves them with the server at the same account's sign-in, never at
// another's, even when one account's store is put in another's folder.
// A sign-in that carries more waiting messages than the server takes from
// one account at once leaves them in turns: as many as it takes at once go
// at once, the others at its pace, each once and in order, and none is
// refused for coming too fast.
TEST_F(ChatMgrTest, ManyWaitingMessagesGoToTheServerInTurn)
{
    const QString database = m_dir.path() + QStringLiteral("/msg");
    QDateTime now(QDate(2026, 5, 4), QTime(10, 0, 0));
    m_mgr->setClock([&now] { return now; });
    constexpr int Waiting = ChatMgr::LeaveBurst + 10;
    QStringList texts;
    for (int i = 0; i < Waiting; ++i) {
        now = now.addSecs(1);
        send(QStringLiteral("waiting %1").arg(i));
        texts << wire(QStringLiteral("waiting %1").arg(i));
    }
    ChatMgrTest_Restart(m_mgr, m_bridge, database);
    // The rest at a quick pace here, so that the test is short.
    m_mgr->setLeavePace(ChatMgr::LeaveBurst, 50);
    m_mgr->resumeAfterSignIn();
    EXPECT_EQ(m_bridge.saved.size(), ChatMgr::LeaveBurst);
    EXPECT_EQ(m_mgr->leavesWaiting(), Waiting - ChatMgr::LeaveBurst);
    EXPECT_TRUE(waitFor([this] { return m_bridge.saved.size() >= Waiting; }));
    QStringList saved;
    for (const SavedOffline& o : std::as_const(m_bridge.saved))
        saved << o.text;
    EXPECT_EQ(saved, texts);
    EXPECT_EQ(m_mgr->leavesWaiting(), 0);
    // Each kept by the server: nothing is left waiting for the next sign-in.
    for (const SavedOffline& o : std::as_const(m_bridge.saved))
        m_mgr->slot_OnSaveOfflineMsg(o.number, 0);
    m_mgr->slot_Logout();
    m_bridge.saved.clear();
    m_mgr->resumeAfterSignIn();
    EXPECT_TRUE(m_bridge.saved.isEmpty());
}

// A sign-in right after the last process left many messages: the server's
// allowance for the account is spent, though the new process's pace starts
// full. What it refuses for that is tried again later and kept once each;
// none is shown as not sent or leaves the store before the server keeps
// it. Only messages refused every time (the receiver's box is
// full) are shown as not sent.
TEST_F(ChatMgrTest, MessagesRefusedForTheLeaveRateAreTriedAgainLater)
{
    const QString database = m_dir.path() + QStringLiteral("/msg");
    const QString account = Pentagon::GetCurrentUser()->GetAccount();
    const struct
    {
        const char* name;
        int waiting;
        // Turns the server has left for the account (-1: it refuses all).
        int serverLeft;
    } cases[] = {{"allowance spent by the last process", ChatMgr::LeaveBurst + 10, 5},
                 {"receiver's box full", 3, -1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QDateTime now(QDate(2026, 5, 4), QTime(10, 0, 0));
        m_mgr->setClock([&now] { return now; });
        QStringList texts;
        for (int i = 0; i < c.waiting; ++i) {
            now = now.addSecs(1);
            send(QStringLiteral("%1 %2").arg(QLatin1String(c.name)).arg(i));
            texts << wire(QStringLiteral("%1 %2").arg(QLatin1String(c.name)).arg(i));
        }
        ChatMgrTest_Restart(m_mgr, m_bridge, database);
        constexpr int perSecond = 100;
        m_mgr->setLeavePace(ChatMgr::LeaveBurst, perSecond);
        // The server's allowance, as the last process left it, answered as
        // the communication manager answers: after the request was handed
        // on.
        platform::TokenBucket allowance(perSecond, ChatMgr::LeaveBurst);
        const qint64 start = QDateTime::currentMSecsSinceEpoch();
        for (int i = 0; i < ChatMgr::LeaveBurst - std::max(c.serverLeft, 0); ++i)
            allowance.Take(start);
        QStringList kept;
        int refusals = 0;
        QObject::connect(m_mgr.get(), &ChatMgr::signal_SaveOfflineMsg, m_mgr.get(),
                         [&](int number, int, CLogicGlobalIDArray, LPCTSTR, LOGICGLOBALID, LOGICGLOBALID, LPCTSTR text) {
                             const bool keeps = c.serverLeft >= 0 && allowance.Take(QDateTime::currentMSecsSinceEpoch());
                             if (keeps)
                                 kept << platform::FromWide(text);
                             else
                                 ++refusals;
                             QTimer::singleShot(0, m_mgr.get(), [this, number, keeps] {
                                 m_mgr->slot_OnSaveOfflineMsg(number, keeps ? 0 : -1);
                             });
                         });
        m_mgr->resumeAfterSignIn();
        EXPECT_TRUE(waitFor([this] { return m_mgr->pendingCount() == 0; }, 10000));
        if (c.serverLeft >= 0) {
            EXPECT_GT(refusals, 0);
            // Each once (shown by their numbers); a refused one goes after
            // any the server kept while its refusal was on its way.
            const auto numbers = [](const QStringList& list) {
                QList<int> tails;
                for (const QString& t : list)
                    tails << t.section(QLatin1Char(' '), -1).toInt();
                std::sort(tails.begin(), tails.end());
                QStringList out;
                for (int n : tails)
                    out << QString::number(n);
                return out.join(QLatin1Char(',')).toStdString();
            };
            EXPECT_EQ(numbers(kept), numbers(texts));
            EXPECT_EQ(m_mgr->chatWindow(99), nullptr);
        } else {
            EXPECT_EQ(refusals, c.waiting * ChatMgr::MaxLeaveTries);
            for (int i = 0; i < c.waiting; ++i)
                EXPECT_EQ(shownIn(99).count(QStringLiteral("%1 %2").arg(QLatin1String(c.name)).arg(i)), 1) << i;
        }
        EXPECT_TRUE(PendingChatStore::Load(account).isEmpty());
        m_mgr->slot_Logout();
        m_mgr->resumeAfterSignIn();
    }
}

TEST_F(ChatMgrTest, WaitingMessagesOutliveTheProcessAndGoOnlyUnderTheirOwnAccount)
{
    const QString database = m_dir.path() + QStringLiteral("/msg");
    QDateTime now(QDate(2026, 5, 4), QTime(10, 0, 0));
    m_mgr->setClock([&now] { return now; });
    const QString account = Pentagon::GetCurrentUser()->GetAccount();
    send(QStringLiteral("answered"));
    m_mgr->slot_OnRecvChatDataArriveResponse(m_bridge.sent.constLast().number, m_friend.globalID, nullptr);
    QList<int> numbers;
    for (int i = 0; i < 3; ++i) {
        now = now.addSecs(1);
        send(QStringLiteral("resending %1").arg(i));
        numbers << m_bridge.sent.constLast().number;
    }
    // Unreachable: its save with the server is under way when the process ends.
    m_mgr->slot_SendDataIncludeChatDataFailed(-20, numbers.last());
    ChatMgrTest_Restart(m_mgr, m_bridge, database);

    // Another account's store holding this one's file sends nothing.
    const QString mine = AccountFolder::FilePath(account, QString::fromLatin1(PendingChatStore::FileName));
    const QString theirs = AccountFolder::FilePath(QStringLiteral("someone.else"),
                                                   QString::fromLatin1(PendingChatStore::FileName));
    ASSERT_TRUE(AccountFolder::Ensure(QStringLiteral("someone.else")));
    QFile::remove(theirs);
    ASSERT_TRUE(QFile::copy(mine, theirs));
    const StructFriendInfo other = person(QStringLiteral("someone.else"), QStringLiteral("Else"), gid(2, 7, 12));
    Pentagon::GetCurrentUser()->SetAccount(QStringLiteral("someone.else"));
    Pentagon::GetCurrentUser()->SetUserInfo(other);
    m_mgr->resumeAfterSignIn();
    EXPECT_TRUE(m_bridge.saved.isEmpty());
    m_mgr->slot_Logout();

    Pentagon::GetCurrentUser()->SetAccount(account);
    Pentagon::GetCurrentUser()->SetUserInfo(m_self);
    m_mgr->resumeAfterSignIn();
    ASSERT_EQ(m_bridge.saved.size(), 3);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(m_bridge.saved[i].text, wire(QStringLiteral("resending %1").arg(i)));
        EXPECT_EQ(m_bridge.saved[i].time, QDateTime(QDate(2026, 5, 4), QTime(10, 0, 1 + i))
                                              .toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        EXPECT_EQ(m_bridge.saved[i].participants, copyReceivers(m_friend.globalID, numbers[i]));
        EXPECT_EQ(m_bridge.saved[i].sender, m_self.globalID);
    }
    // The server keeps two; the third is refused every time and shows as
    // not sent.
    m_mgr->slot_OnSaveOfflineMsg(m_bridge.saved[0].number, 0);
    m_mgr->slot_OnSaveOfflineMsg(m_bridge.saved[1].number, 0);
    EXPECT_EQ(m_mgr->chatWindow(99), nullptr);
    EXPECT_EQ(m_bridge.refuseEveryTry(*m_mgr, m_bridge.saved[2].number), ChatMgr::MaxLeaveTries);
    EXPECT_EQ(m_mgr->pendingCount(), 0);
    EXPECT_TRUE(shownIn(99).contains(QStringLiteral("resending 2")));
    EXPECT_FALSE(shownIn(99).contains(QStringLiteral("resending 1")));
    EXPECT_EQ(m_bridge.reminders, QList<int>{99});
    ChatMgrTest_Restart(m_mgr, m_bridge, database);
    m_mgr->resumeAfterSignIn();
    EXPECT_TRUE(m_bridge.saved.isEmpty());
}

// An arrival answer takes its message out of the store in the background:
// the removal reaches the file by itself, and is there when the next message
// is written, when the account signs out and when the manager goes (the
// process quits). The store never misses a message that waits.
TEST_F(ChatMgrTest, AnAnswersRemovalReachesTheStoreAtTheLatestAtSignOutOrEnd)
{
    const QString account = Pentagon::GetCurrentUser()->GetAccount();
    const auto stored = [&account] {
        QList<int> numbers;
        for (const PendingChatStore::Entry& e : PendingChatStore::Load(account))
            numbers << e.number;
        return numbers;
    };
    enum Then { NextSend, Waiting, SignOut, End };
    const struct
    {
        const char* name;
        Then then;
    } cases[] = {{"the next message", NextSend}, {"a while", Waiting}, {"sign-out", SignOut}, {"the manager's end", End}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QList<int> numbers;
        for (int i = 0; i < 4; ++i) {
            send(QStringLiteral("%1 %2").arg(QLatin1String(c.name)).arg(i));
            numbers << m_bridge.sent.constLast().number;
        }
        ASSERT_EQ(stored(), numbers);
        QList<int> expected{numbers.takeLast()};
        for (int number : std::as_const(numbers))
            m_mgr->slot_OnRecvChatDataArriveResponse(number, m_friend.globalID, nullptr);
        EXPECT_EQ(m_mgr->pendingCount(), 1);
        switch (c.then) {
        case NextSend:
            send(QStringLiteral("after"));
            expected << m_bridge.sent.constLast().number;
            break;
        case Waiting:
            EXPECT_TRUE(waitFor([&] { return stored() == expected; }));
            break;
        case SignOut:
            m_mgr->slot_Logout();
            break;
        case End:
            ChatMgrTest_Restart(m_mgr, m_bridge, m_dir.path() + QStringLiteral("/msg"));
            break;
        }
        EXPECT_EQ(stored(), expected);
        // Nothing waits for the next case.
        m_mgr->slot_Logout();
        QFile::remove(AccountFolder::FilePath(account, QString::fromLatin1(PendingChatStore::FileName)));
        m_mgr->resumeAfterSignIn();
        m_bridge.sent.clear();
        m_bridge.saved.clear();
    }
}

// What the account knows its senders' messages by stays within its bounds,
// giving way in the same order (the sender's latest only; when full, the
// oldest of whoever holds the most): over a table an earlier release wrote,
// across a transaction taken back and across the database's reopening.
TEST(ReceivedChatLedgerTest, KeepsItsBoundsAndGivesWayInOrderAcrossReopenAndRollBack)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.path() + QStringLiteral("/msg");
    ASSERT_TRUE(UserDatabase::Open(path));
    // What the ledger should hold, oldest first.
    struct Row
    {
        int unit;
        int number;
    };
    QList<Row> model;
    const auto evictions = [&model](int unit) {
        const auto oldestOf = [&model](int u) {
            return std::find_if(model.begin(), model.end(), [u](const Row& r) { return r.unit == u; });
        };
        QHash<int, int> rows;
        for (const Row& r : std::as_const(model))
            ++rows[r.unit];
        if (rows.value(unit) > ReceivedChatLedger::MaxPerSender) {
            model.erase(oldestOf(unit));
            return;
        }
        if (model.size() <= ReceivedChatLedger::MaxRows)
            return;
        // The most rows; of those, the one whose oldest row is oldest.
        int most = 0;
        for (int n : std::as_const(rows))
            most = std::max(most, n);
        const auto first = std::find_if(model.begin(), model.end(), [&](const Row& r) { return rows[r.unit] == most; });
        model.erase(first);
    };
    int numbers = 0;
    // As an earlier release left it: its table and index only.
    {
        QSqlQuery q;
        ASSERT_TRUE(q.exec(QStringLiteral("create table %1 (id integer primary key autoincrement, sender_unittype "
                                          "integer, sender_clusterid integer, sender_unitid integer, number integer, "
                                          "sent_time text, digest blob)")
                               .arg(QLatin1String(ReceivedChatLedger::kTable))));
        ASSERT_TRUE(q.exec(QStringLiteral("create index %1_message on %1 (sender_unitid, number, sent_time)")
                               .arg(QLatin1String(ReceivedChatLedger::kTable))));
        ASSERT_TRUE(QSqlDatabase::database().transaction());
        q.prepare(QStringLiteral("insert into %1 (sender_unittype, sender_clusterid, sender_unitid, number, "
                                 "sent_time, digest) values(2, 7, ?, ?, '2026-05-04 10:00:01', x'00')")
                      .arg(QLatin1String(ReceivedChatLedger::kTable)));
        // 100 senders of 195 rows, taking turns, and one of 200 at the end.
        for (int i = 0; i < 195 * 100 + 200; ++i) {
            const Row r{i < 19500 ? 1 + i % 100 : 555, ++numbers};
            q.addBindValue(r.unit);
            q.addBindValue(r.number);
            ASSERT_TRUE(q.exec());
            model.append(r);
        }
        ASSERT_TRUE(QSqlDatabase::database().commit());
    }
    UserDatabase::Close();
    ASSERT_TRUE(UserDatabase::Open(path));

    const auto note = [&numbers](int unit) {
        const ReceivedChatLedger::Identity id{gid(2, 7, unit), ++numbers, QStringLiteral("2026-05-04 10:00:02"),
                                              QStringLiteral("words")};
        return ReceivedChatLedger::StoreWith(id, [] { return true; });
    };
    // In batches, each in a transaction of its own or taken back.
    const auto batch = [&](const QList<int>& units, bool keep) {
        ASSERT_TRUE(QSqlDatabase::database().transaction());
        for (int unit : units) {
            ASSERT_TRUE(note(unit));
            if (keep) {
                model.append({unit, numbers});
                evictions(unit);
            }
        }
        ASSERT_TRUE(keep ? QSqlDatabase::database().commit() : QSqlDatabase::database().rollback());
    };
    const auto held = [] {
        QList<std::pair<int, int>> rows;
        QSqlQuery q(QStringLiteral("select sender_unitid, number from %1 order by id")
                        .arg(QLatin1String(ReceivedChatLedger::kTable)));
        while (q.next())
            rows.append({q.value(0).toInt(), q.value(1).toInt()});
        return rows;
    };
    const auto expected = [&model] {
        QList<std::pair<int, int>> rows;
        for (const Row& r : std::as_const(model))
            rows.append({r.unit, r.number});
        return rows;
    };
    QList<int> newcomers, flood;
    for (int i = 0; i < 250; ++i)
        newcomers << 1000 + i;
    for (int i = 0; i < 60; ++i)
        flood << 555 << 7;
    batch(newcomers, true);
    EXPECT_EQ(held(), expected());
    batch(flood, false);
    batch(flood, true);
    EXPECT_EQ(held(), expected());
    // One at a time, each in its own transaction, after a reopening.
    UserDatabase::Close();
    ASSERT_TRUE(UserDatabase::Open(path));
    for (int unit : {7, 7, 2000, 555, 3}) {
        ASSERT_TRUE(note(unit));
        model.append({unit, numbers});
        evictions(unit);
    }
    batch(flood, true);
    batch(newcomers, false);
    batch(newcomers, true);
    EXPECT_EQ(held(), expected());
    EXPECT_EQ(held().size(), ReceivedChatLedger::MaxRows);
    UserDatabase::Close();
}

namespace {

// Notes of messages from senders of one cluster, numbered in turn, straight
// into the ledger.
struct LedgerNotes
{
    int numbers = 0;

    static ReceivedChatLedger::Identity identity(int unit, int number)
    {
        return ReceivedChatLedger::Identity{gid(2, 7, unit), number, QStringLiteral("2026-05-04 10:00:02"),
                                            QStringLiteral("words %1").arg(number)};
    }
    bool note(int unit) { return ReceivedChatLedger::StoreWith(identity(unit, ++numbers), [] { return true; }); }
    static int count(const QString& sql)
    {
        QSqlQuery q(sql);
        return q.next() ? q.value(0).toInt() : -1;
    }
};

} // namespace

// The notes that leave a sender's latest are kept apart, within a bound of
// their own; full, the oldest of whoever holds the most of them go, so a
// new flood pushes out an old one's before anyone else's.
TEST(ReceivedChatLedgerTest, NotesPastEachSendersLatestKeepTheirBound)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(UserDatabase::Open(dir.path() + QStringLiteral("/msg")));
    const QString past = QLatin1String(ReceivedChatLedger::kPastTable);
    LedgerNotes notes;
    const auto count = LedgerNotes::count;
    const auto identity = LedgerNotes::identity;
    const auto note = [&notes](int unit) { return notes.note(unit); };
    const int& numbers = notes.numbers;
    // A friend's message, pushed out of his latest by his later ones.
    ASSERT_TRUE(note(99));
    const int friendsFirst = numbers;
    for (int i = 0; i < ReceivedChatLedger::MaxPerSender; ++i)
        ASSERT_TRUE(note(99));
    EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where sender_unitid=99").arg(past)), 1);
    EXPECT_TRUE(ReceivedChatLedger::Has(identity(99, friendsFirst)));
    // An earlier flood left the rest of the room to one stranger.
    const int room = ReceivedChatLedger::MaxPastRows - 10;
    {
        ASSERT_TRUE(QSqlDatabase::database().transaction());
        QSqlQuery q;
        q.prepare(QStringLiteral("insert into %1 (sender_unittype, sender_clusterid, sender_unitid, number, "
                                 "sent_time, digest) values(2, 7, 1000, ?, '2026-05-04 10:00:01', x'00')")
                      .arg(past));
        for (int i = 1; i < room; ++i) {
            q.addBindValue(i);
            ASSERT_TRUE(q.exec());
        }
        ASSERT_TRUE(QSqlDatabase::database().commit());
    }
    UserDatabase::Close();
    ASSERT_TRUE(UserDatabase::Open(dir.path() + QStringLiteral("/msg")));
    // A new one floods: 50 of his leave his latest, 40 too many for the room.
    for (int i = 0; i < ReceivedChatLedger::MaxPerSender + 50; ++i)
        ASSERT_TRUE(note(5000));
    const QString rows = QStringLiteral("select count(*) from %1 where sender_unitid=%2");
    EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(past)), ReceivedChatLedger::MaxPastRows);
    EXPECT_EQ(count(rows.arg(past).arg(1000)), room - 1 - 40);
    EXPECT_EQ(count(QStringLiteral("select min(number) from %1 where sender_unitid=1000").arg(past)), 41);
    EXPECT_EQ(count(rows.arg(past).arg(5000)), 50);
    EXPECT_EQ(count(rows.arg(past).arg(99)), 1);
    EXPECT_EQ(count(rows.arg(QLatin1String(ReceivedChatLedger::kTable)).arg(5000)), ReceivedChatLedger::MaxPerSender);
    EXPECT_TRUE(ReceivedChatLedger::Has(identity(99, friendsFirst)));
    UserDatabase::Close();
}

// Both tables full of strangers who wrote once each, and a friend who wrote
// the most: a stranger who writes once more pushes out a stranger's note,
// never the friend's, in either table.
TEST(ReceivedChatLedgerTest, StrangersPushOutTheirOwnNotesNeverAFriends)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    ASSERT_TRUE(UserDatabase::Open(dir.path() + QStringLiteral("/msg")));
    constexpr int FRIEND = 99;
    ReceivedChatLedger::SetKeptLonger([](const LOGICGLOBALID& sender) { return sender.nUnitID == FRIEND; });
    const QString past = QLatin1String(ReceivedChatLedger::kPastTable);
    const QString latest = QLatin1String(ReceivedChatLedger::kTable);
    LedgerNotes notes;
    const auto count = LedgerNotes::count;
    const auto identity = LedgerNotes::identity;
    const auto note = [&notes](int unit) { return notes.note(unit); };
    const int& numbers = notes.numbers;
    ASSERT_TRUE(note(FRIEND));
    const int friendsFirst = numbers;
    for (int i = 0; i < ReceivedChatLedger::MaxPerSender; ++i)
        ASSERT_TRUE(note(FRIEND));
    // The rest of both rooms: strangers, one note each.
    const auto fill = [&](const QString& table, int firstUnit, int rows) {
        ASSERT_TRUE(QSqlDatabase::database().transaction());
        QSqlQuery q;
        q.prepare(QStringLiteral("insert into %1 (sender_unittype, sender_clusterid, sender_unitid, number, "
                                 "sent_time, digest) values(2, 7, ?, 1, '2026-05-04 10:00:01', x'00')")
                      .arg(table));
        for (int i = 0; i < rows; ++i) {
            q.addBindValue(firstUnit + i);
            ASSERT_TRUE(q.exec());
        }
        ASSERT_TRUE(QSqlDatabase::database().commit());
    };
    fill(past, 100000, ReceivedChatLedger::MaxPastRows - 1);
    fill(latest, 200000, ReceivedChatLedger::MaxRows - ReceivedChatLedger::MaxPerSender);
    UserDatabase::Close();
    ASSERT_TRUE(UserDatabase::Open(dir.path() + QStringLiteral("/msg")));
    for (int unit = 300000; unit < 300100; ++unit)
        ASSERT_TRUE(note(unit));
    EXPECT_TRUE(ReceivedChatLedger::Has(identity(FRIEND, friendsFirst)));
    EXPECT_EQ(count(QStringLiteral("select count(*) from %1 where sender_unitid=%2").arg(latest).arg(FRIEND)),
              ReceivedChatLedger::MaxPerSender);
    EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(latest)), ReceivedChatLedger::MaxRows);
    EXPECT_EQ(count(QStringLiteral("select count(*) from %1").arg(past)), ReceivedChatLedger::MaxPastRows);
    ReceivedChatLedger::SetKeptLonger({});
    UserDatabase::Close();
}

// The store's file read defensively: what reads is kept, the rest is named
// in the log and nothing else is lost.
TEST(PendingChatStoreTest, ReadsWhatItCanOfADamagedFile)
{
    ChatPayload p;
    p.chatId = 11000;
    p.setSender(person(QStringLiteral("sam.k"), QStringLiteral("Sam"), gid(2, 7, 11)));
    p.participants.Add(gid(2, 7, 99));
    p.text = wire(QStringLiteral("waiting"));
    p.sentTime = QStringLiteral("2026-05-04 10:00:01");
    QByteArray payload;
    ASSERT_TRUE(p.pack(payload));
    const PendingChatStore::Entry a{700, 3, QStringLiteral("2026-05-04 10:00:01"), gid(2, 7, 99), payload};
    const PendingChatStore::Entry b{699, 4, QStringLiteral("2026-05-04 10:00:02"), gid(2, 7, 99), payload};
    const QByteArray whole = PendingChatStore::Serialize(QStringLiteral("sam.k"), {a, b});
    const QByteArray firstLine = whole.left(whole.indexOf('\n') + 1);
    const QByteArray lineA = PendingChatStore::Serialize(QStringLiteral("sam.k"), {a}).mid(firstLine.size());
    const struct
    {
        const char* name;
        QByteArray bytes;
        QString account;
        QList<PendingChatStore::Entry> read;
        bool problem;
    } cases[] = {
        {"whole", whole, QStringLiteral("sam.k"), {a, b}, false},
        {"empty store", firstLine, QStringLiteral("sam.k"), {}, false},
        {"cut in the last line", whole.left(whole.size() - 9), QStringLiteral("sam.k"), {a}, true},
        {"cut after a line", firstLine + lineA, QStringLiteral("sam.k"), {a}, false},
        {"another account's", whole, QStringLiteral("sam"), {}, true},
        {"bad payload", firstLine + "1\t2\t2026-05-04 10:00:01\t2.7.99\t!!!!\n" + lineA, QStringLiteral("sam.k"),
         {a}, true},
        {"payload no chat payload", firstLine + "1\t2\t2026-05-04 10:00:01\t2.7.99\tAAAA\n" + lineA,
         QStringLiteral("sam.k"), {a}, true},
        {"bad time", firstLine + "1\t2\t2026-05-04 10:00\t2.7.99\t" + payload.toBase64() + "\n",
         QStringLiteral("sam.k"), {}, true},
        {"bad id", firstLine + "1\t2\t2026-05-04 10:00:01\t2.x.99\t" + payload.toBase64() + "\n",
         QStringLiteral("sam.k"), {}, true},
        {"bytes", QByteArray("\x00\xff\n\t\t\t\t\n", 8), QStringLiteral("sam.k"), {}, true},
        {"nothing", QByteArray(), QStringLiteral("sam.k"), {}, true},
    };
    for (const auto& c : cases) {
        QStringList problems;
        EXPECT_EQ(PendingChatStore::Parse(c.bytes, c.account, &problems), c.read) << c.name;
        EXPECT_EQ(!problems.isEmpty(), c.problem) << c.name << problems.join(QLatin1Char(';')).toStdString();
    }

    // From the account's folder: the damaged file is kept aside and named in
    // the log; the next write keeps what read.
    const QString path = AccountFolder::FilePath(QStringLiteral("sam.k"), QString::fromLatin1(PendingChatStore::FileName));
    ASSERT_TRUE(AccountFolder::Ensure(QStringLiteral("sam.k")));
    ASSERT_TRUE(platform::OwnerOnly::WriteWhole(path, whole.left(whole.size() - 9)));
    QStringList logged;
    static QStringList* s_logged = nullptr;
    s_logged = &logged;
    const QtMessageHandler old = qInstallMessageHandler(
        [](QtMsgType, const QMessageLogContext&, const QString& text) { s_logged->append(text); });
    const QList<PendingChatStore::Entry> read = PendingChatStore::Load(QStringLiteral("sam.k"));
    qInstallMessageHandler(old);
    EXPECT_EQ(read, QList<PendingChatStore::Entry>{a});
    ASSERT_EQ(logged.size(), 1);
    EXPECT_TRUE(logged[0].contains(path)) << logged[0].toStdString();
    EXPECT_TRUE(QFileInfo::exists(path + QStringLiteral(".unreadable")));
    ASSERT_TRUE(PendingChatStore::Save(QStringLiteral("sam.k"), read));
    EXPECT_EQ(PendingChatStore::Load(QStringLiteral("sam.k")), read);
    QFile::remove(path);
}

} // namespace

// A link planted in the store's place is neither read nor written through:
// the store replaces the link, what it points to stays as it was.
// The store's writer leaves in each account's file the latest set asked for,
// whether at once or in the background, in whatever order they were asked.
TEST(PendingChatStoreTest, TheWriterLeavesTheLatestSetAskedForInEachStore)
{
    ChatPayload p;
    p.chatId = 11000;
    p.loginId = QStringLiteral("sam.k");
    p.sender = gid(2, 7, 11);
    p.participants.Add(gid(2, 7, 99));
    p.text = QStringLiteral("waiting");
    QByteArray payload;
    ASSERT_TRUE(p.pack(payload));
    const auto entries = [&payload](int n) {
        QList<PendingChatStore::Entry> list;
        for (int i = 0; i < n; ++i)
            list.append({100 + i, i, QStringLiteral("2026-05-04 10:00:01"), gid(2, 7, 99), payload});
        return list;
    };
    const QString mine = QStringLiteral("sam.k"), theirs = QStringLiteral("someone.else");
    ASSERT_TRUE(AccountFolder::Ensure(mine));
    ASSERT_TRUE(AccountFolder::Ensure(theirs));
    // Each step: later or now, whose store, how many entries.
    struct Step
    {
        bool later;
        bool other;
        int entries;
    };
    const struct
    {
        const char* name;
        QList<Step> steps;
        int mine, theirs;
    } cases[] = {
        {"later ones give way to one now", {{true, false, 5}, {true, false, 4}, {false, false, 6}}, 6, 0},
        {"the last later one wins", {{false, false, 6}, {true, false, 3}, {true, false, 2}}, 2, 0},
        {"another store's later one is written too", {{true, true, 3}, {false, false, 1}}, 1, 3},
        {"another store's later one before this one's", {{true, true, 2}, {true, false, 4}}, 4, 2},
    };
    for (const auto& c : cases) {
        for (const bool waited : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (waited ? ", waited for" : ", the writer gone"));
            for (const QString& account : {mine, theirs})
                ASSERT_TRUE(PendingChatStore::Save(account, {}));
            {
                PendingChatWriter writer;
                for (const Step& s : c.steps) {
                    const QString& account = s.other ? theirs : mine;
                    if (s.later)
                        writer.writeLater(account, entries(s.entries));
                    else
                        writer.writeNow(account, entries(s.entries));
                }
                if (waited)
                    writer.wait();
                else
                    continue;
                EXPECT_EQ(PendingChatStore::Load(mine), entries(c.mine));
                EXPECT_EQ(PendingChatStore::Load(theirs), entries(c.theirs));
            }
        }
        EXPECT_EQ(PendingChatStore::Load(mine), entries(c.mine));
        EXPECT_EQ(PendingChatStore::Load(theirs), entries(c.theirs));
    }
}

TEST(PendingChatStoreTest, ALinkInTheStoresPlaceIsNeverFollowed)
{
    const QString account = QStringLiteral("sam.k");
    ASSERT_TRUE(AccountFolder::Ensure(account));
    const QString path = AccountFolder::FilePath(account, QString::fromLatin1(PendingChatStore::FileName));
    QTemporaryDir elsewhere;
    ASSERT_TRUE(elsewhere.isValid());
    const QString other = elsewhere.filePath(QStringLiteral("other"));

    ChatPayload p;
    p.chatId = 11000;
    p.loginId = account;
    p.nickname = QStringLiteral("Sam");
    p.sender = gid(2, 7, 11);
    p.participants.Add(gid(2, 7, 99));
    p.text = QStringLiteral("planted");
    QByteArray payload;
    ASSERT_TRUE(p.pack(payload));
    const PendingChatStore::Entry planted{4, 1, QStringLiteral("2026-05-04 10:00:01"), gid(2, 7, 99), payload};
    // Even a file that reads as this account's store.
    const QByteArray otherBytes = PendingChatStore::Serialize(account, {planted});
    {
        QFile f(other);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(otherBytes);
    }
    ASSERT_TRUE(QFile::setPermissions(other, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup
                                                  | QFileDevice::ReadOther));
    QFile::remove(path);
    ASSERT_TRUE(QFile::link(other, path));

    EXPECT_TRUE(PendingChatStore::Load(account).isEmpty());
    p.text = QStringLiteral("own");
    ASSERT_TRUE(p.pack(payload));
    const PendingChatStore::Entry own{5, 2, QStringLiteral("2026-05-04 10:00:02"), gid(2, 7, 99), payload};
    ASSERT_TRUE(PendingChatStore::Save(account, {own}));
    EXPECT_FALSE(QFileInfo(path).isSymLink());
    EXPECT_EQ(PendingChatStore::Load(account), QList<PendingChatStore::Entry>{own});
    QFile kept(other);
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), otherBytes);
    EXPECT_EQ(QFileInfo(other).permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther),
              QFileDevice::ReadGroup | QFileDevice::ReadOther);
    QFile::remove(path);
}
