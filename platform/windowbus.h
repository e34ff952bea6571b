// FindWindow by title and PostMessage between processes of one user.
// Each top-level window that others look up by title owns an endpoint that is
// registered under its current title in the private runtime folder; a title
// change takes effect at once. A message is (msg, wParam, lParam).
#pragma once

#include "platform/wintypes.h"

#include <QObject>
#include <QString>

class QLocalServer;

namespace platform {

constexpr uint32_t WM_QUIT_MSG = 0x0012;
constexpr uint32_t WM_SHOWWINDOW_MSG = 24;

class WindowBusEndpoint : public QObject
{
    Q_OBJECT
public:
    explicit WindowBusEndpoint(QObject* parent = nullptr);
    ~WindowBusEndpoint() override;

    // Registers under `title` (an empty title unregisters). False when another
    // live window already holds that title.
    bool SetTitle(const QString& title);
    // The registered title; empty when none is held.
    QString Title() const { return m_title; }

signals:
    void messageReceived(quint32 msg, quintptr wParam, qintptr lParam);

private:
    void OnNewConnection();

    QLocalServer* m_server = nullptr;
    QString m_title;
};

// True when a window with exactly this title is registered and alive.
bool FindWindowByTitle(const QString& title);

// Delivers the message to the window with exactly this title; false when
// there is no such window or the message could not be handed over.
bool PostWindowMessage(const QString& title, uint32_t msg, WPARAM wParam, LPARAM lParam);

// GetWindowThreadProcessId: the process that holds the window with exactly
// this title, as the kernel reports the listening end (never what the
// window says of itself); 0 when there is no such window or it belongs to
// another user.
qint64 WindowProcessId(const QString& title);

} // namespace platform
