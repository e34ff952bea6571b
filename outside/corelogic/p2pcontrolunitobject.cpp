#include "p2pcontrolunitobject.h"

#include "icorvellogicp2pcontrolunitobjectcallback.h"

namespace {
constexpr int SEND_FAILED_UNREACHABLE = -20;
}

P2PControlUnitObject::P2PControlUnitObject(ICorvelLogicP2PControlUnitObjectCallback* pFace)
    : face(pFace)
{
}

int P2PControlUnitObject::SendP2PData(int nDiffFlag, const BYTE* pData, DWORD dwLength, LOGICGLOBALID)
{
    if (!pData || dwLength == 0)
        return -1;
    if (released || lost)
        return -10;
    // (tag, code): the layer swaps them for the client.
    if (post && face) {
        ICorvelLogicP2PControlUnitObjectCallback* f = face;
        post([f, nDiffFlag] { f->OnP2PSendFailed(nDiffFlag, SEND_FAILED_UNREACHABLE); });
    }
    return 0;
}

int P2PControlUnitObject::SetMyPresence(int) { return released || lost ? -10 : 0; }

int P2PControlUnitObject::UpdateMyProfile(const BYTE*, DWORD) { return released || lost ? -10 : 0; }

int P2PControlUnitObject::WatchUser(LOGICGLOBALID) { return released || lost ? -10 : 0; }

int P2PControlUnitObject::UnwatchUser(LOGICGLOBALID) { return released || lost ? -10 : 0; }
