// Whether the settings reach their files (the settings store, and the other
// files a settings change writes, such as the autostart entry), and the one
// notice the user gets when they cannot: once each time they stop being
// written (not again while the notice is open), naming why, in the language
// in use. The changes stay in use meanwhile; while a write is owed it is
// tried again every few seconds, so it lands as soon as the disk takes it. The notice
// has its own information box, so that a question open in the shared box is
// never replaced. Lives on the GUI thread; writes on other threads are
// heard there.
#pragma once

#include "client/shell/widgets/storenotice.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class MessageWindow;
class QSettings;

class SettingsHealth : public QObject
{
    Q_OBJECT

public:
    static constexpr int kRetryMs = 5000;

    // Starts listening to the settings' writes (once; GUI thread, after the
    // application object).
    static void Install();
    // Stops listening (tests).
    static void Uninstall();

    // Writes a file that goes with the settings, named `what`: `write` puts
    // the whole file in place (or removes it) and says whether it could,
    // with errno set when not. A write that fails is told and tried again
    // until it lands; a newer write of the same file replaces one still
    // owed. True when it landed now.
    static bool Write(const QString& what, const std::function<bool()>& write);
    // The same for a change of an INI file (QSettings' format), made on a
    // copy that replaces the file only once written whole.
    static bool EditIni(const QString& what, const QString& path, const std::function<void(QSettings&)>& change);

    // Why a write failed (an errno value), in the user's words.
    static QString Reason(int error);
    static QString NoticeText(int error);
    // The box (created on first use), and how often it was shown.
    static MessageWindow* Box();
    static int TimesTold();

private:
    SettingsHealth();
    void Note(bool written, int error);
    void Retry();

    QTimer m_retry;
    StoreNotice m_notice;
    // Files other than the store whose newest write has not landed.
    QMap<QString, std::function<bool()>> m_owed;
};
