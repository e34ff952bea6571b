/*
 * Drives one probe: StartProbing opens the session, its ready notice starts the timer, and each
 * tick sends the same message until StopProbing. The answer count and the last reported value
 * outlive the session, so they can be read after it is closed. The destructor stops once more,
 * which does no harm after an earlier stop.
 */
#include "darvic/checknodeudp.h"

#include "darvic/gatewaymessages.h"

namespace darvic {

using namespace gateway;

namespace {
// The checker's 1000 ms allow about 50 probes to a node, less the time its session takes to open.
constexpr int PROBE_PERIOD_MS = 20;
}

CCheckNodeUDP::CCheckNodeUDP(
    const std::u16string& address, int port, int weight, int groupID, IWendmarkSimpleCall* mainObject)
    : m_address(address.substr(0, MAX_NODE_ADDRESS_CHARS))
    , m_nPort(port)
    , m_nWeight(weight)
    , m_nGroupID(groupID)
    , m_pMainObject(mainObject)
{
    m_timer.setTimerType(Qt::PreciseTimer);
    m_timer.setInterval(PROBE_PERIOD_MS);
    QObject::connect(&m_timer, &QTimer::timeout, this, [this] { SendProbe(); });
}

CCheckNodeUDP::~CCheckNodeUDP()
{
    StopProbing();
}

void CCheckNodeUDP::StartProbing()
{
    // OnUDPSessionReady starts the timer only while this is true, so it is set before Open.
    m_bProbing = true;
    if (m_session)
        return;
    m_session = std::make_unique<CSsnSvrUDP>(this, m_pMainObject, m_address, m_nPort);
    m_session->Open(PROBE_STREAM_ID, m_nGroupID);
}

void CCheckNodeUDP::StopProbing()
{
    m_timer.stop();
    m_bProbing = false;
    if (m_session) {
        // No answer arrives once the session is closed.
        m_session->Close();
        m_session.reset();
    }
}

void CCheckNodeUDP::OnUDPData(const uint8_t* data, int length)
{
    if (!data || length < 4 || PeekType(data, length) != MSG_PROBE_ANSWER)
        return;
    ++m_nAnswers;
    ProbeAnswer answer;
    if (m_bProbing && Decode(data, length, &answer))
        m_nReportedValue = answer.value;
}

void CCheckNodeUDP::OnUDPSessionReady(int result)
{
    if (result >= 0 && m_bProbing)
        m_timer.start();
}

void CCheckNodeUDP::SendProbe()
{
    static const Bytes probe = Encode(Probe {});
    if (m_session)
        m_session->Send(probe.data(), int(probe.size()));
}

} // namespace darvic
