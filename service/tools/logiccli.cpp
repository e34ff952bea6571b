// logic-cli: loads the client logic layer (which loads the core-logic
// library), signs in, prints the group list, the friend list and the service
// centres, and signs out; it can also send a chat to a friend and wait for
// chats. Exit codes: 0 done, 1 sign-in refused, 2 usage or loading error,
// 3 signed out by the service, 4 no answer in time, 5 a chat send failed,
// 6 a conference failed.
#include "service/tools/clientrecorder.h"
#include "service/tools/voiceprobe.h"
#include "interfaces/isendallogiccallobject.h"
#include "platform/libraryloader.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QTimer>

#include <cstdio>

namespace {
// Own chats carry the tags from 101 up to 100 plus their count, so at most 1100. Failures with a
// tag outside that range belong to something else.
constexpr int CHAT_TAG = 100;
// The relay's refusal of a message (receiver gone, or no room for it).
constexpr int RELAY_REFUSED = -20;
// Limits one round of asking for offline messages, the first request included; a new notice that
// messages wait starts a new round.
constexpr int MAX_OFFLINE_REQUESTS = 1100;
// Limits the requests for verification messages over the whole run, as their counter is not set
// back.
constexpr int MAX_VERIFY_REQUESTS = 100;
// The presence it signs in with: on line.
constexpr int SIGNED_IN_PRESENCE = 3;
}

