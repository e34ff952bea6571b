// Reads a received service message within its length. Any read past the end
// marks the reader failed and yields zero or empty values; callers check
// Ok() before acting on what they read.
#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

class WireReader
{
public:
    explicit WireReader(const QByteArray& data, int offset = 0);

    uint32_t U32();
    int Int() { return int(U32()); }
    // A 0-terminated UTF-8 text; fails when no terminator lies within the
    // data or the text has `limit` bytes or more.
    QString Str(int limit);
    // A u32 byte count and that many UTF-8 bytes, below `limit`.
    QString LStr(int limit);
    bool Ok() const { return m_ok; }
    bool AtEnd() const { return m_pos >= m_data.size(); }
    int Remaining() const { return m_ok ? int(m_data.size() - m_pos) : 0; }

private:
    QByteArray m_data;
    qsizetype m_pos = 0;
    bool m_ok = true;
};
