// The client's settings store: the per-user native settings of organisation
// OXU, application "GlobalSettings" (~/.config/OXU/GlobalSettings.conf).
// Objects of one process share one copy of the settings in memory: every
// write goes to the file at once (the seeding operations write theirs
// together), and a read takes the file in again when another process has
// changed it. The file is replaced only by a copy written whole: when the
// disk refuses it, the file stays as it was, what changed stays in memory
// (and is what every read sees) and is written at the next write, Flush or
// end of an object, and the write observer hears of it. Per-account keys
// are "<account>/<key>". Safe to use from several threads.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <memory>

class GlobalSettings
{
public:
    static constexpr int ChangedFlagCount = 50;

    GlobalSettings();
    ~GlobalSettings();

    // The settings file, named without opening it.
    static QString FilePath();
    GlobalSettings(const GlobalSettings&) = delete;
    GlobalSettings& operator=(const GlobalSettings&) = delete;

    // Writes back what is stored, or the default when the key is missing,
    // so an existing value never changes.
    int InitValue(const QString& key, const QVariant& defaultValue);
    int SetValue(const QString& key, const QVariant& value);
    // Empty key: the int 0. Absent key: an invalid variant.
    QVariant GetValue(const QString& key) const;
    // Same, with a fall-back for an absent key.
    QVariant GetValue(const QString& key, const QVariant& defaultValue) const;
    // Only a stored value counts; a group name alone does not.
    bool Contains(const QString& key) const;
    // Removes the key and every key below it. Empty key: -1.
    int Remove(const QString& key);

    // Change flags of the settings window (indices 0..49, never stored).
    // Outside the range a write is refused (-1) and a read gives 0.
    int SetChangedFlag(int index, uint8_t value);
    uint8_t GetChangedFlag(int index) const;

    // "<account>/<key>".
    static QString AccountKey(const QString& account, const QString& key);
    // The account's own key when the account-marker key (named after the
    // account itself) exists, else the global key.
    QVariant GetAccountValue(const QString& account, const QString& key) const;
    // The per-account copy made after a login: "RecentUser" = account, the
    // account's "QuitMsg" seeded with 0 and the account's form of every key
    // of AccountSeededKeys() seeded with the current global value.
    void SeedAccountSettings(const QString& account);
    // The 33 keys copied per account, in seeding order.
    static QStringList AccountSeededKeys();

    // Values compared by content: the store gives texts back ("2"), the
    // defaults are ints (2).
    static bool SameValue(const QVariant& a, const QVariant& b);

    // Several writes that reach the file together, at EndBatch (batches may
    // nest). Used by the seeding operations.
    void BeginBatch();
    void EndBatch();

    // Writes what changed and is not in the file yet (outside a batch).
    // True when nothing is owed any more.
    bool Flush();
    // Something changed that the file does not hold yet.
    bool WriteOwed() const;

    // Told after each attempt to write changes into the file: whether they
    // were written, and otherwise why not (an errno value: ENOSPC for a
    // full disk, EROFS, EACCES, ...). Called on the writing thread, maybe
    // with the store's lock held: it must not wait for another thread that
    // uses the settings. An empty function stops it.
    using WriteObserver = std::function<void(bool written, int error)>;
    static void SetWriteObserver(WriteObserver observer);

    struct Shared;

private:
    void Written();
    void Refresh() const;

    std::shared_ptr<Shared> m_shared;
    int m_batch = 0;
    // This object changed something: its end tries once more to write
    // what is owed (an object that only read never writes).
    bool m_changed = false;
    uint8_t m_changedFlags[ChangedFlagCount];
};

// Seeds the installation-wide defaults; called once at start-up before any
// setting is read. Idempotent.
void InitGlobalSettingsDefaults();

// The keys and defaults InitGlobalSettingsDefaults seeds, in order.
struct GlobalSettingDefault
{
    const char* key;
    QVariant value;
};
QList<GlobalSettingDefault> GlobalSettingsDefaults();
