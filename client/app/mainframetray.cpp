/*
 * Keeps a queue of waiting senders and turns it into tray pictures. AddReminder puts the id in
 * m_pending and the record in m_pendingRecords, and the first entry starts the timer; each Flash
 * call then swaps between the head's picture and a blank one. TakeReminder removes an entry from
 * both containers but touches neither timer nor icon, so ShowNextReminder has to follow it to
 * repaint or to stop the flashing.
 */
#include "client/app/mainframetray.h"

#include <QIcon>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

namespace {

const QString kResources = QStringLiteral(":/MainFrame/Resources/");
const int kFlashPeriodMs = 500;

// The flash phase is one for the whole process and is never reset: true
// when the next tick shows the picture.
bool g_flashPicturePhase = false;

} // namespace

MainFrameTray::MainFrameTray(QWidget* frame)
    : m_icon(new QSystemTrayIcon(frame))
    , m_flashTimer(new QTimer(frame))
{
}

void MainFrameTray::SetPicture(const QString& path)
{
    m_picture = path;
    m_icon->setIcon(QIcon(path));
}

void MainFrameTray::ShowSignedOut()
{
    SetPicture(kResources + QStringLiteral("logo_gray.png"));
}

void MainFrameTray::ShowPresence(int presence)
{
    // Indexed by presence minus one: presence 3 reads pictures[2], the plain logo. The range check
    // keeps the index inside the array.
    static const char* const pictures[] = {"logo_hide.png", "logo_busy.png", "logo.png", "logo_leave.png"};
    if (presence >= 1 && presence <= 4)
        SetPicture(kResources + QLatin1String(pictures[presence - 1]));
}

QString MainFrameTray::ReminderPicture(int unitId) const
{
    if (unitId < 0)
        return kResources + QStringLiteral("default_small_sys_msg.png");
    return kResources
        + QStringLiteral("avatar/32x32/default_small_%1.png").arg(m_pendingRecords.value(unitId).nPictureIndex);
}

void MainFrameTray::AddReminder(const StructFriendInfo& info)
{
    const int id = info.globalID.nUnitID;
    if (m_pending.contains(id))
        return;
    // Read before the append; afterwards the queue is never empty and the timer would not start.
    const bool start = m_pending.isEmpty();
    m_pending.append(id);
    m_pendingRecords.insert(id, info);
    if (start) {
        SetPicture(ReminderPicture(id));
        m_flashTimer->start(kFlashPeriodMs);
        m_flashing = true;
    }
}

void MainFrameTray::Flash()
{
    if (g_flashPicturePhase) {
        if (!m_pending.isEmpty())
            SetPicture(ReminderPicture(m_pending.first()));
    } else {
        SetPicture(kResources + QStringLiteral("none.png"));
    }
    g_flashPicturePhase = !g_flashPicturePhase;
}

bool MainFrameTray::TakeReminder(int unitId, int* takenId, StructFriendInfo* record)
{
    if (m_pending.isEmpty())
        return false;
    int id = unitId;
    // Id 0 stands for the head of the queue, and the id really taken goes back through takenId.
    if (id == 0) {
        id = m_pending.takeFirst();
    } else {
        if (!m_pending.contains(id))
            return false;
        m_pending.removeOne(id);
    }
    *takenId = id;
    *record = m_pendingRecords.take(id);
    return true;
}

void MainFrameTray::ShowNextReminder(int presence)
{
    if (m_pending.isEmpty()) {
        ShowPresence(presence);
        m_icon->show();
        m_flashTimer->stop();
        m_flashing = false;
        m_pendingRecords.clear();
    } else {
        SetPicture(ReminderPicture(m_pending.first()));
    }
}

// The icon keeps its last picture, perhaps the blank one, until the caller sets another.
void MainFrameTray::ClearReminders()
{
    m_flashTimer->stop();
    m_pending.clear();
    m_pendingRecords.clear();
    m_flashing = false;
}
