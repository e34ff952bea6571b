#include "client/shell/globalsettings.h"

#include "platform/owneronly.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>

#include <cstring>

namespace {

const char* const kOrganisation = "OXU";
const char* const kApplication = "GlobalSettings";

} // namespace

GlobalSettings::GlobalSettings()
    : m_store(std::make_unique<QSettings>(kOrganisation, kApplication))
{
    std::memset(m_changedFlags, 0, sizeof(m_changedFlags));
    // Made owner-only before anything is written: the settings writer keeps
    // an existing file's permissions, and the file names every account that
    // signed in here with its settings.
    const QString file = m_store->fileName();
    QDir().mkpath(QFileInfo(file).absolutePath());
    platform::OwnerOnly::PrepareFile(file);
    NoteFile();
}

GlobalSettings::~GlobalSettings()
{
    m_store->sync();
}

void GlobalSettings::NoteFile() const
{
    const QFileInfo file(m_store->fileName());
    m_fileSize = file.exists() ? file.size() : -1;
    m_fileTime = file.exists() ? file.lastModified() : QDateTime();
}

void GlobalSettings::Refresh() const
{
    // Pending batch writes stay in memory until the batch ends.
    if (m_batch > 0)
        return;
    const QFileInfo file(m_store->fileName());
    const qint64 size = file.exists() ? file.size() : -1;
    if (size == m_fileSize && (size < 0 || file.lastModified() == m_fileTime))
        return;
    m_store->sync();
    NoteFile();
}

void GlobalSettings::Written()
{
    if (m_batch > 0)
        return;
    m_store->sync();
    NoteFile();
}

void GlobalSettings::BeginBatch()
{
    std::lock_guard guard(m_lock);
    if (m_batch == 0)
        Refresh();
    ++m_batch;
}

void GlobalSettings::EndBatch()
{
    std::lock_guard guard(m_lock);
    if (m_batch > 0 && --m_batch == 0)
        Written();
}

int GlobalSettings::InitValue(const QString& key, const QVariant& defaultValue)
{
    std::lock_guard guard(m_lock);
    Refresh();
    m_store->setValue(key, m_store->value(key, defaultValue));
    Written();
    return 0;
}

int GlobalSettings::SetValue(const QString& key, const QVariant& value)
{
    std::lock_guard guard(m_lock);
    m_store->setValue(key, value);
    Written();
    return 0;
}

QVariant GlobalSettings::GetValue(const QString& key) const
{
    if (key.isEmpty())
        return QVariant(0);
    std::lock_guard guard(m_lock);
    Refresh();
    return m_store->value(key);
}

QVariant GlobalSettings::GetValue(const QString& key, const QVariant& defaultValue) const
{
    if (key.isEmpty())
        return QVariant(0);
    std::lock_guard guard(m_lock);
    Refresh();
    return m_store->value(key, defaultValue);
}

bool GlobalSettings::Contains(const QString& key) const
{
    if (key.isEmpty())
        return false;
    std::lock_guard guard(m_lock);
    Refresh();
    return m_store->contains(key);
}

int GlobalSettings::Remove(const QString& key)
{
    if (key.isEmpty())
        return -1;
    std::lock_guard guard(m_lock);
    m_store->remove(key);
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
    std::lock_guard guard(m_lock);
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
