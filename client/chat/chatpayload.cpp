/*
 * Packs one chat message into a bounded byte block and reads such a block back. Packing first
 * tries the body against its own limit, then writes it again into a larger buffer and adds the
 * sending time. Parsing reads the fields in the same order, checks them, and only then fills the
 * object. The remaining functions number messages and carry that number beside a copy left with
 * the server, either as an extra receiver entry or, in the older form, inside the time text.
 */
#include "client/chat/chatpayload.h"

#include "client/shell/bytestream.h"
#include "client/shell/globalidlist.h"
#include "platform/wintext.h"

#include <algorithm>
#include <cstring>

namespace {

// A text field of the payload: UTF-8 with its 0 byte inside the block.
bool readText(CByteStream& in, QString& out)
{
    const char* raw = in.ReadRawString();
    if (!in.IsOk())
        return false;
    out = QString::fromUtf8(raw);
    return true;
}

} // namespace

// Fills the sender's fields only; chatId, participants, text and sentTime keep their values and
// are set separately.
void ChatPayload::setSender(const StructFriendInfo& self)
{
    loginId = platform::FromWide(self.szLoginID, LOGIN_ID_LEN);
    nickname = platform::FromWide(self.szNickName, NICKNAME_LEN);
    pictureIndex = self.nPictureIndex;
    initiator = 0;
    sender = self.globalID;
}

bool ChatPayload::writeBody(CByteStream& s) const
{
    s.WriteDWORD(DWORD(chatId));
    s.WriteString(platform::WideOf(loginId));
    s.WriteString(platform::WideOf(nickname));
    s.WriteDWORD(DWORD(pictureIndex)).WriteDWORD(DWORD(initiator));
    // The sender goes out as cluster id, unit type, unit id, while each participant below starts
    // with the unit type. parse() depends on both orders, so neither can change alone.
    s.WriteDWORD(DWORD(sender.nClusterId)).WriteDWORD(DWORD(sender.nUnitType)).WriteDWORD(DWORD(sender.nUnitID));
    s.WriteDWORD(DWORD(participants.size()));
    for (const LOGICGLOBALID& id : participants)
        s.WriteDWORD(DWORD(id.nUnitType)).WriteDWORD(DWORD(id.nClusterId)).WriteDWORD(DWORD(id.nUnitID));
    s.WriteString(platform::WideOf(text));
    return s.IsOk();
}

bool ChatPayload::fits() const
{
    // A trial write into a scratch stream of exactly BodyCapacity bytes: the stream's own refusal
    // is the answer, so no separate size sum has to match writeBody().
    CByteStream s(BodyCapacity, true);
    return writeBody(s);
}

int ChatPayload::textBytes(const QString& text)
{
    // As the stream writes it: up to its first zero character.
    return int(text.left(text.indexOf(QChar(0))).toUtf8().size());
}

bool ChatPayload::fits(const StructFriendInfo& self, const CLogicGlobalIDArray& participants, const QString& text)
{
    ChatPayload p;
    p.setSender(self);
    p.participants = participants;
    p.text = text;
    return p.fits();
}

CLogicGlobalIDArray ChatPayload::participantsFor(const LOGICGLOBALID& receiver)
{
    CLogicGlobalIDArray ids;
    ids.Add(receiver);
    return ids;
}

bool ChatPayload::pack(QByteArray& out) const
{
    out.clear();
    if (!fits())
        return false;
    // The larger stream alone would let a body of, say, 910 bytes pass by using the room kept for
    // the time. That is why fits() is asked first against 900.
    CByteStream s(Capacity, true);
    if (!writeBody(s))
        return false;
    // After the text's 0 byte, in the room kept for it: a reader that
    // stops at the text never sees it.
    if (isSentTime(sentTime))
        s.WriteString(platform::WideOf(sentTime));
    if (!s.IsOk())
        return false;
    out = QByteArray(reinterpret_cast<const char*>(s.GetBuffer()), qsizetype(s.GetLength()));
    return true;
}

bool ChatPayload::parse(const uint8_t* data, DWORD size)
{
    if (!data || size == 0)
        return false;
    CByteStream in(const_cast<LPBYTE>(data), size, true);
    DWORD words[6] = {};
    in.ReadDWORD(words[0]);
    QString login, nick;
    if (!readText(in, login) || !readText(in, nick))
        return false;
    // The chat id stands before the two strings and is already in words[0]; the other five numbers
    // follow them.
    for (int i = 1; i < 6; ++i)
        in.ReadDWORD(words[i]);
    DWORD count = 0;
    in.ReadDWORD(count);
    // An entry takes three DWORDs, 12 bytes, so with 30 bytes left at most 30 / 12 = 2 entries are
    // possible and a count of 3 is refused before reserve() acts on it. The strict length limits
    // leave one place for the terminator of the record's fixed arrays.
    if (!in.IsOk() || login.size() >= LOGIN_ID_LEN || nick.size() >= NICKNAME_LEN || count > in.GetRemaining() / 12)
        return false;
    CLogicGlobalIDArray ids;
    ids.reserve(count);
    if (!ReadGlobalIdList(in, count, ids))
        return false;
    const QString body = platform::LeftWhole(decodeText(data + in.GetLength(), in.GetRemaining()), MaxTextChars);
    // Nothing below can fail, so a block refused above leaves the object as it was.
    chatId = int32_t(words[0]);
    loginId = login;
    nickname = nick;
    pictureIndex = int32_t(words[1]);
    initiator = int32_t(words[2]);
    sender.nClusterId = int32_t(words[3]);
    sender.nUnitType = int32_t(words[4]);
    sender.nUnitID = int32_t(words[5]);
    participants = ids;
    text = body;
    // The stream still stands at the start of the text, so both decoders get the same bytes and
    // each finds the text's 0 byte itself.
    sentTime = decodeSentTime(data + in.GetLength(), in.GetRemaining());
    return true;
}

