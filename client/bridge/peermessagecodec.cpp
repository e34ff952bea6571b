/*
 * Turns peer messages into bytes and back. A builder lists its fields in a Fields object, which
 * counts their size as it goes, and Pack then writes them into a stream of exactly that capacity.
 * The readers take the fields in the same order and test the stream once after a run of reads,
 * counting on a failed read to stay recorded. Nothing in the bytes names a field, so a builder and
 * its reader must change together.
 */
#include "client/bridge/peermessagecodec.h"

#include "client/shell/bytestream.h"
#include "platform/wintext.h"

#include <vector>

namespace {

// The smallest participant record: two empty texts and five words.
constexpr DWORD kMinParticipantBytes = 2 + 5 * 4;

// At most maxUnits UTF-16 units, stopping at a zero character and never
// splitting a surrogate pair.
QString Cut(const QString& text, int maxUnits)
{
    // A zero inside the text would close it early on the wire, and the receiver would take the
    // rest for the next fields.
    const qsizetype nul = text.indexOf(QChar(0));
    return platform::LeftWhole(nul < 0 ? text : text.left(nul), maxUnits);
}

// The texts and words of one message, gathered first so that the stream can
// be given exactly the capacity the message needs.
class Fields
{
public:
    Fields& Word(DWORD value)
    {
        m_items.push_back({Kind::Word, value, {}});
        m_size += 4;
        return *this;
    }
    Fields& Half(WORD value)
    {
        m_items.push_back({Kind::Half, value, {}});
        m_size += 2;
        return *this;
    }
    Fields& Text(const QString& text)
    {
        // The size counts UTF-8 bytes and the closing zero, so "é", one UTF-16 unit, adds 3. It is
        // taken before the move hands the array over.
        QByteArray utf8 = text.toUtf8();
        m_size += DWORD(utf8.size()) + 1;
        m_items.push_back({Kind::Text, 0, std::move(utf8)});
        return *this;
    }
    Fields& Id(const LOGICGLOBALID& id, PeerMessageCodec::IdOrder order)
    {
        if (order == PeerMessageCodec::IdOrder::ClusterFirst)
            Word(DWORD(id.nClusterId)).Word(DWORD(id.nUnitType));
        else
            Word(DWORD(id.nUnitType)).Word(DWORD(id.nClusterId));
        return Word(DWORD(id.nUnitID));
    }
    // Writes the count, then each record. Two participants with one-letter login ids and nicknames
    // take 4 + 2 * 24 = 52 bytes.
    Fields& Participants(const CParticipantsArray& list, PeerMessageCodec::IdOrder order)
    {
        Word(DWORD(list.size()));
        for (const CONCISEINFO& p : list) {
            Text(platform::FromWide(p.szLoginID, LOGIN_ID_LEN - 1));
            Text(platform::FromWide(p.szNickName, NICKNAME_LEN - 1));
            Word(DWORD(p.nPictureIndex)).Word(DWORD(p.nInitiator));
            Id(p.globalID, order);
        }
        return *this;
    }

