/*
 * Puts the settings store, the change flags, the hub account and the auto-start entry into a known
 * state around a test, and finds out what a save wrote. SetUp and TearDown share ResetStore, so a
 * test neither inherits nor leaves behind stored values. Keys are listed through a QSettings
 * opened on the store, while values are read and written through the global settings object the
 * window also works with.
 */
#include "tests/client/settings/settingstestsupport.h"

#include "client/shell/globalsettings.h"
#include "client/shell/pentagon.h"
#include "platform/autostart.h"

#include <QApplication>
#include <QSettings>

namespace {

const char kUntouched[] = "~untouched~";

GlobalSettings* Settings()
{
    return Pentagon::GetGlobalSettings();
}

QStringList AllKeys()
{
    QSettings store(QStringLiteral("OXU"), QStringLiteral("GlobalSettings"));
    return store.allKeys();
}

} // namespace

void SettingsTest::SetUp()
{
    ResetStore();
    platform::AutoStart::Disable();
}

void SettingsTest::TearDown()
{
    // The window goes first, so no page is still alive while the keys are removed and seeded
    // again.
    window.reset();
    platform::AutoStart::Disable();
    ResetStore();
}

void SettingsTest::ResetStore()
{
    for (const QString& key : AllKeys())
        Settings()->Remove(key);
    InitGlobalSettingsDefaults();
    // Cleared after the removals and the seeding, so a flag raised by either does not survive into
    // the test.
    ClearFlags();
    Pentagon::GetCurrentUser()->SetAccount(QString());
    Pentagon::GetSharedState()->SetValue(0);
}

void SettingsTest::ClearFlags()
{
    for (int i = 0; i < GlobalSettings::ChangedFlagCount; ++i)
        Settings()->SetChangedFlag(i, 0);
}

QList<int> SettingsTest::MarkedFlags()
{
    QList<int> marked;
    for (int i = 0; i < GlobalSettings::ChangedFlagCount; ++i) {
        if (Settings()->GetChangedFlag(i))
            marked << i;
    }
    return marked;
}

void SettingsTest::UseAccount(const QString& account, bool known, int state)
{
    Pentagon::GetCurrentUser()->SetAccount(account);
    if (known) {
        Settings()->SetValue(account, account);
        Settings()->SeedAccountSettings(account);
    }
    // The state is set last, when the account and its seeded keys are already in place.
    Pentagon::GetSharedState()->SetValue(state);
}

QVariant SettingsTest::Stored(const QString& key)
{
    return Settings()->GetValue(key);
}

void SettingsTest::Store(const QString& key, const QVariant& value)
{
    Settings()->SetValue(key, value);
}

QMap<QString, QString> SettingsTest::Snapshot()
{
    QMap<QString, QString> values;
    for (const QString& key : AllKeys())
        values.insert(key, Settings()->GetValue(key).toString());
    return values;
}

QMap<QString, QString> SettingsTest::KeysWrittenBy(const std::function<void()>& save)
{
    // A key saved with its old value still counts: StartMusic at 2 becomes the marker, the save
    // puts 2 back, and 2 differs from the marker. The callback sees markers if it reads the store,
    // so pages must be loaded before the call. Unwritten keys are restored as text, whatever type
    // they had.
    const QMap<QString, QString> before = Snapshot();
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        Settings()->SetValue(it.key(), QString::fromLatin1(kUntouched));
    save();
    QMap<QString, QString> written;
    const QMap<QString, QString> after = Snapshot();
    for (auto it = after.cbegin(); it != after.cend(); ++it) {
        if (it.value() != QLatin1String(kUntouched))
            written.insert(it.key(), it.value());
    }
    // Back to what was stored, with the writes on top.
    for (auto it = before.cbegin(); it != before.cend(); ++it) {
        if (!written.contains(it.key()))
            Settings()->SetValue(it.key(), it.value());
    }
    return written;
}
