/*
 * Rewrites message HTML so that only listed tags, style properties and pictures remain. The public
 * sanitize functions differ in picture policy, outer font and limits, and all go through bounded.
 * That runs clean, runs it again if some fonts cost too much, and falls back to plain words if
 * RichTextRule refuses the result. clean writes each kept tag anew from checked parts instead of
 * copying it. The link functions at the end stand apart and judge a single URL.
 */
#include "client/chat/htmlsanitizer.h"

#include "client/chat/chatfont.h"
#include "client/chat/emoticonmanager.h"
#include "client/chat/htmltokenizer.h"
#include "client/shell/htmlrewriter.h"
#include "client/shell/richtextrule.h"
#include "client/shell/weblink.h"
#include "platform/programdir.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <limits>
#include <vector>

namespace {

// In characters. A longer style attribute is dropped whole, not cut.
constexpr qsizetype kMaxStyleLength = 1024;

// A tag that is in neither this set nor droppedWithContent loses only its markup: its text stays
// in the message.
const QSet<QString>& allowedTags()
{
    static const QSet<QString> tags{QStringLiteral("p"), QStringLiteral("div"), QStringLiteral("br"),
                                    QStringLiteral("b"), QStringLiteral("i"), QStringLiteral("u"),
                                    QStringLiteral("span"), QStringLiteral("img")};
    return tags;
}

// Elements whose content is not text for the reader.
const QSet<QString>& droppedWithContent()
{
    static const QSet<QString> tags{
        QStringLiteral("script"), QStringLiteral("style"), QStringLiteral("head"), QStringLiteral("title"),
        QStringLiteral("iframe"), QStringLiteral("object"), QStringLiteral("embed"), QStringLiteral("applet"),
        QStringLiteral("textarea"), QStringLiteral("select"), QStringLiteral("template"),
        QStringLiteral("noscript"), QStringLiteral("xmp"), QStringLiteral("svg"), QStringLiteral("math")};
    return tags;
}

// Returns the first acceptable name of the comma-separated list, without its own quotes and in
// single ones, since the style attribute is written in double quotes. The other names are dropped.
// An empty result means none was acceptable.
QString filterFamily(const QString& value)
{
    for (QString family : value.split(u',')) {
        family = family.trimmed();
        if (family.size() >= 2 && (family.front() == u'\'' || family.front() == u'"') && family.back() == family.front())
            family = family.mid(1, family.size() - 2);
        if (ChatFont::isSafeFamily(family))
            return QStringLiteral("'%1'").arg(family);
    }
    return {};
}

// Returns the value to write, or an empty string, on which filterStyle leaves the declaration out.
// The property must come in lower case and the value trimmed, because the patterns span the whole
// value.
QString filterDeclaration(const QString& property, const QString& value)
{
    static const QRegularExpression size(QStringLiteral("^(\\d{1,3})(\\.\\d{1,2})?(pt|px)$"));
    static const QRegularExpression weight(QStringLiteral("^(normal|bold|[1-9]00)$"));
    static const QRegularExpression fontStyle(QStringLiteral("^(normal|italic|oblique)$"));
    static const QRegularExpression decoration(QStringLiteral("^(none|((underline|overline|line-through)\\s*){1,3})$"));
    if (property == u"font-family") {
        return filterFamily(value);
    }
    if (property == u"font-size") {
        const auto m = size.match(value);
        if (!m.hasMatch())
            return {};
        const int whole = m.captured(1).toInt();
        // The limit is tested on the whole part: 12.5pt gives 12 and passes, 0.5pt gives 0 and is
        // dropped, 80pt is over 72 and is dropped, but 80px is within 96.
        const int limit = m.captured(3) == u"pt" ? 72 : 96;
        return (whole >= 1 && whole <= limit) ? value : QString();
    }
    if (property == u"font-weight")
        return weight.match(value).hasMatch() ? value : QString();
    if (property == u"font-style")
        return fontStyle.match(value).hasMatch() ? value : QString();
    if (property == u"text-decoration")
        return decoration.match(value).hasMatch() ? value : QString();
    if (property == u"color") {
        const QString c = ChatFont::safeColourName(value, QString());
        return c;
    }
    return {};
}

// Escapes text without escaping it twice: "a &lt; b & c" becomes "a &lt; b &amp; c", because an
// entity that is already there is copied whole. Null characters are left out.
QString escapeText(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text.at(i);
        if (c == u'&') {
            const qsizetype len = HtmlTokenizer::entityLengthAt(text, i);
            if (len > 0) {
                out += text.mid(i, len);
                i += len;
                continue;
            }
            out += QStringLiteral("&amp;");
        } else if (c == u'<') {
            out += QStringLiteral("&lt;");
        } else if (c == u'>') {
            out += QStringLiteral("&gt;");
        } else if (c.unicode() != 0) {
            out += c;
        }
        ++i;
    }
    return out;
}

