// Every view of rich text from the network or a peer under one rule: the
// system broadcast, the broadcast pop-up, the media page, the chat views,
// the chat text conversion and the tool tips. No file the text names is read
// (a device, a fifo, an ordinary file, by any route the layout has), text
// nested past the bounds is refused with a line in the log, and links that
// may not or cannot open are told to the user.
#include "client/bridge/commnotices.h"
#include "client/chat/chathistoryitem.h"
#include "client/chat/chathistorywidget.h"
#include "client/chat/chatwiretext.h"
#include "client/chat/messagehtml.h"
#include "client/settings/htmlbrowser.h"
#include "client/shell/htmlrewriter.h"
#include "client/shell/richtextrule.h"
#include "client/shell/weblink.h"
#include "client/shell/webpageopener.h"
#include "client/shell/widgets/linkbrowser.h"
#include "client/shell/widgets/messagewindow.h"
#include "client/shell/widgets/picturebkwndmodel.h"
#include "client/shell/widgets/popupwidget.h"
#include "tests/client/fallbacklookups.h"
#include "tests/client/hostilehtml.h"
#include "tests/client/localfileguard.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QRawFont>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBrowser>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <csignal>
#include <cstdio>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

class UrlSink : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void open(const QUrl& url) { urls << url; }
};

// Lays a view's content out and paints it, as showing it would.
void Render(QWidget* widget)
{
    widget->resize(400, 300);
    widget->show();
    if (auto* edit = qobject_cast<QTextEdit*>(widget))
        edit->document()->size();
    widget->grab();
    QCoreApplication::processEvents();
}

QTextBrowser* BroadcastWindow()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* b = qobject_cast<QTextBrowser*>(w); b && b->windowTitle().contains(QLatin1String("Broadcast")))
            return b;
    return nullptr;
}

// Each view as the client feeds it text from outside; returns the text the
// view then shows.
struct View
{
    const char* name;
    std::function<QString(const QString& html)> show;
    // False for a view fed past the client's entry points (the chat view
    // given raw HTML, to try its resource loader alone).
    bool entryPoint = true;
};

std::vector<View> Views()
{
    auto notices = std::make_shared<CommNotices>();
    return {
        {"system broadcast",
         [notices](const QString& html) {
             notices->ShowBroadcast(html);
             QTextBrowser* window = BroadcastWindow();
             if (!window)
                 return QString();
             Render(window);
             return window->isVisible() ? window->toPlainText() : QString();
         }},
        {"broadcast pop-up",
         [](const QString& html) {
             PopupWidget popup;
             popup.SetHtml(html);
             Render(&popup);
             return popup.TextView()->toPlainText();
         }},
        {"media page",
         [](const QString& html) {
             HtmlBrowser browser;
             browser.DisplayHtml(html);
             Render(&browser);
             return browser.toPlainText();
         }},
        {"chat message",
         [](const QString& html) {
             ChatHistoryWidget view;
             view.setHtml(ChatWireText::parse(QStringLiteral("Arial&9&50&0&#000000&") + html).displayHtml());
             Render(&view);
             return view.toPlainText();
         }},
        {"chat view, raw HTML",
         [](const QString& html) {
             ChatHistoryWidget view;
             view.setHtml(html);
             Render(&view);
             return view.toPlainText();
         },
         false},
        {"chat record",
         [](const QString& html) {
             ChatHistoryItem item;
             item.appendHtml(html);
             Render(&item);
             return item.browser()->toPlainText();
         }},
        {"chat text", [](const QString& html) { return toDisplayText(html); }},
        {"title tool tip",
         [](const QString& html) {
             PictureBkWndModel window;
             window.resize(120, 80);
             window.SetTitle(QString(200, u'w') + html);
             // A tool tip is a label of its own, shown the way this one is.
             QLabel tip(window.findChild<QLabel*>(QStringLiteral("titleLabel"))
                            ? window.findChild<QLabel*>(QStringLiteral("titleLabel"))->toolTip()
                            : QString());
             Render(&tip);
             return tip.text();
         }},
    };
}

class RichTextViews : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_fifo = m_dir.filePath(QStringLiteral("fifo"));
        ASSERT_EQ(::mkfifo(QFile::encodeName(m_fifo).constData(), 0600), 0);
        m_picture = m_dir.filePath(QStringLiteral("secret.png"));
        QImage red(8, 8, QImage::Format_RGB32);
        red.fill(Qt::red);
        ASSERT_TRUE(red.save(m_picture));
        m_css = m_dir.filePath(QStringLiteral("secret.css"));
        QFile css(m_css);
        ASSERT_TRUE(css.open(QIODevice::WriteOnly));
        css.write("p { color: #ff0000; }");
        css.close();
        m_cwd = QDir::currentPath();
        // Relative names resolve against the working folder.
        QDir::setCurrent(m_dir.path());
    }
    void TearDown() override { QDir::setCurrent(m_cwd); }

    QTemporaryDir m_dir;
    QString m_fifo;
    QString m_picture;
    QString m_css;
    QString m_cwd;
};

TEST_F(RichTextViews, NoViewReadsAFileTheTextNames)
{
    const QString fifoUrl = QUrl::fromLocalFile(m_fifo).toString();
    // Every name a file can be given by: paths, file: addresses, names
    // relative to the working folder.
    const QStringList targets = {QStringLiteral("/dev/zero"), QStringLiteral("file:///dev/zero"), m_fifo, fifoUrl,
                                 QStringLiteral("fifo"), m_picture, QUrl::fromLocalFile(m_picture).toString(),
                                 QStringLiteral("secret.png"), QStringLiteral("./secret.css"), m_css,
                                 QStringLiteral("qrc:") + m_picture};
    // Every route the layout has to a resource.
    const QStringList routes = {
        QStringLiteral("<p>mark</p><img src=\"%1\">"),
        QStringLiteral("<p>mark</p><img src=\"%1\" width=\"20\" height=\"20\">"),
        QStringLiteral("<html><head><link rel=\"stylesheet\" type=\"text/css\" href=\"%1\"></head><body><p>mark</p></body></html>"),
        QStringLiteral("<html><body background=\"%1\"><p>mark</p></body></html>"),
        QStringLiteral("<table background=\"%1\"><tr><td background=\"%1\">mark</td></tr></table>"),
        QStringLiteral("<p style=\"background-image: url(%1)\">mark</p>"),
        QStringLiteral("<style>p { background-image: url(%1); }</style><p>mark</p>"),
        QStringLiteral("<style>@import url(\"%1\");</style><p>mark</p>"),
        QStringLiteral("<p>mark <a href=\"%1\"><img src=\"%1\"></a></p>"),
    };
    LocalFileGuard guard(m_fifo, {m_dir.path(), QStringLiteral("/dev/zero")});
    ASSERT_TRUE(guard.watching());
    guard.TakeOpens();
    for (const View& view : Views()) {
        for (const QString& route : routes) {
            for (const QString& target : targets) {
                const QString html = route.arg(target);
                SCOPED_TRACE(std::string(view.name) + ": " + html.toStdString());
                const QString shown = view.show(html);
                EXPECT_EQ(guard.TakeOpens(), 0) << "a local file was opened";
                EXPECT_EQ(guard.readers(), 0) << "the fifo was opened";
                if (QString(view.name) != QLatin1String("title tool tip")) {
                    EXPECT_TRUE(shown.contains(QLatin1String("mark")));
                }
            }
        }
    }
    // The client's own compiled-in pictures still show.
    LinkBrowser browser;
    const QVariant logo = browser.loadResource(QTextDocument::ImageResource,
                                               QUrl(QStringLiteral("qrc:/MainFrame/Resources/logo.png")));
    EXPECT_GT(logo.value<QImage>().width(), 1);
    // A picture registered by the client shows under its name, and only it.
    QImage own(6, 6, QImage::Format_ARGB32);
    own.fill(Qt::blue);
    const QString ownName = m_dir.filePath(QStringLiteral("own.png"));
    RichTextRule::RegisterPicture(ownName, own);
    EXPECT_EQ(RichTextRule::Resource(QTextDocument::ImageResource, QUrl::fromLocalFile(ownName)).value<QImage>(), own);
    EXPECT_EQ(RichTextRule::Resource(QTextDocument::ImageResource, QUrl(ownName)).value<QImage>(), own);
    EXPECT_EQ(RichTextRule::Resource(QTextDocument::ImageResource, QUrl(m_picture)).value<QImage>(),
              RichTextRule::BlankPicture());
    RichTextRule::RegisterPicture(ownName, QImage());
    EXPECT_EQ(guard.TakeOpens(), 0);
    guard.Stop();
    EXPECT_EQ(guard.readers(), 0);
}

