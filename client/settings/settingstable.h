// The settings window's contract with its pages: the change index of every
// value a page can mark, the key each index saves, the order the save visits
// them in, and how keys are named for the current account. Pages read their
// values through the readers here so that a value that cannot be shown (not a
// number, a state no control has) is shown as its installation default and
// the other values are untouched. GUI thread.
#pragma once

#include <QList>
#include <QString>
#include <QVariant>

#include <initializer_list>

class SettingsTable
{
public:
    // Change indexes (the flags of GlobalSettings::SetChangedFlag).
    enum Index {
        AutoRunAtStartUp = 0,
        Language = 1,
        DBClickAction = 2,
        StartMusic = 3,
        DisplayMode = 4,
        // 5 stands for no key.
        ServerAddress = 6,
        MicIndex = 7,
        MicVol = 8,
        SpeakerIndex = 9,
        SpeakerVol = 10,
        AutoPickupIn = 11,
        NeedPasswdIn = 12,
        AllowAutoForwardIn = 13,
        AutoForwardContactIn = 14,
        AllowManualForwardIn = 15,
        AutoPickupOut = 16,
        RingDurationOut = 17,
        NeedPasswdOut = 18,
        AllowAutoForwardOut = 19,
        AutoForwardContactOut = 20,
        AllowManualForwardOut = 21,
        VoIPServerAddress = 22,
        VoIPShowNumber = 23,
        ReadMsgHotkeyType = 24,
        // Saves CustomReadMsgHotkey, CustomReadMsgHotkeyFlag and
        // CustomReadMsgHotkeyKey together.
        CustomReadMsgHotkey = 25,
        SendMsgHotkeyType = 26,
    };

    // Check states as stored.
    static constexpr int Unchecked = 0;
    static constexpr int Checked = 2;

    // Every index that saves a key, in the order the save visits them:
    // 0 to 4, 6 to 24, 26, then 25 (the custom hot key after its type).
    static QList<int> SaveOrder();
    // The key an index saves (the first of the three for 25); empty for an
    // index that saves none.
    static QString KeyName(int index);

    // "<account>/" when the store holds the key named like the hub's current
    // account (written by every sign-in), else empty: the global keys.
    static QString Prefix();
    static QString Key(const QString& name) { return Prefix() + name; }
    // "<account>/<name>" whatever the store holds.
    static QString AccountKey(const QString& name);

    // The installation default of a key (invalid when it has none).
    static QVariant Default(const QString& name);
    // The stored int under Key(name); the default when it is missing, not a
    // whole number, or (with `allowed` given) none of the allowed values.
    static int ReadInt(const QString& name, std::initializer_list<int> allowed = {});
    // The stored text under Key(name); the default when missing or empty.
    static QString ReadText(const QString& name);

    // The client state is 2 (signed in) or 3 (in a voice session): the
    // pages that need a user load only then.
    static bool SignedIn();

    static bool IsMarked(int index);
    static void Mark(int index);
    static void Unmark(int index);
};
