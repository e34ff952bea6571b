// Chat throughput on one machine: payload packing and reading, and chat
// messages from one chat manager to another joined by a fake communication
// manager (the receiver's window shows and records every message, the
// sender's resend state ends with the arrival answer).
#include "client/chat/chatmgr.h"
#include "client/chat/chatfont.h"
#include "client/chat/chathistorywidget.h"
#include "client/chat/chatpayload.h"
#include "client/chat/chatrecordsedit.h"
#include "tests/client/chat/mgr/chatpeople.h"
#include "client/shell/currentuserinfo.h"
#include "client/shell/pentagon.h"
#include "client/bridge/userdatabase.h"
#include "platform/wintext.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// Times three layers of chat in one process: packing and parsing a payload, appending to the chat
// pane next to a plain browser, and a whole send from one chat manager to another. In the last,
// the sending manager's signal goes to a small relay that parses the payload, hands the text to
// the receiving manager and then answers the sender. The message text made here has five
// formatting fields, each ended by an ampersand, ahead of the words. The two managers share one
// current user and one database.
QString body(int i)
{
    return QStringLiteral("Arial&10&50&0&#102030&message %1 with a face `@3 and some text to carry").arg(i);
}

// Parsing reads the bytes left by the last pack, so the pack loop must come first. The printed
// read count equals the rounds only if every parse succeeded.
void benchPayload(int rounds)
{
    ChatPayload p;
    p.chatId = 11005;
    p.loginId = QStringLiteral("sam.k");
    p.nickname = QStringLiteral("Sam");
    p.sender = gid(2, 7, 11);
    p.participants.Add(gid(2, 7, 99));
    p.text = body(1);
    QByteArray bytes;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < rounds; ++i)
        p.pack(bytes);
    const double packNs = double(t.nsecsElapsed()) / rounds;
    ChatPayload back;
    int ok = 0;
    t.restart();
    for (int i = 0; i < rounds; ++i)
        ok += back.parse(reinterpret_cast<const uint8_t*>(bytes.constData()), DWORD(bytes.size()));
    const double parseNs = double(t.nsecsElapsed()) / rounds;
    std::printf("payload (%d bytes): pack %.0f ns, parse %.0f ns per message (%d rounds, %d read)\n",
                int(bytes.size()), packNs, parseNs, rounds, ok);
}

// Reads the head of a payload the way the communication manager does and
// hands the text on to the receiving manager.
struct Wire
{
    ChatMgr* from = nullptr;
    ChatMgr* to = nullptr;
    qint64 delivered = 0;

    void carry(int number, LPBYTE data, DWORD size, LOGICGLOBALID receiver)
    {
        ChatPayload p;
        if (!p.parse(data, size))
            return;
        // The text closes the payload as UTF-8 with a terminating zero. With 100 bytes in all and
        // 30 of text, this is 31 and the text begins at byte 69.
        const DWORD text = DWORD(p.text.toUtf8().size() + 1);
        StructFriendInfo sender = person(p.loginId, p.nickname, p.sender);
        sender.nPictureIndex = p.pictureIndex;
        // The receiver gets the message before the sender gets its answer. A payload that does not
        // parse has returned above, so it is neither counted nor answered.
        to->slot_RecvChatData(number, data + size - text, text, sender, p.chatId, p.participants);
        ++delivered;
        from->slot_OnRecvChatDataArriveResponse(number, receiver, nullptr);
    }
};

void benchManagers(int messages)
{
    QTemporaryDir dir;
    if (!dir.isValid() || !UserDatabase::Open(dir.path() + QStringLiteral("/msg"))) {
        std::printf("no database\n");
        return;
    }
    const StructFriendInfo self = person(QStringLiteral("sam.k"), QStringLiteral("Sam"), gid(2, 7, 11));
    const StructFriendInfo peer = person(QStringLiteral("lina88"), QStringLiteral("Lina"), gid(2, 7, 99));
    Pentagon::GetCurrentUser()->SetUserInfo(self);
    // Both managers act for the same current user, so its friend list gets both ends: the peer as
    // the target, and self as the sender that the second manager sees.
    Pentagon::GetCurrentUser()->AddFriend(peer);
    Pentagon::GetCurrentUser()->AddFriend(self);

    ChatMgr a;
    ChatMgr b;
    Wire wire{&a, &b};
    QObject::connect(&a, &ChatMgr::signal_SendChatDataToCertainUser, &a,
                     [&wire](int n, LPBYTE d, DWORD s, LOGICGLOBALID r) { wire.carry(n, d, s, r); });
    std::vector<qint64> latencies;
    latencies.reserve(size_t(messages));
    QElapsedTimer total;
    total.start();
    for (int i = 0; i < messages; ++i) {
        const std::u16string text = body(i).toStdU16String();
        QElapsedTimer one;
        one.start();
        a.slot_SendMsg(text.c_str(), peer, 11005);
        // Read before any events are processed, so the event loop's work counts in the total rate
        // but not in this message's latency.
        latencies.push_back(one.nsecsElapsed());
        if (i % 64 == 0)
            QCoreApplication::processEvents();
    }
    const double seconds = double(total.nsecsElapsed()) / 1e9;
    std::sort(latencies.begin(), latencies.end());
    // Rounds the position down: of 2000 sorted values, 0.5 picks index 999 and 0.99 picks 1979. It
    // needs at least one value, which main ensures with its lower bound of 1.
    auto at = [&latencies](double q) { return double(latencies[size_t(q * double(latencies.size() - 1))]) / 1e6; };
    std::printf("send to display (window shows and records): %d messages in %.2f s = %.0f messages/s; "
                "latency p50 %.3f ms, p99 %.3f ms, max %.3f ms; delivered %lld, still pending %d\n",
                messages, seconds, messages / seconds, at(0.5), at(0.99), at(1.0), wire.delivered,
                a.pendingCount());
    a.slot_Logout();
    b.slot_Logout();
    // The database lies in dir, so it is closed before dir goes out of scope and removes the
    // folder.
    UserDatabase::Close();
}