TEST_F(RichTextViews, NestingPastTheBoundsIsRefusedWithALogLine)
{
    // About 3,000 nested tables, under the media page's size limit: the
    // table layout recursed until the stack ran out. The chat keeps no
    // tables, but its blocks nest as deep.
    QString deep;
    for (int i = 0; i < 3000; ++i)
        deep += QStringLiteral("<table><tr><td><div>");
    deep += QStringLiteral("deep");
    ASSERT_LT(deep.toUtf8().size(), HtmlBrowser::kMaxPageBytes);

    static QStringList warnings;
    warnings.clear();
    const QtMessageHandler previous = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        warnings << m;
    });
    for (const View& view : Views()) {
        if (!view.entryPoint)
            continue;
        SCOPED_TRACE(view.name);
        warnings.clear();
        const QString shown = view.show(deep);
        if (QString(view.name) == QLatin1String("title tool tip"))
            continue; // shown as the plain text it is
        // A chat message is cut to 899 characters before anything else.
        if (QString(view.name) != QLatin1String("chat message")) {
            EXPECT_TRUE(shown.isEmpty() || shown.trimmed() == QLatin1String("deep")) << shown.left(80).toStdString();
            EXPECT_EQ(warnings.filter(QStringLiteral("nested more than")).size(), 1)
                << warnings.join(u'\n').toStdString();
        }
    }
    qInstallMessageHandler(previous);

    // What the bounds let through and what they refuse.
    auto repeat = [](const char* piece, int count) { return QString::fromLatin1(piece).repeated(count); };
    const struct
    {
        QString html;
        bool admitted;
    } rows[] = {
        {QStringLiteral("<p>plain <b>bold</b> text<br>more</p>"), true},
        {repeat("<table><tr><td>", RichTextRule::kMaxTableNesting) + QStringLiteral("x"), true},
        {repeat("<table><tr><td>", RichTextRule::kMaxTableNesting + 1) + QStringLiteral("x"), false},
        {repeat("<table><tr><td>x</td></tr></table>", 500), true},
        {QStringLiteral("<table>") + repeat("<tr><td>a<td>b", 1000) + QStringLiteral("</table>"), true},
        {repeat("<p>paragraph", 3000), true},
        {repeat("<ul><li>a<li>b</ul>", 500), true},
        {repeat("<div>", RichTextRule::kMaxNesting) + QStringLiteral("x"), true},
        {repeat("<div>", RichTextRule::kMaxNesting + 1) + QStringLiteral("x"), false},
        {repeat("<div/>", 5000), true},
        {repeat("<li><p>", 100), false},
        {repeat("<a>", 100), false},
        {repeat("<td>", RichTextRule::kMaxTableCells + 1), false},
        {repeat("<br>", RichTextRule::kMaxElements + 1), false},
        {repeat("<div title=\"</div>\">", 100), false},
        {repeat("<div title=\"x", 2), false},
        {repeat("<div><!-- <table> --></div>", 1000), true},
        {QStringLiteral("1 < 2 and 3 > 2"), true},
        // Closing tags the parser does not take as such close nothing.
        {repeat("<table><tr><td></ table>", RichTextRule::kMaxTableNesting + 1), false},
        {repeat("<tx><tr><td></tx\"y>", 30), false},
        {repeat("<\"table\"><tr><td>", 30), false},
        {repeat("<table><tr><td></table>", 1000), true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.html.left(80).toStdString());
        EXPECT_EQ(RichTextRule::Excess(row.html).isEmpty(), row.admitted) << RichTextRule::Excess(row.html).toStdString();
    }
}

// Lays text out unrewritten, as the views did: the peer of the look test.
class RawBrowser : public QTextBrowser
{
public:
    QVariant loadResource(int type, const QUrl& name) override { return RichTextRule::Resource(type, name); }
};

// What a document made of a text holds, for the bounds the rewrite keeps.
struct DocumentShape
{
    int tableDepth = 0;
    int tableColumns = 0;
    qreal tableWidth = 0;
    qreal topMargin = 0;
    qreal pictureSide = 0;
    int longestJoinedRun = 0;
    std::set<QString> families;
    bool redText = false;
};

void Walk(QTextFrame* frame, int depth, DocumentShape& shape)
{
    if (auto* table = qobject_cast<QTextTable*>(frame)) {
        shape.tableDepth = std::max(shape.tableDepth, depth);
        shape.tableColumns = std::max(shape.tableColumns, table->columns());
        shape.tableWidth = std::max(shape.tableWidth, table->format().width().rawValue());
    }
    for (QTextFrame* child : frame->childFrames())
        Walk(child, depth + (qobject_cast<QTextTable*>(child) ? 1 : 0), shape);
}

DocumentShape ShapeOf(QTextDocument* doc)
{
    DocumentShape shape;
    Walk(doc->rootFrame(), 0, shape);
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        shape.topMargin = std::max(shape.topMargin, block.blockFormat().topMargin());
        int run = 0;
        for (const QChar c : block.text()) {
            const auto category = c.category();
            run = (category == QChar::Mark_NonSpacing || category == QChar::Mark_Enclosing) ? run + 1 : 0;
            shape.longestJoinedRun = std::max(shape.longestJoinedRun, run);
        }
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isImageFormat()) {
                const QTextImageFormat image = format.toImageFormat();
                shape.pictureSide = std::max({shape.pictureSide, image.width(), image.height()});
            }
            for (const QString& family : format.fontFamilies().toStringList())
                shape.families.insert(family);
            if (format.foreground().color() == QColor(Qt::red))
                shape.redText = true;
        }
    }
    return shape;
}

// Elements open at once in rewritten text (its tags are all its own).
int Nesting(const QString& html)
{
    static const QRegularExpression tag(QStringLiteral("<(/?)([a-z0-9]+)[^>]*?( /)?>"));
    int depth = 0;
    int deepest = 0;
    for (auto it = tag.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (!m.captured(3).isEmpty())
            continue;
        depth += m.captured(1).isEmpty() ? 1 : -1;
        deepest = std::max(deepest, depth);
    }
    return deepest;
}

TEST(NetworkHtml, HostileMarkupReachesTheViewsBounded)
{
    // Small forms of each kind, quick to lay out even as they stand: what
    // the views' documents get is bounded whatever the page asks for.
    auto repeat = [](const QString& piece, int count) { return piece.repeated(count); };
    const QString marks = QStringLiteral("a") + QString(200, QChar(0x0301)) + QStringLiteral(" b")
                          + QStringLiteral("&#x301;").repeated(200);
    QString faces;
    for (int i = 0; i < 40; ++i)
        faces += QStringLiteral("<font face=\"face%1\">x</font>").arg(i);
    const struct
    {
        const char* name;
        QString html;
        std::function<void(const DocumentShape&)> check;
    } rows[] = {
        {"margins", repeat(QStringLiteral("<p style=\"margin-top:1000000px\">x</p>"), 3),
         [](const DocumentShape& s) { EXPECT_LE(s.topMargin, 100); }},
        {"pictures", repeat(QStringLiteral("<img src=\"p.png\" width=100000 height=100000>"), 3),
         [](const DocumentShape& s) { EXPECT_LE(s.pictureSide, HtmlRewriter::kMaxPictureSide); }},
        {"widths", QStringLiteral("<table width=2147483647><tr><td>x</td></tr></table>"),
         [](const DocumentShape& s) { EXPECT_LE(s.tableWidth, HtmlRewriter::kMaxWidth); }},
        {"cell spans", QStringLiteral("<table><tr><td colspan=3000>x</td></tr></table>"),
         [](const DocumentShape& s) { EXPECT_LE(s.tableColumns, HtmlRewriter::kMaxCellSpan); }},
        {"nested tables", repeat(QStringLiteral("<table><tr><td>"), 8) + QStringLiteral("x"),
         [](const DocumentShape& s) { EXPECT_LE(s.tableDepth, HtmlRewriter::kMaxTableDepth); }},
        {"combining marks", marks,
         [](const DocumentShape& s) { EXPECT_LE(s.longestJoinedRun, HtmlRewriter::kMaxJoined); }},
        {"font faces", faces,
         [](const DocumentShape& s) { EXPECT_LE(int(s.families.size()), HtmlRewriter::kMaxFontFamilies + 1); }},
        {"style sheet", QStringLiteral("<style>b { color: red }</style><b>x</b>"),
         [](const DocumentShape& s) { EXPECT_FALSE(s.redText); }},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        HtmlBrowser media;
        media.resize(500, 400);
        media.DisplayHtml(row.html);
        row.check(ShapeOf(media.document()));
        LinkBrowser broadcast;
        broadcast.resize(400, 300);
        ASSERT_TRUE(broadcast.InsertHtml(row.html));
        row.check(ShapeOf(broadcast.document()));
    }
    // A chat message keeps its own cleaning, with the runs cut as well.
    ChatHistoryWidget chat;
    chat.setHtml(ChatWireText::parse(QStringLiteral("Arial&9&50&0&#000000&") + marks.left(400)).displayHtml());
    EXPECT_LE(ShapeOf(chat.document()).longestJoinedRun, HtmlRewriter::kMaxJoined);

    // Runs without a break opportunity get one every so often, in the media
    // page and the broadcast, entities and the plain text path included; a
    // chat message (short) is kept as its sender wrote it.
    for (const QString& word : {QString(3000, u'a'), QStringLiteral("\u05D0a\u202E\u0627b").repeated(600),
                                QStringLiteral("a&amp;&#x5d0;").repeated(1000)}) {
        SCOPED_TRACE(word.left(20).toStdString());
        HtmlBrowser media;
        media.DisplayHtml(word);
        EXPECT_LE(hostilehtml::LongestUnbrokenRun(media.toPlainText()), HtmlRewriter::kMaxUnbroken);
        LinkBrowser broadcast;
        ASSERT_TRUE(broadcast.InsertHtml(word));
        EXPECT_LE(hostilehtml::LongestUnbrokenRun(broadcast.toPlainText()), HtmlRewriter::kMaxUnbroken);
        chat.setHtml(ChatWireText::parse(QStringLiteral("Arial&9&50&0&#000000&") + word.left(1200)).displayHtml());
        EXPECT_FALSE(chat.toPlainText().contains(QChar(0x200B)));
        EXPECT_LE(hostilehtml::LongestUnbrokenRun(HtmlRewriter::CutJoinedRuns(word)), HtmlRewriter::kMaxUnbroken);
    }

    // The rewritten text itself: void tags written as void, no style sheet,
    // no style property but the few bounded ones, nesting bounded.
    const QStringList hostile = {
        repeat(QStringLiteral("<wbr><input><col><area><base><param><source><embed><basefont><link>x"), 50),
        repeat(QStringLiteral("<span>"), 200) + QStringLiteral("x"),
        QStringLiteral("<style>p{}</style><p style=\"margin:9px;font-size:90000pt;color:red;position:absolute\">x</p>"),
        QStringLiteral("<font size=\"99\" color=\"javascript:x\">x</font><script>alert(1)</script>y"),
    };
    for (const QString& html : hostile) {
        const QString out = HtmlRewriter::Rewrite(html);
        SCOPED_TRACE(out.left(200).toStdString());
        EXPECT_LE(Nesting(out), HtmlRewriter::kMaxDepth);
        for (const char* gone : {"<wbr", "<input", "<col", "<area", "<base", "<param", "<source", "<embed", "<link",
                                 "<style", "margin", "position", "90000", "size=\"99\"", "javascript", "alert"})
            EXPECT_FALSE(out.contains(QLatin1String(gone))) << gone;
        EXPECT_TRUE(out.contains(u'x'));
    }
    EXPECT_EQ(HtmlRewriter::Rewrite(hostile[2]), QStringLiteral("<p style=\"font-size:72pt;color:red\">x</p>"));
    EXPECT_EQ(HtmlRewriter::Rewrite(u"1 < 2 & 3 > 2 &amp; &nbsp;"), QStringLiteral("1 &lt; 2 &amp; 3 &gt; 2 &amp; &nbsp;"));
    // A picture's text is cut on a character's boundary.
    const QString alt = QString(255, u'a') + QStringLiteral("\U0001F600");
    EXPECT_EQ(HtmlRewriter::Rewrite(QStringLiteral("<img src=\":/p.png\" alt=\"") + alt + QStringLiteral("\">")),
              QStringLiteral("<img src=\":/p.png\" alt=\"") + QString(255, u'a') + QStringLiteral("\" />"));
    // Marks real text needs stay: Vietnamese, Devanagari, an emoji family;
    // CJK text gets no zero width space.
    for (const QString& text : {QStringLiteral("Vie\u0302\u0323t"), QStringLiteral("\u0915\u094D\u0937\u093F"),
                                QStringLiteral("\U0001F468\u200D\U0001F469\u200D\U0001F467\u200D\U0001F466"),
                                // Ideographs and Hangul break between letters by themselves.
                                QStringLiteral("\u6d4b\u8bd5\u3053\u308c\uD55C\uAE00").repeated(100)})
        EXPECT_EQ(HtmlRewriter::Rewrite(text), text);

    // Each kind at the media page's size cap: shown (or refused) quickly.
    // The bound is loose, for a loaded machine; the figures are the
    // benchmark's.
    for (const auto& kind : hostilehtml::Kinds()) {
        SCOPED_TRACE(kind.name);
        const QString html = kind.make(int(HtmlBrowser::kMaxPageBytes));
        QElapsedTimer timer;
        timer.start();
        HtmlBrowser media;
        media.resize(500, 400);
        media.DisplayHtml(html);
        media.document()->size();
        media.grab();
        EXPECT_LT(timer.elapsed(), 5000);
        // No run without a break opportunity longer than the bound: the
        // line breaker's cost grows faster than such a run.
        EXPECT_LE(hostilehtml::LongestUnbrokenRun(media.toPlainText()), HtmlRewriter::kMaxUnbroken);
        if (!media.document()->isEmpty()) {
            const QString out = HtmlRewriter::Rewrite(html);
            EXPECT_LE(Nesting(out), HtmlRewriter::kMaxDepth);
            EXPECT_LE(out.count(QLatin1String("<td")), HtmlRewriter::kMaxTableCells);
        }
    }
}

