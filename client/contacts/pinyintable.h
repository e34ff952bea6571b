// The pinyin table behind the contact search: toneless syllables and the
// characters read that way, loaded from a GBK text of entries
// "syllable:'characters'," (CRLF line ends). Entries keep their file order,
// so a character read several ways spells the same on every run.
#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class PinyinTable
{
public:
    // Replaces the table with the file's entries; a file that cannot be
    // opened leaves it empty (false).
    bool Load(const QString& path);
    // Same, from the raw GBK bytes.
    void LoadBytes(const QByteArray& gbk);
    void Clear();

    // For each character of `text`, in order, the syllables of every entry
    // that holds it, in table order; characters without one add nothing.
    QString Spell(const QString& text) const;

    int EntryCount() const { return int(m_entries.size()); }
    // The characters of a syllable; empty when there is none.
    QString Characters(const QString& syllable) const;

private:
    void Index();

    QList<QPair<QString, QString>> m_entries;
    QHash<char32_t, QStringList> m_readings;
};
