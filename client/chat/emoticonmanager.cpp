/*
 * Reads the emoticon list from XML and swaps emoticon texts and pictures in message HTML. load
 * fills m_emoticons, and both conversions walk the HTML token by token and search that list from
 * the front, so the order of the file decides between competing entries. textToImages changes only
 * text between tags, while imagesToText changes only img tags.
 */
#include "client/chat/emoticonmanager.h"

#include "client/chat/htmltokenizer.h"
#include "client/shell/richtextrule.h"
#include "platform/programdir.h"

#include <QCoreApplication>
#include <QDomDocument>
#include <QFile>
#include <QGuiApplication>

EmoticonManager& EmoticonManager::instance()
{
    // The initialiser runs once, on the first call. The set is never deleted, so its pixmaps are
    // not destroyed at exit after the application object has gone.
    static EmoticonManager* set = [] {
        auto* m = new EmoticonManager;
        m->load(QString::fromStdString(platform::ProgramDir()) + QStringLiteral("/emoticons/emoticons.xml"));
        return m;
    }();
    return *set;
}

int EmoticonManager::load(const QString& filePath)
{
    // Cleared before the file is opened, so a failed load leaves no icons of an earlier one.
    m_emoticons.clear();
    QFile file(filePath);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    QDomDocument doc;
    const bool parsed = bool(doc.setContent(&file));
    file.close();
    if (!parsed)
        return 0;
    // Pictures are paths relative to the folder of the file.
    const QString folder = filePath.left(filePath.lastIndexOf(u'/'));
    // QPixmap needs a QGuiApplication, QImage does not. Without one the icons still load and both
    // conversions work, but the two pixmaps stay null.
    const bool canPaint = qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
    for (QDomElement icon = doc.documentElement().firstChildElement(); !icon.isNull();
         icon = icon.nextSiblingElement()) {
        if (icon.tagName() != u"icon")
            continue;
        Emoticon e;
        for (QDomElement child = icon.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
            if (child.tagName() == u"text") {
                e.text = child.text();
            } else if (child.tagName() == u"object") {
                // With the file "/app/emoticons/emoticons.xml" and the object "a.png" this gives
                // "/app/emoticons/a.png", the same path that htmlCode writes as src.
                e.path = folder + u'/' + child.text();
                RichTextRule::RegisterPicture(e.path, QImage(e.path));
                if (canPaint) {
                    e.picture = QPixmap(e.path);
                    e.buttonPicture = e.picture;
                }
            }
        }
        // An icon without a text or an object is added and counted too, which is why the
        // conversions test for empty strings.
        m_emoticons.append(e);
    }
    return int(m_emoticons.size());
}

QString EmoticonManager::textToImages(const QString& html) const
{
    QStringList texts;
    QStringList codes;
    for (const Emoticon& e : m_emoticons) {
        // texts and codes run in parallel: index k names the same emoticon in both. The texts are
        // HTML-escaped because they are compared with escaped text.
        texts << e.htmlText();
        codes << e.htmlCode();
    }
    QString out;
    out.reserve(html.size());
    HtmlTokenizer tokens(html);
    for (HtmlTokenizer::Token t = tokens.next(); t.kind != HtmlTokenizer::Kind::End; t = tokens.next()) {
        const QStringView piece = QStringView(html).mid(t.start, t.length);
        if (t.kind == HtmlTokenizer::Kind::Tag) {
            out += piece;
            continue;
        }
        if (t.kind == HtmlTokenizer::Kind::Stray)
            continue;
        for (qsizetype i = 0; i < piece.size();) {
            bool replaced = false;
            // The first match wins, not the longest. If ":)" stands before ":))" in the file, the
            // input ":))" becomes the picture followed by ")".
            for (qsizetype k = 0; k < texts.size(); ++k) {
                const QString& text = texts.at(k);
                // An empty text would match everywhere.
                if (!text.isEmpty() && piece.mid(i).startsWith(text, Qt::CaseInsensitive)) {
                    out += codes.at(k);
                    i += text.size();
                    replaced = true;
                    break;
                }
            }
            if (replaced)
                continue;
            // Entities are one character: never split one.
            const qsizetype entity = HtmlTokenizer::entityLengthAt(piece, i);
            // With the emoticon ";)" the input "&amp;)" stays as it is: the entity is copied as
            // one step of 5 characters, so the search never starts at its semicolon.
            const qsizetype step = entity > 0 ? entity : 1;
            out += piece.mid(i, step);
            i += step;
        }
    }
    return out;
}

QString EmoticonManager::imagesToText(const QString& html) const
{
    QString out;
    out.reserve(html.size());
    HtmlTokenizer tokens(html);
    for (HtmlTokenizer::Token t = tokens.next(); t.kind != HtmlTokenizer::Kind::End; t = tokens.next()) {
        const QStringView piece = QStringView(html).mid(t.start, t.length);
        if (t.kind == HtmlTokenizer::Kind::Tag && HtmlTokenizer::tagName(piece) == u"img") {
            const QString src = HtmlTokenizer::attribute(piece, u"src");
            const Emoticon* match = nullptr;
            for (const Emoticon& e : m_emoticons) {
                // Without the first test an empty src would match an icon that has no object.
                if (!e.path.isEmpty() && src.compare(e.path, Qt::CaseInsensitive) == 0) {
                    match = &e;
                    break;
                }
            }
            if (match) {
                out += match->htmlText();
                continue;
            }
        }
        // Other tags, pictures that are not in the set, text and stray brackets are copied
        // unchanged.
        out += piece;
    }
    return out;
}