// The runs of one script the text of a document makes (characters of no
// script of their own count with the run they are in).
int ScriptRuns(const QString& text)
{
    int runs = 0;
    QChar::Script last = QChar::Script_Unknown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t c = text[i].unicode();
        if (text[i].isHighSurrogate() && i + 1 < text.size()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            ++i;
        }
        const QChar::Script script = QChar::script(c);
        if (script == QChar::Script_Common || script == QChar::Script_Inherited || script == last)
            continue;
        last = script;
        ++runs;
    }
    return runs;
}

// The distinct scripts of `text`.
int Scripts(const QString& text)
{
    std::set<QChar::Script> scripts;
    for (const char32_t c : text.toUcs4()) {
        const QChar::Script script = QChar::script(c);
        if (script != QChar::Script_Common && script != QChar::Script_Inherited)
            scripts.insert(script);
    }
    return int(scripts.size());
}

// The characters of the longest block (marks, the second half of a pair
// and zero width spaces count with the letter before).
int LongestBlock(QTextDocument* doc)
{
    int longest = 0;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        int length = 0;
        for (const QChar c : block.text())
            length += !c.isMark() && !c.isLowSurrogate() && c != QChar(0x200B);
        longest = std::max(longest, length);
    }
    return longest;
}

// The text of a document as runs of one formatting: weight, slant,
// underline and link, one line each, blocks apart.
QStringList FormattedRuns(const QTextDocument& doc)
{
    QStringList runs;
    for (QTextBlock block = doc.begin(); block.isValid(); block = block.next()) {
        QString key;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            const QString k = QStringLiteral("%1 %2 %3 %4: ")
                                  .arg(f.fontWeight() >= QFont::Bold)
                                  .arg(f.fontItalic())
                                  .arg(f.fontUnderline())
                                  .arg(f.anchorHref());
            if (k != key || runs.isEmpty())
                runs << k;
            key = k;
            runs.last() += it.fragment().text();
        }
        runs << QStringLiteral("(block end)");
    }
    return runs;
}

// What `measure` counts in the cells of a document's tables, in all and in
// the cell with the most.
static std::pair<int, int> InTableCells(QTextDocument* doc, const std::function<int(const QString&)>& measure)
{
    int total = 0;
    int largest = 0;
    std::vector<QTextFrame*> frames { doc->rootFrame() };
    while (!frames.empty()) {
        QTextFrame* frame = frames.back();
        frames.pop_back();
        for (QTextFrame* child : frame->childFrames())
            frames.push_back(child);
        auto* table = qobject_cast<QTextTable*>(frame);
        if (!table)
            continue;
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column)
                    continue;
                QTextCursor text(doc);
                text.setPosition(cell.firstPosition());
                text.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
                const int length = measure(text.selection().toPlainText());
                total += length;
                largest = std::max(largest, length);
            }
        }
    }
    return { total, largest };
}

// What the layout pays for a document's tables, in the rewrite's measure
// (HtmlRewriter::kMaxTableLayout): in a table, each character of its own
// blocks counts 1, each change of script in a block 8 more, each line
// separator, tab and block break 2 more, each cell 8; a table pays for that
// and twice what the tables in its cells pay, times a quarter of its
// columns and one, a sixty-fourth of the room about and between its cells
// and one, and one and a half with widths in per cent.
qint64 TableLayoutOf(QTextFrame* frame)
{
    qint64 own = 0;
    qint64 nested = 0;
    for (QTextFrame* child : frame->childFrames())
        nested += TableLayoutOf(child);
    auto* table = qobject_cast<QTextTable*>(frame);
    if (!table)
        return nested;
    for (int row = 0; row < table->rows(); ++row)
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            if (cell.row() != row || cell.column() != column)
                continue;
            own += 8;
            for (auto it = cell.begin(); !it.atEnd(); ++it) {
                const QTextBlock block = it.currentBlock();
                if (!block.isValid())
                    continue;
                const QString text = block.text();
                own += text.size() + 8 * std::max(0, ScriptRuns(text) - 1)
                       + 2 * (1 + text.count(u'\t') + text.count(QChar(0x2028)));
            }
        }
    const QTextTableFormat format = table->format();
    bool percent = format.width().type() == QTextLength::PercentageLength;
    for (const QTextLength& width : format.columnWidthConstraints())
        percent = percent || width.type() == QTextLength::PercentageLength;
    const qint64 spacing = qRound(format.cellPadding() + format.cellSpacing());
    return (4 + table->columns()) * (64 + spacing) * (percent ? 3 : 2) * (own + 2 * nested) / (4 * 64 * 2);
}