// Index just past the end tag of `name` at or after `from`, or the end.
qsizetype skipElement(QStringView html, const QString& name, qsizetype from)
{
    const QString endTag = QStringLiteral("</") + name;
    qsizetype pos = from;
    while (true) {
        const qsizetype at = html.indexOf(endTag, pos, Qt::CaseInsensitive);
        if (at < 0)
            return html.size();
        const qsizetype after = at + endTag.size();
        if (after >= html.size())
            return html.size();
        // The name must end here, or the search for "title" would stop at "</titles>".
        const QChar c = html.at(after);
        if (c == u'>' || c.isSpace() || c == u'/') {
            const qsizetype close = html.indexOf(u'>', after);
            return close < 0 ? html.size() : close + 1;
        }
        // Each round starts further on, so the loop ends on input of any kind.
        pos = after;
    }
}

} // namespace

HtmlSanitizer::ImagePolicy HtmlSanitizer::defaultImagePolicy()
{
    return &HtmlSanitizer::isOwnPicture;
}

bool HtmlSanitizer::isOwnPicture(const QString& src)
{
    // Emoticon paths are compared without regard to case, face paths below with it.
    for (const Emoticon& e : EmoticonManager::instance().emoticons()) {
        if (!e.path.isEmpty() && src.compare(e.path, Qt::CaseInsensitive) == 0)
            return true;
    }
    // Accepts 1 to 40 without a leading zero, so "face_7.png" matches but "face_07.png" and
    // "face_41.png" do not.
    static const QRegularExpression face(QStringLiteral("^face_([1-9]|[1-3][0-9]|40)\\.png$"));
    const QString facesDir = QDir::cleanPath(QString::fromStdString(platform::ProgramDir()) + QStringLiteral("/faces"));
    const QString clean = QDir::cleanPath(src);
    // The path must already be in its clean form: one with ".." or a doubled slash differs from
    // its cleaned copy and is refused, even if it would lead to the faces folder.
    if (clean != src || !clean.startsWith(facesDir + u'/'))
        return false;
    return face.match(clean.mid(facesDir.size() + 1)).hasMatch();
}

void HtmlSanitizer::registerOwnPictures()
{
    // The emoticon set registers its pictures as it loads.
    EmoticonManager::instance();
    // The initialiser of the static runs once per process, so later calls do not read the pictures
    // again.
    static const bool faces = [] {
        const QString folder = QString::fromStdString(platform::ProgramDir()) + QStringLiteral("/faces/");
        // The numbers start at 1, as in the pattern of isOwnPicture; a change to the range has to
        // be made in both places.
        for (int i = 1; i <= kFaceCount; ++i) {
            const QString path = folder + QStringLiteral("face_%1.png").arg(i);
            RichTextRule::RegisterPicture(path, QImage(path));
        }
        return true;
    }();
    Q_UNUSED(faces);
}

QString HtmlSanitizer::sanitize(const QString& html)
{
    return sanitize(html, defaultImagePolicy());
}

QString HtmlSanitizer::sanitize(const QString& html, const ImagePolicy& allowImage)
{
    bool kept = true;
    return bounded(html, allowImage, QString(), &kept);
}

// `font` is the font the message will stand in, counted together with the fonts inside it. On
// return fontKept is false if that outer font has to be given up. The pointer must not be null, as
// bounded writes through it without a test.
QString HtmlSanitizer::sanitizeInFont(const QString& html, const QString& font, bool* fontKept)
{
    return bounded(html, defaultImagePolicy(), font, fontKept);
}

// Passes false for `shown`, which lifts the font limits so that no font is flattened for its cost.
// Tags, styles and pictures are filtered as usual, and the rich-text bounds still apply.
QString HtmlSanitizer::sanitizeKeepingLetters(const QString& html)
{
    bool kept = true;
    return bounded(html, defaultImagePolicy(), QString(), &kept, false);
}

