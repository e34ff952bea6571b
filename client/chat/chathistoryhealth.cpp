#include "client/chat/chathistoryhealth.h"

#include "client/shell/widgets/storenotice.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>

#include <cerrno>
#include <fcntl.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

QSqlError g_lastError;

StoreNotice& Notice()
{
    static StoreNotice notice;
    return notice;
}

// SQLite's primary result codes (the driver may report extended ones).
constexpr int kSqliteBusy = 5;
constexpr int kSqliteLocked = 6;
constexpr int kSqliteReadOnly = 8;
constexpr int kSqliteIoError = 10;
constexpr int kSqliteCorrupt = 11;
constexpr int kSqliteFull = 13;
constexpr int kSqliteCantOpen = 14;
constexpr int kSqliteNotADatabase = 26;
// Ours: the file system that holds the file can only be read.
constexpr int kDiskReadOnly = 0x100;

// What the file system says when the error itself says nothing clear.
int FromFileSystem()
{
    const QSqlDatabase db = QSqlDatabase::database(QLatin1String(QSqlDatabase::defaultConnection), false);
    // Not open: the file could not be opened (it is no regular file, ...).
    if (!db.isOpen())
        return kSqliteCantOpen;
    const QString path = db.databaseName();
    if (path.isEmpty())
        return 0;
    struct statvfs fs {};
    const QByteArray folder = QFile::encodeName(QFileInfo(path).absolutePath());
    if (::statvfs(folder.constData(), &fs) == 0) {
        if (fs.f_flag & ST_RDONLY)
            return kDiskReadOnly;
        // Less than a few pages free: nothing more goes in.
        if (quint64(fs.f_bavail) * fs.f_frsize < 64 * 1024)
            return kSqliteFull;
    }
    // A file system that went read-only after an error may not say so in
    // its flags: a file made (and removed at once) in the folder tells.
    const QByteArray probe = folder + "/.write-probe-" + QByteArray::number(qint64(::getpid()));
    const int fd = ::open(probe.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd >= 0) {
        ::close(fd);
        ::unlink(probe.constData());
        return 0;
    }
    if (errno == EROFS)
        return kDiskReadOnly;
    if (errno == ENOSPC || errno == EDQUOT)
        return kSqliteFull;
    return 0;
}

} // namespace

void ChatHistoryHealth::NoteError(const QSqlError& error)
{
    if (error.type() == QSqlError::NoError)
        return;
    g_lastError = error;
    qWarning().noquote() << "Chat history not written:" << error.text();
}

QString ChatHistoryHealth::Reason()
{
    bool known = false;
    int code = g_lastError.nativeErrorCode().toInt(&known) & 0xff;
    if (!known || code != kSqliteFull) {
        // A file that can only be read may be so because its disk can.
        const int seen = FromFileSystem();
        if (seen != 0 && (code != kSqliteReadOnly || seen == kDiskReadOnly))
            code = seen;
    }
    switch (code) {
    case kSqliteFull:
        return tr("the disk that holds it is full");
    case kDiskReadOnly:
        return tr("the disk that holds it can only be read");
    case kSqliteReadOnly:
        return tr("its file can only be read, not written");
    case kSqliteCantOpen:
        return tr("its file cannot be opened for writing");
    case kSqliteBusy:
    case kSqliteLocked:
        return tr("another program keeps its file locked");
    case kSqliteCorrupt:
    case kSqliteNotADatabase:
        return tr("its file is damaged");
    case kSqliteIoError:
        return tr("the disk reported an error (%1)").arg(g_lastError.databaseText());
    default:
        break;
    }
    const QString text = g_lastError.databaseText().isEmpty() ? g_lastError.text() : g_lastError.databaseText();
    return text.isEmpty() ? tr("the database refused it") : tr("the database refused it (%1)").arg(text);
}

QString ChatHistoryHealth::NoticeText()
{
    return tr("The chat history cannot be saved: %1. Messages still arrive and are shown, but those shown until "
              "this is put right are not kept in the chat records.")
        .arg(Reason());
}

void ChatHistoryHealth::RecordFailed()
{
    Notice().failed(&NoticeText);
}

void ChatHistoryHealth::RecordWritten()
{
    // The history is written again: should it fail later, that is told.
    Notice().written();
}

void ChatHistoryHealth::Forget()
{
    Notice().written();
    g_lastError = QSqlError();
}

MessageWindow* ChatHistoryHealth::Box()
{
    return Notice().box();
}

int ChatHistoryHealth::TimesTold()
{
    return Notice().timesTold();
}