TEST(NetworkHtml, PagesWithinTheCapsLayOutBoundedBlocksFontsClustersAndRuns)
{
    // Pages that pass the tag bounds and still made the layout pay for
    // every line end, every font and every mark, as the media control shows
    // them (a fetched page, HTML or plain text, at the control's size).
    for (const auto& kind : hostilehtml::Kinds()) {
        SCOPED_TRACE(kind.name);
        const QString page = kind.make(int(HtmlBrowser::kMaxPageBytes));
        ASSERT_LE(page.toUtf8().size(), HtmlBrowser::kMaxPageBytes);
        HtmlBrowser media;
        media.resize(250, 50);
        if (!media.ShowPage(page, !kind.plainText))
            continue;
        QTextDocument* doc = media.document();
        EXPECT_LE(doc->blockCount(), HtmlRewriter::kMaxBlocks + 1);
        std::set<QString> fonts;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                fonts.insert(it.fragment().charFormat().font().key());
        EXPECT_LE(int(fonts.size()), HtmlRewriter::kMaxFonts + 1);
        const int scripts = Scripts(doc->toPlainText());
        if (fonts.size() > 1) {
            EXPECT_LE(int(fonts.size()) * scripts, HtmlRewriter::kMaxFontScripts) << scripts << " scripts";
        }
        EXPECT_LE(ShapeOf(doc).longestJoinedRun, HtmlRewriter::kMaxJoined);
        EXPECT_LE(ScriptRuns(doc->toPlainText()), HtmlRewriter::kMaxRuns + 1);
        EXPECT_LE(int(doc->toPlainText().count(u'\t')), HtmlRewriter::kMaxTabs);
        const fallbacklookups::FallbackLookups lookups = fallbacklookups::FallbackLookupsOf(doc);
        EXPECT_LE(lookups.inSetFonts, HtmlRewriter::kMaxFallbackScripts);
        EXPECT_LE(lookups.scripts, HtmlRewriter::kMaxMissingScripts);
        EXPECT_LE(lookups.anyInSetFonts, HtmlRewriter::kMaxInstalledFallbackScripts);
        EXPECT_LE(lookups.dearInSetFonts, HtmlRewriter::kMaxDearFallbackScripts);
        // Each character no installed font has is looked up through every
        // font wherever it stands.
        int uncovered = 0;
        for (const char32_t c : doc->toPlainText().toUcs4()) {
            const QChar::Category category = QChar::category(c);
            uncovered += !QChar::isSpace(c) && category != QChar::Other_Format && category != QChar::Other_Control
                         && !fallbacklookups::InstalledFontHas(c);
        }
        EXPECT_LE(uncovered, HtmlRewriter::kMaxUncoveredCharacters);
        // A block ends at the first place a line may break past its bound.
        EXPECT_LE(LongestBlock(doc), HtmlRewriter::kMaxBlockCharacters + HtmlRewriter::kMaxUnbroken + 1);
        // Each cell's text is laid out several times for its columns' widths.
        const auto [tableText, largestCell] = InTableCells(doc, [](const QString& t) { return int(t.size()); });
        EXPECT_LE(tableText, HtmlRewriter::kMaxTableCharacters + largestCell);
        const auto [tableRuns, mostRunsInACell] = InTableCells(doc, ScriptRuns);
        EXPECT_LE(tableRuns, HtmlRewriter::kMaxTableRuns + mostRunsInACell);
        // What the layout pays for tables, whatever a cell holds: past the
        // bound the tables end within a piece of text (256 characters,
        // each a run and written twice at most, in a table three deep).
        EXPECT_LE(TableLayoutOf(doc->rootFrame()), HtmlRewriter::kMaxTableLayout + 256 * 2 * (1 + 8 + 2) * 4);
    }
    // What the bounds keep: each page's words, the marks real text needs.
    const auto kinds = hostilehtml::Kinds();
    auto kind = [&kinds](const char* name) {
        return *std::find_if(kinds.begin(), kinds.end(),
                             [name](const auto& k) { return QLatin1String(k.name) == QLatin1String(name); });
    };
    HtmlBrowser media;
    media.resize(250, 50);
    const QString table = kind("table of long words, twenty columns").make(int(HtmlBrowser::kMaxPageBytes));
    ASSERT_TRUE(media.ShowPage(table, true));
    EXPECT_EQ(media.toPlainText().count(u'W'), table.count(u'W'));
    // Past what the table layout may pay for, a cell's text follows the
    // tables as lines.
    const QString deep = kind("table, one cell of words three tables deep").make(int(HtmlBrowser::kMaxPageBytes));
    ASSERT_TRUE(media.ShowPage(deep, true));
    EXPECT_EQ(media.toPlainText().count(QLatin1String("cd")), deep.count(QLatin1String("cd")));
    EXPECT_LT(InTableCells(media.document(), [](const QString& t) { return int(t.size()); }).first, deep.size() / 10);
    ASSERT_TRUE(media.ShowPage(kind("plain text, x and a newline").make(int(HtmlBrowser::kMaxPageBytes)), false));
    EXPECT_EQ(media.toPlainText().count(u'x'), int(HtmlBrowser::kMaxPageBytes / 2));
    ASSERT_TRUE(media.ShowPage(kind("one letter, marks across spans").make(int(HtmlBrowser::kMaxPageBytes)), true));
    EXPECT_EQ(media.toPlainText(), QStringLiteral("a") + QString(HtmlRewriter::kMaxJoined, QChar(0x0301)));
    // Joiners past the bound are left out, never the text after them: in a
    // paragraph, across tags and cells, in plain text and in a chat's text.
    const QString joiners(HtmlRewriter::kMaxJoined + 1, QChar(0x200D));
    const QString kept = QStringLiteral("a") + QString(HtmlRewriter::kMaxJoined, QChar(0x200D));
    ASSERT_TRUE(media.ShowPage(QStringLiteral("<p>a") + joiners
                                   + QStringLiteral("hello</p><p>x<b>bold</b></p><table><tr><td>cell</td></tr></table>"),
                               true));
    EXPECT_EQ(media.toPlainText().remove(u'\n'), kept + QStringLiteral("hellox") + QStringLiteral("boldcell"));
    ASSERT_TRUE(media.ShowPage(QStringLiteral("a") + joiners + QStringLiteral("hello world\nnext"), false));
    EXPECT_EQ(media.toPlainText(), kept + QStringLiteral("hello world\nnext"));
    FallbackFontBound chatText;
    ASSERT_TRUE(chatText.Open(QString()));
    EXPECT_EQ(chatText.Text(QStringLiteral("a") + joiners + QStringLiteral("hello")), kept + QStringLiteral("hello"));
    EXPECT_EQ(chatText.Text(u"world"), QStringLiteral("world"));
    // Marks on letters that follow one another in spans stay.
    const QString vietnamese = QStringLiteral("<span>Vi</span><span>e\u0302\u0323</span><b>t</b> ");
    ASSERT_TRUE(media.ShowPage(vietnamese.repeated(200), true));
    EXPECT_EQ(media.toPlainText().trimmed(), QStringLiteral("Vie\u0302\u0323t ").repeated(200).trimmed());
}

TEST(NetworkHtml, ScrolledViewsDrawTheGlyphsTheyLaidOut)
{
    // Letters no font has are looked up through every font when a line is
    // shaped: the views showing text from outside keep what they shaped, so
    // each paint of a scroll does not look them up again.
    const auto kinds = hostilehtml::Kinds();
    const auto pua = std::find_if(kinds.begin(), kinds.end(), [](const auto& k) {
        return QLatin1String(k.name) == QLatin1String("private use, whole page");
    });
    ASSERT_NE(pua, kinds.end());
    const QString page = pua->make(int(HtmlBrowser::kMaxPageBytes));
    const QString message = QString(200, QChar(0xE000)) + QStringLiteral(" ") + QString(200, QChar(0xE123));
    auto scrollThrough = [](QTextBrowser& view) {
        Render(&view);
        QScrollBar* bar = view.verticalScrollBar();
        for (int i = 0; i < 200 && bar->value() < bar->maximum(); ++i) {
            bar->setValue(bar->value() + bar->pageStep());
            view.grab();
        }
        int blocks = 0;
        int keeping = 0;
        for (QTextBlock block = view.document()->begin(); block.isValid(); block = block.next()) {
            ++blocks;
            keeping += block.layout()->cacheEnabled();
        }
        EXPECT_EQ(keeping, blocks) << "blocks that shape their lines again at each paint";
    };
    HtmlBrowser media;
    ASSERT_TRUE(media.ShowPage(page, false));
    scrollThrough(media);
    ASSERT_TRUE(media.ShowPage(page, true));
    scrollThrough(media);
    media.DisplayHtml(QStringLiteral("<p>") + message + QStringLiteral("</p><pre>") + message + QStringLiteral("</pre>"));
    scrollThrough(media);
    LinkBrowser broadcast;
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(broadcast.InsertHtml(QStringLiteral("<p>") + message + QStringLiteral("</p>")));
    scrollThrough(broadcast);
    ChatHistoryWidget chat;
    chat.setHtml(ChatWireText::parse(QStringLiteral("Arial&9&50&0&#000000&") + message).displayHtml());
    for (int i = 0; i < 3; ++i)
        chat.append(ChatWireText::parse(QStringLiteral("Arial&9&50&0&#000000&") + message).displayHtml());
    scrollThrough(chat);
    ChatHistoryItem record;
    record.appendHtml(message);
    record.appendHtml(message);
    scrollThrough(*record.browser());
}