QString HtmlSanitizer::bounded(const QString& html, const ImagePolicy& allowImage, const QString& font, bool* firstKept,
                               bool shown)
{
    constexpr int kAll = std::numeric_limits<int>::max();
    // For shown text the limits that are not named keep their defaults. Otherwise the limits
    // listed are set to the largest int, which counting does not reach in practice.
    const FallbackFontBound::Limits limits =
        shown ? FallbackFontBound::Limits{.installedPairs = kMaxFallbackPairs,
                                          .uncoveredPairs = 0,
                                          .dearPairs = 0,
                                          .uncoveredCharacters = kMaxUncoveredCharacters}
              : FallbackFontBound::Limits{.installedPairs = kAll,
                                          .uncoveredPairs = kAll,
                                          .dearPairs = kAll,
                                          .uncoveredCharacters = kAll,
                                          .missingScripts = kAll,
                                          .joined = kAll};
    // Fonts past the bound of the fallback lookups they cost are known once
    // the whole text is read: when there are any, it is cleaned again
    // without them.
    FallbackFontBound first({}, limits);
    *firstKept = first.Open(font);
    // The outer font is opened before this call, so it lies beneath all the elements that clean
    // opens.
    QString out = clean(html, allowImage, first);
    const QSet<int> flattened = first.FontsToFlatten();
    if (!flattened.isEmpty()) {
        // The second pass counts from zero and is told which fonts to refuse. The outer font may
        // be among them, so firstKept is set again. There is no third pass.
        FallbackFontBound second(flattened, limits);
        *firstKept = second.Open(font);
        out = clean(html, allowImage, second);
    }
    // Past the rich-text bounds only the words are kept, as plain text.
    if (!RichTextRule::Admit(out, "chat text"))
        return RichTextRule::WithoutMarkup(out);
    return out;
}

QString HtmlSanitizer::clean(const QString& html, const ImagePolicy& allowImage, FallbackFontBound& fonts)
{
    QString out;
    out.reserve(html.size());
    // The elements open (as written), and how many of each name, so that a
    // closing tag ends the element the view's parser ends with it.
    std::vector<QString> open;
    // Differs from `open` where a refused b or i was written as span: its end tag must then say
    // span too. open, written, holds and the levels of `fonts` grow and shrink together.
    std::vector<QString> written;
    QHash<QString, int> openCount;
    // Script itemisation starts anew in each block of the layout. The
    // view's parser starts a block at a paragraph or division, and after
    // the end of a paragraph; after the end of a division only when it held
    // an element and its text does not end in a line break. Whether an
    // element holds one, and whether the text written last is a line break.
    std::vector<bool> holds;
    bool lineBreakLast = false;
    auto wroteElement = [&] {
        if (!holds.empty())
            holds.back() = true;
    };
    auto closeTop = [&] {
        // Needs an open element. Name and flag are read before the pops because the block rule at
        // the end uses them. No end tag is written here; that is left to the caller.
        const QString name = open.back();
        const bool held = holds.back();
        --openCount[name];
        open.pop_back();
        written.pop_back();
        holds.pop_back();
        fonts.Close();
        if (name == u"p" || (name == u"div" && held && !lineBreakLast))
            fonts.StartBlock();
    };
    // Text the parser keeps (not only white space it collapses; the
    // characters escapeText leaves out are none).
    auto wroteText = [&](const QString& text) {
        // The text matters only while a line break is the last thing written. It is decoded first
        // so that an entity for a space counts as a space. QChar::isSpace is also true for a
        // no-break space, which the parser keeps, hence the extra test.
        if (lineBreakLast)
            for (const QChar c : HtmlTokenizer::decodeEntities(text))
                if ((!c.isSpace() && c.unicode() != 0) || c == QChar::Nbsp) {
                    lineBreakLast = false;
                    break;
                }
        out += escapeText(text);
    };
    const QStringView view(html);
    HtmlTokenizer tokens(view);
    // The loop tests the position rather than waiting for the End token, because comments and
    // dropped elements are passed over with seek.
    while (tokens.position() < view.size()) {
        const qsizetype at = tokens.position();
        // Comments may hold '>' of their own.
        if (view.mid(at).startsWith(u"<!--")) {
            // The search starts behind the four opening characters, so their dashes cannot count
            // as the end. A comment that is never closed takes the rest of the message with it.
            const qsizetype end = view.indexOf(u"-->", at + 4);
            tokens.seek(end < 0 ? view.size() : end + 3);
            continue;
        }
        const HtmlTokenizer::Token t = tokens.next();
        const QStringView piece = view.mid(t.start, t.length);
        if (t.kind == HtmlTokenizer::Kind::Text || t.kind == HtmlTokenizer::Kind::Stray) {
            // A chat message is short, so its layout stays cheap with long
            // words; it is stored and shown as its sender wrote it, with no
            // break places added.
            wroteText(fonts.Text(piece));
            continue;
        }
        if (t.kind != HtmlTokenizer::Kind::Tag)
            break;
        bool closing = false;
        const QString name = HtmlTokenizer::tagName(piece, &closing);
        if (name.isEmpty()) {
            // Declarations, processing instructions and nameless end tags are dropped.
            if (!piece.startsWith(u"<!") && !piece.startsWith(u"<?") && !piece.startsWith(u"</"))
                wroteText(fonts.Text(piece)); // "< 3 >" and the like is text
            continue;
        }
        if (droppedWithContent().contains(name)) {
            // An opening tag takes everything up to its end tag with it, or the rest of the
            // message if there is none. A lone end tag or a self-closed element loses only itself.
            if (!closing && !piece.endsWith(u"/>"))
                tokens.seek(skipElement(view, name, tokens.position()));
            continue;
        }
        if (!allowedTags().contains(name))
            continue;
        if (name == u"br") {
            // br and img hold no content, so they are written at once and never go on the stacks.
            if (!closing) {
                out += QStringLiteral("<br />");
                wroteElement();
                lineBreakLast = true;
            }
            continue;
        }
        if (name == u"img") {
            if (closing)
                continue;
            const QString src = HtmlTokenizer::attribute(piece, u"src");
            // An empty policy admits no picture. Of the attributes only src is written, so sizes,
            // event handlers and the like do not get through.
            if (!src.isEmpty() && allowImage && allowImage(src)) {
                out += QStringLiteral("<img src=\"%1\" />").arg(src.toHtmlEscaped());
                wroteElement();
                lineBreakLast = false;
            }
            continue;
        }
        if (closing) {
            QString end = name;
            // The count guarantees that the name is on the stack, so the loop below cannot run
            // past its bottom. For "<b><i>x</b>" it closes i, then b, and writes just "</b>". An
            // end tag without an open partner is written under its own name and leaves the stacks
            // alone.
            if (openCount.value(name) > 0) {
                while (open.back() != name)
                    closeTop();
                end = written.back();
                closeTop();
            }
            out += QStringLiteral("</%1>").arg(end);
            continue;
        }
        // A paragraph ends at the next one.
        if (name == u"p" && !open.empty() && open.back() == u"p")
            closeTop();
        QString style;
        if (name == u"p" || name == u"div" || name == u"span")
            style = filterStyle(HtmlTokenizer::attribute(piece, u"style"));
        // What the element sets of the font: bold and italic, and the font
        // declarations of its style.
        QString part = name == u"b" || name == u"i" ? name : QString();
        QStringList kept;
        // Splits the filtered style into font and other declarations. A span with "font-size:12pt;
        // text-decoration:underline" gives the part ";font-size:12pt" and keeps "
        // text-decoration:underline"; a plain b gives the part "b".
        for (const QString& declaration : style.split(u';', Qt::SkipEmptyParts)) {
            if (declaration.trimmed().startsWith(QLatin1String("font-")))
                part += u';' + declaration.trimmed();
            else
                kept << declaration;
        }
        QString tag = name;
        if (name == u"p" || name == u"div")
            fonts.StartBlock();
        // When the font is refused the element stays, without its font: b and i turn into span,
        // and a style keeps only its other declarations. The element still goes on the stacks, so
        // its end tag finds its partner.
        if (!fonts.Open(part)) {
            if (name == u"b" || name == u"i")
                tag = QStringLiteral("span");
            style = kept.isEmpty() ? QString() : kept.join(u';') + u';';
        }
        // Runs before the push, so it marks the parent as holding an element and not the new
        // element itself.
        wroteElement();
        open.push_back(name);
        written.push_back(tag);
        holds.push_back(false);
        ++openCount[name];
        if (style.isEmpty())
            out += QStringLiteral("<%1>").arg(tag);
        else
            out += QStringLiteral("<%1 style=\"%2\">").arg(tag, style);
    }
    return out;
}

