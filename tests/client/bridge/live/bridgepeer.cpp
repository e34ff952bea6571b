// One client's bridge for the two-client tests: a real communication manager
// (the built logic layer from its program folder, signed in through the
// running local service) with its peer-message dispatcher, driven by lines
// on standard input and telling what happens as lines on standard output.
//
//   login ACCOUNT PASSWORD STATE   sign in (the password never goes out again)
//   state N                        the client state (2 signed in, 3 in a
//                                  voice session)
//   privacy WORD                   store the privacy word with the service
//                                  and read it back
//   call T/C/U TYPE                a call request of type 0 (as the session
//                                  manager sends it) or 30 to that user
//   forward AUTO MANUAL NEEDPW NUMBER   the account's forwarding settings
//   password TEXT                  the account's forwarding password, stored
//                                  enciphered as the settings page stores it
//   open T/C/U                     open a forwarding dialogue with that user
//   step T/C/U TYPE TEXT           a keypad answer (16 to 19) to that user
//   end                            the forwarding session ends
//   logout | quit
//
// Output: "ready", "logined R T/C/U", "friends N", "privacy FLAG R T/C/U V W",
// "recv TYPE from T/C/U -> R"
// for every received peer message, "ack T/C/U" for every peer message of
// ours that arrived, "sound FILE", the forwarding signals as
// Prepare(...)/NeedPasswd(...)/NeedNumber(...)/Dial(...)/EndForwardSession,
// the call signals as IncomingCall(...)/Busy(...),
// "logout-by-error", "error ...".
#include "client/bridge/commmgr.h"
#include "client/bridge/commnotices.h"
#include "client/shell/encryptionmgr.h"
#include "client/bridge/ipeermessagelayer.h"
#include "tests/client/bridge/peer/peerrecorders.h"
#include "client/bridge/peermessagecodec.h"
#include "client/bridge/peermessagedispatcher.h"
#include "client/shell/pentagon.h"
#include "platform/wintext.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QSocketNotifier>
#include <QTimer>

#include <cstdio>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

bool ParseId(const QString& text, LOGICGLOBALID& id)
{
    const QStringList words = text.split(QLatin1Char('/'));
    bool ok[3] = {false, false, false};
    if (words.size() != 3)
        return false;
    id.nUnitType = words[0].toInt(&ok[0]);
    id.nClusterId = words[1].toInt(&ok[1]);
    id.nUnitID = words[2].toInt(&ok[2]);
    return ok[0] && ok[1] && ok[2];
}

// Tells every received peer message and what the dispatcher made of it.
class TellingPeerLayer : public IPeerMessageLayer
{
public:
    // The events list is borrowed; the dispatcher's own signals come
    // before the line of the message that raised them.
    TellingPeerLayer(IPeerMessageLayer* inner, std::vector<std::string>* events)
        : m_inner(inner)
        , m_events(events)
    {
    }
    int OnRecvData(LPBYTE data, DWORD size, LOGICGLOBALID sender, LPTSTR nickname) override
    {
        const int result = m_inner->OnRecvData(data, size, sender, nickname);
        const unsigned type = size >= 4 ? (unsigned(data[0]) << 24 | unsigned(data[1]) << 16
                                           | unsigned(data[2]) << 8 | unsigned(data[3]))
                                        : 0;
        m_events->push_back("recv " + std::to_string(type) + " from " + IdText(sender) + " -> "
                         + std::to_string(result));
        return result;
    }
    void SendCallRequest(int flag, const CLogicGlobalIDArray& receivers, const CParticipantsArray& participants,
                         LPCTSTR address, unsigned short port, LOGICSESSIONID session) override
    {
        m_inner->SendCallRequest(flag, receivers, participants, address, port, session);
    }
    void ShowInputNowTip(LOGICGLOBALID receiver) override { m_inner->ShowInputNowTip(receiver); }
    void FlashScreen(LOGICGLOBALID receiver, int value) override { m_inner->FlashScreen(receiver, value); }
    void SendVerifyIdentifyMsg(int flag, LOGICGLOBALID receiver, LPCTSTR text, int kind) override
    {
        m_inner->SendVerifyIdentifyMsg(flag, receiver, text, kind);
    }
    void SendStartForwardVoiceMenu(const CONCISEINFO& peer) override { m_inner->SendStartForwardVoiceMenu(peer); }
    void SendAddParticipantsAnnouncement(const CLogicGlobalIDArray& receivers,
                                         const CParticipantsArray& participants) override
    {
        m_inner->SendAddParticipantsAnnouncement(receivers, participants);
    }
    void SendEndSessionAnnouncement(const CLogicGlobalIDArray& receivers) override
    {
        m_inner->SendEndSessionAnnouncement(receivers);
    }
    void SendKickOutCertainUserAnnouncement(LOGICGLOBALID receiver, LOGICGLOBALID kicked) override
    {
        m_inner->SendKickOutCertainUserAnnouncement(receiver, kicked);
    }
    void OnSignedOut() override { m_inner->OnSignedOut(); }
    int SendForwardStep(LOGICGLOBALID peer, int type, const QString& text) override
    {
        return m_inner->SendForwardStep(peer, type, text);
    }
    void EndForwardDialogues() override { m_inner->EndForwardDialogues(); }

private:
    IPeerMessageLayer* m_inner;
    std::vector<std::string>* m_events;
};

