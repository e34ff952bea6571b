// What the parts of the logic layer's call object share: the core object,
// the client's callback, the login state, the service's address, the own
// identity, the keep-alive unit and the faces the core calls back on. One
// context belongs to one CSendalMainCallObject, which owns it and hands it to
// each of its parts; everything in it is used on the call object's thread.
#pragma once

#include "interfaces/corvelcorelogic.h"
#include "interfaces/iaudiosessioncallobject.h"
#include "interfaces/isendallogicobjectcallback.h"
#include "interfaces/logicrecords.h"
#include "logiclayer/bytestream.h"
#include "logiclayer/logicconstants.h"

#include <memory>

namespace logiclayer {

// The faces of the call object that the core and the client are given.
struct CLogicFaces
{
    ICorvelLogicLayerCallback* pLayer = nullptr;
    ICorvelLogicMiscellaneousProcessObjectCallback* pChannel = nullptr;
    ICorvelLogicP2PControlUnitObjectCallback* pP2PUnit = nullptr;
    ICorvelLogicP2PConfManageObjectCallback* pConference = nullptr;
    ICorvelLogicP2PConfManageObject_Assist_Callback* pConferenceAssist = nullptr;
    IBaseCorvelLogicP2PConfEntityObjectCallback* pEntity = nullptr;
    IAudioSessionCallObject* pAudio = nullptr;
};

// Gives the core object back to the library that made it. Without a destroy
// entry point (a core bound by a test) nothing is given back.
struct CCoreRelease
{
    PFN_DestroyCorvelLogicObject pfnDestroy = nullptr;
    void operator()(ICorvelLogicLayer* pCore) const
    {
        if (pfnDestroy)
            pfnDestroy(pCore);
    }
};

struct CLogicContext
{
    bool IsSignedIn() const { return status == LoginStatus::KaSetupSuccess; }
    ICorvelLogicLayer* Core() const { return pCore.get(); }
    void WriteOwnID(CByteStream& s, IdOrder order = IdOrder::TypeFirst) const { s.WriteID(myGlobalID, order); }
    void ClearMyIdentity()
    {
        myGlobalID = LOGICGLOBALID();
        myInfo = StructFriendInfo();
    }

    std::unique_ptr<ICorvelLogicLayer, CCoreRelease> pCore;
    ISendalLogicObjectCallback* pCallback = nullptr;
    CLogicFaces faces;
    LoginStatus status = LoginStatus::None;
    WCHAR szServerAddr[SERVER_ADDR_LEN] = {};
    unsigned short nServerPort = 0;
    // The own identity, from the login answer.
    LOGICGLOBALID myGlobalID;
    StructFriendInfo myInfo;
    WCHAR szMyNickName[MY_NICKNAME_LEN] = {};
    // The keep-alive unit: the core's, handed over when it was set up.
    ICorvelLogicP2PControlUnitObject* pP2PControlUnit = nullptr;
    // The profile of the last UpdateProfile: its answer hands it to peers.
    StructFriendInfo pendingProfile;
};

} // namespace logiclayer
