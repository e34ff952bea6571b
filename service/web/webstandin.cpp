/*
 * Turns a request path and its decoded query into a complete answer. Answer compares the path with
 * a fixed set, looks up a page name where the link carries a number, and hands the name to Page,
 * or the path to NotFound when nothing fits. Both build their document with Html, which inserts
 * its arguments as they are, so text from a request has to be escaped before it gets there.
 * LogText stands apart from this path and works on raw bytes.
 */
#include "service/web/webstandin.h"

#include <algorithm>
#include <iterator>

namespace {

const QByteArray kHtml = "text/html; charset=utf-8";

// Cuts before escaping, so the cut cannot fall inside an entity such as &lt;. The result may
// therefore be longer than the limit: 64 "<" characters become 256.
QString Escaped(const QString& text)
{
    return text.left(WebStandIn::kMaxEchoedChars).toHtmlEscaped();
}

QString Html(const QString& title, const QString& body)
{
    // Both values go in with one arg call, so a "%1" or "%2" inside the title or body stays plain
    // text; chained calls would substitute into it.
    return QStringLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"><title>%1</title></head>\n"
                          "<body>\n<h1>%1</h1>\n%2</body></html>\n")
        .arg(title, body);
}

// A number parameter, or -1 when absent or not a plain number.
int Number(const QHash<QString, QString>& query, const QString& key)
{
    const QString text = query.value(key);
    // Six digits at most keep toInt within range: "000002" gives 2, "1000000" gives -1.
    if (text.isEmpty() || text.size() > 6)
        return -1;
    // Digits are checked here because toInt alone would also take a sign, as in "+5".
    for (const QChar c : text)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return -1;
    return text.toInt();
}

} // namespace

WebStandIn::WebStandIn(const QString& version)
    : m_version(version)
{
}

QString WebStandIn::PortalPageName(int id)
{
    // The position is the id, from 0 "My OXU" to 17 "Telephone Call-back", so an entry put in the
    // middle renumbers those after it.
    static const char* const names[] = { "My OXU", "Multi-Call", "Web Call", "G-Call", "One Code", "Combo",
        "Business", "Replenish", "Detail", "Balance", "Phone Book", "Bind", "Domain Set", "Site Set", "Profile",
        "Password", "Website Call-back", "Telephone Call-back" };
    if (id < 0 || id >= int(std::size(names)))
        return {};
    return QString::fromLatin1(names[id]);
}

QString WebStandIn::HelpPageName(int type)
{
    switch (type) {
    case 0: return QStringLiteral("Function introduction");
    case 2: return QStringLiteral("Rates");
    case 3: return QStringLiteral("Help centre");
    case 11: return QStringLiteral("Multi-Call help");
    case 13: return QStringLiteral("G-Call help");
    case 15: return QStringLiteral("One Code help");
    case 17: return QStringLiteral("Web Call help");
    case 19: return QStringLiteral("OXU help");
    default: return {};
    }
}

QByteArray WebStandIn::Recipe(const QString& version)
{
    // The version stands inside a quoted attribute; toHtmlEscaped also replaces the double quote
    // that would end it.
    return QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Recipe>\n"
                          "  <File Name=\"Oxu\" Version=\"%1\" RelativePath=\"/\"/>\n</Recipe>\n")
        .arg(version.toHtmlEscaped())
        .toUtf8();
}

WebAnswer WebStandIn::Page(const QString& title, const QString& what, const QHash<QString, QString>& query)
{
    // Title and link text arrive unescaped and are escaped in this method; a caller that did so
    // too would have its entities shown literally.
    QString body = QStringLiteral("<p>The local web stand-in of the demo service.</p>\n<p>Link: %1</p>\n")
                       .arg(what.toHtmlEscaped());
    // The account, never the password the link also carries.
    if (query.contains(QStringLiteral("account")))
        body += QStringLiteral("<p>Opened for the account: %1</p>\n").arg(Escaped(query.value(QStringLiteral("account"))));
    return { 200, kHtml, Html(title.toHtmlEscaped(), body).toUtf8() };
}

