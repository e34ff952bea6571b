#include "client/shell/globalsettings.h"

#include "platform/inifileedit.h"
#include "platform/owneronly.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QHash>
#include <QMap>
#include <QSettings>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <mutex>
#include <optional>

namespace {

const char* const kOrganisation = "OXU";
const char* const kApplication = "GlobalSettings";

// A key as the settings file knows it: no empty parts between slashes.
QString Normalized(const QString& key)
{
    return key.split(u'/', Qt::SkipEmptyParts).join(u'/');
}

std::mutex g_observerLock;
GlobalSettings::WriteObserver g_observer;

} // namespace

// What one settings file holds, shared by every object of the process that
// uses that file.
struct GlobalSettings::Shared
{
    // A change the file does not hold yet: the key and everything below it
    // removed first when `removeTree`, then `value` set when there is one.
    // A key sorts before the keys below it, so changes apply in key order.
    struct Change
    {
        bool removeTree = false;
        std::optional<QVariant> value;
    };

    std::recursive_mutex lock;
    QString path;
    QMap<QString, QVariant> values;
    QMap<QString, Change> owed;
    int batches = 0;
    // Size and time of the file as last read or written, to notice changes
    // made by another process.
    qint64 fileSize = -2;
    QDateTime fileTime;

    static std::shared_ptr<Shared> For(const QString& path)
    {
        static std::mutex registryLock;
        static QHash<QString, std::shared_ptr<Shared>> registry;
        std::lock_guard guard(registryLock);
        std::shared_ptr<Shared>& shared = registry[path];
        if (!shared) {
            shared = std::make_shared<Shared>();
            shared->path = path;
        }
        return shared;
    }

    static void Apply(QMap<QString, QVariant>& values, const QString& key, const Change& change)
    {
        if (change.removeTree) {
            values.remove(key);
            const QString below = key + u'/';
            for (auto it = values.lowerBound(below); it != values.end() && it.key().startsWith(below);)
                it = values.erase(it);
        }
        if (change.value)
            values.insert(key, *change.value);
    }

    void Record(const QString& key, const std::optional<QVariant>& value)
    {
        Change change;
        if (value) {
            change = owed.value(key);
            change.value = value;
        } else {
            // Whatever waited below the key goes with it.
            const QString below = key + u'/';
            for (auto it = owed.lowerBound(below); it != owed.end() && it.key().startsWith(below);)
                it = owed.erase(it);
            change.removeTree = true;
        }
        owed.insert(key, change);
        Apply(values, key, change);
    }

    void NoteFile()
    {
        const QFileInfo file(path);
        fileSize = file.exists() ? file.size() : -1;
        fileTime = file.exists() ? file.lastModified() : QDateTime();
    }

    // Takes the file in again when it changed since it was last read or
    // written; what is owed stays on top of it.
    void Refresh()
    {
        const QFileInfo file(path);
        const qint64 size = file.exists() ? file.size() : -1;
        if (size == fileSize && (size < 0 || file.lastModified() == fileTime))
            return;
        // Only a regular file is read: a fifo in its place would never
        // answer. What is not a file is no word on the settings either: what
        // was read last stays, and the next write replaces it whole.
        if (file.exists() && !file.isFile()) {
            NoteFile();
            return;
        }
        values.clear();
        if (file.exists()) {
            const QSettings reader(path, QSettings::IniFormat);
            for (const QString& key : reader.allKeys())
                values.insert(key, reader.value(key));
        }
        for (auto it = owed.cbegin(); it != owed.cend(); ++it)
            Apply(values, it.key(), it.value());
        NoteFile();
    }

    // Writes what is owed; the error (errno) when the file was left as it was.
    std::optional<int> Write()
    {
        Refresh();
        // What is held is the file as last read with what is owed on top:
        // written as a whole, it never depends on a file that may since
        // have been taken away.
        platform::IniFileEdit edit(path);
        QSettings& copy = edit.Settings();
        copy.clear();
        for (auto it = values.cbegin(); it != values.cend(); ++it)
            copy.setValue(it.key(), it.value());
        QString why;
        if (!edit.Commit(&why)) {
            const int error = errno;
            qWarning().noquote() << "Settings not written:" << why;
            return error;
        }
        owed.clear();
        NoteFile();
        return std::nullopt;
    }
};

QString GlobalSettings::FilePath()
{
    // Where the native settings of the organisation and application live
    // (XDG_CONFIG_HOME honoured); QSettings itself would read the file to
    // say so, and a fifo there would hold the caller.
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/'
        + QLatin1String(kOrganisation) + u'/' + QLatin1String(kApplication) + QStringLiteral(".conf");
}

