#include "client/shell/richtextrule.h"

#include <QDebug>
#include <QFile>
#include <QHash>
#include <QSet>

#include <vector>

namespace {

QHash<QString, QImage>& Registry()
{
    static QHash<QString, QImage> pictures;
    return pictures;
}

// The key a picture name is registered and looked up under: a local path
// for plain paths and file: URLs, the whole address otherwise.
QString PictureKey(const QUrl& name)
{
    if (name.isLocalFile())
        return name.toLocalFile();
    if (name.scheme().isEmpty())
        return name.path();
    return name.toString();
}

// Accepts both spellings of a Qt resource, "qrc:/a.png" and ":/a.png".
bool IsCompiledIn(const QUrl& name)
{
    return name.scheme() == QLatin1String("qrc")
           || (name.scheme().isEmpty() && name.path().startsWith(QLatin1Char(':')));
}

// Elements that never hold content.
bool IsVoid(const QString& name)
{
    static const QSet<QString> names{
        QStringLiteral("br"),    QStringLiteral("img"),   QStringLiteral("hr"),   QStringLiteral("meta"),
        QStringLiteral("link"),  QStringLiteral("input"), QStringLiteral("col"),  QStringLiteral("area"),
        QStringLiteral("base"),  QStringLiteral("param"), QStringLiteral("wbr"),  QStringLiteral("source"),
        QStringLiteral("embed"), QStringLiteral("basefont")};
    return names.contains(name);
}

// The open elements a new `name` closes when they are innermost (the parser
// closes them itself: a row ends its cell, a paragraph the paragraph before).
QStringList ClosedBy(const QString& name)
{
    if (name == u"td" || name == u"th")
        return {QStringLiteral("td"), QStringLiteral("th")};
    if (name == u"tr")
        return {QStringLiteral("td"), QStringLiteral("th"), QStringLiteral("tr")};
    if (name == u"thead" || name == u"tbody" || name == u"tfoot")
        return {QStringLiteral("td"), QStringLiteral("th"), QStringLiteral("tr"), QStringLiteral("thead"),
                QStringLiteral("tbody"), QStringLiteral("tfoot")};
    if (name == u"p" || name == u"li")
        return {name};
    if (name == u"dt" || name == u"dd")
        return {QStringLiteral("dt"), QStringLiteral("dd")};
    return {};
}

// Reads one word of a tag the way the layout's parser does: a quoted word
// when it starts with a quote, else up to a space, '>', "/>", '<' or '='.
// Sets `ambiguous` when a quoted word holds '<' or '>' or never ends, since
// the tag's end would then depend on the reading.
qsizetype SkipWord(QStringView t, qsizetype pos, bool* ambiguous)
{
    if (pos < t.size() && (t[pos] == u'"' || t[pos] == u'\'')) {
        const QChar quote = t[pos];
        const qsizetype end = t.indexOf(quote, pos + 1);
        if (end < 0) {
            *ambiguous = true;
            return t.size();
        }
        const QStringView inside = t.mid(pos + 1, end - pos - 1);
        if (inside.contains(u'<') || inside.contains(u'>'))
            *ambiguous = true;
        return end + 1;
    }
    // A word that starts on a delimiter is empty and leaves pos where it was; the attribute loop
    // in Excess stops on that.
    while (pos < t.size()) {
        const QChar c = t[pos];
        if (c == u'>' || c == u'<' || c == u'=' || c.isSpace() || (c == u'/' && pos + 1 < t.size() && t[pos + 1] == u'>'))
            break;
        ++pos;
    }
    return pos;
}

qsizetype SkipSpace(QStringView t, qsizetype pos)
{
    while (pos < t.size() && t[pos].isSpace())
        ++pos;
    return pos;
}

} // namespace