TEST(NetworkHtml, CopiedTextIsWhatThePageSaid)
{
    // A long link written as text: the view breaks it for the layout, and
    // what leaves the view is the link as the page wrote it.
    const QString link = QStringLiteral("https://example.org/") + QStringLiteral("abcdefghij").repeated(40)
                         + QStringLiteral("?id=12345");
    const QString page = QStringLiteral("<p>Read ") + link + QStringLiteral(" today</p>");
    const QString said = QStringLiteral("Read ") + link + QStringLiteral(" today");
    HtmlBrowser media;
    media.resize(250, 50);
    ASSERT_TRUE(media.ShowPage(page, true));
    LinkBrowser broadcast;
    broadcast.resize(400, 300);
    ASSERT_TRUE(broadcast.InsertHtml(page));
    HtmlBrowser plain;
    plain.resize(250, 50);
    ASSERT_TRUE(plain.ShowPage(said, false));
    for (QTextBrowser* view : std::initializer_list<QTextBrowser*>{&media, &broadcast, &plain}) {
        SCOPED_TRACE(view->metaObject()->className());
        // The layout still gets its break places.
        EXPECT_LE(hostilehtml::LongestUnbrokenRun(view->toPlainText()), HtmlRewriter::kMaxUnbroken);
        QApplication::clipboard()->clear();
        view->selectAll();
        view->copy();
        EXPECT_EQ(QApplication::clipboard()->text(), said);
        EXPECT_FALSE(QApplication::clipboard()->mimeData()->html().contains(QChar(0x200B)));
    }
    // Blocks too long for the layout are split, as text, preformatted text
    // and plain text; what is copied has no added line end.
    const QString word = QStringLiteral("abcdefghij").repeated(1200);
    const QString words = QStringLiteral("lorem ipsum\tdolor ").repeated(600);
    struct Long
    {
        QString page;
        bool html;
        QString said;
    };
    for (const Long& l : {Long{QStringLiteral("<p>") + word + QStringLiteral("</p>"), true, word},
                          Long{QStringLiteral("<p>") + words + QStringLiteral("</p>"), true, words.simplified()},
                          Long{QStringLiteral("<pre>") + words + QStringLiteral("\nend</pre>"), true,
                               words + QStringLiteral("\nend")},
                          Long{words + QStringLiteral("\n") + word, false, words + QStringLiteral("\n") + word}}) {
        SCOPED_TRACE(l.page.left(20).toStdString());
        HtmlBrowser view;
        view.resize(250, 50);
        ASSERT_TRUE(view.ShowPage(l.page, l.html));
        EXPECT_GT(view.document()->blockCount(), 2);
        EXPECT_LE(LongestBlock(view.document()), HtmlRewriter::kMaxBlockCharacters + HtmlRewriter::kMaxUnbroken + 1);
        QApplication::clipboard()->clear();
        view.selectAll();
        view.copy();
        EXPECT_EQ(QApplication::clipboard()->text().trimmed(), l.said.trimmed());
    }
    // Copied as HTML (what a rich text editor pastes), a paragraph split
    // for the layout is one paragraph again, its formatting kept.
    const QString longLink = QStringLiteral("https://example.org/") + QStringLiteral("abcdefghij").repeated(600)
                             + QStringLiteral("?id=12345");
    const QString styled = QStringLiteral("plain words <b>bold words</b> <i>slanted <u>and underlined</u></i> "
                                          "<a href=\"https://example.org/a\">a link</a> ")
                               .repeated(150);
    for (const QString& page : {QStringLiteral("<p>Read ") + longLink + QStringLiteral(" today</p>"),
                                QStringLiteral("<p>Read <a href=\"") + longLink + QStringLiteral("\">")
                                    + longLink.repeated(2) + QStringLiteral("</a> today</p>"),
                                QStringLiteral("<p>") + styled + QStringLiteral("</p>")}) {
        QTextDocument said;
        said.setHtml(page);
        ASSERT_EQ(said.blockCount(), 1);
        HtmlBrowser media;
        media.resize(250, 50);
        ASSERT_TRUE(media.ShowPage(page, true));
        LinkBrowser broadcast;
        broadcast.resize(400, 300);
        ASSERT_TRUE(broadcast.InsertHtml(page));
        for (QTextBrowser* view : std::initializer_list<QTextBrowser*>{&media, &broadcast}) {
            SCOPED_TRACE(view->metaObject()->className() + page.left(20).toStdString());
            EXPECT_GT(view->document()->blockCount(), 1);
            QApplication::clipboard()->clear();
            view->selectAll();
            view->copy();
            QTextDocument pasted;
            pasted.setHtml(QApplication::clipboard()->mimeData()->html());
            EXPECT_EQ(pasted.blockCount(), 1);
            EXPECT_EQ(pasted.toPlainText().toStdString(), said.toPlainText().toStdString());
            EXPECT_EQ(FormattedRuns(pasted).join(u'\n').toStdString(), FormattedRuns(said).join(u'\n').toStdString());
        }
    }
}

// Runs `check` in a child process for at most `seconds`: empty when it
// ended of itself and passed, otherwise what went wrong (a crash or a hang
// fails the case, not the whole run).
std::string InChild(const std::function<bool()>& check, int seconds)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0)
        return "cannot fork";
    if (child == 0)
        ::_exit(check() ? 0 : 1);
    int status = 0;
    for (int waited = 0; waited < seconds * 50; ++waited) {
        if (::waitpid(child, &status, WNOHANG) == child) {
            if (WIFSIGNALED(status))
                return "crashed with signal " + std::to_string(WTERMSIG(status));
            return WEXITSTATUS(status) == 0 ? std::string() : "copied text differs";
        }
        ::usleep(20000);
    }
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return "hung for " + std::to_string(seconds) + " s";
}

