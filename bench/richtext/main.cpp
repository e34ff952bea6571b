// GUI-thread time of showing hostile rich text, each kind at the size cap
// of the view it reaches: the media page (512 KB), the system broadcast
// (2,048 bytes), a chat message (899 characters) and a nickname (51
// characters). "shown" is the time from handing the text to the view to its
// first paint, "repaint" one more paint. The peer lays the same text out
// unrewritten (setHtml on a plain text browser of the same width, resources
// through the rule) in a child process stopped at the time cap.
//   QT_QPA_PLATFORM=offscreen richtext_bench [cap seconds, default 10]
// "richtext_bench --ordinary" prints what the rewrite makes of an ordinary
// page. Exits 1 when a hostile text took over 500 ms.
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
#include <QTextBrowser>

#include <cstdio>
#include <functional>

namespace {

struct View
{
    const char* name;
    int capBytes;
    int width;
    // Shows the text; returns the widget to paint, or null when refused.
    std::function<QWidget*(const QString&)> show;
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
        {"media page", int(HtmlBrowser::kMaxPageBytes), 500,
         [](const QString& html) -> QWidget* {
             delete g_keep;
             auto* b = new HtmlBrowser;
             g_keep = b;
             b->resize(500, 400);
             b->DisplayHtml(html);
             return b->document()->isEmpty() ? nullptr : b;
         }},
        {"broadcast", serviceprotocol::BROADCAST_BYTES, 400,
         [](const QString& html) -> QWidget* {
             delete g_keep;
             auto* b = new LinkBrowser;
             g_keep = b;
             b->resize(400, 300);
             return b->InsertHtml(html) ? b : nullptr;
         }},
        {"chat message", ChatPayload::MaxTextChars, 400,
         [](const QString& html) -> QWidget* {
             delete g_keep;
             auto* v = new ChatHistoryWidget;
             g_keep = v;
             v->resize(400, 300);
             v->setHtml(ChatWireText::parse(QStringLiteral("Arial&9&50&0&#000000&") + html).displayHtml());
             return v;
         }},
        {"nickname", NICKNAME_LEN, 120,
         [](const QString& html) -> QWidget* {
             delete g_keep;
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

// The peer, in its own process: the text laid out as it stands.
int RunRaw(int kind, int view)
{
    const View v = Views()[size_t(view)];
    const QString html = Text(kind, v.capBytes);
    QElapsedTimer t;
    t.start();
    RawBrowser b;
    b.resize(v.width, 400);
    b.setHtml(html);
    b.document()->size();
    b.grab();
    std::printf("%.1f\n", t.nsecsElapsed() / 1e6);
    return 0;
}

QString Peer(const QString& self, int kind, int view, int capSeconds)
{
    QProcess p;
    p.start(self, {QStringLiteral("--raw"), QString::number(kind), QString::number(view)});
    if (!p.waitForFinished(capSeconds * 1000)) {
        p.kill();
        p.waitForFinished(5000);
        return QStringLiteral("> %1 s").arg(capSeconds);
    }
    const QByteArray out = p.readAllStandardOutput().trimmed();
    return out.isEmpty() ? QStringLiteral("failed") : QStringLiteral("%1 ms").arg(QString::fromLatin1(out));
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
    if (args.size() == 4 && args[1] == QLatin1String("--raw"))
        return RunRaw(args[2].toInt(), args[3].toInt());
    const int capSeconds = args.size() > 1 ? std::max(1, args[1].toInt()) : 10;
    // The refusal lines go to the log; the table is what is printed here.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});

    const auto kinds = hostilehtml::Kinds();
    const auto views = Views();
    std::printf("%-30s %-12s %8s %10s %10s  %s\n", "kind", "view", "bytes", "shown ms", "repaint ms",
                "unrewritten (peer)");
    double worst = 0;
    for (size_t k = 0; k < kinds.size(); ++k) {
        for (size_t v = 0; v < views.size(); ++v) {
            const QString html = Text(int(k), views[v].capBytes);
            QElapsedTimer t;
            t.start();
            QWidget* w = views[v].show(html);
            double shown = 0;
            double repaint = 0;
            if (w) {
                w->show();
                if (auto* edit = qobject_cast<QTextEdit*>(w))
                    edit->document()->size();
                w->grab();
                shown = t.nsecsElapsed() / 1e6;
                repaint = Paint(w);
            } else {
                shown = t.nsecsElapsed() / 1e6;
            }
            worst = std::max(worst, shown + repaint);
            const QString peer = Peer(app.applicationFilePath(), int(k), int(v), capSeconds);
            std::printf("%-30s %-12s %8lld %10.1f %10s  %s\n", kinds[k].name, views[v].name,
                        static_cast<long long>(html.toUtf8().size()), shown,
                        w ? qPrintable(QString::number(repaint, 'f', 1)) : "refused", qPrintable(peer));
            std::fflush(stdout);
        }
    }
    const QString ordinary = hostilehtml::OrdinaryPage();
    QElapsedTimer t;
    t.start();
    QWidget* w = views[0].show(ordinary);
    if (w)
        w->grab();
    std::printf("ordinary page: %.1f ms\nworst hostile shown + repaint: %.1f ms (budget 500 ms)\n",
                t.nsecsElapsed() / 1e6, worst);
    delete g_keep;
    return worst <= 500 ? 0 : 1;
}
