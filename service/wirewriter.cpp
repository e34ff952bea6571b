/*
 * Appends each field to one growing buffer and returns the writer, so calls chain in wire order.
 */
#include "service/wirewriter.h"

#include <QtEndian>

WireWriter& WireWriter::U32(uint32_t value)
{
    char b[4];
    qToBigEndian<quint32>(value, b);
    m_data.append(b, 4);
    return *this;
}

QByteArray WireWriter::Utf8Below(const QString& text, int limit)
{
    QByteArray u = text.toUtf8();
    const int max = limit > 0 ? limit - 1 : 0;
    if (u.size() <= max)
        return u;
    int n = max;
    // Step back over continuation bytes to the start of the cut character.
    while (n > 0 && (uchar(u.at(n)) & 0xC0) == 0x80)
        --n;
    u.truncate(n);
    return u;
}

WireWriter& WireWriter::Str(const QString& text, int limit)
{
    QByteArray u = Utf8Below(text, limit);
    // A zero inside the text would end it early for the reader.
    u.replace('\0', "");
    m_data.append(u);
    m_data.append('\0');
    return *this;
}

WireWriter& WireWriter::LStr(const QString& text, int limit)
{
    const QByteArray u = Utf8Below(text, limit);
    // Counts bytes after the cut, not characters.
    U32(uint32_t(u.size()));
    m_data.append(u);
    return *this;
}

WireWriter& WireWriter::Bytes(const QByteArray& bytes)
{
    m_data.append(bytes);
    return *this;
}
