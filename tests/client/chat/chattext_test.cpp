// Chat text conversions on real editor output and on hostile peer input.
#include "client/chat/chatfont.h"
#include "client/chat/chatwiretext.h"
#include "client/chat/emoticonmanager.h"
#include "client/chat/htmlparser.h"
#include "client/chat/htmlsanitizer.h"
#include "client/chat/messagehtml.h"
#include "client/chat/messagestyle.h"
#include "client/shell/htmlrewriter.h"
#include "platform/programdir.h"
#include "tests/client/fallbacklookups.h"
#include "tests/client/hostilehtml.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QTextImageFormat>
#include <QTextTable>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace {

// Checks each conversion a chat message goes through on its way out and back in, mostly with
// tables of inputs and exact outputs. Going out, editor HTML is reduced by cleanHtml, pictures
// become text codes, and compose joins font, colour and body with '&'. Coming in, parse splits and
// bounds those fields, the sanitizer rewrites the body, and codes become pictures again. Several
// tests read the shared EmoticonManager::instance(), so the emoticons folder must be present in
// the program folder; the fixture tests load a small set of their own from a temporary folder. The
// later tests also lay the result out in a QTextDocument and count font fallback lookups against
// the limits the sanitizer exports.
QString programDir()
{
    return QString::fromStdString(platform::ProgramDir());
}

// Returns a reference into a list copied on the first call and kept until the program ends, so
// callers may hold it. An unknown text gives one shared empty Emoticon instead of a failure, so a
// test that needs a real picture has to check that its path is not empty.
const Emoticon& emoticonWithText(const QString& text)
{
    static QList<Emoticon> set = EmoticonManager::instance().emoticons();
    for (const Emoticon& e : set) {
        if (e.text == text)
            return e;
    }
    // Static, because the function returns a reference and a plain local would be gone by the time
    // the caller reads it.
    static Emoticon none;
    return none;
}

// Image names of a document, in order.
QStringList imagesOf(const QString& html)
{
    // Reading the HTML through a document gives the names as the view decodes them, so a folder
    // written as "my &amp; folder" comes back with a plain ampersand and can be compared with
    // Emoticon::path.
    QTextDocument doc;
    doc.setHtml(html);
    QStringList names;
    // Pictures are character formats inside a block, so the walk goes block by block and then
    // fragment by fragment. A fragment is a run in one format, so the same picture twice in a row
    // would give one name; inputs should put different pictures or text between them.
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat f = it.fragment().charFormat();
            if (f.isImageFormat())
                names << f.toImageFormat().name();
        }
    }
    return names;
}

// Returns void because ASSERT_TRUE needs that. A failed open leaves this helper at once and marks
// the test as failed, but the caller still runs on. The data reaches the disk when f closes on
// return, before the caller loads the file.
void writeFile(const QString& path, const QByteArray& data)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(data);
}

} // namespace

TEST(ChatEmoticonSet, ShippedSetLoadsWithPictures)
{
    const QList<Emoticon> set = EmoticonManager::instance().emoticons();
    // Stops here when the count is wrong, since checks on single entries would say little. The
    // folder is printed because a test run beside the wrong program folder shows up as a wrong
    // count.
    ASSERT_EQ(set.size(), 30) << "emoticons.xml in " << programDir().toStdString();
    for (const Emoticon& e : set) {
        EXPECT_FALSE(e.text.isEmpty());
        // A null picture means the file named in the XML was not loaded; text and path stay set in
        // that case, so neither of them would reveal it.
        EXPECT_FALSE(e.picture.isNull()) << e.path.toStdString();
        EXPECT_EQ(e.picture.size(), QSize(24, 24));
        EXPECT_TRUE(e.path.startsWith(programDir() + QStringLiteral("/emoticons/")));
    }
}

// --- cleanHtml on what Qt 6's editor really writes -------------------------

struct EditorCase
{
    // One editor session and the pieces of HTML to look for afterwards. Pieces are compared
    // instead of the whole result, so a case pins down just the tags and text it is about.
    const char* name;
    // A std::function and not a plain function pointer, because the emoticon case captures a local
    // string.
    std::function<void(QTextEdit&)> build;
    QStringList mustContain;
    QStringList mustNotContain;
};

TEST(ChatCleanHtml, RealEditorOutput)
{
    // Captured by reference in the emoticon case, so it has to be declared before the table and
    // live as long as it does.
    const QString smile = emoticonWithText(QStringLiteral(":)")).htmlCode();
    const QList<EditorCase> cases = {
        {"plain text with markup characters",
         [](QTextEdit& e) { e.setPlainText(QStringLiteral("a <b> & \"q\"")); },
         {QStringLiteral("<div>a &lt;b&gt; &amp; &quot;q&quot;</div>")},
         {QStringLiteral("<span"), QStringLiteral("<body"), QStringLiteral("<html"), QStringLiteral("<head"),
          QStringLiteral("style"), QStringLiteral("<p")}},
        {"emoticon and line break",
         [&smile](QTextEdit& e) {
             e.setPlainText(QStringLiteral("hi "));
             // setPlainText leaves the cursor at the start, so without the move to the end the
             // picture would land before "hi ".
             QTextCursor c = e.textCursor();
             c.movePosition(QTextCursor::End);
             c.insertHtml(smile);
             // A line separator breaks the line inside the same paragraph. The editor writes it as
             // a br tag, which is why the case expects "<br />next</div>" in one division and not
             // a second division.
             c.insertText(QString(QChar::LineSeparator) + QStringLiteral("next"));
         },
         {smile, QStringLiteral("<br />next</div>"), QStringLiteral("<div>hi <img")},
         {QStringLiteral("<span"), QStringLiteral("<p")}},
        {"bold and coloured spans",
         [](QTextEdit& e) {
             e.setAcceptRichText(true);
             e.setHtml(QStringLiteral("<p><b>bold</b> <span style='color:#ff0000'>red</span> <i>it</i></p>"));
         },
         {QStringLiteral("bold"), QStringLiteral("red"), QStringLiteral("<div>")},
         {QStringLiteral("<span"), QStringLiteral("</span>"), QStringLiteral("color")}},
        {"table and list",
         [](QTextEdit& e) {
             QTextCursor c = e.textCursor();
             // insertTable leaves the cursor in the first cell, so the next insertText fills that
             // cell. The move to the end afterwards leaves the table, and the list is created
             // below it.
             c.insertTable(2, 2);
             c.insertText(QStringLiteral("cell"));
             c.movePosition(QTextCursor::End);
             c.insertList(QTextListFormat::ListDisc);
             c.insertText(QStringLiteral("item"));
         },
         {QStringLiteral("cell"), QStringLiteral("item")},
         {QStringLiteral("<table"), QStringLiteral("<tr"), QStringLiteral("<td"), QStringLiteral("</td>"),
          QStringLiteral("<li"), QStringLiteral("<ul")}},
        {"two paragraphs",
         [](QTextEdit& e) { e.setPlainText(QStringLiteral("one\ntwo")); },
         {QStringLiteral("<div>one</div>"), QStringLiteral("<div>two</div>")},
         {QStringLiteral("<p")}},
    };
    for (const EditorCase& c : cases) {
        // Each case gets a new editor, so no text or format carries over from the case before.
        QTextEdit editor;
        editor.setAcceptRichText(false);
        c.build(editor);
        // The same step the sending side starts with: the editor's full HTML document goes in, and
        // the head, body and style wrapping must be gone from what comes out.
        const QString cleaned = cleanHtml(editor.toHtml());
        for (const QString& s : c.mustContain)
            EXPECT_TRUE(cleaned.contains(s)) << c.name << ": missing " << s.toStdString() << " in " << cleaned.toStdString();
        for (const QString& s : c.mustNotContain)
            EXPECT_FALSE(cleaned.contains(s)) << c.name << ": kept " << s.toStdString() << " in " << cleaned.toStdString();
    }
}

