/*
 * Holds one XML document in memory and moves it to and from a file whose path is worked out anew
 * from the signed-in account at each call. load fills the document or starts a new one, callers
 * change it through document() and root(), and save writes it whole. An account that cannot name a
 * folder gives an empty path, which the file operations check before touching the disk.
 */
#include "client/contacts/accountxmlfile.h"

#include "client/shell/commonlog.h"
#include "platform/owneronly.h"
#include "client/shell/pentagon.h"
#include "client/shell/recorddocument.h"
#include "platform/programdir.h"

#include <QDateTime>
#include <QFile>

AccountXmlFile::AccountXmlFile(const QString& rootName)
    : m_root(rootName)
{
}

bool AccountXmlFile::IsValidAccount(const QString& account)
{
    if (account.isEmpty() || account.size() > 98 || account.startsWith(QLatin1Char('.')))
        return false;
    // The ranges are compared by code unit, so letters outside ASCII are refused, which
    // QChar::isLetter would let through.
    for (const QChar c : account) {
        const char16_t u = c.unicode();
        const bool ok = (u >= '0' && u <= '9') || (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_'
            || u == '-' || u == '@' || u == '.';
        if (!ok)
            return false;
    }
    return true;
}

QString AccountXmlFile::PathFor(const QString& account, const QString& rootName)
{
    // The account is typed by the user and read from files: it must never
    // name a folder outside the program folder.
    if (!IsValidAccount(account))
        return {};
    return QStringLiteral("%1/%2/%3.xml").arg(QString::fromStdString(platform::ProgramDir()), account, rootName);
}

QString AccountXmlFile::path() const
{
    return PathFor(Pentagon::GetCurrentUser()->GetAccount(), m_root);
}

bool AccountXmlFile::exists() const
{
    const QString p = path();
    return !p.isEmpty() && QFile::exists(p);
}

void AccountXmlFile::startNew()
{
    m_doc = RecordDocument::Create(m_root);
}

void AccountXmlFile::clear()
{
    m_doc = QDomDocument();
}

QDomElement AccountXmlFile::root() const
{
    // A null element is returned for another root, so callers can test isNull instead of comparing
    // names.
    const QDomElement r = m_doc.documentElement();
    return (!r.isNull() && r.tagName() == m_root) ? r : QDomElement();
}

AccountXmlFile::LoadResult AccountXmlFile::load()
{
    // The old document goes first, so that Missing leaves a null one.
    clear();
    const QString p = path();
    if (p.isEmpty() || !QFile::exists(p))
        return Missing;
    QFile file(p);
    bool good = false;
    // Parsed into a local document, so a half-read one never becomes m_doc.
    QDomDocument doc;
    if (file.open(QIODevice::ReadOnly)) {
        // good stays false for a file that cannot be opened, does not parse or has another root;
        // all three take the path below.
        good = bool(doc.setContent(&file)) && doc.documentElement().tagName() == m_root;
        // Closed before moveAside, since Windows refuses to rename a file that is open this way.
        file.close();
    }
    if (good) {
        m_doc = doc;
        return Loaded;
    }
    moveAside(p);
    startNew();
    return Recovered;
}

bool AccountXmlFile::moveAside(const QString& p) const
{
    // Kept for inspection under a name no later damage overwrites.
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = QStringLiteral("%1.bad-%2").arg(p, stamp);
    // Two files moved within one second share a stamp; the second gets "-1" after it, and so on up
    // to "-99".
    for (int i = 1; QFile::exists(aside) && i < 100; ++i)
        aside = QStringLiteral("%1.bad-%2-%3").arg(p, stamp).arg(i);
    const bool moved = QFile::rename(p, aside);
    // The copy keeps the UTF-16 buffer alive while the log call reads it.
    const QString name = m_root;
    WriteCommonLog(nullptr, 1000, u"Unreadable record file %s moved aside (%d)",
                   reinterpret_cast<const char16_t*>(name.utf16()), moved ? 1 : 0);
    return moved;
}

QString AccountXmlFile::XmlSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        const char16_t u = c.unicode();
        // A pair is two code units that are valid only together. A surrogate without its partner
        // falls through both branches and is dropped.
        if (c.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out += c;
            out += text.at(++i);
        } else if (u == 0x9 || u == 0xA || u == 0xD || (u >= 0x20 && u <= 0xD7FF) || (u >= 0xE000 && u <= 0xFFFD)) {
            out += c;
        }
    }
    return out;
}

QByteArray AccountXmlFile::serialize() const
{
    return RecordDocument::Serialize(m_doc);
}

namespace {

AccountXmlFile::SaveObserver& Observer()
{
    // Built on first use, so an observer can be set whatever the order in which static objects are
    // initialised.
    static AccountXmlFile::SaveObserver observer;
    return observer;
}

} // namespace

void AccountXmlFile::SetSaveObserver(SaveObserver observer)
{
    Observer() = std::move(observer);
}

bool AccountXmlFile::save() const
{
    const QString p = path();
    if (p.isEmpty())
        return false;
    // The owner's records alone, whether the file is new or an older one
    // was readable by others.
    if (!platform::OwnerOnly::WriteWhole(p, serialize()))
        return false;
    // Reached only after the write succeeded, so the observer finds the new content on disk.
    if (Observer())
        Observer()(p);
    return true;
}

bool AccountXmlFile::remove() const
{
    const QString p = path();
    if (p.isEmpty())
        return true;
    return !QFile::exists(p) || QFile::remove(p);
}
