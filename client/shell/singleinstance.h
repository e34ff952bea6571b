// One client per user: the first process holds the named mutex "OXU" for its
// whole life and takes show requests on a bus endpoint of a fixed name, so a
// later start reaches it whatever its window title says (the title changes
// when a user signs in). A later start asks the running client to show its
// main window (message 24, wParam 1002) and ends. The updater asks it to
// quit (WM_QUIT) before it replaces the client's files.
#pragma once

#include "platform/namedmutex.h"

#include <QObject>

namespace platform {
class WindowBusEndpoint;
}

class SingleInstance : public QObject
{
    Q_OBJECT
public:
    static constexpr const char* kMutexName = "OXU";
    // The main window's title while nobody is signed in; a client that only
    // listens under its title is still found through it.
    static constexpr const char* kWindowTitle = "OXU";
    // Not a window title: the endpoint that always reaches the running client.
    static constexpr const char* kEndpointName = "OXU\x1finstance";
    static constexpr quint32 kShowMsg = 24;
    static constexpr quintptr kShowRequest = 1002;
    // How long a later start waits for a client that is still starting up
    // (it holds the mutex but does not listen yet).
    static constexpr int kDefaultWaitMs = 5000;

    enum class Role {
        First,      // this process is the client
        AskedOther, // the running client was asked to show itself: exit 0
        NoneFound,  // the mutex is held but nobody answers: exit -1
    };

    explicit SingleInstance(QObject* parent = nullptr);
    ~SingleInstance() override;

    // Takes the mutex, or asks the running client to show itself. Needs no
    // application object.
    Role Start(int waitMs = kDefaultWaitMs);
    // The exit code of a process that is not the first.
    static int ExitCode(Role role) { return role == Role::AskedOther ? 0 : -1; }

    // After Start gave First, with an application object: starts taking
    // show requests. False when the endpoint could not be opened.
    bool Listen();
    // Stops taking show requests (before the application object goes); the
    // mutex stays held until this object goes.
    void StopListening();

signals:
    void signal_ShowRequested();
    void signal_QuitRequested();

private:
    void OnMessage(quint32 msg, quintptr wParam, qintptr lParam);

    platform::NamedMutex m_mutex;
    platform::WindowBusEndpoint* m_endpoint = nullptr;
};