GlobalSettings::GlobalSettings()
{
    const QString file = FilePath();
    // Made owner-only before anything is written: the file names every
    // account that signed in here with its settings.
    QDir().mkpath(QFileInfo(file).absolutePath());
    platform::OwnerOnly::PrepareFile(file);
    m_shared = Shared::For(file);
    std::memset(m_changedFlags, 0, sizeof(m_changedFlags));
    std::lock_guard guard(m_shared->lock);
    m_shared->Refresh();
}

GlobalSettings::~GlobalSettings()
{
    {
        std::lock_guard guard(m_shared->lock);
        m_shared->batches -= m_batch;
        m_batch = 0;
    }
    if (m_changed)
        Flush();
}

void GlobalSettings::SetWriteObserver(WriteObserver observer)
{
    std::lock_guard guard(g_observerLock);
    g_observer = std::move(observer);
}

void GlobalSettings::Refresh() const
{
    m_shared->Refresh();
}

bool GlobalSettings::WriteOwed() const
{
    std::lock_guard guard(m_shared->lock);
    return !m_shared->owed.isEmpty();
}

bool GlobalSettings::Flush()
{
    std::optional<int> failure;
    {
        std::lock_guard guard(m_shared->lock);
        // Changes made inside a batch of any object reach the file when the
        // last batch ends.
        if (m_shared->owed.isEmpty() || m_shared->batches > 0)
            return m_shared->owed.isEmpty();
        failure = m_shared->Write();
    }
    WriteObserver observer;
    {
        std::lock_guard guard(g_observerLock);
        observer = g_observer;
    }
    if (observer)
        observer(!failure, failure.value_or(0));
    return !failure;
}

void GlobalSettings::Written()
{
    Flush();
}

void GlobalSettings::BeginBatch()
{
    std::lock_guard guard(m_shared->lock);
    if (m_shared->batches == 0)
        Refresh();
    ++m_batch;
    ++m_shared->batches;
}

void GlobalSettings::EndBatch()
{
    {
        std::lock_guard guard(m_shared->lock);
        if (m_batch == 0)
            return;
        --m_batch;
        --m_shared->batches;
    }
    Written();
}

int GlobalSettings::InitValue(const QString& key, const QVariant& defaultValue)
{
    std::lock_guard guard(m_shared->lock);
    Refresh();
    const QString name = Normalized(key);
    if (name.isEmpty() || m_shared->values.contains(name))
        return 0;
    m_shared->Record(name, defaultValue);
    m_changed = true;
    Written();
    return 0;
}

int GlobalSettings::SetValue(const QString& key, const QVariant& value)
{
    std::lock_guard guard(m_shared->lock);
    const QString name = Normalized(key);
    if (name.isEmpty())
        return 0;
    Refresh();
    m_shared->Record(name, value);
    m_changed = true;
    Written();
    return 0;
}

QVariant GlobalSettings::GetValue(const QString& key) const
{
    return GetValue(key, QVariant());
}

QVariant GlobalSettings::GetValue(const QString& key, const QVariant& defaultValue) const
{
    if (key.isEmpty())
        return QVariant(0);
    std::lock_guard guard(m_shared->lock);
    Refresh();
    return m_shared->values.value(Normalized(key), defaultValue);
}

bool GlobalSettings::Contains(const QString& key) const
{
    if (key.isEmpty())
        return false;
    std::lock_guard guard(m_shared->lock);
    Refresh();
    return m_shared->values.contains(Normalized(key));
}

int GlobalSettings::Remove(const QString& key)
{
    if (key.isEmpty())
        return -1;
    std::lock_guard guard(m_shared->lock);
    const QString name = Normalized(key);
    if (name.isEmpty())
        return 0;
    Refresh();
    m_shared->Record(name, std::nullopt);
    m_changed = true;
    Written();
    return 0;
}

int GlobalSettings::SetChangedFlag(int index, uint8_t value)
{
    if (index < 0 || index >= ChangedFlagCount)
        return -1;
    m_changedFlags[index] = value;
    return 0;
}

uint8_t GlobalSettings::GetChangedFlag(int index) const
{
    if (index < 0 || index >= ChangedFlagCount)
        return 0;
    return m_changedFlags[index];
}

QString GlobalSettings::AccountKey(const QString& account, const QString& key)
{
    return account + QLatin1Char('/') + key;
}

QVariant GlobalSettings::GetAccountValue(const QString& account, const QString& key) const
{
    if (!account.isEmpty() && Contains(account))
        return GetValue(AccountKey(account, key));
    return GetValue(key);
}