TEST(NetworkHtml, CopiesOfThePagesOwnZeroWidthSpacesAreThePagesText)
{
    // Zero width spaces of the page's own (editors write them; Thai and
    // other scripts put them between words) wherever they stand: the copy
    // neither crashes nor hangs, and is the page's text, in plain text and
    // as HTML pasted, with only the break places the view added left out.
    // So is a copy of part of the page, from or to between the halves of
    // one of the page's own (the view writes each twice): that space is
    // the page's, in the copy once, and no block boundary goes.
    const QString z = QStringLiteral("&#x200B;");
    const QString longCell = QStringLiteral("word ").repeated(1200);
    const QString longWord = QStringLiteral("abcdefghij").repeated(30);
    auto table = [](const QString& cells) { return QStringLiteral("<table><tr>") + cells + QStringLiteral("</tr></table>"); };
    auto cell = [](const QString& text) { return QStringLiteral("<td>") + text + QStringLiteral("</td>"); };
    const struct
    {
        const char* name;
        QString page;
        // The selection: from and to between the halves of the page's own
        // zero width space of this number (from 0), or the page's start
        // and end (-1); the whole page when both are -1.
        int from = -1;
        int to = -1;
    } cases[] = {
        {"end of a cell", table(cell(QStringLiteral("word") + z))},
        {"whole cell", table(cell(z))},
        {"start of a cell", table(cell(z + QStringLiteral("word")))},
        {"last of two cells", table(cell(QStringLiteral("a")) + cell(QStringLiteral("b") + z))},
        {"whole last of two cells", table(cell(QStringLiteral("a")) + cell(z))},
        {"after a long cell", table(cell(longCell) + cell(z))},
        {"end of a long cell", table(cell(longCell + z) + cell(QStringLiteral("b")))},
        {"nested cell", table(cell(QStringLiteral("x") + table(cell(QStringLiteral("w") + z))))},
        {"whole nested cell", table(cell(table(cell(z)) + z))},
        {"nested, two deep", table(cell(table(cell(table(cell(QStringLiteral("w") + z) + cell(z))))))},
        {"list items", QStringLiteral("<ul><li>one") + z + QStringLiteral("</li><li>") + z + QStringLiteral("two</li><li>") + z
                           + QStringLiteral("</li></ul>")},
        {"paragraphs", QStringLiteral("<p>a") + z + QStringLiteral("</p><p>") + z + QStringLiteral("b</p><p>") + z + z
                           + QStringLiteral("</p>")},
        {"before and after tables", z + table(cell(QStringLiteral("x"))) + z + QStringLiteral("<p>y") + z
                                        + QStringLiteral("</p>") + table(cell(z)) + QStringLiteral("<p>") + z
                                        + QStringLiteral("</p>")},
        {"between Thai words", QStringLiteral("<p>\u0e20\u0e32\u0e29\u0e32") + z + QStringLiteral("\u0e44\u0e17\u0e22") + z
                                   + z + QStringLiteral("\u0e07\u0e48\u0e32\u0e22") + z + QStringLiteral("</p>")},
        {"beside added breaks", QStringLiteral("<p>") + (longWord + z).repeated(30) + longWord + QStringLiteral("</p>")},
        {"ending a long paragraph", QStringLiteral("<p>") + longCell + z + QStringLiteral("</p><p>") + z + longCell
                                        + QStringLiteral("</p>")},
        {"long paragraph in a cell", table(cell(QStringLiteral("<p>") + longCell + z + QStringLiteral("</p>") + z))},
        {"preformatted", QStringLiteral("<pre>a") + z + QStringLiteral("\n") + z + QStringLiteral("\nb</pre>")},
        {"paragraphs, from between halves", QStringLiteral("<p>A") + z + QStringLiteral("</p><p>B</p>"), 0, -1},
        {"paragraphs, to between halves", QStringLiteral("<p>A") + z + QStringLiteral("</p><p>B</p>"), -1, 0},
        {"paragraphs, between halves", QStringLiteral("<p>a") + z + QStringLiteral("</p><p>") + z + QStringLiteral("b") + z + z
                                           + QStringLiteral("</p>"), 0, 2},
        {"in a row, between halves", QStringLiteral("<p>a") + z + z + z + QStringLiteral("</p><p>b</p>"), 1, 2},
        {"list items, between halves", QStringLiteral("<ul><li>one") + z + QStringLiteral("</li><li>") + z
                                           + QStringLiteral("two</li></ul>"), 0, 1},
        {"in a cell, between halves", table(cell(z + QStringLiteral("word") + z)), 0, 1},
        {"cells, between halves", table(cell(QStringLiteral("a") + z) + cell(z + QStringLiteral("b"))), 0, 1},
        {"from a cell on, between halves", table(cell(QStringLiteral("a") + z)) + QStringLiteral("<p>b") + z
                                               + QStringLiteral("c</p>"), 0, 1},
        {"into a cell, between halves", QStringLiteral("<p>a") + z + QStringLiteral("</p>")
                                            + table(cell(QStringLiteral("b") + z + QStringLiteral("c"))), 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QTextDocument said;
        said.setHtml(c.page);
        // The broadcast inserts the page where its text ends.
        QTextDocument inserted;
        QTextCursor(&inserted).insertFragment(QTextDocumentFragment(&said));
        HtmlBrowser media;
        media.resize(250, 50);
        ASSERT_TRUE(media.ShowPage(c.page, true));
        LinkBrowser broadcast;
        broadcast.resize(400, 300);
        ASSERT_TRUE(broadcast.InsertHtml(c.page));
        // Pasted as HTML, as the page's own text copied from a view of it
        // without the rewrite would paste (the layout's HTML writes a
        // paragraph after each table).
        auto pastedOf = [](QTextDocument* doc) {
            QTextDocument pasted;
            pasted.setHtml(QTextDocumentFragment(doc).toHtml());
            return pasted.toPlainText();
        };
        const struct
        {
            QTextBrowser* view;
            QTextDocument* page;
        } views[] = {{&media, &said}, {&broadcast, &inserted}};
        for (const auto& v : views) {
            SCOPED_TRACE(v.view->metaObject()->className());
            QString expected = v.page->toPlainText();
            QString expectedPasted = pastedOf(v.page);
            QTextBrowser* shown = v.view;
            QTextDocument* doc = shown->document();
            int from = -1;
            int to = -1;
            if (c.from >= 0 || c.to >= 0) {
                // The view's text is the page's, each of its own zero width
                // spaces twice (no break place added to these pages).
                const QString viewText = doc->toRawText();
                ASSERT_EQ(QString(viewText).replace(QStringLiteral("\u200B\u200B"), QStringLiteral("\u200B")),
                          v.page->toRawText());
                // Where the view has the halves of the page's space `n`.
                auto between = [&viewText](int n) {
                    for (qsizetype i = 0; i < viewText.size(); ++i) {
                        if (viewText[i] != QChar(0x200B))
                            continue;
                        if (n-- == 0)
                            return int(i) + 1;
                        ++i; // its second half
                    }
                    return -1;
                };
                from = c.from < 0 ? 0 : between(c.from);
                to = c.to < 0 ? doc->characterCount() - 1 : between(c.to);
                ASSERT_GE(from, 0);
                ASSERT_GT(to, from);
                // The page's text over the selection, the space whose
                // halves it starts or ends between held.
                QTextCursor selected(v.page);
                selected.setPosition(c.from < 0 ? 0 : from - 1 - c.from);
                selected.setPosition(c.to < 0 ? v.page->characterCount() - 1 : to - c.to, QTextCursor::KeepAnchor);
                QTextDocument copied;
                QTextCursor(&copied).insertFragment(selected.selection());
                expected = copied.toPlainText();
                expectedPasted = pastedOf(&copied);
            }
            const std::string failure = InChild(
                [shown, doc, from, to, expected, expectedPasted] {
                    if (from < 0) {
                        shown->selectAll();
                    } else {
                        QTextCursor selection(doc);
                        selection.setPosition(from);
                        selection.setPosition(to, QTextCursor::KeepAnchor);
                        shown->setTextCursor(selection);
                    }
                    QApplication::clipboard()->clear();
                    shown->copy();
                    const QMimeData* data = QApplication::clipboard()->mimeData();
                    QTextDocument pasted;
                    pasted.setHtml(data->html());
                    const bool same = data->text() == expected && pasted.toPlainText() == expectedPasted;
                    if (!same)
                        std::fprintf(stderr, "page's text %s\ncopied      %s\npasted      %s\nas pasted   %s\n",
                                     expected.toUtf8().toHex(' ').constData(), data->text().toUtf8().toHex(' ').constData(),
                                     pasted.toPlainText().toUtf8().toHex(' ').constData(),
                                     expectedPasted.toUtf8().toHex(' ').constData());
                    return same;
                },
                20);
            EXPECT_EQ(failure, "");
        }
    }
    // Plain text pages too.
    const QString plain = QStringLiteral("a\u200B\n\u200Bb\u200B\u200B c\u200B\n\u200B\n") + (QString(300, u'x') + QChar(0x200B)).repeated(3);
    HtmlBrowser media;
    media.resize(250, 50);
    ASSERT_TRUE(media.ShowPage(plain, false));
    EXPECT_EQ(InChild(
                  [&media, plain] {
                      media.selectAll();
                      QApplication::clipboard()->clear();
                      media.copy();
                      return QApplication::clipboard()->text() == plain;
                  },
                  20),
              "");
}

TEST(NetworkHtml, TripleClickSelectsTheParagraphThePageWrote)
{
    // A paragraph too long for one block of the layout is still one
    // paragraph to the user: a triple click on any part of it selects all
    // of it, and dragging on from there goes paragraph by paragraph.
    const QString words = QStringLiteral("lorem ipsum dolor sit amet ").repeated(450);
    const QString link = QStringLiteral("https://example.org/") + QStringLiteral("abcdefghij").repeated(1200);
    for (const QString& paragraph : {words.trimmed(), link}) {
        const QString page =
            QStringLiteral("<p>before</p><p>") + paragraph + QStringLiteral("</p><p>after</p>");
        HtmlBrowser media;
        ASSERT_TRUE(media.ShowPage(page, true));
        LinkBrowser broadcast;
        ASSERT_TRUE(broadcast.InsertHtml(page));
        for (QTextBrowser* view : std::initializer_list<QTextBrowser*>{&media, &broadcast}) {
            SCOPED_TRACE(view->metaObject()->className() + paragraph.left(10).toStdString());
            view->resize(400, 300);
            view->show();
            QTextDocument* doc = view->document();
            // Laid out whole, so that the view scrolls to its end.
            doc->size();
            QCoreApplication::processEvents();
            // Blocks: "before", the paragraph in at least three, "after".
            ASSERT_GE(doc->blockCount(), 5);
            // A point on the screen in a block of the layout, `from` its
            // start (or from its end, when negative), that block scrolled
            // to the middle of the view.
            auto pointIn = [view, doc](int blockNumber, int from) {
                const QTextBlock block = doc->findBlockByNumber(blockNumber);
                QTextCursor at(block);
                at.setPosition(from >= 0 ? block.position() + from : block.position() + block.length() - 1 + from);
                QScrollBar* bar = view->verticalScrollBar();
                bar->setValue(bar->value() + view->cursorRect(at).center().y() - view->viewport()->height() / 2);
                return view->cursorRect(at).center();
            };
            auto copied = [view] {
                QApplication::clipboard()->clear();
                view->copy();
                return QApplication::clipboard()->text().trimmed();
            };
            struct Click
            {
                const char* name;
                int block; // clicked near its end, dragged into the next
                bool drag;
                QString selected;
            };
            const int last = doc->blockCount() - 1;
            for (const Click& click : {Click{"no drag", 2, false, paragraph},
                                       Click{"dragged on the paragraph", 2, true, paragraph},
                                       Click{"dragged to the next", last - 1, true,
                                             paragraph + QStringLiteral("\nafter")}}) {
                SCOPED_TRACE(click.name);
                const QPoint point = pointIn(click.block, -2);
                QTextCursor next(doc->findBlockByNumber(click.block + 1));
                next.movePosition(QTextCursor::NextCharacter, QTextCursor::MoveAnchor, 3);
                const QPoint end = click.drag ? view->cursorRect(next).center() : point;
                ASSERT_TRUE(view->viewport()->rect().contains(end));
                const int scrolled = view->verticalScrollBar()->value();
                QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, point);
                QTest::mouseDClick(view->viewport(), Qt::LeftButton, {}, point);
                QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, point);
                QTest::mousePress(view->viewport(), Qt::LeftButton, {}, point);
                if (click.drag)
                    QTest::mouseMove(view->viewport(), end);
                QTest::mouseRelease(view->viewport(), Qt::LeftButton, {}, end);
                EXPECT_EQ(copied().toStdString(), click.selected.toStdString());
                // The view stays where the user clicked.
                if (!click.drag) {
                    EXPECT_EQ(view->verticalScrollBar()->value(), scrolled);
                }
            }
        }
    }
}

namespace {

// What the view shows of a page, at a fixed size.
QImage GrabOf(QTextBrowser& view)
{
    view.resize(400, 600);
    view.document()->size();
    return view.grab().toImage();
}

} // namespace

TEST(NetworkHtml, AnOrdinaryPageAndBroadcastLookAsBefore)
{
    const QString page = hostilehtml::OrdinaryPage();
    // The same view given the page as it stands, as it was before.
    HtmlBrowser before;
    before.setHtml(page);
    HtmlBrowser media;
    media.DisplayHtml(page);
    EXPECT_EQ(media.toPlainText(), before.toPlainText());
    EXPECT_TRUE(GrabOf(media) == GrabOf(before)) << "the media page looks otherwise";

    RawBrowser beforeInserted;
    beforeInserted.textCursor().insertHtml(page);
    LinkBrowser broadcast;
    ASSERT_TRUE(broadcast.InsertHtml(page));
    EXPECT_EQ(broadcast.toPlainText(), beforeInserted.toPlainText());
    EXPECT_TRUE(GrabOf(broadcast) == GrabOf(beforeInserted)) << "the broadcast looks otherwise";
}

