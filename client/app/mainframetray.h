// The main window's tray icon and the message reminders it flashes: the icon
// shows the presence (grey when signed out); while messages wait, it
// alternates every 500 ms between the picture of the first waiting sender
// (the system-message picture for negative unit ids) and an empty one. The
// icon and the flash timer are children of the main window, which connects
// their signals to its slots. GUI thread only.
#pragma once

#include "interfaces/logicrecords.h"

#include <QList>
#include <QMap>
#include <QString>

class QSystemTrayIcon;
class QTimer;
class QWidget;

class MainFrameTray
{
public:
    explicit MainFrameTray(QWidget* frame);
    MainFrameTray(const MainFrameTray&) = delete;
    MainFrameTray& operator=(const MainFrameTray&) = delete;

    QSystemTrayIcon* icon() const { return m_icon; }
    QTimer* flashTimer() const { return m_flashTimer; }
    QString picture() const { return m_picture; }
    bool isFlashing() const { return m_flashing; }
    // Unit ids of the waiting senders, first come first.
    QList<int> pending() const { return m_pending; }

    void SetPicture(const QString& path);
    void ShowSignedOut();
    // The picture of presence 1 to 4; other values leave the icon as it is.
    void ShowPresence(int presence);

    // Queues a sender once; the first starts the flashing.
    void AddReminder(const StructFriendInfo& info);
    // One flash step.
    void Flash();
    // Takes the reminder of `unitId` (0: the first waiting) out of the queue
    // into `record`; false when nothing waits or `unitId` does not.
    bool TakeReminder(int unitId, int* takenId, StructFriendInfo* record);
    // After a reminder was taken: back to `presence` when none waits,
    // else the next sender's picture.
    void ShowNextReminder(int presence);
    // Stops the flashing and forgets every reminder.
    void ClearReminders();

private:
    QString ReminderPicture(int unitId) const;

    QSystemTrayIcon* m_icon = nullptr;
    QTimer* m_flashTimer = nullptr;
    QString m_picture;
    QList<int> m_pending;
    QMap<int, StructFriendInfo> m_pendingRecords;
    bool m_flashing = false;
};
