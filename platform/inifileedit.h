// Changes to an INI file that reach it whole or not at all. The file's
// values are copied into a new file beside it (owner-only), the changes are
// made on that copy through QSettings, and only a copy that was written whole
// takes the file's place, by one rename. When the disk or the rights refuse any step (a full disk,
// a read-only folder), the file stays exactly as it was and Commit says why.
// QSettings is never pointed at the file itself for writing: on a full disk
// its writer can put an empty file in the old one's place. A file with lines
// that could not be read is kept as "<file>.damaged" when it is replaced.
#pragma once

#include <QByteArray>
#include <QString>

#include <memory>

class QSettings;

namespace platform {

class IniFileEdit
{
public:
    explicit IniFileEdit(const QString& path);
    ~IniFileEdit();
    IniFileEdit(const IniFileEdit&) = delete;
    IniFileEdit& operator=(const IniFileEdit&) = delete;

    // The copy: it reads what the file held when the edit began (nothing
    // when no copy could be made) and takes the changes.
    QSettings& Settings();
    // Puts the changed copy in the file's place. False, with the reason in
    // `error` when given, when the file was left as it was.
    bool Commit(QString* error = nullptr);

private:
    void Discard();

    QString m_path;
    QByteArray m_copy;
    // The lock file the settings writer makes beside the copy.
    QByteArray m_lock;
    // The file had lines that could not be read.
    bool m_damaged = false;
    QString m_error;
    std::unique_ptr<QSettings> m_settings;
};

} // namespace platform
