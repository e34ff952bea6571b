// GUI-thread time of showing hostile rich text, each kind at the size cap
// of the view it reaches: the media page (512 KB, 250 by 50 as the media
// control shows it; plain text kinds as a text/plain page), the system
// broadcast (2,048 bytes), a chat message (899 characters) and a nickname
// (51 characters). "shown" is the time from handing the text to the view to
// its first paint with the whole document laid out (what the view's lazy
// layout spreads over several runs, in one), "repaint" one more paint,
// "scroll" the paints of 150 wheel steps down from the top (fewer where
// the view ends before). The peer lays the same text out unrewritten
// (setHtml, or setPlainText, on a plain text browser of the same size,
// resources through the rule) and scrolls it the same way, in a child
// process stopped at the time cap; "ratio" is shown + repaint over the
// peer's time, "scroll ratio" the scroll over the peer's.
//   QT_QPA_PLATFORM=offscreen richtext_bench [cap seconds, default 10] [kinds whose name contains this]
// "richtext_bench --ordinary" prints what the rewrite makes of an ordinary
// page. Last, a peer's stream of chat messages: 120 messages, each in a font
// of its own, of two letters of each of 60 scripts and a character no font
// has, shown one after another in a chat view, beside the same messages in
// their senders' fonts unsanitised (the peer, in a child process); the
// slowest message and the heap they add. Exits 1 when a hostile text took
// over 500 ms to show or to scroll, or one message of the stream did.
#include "client/chat/chatfont.h"
#include "client/chat/chathistorywidget.h"
#include "client/chat/chatpayload.h"
#include "client/chat/chatwiretext.h"
#include "client/settings/htmlbrowser.h"
#include "client/shell/htmlrewriter.h"
#include "client/shell/richtextrule.h"
#include "client/shell/widgets/linkbrowser.h"
#include "interfaces/logicrecords.h"
#include "interfaces/serviceprotocol.h"
#include "tests/client/hostilehtml.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProcess>
#include <QScrollBar>
#include <QTextBrowser>

#include <cstdio>
#include <malloc.h>
#include <functional>
#include <utility>

namespace {

struct View
{
    const char* name;
    int capBytes;
    int width;
    int height;
    // Shows the text (a plain text page when `plain`); returns the widget to
    // paint, or null when refused.
    std::function<QWidget*(const QString&, bool plain)> show;
};

class RawBrowser : public QTextBrowser
{
public:
    QVariant loadResource(int type, const QUrl& name) override { return RichTextRule::Resource(type, name); }
};

QWidget* g_keep = nullptr;

std::vector<View> Views()
{
    return {
        {"media page", int(HtmlBrowser::kMaxPageBytes), 250, 50,
         [](const QString& html, bool plain) -> QWidget* {
             auto* b = new HtmlBrowser;
             g_keep = b;
             b->resize(250, 50);
             return b->ShowPage(html, !plain) ? b : nullptr;
         }},
        {"broadcast", serviceprotocol::BROADCAST_BYTES, 400, 300,
         [](const QString& html, bool) -> QWidget* {
             auto* b = new LinkBrowser;
             g_keep = b;
             b->resize(400, 300);
             return b->InsertHtml(html) ? b : nullptr;
         }},
        {"chat message", ChatPayload::MaxTextChars, 400, 300,
         [](const QString& html, bool) -> QWidget* {
             auto* v = new ChatHistoryWidget;
             g_keep = v;
             v->resize(400, 300);
             v->setHtml(ChatWireText::parse(QStringLiteral("Arial&9&50&0&#000000&") + html).displayHtml());
             return v;
         }},
        {"nickname", NICKNAME_LEN, 120, 20,
         [](const QString& html, bool) -> QWidget* {
             auto* l = new QLabel(RichTextRule::PlainTip(html));
             g_keep = l;
             l->resize(120, 20);
             return l;
         }},
    };
}

QString Cut(const QString& text, int capBytes)
{
    // A chat message and a nickname are cut by characters, the others by
    // bytes; cutting by bytes is the stricter of the two.
    QString out = text;
    while (out.toUtf8().size() > capBytes)
        out.chop(std::max<qsizetype>(1, (out.toUtf8().size() - capBytes) / 3));
    return out;
}

QString Text(int kind, int capBytes)
{
    return Cut(hostilehtml::Kinds()[size_t(kind)].make(capBytes), capBytes);
}

double Paint(QWidget* w)
{
    QElapsedTimer t;
    t.start();
    w->grab();
    return t.nsecsElapsed() / 1e6;
}

// Wheel steps of three lines, each painted, as fast scrolling does.
double Scroll(QWidget* w)
{
    auto* edit = qobject_cast<QTextEdit*>(w);
    if (!edit)
        return 0;
    QScrollBar* bar = edit->verticalScrollBar();
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < 150 && bar->value() < bar->maximum(); ++i) {
        bar->setValue(bar->value() + 3 * bar->singleStep());
        w->grab();
    }
    return t.nsecsElapsed() / 1e6;
}

