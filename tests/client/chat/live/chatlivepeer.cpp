// One chatting client for the two-client chat tests: a real communication
// manager (the built logic layer from its program folder, signed in through
// the running local service) with a real chat manager, whose offscreen chat
// windows show and record every message. Driven by lines on standard input,
// telling what happens as lines on standard output.
//
//   login ACCOUNT PASSWORD     sign in (online)
//   burst LOGIN N WINDOW [full]
//                              send N messages "burst <i>" to the friend
//                              LOGIN, at most WINDOW of them unanswered
//   offline LOGIN N [full]     send N messages "note <i>" to the friend
//                              LOGIN, who is away: each waits until the
//                              service has stored it
//   send LOGIN N               send N messages "burst <i>" to the friend
//                              LOGIN without waiting for anything
//   stall MS                   answer nothing for MS milliseconds (a slow
//                              client)
//   store                      tell how often the user was told that the
//                              waiting messages cannot be saved
//   shown                      tell how often each burst message is shown
//   quit
//   With "full" each message is padded with "x" before its words to the
//   most a message may hold from this sender: its payload up to the text's
//   end 900 bytes, or its wire text 844 bytes.
//
// Output: "ready", "logined R", "database PATH" (the account's database
// after a successful sign-in), "kept I" for every burst message that the
// chat manager kept, "ack I" for every burst message of ours that the
// receiver answered as arrived, "burst done N" or "burst stalled N" (N
// answered), "offline done N" or "offline stalled N" (N stored), "offline
// kept 1" (or 0) for every batch of offline messages the chat manager kept
// (or failed to), "signed out" when the session is lost, "shown I C" (burst
// message I is shown C times in the chat windows) for each shown, then
// "shown told T" (how often the user was told that the history cannot be
// saved), "sent N", "store told T", "error ...". After a successful sign-in
// the user's messages that waited from an earlier run are left with the
// service, as the main window has it done.
#include "client/bridge/commmgr.h"
#include "client/chat/chathistoryhealth.h"
#include "client/chat/chathistorywidget.h"
#include "client/chat/chatmgr.h"
#include "client/chat/chatrecordsedit.h"
#include "client/shell/application.h"
#include "client/shell/currentuserinfo.h"
#include "client/shell/globalsettings.h"
#include "client/shell/pentagon.h"
#include "platform/wintext.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <QSocketNotifier>
#include <QSqlDatabase>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <unistd.h>