// One minute before the new year, with three messages packed before, the number is 60 - 3 = 57.
// Subtracting the count keeps messages packed within the same second apart.
int ChatPayload::messageNumber(const QDateTime& now, int packedBefore)
{
    const QDateTime newYear(QDate(now.date().year() + 1, 1, 1), QTime(0, 0), now.timeSpec());
    return int(now.secsTo(newYear)) - packedBefore;
}

QString ChatPayload::decodeText(const uint8_t* data, DWORD size)
{
    if (!data || size == 0)
        return QString();
    const void* zero = std::memchr(data, 0, size);
    const DWORD n = zero ? DWORD(static_cast<const uint8_t*>(zero) - data) : size;
    return QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(n));
}

QString ChatPayload::decodeSentTime(const uint8_t* data, DWORD size)
{
    if (!data || size == 0)
        return QString();
    const void* zero = std::memchr(data, 0, size);
    if (!zero)
        return QString();
    // When the 0 byte is the last byte, start equals size, n becomes 0 and the empty text fails
    // isSentTime().
    const DWORD start = DWORD(static_cast<const uint8_t*>(zero) - data) + 1;
    // Only the form a sender writes: nothing longer is even looked at.
    const DWORD n = std::min<DWORD>(size - start, 19);
    const QString time = QString::fromLatin1(reinterpret_cast<const char*>(data + start), qsizetype(n));
    // A byte after the 19 characters must be 0, otherwise the field is longer than a time and is
    // refused whole. A block that ends right after them is accepted.
    if (start + n < size && data[start + n] != 0)
        return QString();
    return isSentTime(time) ? time : QString();
}

bool ChatPayload::isSentTime(const QString& time)
{
    // '0' stands for any digit.
    static constexpr char16_t kForm[] = u"0000-00-00 00:00:00";
    if (time.size() != 19)
        return false;
    for (int i = 0; i < 19; ++i) {
        const char16_t c = time.at(i).unicode();
        if (kForm[i] == u'0' ? (c < u'0' || c > u'9') : c != kForm[i])
            return false;
    }
    // The loop checks only the shape; a month 13 passes it and is refused here as no real date.
    return QDateTime::fromString(time, QLatin1String(TimeFormat)).isValid();
}

CLogicGlobalIDArray ChatPayload::offlineReceivers(const CLogicGlobalIDArray& participants, int number)
{
    CLogicGlobalIDArray ids = participants;
    LOGICGLOBALID mark;
    mark.nUnitType = NumberMark;
    mark.nClusterId = NumberMark;
    mark.nUnitID = number;
    // The mark has to be the last entry, because readOfflineCopy() looks only at the back of the
    // list.
    ids.Add(mark);
    return ids;
}

bool ChatPayload::readOfflineCopy(const QString& timeText, const CLogicGlobalIDArray& receivers, QString* time,
                                  int* number)
{
    if (!receivers.empty() && isSentTime(timeText)) {
        const LOGICGLOBALID& mark = receivers.back();
        if (mark.nUnitType == NumberMark && mark.nClusterId == NumberMark) {
            *time = timeText;
            *number = mark.nUnitID;
            return true;
        }
    }
    // readOfflineTime() writes its time output even when it fails, so it gets local variables and
    // the caller's values stay untouched on false.
    QString oldTime;
    int oldNumber = 0;
    if (!readOfflineTime(timeText, &oldTime, &oldNumber))
        return false;
    *time = oldTime;
    *number = oldNumber;
    return true;
}

QString ChatPayload::offlineTime(const QString& sentTime, int number)
{
    return sentTime + QStringLiteral(" #") + QString::number(number);
}

bool ChatPayload::readOfflineTime(const QString& text, QString* time, int* number)
{
    *time = text;
    const qsizetype mark = text.indexOf(QStringLiteral(" #"));
    // The separator must come right after the 19 characters of a time; at any other place, or
    // missing (-1), the text carries no number.
    if (mark != 19 || !isSentTime(text.left(19)))
        return false;
    const QString digits = text.mid(mark + 2);
    // A sign and at most ten digits: an int's text, nothing around it.
    if (digits.isEmpty() || digits.size() > 11)
        return false;
    for (qsizetype i = 0; i < digits.size(); ++i) {
        if (!(digits.at(i).isDigit() && digits.at(i).unicode() < 128) && !(i == 0 && digits.at(i) == u'-'))
            return false;
    }
    // The digit check still lets through a lone minus sign and values beyond an int, such as
    // 99999999999; toInt() refuses both.
    bool ok = false;
    const int n = digits.toInt(&ok);
    if (!ok)
        return false;
    *time = text.left(19);
    *number = n;
    return true;
}
