/*
 * Packs the profile's texts and numbers into one byte block, or returns an empty one when
 * something does not fit.
 */
#include "client/settings/profilepayload.h"

#include "client/shell/bytestream.h"
#include "client/shell/utf8buffer.h"

namespace {
// The limit itself is excluded: with a limit of 51, a text of 50 bytes passes and one of 51 is
// refused.
bool PackText(CByteStream& stream, const QString& text, int limit)
{
    QByteArray field(limit, '\0');
    const int length = ToUtf8Buffer(text, field.data(), limit);
    if (length < 0 || length >= limit)
        return false;
    stream.WriteDWORD(DWORD(length));
    // An empty text counts as packed whatever WriteBytes returns for zero bytes.
    return stream.WriteBytes(field.constData(), DWORD(length)) || length == 0;
}
} // namespace

QByteArray ProfilePayload::Pack() const
{
    CByteStream stream(MAX_BYTES, true);
    // The order of the calls is the order on the wire; the first text that fails ends the packing.
    const bool ok = PackText(stream, nickname, SHORT_LIMIT) && PackText(stream, country, SHORT_LIMIT)
        && PackText(stream, province, SHORT_LIMIT) && PackText(stream, city, SHORT_LIMIT)
        && PackText(stream, email, LONG_LIMIT) && PackText(stream, homepage, LONG_LIMIT)
        && PackText(stream, phone, LONG_LIMIT) && PackText(stream, cellphone, LONG_LIMIT)
        && PackText(stream, introduction, INTRO_LIMIT);
    if (!ok)
        return QByteArray();
    // The chained writes are checked together by IsOk below.
    stream.WriteDWORD(DWORD(age)).WriteDWORD(DWORD(gender)).WriteDWORD(DWORD(picture));
    if (!stream.IsOk())
        return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(stream.GetBuffer()), qsizetype(stream.GetLength()));
}
