/*
 * Sends numbered packets from a worker thread and checks received ones against a running count.
 * Both sides build on one format, "voice ", a number from 1 and 60 filler bytes, so they must
 * change together. Stopping sets an atomic flag that the worker reads between packets, then joins
 * it.
 */
#include "service/tools/voiceprobe.h"

#include <QCoreApplication>
#include <QString>

#include <chrono>
#include <cstdio>
#include <string>

VoiceProbe::~VoiceProbe() { StopSending(); }

int VoiceProbe::OnAudioData(const BYTE* pData, int nLength, LOGICGLOBALID sender)
{
    const std::string packet(reinterpret_cast<const char*>(pData), pData && nLength > 0 ? size_t(nLength) : 0);
    const std::string want = "voice " + std::to_string(m_nReceived + 1);
    // The length tells apart numbers that share a prefix: when 1 is due, packet 12 also starts
    // with "voice 1" but has 68 bytes, not 67. One mismatch marks the whole run.
    if (packet.rfind(want, 0) != 0 || packet.size() != want.size() + 60)
        m_bInOrder = false;
    ++m_nReceived;
    if (m_nReceived == expected) {
        std::printf("voice received %d from %d %s\n", m_nReceived, sender.nUnitID,
            m_bInOrder ? "in order" : "out of order");
        std::fflush(stdout);
        if (onAllReceived)
            onAllReceived();
    }
    return 0;
}

int VoiceProbe::OnMemberEvent(int nEvent, LOGICGLOBALID participant, LPCTSTR lpszNickName)
{
    std::printf("member %s: %d %s\n", nEvent == 1 ? "came" : "left", participant.nUnitID,
        lpszNickName ? QString::fromStdU16String(lpszNickName).toUtf8().constData() : "");
    std::fflush(stdout);
    if (onMember)
        onMember(nEvent);
    return 0;
}

void VoiceProbe::StartSending(IAudioSessionCallObject* pSession, int count)
{
    // Assigning over a thread that is still joinable would terminate the program, and the old loop
    // must end before its flag is cleared.
    StopSending();
    m_bStop = false;
    m_sender = std::thread([this, pSession, count] {
        for (int i = 1; i <= count && !m_bStop; ++i) {
            // A 20 ms frame's worth of bytes after the number.
            std::string packet = "voice " + std::to_string(i) + std::string(60, 'x');
            pSession->SendAudioData(reinterpret_cast<const BYTE*>(packet.data()), int(packet.size()));
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        // Queued to the application's thread, so onAllSent can call StopSending without the worker
        // joining itself.
        if (!m_bStop && QCoreApplication::instance())
            QMetaObject::invokeMethod(QCoreApplication::instance(), [this] {
                if (onAllSent)
                    onAllSent();
            }, Qt::QueuedConnection);
    });
}

void VoiceProbe::StopSending()
{
    m_bStop = true;
    if (m_sender.joinable())
        m_sender.join();
}