// Runs as a set of callbacks around one event loop. The set named waiting holds the answers still
// to come; onAnswer strikes them out, and the last one ends the run, after the stay if one was
// asked for. Failures call finish directly with their exit code. The lambdas capture the locals
// here by reference, which holds because the loop runs inside this function and the call object is
// destroyed before it returns.
int main(int argc, char** argv)
{
    // Unloaded after the application object is gone: objects of the loaded
    // libraries may still sit with its event dispatcher until then.
    platform::Library lib;
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Signs in through the client logic layer. Result codes are printed with their meaning.\n"
        "Exit codes: 0 done, 1 sign-in refused, 2 usage or loading error, 3 signed out by the service,\n"
        "4 no answer in time, 5 a chat send failed, 6 a conference failed."));
    parser.addHelpOption();
    const QCommandLineOption serverOption(QStringLiteral("server"), QStringLiteral("Service address."),
        QStringLiteral("ADDR"), QStringLiteral("127.0.0.1"));
    const QCommandLineOption portOption(QStringLiteral("port"), QStringLiteral("Service channel port."),
        QStringLiteral("PORT"), QStringLiteral("18987"));
    const QCommandLineOption stayOption(QStringLiteral("stay"),
        QStringLiteral("Stay signed in this many seconds after the lists."), QStringLiteral("SECONDS"),
        QStringLiteral("0"));
    const QCommandLineOption timeoutOption(QStringLiteral("timeout"), QStringLiteral("Give up after SECONDS."),
        QStringLiteral("SECONDS"), QStringLiteral("60"));
    const QCommandLineOption broadcastOption(QStringLiteral("broadcast"), QStringLiteral("Print the broadcast too."));
    const QCommandLineOption chainOption(QStringLiteral("login-chain"),
        QStringLiteral("Also ask what the client asks at every sign-in: phone book, offline messages (again"
                       " after each answer until none are left), verification messages, broadcast, own privacy,"
                       " personal URL and balance."));
    const QCommandLineOption chatToOption(QStringLiteral("chat-to"),
        QStringLiteral("Send a chat to the friend with this login id and wait for its acknowledgement."),
        QStringLiteral("LOGIN"));
    const QCommandLineOption textOption(QStringLiteral("text"), QStringLiteral("Text of the chat."),
        QStringLiteral("TEXT"), QStringLiteral("hello"));
    const QCommandLineOption countOption(QStringLiteral("count"),
        QStringLiteral("Send the chat this many times, numbered, and wait for every acknowledgement."),
        QStringLiteral("N"), QStringLiteral("1"));
    const QCommandLineOption intervalOption(QStringLiteral("chat-interval"),
        QStringLiteral("With --count: send the chats MS apart, each text ending in the time it was sent"
                       " (milliseconds since the epoch)."),
        QStringLiteral("MS"), QStringLiteral("0"));
    const QCommandLineOption leaveOption(QStringLiteral("leave-refused"),
        QStringLiteral("As the client does, leave a chat the relay refused (-20) with the service, and count it"
                       " done."));
    const QCommandLineOption expectChatOption(QStringLiteral("expect-chat"),
        QStringLiteral("Wait for this many chats before finishing."), QStringLiteral("N"), QStringLiteral("0"));
    const QCommandLineOption createOption(QStringLiteral("conference-create"),
        QStringLiteral("Create a voice conference, print its address, port and id, and join it."));
    const QCommandLineOption joinOption(QStringLiteral("conference-join"),
        QStringLiteral("Join the voice conference ADDR:PORT:W0.W1.W2.W3."), QStringLiteral("CONFERENCE"));
    const QCommandLineOption voiceOption(QStringLiteral("voice"),
        QStringLiteral("Once another member is there, send N numbered voice packets from a thread of their own"
                       " and wait for N from the others."),
        QStringLiteral("N"), QStringLiteral("0"));
    parser.addOptions({ serverOption, portOption, stayOption, timeoutOption, broadcastOption, chainOption,
        chatToOption, textOption, countOption, intervalOption, leaveOption, expectChatOption, createOption, joinOption, voiceOption });
    parser.addPositionalArgument(QStringLiteral("ACCOUNT"), QStringLiteral("Login id."));
    parser.addPositionalArgument(QStringLiteral("PASSWORD"),
        QStringLiteral("Password (or set LOGIC_CLI_PASSWORD and leave it out)."));
    parser.process(app);
    QStringList args = parser.positionalArguments();
    // The variable counts only when the password argument is left out; with both given, the
    // argument wins.
    if (args.size() == 1 && qEnvironmentVariableIsSet("LOGIC_CLI_PASSWORD"))
        args.append(qEnvironmentVariable("LOGIC_CLI_PASSWORD"));
    if (args.size() != 2) {
        std::fprintf(stderr, "logic-cli: ACCOUNT PASSWORD\n");
        return 2;
    }
    const int port = parser.value(portOption).toInt();
    const int stay = parser.value(stayOption).toInt();
    const bool wantChain = parser.isSet(chainOption);
    const bool wantBroadcast = parser.isSet(broadcastOption) || wantChain;

    if (!lib.Load("SendalLogicDll.dll")) {
        std::fprintf(stderr, "logic-cli: %s\n", lib.ErrorString().c_str());
        return 2;
    }
    auto init = reinterpret_cast<PFN_SendalLogicInitialize>(lib.Symbol("SendalLogicInitialize"));
    auto uninit = reinterpret_cast<PFN_SendalLogicUninitialize>(lib.Symbol("SendalLogicUninitialize"));
    auto create = reinterpret_cast<PFN_CreateSendalLogicCallObject>(lib.Symbol("CreateSendalLogicCallObject"));
    auto destroy = reinterpret_cast<PFN_DestroySendalLogicCallObject>(lib.Symbol("DestroySendalLogicCallObject"));
    if (!init || !uninit || !create || !destroy) {
        std::fprintf(stderr, "logic-cli: the logic layer lacks its entry points\n");
        return 2;
    }
    // Has to come before create; the end of the function undoes the two in reverse, destroy and
    // then uninit.
    init();
    ISendalLogicCallObject* call = create();
    ClientRecorder client;
    if (!call || call->Init(&client) != 0) {
        std::fprintf(stderr, "logic-cli: the logic layer could not start (core-logic library missing?)\n");
        return 2;
    }

    // Stays 4 unless finish or a refused start sets another code. When finish is called more than
    // once before the loop ends, the last code stands.
    int exitCode = 4;
    auto finish = [&](int code) {
        exitCode = code;
        QCoreApplication::quit();
    };
    QSet<QString> waiting = { QStringLiteral("groups"), QStringLiteral("friends"), QStringLiteral("centres") };
    if (wantBroadcast)
        waiting.insert(QStringLiteral("broadcast"));
    // Verification messages are not waited for: an empty store gives no callback at all, so their
    // name would never be struck out.
    if (wantChain)
        for (const char* name : { "phonebook", "offline", "privacy", "url", "balance" })
            waiting.insert(QString::fromLatin1(name));
    const QString chatTo = parser.value(chatToOption);
    int chatsExpected = parser.value(expectChatOption).toInt();
    const QByteArray chatText = parser.value(textOption).toUtf8();
    // Zero, a negative number or text that is no number gives one chat; more than 1000 gives 1000.
    const int chatCount = qBound(1, parser.value(countOption).toInt(), 1000);
    const int chatInterval = qMax(0, parser.value(intervalOption).toInt());
    const bool leaveRefused = parser.isSet(leaveOption);
    // What was sent under each tag, kept so that a refused chat can be left with the service word
    // for word.
    QHash<int, QByteArray> chatTexts;
    QSet<int> leftTags;
    LOGICGLOBALID chatPeer;
    if (!chatTo.isEmpty())
        waiting.insert(QStringLiteral("chat"));
    if (chatsExpected > 0)
        waiting.insert(QStringLiteral("chats"));
    CFriendInfoArray friends;
    // Sending starts here because a chat goes to an id, and the friend list is what turns the
    // login id into one.
    client.onFriends = [&](const CFriendInfoArray& list) {
        friends = list;
        if (chatTo.isEmpty())
            return;
        for (const StructFriendInfo& f : friends) {
            if (QString::fromStdU16String(f.szLoginID) != chatTo)
                continue;
            chatPeer = f.globalID;
            // The peer is copied while the rest is taken by reference: delayed sends run after
            // this loop and its f are gone.
            const auto sendOne = [&, peer = f.globalID](int i) {
                // With --count 3 the texts are "hello 1", "hello 2" and "hello 3"; a single chat
                // goes out without a number.
                QByteArray text = chatCount == 1 ? chatText : chatText + ' ' + QByteArray::number(i);
                if (chatInterval > 0)
                    text += " @" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
                // Stored before sending, so that a failure reported for this tag finds its text.
                chatTexts.insert(CHAT_TAG + i, text);
                const int sent = call->SendChatDataToCertainUser(CHAT_TAG + i,
                    reinterpret_cast<const BYTE*>(text.constData()), DWORD(text.size()), peer);
                if (sent != 0) {
                    std::printf("send failed: %d (tag %d)\n", sent, CHAT_TAG + i);
                    finish(5);
                }
            };
            for (int i = 1; i <= chatCount; ++i) {
                // Each chat is timed from now and not from the one before it: an interval of 200
                // gives 0, 200 and 400 ms. The timer holds its own copy of sendOne, as the local
                // one ends with this callback.
                if (chatInterval > 0)
                    QTimer::singleShot((i - 1) * chatInterval, &app, [sendOne, i] { sendOne(i); });
                else
                    sendOne(i);
            }
            return;
        }
        std::printf("no friend with login id %s\n", qPrintable(chatTo));
        finish(5);
    };
    // Counts down for acknowledged chats and for those left with the service alike. The test is
    // for exactly zero, so a late extra acknowledgement reports nothing again.
    int acksMissing = chatCount;
    client.onChatArrived = [&](int) {
        if (--acksMissing == 0)
            client.onAnswer("chat", 0);
    };
    client.onSendFailed = [&](int code, int tag) {
        // Not one of its own chats (the logic layer's answers to what
        // arrived): nothing of this run was lost.
        if (tag <= CHAT_TAG || tag > CHAT_TAG + chatCount) {
            std::printf("an answer was not sent: %d (tag %d)\n", code, tag);
            std::fflush(stdout);
            return;
        }
        // A long chat goes in pieces: one left is left once.
        if (leaveRefused && code == RELAY_REFUSED && leftTags.contains(tag))
            return;
        // Only a refusal of a known chat, with --leave-refused given, goes on from here; any other
        // failure ends the run with 5.
        if (!leaveRefused || code != RELAY_REFUSED || !chatTexts.contains(tag)) {
            finish(5);
            return;
        }
        // Left with the service, as the client does; its receiver hears of it.
        const std::u16string time
            = QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")).toStdU16String();
        // Taking the text also removes it, so a second refused piece of the same chat would fail
        // the check above and end the run. The tag put in leftTags further down stops that piece
        // earlier.
        const std::u16string text = QString::fromUtf8(chatTexts.take(tag)).toStdU16String();
        CLogicGlobalIDArray receivers;
        receivers.push_back(chatPeer);
        call->SaveOfflineMsg(tag, 1, receivers, time.c_str(), LOGICGLOBALID(), chatPeer, text.c_str());
        leftTags.insert(tag);
        std::printf("left with the service (tag %d)\n", tag);
        std::fflush(stdout);
        if (--acksMissing == 0)
            client.onAnswer("chat", 0);
    };
    // Without --expect-chat the count starts at 0 and goes negative, so it never hits zero and
    // nothing is reported.
    client.onChat = [&](LOGICGLOBALID, const std::string&) {
        if (--chatsExpected == 0)
            client.onAnswer("chats", 0);
    };
    // Voice conferences.
    VoiceProbe probe;
    const int voiceCount = qBound(0, parser.value(voiceOption).toInt(), 100000);
    const bool wantCreate = parser.isSet(createOption);
    const QString joinSpec = parser.value(joinOption);
    if (wantCreate || !joinSpec.isEmpty())
        waiting.insert(QStringLiteral("conference"));
    if (voiceCount > 0)
        waiting.insert(QStringLiteral("voice"));
    // Null until the conference is joined; sending needs it.
    IAudioSessionCallObject* voiceSession = nullptr;
    bool voiceStarted = false;
    probe.expected = voiceCount;
    int voiceParts = 2; // all received, all sent
    auto voicePartDone = [&] {
        // The last packets leave the core's queue within a few milliseconds.
        if (--voiceParts == 0)
            QTimer::singleShot(500, &app, [&] { client.onAnswer("voice", 0); });
    };
    probe.onAllReceived = voicePartDone;
    probe.onAllSent = voicePartDone;
    probe.onMember = [&](int event) {
        // Sending begins once, on the first such event that finds a joined session; voiceStarted
        // keeps later events from starting it a second time.
        if (event == 1 && voiceCount > 0 && voiceSession && !voiceStarted) {
            voiceStarted = true;
            probe.StartSending(voiceSession, voiceCount);
        }
    };
    // A result other than 0 means that joining did not even begin, so no callback is awaited and
    // the run ends. After a 0 the outcome comes through onAudioJoined.
    auto join = [&](const QString& address, int port, LOGICSESSIONID id) {
        const std::u16string a = address.toStdU16String();
        const int joined = call->JoinAudioSession(a.c_str(), static_cast<unsigned short>(port), id, &probe);
        if (joined != 0) {
            std::printf("conference joined: %d\n", joined);
            finish(6);
        }
    };
    client.onAudioCreated = [&](int result, const std::u16string& address, int port, LOGICSESSIONID id) {
        if (result != 0) {
            finish(6);
            return;
        }
        // Creating does not join, so the creator joins by the same way as everybody else, with the
        // address, port and id it was just given.
        join(QString::fromStdU16String(address), port, id);
    };
    client.onAudioJoined = [&](int result, IAudioSessionCallObject* session) {
        if (result != 0) {
            finish(6);
            return;
        }
        // Kept before the answer is reported, as reporting may already end the run.
        voiceSession = session;
        client.onAnswer("conference", 0);
    };
    client.onAudioError = [&](int) { finish(6); };
    auto startConference = [&] {
        // With both options given, creating wins and the join address is not looked at.
        if (wantCreate) {
            const int created = call->CreateAudioSession();
            if (created != 0) {
                std::printf("conference created: %d\n", created);
                finish(6);
            }
        } else if (!joinSpec.isEmpty()) {
            // value(2) gives an empty string when the third part is missing, so a bare ADDR:PORT
            // reaches the check below and is refused there instead of reading past the list.
            const QStringList parts = joinSpec.split(u':');
            const QStringList words = parts.value(2).split(u'.');
            if (parts.size() != 3 || words.size() != 4) {
                std::printf("conference joined: bad conference address\n");
                finish(2);
                return;
            }
            LOGICSESSIONID id;
            // Runs after the check for exactly four words, so at(i) stays in range.
            for (int i = 0; i < 4; ++i)
                id.nID[i] = words.at(i).toUInt();
            join(parts.at(0), parts.at(1).toInt(), id);
        }
    };

    LOGICGLOBALID ownID;
    client.onOwnID = [&](LOGICGLOBALID id) { ownID = id; };
    // Everything that needs a signed-in user starts here. The requests do not wait for one
    // another: their answers are told apart by the callback they arrive in, so they may come in
    // any order.
    client.onLogined = [&](int result) {
        if (result != 0) {
            finish(1);
            return;
        }
        // As the client does: nobody hears of a sign-in until it tells its
        // presence.
        call->SetMyStatus(SIGNED_IN_PRESENCE);
        startConference();
        call->GetGroupList(1);
        call->GetFriendList(2);
        call->GetServiceCenter(3);
        if (wantBroadcast)
            call->GetSystemBroadcast(4);
        if (wantChain) {
            call->GetPhoneBook(5);
            call->GetOfflineMsg(6);
            call->GetVerifyIdentifyOfflineMsg(7); // answers with one call per message, none when empty
            call->GetUserPrivacy(-1, ownID);
            call->QueryPersonalUrl(8);
            call->CheckBalance(9);
        }
    };
    // As the client does: each answer of offline messages confirms the one
    // before and asks for the next.
    int offlineRequests = 1;
    // Told that messages wait: asked for now, or once the asking under way
    // ends (as the client does).
    bool offlineAsking = wantChain;
    // Holds one pending wish however many notices arrive while asking; one more round fetches
    // whatever they announced.
    bool offlineAgain = false;
    client.onMessagesWait = [&] {
        if (offlineAsking) {
            offlineAgain = true;
            return;
        }
        offlineAsking = true;
        offlineRequests = 1;
        // The request waits for the next turn of the event loop, so it is not made from inside the
        // callback that is just being delivered.
        QTimer::singleShot(0, &app, [&] { call->GetOfflineMsg(6); });
    };
    // And stored verification messages are asked for until an answer
    // brings none (it brings nothing at all then).
    int verifyRequests = 1;
    // One answer may bring several messages, each reported as "verify". The first one schedules a
    // request, and the others find the flag set and add none. It is cleared just before the
    // request goes, so that the messages it brings can schedule the next.
    bool verifyAskPending = false;
    client.onAnswer = [&](const std::string& name, int result) {
        if (name == "verify" && result == 0 && !verifyAskPending && verifyRequests < MAX_VERIFY_REQUESTS) {
            verifyAskPending = true;
            QTimer::singleShot(0, &app, [&] {
                verifyAskPending = false;
                ++verifyRequests;
                call->GetVerifyIdentifyOfflineMsg(7);
            });
        }
        if (name == "offline batch") {
            // The counter starts at 1 for the request already made, so a round makes at most 1100
            // requests. At the limit the round is closed as though the store had been emptied,
            // which lets the run finish.
            if (offlineRequests++ < MAX_OFFLINE_REQUESTS)
                QTimer::singleShot(0, &app, [&] { call->GetOfflineMsg(6); });
            else
                client.onAnswer("offline", 0);
            return;
        }
        if (name == "offline") {
            // Cleared before onMessagesWait is called below; were it still set, that call would
            // only note the wish again and no request would go out.
            offlineAsking = false;
            if (offlineAgain) {
                offlineAgain = false;
                client.onMessagesWait();
            }
        }
        // remove is false for a name that is not waited for or was struck out before. A second
        // "offline" after a later round therefore does not finish the run or start the stay again.
        if (!waiting.remove(QString::fromStdString(name)) || !waiting.isEmpty())
            return;
        if (stay <= 0)
            finish(0);
        else
            QTimer::singleShot(stay * 1000, &app, [&] { finish(0); });
    };
    client.onLogout = [&](int) { finish(3); };
    // Counts from before the sign-in over the whole run, the stay included: --stay 90 with the
    // default 60 seconds ends with code 4.
    QTimer::singleShot(parser.value(timeoutOption).toInt() * 1000, &app, [&] {
        std::printf("no answer in time\n");
        finish(4);
    });

    const std::u16string account = args.at(0).toStdU16String();
    const std::u16string password = args.at(1).toStdU16String();
    const std::u16string server = parser.value(serverOption).toStdU16String();
    // Comes after all hooks are set, since the sign-in is what brings the callbacks. Any result
    // but 0 means that it was not started, and the event loop is then not entered.
    const int started = call->Login(account.c_str(), password.c_str(), server.c_str(), static_cast<unsigned short>(port));
    if (started != 0) {
        std::printf("sign-in not started: %d\n", started);
        exitCode = 1;
    } else {
        app.exec();
    }
    // The voice packets go out from a thread of their own through the session, so it is stopped
    // before signing out and destroying the call object.
    probe.StopSending();
    call->Logout();
    destroy(call);
    uninit();
    std::fflush(stdout);
    return exitCode;
}
