// Splits HTML into tags ("<" one or more characters ">") and the text
// between them in one linear pass. Stray "<" or ">" characters are reported
// on their own so that callers decide whether to drop or escape them.
#pragma once

#include <QString>
#include <QStringView>

class HtmlTokenizer
{
public:
    enum class Kind { Text, Tag, Stray, End };

    struct Token
    {
        Kind kind = Kind::End;
        qsizetype start = 0;
        qsizetype length = 0;
    };

    explicit HtmlTokenizer(QStringView html);

    Token next();
    qsizetype position() const { return m_pos; }
    // Moves forward to `pos` (never back), keeping the scan linear.
    void seek(qsizetype pos);

    // The lower-case name of a tag token ("img" for "<img ...>", "p" for
    // "</p>"); empty for comments, declarations and nameless tags.
    static QString tagName(QStringView tag, bool* closing = nullptr);
    // The decoded value of an attribute of a tag token; a null string when
    // the tag has no such attribute.
    static QString attribute(QStringView tag, QStringView name);
    // Length of a character entity ("&amp;", "&#39;", "&#x1F600;") at pos,
    // or 0 when none starts there.
    static qsizetype entityLengthAt(QStringView text, qsizetype pos);
    // Decodes the named entities Qt writes and every numeric one.
    static QString decodeEntities(QStringView text);

private:
    QStringView m_html;
    qsizetype m_pos = 0;
    qsizetype m_nextClose = -2; // cached index of the next '>' (-1: none left)
};