namespace {

constexpr int kOnline = 3;
// How long a burst waits for an answer before it gives up on the receiver.
constexpr int kStallMs = 5000;

void Say(const QString& line)
{
    std::printf("%s\n", line.toUtf8().constData());
    std::fflush(stdout);
}

// The number in a burst message's text, or -1.
int BurstNumber(const QString& text)
{
    const qsizetype at = text.lastIndexOf(QLatin1String("burst "));
    if (at < 0)
        return -1;
    bool ok = false;
    const int n = text.mid(at + 6).trimmed().toInt(&ok);
    return ok ? n : -1;
}

class Peer : public QObject
{
public:
    Peer()
        : m_stdin(STDIN_FILENO, QSocketNotifier::Read)
    {
        m_chat.hide();
        // Connected before the chat manager: which burst message is being handed on.
        QObject::connect(&m_comm, &CommMgr::signal_RecvChatData, this,
                         [this](int, LPBYTE data, DWORD size, StructFriendInfo, int, CLogicGlobalIDArray) {
                             m_receiving = BurstNumber(QString::fromUtf8(reinterpret_cast<const char*>(data),
                                                                         qsizetype(size)));
                         });
        QObject::connect(&m_chat, &ChatMgr::signal_SendChatDataToCertainUser, &m_comm,
                         &CommMgr::slot_SendChatDataToCertainUser);
        QObject::connect(&m_chat, &ChatMgr::signal_SaveOfflineMsg, &m_comm, &CommMgr::slot_SaveOfflineMsg);
        QObject::connect(&m_comm, &CommMgr::signal_RecvChatData, &m_chat, &ChatMgr::slot_RecvChatData);
        QObject::connect(&m_chat, &ChatMgr::signal_RecvChatDataKept, &m_comm, &CommMgr::slot_RecvChatDataKept);
        QObject::connect(&m_comm, &CommMgr::signal_OnRecvChatDataArriveResponse, &m_chat,
                         &ChatMgr::slot_OnRecvChatDataArriveResponse);
        // A sender not known yet (a message before the friend list) is
        // asked about, as the main window wires it: his message's record
        // waits for the answer, and so does its arrival answer.
        QObject::connect(&m_chat, &ChatMgr::signal_GetCertainUserInfoByGlobalID, &m_comm,
                         &CommMgr::slot_GetCertainUserInfo_byGlobalID);
        QObject::connect(&m_comm, &CommMgr::signal_OnGetCertainUserInfoByGlobalID_Chat, &m_chat,
                         &ChatMgr::slot_RecvGetUserInfoResponseByGlobalID);
        QObject::connect(&m_comm, &CommMgr::signal_SendDataIncludeChatDataFailed, &m_chat,
                         &ChatMgr::slot_SendDataIncludeChatDataFailed);
        QObject::connect(&m_comm, &CommMgr::signal_OnSaveOfflineMsg, &m_chat, &ChatMgr::slot_OnSaveOfflineMsg);
        QObject::connect(&m_comm, &CommMgr::signal_OnSaveOfflineMsg, this, [this](int, int result) {
            if (result == 0)
                ++m_offlineStored;
        });
        // Offline messages, as the main window wires them.
        QObject::connect(&m_comm, &CommMgr::signal_RecvOfflineMsg, &m_chat, &ChatMgr::slot_RecvOfflineMsg);
        QObject::connect(&m_chat, &ChatMgr::signal_OfflineMsgKept, &m_comm, &CommMgr::slot_OfflineMsgKept);
        QObject::connect(&m_chat, &ChatMgr::signal_OfflineMsgKept, this,
                         [](bool kept) { Say(QStringLiteral("offline kept %1").arg(kept ? 1 : 0)); });
        QObject::connect(&m_comm, &CommMgr::signal_LogoutByError, this, [this](int) {
            m_chat.slot_Logout();
            m_loginResult = 1;
            Say(QStringLiteral("signed out"));
        });
        QObject::connect(&m_comm, &CommMgr::signal_OnLogined, this, [this](int result, StructFriendInfo) {
            m_loginResult = result;
            Say(QStringLiteral("logined %1").arg(result));
            if (result == 0) {
                Say(QStringLiteral("database ") + QSqlDatabase::database().databaseName());
                m_chat.resumeAfterSignIn();
            }
        });
        // Which burst message a number carries, as the chat manager sends it.
        QObject::connect(&m_chat, &ChatMgr::signal_SendChatDataToCertainUser, this,
                         [this](int number, LPBYTE, DWORD, LOGICGLOBALID) { m_numbers.insert(number, m_sending); });
        QObject::connect(&m_comm, &CommMgr::signal_OnRecvChatDataArriveResponse, this,
                         [this](int number, LOGICGLOBALID, LPTSTR) {
                             const int i = m_numbers.value(number, -1);
                             if (i < 0 || m_answered.contains(i))
                                 return;
                             m_answered.insert(i);
                             Say(QStringLiteral("ack %1").arg(i));
                         });
        QObject::connect(&m_chat, &ChatMgr::signal_RecvChatDataKept, this,
                         [this](int, LOGICGLOBALID, bool kept) {
                             if (kept && m_receiving >= 0)
                                 Say(QStringLiteral("kept %1").arg(m_receiving));
                         });
        connect(&m_stdin, &QSocketNotifier::activated, this, &Peer::readCommand);
    }

