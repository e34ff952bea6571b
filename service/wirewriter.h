// Builds a service message: big-endian 32-bit words, 0-terminated UTF-8
// texts (str) and length-prefixed UTF-8 texts (lstr).
#pragma once

#include "interfaces/serviceprotocol.h"

#include <QByteArray>
#include <QString>

#include <cstdint>

class WireWriter
{
public:
    WireWriter& U32(uint32_t value);
    WireWriter& Int(int value) { return U32(uint32_t(value)); }
    WireWriter& Type(serviceprotocol::MessageType type) { return U32(serviceprotocol::ToWire(type)); }
    // A text cut to stay below `limit` bytes (so a terminator fits the
    // receiver's buffer); cut on a character boundary.
    WireWriter& Str(const QString& text, int limit);
    WireWriter& LStr(const QString& text, int limit);
    WireWriter& Bytes(const QByteArray& bytes);
    // Three words in the order given.
    WireWriter& Id(int a, int b, int c) { return Int(a).Int(b).Int(c); }

    const QByteArray& Data() const { return m_data; }
    int Size() const { return int(m_data.size()); }

    // UTF-8 of `text`, at most limit - 1 bytes, never splitting a character.
    static QByteArray Utf8Below(const QString& text, int limit);

private:
    QByteArray m_data;
};
