// The core object of our core-logic library. Every notification is posted to
// the event loop of the thread that called CorvelLogicInitialize and runs
// there later, never inside a call the logic layer made. The service channel
// and the keep-alive are stand-alone TCP connections of the communication
// kernel; NAT exploration is the kernel's UDP check; a joined conference is a
// kernel session with the service's conference server.
#pragma once

#include "outside/corelogic/commkernelhost.h"
#include "outside/corelogic/corefaults.h"
#include "outside/corelogic/taskqueue.h"
#include "interfaces/icorvellogiclayer.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <deque>
#include <utility>

class QObject;
class QTimer;
class ServiceChannelObject;
class P2PControlUnitObject;
class P2PConfManageObject;

class CorvelLogicLayer final : public ICorvelLogicLayer
{
public:
    CorvelLogicLayer();
    ~CorvelLogicLayer();
    CorvelLogicLayer(const CorvelLogicLayer&) = delete;
    CorvelLogicLayer& operator=(const CorvelLogicLayer&) = delete;

    int CorvelLogicInitialize(ICorvelLogicLayerCallback* pCallback) override;
    int CorvelLogicUninitialize() override;
    int CorvelLogicReserved2() override { return 0; }
    int CorvelLogicSetMyGlobalID(LOGICGLOBALID myGlobalID) override;
    int CorvelLogicReserved4() override { return 0; }
    int CorvelLogicReserved5() override { return 0; }
    int CorvelLogicReserved6() override { return 0; }
    int CorvelLogicReserved7() override { return 0; }
    int CorvelLogicCreateMiscellaneousProcessObject(LPCTSTR lpszSvrAddr, unsigned short nSvrPort,
        ICorvelLogicMiscellaneousProcessObjectCallback* pCallback) override;
    int CorvelLogicReleaseMiscellaneousProcessObject() override;
    int CorvelLogicNatStatusExplore(LPCTSTR lpszSvrAddr, unsigned short nSvrPort) override;
    int CorvelLogicReleaseNatStatusExplore() override;
    int CorvelLogicCreateP2PControlUnitObject(LPCTSTR lpszSvrAddr, unsigned short nSvrPort, const BYTE* pBlob,
        DWORD dwBlobLen, int nParam1, int nParam2, ICorvelLogicP2PControlUnitObjectCallback* pCallback) override;
    int CorvelLogicReleaseP2PControlUnitObject() override;
    int CorvelLogicCreateP2PConfManageObject(int nKind, LPCTSTR lpszSvrAddr, unsigned short nSvrPort,
        ICorvelLogicP2PConfManageObjectCallback* pCallback, LPCTSTR lpszText1, LPCTSTR lpszText2, const BYTE* pBlob,
        DWORD dwBlobLen, const CLogicGlobalIDArray& ids) override;
    int CorvelLogicReleaseP2PConfManageObject(int nKind) override;

private:
    void Post(std::function<void()> task);
    // Checks a server address given by the layer: dotted text of 1 to 15 chars.
    static bool ReadAddress(LPCTSTR text, QString* address);
    void OpenChannel(ServiceChannelObject* channel);
    // True for a request the faults say is never to be sent.
    bool WithholdRequest(const BYTE* data, DWORD length);
    void OnChannelFrame(ServiceChannelObject* channel, uint32_t type, const QByteArray& payload);
    // Releasing parks an open connection for a grace period; a new request
    // for the same service in that time takes it back instead of connecting.
    void ParkChannel();
    ServiceChannelObject* UnparkChannel(const QString& address, int port,
        ICorvelLogicMiscellaneousProcessObjectCallback* face);
    void RetireChannel();
    void RetireParked();
    void Retire(ServiceChannelObject* channel);
    bool Holds(ServiceChannelObject* channel, uint64_t epoch) const;
    void OpenUnit(P2PControlUnitObject* unit, QString address, int port);
    void OnUnitFrame(P2PControlUnitObject* unit, uint32_t type, const QByteArray& payload);
    bool HookPeerSend(P2PControlUnitObject* unit, const QByteArray& frame);
    void LoseUnit(P2PControlUnitObject* unit, int code);
    void RetireUnit();
    void OpenConference(P2PConfManageObject* conference);
    void RetireConference(int kind);
    // Creations waiting for the relay's answer fail when the relay goes.
    void ConferenceControlLost();
    void StopNat();
    void OnConnectionClosed(int reason, int connection, int checkNum);

    ICorvelLogicLayerCallback* m_pFace = nullptr;
    // Notifications not yet delivered run from it; its timers are the core's.
    std::unique_ptr<TaskQueue> m_pContext;
    CommKernelHost m_kernel;
    CoreFaults m_faults;
    // Offline-message requests sent so far, for the hold-offline fault.
    int m_offlineAsks = 0;
    LOGICGLOBALID m_myID;
    QByteArray m_token;
    ServiceChannelObject* m_pChannel = nullptr;
    ServiceChannelObject* m_pParked = nullptr;
    P2PControlUnitObject* m_pUnit = nullptr;
    int m_nNatConnection = -1;
    int m_nNatCheckNum = -1;
    bool m_bNatPending = false;
    std::unique_ptr<QTimer> m_natTimer;
    // Released objects wait here until the tasks queued before their release
    // have run; whatever is left goes with the uninitialisation.
    std::deque<std::pair<uint64_t, std::unique_ptr<ServiceChannelObject>>> m_retiredChannels;
    std::deque<std::pair<uint64_t, std::unique_ptr<P2PControlUnitObject>>> m_retiredUnits;
    std::deque<std::pair<uint64_t, std::unique_ptr<P2PConfManageObject>>> m_retiredConferences;
    // One conference object per kind (1 creates, 2 joins).
    P2PConfManageObject* m_conferences[2] = { nullptr, nullptr };
    uint64_t m_nRetireSerial = 0;
    QByteArray m_heldPeerFrame;
    uint64_t m_nHeldSerial = 0;
    void SweepLater();
};
