/*
 * Picks one node from a list by probing them side by side for PROBE_TIME_MS and handing the
 * results to NodeChoice. StartCheck builds one probe per node and starts the timer; when it fires,
 * OnSecondOver stops the probes, reads their results and tells the sink. A single node is reported
 * at once without probing, and an empty list reports nothing.
 */
#include "darvic/checknode.h"

#include "darvic/ssnholder.h"
#include "platform/debugoutput.h"

#include <QString>

namespace darvic {

CheckNode::CheckNode()
{
    m_timer.setSingleShot(true);
    m_timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { OnSecondOver(); });
}

CheckNode::~CheckNode()
{
    StopCheck();
    m_probes.clear();
}

void CheckNode::StartCheck(ICheckNode* sink, const std::vector<gateway::NodeRecord>& nodes, int groupID)
{
    // A second node list must not leave the first one's probes running.
    StopCheck();
    // Only a real choice needs the library. If it does not load, the probes get a null object
    // instead.
    if (nodes.size() > 1 && CSsnHolder::LoadLibrary(&m_library, &m_pfnCreate, &m_pfnDestroy))
        for (size_t i = 0; i < nodes.size(); ++i)
            m_mainObjects.push_back(m_pfnCreate());
    m_nGroupID = groupID;
    m_pSink = sink;
    m_probes.clear();
    for (size_t i = 0; i < nodes.size(); ++i)
        m_probes.push_back(std::make_unique<CCheckNodeUDP>(nodes[i].address, nodes[i].port, nodes[i].weight, groupID,
            i < m_mainObjects.size() ? m_mainObjects[i] : nullptr));
    if (m_probes.size() == 1) {
        if (m_pSink)
            m_pSink->OnBestNodeChosen(m_probes[0]->Address().c_str(), m_probes[0]->Port());
        return;
    }
    if (m_probes.empty())
        return;
    for (auto& p : m_probes)
        p->StartProbing();
    m_timer.start(PROBE_TIME_MS);
}

void CheckNode::StopCheck()
{
    m_timer.stop();
    for (auto& p : m_probes)
        p->StopProbing();
    // Comes after the probes are stopped, as they were given these objects.
    ReleaseMainObjects();
}

void CheckNode::ReleaseMainObjects()
{
    for (IWendmarkSimpleCall* o : m_mainObjects)
        if (o && m_pfnDestroy)
            m_pfnDestroy(o);
    m_mainObjects.clear();
    // Unloaded only once the objects are destroyed, since their destroy function came from this
    // library.
    m_library.Unload();
    m_pfnCreate = nullptr;
    m_pfnDestroy = nullptr;
}

void CheckNode::OnSecondOver()
{
    // Leaves m_probes filled, so the results can still be read; their order matches the index
    // Choose returns.
    StopCheck();
    std::vector<NodeChoice::Outcome> outcomes;
    for (auto& p : m_probes)
        outcomes.push_back(NodeChoice::Outcome { p->Answers(), p->ReportedValue(), p->Weight() });
    const int chosen = NodeChoice::Choose(outcomes);
    if (chosen < 0 || !m_pSink)
        return;
    const CCheckNodeUDP& p = *m_probes[size_t(chosen)];
    platform::DebugOutput(
        QStringLiteral("bestnode ip:%1\n").arg(QString::fromStdU16String(p.Address())).toUtf8().constData());
    m_pSink->OnBestNodeChosen(p.Address().c_str(), p.Port());
}

} // namespace darvic
