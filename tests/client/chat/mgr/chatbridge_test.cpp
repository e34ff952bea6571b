// Two chat managers, each behind a real communication manager over a
// recording logic layer: the receiving manager reads the sender's payload,
// drops its repeat, and the arrival answer and the offline fallback find the
// sender's message.
#include "client/chat/chatmgr.h"
#include "tests/client/chat/mgr/chatpeople.h"
#include "client/chat/chathistorywidget.h"
#include "client/chat/chatrecordsedit.h"
#include "client/bridge/commmgr.h"
#include "client/bridge/icommnotices.h"
#include "client/shell/pentagon.h"
#include "tests/client/bridge/recordingcallobject.h"
#include "client/bridge/userdatabase.h"

#include <QSqlQuery>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SilentNotices : public ICommNotices
{
public:
    void ShowMessage(const QString&) override {}
    void ShowBroadcast(const QString&) override {}
    void CloseBroadcast() override {}
    void PlaySound(const QString&) override {}
    void ReloadChatContacts() override {}
};

// The message number of the last chat send the logic layer was asked for.
int lastSentNumber(RecordingCallObject& call)
{
    for (auto it = call.Events().rbegin(); it != call.Events().rend(); ++it) {
        const std::string prefix = "SendChatDataToCertainUser(";
        if (it->rfind(prefix, 0) == 0)
            return std::stoi(it->substr(prefix.size()));
    }
    return 0;
}

int records()
{
    QSqlQuery q(QStringLiteral("select count(*) from base_chat_history"));
    return q.next() ? q.value(0).toInt() : -1;
}

class ChatBridgeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_TRUE(UserDatabase::Open(m_dir.path() + QStringLiteral("/msg")));
        Pentagon::GetSharedState()->SetValue(2);
        Pentagon::GetCurrentUser()->SetUserInfo(m_sam);
        Pentagon::GetCurrentUser()->AddFriend(m_lina);
        // The receiving side knows the sender from its friend list.
        Pentagon::GetCurrentUser()->AddFriend(m_sam);
        m_commA = std::make_unique<CommMgr>(&m_callA, &m_notices);
        m_commB = std::make_unique<CommMgr>(&m_callB, &m_notices);
        m_chatA.setResendInterval(60000);
        QObject::connect(&m_chatA, &ChatMgr::signal_SendChatDataToCertainUser, m_commA.get(),
                         &CommMgr::slot_SendChatDataToCertainUser);
        QObject::connect(&m_chatA, &ChatMgr::signal_SaveOfflineMsg, m_commA.get(), &CommMgr::slot_SaveOfflineMsg);
        QObject::connect(m_commA.get(), &CommMgr::signal_OnRecvChatDataArriveResponse, &m_chatA,
                         &ChatMgr::slot_OnRecvChatDataArriveResponse);
        QObject::connect(m_commA.get(), &CommMgr::signal_SendDataIncludeChatDataFailed, &m_chatA,
                         &ChatMgr::slot_SendDataIncludeChatDataFailed);
        QObject::connect(m_commA.get(), &CommMgr::signal_OnSaveOfflineMsg, &m_chatA, &ChatMgr::slot_OnSaveOfflineMsg);
        QObject::connect(m_commB.get(), &CommMgr::signal_RecvChatData, &m_chatB, &ChatMgr::slot_RecvChatData);
        QObject::connect(&m_chatB, &ChatMgr::signal_RecvChatDataKept, m_commB.get(), &CommMgr::slot_RecvChatDataKept);
    }

    void TearDown() override
    {
        m_chatA.slot_Logout();
        m_chatB.slot_Logout();
        m_commA.reset();
        m_commB.reset();
        UserDatabase::Close();
        Pentagon::GetSharedState()->SetValue(0);
        Pentagon::GetCurrentUser()->ClearContacts();
    }

    int send(const QString& body)
    {
        const std::u16string text = (QStringLiteral("Arial&9&50&0&#000000&") + body).toStdU16String();
        m_chatA.slot_SendMsg(text.c_str(), m_lina, 11000);
        return lastSentNumber(m_callA);
    }

    int arrive(int number, LOGICGLOBALID from)
    {
        std::vector<unsigned char> bytes = m_callA.lastPayload;
        return m_commB->OnRecvChatData(number, bytes.data(), DWORD(bytes.size()), from, nullptr);
    }

    QTemporaryDir m_dir;
    StructFriendInfo m_sam = person(QStringLiteral("sam.k"), QStringLiteral("Sam"), gid(2, 7, 11));
    StructFriendInfo m_lina = person(QStringLiteral("lina88"), QStringLiteral("Lina"), gid(2, 7, 99));
    SilentNotices m_notices;
    RecordingCallObject m_callA;
    RecordingCallObject m_callB;
    std::unique_ptr<CommMgr> m_commA;
    std::unique_ptr<CommMgr> m_commB;
    ChatMgr m_chatA;
    ChatMgr m_chatB;
};