WebAnswer WebStandIn::NotFound(const QString& path)
{
    return { 404, kHtml,
        Html(QStringLiteral("Not found"),
            QStringLiteral("<p>The local web stand-in has no page %1.</p>\n").arg(Escaped(path)))
            .toUtf8() };
}

WebAnswer WebStandIn::Answer(const QString& path, const QHash<QString, QString>& query) const
{
    if (path == QLatin1String("/OXULogin") || path == QLatin1String("/LoginFromHalbrinServices")) {
        const bool ebox = path != QLatin1String("/OXULogin");
        // A missing id counts as 0, which opens "My OXU" on the login path, while a malformed one
        // becomes -1 and ends in a 404. The other path has a page for id 2 alone, so a missing id
        // is a 404 there.
        const int id = query.contains(QStringLiteral("id")) ? Number(query, QStringLiteral("id")) : 0;
        const QString name = ebox ? (id == 2 ? QStringLiteral("E-box service") : QString()) : PortalPageName(id);
        if (name.isEmpty())
            return NotFound(path);
        // The first arg call fills %1 and %2, the second the remaining %3: id 3 on /OXULogin gives
        // "G-Call (OXULogin, id 3)".
        return Page(name, QStringLiteral("%1 (%2, id %3)").arg(name, path.mid(1)).arg(id), query);
    }
    if (path == QLatin1String("/funcIntroIndex.jsp")) {
        // Unlike id, type has no default: when missing it is -1, which names no help page.
        const int type = Number(query, QStringLiteral("type"));
        const QString name = HelpPageName(type);
        if (name.isEmpty())
            return NotFound(path);
        return Page(name, QStringLiteral("%1 (funcIntroIndex.jsp, type %2)").arg(name).arg(type), query);
    }
    if (path == QLatin1String("/pathfinder/"))
        return Page(QStringLiteral("Preferential"), QStringLiteral("Preferential (pathfinder)"), query);
    if (path == QLatin1String("/media/default.swf")) {
        // The main window's 250 by 50 media area shows HTML as it is.
        return { 200, kHtml,
            QByteArrayLiteral("<!DOCTYPE html>\n<html><head><meta charset=\"utf-8\"></head>\n"
                              "<body style=\"margin:0;background:#eaf2fb\"><p align=\"center\" style=\"color:#1d4f82\">"
                              "<b>OXU</b> local demo service<br>media area</p></body></html>\n") };
    }
    if (path == QLatin1String(kUpdatePath) + QLatin1String("server_recipe.xml"))
        return { 200, QByteArrayLiteral("application/xml"), Recipe(m_version) };
    // An empty query is passed on, so the home page never repeats an account.
    if (path == QLatin1String("/"))
        return Page(QStringLiteral("OXU demo web site"), QStringLiteral("home"), {});
    return NotFound(path);
}

std::string WebStandIn::LogText(const std::string& text, std::size_t limit)
{
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    out.reserve(std::min(text.size(), limit));
    // Read as unsigned, bytes from 0x80 up compare above 0x7f and give valid indexes into kHex.
    for (const unsigned char c : text) {
        // What the next byte takes, escaped or not.
        const std::size_t width = c == '\\' ? 2 : (c < 0x20 || c >= 0x7f) ? 4 : 1;
        // Tested before anything is appended, so an escape is never split. With limit 5, "abc" and
        // a newline stop at "abc", since 3 + 4 exceeds 5, and the note says 4 bytes.
        if (out.size() + width > limit)
            return out + "... (cut from " + std::to_string(text.size()) + " bytes)";
        if (c == '\\') {
            out += "\\\\";
        } else if (c < 0x20 || c >= 0x7f) {
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 0xf];
        } else {
            out += char(c);
        }
    }
    return out;
}
