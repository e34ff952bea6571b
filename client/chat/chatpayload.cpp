#include "client/chat/chatpayload.h"

#include "client/shell/bytestream.h"
#include "client/shell/globalidlist.h"
#include "platform/wintext.h"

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

void ChatPayload::setSender(const StructFriendInfo& self)
{
    loginId = platform::FromWide(self.szLoginID, LOGIN_ID_LEN);
    nickname = platform::FromWide(self.szNickName, NICKNAME_LEN);
    pictureIndex = self.nPictureIndex;
    initiator = 0;
    sender = self.globalID;
}

bool ChatPayload::pack(QByteArray& out) const
{
    out.clear();
    CByteStream s(Capacity, true);
    s.WriteDWORD(DWORD(chatId));
    s.WriteString(platform::WideOf(loginId));
    s.WriteString(platform::WideOf(nickname));
    s.WriteDWORD(DWORD(pictureIndex)).WriteDWORD(DWORD(initiator));
    s.WriteDWORD(DWORD(sender.nClusterId)).WriteDWORD(DWORD(sender.nUnitType)).WriteDWORD(DWORD(sender.nUnitID));
    s.WriteDWORD(DWORD(participants.size()));
    for (const LOGICGLOBALID& id : participants)
        s.WriteDWORD(DWORD(id.nUnitType)).WriteDWORD(DWORD(id.nClusterId)).WriteDWORD(DWORD(id.nUnitID));
    s.WriteString(platform::WideOf(text));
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
    for (int i = 1; i < 6; ++i)
        in.ReadDWORD(words[i]);
    DWORD count = 0;
    in.ReadDWORD(count);
    if (!in.IsOk() || login.size() >= LOGIN_ID_LEN || nick.size() >= NICKNAME_LEN || count > in.GetRemaining() / 12)
        return false;
    CLogicGlobalIDArray ids;
    ids.reserve(count);
    if (!ReadGlobalIdList(in, count, ids))
        return false;
    const QString body = platform::LeftWhole(decodeText(data + in.GetLength(), in.GetRemaining()), MaxTextChars);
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
    return true;
}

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