// Rebuilds the style from the declarations that pass: "Font-Size: 12pt; position: fixed" becomes "
// font-size:12pt;". An empty result makes clean write the tag without a style attribute.
QString HtmlSanitizer::filterStyle(const QString& style)
{
    if (style.isEmpty() || style.size() > kMaxStyleLength)
        return {};
    QString out;
    for (const QString& declaration : style.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype colon = declaration.indexOf(u':');
        // Skips a declaration without a colon or without a name before it.
        if (colon <= 0)
            continue;
        const QString property = declaration.left(colon).trimmed().toLower();
        const QString value = filterDeclaration(property, declaration.mid(colon + 1).trimmed());
        if (!value.isEmpty())
            out += QStringLiteral(" %1:%2;").arg(property, value);
    }
    // Escaped here because clean puts the result between double quotes as it is.
    return out.toHtmlEscaped();
}

bool HtmlSanitizer::isOpenableLink(const QUrl& link)
{
    // The verdict is on the completed form, so a caller should open what openableForm returns and
    // not the link as it came.
    return WebLink::Check(openableForm(link), true) == WebLink::Verdict::Web;
}

QUrl HtmlSanitizer::openableForm(const QUrl& link)
{
    if (link.scheme().isEmpty()) {
        const QString text = link.toString();
        if (text.startsWith(QStringLiteral("www."), Qt::CaseInsensitive))
            return QUrl(QStringLiteral("http://") + text, QUrl::StrictMode);
    }
    return link;
}
