#include "client/chat/chatwiretext.h"

#include "client/chat/chatfont.h"
#include "client/chat/htmlsanitizer.h"
#include "client/chat/messagehtml.h"
#include "platform/wintext.h"

namespace {
constexpr qsizetype kMaxBody = 899;
constexpr int kFields = 5;
}

ChatWireText ChatWireText::parse(const QString& wire)
{
    ChatWireText t;
    // The body is whatever follows the fifth '&', so it may hold '&' itself.
    QStringList head;
    qsizetype pos = 0;
    for (int i = 0; i < kFields; ++i) {
        const qsizetype amp = wire.indexOf(u'&', pos);
        if (amp < 0) {
            head.append(wire.mid(pos));
            pos = wire.size();
            break;
        }
        head.append(wire.mid(pos, amp - pos));
        pos = amp + 1;
    }
    while (head.size() < kFields)
        head.append(QString());
    t.family = ChatFont::safeFamily(head.at(0));
    QString size = head.at(1);
    size.remove(QStringLiteral("pt"));
    t.pointSize = ChatFont::safePointSize(size.trimmed().toInt());
    bool ok = false;
    const int weight = head.at(2).trimmed().toInt(&ok);
    t.wireWeight = ok ? weight : 50;
    t.italic = head.at(3).trimmed().toInt() != 0;
    t.colour = ChatFont::safeColourName(head.at(4));
    QString body = platform::LeftWhole(wire.mid(pos), kMaxBody);
    const qsizetype nul = body.indexOf(QChar(0));
    if (nul >= 0)
        body.truncate(nul);
    t.body = body;
    return t;
}

QString ChatWireText::compose(const QFont& font, const QString& colour, const QString& editorHtml)
{
    const QString wire = QStringLiteral("%1&%2&%3&%4&%5&%6")
                             .arg(font.family(), QString::number(font.pointSize()),
                                  QString::number(ChatFont::wireWeightFromQt(font.weight())),
                                  font.italic() ? QStringLiteral("1") : QStringLiteral("0"), colour,
                                  toFaceCodes(editorHtml));
    return normalizeFontNames(wire);
}

QFont ChatWireText::font() const
{
    QFont f(family, pointSize);
    f.setWeight(QFont::Weight(ChatFont::qtWeightFromWire(wireWeight)));
    f.setItalic(italic);
    return f;
}

QString ChatWireText::safeBody() const
{
    return HtmlSanitizer::sanitizeKeepingLetters(body);
}

QString ChatWireText::displayHtml() const
{
    // The font the message names counts in the sanitiser's bounds of the
    // fallback lookups fonts cost, as the first its text sets: past them
    // (letters of too many scripts the default font lacks, letters no
    // installed font has, letters of a script dear to look up) the message
    // is shown in the default font, whose lookups every message shares.
    bool fontKept = true;
    const QString body = toDisplayText(toFaceImages(HtmlSanitizer::sanitizeInFont(this->body, font().key(), &fontKept)));
    if (!fontKept)
        return ChatFont::displayParagraphInDefaultFont(colour, body);
    return ChatFont::displayParagraph(family, pointSize, wireWeight, italic, colour, body);
}
