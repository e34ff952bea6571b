// The P2P control unit: the keep-alive registration on the service's relay
// port. It stays registered while the sign-in lasts; the service tells it
// when the sign-in is lost (signed in elsewhere, service shutting down).
// Peer messages, presence, the own profile and watches travel as relay
// frames; the service stamps the sender on what it passes on.
#pragma once

#include "outside/corelogic/alonechannel.h"
#include "interfaces/icorvellogicp2pcontrolunitobject.h"

#include <QByteArray>
#include <QTimer>

#include <functional>
#include <memory>

class IBaseCommItemFuncComponent;
class ICorvelLogicP2PControlUnitObjectCallback;

class P2PControlUnitObject final : public ICorvelLogicP2PControlUnitObject
{
public:
    explicit P2PControlUnitObject(ICorvelLogicP2PControlUnitObjectCallback* pFace);
    ~P2PControlUnitObject() = default;

    int P2PControlUnitReserved0() override { return 0; }
    int SendP2PData(int nDiffFlag, const BYTE* pData, DWORD dwLength, LOGICGLOBALID receiver) override;
    int SetMyPresence(int nPresence) override;
    int UpdateMyProfile(const BYTE* pData, DWORD dwLength) override;
    int WatchUser(LOGICGLOBALID user) override;
    int UnwatchUser(LOGICGLOBALID user) override;

    // Sends one relay frame; false when the unit cannot send.
    bool SendFrame(uint32_t type, const QByteArray& payload);

    // Told faults may take a peer-message frame over (delay, repeat,
    // reorder); true when it did.
    std::function<bool(const QByteArray& frame)> sendHook;

    // Runs a task later on the owner's thread (never inside the caller's call).
    std::function<void(std::function<void()>)> post;

    ICorvelLogicP2PControlUnitObjectCallback* face;
    AloneChannel receiver;
    IBaseCommItemFuncComponent* component = nullptr;
    int connection = -1;
    int checkNum = -1;
    // Waits for the service to take the registration.
    std::unique_ptr<QTimer> registerTimer;
    bool registered = false;
    bool released = false;
    bool lost = false;
};