QStringList GlobalSettings::AccountSeededKeys()
{
    return {
        QStringLiteral("ShowHideMsg"), QStringLiteral("ShowDialPanel"), QStringLiteral("ShowHelpPanel"),
        QStringLiteral("AutoRunAtStartUp"), QStringLiteral("Language"), QStringLiteral("DBClickAction"),
        QStringLiteral("DelUserConfirm"), QStringLiteral("BalanceMention"), QStringLiteral("MentionUnsentMsg"),
        QStringLiteral("StartMusic"), QStringLiteral("DisplayMode"), QStringLiteral("ServerAddress"),
        QStringLiteral("MicIndex"), QStringLiteral("MicVol"), QStringLiteral("SpeakerIndex"),
        QStringLiteral("SpeakerVol"), QStringLiteral("VoIPServerAddress"), QStringLiteral("VoIPShowNumber"),
        QStringLiteral("ReadMsgHotkeyType"), QStringLiteral("SendMsgHotkeyType"),
        QStringLiteral("CustomReadMsgHotkey"), QStringLiteral("AutoPickupIn"), QStringLiteral("NeedPasswdIn"),
        QStringLiteral("AllowAutoForwardIn"), QStringLiteral("AutoForwardContactIn"),
        QStringLiteral("AllowManualForwardIn"), QStringLiteral("AutoPickupOut"),
        QStringLiteral("RingDurationOut"), QStringLiteral("NeedPasswdOut"),
        QStringLiteral("AllowAutoForwardOut"), QStringLiteral("AutoForwardContactOut"),
        QStringLiteral("AllowManualForwardOut"), QStringLiteral("ForwardPasswd"),
    };
}

void GlobalSettings::SeedAccountSettings(const QString& account)
{
    std::lock_guard guard(m_shared->lock);
    BeginBatch();
    SetValue(QStringLiteral("RecentUser"), account);
    InitValue(AccountKey(account, QStringLiteral("QuitMsg")), 0);
    for (const QString& key : AccountSeededKeys())
        InitValue(AccountKey(account, key), GetValue(key));
    EndBatch();
}

bool GlobalSettings::SameValue(const QVariant& a, const QVariant& b)
{
    if (!a.isValid() || !b.isValid())
        return a.isValid() == b.isValid();
    return a.toString() == b.toString();
}

QList<GlobalSettingDefault> GlobalSettingsDefaults()
{
    return {
        {"QuitMsg", 0},
        {"ShowHideMsg", 2},
        {"ShowDialPanel", 2},
        {"ShowHelpPanel", 2},
        {"RecentUser", QStringLiteral("None")},
        {"AutoRunAtStartUp", 2},
        {"Language", QStringLiteral("oxu_ZH")},
        {"DBClickAction", 0},
        {"DelUserConfirm", 0},
        {"BalanceMention", 0},
        {"MentionUnsentMsg", 0},
        {"StartMusic", 2},
        {"DisplayMode", 2},
        {"ClearText", 2},
        // The deployment's login server and IP-call gateway: the local
        // service on this machine.
        {"ServerAddress", QStringLiteral("127.0.0.1")},
        {"VoIPServerAddress", QStringLiteral("127.0.0.1")},
        {"VoIPShowNumber", QStringLiteral("999")},
        {"MicIndex", 0},
        {"MicVol", 60},
        {"SpeakerIndex", 0},
        {"SpeakerVol", 60},
        {"ReadMsgHotkeyType", 0},
        {"CustomReadMsgHotkey", QStringLiteral("None")},
        {"CustomReadMsgHotkeyFlag", 3},
        {"CustomReadMsgHotkeyKey", 88},
        {"SendMsgHotkeyType", 0},
        {"AutoPickupIn", 2},
        {"NeedPasswdIn", 2},
        {"AllowAutoForwardIn", 2},
        {"AutoForwardContactIn", -1},
        {"AllowManualForwardIn", 2},
        {"AutoPickupOut", 2},
        {"RingDurationOut", 5},
        {"NeedPasswdOut", 2},
        {"AllowAutoForwardOut", 2},
        {"AutoForwardContactOut", QStringLiteral("102")},
        {"AllowManualForwardOut", 2},
        {"ForwardPasswd", QStringLiteral("3b7e0a94c2d5f618")},
        // Key of the client's text cipher (remembered passwords, forwarding
        // password); a setting so an installation can change it.
        {"CipherKey", QStringLiteral("quivotsm")},
    };
}

void InitGlobalSettingsDefaults()
{
    GlobalSettings settings;
    settings.BeginBatch();
    for (const GlobalSettingDefault& entry : GlobalSettingsDefaults())
        settings.InitValue(QString::fromLatin1(entry.key), entry.value);
    settings.EndBatch();
}