    QByteArray Pack() const
    {
        CByteStream out(m_size, true);
        for (const Item& item : m_items) {
            switch (item.kind) {
            case Kind::Word:
                out.WriteDWORD(item.value);
                break;
            case Kind::Half:
                out.WriteWORD(WORD(item.value));
                break;
            case Kind::Text: {
                const char zero = 0;
                out.WriteBytes(item.text.constData(), DWORD(item.text.size()));
                out.WriteBytes(&zero, 1);
                break;
            }
            }
        }
        // A failed or short stream means that the counted size and the written bytes disagree; the
        // empty result then keeps the dispatcher's Send from sending anything.
        if (!out.IsOk() || out.GetLength() != m_size)
            return {};
        return QByteArray(reinterpret_cast<const char*>(out.GetBuffer()), qsizetype(out.GetLength()));
    }

private:
    enum class Kind { Word, Half, Text };
    struct Item
    {
        Kind kind;
        DWORD value;
        QByteArray text;
    };
    std::vector<Item> m_items;
    DWORD m_size = 0;
};

// Each limit is one below the length that ReadSenderCard gives ReadText, so a name cut here is
// still accepted there.
void SenderFields(Fields& f, const StructFriendInfo& own)
{
    f.Text(platform::FromWide(own.szLoginID, LOGIN_ID_LEN - 1));
    f.Text(platform::FromWide(own.szNickName, NICKNAME_LEN - 1));
    f.Word(DWORD(own.nPictureIndex));
}

bool ReadParticipant(CByteStream& in, PeerMessageCodec::IdOrder order, CONCISEINFO& p)
{
    QString loginId, nickname;
    if (!PeerMessageCodec::ReadText(in, LOGIN_ID_LEN, loginId) || !PeerMessageCodec::ReadText(in, NICKNAME_LEN, nickname))
        return false;
    DWORD picture = 0, initiator = 0, first = 0, second = 0, unitId = 0;
    // The two id words are read under neutral names, because only the order decides below which is
    // the cluster and which the unit type.
    in.ReadDWORD(picture).ReadDWORD(initiator).ReadDWORD(first).ReadDWORD(second).ReadDWORD(unitId);
    if (!in.IsOk())
        return false;
    // Reached only with both texts below their field lengths and all five words read, so a broken
    // record leaves p as it was.
    platform::ToWide(loginId, p.szLoginID);
    platform::ToWide(nickname, p.szNickName);
    p.nPictureIndex = int32_t(picture);
    p.nInitiator = int32_t(initiator);
    if (order == PeerMessageCodec::IdOrder::ClusterFirst) {
        p.globalID.nClusterId = int32_t(first);
        p.globalID.nUnitType = int32_t(second);
    } else {
        p.globalID.nUnitType = int32_t(first);
        p.globalID.nClusterId = int32_t(second);
    }
    p.globalID.nUnitID = int32_t(unitId);
    return true;
}

bool ReadSenderCard(CByteStream& in, PeerSenderCard& out)
{
    QString loginId, nickname;
    if (!PeerMessageCodec::ReadText(in, LOGIN_ID_LEN, loginId) || !PeerMessageCodec::ReadText(in, NICKNAME_LEN, nickname))
        return false;
    DWORD picture = 0;
    in.ReadDWORD(picture);
    if (!in.IsOk())
        return false;
    // A fresh record clears whatever the caller's card held. The global id is not on the wire; the
    // dispatcher sets it from the sender.
    out.record = StructFriendInfo();
    platform::ToWide(loginId, out.record.szLoginID);
    platform::ToWide(nickname, out.record.szNickName);
    out.record.nPictureIndex = int32_t(picture);
    return true;
}

} // namespace

QByteArray PeerMessageCodec::BuildTypeOnly(DWORD type)
{
    return Fields().Word(type).Pack();
}

QByteArray PeerMessageCodec::BuildCallRequest(DWORD type, LPCTSTR address, unsigned short port,
                                              const LOGICSESSIONID& session, const CParticipantsArray& participants)
{
    Fields f;
    // An address too long for the receiver's field is sent whole: cut, it
    // would name another host, and the receiver refuses it instead.
    f.Word(type).Text(platform::FromWide(address)).Half(port);
    f.Word(session.nID[3]).Word(session.nID[1]).Word(session.nID[0]).Word(session.nID[2]);
    f.Participants(participants, IdOrder::ClusterFirst);
    return f.Pack();
}

// The unit type goes first here, unlike in call requests. OnRecvData reads type 7 with the same
// order; a mismatch would swap two words without any read failing.
QByteArray PeerMessageCodec::BuildAddParticipants(const CParticipantsArray& participants)
{
    return Fields().Word(PEERMSG_ADD_PARTICIPANTS).Participants(participants, IdOrder::UnitTypeFirst).Pack();
}

QByteArray PeerMessageCodec::BuildKickOut(const LOGICGLOBALID& kicked)
{
    return Fields().Word(PEERMSG_KICK_OUT).Id(kicked, IdOrder::ClusterFirst).Pack();
}

QByteArray PeerMessageCodec::BuildFlashScreen(const StructFriendInfo& own, int value)
{
    Fields f;
    f.Word(PEERMSG_FLASH_SCREEN);
    SenderFields(f, own);
    return f.Word(DWORD(value)).Pack();
}