TEST_F(ChatBridgeTest, TheReceiverReadsThePayloadAndTheAnswerEndsTheMessage)
{
    const int number = send(QStringLiteral("over the bridge \u4f60\u597d"));
    ASSERT_NE(number, 0);
    // Chat id, "sam.k", "Sam", five words, one participant, the wire text,
    // the time it was sent.
    const qsizetype text = QStringLiteral("Arial&9&50&0&#000000&over the bridge \u4f60\u597d").toUtf8().size() + 1;
    EXPECT_EQ(m_callA.lastPayload.size(), size_t(4 + 6 + 4 + 20 + 4 + 12 + text + 20));
    EXPECT_EQ(arrive(number, m_sam.globalID), 0);
    EXPECT_EQ(arrive(number, m_sam.globalID), 0);
    ChatWindow* w = m_chatB.chatWindow(11);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->chatId(), 11000);
    EXPECT_EQ(w->records()->view()->toPlainText().count(QStringLiteral("over the bridge \u4f60\u597d")), 1);
    EXPECT_EQ(records(), 1);
    // A peer speaking for someone else is not heard.
    EXPECT_EQ(arrive(number + 1, gid(2, 7, 12)), -1);
    EXPECT_EQ(records(), 1);

    EXPECT_EQ(m_chatA.pendingCount(), 1);
    m_commA->OnRecvChatDataArriveResponse(number, m_lina.globalID, nullptr);
    EXPECT_EQ(m_chatA.pendingCount(), 0);
    EXPECT_EQ(m_chatA.resendTimerCount(), 0);
}

TEST_F(ChatBridgeTest, AnUnreachablePeerGetsTheMessageAsAnOfflineOne)
{
    const int number = send(QStringLiteral("keep it for her"));
    m_commA->OnSendDataFailed(-20, number);
    const std::string& saved = m_callA.Events().back();
    // Two receivers: the peer, and the entry that carries the number.
    EXPECT_EQ(saved.rfind("SaveOfflineMsg(" + std::to_string(number) + ",11000,2,", 0), 0u) << saved;
    EXPECT_NE(saved.find(",2/7/11,2/7/99,Arial&9&50&0&#000000&keep it for her)"), std::string::npos) << saved;
    EXPECT_EQ(m_chatA.pendingCount(), 1);
    m_commA->OnSaveOfflineMsg(number, 0);
    EXPECT_EQ(m_chatA.pendingCount(), 0);
}

TEST_F(ChatBridgeTest, AMessageWhoseRecordFailsIsShownOnceAndAnswered)
{
    const auto shown = [this] {
        ChatWindow* w = m_chatB.chatWindow(m_sam.globalID.nUnitID);
        return w ? int(w->records()->view()->toPlainText().count(QStringLiteral("write me down"))) : 0;
    };
    const int number = send(QStringLiteral("write me down"));
    // The record table is gone: the save fails. The message is shown and
    // answered all the same (the user is told that the history cannot be
    // saved), so its sender stops sending it.
    ASSERT_TRUE(QSqlQuery().exec(QStringLiteral("alter table base_chat_history rename to held_aside")));
    EXPECT_EQ(arrive(number, m_sam.globalID), 0);
    ASSERT_TRUE(QSqlQuery().exec(QStringLiteral("alter table held_aside rename to base_chat_history")));
    EXPECT_EQ(records(), 0);
    EXPECT_EQ(shown(), 1);
    // A resend whose answer was lost is a repeat: answered, neither shown
    // nor recorded again.
    EXPECT_EQ(arrive(number, m_sam.globalID), 0);
    EXPECT_EQ(records(), 0);
    EXPECT_EQ(shown(), 1);
}

} // namespace
