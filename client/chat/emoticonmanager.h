// The process-wide emoticon set, read once from
// "<program folder>/emoticons/emoticons.xml", and the two conversions
// between emoticon texts and their pictures in message HTML.
#pragma once

#include "client/chat/emoticon.h"

#include <QList>
#include <QString>

class EmoticonManager
{
public:
    // The one set, loaded on first use.
    static EmoticonManager& instance();

    EmoticonManager() = default;

    // Replaces the set by the file's icons; a missing or malformed file
    // leaves the set empty. Returns the number of icons read.
    int load(const QString& filePath);

    QList<Emoticon> emoticons() const { return m_emoticons; }

    // Emoticon texts in the text between tags become picture codes. One
    // left-to-right pass: at each place the first emoticon of the file
    // that matches (case-insensitive) wins, and an inserted code is never
    // searched again. Tags are copied unchanged; stray '<' or '>' dropped.
    QString textToImages(const QString& html) const;
    // Pictures of the set become their texts again (escaped for HTML).
    QString imagesToText(const QString& html) const;

private:
    QList<Emoticon> m_emoticons;
};
