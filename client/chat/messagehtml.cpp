#include "client/chat/messagehtml.h"

#include "client/chat/emoticonmanager.h"
#include "client/chat/htmltokenizer.h"
#include "client/shell/richtextrule.h"

#include <QRegularExpression>
#include <QTextDocument>

#include <functional>

namespace {

// Rewrites tags in one pass: `replace` returns true when the tag is to be
// replaced by `with`. Text, stray characters and other tags stay.
QString rewriteTags(const QString& html, const std::function<bool(QStringView tag, QString& with)>& replace)
{
    QString out;
    out.reserve(html.size());
    HtmlTokenizer tokens(html);
    for (HtmlTokenizer::Token t = tokens.next(); t.kind != HtmlTokenizer::Kind::End; t = tokens.next()) {
        const QStringView piece = QStringView(html).mid(t.start, t.length);
        QString with;
        if (t.kind == HtmlTokenizer::Kind::Tag && replace(piece, with))
            out += with;
        else
            out += piece;
    }
    return out;
}

struct TagPattern
{
    QString open;  // "<name": the tag begins with it, any attributes follow
    QString close; // "</name>": exactly this
};

const QList<TagPattern>& formattingTags()
{
    static const QList<TagPattern> patterns = [] {
        const char* names[] = {"table", "caption", "tr", "td", "th", "dir", "li", "menu", "ol", "ul", "dl",
                               "form", "input", "select", "option", "textarea", "a", "frameset", "frame",
                               "span", "script", "h", "font", "small", "big", "b ", "i ", "tt", "u",
                               "strike", "sub", "sup", "blink", "hr", "center", "pre"};
        QList<TagPattern> list;
        for (const char* n : names) {
            const QString name = QString::fromLatin1(n);
            const QString bare = name.trimmed();
            list.append({QStringLiteral("<") + name, QStringLiteral("</") + bare + u'>'});
            list.append({QStringLiteral("<") + name.toUpper(), QStringLiteral("</") + bare.toUpper() + u'>'});
        }
        return list;
    }();
    return patterns;
}

bool isFormattingTag(QStringView tag)
{
    if (tag.startsWith(u"<!"))
        return true;
    for (const TagPattern& p : formattingTags()) {
        if (tag.startsWith(p.open) || tag == p.close)
            return true;
    }
    return false;
}

// What lies between the last body tag and "</body> </html>", without the
// blanks after the body tag; the text after "</html>" stays.
QString bodyOf(const QString& html)
{
    static const QRegularExpression tail(QStringLiteral("</body>\\s*</html>"));
    // The last "</body></html>" closes the document.
    qsizetype closeAt = -1;
    qsizetype closeEnd = -1;
    for (qsizetype from = html.lastIndexOf(QStringLiteral("</body>")); from >= 0;
         from = from > 0 ? html.lastIndexOf(QStringLiteral("</body>"), from - 1) : -1) {
        const auto m = tail.match(html, from, QRegularExpression::NormalMatch,
                                  QRegularExpression::AnchorAtOffsetMatchOption);
        if (m.hasMatch()) {
            closeAt = from;
            closeEnd = m.capturedEnd();
            break;
        }
    }
    if (closeAt < 0)
        return html;
    // The last complete body tag before it.
    for (qsizetype open = html.lastIndexOf(QStringLiteral("<body"), closeAt); open >= 0;
         open = open > 0 ? html.lastIndexOf(QStringLiteral("<body"), open - 1) : -1) {
        const qsizetype gt = html.indexOf(u'>', open);
        if (gt < 0 || gt >= closeAt)
            continue;
        qsizetype start = gt + 1;
        while (start < closeAt && html.at(start).isSpace())
            ++start;
        return html.mid(start, closeAt - start) + html.mid(closeEnd);
    }
    return html;
}

} // namespace

void replaceKeyword(QString& html, const QString& keyword, const QString& value)
{
    html.replace(u'%' + keyword + u'%', value);
}

