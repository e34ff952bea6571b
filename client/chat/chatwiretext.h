// The text of a chat message on the wire: "family&size&weight&italic&colour&body"
// (weight on the old 50/75 scale, italic 1 or 0, body HTML with emoticon
// texts). Parsing validates every field a peer controls.
#pragma once

#include <QFont>
#include <QString>

class ChatWireText
{
public:
    // A received wire text. The body is kept raw (at most 899 characters,
    // up to its first zero character); use displayHtml() to show it and
    // safeBody() to store it.
    static ChatWireText parse(const QString& wire);

    // Our own message: font and colour from the input box, the cleaned
    // editor HTML with emoticon pictures. Emoticons become texts and the
    // old font names are normalised.
    static QString compose(const QFont& font, const QString& colour, const QString& editorHtml);

    QString family;       // validated, "Arial" when unusable
    int pointSize = 9;    // 1..72, 9 when missing or zero
    int wireWeight = 50;  // as received
    bool italic = false;
    QString colour;       // "#rrggbb", "#000000" when unusable
    QString body;         // raw

    QFont font() const;
    // The body cleaned of everything our editor does not produce, every
    // letter kept: what the records keep (displayHtml() shows it within the
    // bounds of what its layout costs).
    QString safeBody() const;
    // The paragraph the message display shows, emoticons as pictures and
    // addresses as links.
    QString displayHtml() const;
};