// Cells past the table places, in rows where no cell is open, keep their
// text, and so does text in a table outside its cells: the tables end there
// and it follows as lines.
TEST(NetworkHtml, CellsPastThePlacesKeepTheirText)
{
    for (const char* page : {"<table><caption>CAP</caption><tr><td>a</td></tr></table>",
                             "<table><tbody>CAP<tr><td>a</td></tr></tbody></table>",
                             "<table><colgroup><col>CAP</colgroup><tr><td>a</td></tr></table>",
                             "<table>\n <tr>\n  <td>CAP</td>\n </tr>\n</table>"}) {
        QTextDocument shown;
        shown.setHtml(HtmlRewriter::Rewrite(QString::fromLatin1(page)));
        EXPECT_TRUE(shown.toPlainText().remove(QChar(0x200B)).contains(QStringLiteral("CAP"))) << page;
    }
    // What follows a table that ended early stays apart from its last words.
    {
        QTextDocument shown;
        shown.setHtml(HtmlRewriter::Rewrite(QStringLiteral(
                "<table><caption>Cap</caption><tr><td>Alpha</td><td>Beta</td></tr></table>Gamma")));
        const QString text = shown.toPlainText().remove(QChar(0x200B));
        EXPECT_FALSE(text.contains(QStringLiteral("BetaGamma"))) << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("Gamma")));
    }
    // White space between a table's tags keeps the table.
    for (const char* page : {"<table>\n <tr>\n  <td>a</td>\n </tr>\n</table>",
                             "<table>\t<tr> <td>a</td>\r\n<td>b</td> </tr> </table>"}) {
        QTextDocument indented;
        indented.setHtml(HtmlRewriter::Rewrite(QString::fromLatin1(page)));
        EXPECT_EQ(indented.rootFrame()->childFrames().size(), 1) << page;
    }
    for (const char* spans : {"colspan=16 rowspan=16", "colspan=16", "rowspan=40"}) {
        QString page = QStringLiteral("<table>");
        QStringList texts;
        for (int r = 0; r < 3; ++r) {
            page += QStringLiteral("<tr>");
            for (int c = 0; c < 3; ++c) {
                texts << QStringLiteral("R%1C%2").arg(r).arg(c);
                page += QStringLiteral("<td %1>%2</td>").arg(QLatin1String(spans), texts.last());
            }
            page += QStringLiteral("</tr>");
        }
        page += QStringLiteral("</table>after");
        texts << QStringLiteral("after");
        QTextDocument shown;
        shown.setHtml(HtmlRewriter::Rewrite(page));
        const QString text = shown.toPlainText().remove(QChar(0x200B));
        for (const QString& t : std::as_const(texts))
            EXPECT_TRUE(text.contains(t)) << spans << ": " << t.toStdString() << " missing from " << text.toStdString();
    }
}

TEST(NetworkHtml, AnOrdinaryPageInOtherScriptsKeepsEveryLetter)
{
    // Headings, bold, italic, links and text in several sizes, in Chinese
    // and Japanese with some Latin, and in Hindi; lists of languages, in one
    // font, and with each row in italics and a size: many fonts times
    // scripts the default font may lack, and still every letter some
    // installed font has shows as the page wrote it.
    const QString cjk = QStringLiteral(
        "<html><body><h1>\u65b0\u95fb \u30cb\u30e5\u30fc\u30b9 News</h1>"
        "<p>\u4eca\u5929\u7684<b>\u5929\u6c14</b>\u5f88\u597d\u3002<i>\u6771\u4eac</i>\u306f\u6674\u308c\u3067\u3059\u3002"
        "Read <a href=\"https://example.org/news\">\u8a73\u3057\u304f\u306f\u3053\u3061\u3089 more</a>.</p>"
        "<h2>\u65e5\u672c\u8a9e\u306e\u30da\u30fc\u30b8</h2>"
        "<p><font size=\"2\">\u5c0f\u3055\u3044\u6587\u5b57\u3067\u3059</font> "
        "<span style=\"font-size:14pt\">\u5927\u304d\u3044\u6587\u5b57 \u30ab\u30bf\u30ab\u30ca</span> "
        "<b><i>\u7c97\u4f53\u659c\u4f53 bold italic</i></b></p>"
        "<h3>\u7b2c\u4e09\u8282 \u3072\u3089\u304c\u306a</h3>"
        "<p><span style=\"font-size:9pt\">\u6ce8\u610f\uff1a\u4ef7\u683c\u4f1a\u53d8 \u30c6\u30b9\u30c8</span> "
        "<a href=\"https://example.org/faq\"><b>\u95ee\u9898 FAQ</b></a> <i>\u3088\u308d\u3057\u304f</i></p>"
        "</body></html>");
    const QString hindi = QStringLiteral(
        "<html><body><h1>\u0938\u092e\u093e\u091a\u093e\u0930</h1>"
        "<p>\u0906\u091c \u0915\u093e <strong>\u092e\u094c\u0938\u092e</strong> \u0905\u091a\u094d\u091b\u093e "
        "\u0939\u0948\u0964 <em>\u0926\u093f\u0932\u094d\u0932\u0940</em> \u092e\u0947\u0902 \u0927\u0942\u092a "
        "\u0939\u0948\u0964</p>"
        "<h2>\u0939\u093f\u0928\u094d\u0926\u0940 \u092a\u0943\u0937\u094d\u0920</h2>"
        "<p><font size=\"2\">\u091b\u094b\u091f\u0947 \u0905\u0915\u094d\u0937\u0930</font> "
        "<span style=\"font-size:14pt\">\u092c\u0921\u093c\u0947 \u0905\u0915\u094d\u0937\u0930</span> "
        "<strong><em>\u092e\u094b\u091f\u093e \u0924\u093f\u0930\u091b\u093e</em></strong></p>"
        "<h3>\u0924\u0940\u0938\u0930\u093e \u092d\u093e\u0917</h3>"
        "<p><span style=\"font-size:9pt\">\u0927\u094d\u092f\u093e\u0928 \u0926\u0947\u0902</span> "
        "<a href=\"https://example.org/faq\"><b>\u092a\u094d\u0930\u0936\u094d\u0928</b></a> "
        "<em>\u0927\u0928\u094d\u092f\u0935\u093e\u0926</em></p>"
        "</body></html>");
    const QStringList natives = {
        QStringLiteral("\u0395\u03bb\u03bb\u03b7\u03bd\u03b9\u03ba\u03ac"), QStringLiteral("\u0420\u0443\u0441\u0441\u043a\u0438\u0439"),
        QStringLiteral("\u0627\u0644\u0639\u0631\u0628\u064a\u0629"), QStringLiteral("\u05e2\u05d1\u05e8\u05d9\u05ea"),
        QStringLiteral("\u0939\u093f\u0928\u094d\u0926\u0940"), QStringLiteral("\u09ac\u09be\u0982\u09b2\u09be"),
        QStringLiteral("\u0a97\u0ac1\u0a9c\u0ab0\u0abe\u0aa4\u0ac0"), QStringLiteral("\u0a2a\u0a70\u0a1c\u0a3e\u0a2c\u0a40"),
        QStringLiteral("\u0ba4\u0bae\u0bbf\u0bb4\u0bcd"), QStringLiteral("\u0dc3\u0dd2\u0d82\u0dc4\u0dbd"),
        QStringLiteral("\u17a2\u1780\u17d2\u179f\u179a\u1781\u17d2\u1798\u17c2\u179a"), QStringLiteral("\u12a0\u121b\u122d\u129b"),
        QStringLiteral("\u0e44\u0e17\u0e22"), QStringLiteral("\u4e2d\u6587"), QStringLiteral("\ud55c\uad6d\uc5b4"),
        QStringLiteral("\u10e5\u10d0\u10e0\u10d7\u10e3\u10da\u10d8"), QStringLiteral("\u0540\u0561\u0575\u0565\u0580\u0565\u0576"),
        QStringLiteral("\u0e9e\u0eb2\u0eaa\u0eb2\u0ea5\u0eb2\u0ea7"), QStringLiteral("\u0f56\u0f7c\u0f51\u0f0b\u0f61\u0f72\u0f42"),
        QStringLiteral("\u1019\u103c\u1014\u103a\u1019\u102c"),
        QStringLiteral("\u65e5\u672c\u8a9e \u3072\u3089\u304c\u306a \u30ab\u30bf\u30ab\u30ca")};
    QString languages = QStringLiteral("<ul>");
    QString styledLanguages = QStringLiteral("<ul>");
    for (qsizetype i = 0; i < natives.size(); ++i) {
        languages += QStringLiteral("<li>") + natives[i] + QStringLiteral("</li>");
        styledLanguages += QStringLiteral("<li>%1: <i><span style=\"font-size:%2pt\">%3</span></i></li>")
                               .arg(i + 1)
                               .arg(i % 2 ? 13 : 11)
                               .arg(natives[i]);
    }
    languages += QStringLiteral("</ul>");
    styledLanguages += QStringLiteral("</ul>");
    // Rows of a language's name in bold, italics, big and small: four fonts
    // times a dozen scripts, Oriya and Ethiopic among them.
    QString formattedLanguages = QStringLiteral("<ul>");
    for (const QString& name :
         {QStringLiteral("\u0939\u093f\u0928\u094d\u0926\u0940"), QStringLiteral("\u09ac\u09be\u0982\u09b2\u09be"),
          QStringLiteral("\u0a97\u0ac1\u0a9c\u0ab0\u0abe\u0aa4\u0ac0"), QStringLiteral("\u0a2a\u0a70\u0a1c\u0a3e\u0a2c\u0a40"),
          QStringLiteral("\u0ba4\u0bae\u0bbf\u0bb4\u0bcd"), QStringLiteral("\u0dc3\u0dd2\u0d82\u0dc4\u0dbd"),
          QStringLiteral("\u12a0\u121b\u122d\u129b"), QStringLiteral("\u1781\u17d2\u1798\u17c2\u179a"),
          QStringLiteral("\u0c24\u0c46\u0c32\u0c41\u0c17\u0c41"), QStringLiteral("\u0c95\u0ca8\u0ccd\u0ca8\u0ca1"),
          QStringLiteral("\u0d2e\u0d32\u0d2f\u0d3e\u0d33\u0d02"), QStringLiteral("\u0b13\u0b21\u0b3c\u0b3f\u0b06"),
          QStringLiteral("English")})
        formattedLanguages += QStringLiteral("<li><b>%1</b> <i>%1</i> <big>%1</big> <small>%1</small></li>").arg(name);
    formattedLanguages += QStringLiteral("</ul>");
    // Twenty languages' names in their own scripts on one line, nine of them in
    // scripts the font database has no writing system for or dear ones.
    const QString worldLanguages = QStringLiteral(
        "<p>\u0939\u093f\u0928\u094d\u0926\u0940 \u00b7 \u0a97\u0ac1\u0a9c\u0ab0\u0abe\u0aa4\u0ac0 \u00b7 "
        "\u0ba4\u0bae\u0bbf\u0bb4\u0bcd \u00b7 \u12a0\u121b\u122d\u129b \u00b7 \u0e44\u0e17\u0e22 \u00b7 "
        "\u0f56\u0f7c\u0f51\u0f0b\u0f61\u0f72\u0f42 \u00b7 \u13e3\u13b3\u13a9 \u00b7 "
        "\u1403\u14c4\u1483\u144e\u1450\u1466 \u00b7 \u182e\u1823\u1829\u182d\u1823\u182f \u00b7 "
        "\u0723\u0718\u072a\u071d\u071d\u0710 \u00b7 \u07d2\u07de\u07cf \u00b7 "
        "\u2d5c\u2d30\u2d4e\u2d30\u2d63\u2d49\u2d56\u2d5c \u00b7 \u1c65\u1c5f\u1c71\u1c5b\u1c5f\u1c72\u1c64 \u00b7 "
        "\ua997\ua9ae \u00b7 \u1b9e\u1ba5\u1b94\u1baa\u1b93 \u00b7 \u078b\u07a8\u0788\u07ac\u0780\u07a8 \u00b7 "
        "\u0d2e\u0d32\u0d2f\u0d3e\u0d33\u0d02 \u00b7 \u0b13\u0b21\u0b3c\u0b3f\u0b06 \u00b7 "
        "\u10e5\u10d0\u10e0\u10d7\u10e3\u10da\u10d8 \u00b7 \u0540\u0561\u0575\u0565\u0580\u0565\u0576</p>");

    // The letters of `text` some installed font has (those no font has
    // show as a box or a replacement, as one the rewrite put in their
    // place does).
    auto had = [](const QString& text) {
        QString out;
        for (const char32_t c : text.toUcs4())
            if (!QChar::isSpace(c) && c != 0x200B && c != 0xFFFD && fallbacklookups::InstalledFontHas(c))
                out += QString::fromUcs4(&c, 1);
        return out;
    };
    // Each letter with the font it is in.
    auto fontsOf = [](QTextDocument* doc) {
        QStringList fonts;
        for (QTextBlock block = doc->begin(); block.isValid(); block = block.next())
            for (auto it = block.begin(); !it.atEnd(); ++it)
                for (const QChar c : it.fragment().text())
                    if (!c.isSpace() && c != QChar(0x200B))
                        fonts << QString(c) + u' ' + it.fragment().charFormat().font().key();
        return fonts.join(u'\n').toStdString();
    };
    for (const QString& page : {cjk, hindi, languages, styledLanguages, formattedLanguages, worldLanguages}) {
        SCOPED_TRACE(page.left(60).toStdString());
        QTextDocument said;
        said.setHtml(page);
        HtmlBrowser media;
        media.resize(250, 50);
        ASSERT_TRUE(media.ShowPage(page, true));
        EXPECT_EQ(had(media.toPlainText()).toStdString(), had(said.toPlainText()).toStdString());
        LinkBrowser broadcast;
        ASSERT_TRUE(broadcast.InsertHtml(page));
        EXPECT_EQ(had(broadcast.toPlainText()).toStdString(), had(said.toPlainText()).toStdString());

        // Where an installed font has every letter: headings, bold, italic
        // and sizes look as they did before the rewrite.
        const QString text = said.toPlainText().remove(QRegularExpression(QStringLiteral("[\\s\u200B]")));
        if (had(text) != text)
            continue;
        HtmlBrowser before;
        before.setHtml(page);
        media.DisplayHtml(page);
        EXPECT_EQ(fontsOf(media.document()), fontsOf(before.document()));
        EXPECT_TRUE(GrabOf(media) == GrabOf(before)) << "the media page looks otherwise";
        RawBrowser beforeInserted;
        beforeInserted.textCursor().insertHtml(page);
        EXPECT_EQ(fontsOf(broadcast.document()), fontsOf(beforeInserted.document()));
        EXPECT_TRUE(GrabOf(broadcast) == GrabOf(beforeInserted)) << "the broadcast looks otherwise";
    }
}

