/*
 * Keeps failed settings writes alive until they land and tells the user about them. Failures come
 * in through Write and EditIni, or from the settings store through its observer, and meet in Note,
 * which starts the retry timer and queues the notice. Retry runs the owed writes again and reports
 * back to Note. The notice is withdrawn only when neither m_owed nor the store owes anything.
 */
#include "client/shell/settingshealth.h"

#include "client/shell/globalsettings.h"
#include "platform/inifileedit.h"

#include <QCoreApplication>
#include <QPointer>

#include <cerrno>
#include <cstring>

namespace {

// Clears itself when the application object deletes its child, so Install and TimesTold can test
// it.
QPointer<SettingsHealth> g_health;

} // namespace

SettingsHealth::SettingsHealth()
{
    m_retry.setInterval(kRetryMs);
    connect(&m_retry, &QTimer::timeout, this, &SettingsHealth::Retry);
}

void SettingsHealth::Install()
{
    if (g_health)
        return;
    g_health = new SettingsHealth();
    g_health->setParent(QCoreApplication::instance());
    GlobalSettings::SetWriteObserver([](bool written, int error) {
        // Heard on the GUI thread, after the write that is told has ended.
        QMetaObject::invokeMethod(
            g_health.data(),
            [written, error] {
                if (g_health)
                    g_health->Note(written, error);
            },
            Qt::QueuedConnection);
    });
}

bool SettingsHealth::Write(const QString& what, const std::function<bool()>& write)
{
    Install();
    // The older write goes first: Note withdraws nothing while an entry is left, and Retry must
    // not put old content over new.
    g_health->m_owed.remove(what);
    if (write()) {
        g_health->Note(true, 0);
        return true;
    }
    // Saved at once, since later calls may change errno.
    const int error = errno;
    g_health->m_owed.insert(what, write);
    g_health->Note(false, error);
    return false;
}

bool SettingsHealth::EditIni(const QString& what, const QString& path, const std::function<void(QSettings&)>& change)
{
    // Captured by value because Retry may run this long after the caller has returned; each run
    // opens the file afresh.
    return Write(what, [path, change] {
        platform::IniFileEdit edit(path);
        change(edit.Settings());
        return edit.Commit();
    });
}

void SettingsHealth::Uninstall()
{
    GlobalSettings::SetWriteObserver({});
    delete g_health.data();
}

QString SettingsHealth::Reason(int error)
{
    switch (error) {
    case ENOSPC:
    case EDQUOT:
        return tr("the disk that holds them is full");
    case EROFS:
        return tr("the disk that holds them can only be read");
    case EACCES:
    case EPERM:
        return tr("their folder cannot be written");
    default:
        return tr("the disk refused them (%1)").arg(QString::fromLocal8Bit(std::strerror(error)));
    }
}

QString SettingsHealth::NoticeText(int error)
{
    return tr("The settings cannot be saved: %1. Your changes are in use while OXU runs and are saved as soon "
              "as the disk takes them; if OXU ends before then, they are lost.")
        .arg(Reason(error));
}

void SettingsHealth::Note(bool written, int error)
{
    if (written) {
        // Nothing owed any more: should a write fail later, that is told.
        if (m_owed.isEmpty() && !GlobalSettings().WriteOwed()) {
            m_notice.written();
            m_retry.stop();
        }
        return;
    }
    // A running timer is not restarted, so frequent failures cannot keep pushing the retry back.
    if (!m_retry.isActive())
        m_retry.start();
    // Told from the event loop, in the language in use by then (a write at
    // start-up fails before the client has chosen it), unless it landed
    // meanwhile.
    QMetaObject::invokeMethod(
        this,
        [this, error] {
            if (!m_owed.isEmpty() || GlobalSettings().WriteOwed())
                m_notice.failed([error] { return NoticeText(error); });
        },
        Qt::QueuedConnection);
}

void SettingsHealth::Retry()
{
    // Every owed write is tried; those the disk still refuses stay owed.
    bool refused = false;
    int error = 0;
    for (auto it = m_owed.begin(); it != m_owed.end();) {
        if ((*it)()) {
            it = m_owed.erase(it);
        } else {
            refused = true;
            error = errno;
            ++it;
        }
    }
    GlobalSettings settings;
    if (settings.WriteOwed())
        settings.Flush();
    // Success here covers only the files in m_owed; Note checks the store itself. With several
    // refusals, the last error is the one named.
    Note(!refused, error);
}

MessageWindow* SettingsHealth::Box()
{
    Install();
    return g_health->m_notice.box();
}

int SettingsHealth::TimesTold()
{
    return g_health ? g_health->m_notice.timesTold() : 0;
}
