// The node checker: picks the call node that carries a call. One node is
// taken at once; with several, each is probed for one second and the rules
// of NodeChoice decide. Runs on the call's thread (a QObject with its timer);
// it loads its own copy of the simple-call library for the probes.
#pragma once

#include "darvic/checknodeudp.h"
#include "darvic/gatewaymessages.h"
#include "darvic/ichecknode.h"
#include "darvic/nodechoice.h"
#include "platform/libraryloader.h"

#include <QObject>
#include <QTimer>

#include <memory>
#include <vector>

namespace darvic {

class CheckNode : public QObject
{
public:
    CheckNode();
    ~CheckNode() override;

    void StartCheck(ICheckNode* sink, const std::vector<gateway::NodeRecord>& nodes, int groupID);
    void StopCheck();
    bool IsProbing() const { return m_timer.isActive(); }

    static constexpr int PROBE_TIME_MS = 1000;

private:
    void OnSecondOver();
    void ReleaseMainObjects();

    ICheckNode* m_pSink = nullptr;
    int m_nGroupID = 0;
    platform::Library m_library;
    PFN_CreateSimpleCallMainObject m_pfnCreate = nullptr;
    PFN_DestroySimpleCallMainObject m_pfnDestroy = nullptr;
    std::vector<IWendmarkSimpleCall*> m_mainObjects;
    std::vector<std::unique_ptr<CCheckNodeUDP>> m_probes;
    QTimer m_timer;
};

} // namespace darvic