QString toDisplayText(const QString& html)
{
    if (!RichTextRule::Admit(html, "chat text"))
        return RichTextRule::WithoutMarkup(html);
    RuleDocument doc;
    doc.setHtml(html);
    const QString plain = doc.toPlainText();

    // Addresses as the reader sees them.
    static const QRegularExpression start(QStringLiteral("(http://|https://|ftp://|^www.)"),
                                          QRegularExpression::CaseInsensitiveOption);
    QStringList addresses;
    qsizetype from = 0;
    while (from < plain.size()) {
        const auto m = start.match(plain, from);
        if (!m.hasMatch())
            break;
        qsizetype end = m.capturedStart();
        while (end < plain.size()) {
            const QChar c = plain.at(end);
            if (c == u' ' || c == u'\r' || c == u'\n' || c == u'\t' || c == QChar(0xFFFC) || c == QChar(0x2029)
                || c == QChar(0x2028) || c == QChar(0x00A0))
                break;
            ++end;
        }
        const QString address = plain.mid(m.capturedStart(), end - m.capturedStart());
        if (!addresses.contains(address))
            addresses.append(address);
        from = std::max(end, m.capturedEnd());
    }
    if (addresses.isEmpty())
        return html;
    // Longer addresses first, so that one address inside another stays whole.
    std::stable_sort(addresses.begin(), addresses.end(),
                     [](const QString& a, const QString& b) { return a.size() > b.size(); });
    QStringList escaped;
    for (const QString& a : addresses)
        escaped.append(a.toHtmlEscaped());

    QString out;
    out.reserve(html.size() + 64);
    HtmlTokenizer tokens(html);
    int openAnchors = 0;
    for (HtmlTokenizer::Token t = tokens.next(); t.kind != HtmlTokenizer::Kind::End; t = tokens.next()) {
        const QStringView piece = QStringView(html).mid(t.start, t.length);
        if (t.kind != HtmlTokenizer::Kind::Text || openAnchors > 0) {
            if (t.kind == HtmlTokenizer::Kind::Tag) {
                bool closing = false;
                if (HtmlTokenizer::tagName(piece, &closing) == u"a")
                    openAnchors = std::max(0, openAnchors + (closing ? -1 : 1));
            }
            out += piece;
            continue;
        }
        for (qsizetype i = 0; i < piece.size();) {
            qsizetype hit = -1;
            for (qsizetype k = 0; k < escaped.size(); ++k) {
                if (piece.mid(i).startsWith(escaped.at(k))) {
                    hit = k;
                    break;
                }
            }
            if (hit < 0) {
                out += piece.at(i++);
                continue;
            }
            const QString& text = escaped.at(hit);
            // Escaped text is a safe attribute value too (quotes are escaped).
            out += QStringLiteral("<a href=\"%1\">%1</a>").arg(text);
            i += text.size();
        }
    }
    return out;
}

QString normalizeFontNames(const QString& text)
{
    QString out = text;
    out.replace(QStringLiteral("楷体_GB2312"), QStringLiteral("STKaiti"));
    out.replace(QStringLiteral("仿宋_GB2312"), QStringLiteral("STFangsong"));
    return out;
}

QString cleanHtml(const QString& html)
{
    const QString body = bodyOf(html);
    const QString unformatted = rewriteTags(body, [](QStringView tag, QString& with) {
        with.clear();
        return isFormattingTag(tag);
    });
    return rewriteTags(unformatted, [](QStringView tag, QString& with) {
        if (tag.startsWith(u"<p") || tag.startsWith(u"<P")) {
            with = QStringLiteral("<div>");
            return true;
        }
        if (tag == u"</p>" || tag == u"</P>") {
            with = QStringLiteral("</div>");
            return true;
        }
        return false;
    });
}

QString toRecordText(const QString& html, const QString& imageWord)
{
    // The text comes cleaned (HtmlSanitizer): every tag left is markup, and
    // the words are what the reader sees, whatever formats carry them.
    const QString trimmed = html.trimmed();
    QString text = rewriteTags(trimmed, [&imageWord](QStringView tag, QString& with) {
        if (HtmlTokenizer::tagName(tag) == u"img")
            with = QStringLiteral("(%1)").arg(imageWord.toHtmlEscaped());
        else
            with.clear();
        return true;
    });
    text.remove(u'\n');
    text.remove(u'\t');
    text.remove(u'\r');
    // What is left is text and character references: read as the view
    // reads them (named ones, windows-1252 numbers, blanks run together), a
    // stray angle bracket as itself.
    text.replace(u'<', QStringLiteral("&lt;"));
    text.replace(u'>', QStringLiteral("&gt;"));
    QTextDocument doc;
    doc.setUndoRedoEnabled(false);
    doc.setHtml(text);
    const QString read = doc.toRawText();
    // One line of whole characters: what stands for no text (a zero, half
    // a character, a noncharacter, which stored as UTF-16 at the start would
    // read as a byte order mark) becomes U+FFFD, line and paragraph breaks
    // a blank, other control characters nothing.
    QString out;
    out.reserve(read.size());
    for (qsizetype i = 0; i < read.size(); ++i) {
        const QChar c = read.at(i);
        if (c.isHighSurrogate() && i + 1 < read.size() && read.at(i + 1).isLowSurrogate()) {
            out += c;
            out += read.at(++i);
        } else if (c.isSurrogate() || c.unicode() == 0 || c.unicode() == 0xFFFE || c.unicode() == 0xFFFF) {
            out += QChar::ReplacementCharacter;
        } else if (c == QChar::LineSeparator || c == QChar::ParagraphSeparator) {
            out += u' ';
        } else if (c.category() != QChar::Other_Control) {
            out += c;
        }
    }
    return out.trimmed();
}

QString toFaceImages(const QString& text)
{
    return EmoticonManager::instance().textToImages(text);
}

QString toFaceCodes(const QString& html)
{
    return EmoticonManager::instance().imagesToText(html);
}
