/*
 * Converts between three-character face codes and img tags of the face pictures, and wraps message
 * text in a full HTML document with its font. Both conversions build the tag from facePrefix and
 * faceSuffix, so a picture is recognised only in exactly the form written here. They share
 * m_faceCodes, which initFaceCodes must fill first. Keys run from 0 to 39, file numbers from 1 to
 * 40.
 */
#include "client/chat/htmlparser.h"

#include "client/chat/chatfont.h"
#include "client/chat/htmltokenizer.h"
#include "platform/programdir.h"

namespace {
constexpr int kFaceCount = 40;
// Keeps the number short enough for toInt not to overflow.
constexpr int kMaxDigits = 3;
}

HtmlParser::HtmlParser(const QString& programDir)
    : m_programDir(programDir.isEmpty() ? QString::fromStdString(platform::ProgramDir()) : programDir)
{
}

QString HtmlParser::faceCode(int k)
{
    // The first character tells odd tens from even ones and the second tells the halves apart, so
    // no two codes are equal: 7 gives "`@7", 13 "~@3", 25 "`^5" and 39 "~^9".
    const QChar first = ((k / 10) % 2 == 0) ? QChar(u'`') : QChar(u'~');
    const QChar second = k < 20 ? QChar(u'@') : QChar(u'^');
    return QString(first) + second + QChar(u'0' + k % 10);
}

void HtmlParser::initFaceCodes()
{
    for (int k = 0; k < kFaceCount; ++k)
        m_faceCodes.insert(k, faceCode(k));
}

QString HtmlParser::facePrefix() const
{
    return QStringLiteral("<img src=\"%1/faces/face_").arg(m_programDir);
}

QString HtmlParser::faceSuffix()
{
    return QStringLiteral(".png\" />");
}

void HtmlParser::toHtml(const QFont& font, const QString& colour, QString& text)
{
    const QString style = font.italic() ? QStringLiteral("italic") : QStringLiteral("normal");
    const int weight = ChatFont::displayWeight(ChatFont::wireWeightFromQt(font.weight()));
    // All values go into one arg call, which replaces the markers in a single pass. With chained
    // calls a "%1" inside the message text could be taken for a marker. The text is inserted as it
    // stands, so it must already be HTML.
    text = QStringLiteral(
               "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0//EN\" \"http://www.w3.org/TR/REC-html40/strict.dtd\">"
               "<html><head><meta name=\"qrichtext\" content=\"1\" /><style type=\"text/css\">p, li { white-space: "
               "pre-wrap; }</style></head><body style=\" font-family:'%1'; font-size:%2pt; font-weight:%3; color:%4; "
               "font-style:%5;\"><p style=\" margin-top:0px; margin-bottom:0px; margin-left:0px; margin-right:0px; "
               "-qt-block-indent:0; text-indent:0px;\">%6</p></body></html>")
               .arg(ChatFont::safeFamily(font.family()), QString::number(ChatFont::safePointSize(font.pointSize())),
                    QString::number(weight), ChatFont::safeColourName(colour), style, text);
}

void HtmlParser::imagesToFaceCodes(QString& html)
{
    const QString prefix = facePrefix();
    const QString suffix = faceSuffix();
    QString out;
    qsizetype pos = 0;
    // Moves forward only, so it ends whatever the input holds.
    while (pos < html.size()) {
        const qsizetype at = html.indexOf(prefix, pos);
        if (at < 0)
            break;
        const qsizetype numberAt = at + prefix.size();
        const qsizetype end = html.indexOf(suffix, numberAt);
        // No suffix from here on means no further picture, so the rest is copied unchanged.
        if (end < 0)
            break;
        const QStringView digits = QStringView(html).mid(numberAt, end - numberAt);
        bool ok = digits.size() <= kMaxDigits && !digits.isEmpty();
        for (QChar c : digits)
            ok = ok && c.isDigit();
        if (!ok) {
            // Not a face picture: keep the text and look further on.
            out += QStringView(html).mid(pos, numberAt - pos);
            // Continues just behind the prefix, so a real picture further on is still found.
            pos = numberAt;
            continue;
        }
        out += QStringView(html).mid(pos, at - pos);
        // File number 8 gives key 7 and so "`@7". A number without an entry, such as 0 or 41,
        // gives an empty string and the picture drops out.
        out += m_faceCodes.value(digits.toInt() - 1);
        pos = end + suffix.size();
    }
    out += QStringView(html).mid(pos);
    html = out;
}

void HtmlParser::faceCodesToImages(QString& text)
{
    if (m_faceCodes.isEmpty())
        return;
    QString out;
    HtmlTokenizer tokens(text);
    for (HtmlTokenizer::Token t = tokens.next(); t.kind != HtmlTokenizer::Kind::End; t = tokens.next()) {
        const QStringView piece = QStringView(text).mid(t.start, t.length);
        // A code inside a tag, for instance in an attribute, must stay as it is.
        if (t.kind != HtmlTokenizer::Kind::Text) {
            out += piece;
            continue;
        }
        for (qsizetype i = 0; i < piece.size();) {
            int hit = -1;
            if (i + 3 <= piece.size()) {
                // A QHash has no fixed order, which does not matter here because the codes differ
                // and at most one can match.
                for (auto it = m_faceCodes.cbegin(); it != m_faceCodes.cend(); ++it) {
                    if (piece.mid(i, 3) == it.value()) {
                        hit = it.key();
                        break;
                    }
                }
            }
            if (hit < 0) {
                out += piece.at(i++);
                continue;
            }
            // The file number is the key plus one: "`@0" becomes face_1.png.
            out += facePrefix() + QString::number(hit + 1) + faceSuffix();
            i += 3;
        }
    }
    text = out;
}
