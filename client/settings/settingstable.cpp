/*
 * Joins three things: the numbers by which pages mark a change, the names of the stored keys, and
 * the account those keys belong to. Reads go through Key, which works out the prefix anew each
 * time, and an unusable value gives way to the installation default. The marks are kept in the
 * store under the same numbers, so this class holds no state of its own.
 */
#include "client/settings/settingstable.h"

#include "client/shell/pentagon.h"

#include <algorithm>
#include <iterator>

namespace {

GlobalSettings* Store()
{
    return Pentagon::GetGlobalSettings();
}

} // namespace

QList<int> SettingsTable::SaveOrder()
{
    QList<int> order;
    // Walks 0 to 24, and the empty name at 5 drops out. 25 and 26 are added by hand in reversed
    // order, so an index added after them must be appended here too.
    for (int index = AutoRunAtStartUp; index <= ReadMsgHotkeyType; ++index) {
        if (!KeyName(index).isEmpty())
            order << index;
    }
    order << SendMsgHotkeyType << CustomReadMsgHotkey;
    return order;
}

QString SettingsTable::KeyName(int index)
{
    // The position is the index: the nullptr fills place 5 so that ServerAddress lands on 6.
    static const char* const kNames[] = {
        "AutoRunAtStartUp", "Language", "DBClickAction", "StartMusic", "DisplayMode", nullptr,
        "ServerAddress", "MicIndex", "MicVol", "SpeakerIndex", "SpeakerVol",
        "AutoPickupIn", "NeedPasswdIn", "AllowAutoForwardIn", "AutoForwardContactIn", "AllowManualForwardIn",
        "AutoPickupOut", "RingDurationOut", "NeedPasswdOut", "AllowAutoForwardOut", "AutoForwardContactOut",
        "AllowManualForwardOut", "VoIPServerAddress", "VoIPShowNumber", "ReadMsgHotkeyType",
        "CustomReadMsgHotkey", "SendMsgHotkeyType",
    };
    if (index < 0 || index >= int(std::size(kNames)) || !kNames[index])
        return {};
    return QString::fromLatin1(kNames[index]);
}

QString SettingsTable::Prefix()
{
    const QString account = Pentagon::GetCurrentUser()->GetAccount();
    if (!account.isEmpty() && Store()->Contains(account))
        return account + QLatin1Char('/');
    return {};
}

QString SettingsTable::AccountKey(const QString& name)
{
    return GlobalSettings::AccountKey(Pentagon::GetCurrentUser()->GetAccount(), name);
}

QVariant SettingsTable::Default(const QString& name)
{
    for (const GlobalSettingDefault& entry : GlobalSettingsDefaults()) {
        if (name == QLatin1String(entry.key))
            return entry.value;
    }
    // An unknown key gives an invalid QVariant, which ReadInt returns as 0 and ReadText as an
    // empty text.
    return {};
}

int SettingsTable::ReadInt(const QString& name, std::initializer_list<int> allowed)
{
    const QVariant stored = Store()->GetValue(Key(name));
    bool ok = false;
    // Going through text lets " 7 " count as 7, while "2.5" leaves ok false and takes the default.
    const int value = stored.toString().trimmed().toInt(&ok);
    if (ok && (allowed.size() == 0 || std::find(allowed.begin(), allowed.end(), value) != allowed.end()))
        return value;
    return Default(name).toInt();
}

QString SettingsTable::ReadText(const QString& name)
{
    const QString stored = Store()->GetValue(Key(name)).toString();
    return stored.isEmpty() ? Default(name).toString() : stored;
}

bool SettingsTable::SignedIn()
{
    const int state = Pentagon::GetSharedState()->GetValue();
    return state == 2 || state == 3;
}

bool SettingsTable::IsMarked(int index)
{
    return Store()->GetChangedFlag(index) != 0;
}

void SettingsTable::Mark(int index)
{
    Store()->SetChangedFlag(index, 1);
}

void SettingsTable::Unmark(int index)
{
    Store()->SetChangedFlag(index, 0);
}