    bool bound() const { return m_comm.GetCallObject() != nullptr; }

private:
    void readCommand()
    {
        char buffer[512];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n <= 0) {
            QCoreApplication::quit();
            return;
        }
        m_input += QByteArray(buffer, int(n));
        for (qsizetype end = m_input.indexOf('\n'); end >= 0; end = m_input.indexOf('\n')) {
            const QString line = QString::fromUtf8(m_input.left(end)).trimmed();
            m_input.remove(0, end + 1);
            run(line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        }
    }

    void run(const QStringList& words)
    {
        if (words.isEmpty())
            return;
        const QString& command = words[0];
        if (command == QLatin1String("login") && words.size() == 3) {
            Pentagon::GetCurrentUser()->SetAccount(words[1]);
            m_comm.slot_DoLogin(words[1], words[2], kOnline);
        } else if (command == QLatin1String("burst") && (words.size() == 4 || words.size() == 5)) {
            m_full = words.size() == 5 && words[4] == QLatin1String("full");
            burst(words[1], words[2].toInt(), qBound(1, words[3].toInt(), 256));
        } else if (command == QLatin1String("offline") && (words.size() == 3 || words.size() == 4)) {
            m_full = words.size() == 4 && words[3] == QLatin1String("full");
            sendOffline(words[1], words[2].toInt());
        } else if (command == QLatin1String("shown")) {
            QHash<int, int> shown;
            for (int id : m_chat.chatWindowIds()) {
                const QStringList lines = m_chat.chatWindow(id)->records()->view()->toPlainText().split(u'\n');
                for (const QString& line : lines) {
                    const int i = BurstNumber(line);
                    if (i >= 0)
                        ++shown[i];
                }
            }
            for (auto it = shown.cbegin(); it != shown.cend(); ++it)
                Say(QStringLiteral("shown %1 %2").arg(it.key()).arg(it.value()));
            Say(QStringLiteral("shown told %1").arg(ChatHistoryHealth::TimesTold()));
        } else if (command == QLatin1String("send") && words.size() == 3) {
            sendNow(words[1], words[2].toInt());
        } else if (command == QLatin1String("stall") && words.size() == 2) {
            ::usleep(useconds_t(qBound(0, words[1].toInt(), 60000)) * 1000);
        } else if (command == QLatin1String("store")) {
            Say(QStringLiteral("store told %1").arg(m_chat.storeNotice().timesTold()));
        } else if (command == QLatin1String("quit")) {
            QCoreApplication::quit();
        } else {
            Say(QStringLiteral("error unknown command ") + words.join(QLatin1Char(' ')));
        }
    }

    // The wire text of a message with these words; padded to the most the
    // sender may send when asked for full messages.
    QString wireText(const QString& words) const
    {
        const QString head = QStringLiteral("Sans Serif&10&50&0&#203040&");
        if (!m_full)
            return head + words;
        StructFriendInfo self;
        Pentagon::GetCurrentUser()->GetUserInfo(self);
        // Chat id, login id, nickname, five words, one participant.
        const int fields = 4 + int(platform::FromWide(self.szLoginID, LOGIN_ID_LEN).toUtf8().size()) + 1
                           + int(platform::FromWide(self.szNickName, NICKNAME_LEN).toUtf8().size()) + 1 + 20 + 4 + 12;
        const int bare = int((head + words).toUtf8().size());
        const int pad = std::min(900 - fields - 1, 844) - bare;
        return head + QString(std::max(pad, 0), QLatin1Char('x')) + words;
    }

    bool friendOf(const QString& login, StructFriendInfo* out) const
    {
        const QMap<int, StructFriendInfo> friends = Pentagon::GetCurrentUser()->GetFriendMap();
        for (const StructFriendInfo& f : friends) {
            if (platform::FromWide(f.szLoginID, LOGIN_ID_LEN) == login) {
                *out = f;
                return true;
            }
        }
        return false;
    }