class Peer : public QObject
{
public:
    Peer(CommMgr* mgr)
        : m_mgr(mgr)
        , m_layer(mgr->GetPeerMessageLayer(), &m_events)
        , m_stdin(STDIN_FILENO, QSocketNotifier::Read)
    {
        mgr->SetPeerMessageLayer(&m_layer);
        if (auto* notices = dynamic_cast<CommNotices*>(mgr->GetNotices()))
            notices->SetSoundPlayer([this](const QString& path) {
                m_events.push_back("sound " + path.section(QLatin1Char('/'), -1).toStdString());
            });
        RecordPeerSignals(mgr, &m_events, "");
        QObject::connect(mgr, &CommMgr::signal_OnLogined, [this](int r, StructFriendInfo own) {
            m_events.push_back("logined " + std::to_string(r) + " " + IdText(own.globalID));
        });
        QObject::connect(mgr, &CommMgr::signal_OnGetFriendList, [this](int, int, CFriendInfoArray& friends) {
            m_events.push_back("friends " + std::to_string(friends.size()));
        });
        QObject::connect(mgr, &CommMgr::signal_OnRecvVerifyIdentifyResponse,
                         [this](int, LOGICGLOBALID peer, LPTSTR) { m_events.push_back("ack " + IdText(peer)); });
        QObject::connect(mgr, &CommMgr::signal_OnGetPrivacy, [this](int f, int r, LOGICGLOBALID id, int v, int w) {
            m_events.push_back("privacy " + std::to_string(f) + " " + std::to_string(r) + " " + IdText(id) + " "
                               + std::to_string(v) + " " + std::to_string(w));
        });
        QObject::connect(mgr, &CommMgr::signal_LogoutByError, [this](int) { m_events.push_back("logout-by-error"); });
        QObject::connect(&m_stdin, &QSocketNotifier::activated, this, [this] { ReadInput(); });
        // Signals raised from timers (the end of a lock-out) are told too.
        QObject::connect(&m_flush, &QTimer::timeout, this, [this] { Flush(); });
        m_flush.start(10);
    }

private:
    void Flush()
    {
        for (const std::string& line : m_events)
            Say(line);
        m_events.clear();
    }

    void ReadInput()
    {
        char chunk[4096];
        const ssize_t n = ::read(STDIN_FILENO, chunk, sizeof chunk);
        if (n <= 0) {
            Quit();
            return;
        }
        m_input.append(chunk, int(n));
        for (int end = m_input.indexOf('\n'); end >= 0; end = m_input.indexOf('\n')) {
            const QString line = QString::fromUtf8(m_input.left(end)).trimmed();
            m_input.remove(0, end + 1);
            if (!line.isEmpty())
                Run(line.split(QLatin1Char(' '), Qt::SkipEmptyParts));
        }
        Flush();
    }