TEST(WebLinks, ALinkThatMayNotOrCannotOpenIsToldWithTheAddress)
{
    MessageWindow* box = MessageWindow::Instance();
    auto told = [box] { return box->isVisible() ? box->Text() : QString(); };
    const QString longAddress = QStringLiteral("http://example.org/") + QString(200 * 1024, u'a');

    // No browser: the desktop answers that it cannot open the address.
    box->hide();
    const QUrl page(QStringLiteral("http://example.org/account?id=7"));
    EXPECT_FALSE(WebPageOpener::Open(page));
    EXPECT_EQ(told(), WebPageOpener::NotOpenedText(page));
    EXPECT_TRUE(told().contains(QStringLiteral("http://example.org/account?id=7")));
    auto* label = box->findChild<QLabel*>(QStringLiteral("textLabel"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->textInteractionFlags() & Qt::TextSelectableByMouse);
    box->hide();

    UrlSink sink;
    for (const char* scheme : {"http", "https", "ftp"})
        QDesktopServices::setUrlHandler(QLatin1String(scheme), &sink, "open");
    const struct
    {
        const char* url;
        WebLink::Verdict verdict;
    } rows[] = {
        {"http://example.org/page", WebLink::Verdict::Web},
        {"https://example.org/a?b=c", WebLink::Verdict::Web},
        {"http://127.0.65.1@evil.example/", WebLink::Verdict::UserInfo},
        {"https://user:secret@example.org/", WebLink::Verdict::UserInfo},
        {"http://:@example.org/", WebLink::Verdict::UserInfo},
        {"file:///etc/passwd", WebLink::Verdict::NotWeb},
        {"javascript:alert(1)", WebLink::Verdict::NotWeb},
        {"http:///no-host", WebLink::Verdict::NotWeb},
    };
    for (const auto& row : rows) {
        const QUrl url(QString::fromLatin1(row.url));
        SCOPED_TRACE(row.url);
        EXPECT_EQ(WebLink::Check(url), row.verdict);
        sink.urls.clear();
        box->hide();
        const bool opened = WebPageOpener::Open(url);
        EXPECT_EQ(opened, row.verdict == WebLink::Verdict::Web);
        EXPECT_EQ(sink.urls.size(), opened ? 1 : 0);
        if (row.verdict == WebLink::Verdict::UserInfo) {
            EXPECT_EQ(told(), WebPageOpener::UserInfoText(url));
        }
    }
    EXPECT_EQ(WebLink::Check(QUrl(longAddress)), WebLink::Verdict::TooLong);
    box->hide();
    sink.urls.clear();
    EXPECT_FALSE(WebPageOpener::Open(QUrl(longAddress)));
    EXPECT_EQ(told(), WebPageOpener::TooLongText(QUrl(longAddress)));

    // Links clicked in the views follow the same rule: a look-alike is
    // refused and told, another scheme is ignored quietly.
    LinkBrowser broadcast;
    ChatHistoryWidget chat;
    HtmlBrowser media;
    for (QTextBrowser* view : std::initializer_list<QTextBrowser*>{&broadcast, &chat, &media}) {
        SCOPED_TRACE(view->metaObject()->className());
        box->hide();
        sink.urls.clear();
        emit view->anchorClicked(QUrl(QStringLiteral("http://127.0.65.1@evil.example/")));
        EXPECT_TRUE(sink.urls.isEmpty());
        EXPECT_TRUE(told().contains(QStringLiteral("evil.example")));
        box->hide();
        emit view->anchorClicked(QUrl(longAddress));
        EXPECT_TRUE(sink.urls.isEmpty());
        EXPECT_FALSE(told().isEmpty());
        box->hide();
        emit view->anchorClicked(QUrl(QStringLiteral("file:///etc/passwd")));
        EXPECT_TRUE(sink.urls.isEmpty());
        EXPECT_TRUE(told().isEmpty());
        emit view->anchorClicked(QUrl(QStringLiteral("https://example.org/news")));
        EXPECT_EQ(sink.urls, QList<QUrl>{QUrl(QStringLiteral("https://example.org/news"))});
    }
    for (const char* scheme : {"http", "https", "ftp"})
        QDesktopServices::unsetUrlHandler(QLatin1String(scheme));
    box->hide();
}

} // namespace

#include "richtext_test.moc"