    // Waits with the event loop running (commands held back) until `done`;
    // false when `ms` pass first.
    bool waitUntil(const std::function<bool()>& done, int ms)
    {
        QElapsedTimer t;
        t.start();
        while (!done()) {
            if (t.elapsed() > ms)
                return false;
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        }
        return true;
    }

    void burst(const QString& login, int count, int window)
    {
        StructFriendInfo receiver;
        if (m_loginResult != 0 || !friendOf(login, &receiver)) {
            Say(QStringLiteral("error no friend ") + login);
            return;
        }
        m_stdin.setEnabled(false);
        m_answered.clear();
        bool stalled = false;
        for (int i = 0; i < count && !stalled; ++i) {
            stalled = !waitUntil([&] { return i - int(m_answered.size()) < window; }, kStallMs);
            if (stalled)
                break;
            m_sending = i;
            const std::u16string text = wireText(QStringLiteral("burst %1").arg(i)).toStdU16String();
            m_chat.slot_SendMsg(text.c_str(), receiver, 370001);
            m_sending = -1;
        }
        if (!stalled)
            stalled = !waitUntil([&] { return int(m_answered.size()) >= count; }, kStallMs);
        Say(QStringLiteral("burst %1 %2").arg(stalled ? QLatin1String("stalled") : QLatin1String("done"))
                .arg(m_answered.size()));
        m_stdin.setEnabled(true);
    }

    void sendNow(const QString& login, int count)
    {
        StructFriendInfo receiver;
        if (m_loginResult != 0 || !friendOf(login, &receiver)) {
            Say(QStringLiteral("error no friend ") + login);
            return;
        }
        m_full = false;
        for (int i = 0; i < count; ++i) {
            m_sending = i;
            const std::u16string text = wireText(QStringLiteral("burst %1").arg(i)).toStdU16String();
            m_chat.slot_SendMsg(text.c_str(), receiver, 370001);
            m_sending = -1;
        }
        Say(QStringLiteral("sent %1").arg(count));
    }

    void sendOffline(const QString& login, int count)
    {
        StructFriendInfo receiver;
        if (m_loginResult != 0 || !friendOf(login, &receiver)) {
            Say(QStringLiteral("error no friend ") + login);
            return;
        }
        m_stdin.setEnabled(false);
        const int before = m_offlineStored;
        bool stalled = false;
        for (int i = 0; i < count && !stalled; ++i) {
            const std::u16string text = wireText(QStringLiteral("note %1").arg(i)).toStdU16String();
            m_chat.slot_SendMsg(text.c_str(), receiver, 370001);
            stalled = !waitUntil([&] { return m_offlineStored - before > i; }, kStallMs);
        }
        Say(QStringLiteral("offline %1 %2").arg(stalled ? QLatin1String("stalled") : QLatin1String("done"))
                .arg(m_offlineStored - before));
        m_stdin.setEnabled(true);
    }

    CommMgr m_comm;
    ChatMgr m_chat;
    QSocketNotifier m_stdin;
    QByteArray m_input;
    int m_loginResult = 1;
    int m_sending = -1;
    int m_receiving = -1;
    QHash<int, int> m_numbers;
    QSet<int> m_answered;
    int m_offlineStored = 0;
    bool m_full = false;
};

} // namespace

int main(int argc, char** argv)
{
    Application app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Service address."), QStringLiteral("ADDR"));
    parser.addOption(server);
    parser.process(app);
    if (!parser.isSet(server)) {
        Say(QStringLiteral("error no --server"));
        return 2;
    }
    InitGlobalSettingsDefaults();
    Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("ServerAddress"), parser.value(server));
    Peer peer;
    if (!peer.bound()) {
        Say(QStringLiteral("error the logic layer was not bound"));
        return 2;
    }
    Say(QStringLiteral("ready"));
    const int code = app.exec();
    // The logic layer's threads end with the process.
    std::fflush(stdout);
    std::_Exit(code);
}