    void Run(const QStringList& words)
    {
        const QString command = words.value(0);
        LOGICGLOBALID peer;
        if (command == QLatin1String("login") && words.size() == 4) {
            m_mgr->slot_DoLogin(words[1], words[2], words[3].toInt());
        } else if (command == QLatin1String("state") && words.size() == 2) {
            Pentagon::GetSharedState()->SetValue(words[1].toInt());
        } else if (command == QLatin1String("privacy") && words.size() == 2) {
            m_mgr->slot_SetUserPrivacy(0, 0, words[1].toInt());
            m_mgr->slot_GetUserPrivacy(-1, *Pentagon::GetCurrentUser()->GetGlobalId());
        } else if (command == QLatin1String("call") && words.size() == 3 && ParseId(words[1], peer)) {
            Call(peer, words[2].toInt());
        } else if (command == QLatin1String("forward") && words.size() == 5) {
            SetAccountValue("AllowAutoForwardOut", words[1].toInt());
            SetAccountValue("AllowManualForwardOut", words[2].toInt());
            SetAccountValue("NeedPasswdOut", words[3].toInt());
            SetAccountValue("AutoForwardContactOut", words[4]);
        } else if (command == QLatin1String("password") && words.size() == 2) {
            EncryptionMgr cipher;
            SetAccountValue("ForwardPasswd", QString::fromLatin1(cipher.Encrypt(words[1].toUtf8().constData())));
        } else if (command == QLatin1String("open") && words.size() == 2 && ParseId(words[1], peer)) {
            CONCISEINFO card;
            card.globalID = peer;
            m_mgr->slot_SendStartForwardVoiceMenu(card);
        } else if (command == QLatin1String("step") && words.size() >= 3 && ParseId(words[1], peer)) {
            m_mgr->slot_SendForwardStep(peer, words[2].toInt(), words.mid(3).join(QLatin1Char(' ')));
        } else if (command == QLatin1String("end")) {
            m_mgr->slot_EndForwardDialogues();
        } else if (command == QLatin1String("logout")) {
            m_mgr->slot_DoLogout();
        } else if (command == QLatin1String("quit")) {
            Quit();
        } else {
            m_events.push_back("error unknown command " + command.toStdString());
        }
    }

    // A call request to a voice session on the service, naming this user
    // as its one participant.
    void Call(const LOGICGLOBALID& peer, int type)
    {
        StructFriendInfo own;
        Pentagon::GetCurrentUser()->GetUserInfo(own);
        CONCISEINFO me;
        platform::WideCopy(me.szLoginID, LOGIN_ID_LEN, own.szLoginID);
        platform::WideCopy(me.szNickName, NICKNAME_LEN, own.szNickName);
        me.nInitiator = 1;
        me.globalID = own.globalID;
        CParticipantsArray participants;
        participants.Add(me);
        CLogicGlobalIDArray receivers;
        receivers.Add(peer);
        LOGICSESSIONID session;
        for (uint32_t i = 0; i < 4; ++i)
            session.nID[i] = 0x5100 + i;
        const QString address = Pentagon::GetGlobalSettings()->GetValue(QStringLiteral("ServerAddress")).toString();
        const auto* wide = reinterpret_cast<const char16_t*>(address.utf16());
        if (type == PEERMSG_CALL_REQUEST) {
            m_mgr->slot_SendCallRequest(0, receivers, participants, wide, 19990, session);
            return;
        }
        // No manager of this client sends the other form; another client may.
        const QByteArray payload = PeerMessageCodec::BuildCallRequest(DWORD(type), wide, 19990, session, participants);
        m_mgr->GetCallObject()->SendDataToCertainUser(PeerMessageDispatcher::NextCallRequestFlag(),
                                                      reinterpret_cast<const BYTE*>(payload.constData()),
                                                      DWORD(payload.size()), peer);
    }

    void SetAccountValue(const char* key, const QVariant& value)
    {
        const QString account = Pentagon::GetCurrentUser()->GetAccount();
        Pentagon::GetGlobalSettings()->SetValue(GlobalSettings::AccountKey(account, QString::fromLatin1(key)), value);
    }

    void Quit()
    {
        m_stdin.setEnabled(false);
        m_mgr->slot_DoLogout();
        Flush();
        QCoreApplication::exit(0);
    }

    CommMgr* m_mgr;
    std::vector<std::string> m_events;
    TellingPeerLayer m_layer;
    QSocketNotifier m_stdin;
    QTimer m_flush;
    QByteArray m_input;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption server(QStringLiteral("server"), QStringLiteral("Service address."), QStringLiteral("ADDR"));
    parser.addOption(server);
    parser.process(app);
    if (!parser.isSet(server)) {
        Say("error no --server");
        return 2;
    }
    InitGlobalSettingsDefaults();
    Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("ServerAddress"), parser.value(server));

    CommMgr mgr;
    if (!mgr.GetCallObject()) {
        Say("error the logic layer was not bound");
        return 2;
    }
    Peer peer(&mgr);
    Say("ready");
    const int code = app.exec();
    mgr.UnloadLogicLayer();
    return code;
}