QByteArray PeerMessageCodec::BuildVerifyRequest(const StructFriendInfo& own, const QString& text, int messageType)
{
    Fields f;
    f.Word(PEERMSG_VERIFY_REQUEST);
    SenderFields(f, own);
    return f.Text(Cut(text, PEER_VERIFY_TEXT_LEN - 1)).Word(DWORD(messageType)).Pack();
}

QByteArray PeerMessageCodec::BuildForwardText(DWORD type, const QString& text)
{
    // 97 units pass and 98 are refused. An inner zero is refused too, as the receiver would see a
    // shorter password. An empty text passes and gives 5 bytes, the type and the closing zero.
    if (type < PEERMSG_FORWARD_CHOICE || type > PEERMSG_FORWARD_NUMBER || text.size() >= PEER_FORWARD_TEXT_LEN
        || text.contains(QChar(0)))
        return {};
    return Fields().Word(type).Text(text).Pack();
}

bool PeerMessageCodec::ReadText(CByteStream& in, int capacity, QString& out)
{
    const char* raw = in.ReadRawString();
    if (!in.IsOk())
        return false;
    // The limit applies after decoding, in UTF-16 units: with capacity 16, a text of 15 passes and
    // one of 16 fails. Malformed UTF-8 does not fail here; it decodes to replacement characters.
    out = QString::fromUtf8(raw);
    return out.size() < capacity;
}

bool PeerMessageCodec::ReadCallRequest(CByteStream& in, PeerCallRequest& out)
{
    if (!ReadText(in, PEER_ADDRESS_LEN, out.address))
        return false;
    WORD port = 0;
    in.ReadWORD(port);
    // The same 3, 1, 0, 2 order as BuildCallRequest uses; plain array order would scramble the
    // session id unnoticed.
    in.ReadDWORD(out.session.nID[3]).ReadDWORD(out.session.nID[1]).ReadDWORD(out.session.nID[0]);
    in.ReadDWORD(out.session.nID[2]);
    out.port = port;
    return in.IsOk() && ReadParticipants(in, IdOrder::ClusterFirst, out.participants);
}

// The count is checked by division, so a huge one cannot overflow a product. With 50 bytes left,
// 50 / 22 = 2, so a count of 2 goes on and 3 is refused.
bool PeerMessageCodec::ReadParticipants(CByteStream& in, IdOrder order, CParticipantsArray& out)
{
    DWORD count = 0;
    in.ReadDWORD(count);
    if (!in.IsOk())
        return false;
    out.clear();
    // The count is signed on the wire: zero or less is an empty list.
    if (int32_t(count) <= 0)
        return true;
    // A count the remaining bytes cannot hold is refused before any
    // allocation is sized from it.
    if (count > in.GetRemaining() / kMinParticipantBytes)
        return false;
    out.resize(count);
    for (CONCISEINFO& p : out) {
        if (!ReadParticipant(in, order, p))
            return false;
    }
    return true;
}

bool PeerMessageCodec::ReadGlobalId(CByteStream& in, LOGICGLOBALID& out)
{
    DWORD cluster = 0, unitType = 0, unitId = 0;
    in.ReadDWORD(cluster).ReadDWORD(unitType).ReadDWORD(unitId);
    out.nClusterId = int32_t(cluster);
    out.nUnitType = int32_t(unitType);
    out.nUnitID = int32_t(unitId);
    return in.IsOk();
}

bool PeerMessageCodec::ReadFlashScreen(CByteStream& in, PeerSenderCard& out)
{
    if (!ReadSenderCard(in, out))
        return false;
    in.ReadDWORD(out.value);
    return in.IsOk();
}

// The text stands between the sender's fields and the closing word, so it must be read before the
// value.
bool PeerMessageCodec::ReadVerifyRequest(CByteStream& in, PeerSenderCard& out)
{
    if (!ReadSenderCard(in, out) || !ReadText(in, PEER_VERIFY_TEXT_LEN, out.text))
        return false;
    in.ReadDWORD(out.value);
    return in.IsOk();
}

bool PeerMessageCodec::ReadForwardText(CByteStream& in, QString& out)
{
    return ReadText(in, PEER_FORWARD_TEXT_LEN, out);
}