// Walks the text once, from '<' to '<', without building a tree. The stack holds the lower-case
// names of open elements, and tables counts the "table" entries on it, so both must change
// together. Elements and cells only grow. Running out of text means it is within bounds, even with
// elements still open.
QString RichTextRule::Excess(QStringView t)
{
    std::vector<QString> open;
    int tables = 0;
    int elements = 0;
    int cells = 0;
    qsizetype pos = 0;
    while (true) {
        pos = t.indexOf(u'<', pos);
        if (pos < 0)
            return {};
        pos = SkipSpace(t, pos + 1);
        if (pos >= t.size())
            return {};
        if (t[pos] == u'!') {
            if (t.mid(pos).startsWith(u"!--")) {
                // The search starts behind the opening "!--", so its own dashes cannot end the
                // comment. An unclosed comment swallows the rest of the text.
                const qsizetype end = t.indexOf(u"-->", pos + 3);
                pos = end < 0 ? t.size() : end + 3;
            } else {
                const qsizetype end = t.indexOf(u'>', pos);
                pos = end < 0 ? t.size() : end + 1;
            }
            continue;
        }
        // The name is read as the parser reads it: right after the "/" of a
        // closing tag, quoted or up to a space, '>', "/>", '<' or '='.
        const bool closing = t[pos] == u'/';
        if (closing)
            ++pos;
        bool ambiguous = false;
        const qsizetype nameEnd = SkipWord(t, pos, &ambiguous);
        QString name = t.mid(pos, nameEnd - pos).toString().toLower();
        if (name.size() >= 2 && (name.front() == u'"' || name.front() == u'\''))
            name = name.mid(1, name.size() - 2);
        name = name.trimmed();
        pos = nameEnd;
        // The attributes, then whatever is left up to the tag's end.
        while (pos < t.size() && !closing) {
            pos = SkipSpace(t, pos);
            if (pos >= t.size() || t[pos] == u'>' || t[pos] == u'<')
                break;
            if (t[pos] == u'/' && pos + 1 < t.size() && t[pos + 1] == u'>')
                break;
            const qsizetype keyEnd = SkipWord(t, pos, &ambiguous);
            if (keyEnd == pos)
                break;
            pos = SkipSpace(t, keyEnd);
            if (pos < t.size() && t[pos] == u'=')
                pos = SkipWord(t, SkipSpace(t, pos + 1), &ambiguous);
        }
        const qsizetype end = t.indexOf(u'>', pos);
        const qsizetype next = t.indexOf(u'<', pos);
        // Another '<' before this tag's '>' also makes its end uncertain: "<a <b>" is refused. A
        // last tag with neither character after it just ends the scan.
        if (ambiguous || (next >= 0 && (end < 0 || next < end)))
            return QStringLiteral("markup whose tags cannot be told apart");
        // pos stops in front of "/>", so the slash is still in this stretch: "<div/>" counts as an
        // element but is never pushed.
        const bool selfClosed = end > 0 && t.mid(pos, end - pos).contains(u'/');
        pos = end < 0 ? t.size() : end + 1;

        // A nameless tag holds nothing the parser nests, and closes nothing.
        if (name.isEmpty()) {
            if (!closing && ++elements > kMaxElements)
                return QStringLiteral("more than %1 elements").arg(kMaxElements);
            continue;
        }
        if (closing) {
            // A closing tag drops its nearest open namesake and everything opened inside it: with
            // table, tr, td, b open, "</tr>" leaves only table. One without a namesake changes
            // nothing.
            for (auto it = open.rbegin(); it != open.rend(); ++it) {
                if (*it != name)
                    continue;
                // base() points one past the element the reverse iterator stands on, hence the
                // step back.
                const auto from = std::prev(it.base());
                for (auto gone = from; gone != open.end(); ++gone)
                    tables -= *gone == u"table" ? 1 : 0;
                open.erase(from, open.end());
                break;
            }
            continue;
        }
        if (++elements > kMaxElements)
            return QStringLiteral("more than %1 elements").arg(kMaxElements);
        if ((name == u"td" || name == u"th") && ++cells > kMaxTableCells)
            return QStringLiteral("more than %1 table cells").arg(kMaxTableCells);
        if (selfClosed || IsVoid(name))
            continue;
        // Only innermost elements are closed: "<p><p>" leaves one p open, but "<p><b><p>" leaves
        // three elements. ClosedBy never names "table", so the table count needs no change here,
        // and a row in an inner table cannot close the outer row.
        const QStringList closed = ClosedBy(name);
        while (!open.empty() && closed.contains(open.back()))
            open.pop_back();
        open.push_back(name);
        // Tested after the push, so 64 open elements pass and the 65th is refused.
        if (int(open.size()) > kMaxNesting)
            return QStringLiteral("elements nested more than %1 deep").arg(kMaxNesting);
        if (name == u"table" && ++tables > kMaxTableNesting)
            return QStringLiteral("tables nested more than %1 deep").arg(kMaxTableNesting);
    }
}