// The peer, in its own process: the text laid out as it stands.
int RunRaw(int kind, int view)
{
    const View v = Views()[size_t(view)];
    const QString html = Text(kind, v.capBytes);
    QElapsedTimer t;
    t.start();
    RawBrowser b;
    b.resize(v.width, v.height);
    if (hostilehtml::Kinds()[size_t(kind)].plainText && view == 0)
        b.setPlainText(html);
    else
        b.setHtml(html);
    b.document()->size();
    b.grab();
    std::printf("%.1f\n", t.nsecsElapsed() / 1e6);
    std::fflush(stdout);
    std::printf("%.1f\n", Scroll(&b));
    return 0;
}

// The peer's times in ms, shown and scrolled; -1 past the cap, -2 when it
// failed.
std::pair<double, double> Peer(const QString& self, int kind, int view, int capSeconds)
{
    QProcess p;
    p.start(self, {QStringLiteral("--raw"), QString::number(kind), QString::number(view)});
    const bool finished = p.waitForFinished(capSeconds * 1000);
    if (!finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    const QList<QByteArray> lines = p.readAllStandardOutput().trimmed().split('\n');
    auto time = [&lines](int i) {
        bool ok = false;
        const double ms = i < lines.size() ? lines[i].toDouble(&ok) : 0;
        return ok ? ms : -2;
    };
    if (!finished)
        return {lines.size() > 0 && time(0) >= 0 ? time(0) : -1, -1};
    return {time(0), time(1)};
}

QString PeerText(double ms, int capSeconds)
{
    return ms == -1 ? QStringLiteral("> %1 s").arg(capSeconds)
           : ms < 0 ? QStringLiteral("failed")
                    : QStringLiteral("%1 ms").arg(ms, 0, 'f', 1);
}

QString Ratio(double ours, double peer, int capSeconds)
{
    return peer == -1 ? QStringLiteral("< %1").arg(ours / (capSeconds * 1000.0), 0, 'f', 3)
           : peer > 0 ? QString::number(ours / peer, 'f', 3)
                      : QStringLiteral("-");
}

// The stream of chat messages, as the wire brings them.
QStringList ChatStream()
{
    const QString body = hostilehtml::ManyScriptsMessage();
    QStringList messages;
    for (int i = 0; i < 120; ++i)
        messages << QStringLiteral("Zf%1&%2&%3&%4&#000000&").arg(i).arg(8 + i % 30).arg(i % 2 ? 75 : 50).arg(i % 3 ? 0 : 1)
                        + body.left(ChatPayload::MaxTextChars);
    return messages;
}

struct StreamTimes
{
    double total = 0;
    double slowest = 0;
    long heapKB = 0;
};

// Shows each message, laid out and painted, in `view`; `shown` makes a
// message's HTML.
StreamTimes ShowStream(QTextBrowser& view, const std::function<QString(const QString&)>& shown)
{
    view.resize(400, 300);
    view.show();
    const long heap0 = long(mallinfo2().uordblks / 1024);
    StreamTimes times;
    for (const QString& message : ChatStream()) {
        QElapsedTimer t;
        t.start();
        view.append(shown(message));
        view.document()->size();
        view.grab();
        const double ms = t.nsecsElapsed() / 1e6;
        times.total += ms;
        times.slowest = std::max(times.slowest, ms);
    }
    times.heapKB = long(mallinfo2().uordblks / 1024) - heap0;
    return times;
}

int RunRawStream()
{
    RawBrowser view;
    const StreamTimes times = ShowStream(view, [](const QString& message) {
        const ChatWireText t = ChatWireText::parse(message);
        return ChatFont::displayParagraph(t.family, t.pointSize, t.wireWeight, t.italic, t.colour, t.body);
    });
    std::printf("%.1f %.1f %ld\n", times.total, times.slowest, times.heapKB);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const QStringList args = app.arguments();
    if (args.size() == 2 && args[1] == QLatin1String("--ordinary")) {
        std::printf("%s\n", qPrintable(HtmlRewriter::Rewrite(hostilehtml::OrdinaryPage())));
        return 0;
    }
    if (args.size() == 2 && args[1] == QLatin1String("--raw-stream"))
        return RunRawStream();
    if (args.size() == 4 && args[1] == QLatin1String("--raw"))
        return RunRaw(args[2].toInt(), args[3].toInt());
    const int capSeconds = args.size() > 1 ? std::max(1, args[1].toInt()) : 10;
    const QString only = args.size() > 2 ? args[2] : QString();
    // The refusal lines go to the log; the table is what is printed here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    const auto kinds = hostilehtml::Kinds();
    const auto views = Views();
    std::printf("%-32s %-12s %8s %10s %10s %10s  %-16s %-7s  %-16s %s\n", "kind", "view", "bytes", "shown ms",
                "repaint ms", "scroll ms", "peer shown", "ratio", "peer scroll", "scroll ratio");
    double worst = 0;
    double worstScroll = 0;
    for (size_t k = 0; k < kinds.size(); ++k) {
        if (!QString::fromLatin1(kinds[k].name).contains(only))
            continue;
        for (size_t v = 0; v < views.size(); ++v) {
            const QString html = Text(int(k), views[v].capBytes);
            // The last view goes before the clock starts.
            delete g_keep;
            g_keep = nullptr;
            QElapsedTimer t;
            t.start();
            QWidget* w = views[v].show(html, kinds[k].plainText);
            double shown = 0;
            double repaint = 0;
            double scroll = 0;
            if (w) {
                w->show();
                if (auto* edit = qobject_cast<QTextEdit*>(w))
                    edit->document()->size();
                w->grab();
                shown = t.nsecsElapsed() / 1e6;
                repaint = Paint(w);
                scroll = Scroll(w);
            } else {
                shown = t.nsecsElapsed() / 1e6;
            }
            worst = std::max(worst, shown + repaint);
            worstScroll = std::max(worstScroll, scroll);
            const auto [peer, peerScroll] = Peer(app.applicationFilePath(), int(k), int(v), capSeconds);
            std::printf("%-32s %-12s %8lld %10.1f %10s %10.1f  %-16s %-7s  %-16s %s\n", kinds[k].name, views[v].name,
                        static_cast<long long>(html.toUtf8().size()), shown,
                        w ? qPrintable(QString::number(repaint, 'f', 1)) : "refused", scroll,
                        qPrintable(PeerText(peer, capSeconds)), qPrintable(Ratio(shown + repaint, peer, capSeconds)),
                        qPrintable(PeerText(peerScroll, capSeconds)), qPrintable(Ratio(scroll, peerScroll, capSeconds)));
            std::fflush(stdout);
        }
    }
    const QString ordinary = hostilehtml::OrdinaryPage();
    delete g_keep;
    g_keep = nullptr;
    QElapsedTimer t;
    t.start();
    QWidget* w = views[0].show(ordinary, false);
    if (w)
        w->grab();
    std::printf("ordinary page: %.1f ms\nworst hostile shown + repaint: %.1f ms, scroll: %.1f ms (budget 500 ms)\n",
                t.nsecsElapsed() / 1e6, worst, worstScroll);
    delete g_keep;
    g_keep = nullptr;

    ChatHistoryWidget chat;
    const StreamTimes ours =
        ShowStream(chat, [](const QString& message) { return ChatWireText::parse(message).displayHtml(); });
    QProcess p;
    p.start(app.applicationFilePath(), {QStringLiteral("--raw-stream")});
    const bool finished = p.waitForFinished(capSeconds * 3000);
    if (!finished) {
        p.kill();
        p.waitForFinished(5000);
    }
    const QList<QByteArray> peer = p.readAllStandardOutput().trimmed().split(' ');
    std::printf("chat stream, 120 messages: %.1f ms, slowest %.1f ms, heap +%ld KB; unsanitised (peer): %s\n",
                ours.total, ours.slowest, ours.heapKB,
                finished && peer.size() == 3
                    ? qPrintable(QStringLiteral("%1 ms, slowest %2 ms, heap +%3 KB, ratio %4")
                                     .arg(QString::fromLatin1(peer[0]), QString::fromLatin1(peer[1]),
                                          QString::fromLatin1(peer[2]))
                                     .arg(ours.total / std::max(0.1, peer[0].toDouble()), 0, 'f', 3))
                    : qPrintable(QStringLiteral("> %1 s").arg(capSeconds * 3)));
    return worst <= 500 && worstScroll <= 500 && ours.slowest <= 500 ? 0 : 1;
}
