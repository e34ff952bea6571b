/*
 * Turns a text of syllables and their characters into two structures. The entry list keeps file
 * order and answers syllable look-ups; the hash, derived from it by Index, answers character
 * look-ups. Each load starts from an empty table and ends by rebuilding the hash, so the two
 * agree.
 */
#include "client/contacts/pinyintable.h"

#include <QFile>
#include <QStringDecoder>

bool PinyinTable::Load(const QString& path)
{
    Clear();
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    LoadBytes(file.readAll());
    return true;
}

void PinyinTable::Clear()
{
    m_entries.clear();
    m_readings.clear();
}

void PinyinTable::LoadBytes(const QByteArray& gbk)
{
    Clear();
    // The table is GBK whatever the locale says.
    QStringDecoder decode("GBK");
    if (!decode.isValid())
        return;
    QString all = decode(gbk);
    all.remove(QLatin1Char('\r'));
    all.remove(QLatin1Char('\n'));
    const QStringList parts = all.split(QLatin1Char(','), Qt::KeepEmptyParts);
    for (const QString& part : parts) {
        if (part.isEmpty())
            continue;
        // A part without a colon becomes a key with an empty value, since value(1) is then an
        // empty string.
        const QStringList fields = part.split(QLatin1Char(':'), Qt::KeepEmptyParts);
        const QString key = fields.value(0);
        QString value = fields.value(1);
        value.remove(QLatin1Char('\''));
        bool replaced = false;
        for (auto& entry : m_entries) {
            if (entry.first == key) {
                // A repeated syllable takes the later characters but keeps its first position, and
                // with it its place in Spell's output.
                entry.second = value;
                replaced = true;
                break;
            }
        }
        if (!replaced)
            m_entries.append({key, value});
    }
    Index();
}

void PinyinTable::Index()
{
    m_readings.clear();
    for (const auto& entry : m_entries) {
        // UCS-4 makes a character outside the basic plane one key instead of two surrogates.
        const QList<uint> chars = entry.second.toUcs4();
        for (uint c : chars) {
            QStringList& list = m_readings[char32_t(c)];
            if (!list.contains(entry.first))
                list.append(entry.first);
        }
    }
}

QString PinyinTable::Spell(const QString& text) const
{
    QString out;
    const QList<uint> chars = text.toUcs4();
    for (uint c : chars) {
        const auto it = m_readings.constFind(char32_t(c));
        if (it != m_readings.constEnd())
            out += it.value().join(QString());
    }
    return out;
}

QString PinyinTable::Characters(const QString& syllable) const
{
    for (const auto& entry : m_entries) {
        if (entry.first == syllable)
            return entry.second;
    }
    return QString();
}