bool RichTextRule::Admit(QStringView html, const char* where)
{
    const QString excess = Excess(html);
    if (excess.isEmpty())
        return true;
    // Qt's messages go to the client's debug log.
    qWarning("RichTextRule: %s refused: %s (%d characters)", where, qUtf8Printable(excess), int(html.size()));
    return false;
}

// A '<' drops everything up to the next '>', quotes or not, and to the end if none follows:
// "a<b>c>d" gives "ac&gt;d". Entities stay as they are, so the result is still HTML source and not
// plain text.
QString RichTextRule::WithoutMarkup(QStringView html)
{
    QString out;
    out.reserve(html.size());
    bool inTag = false;
    for (const QChar c : html) {
        if (c == u'<')
            inTag = true;
        else if (c == u'>' && inTag)
            inTag = false;
        else if (c == u'>')
            out += QStringLiteral("&gt;");
        else if (!inTag)
            out += c;
    }
    return out;
}

// Text that Qt would show as plain anyway is returned unchanged; escaping it would make the
// entities visible.
QString RichTextRule::PlainTip(const QString& text)
{
    return Qt::mightBeRichText(text) ? Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal) : text;
}

QImage RichTextRule::BlankPicture()
{
    // A new QImage has uninitialised pixels, so the fill is needed to make it transparent.
    QImage blank(1, 1, QImage::Format_ARGB32);
    blank.fill(Qt::transparent);
    return blank;
}

QVariant RichTextRule::Resource(int type, const QUrl& name)
{
    if (type == QTextDocument::ImageResource) {
        const auto found = Registry().constFind(PictureKey(name));
        if (found != Registry().constEnd())
            return *found;
    }
    if (IsCompiledIn(name)) {
        // QFile wants the ":/" form, so "qrc:/a.png" becomes ":/a.png".
        const QString path = name.scheme().isEmpty() ? name.path() : QLatin1Char(':') + name.path();
        QFile file(path);
        if (file.open(QIODevice::ReadOnly) && file.size() <= kMaxCompiledResourceBytes) {
            const QByteArray data = file.readAll();
            if (type != QTextDocument::ImageResource)
                return data;
            const QImage image = QImage::fromData(data);
            if (!image.isNull())
                return image;
        }
    }
    if (type == QTextDocument::ImageResource)
        return BlankPicture();
    return QVariant(QByteArray());
}

void RichTextRule::RegisterPicture(const QString& name, const QImage& image)
{
    const QString key = PictureKey(QUrl(name));
    // Null images are never stored, so a registered name always yields a usable picture.
    if (image.isNull())
        Registry().remove(key);
    else
        Registry().insert(key, image);
}

bool RichTextRule::IsRegisteredPicture(const QUrl& name)
{
    return Registry().contains(PictureKey(name));
}

QVariant RuleDocument::loadResource(int type, const QUrl& name)
{
    return RichTextRule::Resource(type, name);
}
