/*
 * Walks HTML by index and hands out tokens that hold just a kind, a start and a length into the
 * caller's string, so that string must outlive the tokenizer. next() and seek() move one shared
 * read position forward, and next() remembers where the following '>' lies. The static helpers
 * keep no state: a caller cuts a tag out by its token's bounds and passes it to tagName() or
 * attribute(), which decodes values through entityLengthAt() and decodeEntities().
 */
#include "client/chat/htmltokenizer.h"

#include <algorithm>

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'-' || c == u'_' || c == u':';
}

} // namespace

HtmlTokenizer::HtmlTokenizer(QStringView html)
    : m_html(html)
{
}

void HtmlTokenizer::seek(qsizetype pos)
{
    // Going back would break the cached '>': a stored -1 says that none lies ahead, which holds
    // only while the position grows. A target past the end is clamped, and next() then reports
    // End.
    if (pos > m_pos)
        m_pos = std::min(pos, m_html.size());
}

HtmlTokenizer::Token HtmlTokenizer::next()
{
    const qsizetype n = m_html.size();
    if (m_pos >= n)
        return {};
    const QChar c = m_html.at(m_pos);
    if (c == u'<') {
        // Searches again only once the cached '>' is behind, so a run of many '<' before one '>'
        // costs a single search. The initial -2 forces the first search.
        if (m_nextClose != -1 && m_nextClose <= m_pos) {
            m_nextClose = m_html.indexOf(u'>', m_pos + 1);
        }
        // Something must stand between the brackets: "<>" at 0 has its '>' at 1, not above 0 + 1,
        // and yields two strays, while "<b>" is a tag of length 3.
        if (m_nextClose > m_pos + 1) {
            Token t{Kind::Tag, m_pos, m_nextClose - m_pos + 1};
            m_pos = m_nextClose + 1;
            return t;
        }
        return {Kind::Stray, m_pos++, 1};
    }
    if (c == u'>')
        return {Kind::Stray, m_pos++, 1};
    const qsizetype start = m_pos;
    while (m_pos < n && m_html.at(m_pos) != u'<' && m_html.at(m_pos) != u'>')
        ++m_pos;
    return {Kind::Text, start, m_pos - start};
}

QString HtmlTokenizer::tagName(QStringView tag, bool* closing)
{
    qsizetype i = 1;
    bool isClose = false;
    if (i < tag.size() && tag.at(i) == u'/') {
        isClose = true;
        ++i;
    }
    if (closing)
        *closing = isClose;
    // Comments, declarations and "< b" end here with an empty name; `*closing` is set by then.
    if (i >= tag.size() || !tag.at(i).isLetter())
        return {};
    const qsizetype start = i;
    while (i < tag.size() && isNameChar(tag.at(i)))
        ++i;
    return tag.mid(start, i - start).toString().toLower();
}

QString HtmlTokenizer::attribute(QStringView tag, QStringView name)
{
    bool closing = false;
    const QString tn = tagName(tag, &closing);
    if (tn.isEmpty() || closing)
        return {};
    qsizetype i = 1 + tn.size();
    const qsizetype end = tag.size() - 1; // the closing '>'
    while (i < end) {
        while (i < end && (tag.at(i).isSpace() || tag.at(i) == u'/'))
            ++i;
        const qsizetype nameStart = i;
        while (i < end && !tag.at(i).isSpace() && tag.at(i) != u'=' && tag.at(i) != u'/')
            ++i;
        const QStringView attrName = tag.mid(nameStart, i - nameStart);
        while (i < end && tag.at(i).isSpace())
            ++i;
        QString value;
        bool hasValue = false;
        if (i < end && tag.at(i) == u'=') {
            ++i;
            while (i < end && tag.at(i).isSpace())
                ++i;
            hasValue = true;
            if (i < end && (tag.at(i) == u'"' || tag.at(i) == u'\'')) {
                const QChar quote = tag.at(i++);
                const qsizetype vStart = i;
                while (i < end && tag.at(i) != quote)
                    ++i;
                value = decodeEntities(tag.mid(vStart, i - vStart));
                if (i < end)
                    ++i;
            } else {
                const qsizetype vStart = i;
                // An unquoted value ends at a blank, not at a slash, so src=a/b stays whole.
                while (i < end && !tag.at(i).isSpace())
                    ++i;
                value = decodeEntities(tag.mid(vStart, i - vStart));
            }
        }
        if (attrName.isEmpty()) {
            if (i == nameStart)
                ++i; // never stall on an odd character
            continue;
        }
        // The first attribute of that name wins. Without a value, or with an empty one, it gives
        // an empty string that is not null, as null means absent.
        if (attrName.compare(name, Qt::CaseInsensitive) == 0)
            return hasValue ? (value.isNull() ? QStringLiteral("") : value) : QStringLiteral("");
    }
    return {};
}

qsizetype HtmlTokenizer::entityLengthAt(QStringView text, qsizetype pos)
{
    const qsizetype n = text.size();
    if (pos >= n || text.at(pos) != u'&')
        return 0;
    qsizetype i = pos + 1;
    if (i < n && text.at(i) == u'#') {
        ++i;
        bool hex = false;
        if (i < n && (text.at(i) == u'x' || text.at(i) == u'X')) {
            hex = true;
            ++i;
        }
        const qsizetype digitsStart = i;
        // Eight digits fit 32 bits in either base; with a ninth the ';' test below fails. "&#39;"
        // stops at index 4 and gives length 5.
        while (i < n && i - digitsStart < 8
               && (hex ? (text.at(i).isDigit() || QStringLiteral("abcdefABCDEF").contains(text.at(i)))
                       : text.at(i).isDigit()))
            ++i;
        if (i == digitsStart || i >= n || text.at(i) != u';')
            return 0;
        return i - pos + 1;
    }
    const qsizetype nameStart = i;
    while (i < n && i - nameStart < 32 && text.at(i).isLetterOrNumber() && text.at(i).unicode() < 128)
        ++i;
    if (i == nameStart || i >= n || text.at(i) != u';' || !text.at(nameStart).isLetter())
        return 0;
    return i - pos + 1;
}

QString HtmlTokenizer::decodeEntities(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype len = entityLengthAt(text, i);
        if (len == 0) {
            out += text.at(i++);
            continue;
        }
        const QStringView body = text.mid(i + 1, len - 2);
        QString decoded;
        if (body.startsWith(u'#')) {
            bool ok = false;
            const uint code = (body.size() > 1 && (body.at(1) == u'x' || body.at(1) == u'X'))
                                  ? body.mid(2).toUInt(&ok, 16)
                                  : body.mid(1).toUInt(&ok, 10);
            // Zero, surrogate halves and numbers past the last code point leave `decoded` null.
            if (ok && code > 0 && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF)) {
                const char32_t cp = char32_t(code);
                decoded = QString::fromUcs4(&cp, 1);
            }
        } else if (body == u"amp") {
            decoded = QStringLiteral("&");
        } else if (body == u"lt") {
            decoded = QStringLiteral("<");
        } else if (body == u"gt") {
            decoded = QStringLiteral(">");
        } else if (body == u"quot") {
            decoded = QStringLiteral("\"");
        } else if (body == u"apos") {
            decoded = QStringLiteral("'");
        } else if (body == u"nbsp") {
            decoded = QChar(0x00A0);
        }
        // Null marks an unknown name or a refused number, which is copied as written. Output is
        // not read again: "&amp;lt;" becomes "&lt;", not "<".
        if (decoded.isNull()) {
            out += text.mid(i, len);
        } else {
            out += decoded;
        }
        i += len;
    }
    return out;
}
