/*
 * Packs each peer message, presence, profile or watch request into a relay frame and hands it to
 * SendFrame, which alone decides whether the unit can send. Bad arguments give -1 before the
 * unit's state is looked at; a unit that is unregistered, lost, released or without a component
 * gives -10.
 */
#include "outside/corelogic/p2pcontrolunitobject.h"

#include "interfaces/ibasecommitemfunccomponent.h"
#include "outside/corelogic/kernelframes.h"

#include <QtEndian>

namespace {

constexpr int UNIT_GONE = -10;

// Big-endian, four bytes a value; negatives keep their two's complement bits, so -1 goes out as FF
// FF FF FF.
QByteArray Words(std::initializer_list<int> values)
{
    QByteArray b(int(values.size()) * 4, Qt::Uninitialized);
    char* p = b.data();
    for (int v : values) {
        qToBigEndian<quint32>(quint32(v), p);
        p += 4;
    }
    return b;
}

QByteArray IdWords(const LOGICGLOBALID& id) { return Words({ id.nUnitType, id.nClusterId, id.nUnitID }); }

} // namespace

P2PControlUnitObject::P2PControlUnitObject(ICorvelLogicP2PControlUnitObjectCallback* pFace)
    : face(pFace)
{
}

bool P2PControlUnitObject::SendFrame(uint32_t type, const QByteArray& payload)
{
    if (released || lost || !registered || !component)
        return false;
    // Any nonzero result becomes false, so callers report a failed send just like a missing
    // registration.
    return component->SendApplicationData(type, reinterpret_cast<const uint8_t*>(payload.constData()),
               uint32_t(payload.size()), 0, 0, 0)
        == 0;
}

int P2PControlUnitObject::SendP2PData(int nDiffFlag, const BYTE* pData, DWORD dwLength, LOGICGLOBALID receiver)
{
    if (!pData || dwLength == 0 || dwLength > corelink::MAX_LOGIC_MESSAGE)
        return -1;
    // Sixteen bytes of header (receiver, then flag) precede the data, and the length limit above
    // covers the data alone.
    QByteArray frame = IdWords(receiver) + Words({ nDiffFlag });
    frame.append(reinterpret_cast<const char*>(pData), qsizetype(dwLength));
    // The hook comes before the state checks, so a frame it takes reports 0 even while
    // unregistered.
    if (sendHook && sendHook(frame))
        return 0;
    return SendFrame(corelink::FRAME_RELAY_SEND, frame) ? 0 : UNIT_GONE;
}

int P2PControlUnitObject::SetMyPresence(int nPresence)
{
    return SendFrame(corelink::FRAME_RELAY_PRESENCE, Words({ nPresence })) ? 0 : UNIT_GONE;
}

int P2PControlUnitObject::UpdateMyProfile(const BYTE* pData, DWORD dwLength)
{
    // A zero length passes here, unlike in SendP2PData, and sends an empty profile.
    if (!pData || dwLength > corelink::MAX_LOGIC_MESSAGE)
        return -1;
    const QByteArray profile(reinterpret_cast<const char*>(pData), qsizetype(dwLength));
    return SendFrame(corelink::FRAME_RELAY_PROFILE, profile) ? 0 : UNIT_GONE;
}

int P2PControlUnitObject::WatchUser(LOGICGLOBALID user)
{
    return SendFrame(corelink::FRAME_RELAY_WATCH, IdWords(user)) ? 0 : UNIT_GONE;
}

int P2PControlUnitObject::UnwatchUser(LOGICGLOBALID user)
{
    return SendFrame(corelink::FRAME_RELAY_UNWATCH, IdWords(user)) ? 0 : UNIT_GONE;
}
