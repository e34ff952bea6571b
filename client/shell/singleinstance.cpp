/*
 * Settles which process is the client and carries requests to it. Start either takes the mutex or
 * posts a show request; the winner then calls Listen, whose endpoint turns bus messages into
 * signals. The mutex outlives the endpoint, so after StopListening a later start still cannot
 * become the client.
 */
#include "client/shell/singleinstance.h"

#include "platform/windowbus.h"

#include <chrono>
#include <thread>

namespace {

constexpr int kPollMs = 100;

bool AskToShow(const QString& name)
{
    return platform::PostWindowMessage(name, SingleInstance::kShowMsg, SingleInstance::kShowRequest, 0);
}

} // namespace

SingleInstance::SingleInstance(QObject* parent)
    : QObject(parent)
    , m_mutex(kMutexName)
{
}

SingleInstance::~SingleInstance() = default;

SingleInstance::Role SingleInstance::Start(int waitMs)
{
    // A mutex that cannot be taken for any reason counts as a running client.
    if (m_mutex.TryLock())
        return Role::First;

    // The loop asks before it checks the deadline, so even a wait of 0 makes one attempt. With
    // 5000 ms and 100 ms pauses it makes about 50.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (AskToShow(QString::fromLatin1(kEndpointName)) || AskToShow(QString::fromLatin1(kWindowTitle)))
            return Role::AskedOther;
        // The running client may just have ended: then this one is the client.
        if (m_mutex.TryLock())
            return Role::First;
        if (std::chrono::steady_clock::now() >= deadline)
            return Role::NoneFound;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

bool SingleInstance::Listen()
{
    if (!m_mutex.IsLocked())
        return false;
    // The endpoint is created once; a repeated call only sets its title again.
    if (!m_endpoint) {
        m_endpoint = new platform::WindowBusEndpoint(this);
        connect(m_endpoint, &platform::WindowBusEndpoint::messageReceived, this, &SingleInstance::OnMessage);
    }
    return m_endpoint->SetTitle(QString::fromLatin1(kEndpointName));
}

void SingleInstance::StopListening()
{
    delete m_endpoint;
    m_endpoint = nullptr;
}

void SingleInstance::OnMessage(quint32 msg, quintptr wParam, qintptr lParam)
{
    if (msg == kShowMsg && wParam == kShowRequest && lParam == 0)
        emit signal_ShowRequested();
    else if (msg == platform::WM_QUIT_MSG)
        emit signal_QuitRequested();
}
