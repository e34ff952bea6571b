/*
 * Moves one position through the message. The failure flag is never set back, so a caller can read
 * several fields in a row and check once at the end.
 */
#include "service/wirereader.h"

#include <QtEndian>

WireReader::WireReader(const QByteArray& data, int offset)
    : m_data(data)
    , m_pos(offset)
{
    if (offset < 0 || offset > data.size())
        m_ok = false;
}

uint32_t WireReader::U32()
{
    if (!m_ok || m_data.size() - m_pos < 4) {
        m_ok = false;
        return 0;
    }
    const uint32_t v = qFromBigEndian<quint32>(m_data.constData() + m_pos);
    m_pos += 4;
    return v;
}

QString WireReader::Str(int limit)
{
    if (!m_ok)
        return {};
    const qsizetype end = m_data.indexOf('\0', m_pos);
    // The limit leaves room for the terminator: with 8, seven bytes pass and eight fail.
    if (end < 0 || end - m_pos >= limit) {
        m_ok = false;
        return {};
    }
    const QString s = QString::fromUtf8(m_data.constData() + m_pos, end - m_pos);
    m_pos = end + 1;
    return s;
}

QString WireReader::LStr(int limit)
{
    const uint32_t n = U32();
    // The count is compared with the bytes left before it is used, so a huge one fails here.
    if (!m_ok || n >= uint32_t(limit) || qsizetype(n) > m_data.size() - m_pos) {
        m_ok = false;
        return {};
    }
    const QString s = QString::fromUtf8(m_data.constData() + m_pos, qsizetype(n));
    m_pos += qsizetype(n);
    return s;
}
