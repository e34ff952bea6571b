/*
 * Keeps the record as an XML document in memory and mirrors it to disk. Load fills the document
 * from the file or starts an empty one, and Append adds to that same document and rewrites the
 * file from it. Load therefore has to run before the first Append, or the rewritten file would
 * hold just the new text.
 */
#include "client/bridge/sysbroadcastfile.h"

#include "client/shell/commonlog.h"
#include "client/shell/recorddocument.h"
#include "platform/owneronly.h"

#include <QFile>

namespace {

const char* const kRoot = "SysBroadcast";

} // namespace

SysBroadcastFile::SysBroadcastFile(const QString& path)
    : m_path(path)
{
}

void SysBroadcastFile::StartNewDocument()
{
    m_doc = RecordDocument::Create(QString::fromLatin1(kRoot));
}

QStringList SysBroadcastFile::ReadTexts(const QDomElement& root)
{
    QStringList texts;
    for (QDomElement e = root.firstChildElement(QStringLiteral("Broadcast")); !e.isNull();
         e = e.nextSiblingElement(QStringLiteral("Broadcast")))
        texts << e.attribute(QStringLiteral("Text"));
    return texts;
}

QStringList SysBroadcastFile::Load()
{
    QFile file(m_path);
    if (!file.exists()) {
        StartNewDocument();
        return {};
    }
    bool good = false;
    QDomDocument doc;
    if (file.open(QIODevice::ReadOnly)) {
        good = bool(doc.setContent(&file)) && doc.documentElement().tagName() == QLatin1String(kRoot);
        file.close();
    }
    if (good) {
        m_doc = doc;
        return ReadTexts(m_doc.documentElement());
    }
    // Keep the damaged file for inspection, but out of the way.
    const QString aside = m_path + QStringLiteral(".bad");
    // QFile::rename does not overwrite, so an older copy has to go first. If the rename still
    // fails, the file is deleted instead.
    QFile::remove(aside);
    if (!QFile::rename(m_path, aside))
        QFile::remove(m_path);
    WriteCommonLog(nullptr, 1000, u"Unreadable broadcast record moved aside");
    StartNewDocument();
    return {};
}

bool SysBroadcastFile::Append(const QString& text)
{
    // The element is a handle to the document's node, so appending to it changes m_doc itself.
    QDomElement root = m_doc.documentElement();
    if (root.isNull() || root.tagName() != QLatin1String(kRoot)) {
        StartNewDocument();
        root = m_doc.documentElement();
    }
    QDomElement item = m_doc.createElement(QStringLiteral("Broadcast"));
    item.setAttribute(QStringLiteral("Text"), text);
    root.appendChild(item);

    // What the service broadcast to this account: the account's alone.
    return platform::OwnerOnly::WriteWhole(m_path, RecordDocument::Serialize(m_doc));
}