TEST(ChatCleanHtml, LiteralPatterns)
{
    // Fixed strings that show how cleanHtml treats tags as text patterns. Paragraphs become
    // divisions without attributes. A tag with no closing '>' is not taken as a tag, so
    // "<p>unterminated <span" turns its first tag into a division and keeps "<span" as it stands.
    const struct { const char* in; const char* out; } cases[] = {
        {"<html><body style='x'>\n  <p style='a'>t</p>\n</body>\n</html>", "<div>t</div>\n"},
        // Prefix rules: "<a" takes abbr, "<h" takes h1; "</b>" goes, "<b>" stays.
        {"<abbr>x</abbr><B class=x>y</B><b>z</b><h1>h</h1>", "x</abbr>y<b>zh</h1>"},
        {"no tags at all", "no tags at all"},
        {"<p>unterminated <span", "<div>unterminated <span"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(cleanHtml(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

// --- display text, record text, font names ----------------------------------

TEST(ChatDisplayText, Links)
{
    const struct { const char* in; const char* out; } cases[] = {
        {"see http://a.com/x now", "see <a href=\"http://a.com/x\">http://a.com/x</a> now"},
        {"http://a.com and http://a.com", "<a href=\"http://a.com\">http://a.com</a> and <a href=\"http://a.com\">http://a.com</a>"},
        {"www.abc.com hi", "<a href=\"www.abc.com\">www.abc.com</a> hi"},
        {"hi www.abc.com", "hi www.abc.com"},
        {"FTP://Files.org/a", "<a href=\"FTP://Files.org/a\">FTP://Files.org/a</a>"},
        {"<img src=\"http://a.com/x\" />http://a.com/x",
         "<img src=\"http://a.com/x\" /><a href=\"http://a.com/x\">http://a.com/x</a>"},
        {"http://a.com/?a=1&amp;b=2 x", "<a href=\"http://a.com/?a=1&amp;b=2\">http://a.com/?a=1&amp;b=2</a> x"},
        {"http://a.com/&quot;onmouseover=x", "<a href=\"http://a.com/&quot;onmouseover=x\">http://a.com/&quot;onmouseover=x</a>"},
        {"http://a.com/b http://a.com", "<a href=\"http://a.com/b\">http://a.com/b</a> <a href=\"http://a.com\">http://a.com</a>"},
        {"plain words", "plain words"},
        {"javascript:alert(1)", "javascript:alert(1)"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toDisplayText(QString::fromUtf8(c.in)).toStdString(), c.out) << c.in;
}

TEST(ChatRecordText, PlainForm)
{
    // Tags go, pictures become the given word in brackets, and entities are decoded exactly once:
    // "&amp;lt;" ends as "&lt;", not as "<". References to line feed, tab and carriage return give
    // a blank, while other control characters vanish. Zero, a lone surrogate and U+FFFF give the
    // replacement character, but two surrogate references that form a pair join into one
    // character.
    const struct { const char* in; const char* out; } cases[] = {
        {"a<br />b<img src=\"x.png\" />&amp;", "ab(Image)&"},
        {"  <div>x</div>\n<div>y\t</div>  ", "xy"},
        {"&lt;tag&gt; &apos;s&quot;", "<tag> 's\""},
        {"<IMG SRC=x></IMG>", "(Image)(Image)"},
        {"<p><b>a</b> <i>b</i><u>c</u><span style=\"color:#ff0000\">d</span></p>", "a bcd"},
        {"caf&#233;&nbsp;&#x263A; &amp;lt;", "café\u00a0☺ &lt;"},
        // Character references read as the view reads them.
        {"caf&eacute; &euro;5 &#128; &AMP; &#xD83D;&#xDE00; &#x0001F600;", "café €5 € & 😀 &#x0001F600;"},
        {"a&#10;b&#9;c&#13;d&#1;e&#x7f;f&#x1B;g \u2028h", "a b c defg h"},
        {"&#0;&#xD800;x&#xFFFF;", "\ufffd\ufffdx\ufffd"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(toRecordText(QString::fromUtf8(c.in), QStringLiteral("Image")).toStdString(), c.out) << c.in;
}

TEST(ChatFontNames, Normalised)
{
    // The alias is replaced wherever it occurs in the wire string, in the body as well as in the
    // family field. A name without an alias comes back unchanged, as the second check shows.
    EXPECT_EQ(normalizeFontNames(QStringLiteral("楷体_GB2312&9&50&0&#000000&hi 仿宋_GB2312")),
              QStringLiteral("STKaiti&9&50&0&#000000&hi STFangsong"));
    EXPECT_EQ(normalizeFontNames(QStringLiteral("宋体")), QStringLiteral("宋体"));
}

TEST(ChatKeyword, Replaced)
{
    // The keyword is passed without its percent signs and the string is changed in place. Both
    // places with %sender% are filled, while %time% stays for a later call.
    QString html = QStringLiteral("<b>%sender%</b> %time% %sender%");
    replaceKeyword(html, QStringLiteral("sender"), QStringLiteral("ann"));
    EXPECT_EQ(html, QStringLiteral("<b>ann</b> %time% ann"));
}

// --- weights, fonts, colours and the wire text -------------------------------

TEST(ChatFontValues, WeightMapping)
{
    // Qt 6 weights run from 1 to 1000 with 400 as normal; the wire uses the older scale where 50
    // is normal and 75 is bold. A value outside the Qt range, such as 0 or 5000, is sent as
    // normal, 50.
    const struct { int qt; int wire; } toWire[] = {{400, 50}, {700, 75}, {600, 63}, {100, 0}, {900, 87}, {0, 50}, {5000, 50}};
    for (const auto& c : toWire)
        EXPECT_EQ(ChatFont::wireWeightFromQt(c.qt), c.wire) << c.qt;
    // The way back picks a Qt weight for each wire value: 99 gives 900, although 900 itself is
    // sent as 87. A number that is already a Qt weight is accepted, so 700 stays 700, and values
    // outside both scales, -5 or 100000, give normal.
    const struct { int wire; int qt; } toQt[] = {{50, 400}, {75, 700}, {63, 600}, {0, 100}, {99, 900}, {700, 700}, {-5, 400}, {100000, 400}};
    for (const auto& c : toQt)
        EXPECT_EQ(ChatFont::qtWeightFromWire(c.wire), c.qt) << c.wire;
    // The weight written into HTML is lower than the one given to a QFont: bold, whether it
    // arrives as 75 or 700, is shown as 600, and normal stays 400.
    EXPECT_EQ(ChatFont::displayWeight(75), 600);
    EXPECT_EQ(ChatFont::displayWeight(50), 400);
    EXPECT_EQ(ChatFont::displayWeight(700), 600);
    // Ties the table to a real QFont: setBold sets weight 700, which must go out as 75.
    QFont bold(QStringLiteral("Arial"), 10);
    bold.setBold(true);
    EXPECT_EQ(ChatFont::wireWeightFromQt(bold.weight()), 75);
}

TEST(ChatFontValues, FamilyAndColourValidated)
{
    // The family ends up between single quotes in a style attribute, so a name with a quote, a
    // bracket or markup is refused as a whole and replaced with Arial, not trimmed. Letters of
    // other scripts and blanks are allowed; 65 letters is already too long.
    EXPECT_EQ(ChatFont::safeFamily(QStringLiteral("Noto Sans CJK SC")), QStringLiteral("Noto Sans CJK SC"));
    EXPECT_EQ(ChatFont::safeFamily(QStringLiteral("微软雅黑")), QStringLiteral("微软雅黑"));
    EXPECT_EQ(ChatFont::safeFamily(QStringLiteral("Arial'; color:red")), QStringLiteral("Arial"));
    EXPECT_EQ(ChatFont::safeFamily(QStringLiteral("x\"><script>")), QStringLiteral("Arial"));
    EXPECT_EQ(ChatFont::safeFamily(QString(65, u'a')), QStringLiteral("Arial"));
    // Whatever form the colour arrives in, the result is "#" and six lower-case digits: "red",
    // "#f00" and "#FF0000" all give "#ff0000". Text that is not exactly one colour gives black,
    // even if it starts with a valid name.
    EXPECT_EQ(ChatFont::safeColourName(QStringLiteral("#FF0000")), QStringLiteral("#ff0000"));
    EXPECT_EQ(ChatFont::safeColourName(QStringLiteral("red")), QStringLiteral("#ff0000"));
    EXPECT_EQ(ChatFont::safeColourName(QStringLiteral("#f00")), QStringLiteral("#ff0000"));
    EXPECT_EQ(ChatFont::safeColourName(QStringLiteral("red;background:url(x)")), QStringLiteral("#000000"));
    EXPECT_EQ(ChatFont::safeColourName(QStringLiteral("notacolour")), QStringLiteral("#000000"));
}

TEST(ChatHtmlParser, ToHtmlWeights)
{
    // toHtml replaces the text it is given with a whole HTML document around that text, so each
    // check needs a string of its own.
    HtmlParser parser(QStringLiteral("/p"));
    QFont f(QStringLiteral("Arial"), 11);
    f.setBold(true);
    f.setItalic(true);
    QString text = QStringLiteral("hi");
    parser.toHtml(f, QStringLiteral("#123456"), text);
    EXPECT_TRUE(text.startsWith(QStringLiteral("<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\"")));
    EXPECT_TRUE(text.contains(QStringLiteral("font-family:'Arial'; font-size:11pt; font-weight:600; color:#123456; font-style:italic;")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral(">hi</p></body></html>")));
    QString normal = QStringLiteral("x");
    // The colour argument goes into the style attribute, so text that would close the attribute
    // must come out as black and not be copied through.
    parser.toHtml(QFont(QStringLiteral("Arial"), 9), QStringLiteral("red\"><script>"), normal);
    EXPECT_TRUE(normal.contains(QStringLiteral("font-weight:400; color:#000000; font-style:normal;"))) << normal.toStdString();
}

TEST(ChatWireTextParse, Table)
{
    // The fields of the wire text in their order: family, size, weight, italic, colour and body,
    // separated by '&'.
    struct Case
    {
        QString wire;
        QString family;
        int size;
        int weight;
        bool italic;
        QString colour;
        QString body;
    };
    // Just the first five '&' separate fields, so the body keeps its own: "hi & bye" arrives
    // whole, and so does a body that looks like a second header. Empty or unusable fields fall
    // back one by one to Arial, 9, 50, upright and black: size 0 and size 999 both give 9, while
    // "12pt" is read as 12. Italic is on for 7 as well as for 1. A null character ends the text,
    // so "hidden" after it is lost.
    const QList<Case> cases = {
        {QStringLiteral("Arial&12pt&75&1&#ff0000&hi & bye"), QStringLiteral("Arial"), 12, 75, true, QStringLiteral("#ff0000"), QStringLiteral("hi & bye")},
        {QStringLiteral("&&&&&"), QStringLiteral("Arial"), 9, 50, false, QStringLiteral("#000000"), QString()},
        {QStringLiteral("Tahoma&0&50&0&#00ff00&x"), QStringLiteral("Tahoma"), 9, 50, false, QStringLiteral("#00ff00"), QStringLiteral("x")},
        {QStringLiteral("Evil'</p><script>&999&abc&7&javascript:alert(1)&y"), QStringLiteral("Arial"), 9, 50, true, QStringLiteral("#000000"), QStringLiteral("y")},
        {QStringLiteral("Arial&10&50&0&#123456&a") + QChar(0) + QStringLiteral("hidden"), QStringLiteral("Arial"), 10, 50, false, QStringLiteral("#123456"), QStringLiteral("a")},
        {QStringLiteral("only"), QStringLiteral("only"), 9, 50, false, QStringLiteral("#000000"), QString()},
        {QStringLiteral("Arial&10&50&0&#000000&Arial&10&50&0&#000000&again"), QStringLiteral("Arial"), 10, 50, false, QStringLiteral("#000000"), QStringLiteral("Arial&10&50&0&#000000&again")},
    };
    for (const Case& c : cases) {
        const ChatWireText t = ChatWireText::parse(c.wire);
        EXPECT_EQ(t.family, c.family) << c.wire.toStdString();
        EXPECT_EQ(t.pointSize, c.size) << c.wire.toStdString();
        EXPECT_EQ(t.wireWeight, c.weight) << c.wire.toStdString();
        EXPECT_EQ(t.italic, c.italic) << c.wire.toStdString();
        EXPECT_EQ(t.colour, c.colour) << c.wire.toStdString();
        EXPECT_EQ(t.body, c.body) << c.wire.toStdString();
    }
    // The bound applies to the body alone: of 5000 letters 899 remain, though the header in front
    // takes 21 more characters. The tests further down build bodies of up to 899 for this reason.
    const ChatWireText longOne = ChatWireText::parse(QStringLiteral("Arial&9&50&0&#000000&") + QString(5000, u'z'));
    EXPECT_EQ(longOne.body.size(), 899);
    // Wire weight 75 becomes the full QFont bold of 700 here, whereas the HTML made from the same
    // message says 600.
    EXPECT_EQ(ChatWireText::parse(QStringLiteral("Arial&9&75&0&#000000&b")).font().weight(), QFont::Bold);
}

TEST(ChatWireTextParse, ComposeAndShowRoundTrip)
{
    const Emoticon& smile = emoticonWithText(QStringLiteral(":)"));
    QFont font(QStringLiteral("楷体_GB2312"), 10);
    font.setBold(true);
    // compose does three conversions at once: the family alias becomes STKaiti, Qt weight 700
    // becomes 75, and the picture in the body becomes its text ":)".
    const QString wire = ChatWireText::compose(font, QStringLiteral("#112233"),
                                               QStringLiteral("<div>hi ") + smile.htmlCode() + QStringLiteral("</div>"));
    EXPECT_EQ(wire, QStringLiteral("STKaiti&10&75&0&#112233&<div>hi :)</div>"));
    const ChatWireText received = ChatWireText::parse(wire);
    // The way back must undo them for display: ":)" is a picture again, with the same HTML code
    // the sender's editor held, and 75 is written as font-weight 600.
    const QString shown = received.displayHtml();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("<p style=\" font-family:'STKaiti'; font-size:10pt; font-weight:600; color:#112233; font-style:normal;\">")))
        << shown.toStdString();
    EXPECT_TRUE(shown.contains(smile.htmlCode())) << shown.toStdString();
}

TEST(ChatMessageStyle, TemplatesLoad)
{
    // load has to run before a template is read. The first argument of content picks the side, 0
    // for incoming and 1 for outgoing; the second picks the header with the message, 0, or the
    // time line, 1. Any side beyond these two, tried here with 2, must give an empty string.
    MessageStyle style;
    style.load();
    EXPECT_TRUE(style.content(0, 0).contains(QStringLiteral("%message%")));
    EXPECT_TRUE(style.content(0, 0).contains(QStringLiteral("incomingHeader")));
    EXPECT_TRUE(style.content(1, 0).contains(QStringLiteral("outgoingHeader")));
    EXPECT_TRUE(style.content(1, 1).contains(QStringLiteral("outgoingTime")));
    EXPECT_TRUE(style.content(0, 1).contains(QStringLiteral("%time%")));
    EXPECT_TRUE(style.content(2, 0).isEmpty());
    EXPECT_TRUE(style.footer().contains(QStringLiteral("font-size: 6px")));
    EXPECT_TRUE(style.status().contains(QStringLiteral("#f8f8f8")));
    EXPECT_TRUE(style.mainCss().contains(QStringLiteral(".outgoingTime { color: #244578; }")));
}

// --- face codes ---------------------------------------------------------------

TEST(ChatFaceCodes, TableAndConversions)
{
    // The constructor argument is the folder that picture paths start with, "/p" here.
    // initFaceCodes must run before the conversions, because it fills the table they use.
    HtmlParser parser(QStringLiteral("/p"));
    parser.initFaceCodes();
    ASSERT_EQ(parser.faceCodes().size(), 40);
    // The tens of the index choose the first two characters and the ones are the last: 15 is "~@"
    // and 5, 30 is "~^" and 0. Indexes start at 0 but files at 1, so face_31.png is index 30.
    EXPECT_EQ(HtmlParser::faceCode(0), QStringLiteral("`@0"));
    EXPECT_EQ(HtmlParser::faceCode(15), QStringLiteral("~@5"));
    EXPECT_EQ(HtmlParser::faceCode(25), QStringLiteral("`^5"));
    EXPECT_EQ(HtmlParser::faceCode(30), QStringLiteral("~^0"));
    EXPECT_EQ(HtmlParser::faceCode(39), QStringLiteral("~^9"));

    // A number without an entry, 99, removes the picture and leaves the text after it. A name that
    // is not a number, or a tag cut off before its end, stays as it was. In the nested case the
    // outer beginning fails but the search must still find the complete tag inside it, so face_2
    // becomes "`@1" while the broken beginning remains.
    const struct { const char* in; const char* out; } toCodes[] = {
        {"a<img src=\"/p/faces/face_31.png\" />b", "a~^0b"},
        {"<img src=\"/p/faces/face_1.png\" /><img src=\"/p/faces/face_40.png\" />", "`@0~^9"},
        {"<img src=\"/p/faces/face_99.png\" />x", "x"},
        {"x<img src=\"/p/faces/face_3", "x<img src=\"/p/faces/face_3"},
        {"<img src=\"/p/faces/face_ab.png\" />", "<img src=\"/p/faces/face_ab.png\" />"},
        {"<img src=\"/p/faces/face_<img src=\"/p/faces/face_2.png\" />", "<img src=\"/p/faces/face_`@1"},
    };
    for (const auto& c : toCodes) {
        QString html = QString::fromUtf8(c.in);
        parser.imagesToFaceCodes(html);
        EXPECT_EQ(html.toStdString(), c.out) << c.in;
    }
    // Codes are replaced in the text between tags and not inside a tag: the "`@1" in the title
    // attribute has to survive, since a picture tag there would break the markup around it.
    QString text = QStringLiteral("x `@0 y ~^9<b title=\"`@1\">z</b>");
    parser.faceCodesToImages(text);
    EXPECT_EQ(text, QStringLiteral("x <img src=\"/p/faces/face_1.png\" /> y <img src=\"/p/faces/face_40.png\" /><b title=\"`@1\">z</b>"));
}

// --- emoticons ------------------------------------------------------------------

class ChatEmoticonFixture : public ::testing::Test
{
protected:
    // Writes a set with one icon per rule. The tests refer to icons by position: 0 grin, 1 two, 2
    // slash, 3 pea, 4 empty, 5 nopic, 6 lt. Adding or moving an icon therefore changes the
    // expected values in them.
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so the tests can index the
        // set without checking its size.
        ASSERT_TRUE(dir.isValid());
        QByteArray xml = "<?xml version=\"1.0\"?><set>";
        xml += "<icon name='grin'><text>:D</text><object>grin.png</object></icon>";
        xml += "<icon name='two'><text>first</text><text>:x</text><object>two.png</object></icon>";
        xml += "<icon name='slash'><text>:/</text><object>slash.png</object></icon>";
        xml += "<icon name='pea'><text>p</text><object>p.png</object></icon>";
        xml += "<icon name='empty'><object>e.png</object></icon>";
        xml += "<icon name='nopic'><text>(np)</text></icon>";
        xml += "<other><text>no</text></other>";
        // The XML reader decodes this to "<3", while in a message the same text stands as "&lt;3".
        // The set has to search for the escaped form.
        xml += "<icon name='lt'><text>&lt;3</text><object>lt.png</object></icon>";
        xml += "</set>";
        writeFile(dir.path() + QStringLiteral("/emoticons.xml"), xml);
        // load returns the number of icons kept: seven, because the element named other is passed
        // over while the icons lacking a text or a picture still count.
        ASSERT_EQ(set.load(dir.path() + QStringLiteral("/emoticons.xml")), 7);
    }
    // The picture tag for icon i, used as the expected value; i must be between 0 and 6, as at()
    // does not accept other indexes.
    QString code(int i) const { return set.emoticons().at(i).htmlCode(); }

    // A new folder for each test, deleted together with the fixture, so paths taken from the set
    // hold for that test alone.
    QTemporaryDir dir;
    EmoticonManager set;
};

TEST_F(ChatEmoticonFixture, FileRules)
{
    const QList<Emoticon> e = set.emoticons();
    // Icon 1 has two text elements, "first" and ":x"; the last one counts.
    EXPECT_EQ(e.at(1).text, QStringLiteral(":x"));
    // Picture names in the XML are relative to the folder the XML file is in.
    EXPECT_EQ(e.at(0).path, dir.path() + QStringLiteral("/grin.png"));
    // An icon with a missing part keeps its place in the list with that field empty; dropping it
    // would shift the positions after it.
    EXPECT_TRUE(e.at(4).text.isEmpty());
    EXPECT_TRUE(e.at(5).path.isEmpty());
    EXPECT_TRUE(e.at(0).picture.isNull()); // no such file: text and path stay
    // XML that breaks off and a file that does not exist both give an empty set and a return value
    // of 0, and an empty set leaves text unchanged.
    EmoticonManager broken;
    writeFile(dir.path() + QStringLiteral("/bad.xml"), "<set><icon>");
    EXPECT_EQ(broken.load(dir.path() + QStringLiteral("/bad.xml")), 0);
    EXPECT_EQ(broken.load(dir.path() + QStringLiteral("/missing.xml")), 0);
    EXPECT_EQ(broken.textToImages(QStringLiteral("a :D")), QStringLiteral("a :D"));
}

TEST_F(ChatEmoticonFixture, TextToImagesTable)
{
    // Matching ignores case, so ":d" finds ":D", and it skips tags, so the title attribute keeps
    // its text. Entities are stepped over as a unit: in "&amp;p" the letter inside the entity
    // stays and just the last one becomes a picture. A '<' or '>' that belongs to no tag is
    // dropped, which leaves two blanks in "a < b". An icon without a picture file still gives a
    // tag, with an empty src.
    const struct { QString in; QString out; } cases[] = {
        {QStringLiteral("say :d"), QStringLiteral("say ") + code(0)},
        {QStringLiteral("<a title=\":D\">:D</a>"), QStringLiteral("<a title=\":D\">") + code(0) + QStringLiteral("</a>")},
        {QStringLiteral("a < b"), QStringLiteral("a  b")},
        {QStringLiteral("1 > 0"), QStringLiteral("1  0")},
        // Inserted codes are never searched again, though ":/" and "p" occur in them.
        {QStringLiteral(":/ p"), code(2) + QStringLiteral(" ") + code(3)},
        {QStringLiteral("&amp;p"), QStringLiteral("&amp;") + code(3)},
        {QStringLiteral("&lt;3"), code(6)},
        {QStringLiteral("(np)"), QStringLiteral("<img src=\"\" />")},
        {QStringLiteral("nothing"), QStringLiteral("nothing")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(set.textToImages(c.in).toStdString(), c.out.toStdString()) << c.in.toStdString();
    // Mixes codes with and without blanks between them. If an inserted tag were searched again, a
    // path would be split by a second tag and would no longer start with the folder.
    for (const QString& path : imagesOf(set.textToImages(QStringLiteral(":/ p :D p:/"))))
        EXPECT_TRUE(path.startsWith(dir.path())) << path.toStdString();
}

TEST_F(ChatEmoticonFixture, CodeTextCodeRoundTrip)
{
    // Leaves out 4 and 5, which have no text or no path and so cannot make the trip in both
    // directions.
    for (int i : {0, 1, 2, 3, 6}) {
        const QString text = set.imagesToText(code(i));
        EXPECT_EQ(set.textToImages(text), code(i)) << i;
    }
    EXPECT_EQ(set.imagesToText(code(6)), QStringLiteral("&lt;3"));
    // A picture that is not in the set keeps its tag; removing it is left to other steps.
    EXPECT_EQ(set.imagesToText(QStringLiteral("<img src=\"/elsewhere.png\" />")), QStringLiteral("<img src=\"/elsewhere.png\" />"));
}

TEST(ChatEmoticonRoundTrip, ThroughRealEditor)
{
    for (const QString& text : {QStringLiteral(":)"), QStringLiteral("8-)"), QStringLiteral("(heart)"), QStringLiteral("^_^")}) {
        const Emoticon& e = emoticonWithText(text);
        // Catches the empty Emoticon that the lookup returns for an unknown text; with it the
        // comparisons below would be about nothing.
        ASSERT_FALSE(e.path.isEmpty()) << text.toStdString();
        QTextEdit editor;
        editor.setAcceptRichText(false);
        editor.setPlainText(QStringLiteral("a & b "));
        QTextCursor c = editor.textCursor();
        c.movePosition(QTextCursor::End);
        c.insertHtml(e.htmlCode());
        c.insertText(QStringLiteral(" end"));
        // cleanHtml comes first, because it brings the editor's markup down to the plain form in
        // which the picture tags are then matched and turned into codes.
        const QString wireBody = toFaceCodes(cleanHtml(editor.toHtml()));
        EXPECT_EQ(wireBody, QStringLiteral("<div>a &amp; b ") + e.htmlText() + QStringLiteral(" end</div>")) << wireBody.toStdString();
        // The receiver shows the same picture.
        const QString shown = toFaceImages(HtmlSanitizer::sanitize(wireBody));
        // The received body is sanitized while it still holds text codes, and the pictures are put
        // in afterwards. Comparing the path shows that the sender's picture and the receiver's are
        // the same file.
        EXPECT_EQ(imagesOf(shown), QStringList{e.path});
    }
}

TEST(ChatEmoticonRoundTrip, FolderNameWithAmpersandAndBlank)
{
    // The editor writes the ampersand of the folder name as an entity in the src attribute.
    // Turning the tag back into its text works only if the code is escaped in the same way, which
    // a folder with a plain name would not show.
    QTemporaryDir base;
    const QString folder = base.path() + QStringLiteral("/my & folder");
    ASSERT_TRUE(QDir().mkpath(folder));
    const QString src = QString::fromStdString(platform::ProgramDir()) + QStringLiteral("/emoticons/");
    // Copies the XML file along with the pictures, so the set loaded from the new folder takes its
    // paths from there and not from the program folder.
    for (const QString& name : QDir(src).entryList(QDir::Files))
        ASSERT_TRUE(QFile::copy(src + name, folder + u'/' + name));
    EmoticonManager set;
    ASSERT_EQ(set.load(folder + QStringLiteral("/emoticons.xml")), 30);
    const Emoticon e = set.emoticons().first();
    QTextEdit editor;
    // textCursor returns a copy of the cursor, but inserting through the copy still changes the
    // editor's document.
    editor.textCursor().insertHtml(e.htmlCode());
    const QString html = editor.toHtml();
    EXPECT_EQ(set.imagesToText(cleanHtml(html)), QStringLiteral("<div>") + e.htmlText() + QStringLiteral("</div>"));
    EXPECT_EQ(imagesOf(set.textToImages(e.htmlText())), QStringList{e.path});
}

// --- hostile input --------------------------------------------------------------

TEST(ChatSanitizer, HostileTable)
{
    // A picture of the shipped set, which the sanitizer must let through; the path depends on
    // where the program runs, so it is joined into the expected strings.
    const QString smile = emoticonWithText(QStringLiteral(":)")).path;
    // Script, style, iframe, title and comments go with their content, and when one is never
    // closed the rest of the text goes too. Unlisted tags such as table or font go but their text
    // stays. Tags that stay are written anew, without event attributes and with just the style
    // properties that passed. Pictures pass when they name an emoticon or face file of the program
    // folder; a path climbing out with ".." does not. A '<' that starts no complete tag is
    // escaped, as is an '&' that starts no known entity.
    const struct { QString in; QString out; } cases[] = {
        {QStringLiteral("<script>alert(1)</script>hi"), QStringLiteral("hi")},
        {QStringLiteral("<SCRIPT src=x></SCRIPT >ok"), QStringLiteral("ok")},
        {QStringLiteral("<script>never closed"), QString()},
        {QStringLiteral("<img src=\"x"), QStringLiteral("&lt;img src=\"x")},
        {QStringLiteral("<img src=\"/etc/passwd\" />t"), QStringLiteral("t")},
        {QStringLiteral("<img src=\"") + smile + QStringLiteral("\" onerror=\"x()\">"), QStringLiteral("<img src=\"") + smile + QStringLiteral("\" />")},
        {QStringLiteral("<img src=\"") + QString::fromStdString(platform::ProgramDir()) + QStringLiteral("/faces/../../etc/x.png\" />"), QString()},
        {QStringLiteral("<img src=\"") + QString::fromStdString(platform::ProgramDir()) + QStringLiteral("/faces/face_7.png\" />"),
         QStringLiteral("<img src=\"") + QString::fromStdString(platform::ProgramDir()) + QStringLiteral("/faces/face_7.png\" />")},
        {QStringLiteral("<a href=\"file:///etc\">x</a>"), QStringLiteral("x")},
        {QStringLiteral("<p style=\"color:red; background:url(javascript:x); font-family:'A'\">t</p>"), QStringLiteral("<p style=\" color:#ff0000; font-family:'A';\">t</p>")},
        {QStringLiteral("<span style=\"font-size:9pt;font-weight:700;font-style:italic;text-decoration: underline\">s</span>"),
         QStringLiteral("<span style=\" font-size:9pt; font-weight:700; font-style:italic; text-decoration:underline;\">s</span>")},
        {QStringLiteral("<span style=\"font-size:9999pt;color:expression(x)\">s</span>"), QStringLiteral("<span>s</span>")},
        {QStringLiteral("<<<<>>>>"), QStringLiteral("&lt;&lt;&lt;&lt;&gt;&gt;&gt;&gt;")},
        {QStringLiteral("<!-- <script>x</script> -->ok<!-- open"), QStringLiteral("ok")},
        {QStringLiteral("<b onclick=x>bold</b><I>i</I>"), QStringLiteral("<b>bold</b><i>i</i>")},
        {QStringLiteral("<div><iframe src=x>inner</iframe>y</div>"), QStringLiteral("<div>y</div>")},
        {QStringLiteral("a & b &amp; c &#60; &bogus"), QStringLiteral("a &amp; b &amp; c &#60; &amp;bogus")},
        {QStringLiteral("<style>p{}</style"), QString()},
        {QStringLiteral("x") + QChar(0) + QStringLiteral("y"), QStringLiteral("xy")},
        {QStringLiteral("<br><br/><BR />"), QStringLiteral("<br /><br /><br />")},
        {QStringLiteral("<table><tr><td>c</td></tr></table><font color=red>f</font>"), QStringLiteral("cf")},
        // A '>' inside a quoted value ends the tag; the script that follows is
        // never closed, so the rest goes with it.
        {QStringLiteral("<p style='font-family:\"x\\\"><script>\"'>t</p>"), QStringLiteral("<p>")},
        {QStringLiteral("< 3 >"), QStringLiteral("&lt; 3 &gt;")},
        {QStringLiteral("<html><head><title>t</title><style>b{}</style></head><body>b</body></html>"), QStringLiteral("b")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlSanitizer::sanitize(c.in).toStdString(), c.out.toStdString()) << c.in.toStdString();
}

TEST(ChatSanitizer, FontsWithinTheFallbackLookupBound)
{
    // Letters of scripts the default font may lack, each laid out in a
    // fallback font looked up for each font the message sets: past the
    // bound, elements keep the font they are in; colours and words stay.
    // An ordinary message (a few sizes, bold, CJK) passes as it is.
    const auto kinds = hostilehtml::Kinds();
    // The inputs are found by name, so the text here must match the name in hostilehtml::Kinds()
    // exactly. The assertion after each search stops the test before the end iterator could be
    // used.
    const auto spans = std::find_if(kinds.begin(), kinds.end(), [](const auto& k) {
        return QLatin1String(k.name) == QLatin1String("spans in many sizes, 6 scripts each");
    });
    ASSERT_NE(spans, kinds.end());
    const auto dear = std::find_if(kinds.begin(), kinds.end(), [](const auto& k) {
        return QLatin1String(k.name) == QLatin1String("a few sizes, Thaana");
    });
    ASSERT_NE(dear, kinds.end());
    // One letter from each of six scripts, each followed by a blank: twelve characters in all.
    QString sample;
    for (const char32_t c : {0x710, 0x780, 0x7c0, 0x800, 0x840, 0x905})
        sample += QString::fromUcs4(&c, 1) + u' ';
    QString coloured;
    QString boldItalic;
    // Each round adds one span in a size not used before, 64 characters for sizes 8 and 9 and 65
    // from 10 on. After 20pt the string has 843 characters, so the loop ends with thirteen sizes
    // and still fits in 899.
    for (int size = 8; coloured.size() < 800; ++size)
        coloured += QStringLiteral("<span style=\" font-size:%1pt; color:#ff0000;\">").arg(size) + sample + QStringLiteral("</span>");
    // Nested elements, with the sample directly in the bold or italic element, then at 9pt and at
    // 11pt. That makes six different fonts with six scripts each from a short text, so counting
    // sizes alone would not be enough.
    for (const char* tag : {"b", "i"})
        boldItalic += QStringLiteral("<%1>").arg(QLatin1String(tag)) + sample + QStringLiteral("<span style=\" font-size:9pt;\">") + sample
                      + QStringLiteral("<span style=\" font-size:11pt;\">") + sample + QStringLiteral("</span></span></%1>").arg(QLatin1String(tag));
    // Already written in the sanitizer's own form, with a blank before each property and a
    // semicolon after it, so it can be compared character for character.
    const QString ordinary = QStringLiteral(
        "<p><span style=\" font-size:12pt;\">\u4F60\u597D</span> <b>\u4E16\u754C</b> "
        "<span style=\" font-size:9pt; color:#0000ff;\">\u3053\u3093\u306B\u3061\u306F</span> \uD55C\uAD6D\uC5B4</p>");
    const struct { QString in; bool unchanged; } cases[] = {
        {spans->make(899), false},
        {dear->make(899), false},
        {coloured, false},
        {boldItalic, false},
        {ordinary, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.in.left(80).toStdString());
        // A longer text could not reach the sanitizer this way, because parsing the wire text cuts
        // the body to 899.
        ASSERT_LE(c.in.size(), 899);
        const QString out = HtmlSanitizer::sanitize(c.in);
        if (c.unchanged) {
            EXPECT_EQ(out.toStdString(), c.in.toStdString());
        }
        // Leaving out a font must not take the colour in the same style attribute with it, so the
        // number of colours has to match the input.
        EXPECT_EQ(out.count(QStringLiteral("color:#")), c.in.count(QStringLiteral("color:#")));
        QTextDocument shown;
        shown.setHtml(out);
        QTextDocument given;
        given.setHtml(c.in);
        // Compared as laid-out text, since the markup may differ but no letter may be lost or
        // replaced in these cases.
        EXPECT_EQ(shown.toPlainText(), given.toPlainText());
        // Measured on the laid-out document instead of the HTML. Two of the counts are held to the
        // constants the sanitizer and rewriter use themselves, so a changed limit moves the test
        // along; the other two must be zero.
        const fallbacklookups::FallbackLookups lookups = fallbacklookups::FallbackLookupsOf(&shown);
        EXPECT_EQ(lookups.inSetFonts, 0);
        EXPECT_LE(lookups.scripts, HtmlRewriter::kMaxMissingScripts);
        EXPECT_LE(lookups.anyInSetFonts, HtmlSanitizer::kMaxFallbackPairs);
        EXPECT_EQ(lookups.dearInSetFonts, 0);
    }
}

// A message shown in the font its sender names. A peer sends message after
// message, each in fonts of its own, and each new pair of a font and a
// script the default font lacks costs a fallback lookup the view keeps: a
// message past the chat's bounds of them (too many scripts, letters no
// installed font has, letters of a script dear to look up) is shown in the
// default font, and its spans keep the font they are in. Ordinary messages
// keep the sender's font. Words and colours stay.
TEST(ChatSanitizer, AReceivedMessageKeepsItsFontsWithinTheChatsFallbackBounds)
{
    const QString thaana = QStringLiteral("\u078B\u07A8\u0788\u07AC\u0780\u07A8 \u0784\u07A6\u0790\u07B0");
    // Spans each in a font of its own, with two letters of a script each.
    const QString scripts = hostilehtml::ManyScriptsMessage();
    QString spans;
    // Every round names a new family, Zs0, Zs1 and so on, so even where the size repeats after
    // thirty rounds the font is a different one. The letters are taken two at a time, four
    // positions apart.
    for (int i = 0; i < 60; ++i) {
        const QString span = QStringLiteral("<span style=\" font-family:'Zs%1'; font-size:%2pt;\">").arg(i).arg(8 + i % 30)
                             + scripts.mid(4 * i, 2) + QStringLiteral("</span> ");
        // Adds a span only if it fits whole. Filling up to the limit and letting the parser cut
        // the rest could leave a broken tag at the end.
        if (spans.size() + span.size() <= 899)
            spans += span;
    }
    // head holds the first five wire fields and the body is joined on with the last '&'.
    // sendersFont says whether the family from the head may still appear in the shown HTML.
    const struct { const char* head; QString body; bool sendersFont; } cases[] = {
        {"Zs001&14&50&0&#0000ff", thaana, false},
        {"Arial&10&75&1&#0000ff", QStringLiteral("<b>x</b> ") + thaana, false},
        {"Zf017&23&50&1&#0000ff", scripts, false},
        {"Zf018&24&75&0&#0000ff", spans, false},
        {"Zf019&25&50&0&#0000ff", QString(899, QChar(0xE123)), false},
        {"Zs001&14&50&0&#0000ff", QStringLiteral("hello \u4F60\u597D"), true},
        {"Zs001&14&50&0&#0000ff", QStringLiteral("\u3053\u3093\u306B\u3061\u306F\u3001\u4E16\u754C\u3002 \u30AB\u30BF\u30AB\u30CA"), true},
        {"Zs001&14&50&0&#0000ff", QStringLiteral("\uC548\uB155\uD558\uC138\uC694 \u97D3\u570B <b>\u3053\u3093\u306B\u3061\u306F</b>"), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body.left(20).toStdString());
        const ChatWireText t = ChatWireText::parse(QString::fromLatin1(c.head) + u'&' + c.body);
        const QString shown = t.displayHtml();
        // The colour costs no font lookup, so it has to be there in every case, also when the
        // sender's font is left out.
        EXPECT_TRUE(shown.contains(QStringLiteral("color:#0000ff"))) << shown.toStdString();
        QTextDocument doc;
        doc.setHtml(shown);
        QTextDocument given;
        given.setHtml(c.body);
        // Past the first characters no installed font has, each shows as a
        // replacement character.
        const QString text = doc.toPlainText();
        const QString givenText = given.toPlainText();
        // Replacement is one character for one, so both texts have the same length and can be
        // compared by index; the loop relies on this.
        ASSERT_EQ(text.size(), givenText.size());
        int replaced = 0;
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != givenText[i]) {
                EXPECT_EQ(text[i], QChar(0xFFFD)) << i;
                ++replaced;
            }
        }
        // Counts the private use characters that were left as they are. With the body of 899 of
        // them, all beyond the limit must have been replaced; the bodies without any pass
        // trivially.
        EXPECT_LE(givenText.count(QChar(0xE123)) - replaced, HtmlSanitizer::kMaxUncoveredCharacters);
        const fallbacklookups::FallbackLookups lookups = fallbacklookups::FallbackLookupsOf(&doc);
        EXPECT_LE(lookups.anyInSetFonts, HtmlSanitizer::kMaxFallbackPairs);
        EXPECT_EQ(lookups.inSetFonts, 0);
        EXPECT_EQ(lookups.dearInSetFonts, 0);
        // Holds for Arial too: the second case names it, and because of its Thaana text not even
        // that family may be written out.
        EXPECT_EQ(shown.contains(QStringLiteral("font-family:'%1'").arg(t.family)), c.sendersFont) << shown.toStdString();
    }
}

// The layout gives characters of no script of their own (punctuation,
// symbols, private use ones) the script of the letter before them in their
// block, or after them at its start; a paragraph or division starts a block
// anew. Such characters at the start of paragraphs after one in Latin are
// looked up in each paragraph's script: past the chat's bounds, the fonts
// are left out and the letters past the share of scripts replaced, as in one
// paragraph. Ordinary messages of several paragraphs in several scripts pass
// as they are.
TEST(ChatSanitizer, EachParagraphLooksItsCharactersUpInItsOwnScript)
{
    // One letter each from eight scripts, so a character that follows the script of its paragraph
    // is looked up in up to eight of them.
    const char32_t letters[] = {0x3B1, 0x436, 0x561, 0x5D0, 0x628, 0x10D0, 0xE01, 0xD55C};
    // `first`, then `each` with %1 a letter of each script in turn.
    auto inScripts = [&letters](const QString& first, const QString& each) {
        QString html = first;
        for (const char32_t letter : letters)
            html += each.arg(QString::fromUcs4(&letter, 1));
        return html;
    };
    // No installed font has the private use character; the default font may
    // lack the punctuation, in a font of its own.
    const QString span = QStringLiteral("<span style=\" font-size:13pt;\">\u3001</span>");
    const struct { const char* name; QString in; bool unchanged; } cases[] = {
        {"paragraphs", inScripts(QStringLiteral("<p>a</p>"), QStringLiteral("<p>\uE123 %1 a</p>")), false},
        {"divisions", inScripts(QStringLiteral("<div>a</div>"), QStringLiteral("<div>\uE123 %1 a</div>")), false},
        {"after a paragraph", inScripts(QStringLiteral("<p>a</p>"), QStringLiteral("\uE123 %1 a<p>a</p>")), false},
        {"after a division holding an element",
         inScripts(QStringLiteral("<div><b>a</b></div>"), QStringLiteral("\uE123 %1 a<div><b>a</b></div>")), false},
        {"in a font the text sets",
         inScripts(QStringLiteral("<p>\u4F60</p>"), QStringLiteral("<p>") + span + QStringLiteral("%1 \u4F60</p>")), false},
        {"ordinary",
         QStringLiteral("<p>Hello, world!</p><p>\u041F\u0440\u0438\u0432\u0435\u0442, \u043C\u0438\u0440!</p>"
                        "<div><b>\u4F60\u597D\uFF0C\u4E16\u754C\u3002</b></div>"
                        "<p>\u3053\u3093\u306B\u3061\u306F\u3001<span style=\" font-size:12pt;\">\u4E16\u754C</span>\u3002</p>"
                        "<div>\uC548\uB155\uD558\uC138\uC694<br />\u0393\u03B5\u03B9\u03AC \u03C3\u03BF\u03C5!</div>"),
         true},
        {"ordinary, divisions in divisions",
         QStringLiteral("<div><div>\u4F60\u597D</div>\u3002<b>Hi!</b></div><p><i>\u05E9\u05DC\u05D5\u05DD</i>, "
                        "<span style=\" font-size:12pt;\">\u0645\u0631\u062D\u0628\u0627</span></p>"),
         true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString out = HtmlSanitizer::sanitize(c.in);
        if (c.unchanged) {
            EXPECT_EQ(out.toStdString(), c.in.toStdString());
            bool kept = false;
            // The ordinary messages must also leave the sender's font in place; kept starts as
            // false, so the call itself has to report it.
            HtmlSanitizer::sanitizeInFont(c.in, QStringLiteral("Zs001"), &kept);
            EXPECT_TRUE(kept);
        }
        QTextDocument shown;
        shown.setHtml(out);
        QTextDocument given;
        given.setHtml(c.in);
        // Paragraph borders decide which script a character gets, so the sanitizer may neither
        // join nor split blocks. Equal counts also make the comparison by position meaningful.
        ASSERT_EQ(shown.blockCount(), given.blockCount());
        const QString text = shown.toPlainText();
        const QString givenText = given.toPlainText();
        ASSERT_EQ(text.size(), givenText.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text[i] != givenText[i]) {
                EXPECT_EQ(text[i], QChar(0xFFFD)) << i;
            }
        }
        const fallbacklookups::FallbackLookups lookups = fallbacklookups::FallbackLookupsOf(&shown);
        EXPECT_LE(lookups.scripts, HtmlRewriter::kMaxMissingScripts);
        EXPECT_LE(lookups.anyInSetFonts, HtmlSanitizer::kMaxFallbackPairs);
        EXPECT_EQ(lookups.inSetFonts, 0);
        EXPECT_EQ(lookups.dearInSetFonts, 0);
    }
}

TEST(ChatSanitizer, ALongMessageInScriptsWithoutWritingSystemsKeepsEveryLetterAFontHas)
{
    // Letters of scripts the font database lists no fonts for, whose fonts
    // the layout finds only after many others: each costs a share of a
    // lookup through every font, not a whole one.
    for (const char32_t first : {char32_t(0xA984), char32_t(0x1820), char32_t(0x11C00)}) {
        // 250 letters, cycling through eight in a row of one script, with a blank after every
        // sixth, which adds 41. Letters from 0x11C00 on take two UTF-16 units, so that body has
        // 541 and still stays below the 899 the parser keeps.
        QString body;
        for (int i = 0; i < 250; ++i) {
            const char32_t c = first + char32_t(i % 8);
            body += QString::fromUcs4(&c, 1);
            if (i % 6 == 5)
                body += u' ';
        }
        SCOPED_TRACE(body.left(4).toStdString());
        const ChatWireText t = ChatWireText::parse(QStringLiteral("Zs001&14&50&0&#0000ff&") + body);
        QTextDocument doc;
        doc.setHtml(t.displayHtml());
        // Compared as UTF-32 so that one index is one letter, also for those stored as two UTF-16
        // units.
        const std::u32string shown = doc.toPlainText().toStdU32String();
        const std::u32string given = body.toStdU32String();
        ASSERT_EQ(shown.size(), given.size());
        for (size_t i = 0; i < given.size(); ++i) {
            // A letter no installed font has may be replaced, so what is checked depends on the
            // machine's fonts; with none for these scripts, just the length and the blanks matter.
            if (fallbacklookups::InstalledFontHas(given[i])) {
                ASSERT_EQ(shown[i], given[i]) << i;
            }
        }
    }
}

TEST(ChatSanitizer, HugeAndBrokenInputsFinish)
{
    // A style attribute of more than a million characters is dropped as a whole, though
    // "color:red" alone would be kept. The span itself and its text remain.
    const QString hugeStyle = QStringLiteral("<span style=\"") + QStringLiteral("color:red;").repeated(100000) + QStringLiteral("\">t</span>");
    EXPECT_EQ(HtmlSanitizer::sanitize(hugeStyle), QStringLiteral("<span>t</span>"));
    // 1 << 20 is 1048576 opening brackets without an end. Each is escaped to the four characters
    // "&lt;", which gives 4194304.
    const QString opens = QStringLiteral("<").repeated(1 << 20);
    EXPECT_EQ(HtmlSanitizer::sanitize(opens).size(), 4 * (1 << 20));
    // No '>' ever follows, so none of the 50000 beginnings is a tag and every bracket must come
    // out escaped.
    const QString imgs = QStringLiteral("<img src=\"").repeated(50000);
    EXPECT_FALSE(HtmlSanitizer::sanitize(imgs).contains(u'<'));
    // The first script is never closed, so everything after it belongs to it and nothing is left;
    // the comments below behave the same way.
    const QString scripts = QStringLiteral("<script>").repeated(50000);
    EXPECT_TRUE(HtmlSanitizer::sanitize(scripts).isEmpty());
    const QString comments = QStringLiteral("<!--").repeated(50000);
    EXPECT_TRUE(HtmlSanitizer::sanitize(comments).isEmpty());
    // The other conversions stay linear on the same inputs.
    EXPECT_EQ(cleanHtml(opens).size(), opens.size());
    // Stray brackets are dropped by this conversion, while cleanHtml and toRecordText keep them,
    // hence the different expectations for one input.
    EXPECT_TRUE(EmoticonManager::instance().textToImages(opens).isEmpty());
    EXPECT_EQ(toRecordText(opens, QStringLiteral("I")).size(), opens.size());
    HtmlParser parser;
    parser.initFaceCodes();
    // Every piece looks like the start of a face picture but has no number and no end. Each
    // attempt must fail without changing the text, and without scanning the rest of it again for
    // every piece.
    QString faces = (QStringLiteral("<img src=\"") + QString::fromStdString(platform::ProgramDir()) + QStringLiteral("/faces/face_")).repeated(20000);
    const QString before = faces;
    parser.imagesToFaceCodes(faces);
    EXPECT_EQ(faces, before);
}

TEST(ChatSanitizer, ShownDocumentHasNoForeignResources)
{
    // Gathers references to things outside the program: a web picture, a local file, a network
    // share, a style background and an embedded object.
    const QString hostile = QStringLiteral(
        "<img src=\"http://tracker/x.png\"><img src='file:///etc/shadow'><a href=\"smb://h/s\">s</a>"
        "<p style=\"background-image:url(http://x)\">t</p><object data=x>o</object>");
    const QString clean = HtmlSanitizer::sanitize(hostile);
    EXPECT_TRUE(imagesOf(clean).isEmpty());
    QTextDocument doc;
    doc.setHtml(clean);
    // The link loses its tag but keeps its word, the paragraph starts a new line, and the object
    // goes together with its content, so "o" is missing.
    EXPECT_EQ(doc.toPlainText(), QStringLiteral("s\nt"));
    EXPECT_FALSE(clean.contains(QStringLiteral("href")));
}

TEST(ChatSanitizer, HostileWireTextShownSafely)
{
    // Header and body are both bad. The family holds a quote and a tag, so Arial is used; 99 is
    // too large a size and gives 9; the colour is no colour and gives black. Weight 75 and italic
    // 1 are valid and stay, which the expected first tag shows as 600 and italic.
    const QString wire = QStringLiteral(
        "Evil'><b>&99pt&75&1&red;}</style>&<script>alert(1)</script><a href=\"file:///etc/passwd\">click</a> "
        "<img src=\"/etc/x.png\"><img src=\"") + emoticonWithText(QStringLiteral(":D")).path +
                         QStringLiteral("\" onload=x>:) see www.x.org <style>p{color:red}</style>");
    const ChatWireText t = ChatWireText::parse(wire);
    const QString shown = t.displayHtml();
    EXPECT_TRUE(shown.startsWith(QStringLiteral(
        "<p style=\" font-family:'Arial'; font-size:9pt; font-weight:600; color:#000000; font-style:italic;\">")))
        << shown.toStdString();
    // Searched in the whole output, so the words may not survive as plain text either: "alert" has
    // to go with the script around it.
    for (const char* bad : {"<script", "alert", "file:", "/etc/", "onload", "<style", "red}"})
        EXPECT_FALSE(shown.contains(QString::fromUtf8(bad))) << bad << " in " << shown.toStdString();
    // The first picture came as a tag with an extra attribute and keeps just its src; the second
    // was the text ":)" right behind it. Their order shows that both were handled in place.
    EXPECT_EQ(imagesOf(shown), (QStringList{emoticonWithText(QStringLiteral(":D")).path, emoticonWithText(QStringLiteral(":)")).path}));
    // The body is not at the start, so "www." is not a link.
    EXPECT_FALSE(shown.contains(QStringLiteral("href")));
    QTextDocument doc;
    doc.setHtml(shown);
    // Pictures appear in plain text as object replacement characters, so the check looks at the
    // words before and after them and leaves the middle open.
    const QString plain = doc.toPlainText();
    EXPECT_TRUE(plain.startsWith(QStringLiteral("click "))) << plain.toStdString();
    EXPECT_TRUE(plain.endsWith(QStringLiteral(" see www.x.org "))) << plain.toStdString();
}

TEST(ChatLinks, OnlyWebAndFtpOpen)
{
    const struct { const char* url; bool open; } cases[] = {
        {"http://a.com/x", true}, {"https://a.com", true}, {"ftp://files.org/a", true}, {"www.a.com", true},
        {"HTTP://A.COM", true}, {"file:///etc/passwd", false}, {"smb://host/share", false},
        {"javascript:alert(1)", false}, {"mailto:a@b.c", false}, {"x-custom://run", false}, {"http://", false},
        {"/tmp/x.desktop", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HtmlSanitizer::isOpenableLink(QUrl(QString::fromUtf8(c.url))), c.open) << c.url;
    EXPECT_EQ(HtmlSanitizer::openableForm(QUrl(QStringLiteral("www.a.com/x"))).toString(), QStringLiteral("http://www.a.com/x"));
}
