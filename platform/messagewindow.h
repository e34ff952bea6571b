// A hidden message window (CreateWindow + SetTimer + PostMessage) over QtCore.
// It lives on the thread that creates it; timers and posted messages are
// delivered to its handler on that thread by that thread's event loop.
#pragma once

#include "platform/wintypes.h"

#include <QHash>
#include <QObject>

#include <functional>

class QTimer;

namespace platform {

constexpr uint32_t WM_TIMER_MSG = 0x0113;
constexpr uint32_t WM_USER_MSG = 0x0400;

class MessageWindow : public QObject
{
    Q_OBJECT
public:
    // The handler gets (message, wParam, lParam); a timer arrives as
    // (WM_TIMER_MSG, timer id, 0).
    using Handler = std::function<void(uint32_t, WPARAM, LPARAM)>;

    explicit MessageWindow(Handler handler, QObject* parent = nullptr);
    ~MessageWindow() override;

    // Starts or restarts the repeating timer `id`. Owner thread only.
    bool SetTimer(uintptr_t id, uint32_t elapseMs);
    // Stops timer `id`; false when there was none. Owner thread only.
    bool KillTimer(uintptr_t id);
    bool HasTimer(uintptr_t id) const;

    // Queues a message for the handler; callable from any thread. Messages
    // from one thread arrive in the order posted. Dropped when the window is
    // destroyed first.
    void PostMessage(uint32_t msg, WPARAM wParam, LPARAM lParam);

    // Calls the handler at once on the calling (owner) thread.
    void SendMessage(uint32_t msg, WPARAM wParam, LPARAM lParam);

private:
    void Deliver(uint32_t msg, WPARAM wParam, LPARAM lParam);

    Handler m_handler;
    QHash<uintptr_t, QTimer*> m_timers;
};

} // namespace platform