// Sorts its own copy, so the caller's vector keeps its recorded order. An empty vector gives 0.
double quantileMs(std::vector<qint64> v, double q)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0.0 : double(v[size_t(q * double(v.size() - 1))]) / 1e6;
}

// The chat pane alone, shown at its usual size and already full (its oldest
// entries leave as new ones come): the time to append one message, and the
// time the event loop then takes to paint it. The peer figure is the same
// paragraphs appended to a plain rich-text browser of the same size that
// keeps every paragraph.
void benchPane(int messages)
{
    const StructFriendInfo self = person(QStringLiteral("sam.k"), QStringLiteral("Sam"), gid(2, 7, 11));
    const StructFriendInfo peer = person(QStringLiteral("lina88"), QStringLiteral("Lina"), gid(2, 7, 99));
    // Called inside the timed appends on both sides, so formatting is part of both figures.
    auto paragraph = [](int i) {
        return ChatFont::displayParagraph(QStringLiteral("Arial"), 10, 50, false, QStringLiteral("#102030"),
                                          QStringLiteral("message %1 with some text to carry, and a little more "
                                                         "so that it wraps in a narrow pane")
                                              .arg(i));
    };
    ChatRecordsEdit pane;
    pane.resize(460, 300);
    pane.show();
    QTextBrowser plain;
    plain.resize(460, 300);
    plain.show();
    QCoreApplication::processEvents();
    const QDateTime time = QDateTime::currentDateTime();
    // These 120 appends bring the pane to its full state and are not timed.
    for (int i = 0; i < 120; ++i) {
        pane.appendMessage(paragraph(i), peer, self, time, i % 2 == 0);
        plain.append(paragraph(i));
    }
    QCoreApplication::processEvents();
    std::vector<qint64> append, paint, plainAppend, plainPaint;
    QElapsedTimer t;
    for (int i = 0; i < messages; ++i) {
        t.start();
        pane.appendMessage(paragraph(i), peer, self, time, i % 2 == 0);
        append.push_back(t.nsecsElapsed());
        t.restart();
        // repaint paints before it returns, while update would only queue the work for the event
        // loop.
        pane.repaint();
        paint.push_back(t.nsecsElapsed());
        t.restart();
        plain.append(paragraph(i));
        plain.verticalScrollBar()->setValue(plain.verticalScrollBar()->maximum());
        plainAppend.push_back(t.nsecsElapsed());
        t.restart();
        plain.repaint();
        plainPaint.push_back(t.nsecsElapsed());
    }
    const double a = quantileMs(append, 0.5), pa = quantileMs(plainAppend, 0.5);
    std::printf("pane, full, %d messages: append median %.3f ms, p99 %.3f ms; paint median %.3f ms; "
                "%d blocks kept\n",
                messages, a, quantileMs(append, 0.99), quantileMs(paint, 0.5), pane.view()->document()->blockCount());
    std::printf("plain browser keeping all: append median %.3f ms, p99 %.3f ms; paint median %.3f ms; "
                "pane/plain append ratio %.2fx\n",
                pa, quantileMs(plainAppend, 0.99), quantileMs(plainPaint, 0.5), pa > 0 ? a / pa : 0.0);
}

} // namespace

int main(int argc, char** argv)
{
    // Qt picks its platform plugin when the application object is built, so this must come first.
    // A value already set is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Declared before the application so that the folders outlast it.
    QTemporaryDir programDir;
    QTemporaryDir configDir;
    qputenv("OXU_PROGRAM_DIR", programDir.path().toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", configDir.path().toLocal8Bit());
    QApplication app(argc, argv);
    Pentagon::GetCurrentUser()->SetAccount(QStringLiteral("bench"));
    // Text that is not a number reads as 0 and becomes 1.
    const int messages = argc > 1 ? std::max(1, atoi(argv[1])) : 2000;
    benchPayload(200000);
    benchPane(std::min(messages, 1000));
    benchManagers(messages);
    return 0;
}
