// One probe of the node checker: a voice session to one call node that
// sends a probe every 20 ms once it is ready and counts the node's answers.
// Call's thread, except OnUDPData (a kernel thread), which only updates the
// atomic counters.
#pragma once

#include "darvic/iudpsink.h"
#include "darvic/ssnsvrudp.h"
#include "interfaces/iwendmarksimplecall.h"

#include <QObject>
#include <QTimer>

#include <atomic>
#include <memory>
#include <string>

namespace darvic {

class CCheckNodeUDP : public QObject, public IUDPSink
{
public:
    CCheckNodeUDP(const std::u16string& address, int port, int weight, int groupID, IWendmarkSimpleCall* mainObject);
    ~CCheckNodeUDP() override;

    // Opens the probe session (stream 1000, the checker's group).
    void StartProbing();
    // Stops the timer and closes the session.
    void StopProbing();

    const std::u16string& Address() const { return m_address; }
    int Port() const { return m_nPort; }
    int Weight() const { return m_nWeight; }
    int Answers() const { return m_nAnswers; }
    int ReportedValue() const { return m_nReportedValue; }

    // IUDPSink
    void OnUDPData(const uint8_t* data, int length) override;
    void OnUDPSessionReady(int result) override;

private:
    void SendProbe();

    std::u16string m_address;
    int m_nPort;
    int m_nWeight;
    int m_nGroupID;
    std::atomic<int> m_nReportedValue { 0 };
    std::atomic<int> m_nAnswers { 0 };
    std::atomic<bool> m_bProbing { false };
    IWendmarkSimpleCall* m_pMainObject;
    std::unique_ptr<CSsnSvrUDP> m_session;
    QTimer m_timer;
};

} // namespace darvic
