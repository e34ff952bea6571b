#include "client/chat/pendingchatstore.h"

#include "client/chat/chatpayload.h"
#include "client/shell/accountfolder.h"
#include "platform/owneronly.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* const kHeader = "oxu-pending-chat 1 ";

bool ReadInt(const QByteArray& text, int* out)
{
    bool ok = false;
    const int n = text.toInt(&ok);
    if (ok)
        *out = n;
    return ok;
}

QString UnreadableCopy(const QString& path)
{
    return path + QStringLiteral(".unreadable");
}

} // namespace

QByteArray PendingChatStore::Serialize(const QString& account, const QList<Entry>& entries)
{
    QByteArray out = QByteArray(kHeader) + account.toUtf8() + '\n';
    for (const Entry& e : entries) {
        out += QByteArray::number(e.number) + '\t' + QByteArray::number(e.place) + '\t' + e.sentTime.toLatin1()
            + '\t' + QByteArray::number(e.receiver.nUnitType) + '.' + QByteArray::number(e.receiver.nClusterId) + '.'
            + QByteArray::number(e.receiver.nUnitID) + '\t' + e.payload.toBase64() + '\n';
    }
    return out;
}

QList<PendingChatStore::Entry> PendingChatStore::Parse(const QByteArray& bytes, const QString& account,
                                                       QStringList* problems)
{
    QList<Entry> entries;
    const QList<QByteArray> lines = bytes.split('\n');
    if (lines.isEmpty() || lines.first() != QByteArray(kHeader) + account.toUtf8()) {
        problems->append(QStringLiteral("no store of this account (first line)"));
        return entries;
    }
    // Only whole lines count: what follows the last line's end is a line
    // cut short (empty in a whole file).
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QByteArray& line = lines.at(i);
        if (i == lines.size() - 1) {
            if (!line.isEmpty())
                problems->append(QStringLiteral("line %1 cut short, skipped").arg(i + 1));
            break;
        }
        const QList<QByteArray> fields = line.split('\t');
        Entry e;
        const QList<QByteArray> id = fields.size() == 5 ? fields.at(3).split('.') : QList<QByteArray>();
        const bool ok = fields.size() == 5 && ReadInt(fields.at(0), &e.number) && ReadInt(fields.at(1), &e.place)
            && ChatPayload::isSentTime(QString::fromLatin1(fields.at(2))) && id.size() == 3
            && ReadInt(id.at(0), &e.receiver.nUnitType) && ReadInt(id.at(1), &e.receiver.nClusterId)
            && ReadInt(id.at(2), &e.receiver.nUnitID);
        if (ok) {
            e.sentTime = QString::fromLatin1(fields.at(2));
            const auto decoded = QByteArray::fromBase64Encoding(fields.at(4), QByteArray::AbortOnBase64DecodingErrors);
            ChatPayload p;
            const QByteArray& bytes = decoded.decoded;
            if (decoded && !bytes.isEmpty() && bytes.size() <= qsizetype(ChatPayload::Capacity)
                && p.parse(reinterpret_cast<const uint8_t*>(bytes.constData()), DWORD(bytes.size()))) {
                e.payload = bytes;
                entries.append(e);
                continue;
            }
        }
        problems->append(QStringLiteral("line %1 unreadable, skipped").arg(i + 1));
    }
    return entries;
}

QList<PendingChatStore::Entry> PendingChatStore::Load(const QString& account)
{
    const QString path = AccountFolder::FilePath(account, QString::fromLatin1(FileName));
    if (path.isEmpty())
        return {};
    const QFileInfo info(path);
    if (info.isSymLink()) {
        // Not followed: what a link points to is no store of this account.
        // The next write replaces the link itself.
        qWarning().noquote() << QStringLiteral("Waiting chat messages (%1): a link, not read").arg(path);
        return {};
    }
    if (!info.exists())
        return {};
    // Opened without following a link put there meanwhile, and without
    // waiting: a fifo (or a device) there would hold the window at sign-in
    // for good. Only a regular file is read; what is open is what is looked
    // at.
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        qWarning().noquote() << QStringLiteral("Waiting chat messages (%1) cannot be read: %2")
                                    .arg(path, QString::fromLocal8Bit(std::strerror(errno)));
        return {};
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        // Nothing of it is copied aside; the next write replaces it.
        qWarning().noquote() << QStringLiteral("Waiting chat messages (%1): not a regular file, not read").arg(path);
        return {};
    }
    // Reads of a regular file never wait; a blocking descriptor as before.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    QFile file;
    QStringList problems;
    QList<Entry> entries;
    QByteArray bytes;
    bool read = false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        problems << QStringLiteral("cannot be read: %1").arg(file.errorString());
    } else if (file.size() > MaxFileBytes)
        problems << QStringLiteral("larger than %1 bytes, not read").arg(MaxFileBytes);
    else {
        bytes = file.readAll();
        read = true;
        entries = Parse(bytes, account, &problems);
    }
    file.close();
    if (!problems.isEmpty()) {
        qWarning().noquote() << QStringLiteral("Waiting chat messages (%1): %2; %3 read, the file is kept as %4")
                                    .arg(path, problems.join(QStringLiteral("; ")))
                                    .arg(entries.size())
                                    .arg(UnreadableCopy(path));
        // Kept from what was read, never by opening the name again (what
        // is there now may be no file to read); a file not read goes aside
        // whole, as the next write would replace it.
        if (read)
            platform::OwnerOnly::WriteWhole(UnreadableCopy(path), bytes);
        else
            ::rename(QFile::encodeName(path).constData(), QFile::encodeName(UnreadableCopy(path)).constData());
    }
    return entries;
}

bool PendingChatStore::Save(const QString& account, const QList<Entry>& entries)
{
    const QString folder = AccountFolder::Path(account);
    if (entries.isEmpty() && !QFile::exists(AccountFolder::FilePath(account, QString::fromLatin1(FileName))))
        return true;
    if (folder.isEmpty() || (!QFileInfo(folder).isDir() && !AccountFolder::Ensure(account))) {
        qWarning().noquote() << QStringLiteral("Waiting chat messages: no folder for account %1").arg(account);
        return false;
    }
    const QString path = AccountFolder::FilePath(account, QString::fromLatin1(FileName));
    QString error;
    if (platform::OwnerOnly::WriteWhole(path, Serialize(account, entries), &error))
        return true;
    qWarning().noquote() << QStringLiteral("Waiting chat messages (%1) not written: %2").arg(path, error);
    return false;
}

PendingChatWriter::PendingChatWriter()
    : m_thread([this] { run(); })
{
}

PendingChatWriter::~PendingChatWriter()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

bool PendingChatWriter::save(const Job& job)
{
    return PendingChatStore::Save(job.account, job.entries);
}

bool PendingChatWriter::writeNow(const QString& account, const QList<PendingChatStore::Entry>& entries)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // What waits for this account is older than this; another's goes first.
    if (m_job && m_job->account != account)
        save(*m_job);
    m_job.reset();
    const bool written = save({account, entries});
    m_changed.notify_all();
    return written;
}

void PendingChatWriter::writeLater(const QString& account, const QList<PendingChatStore::Entry>& entries)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_job && m_job->account != account)
            save(*m_job);
        m_job = Job{account, entries};
    }
    m_changed.notify_all();
}

void PendingChatWriter::wait()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // A write under way holds the lock.
    m_changed.wait(lock, [this] { return !m_job; });
}

void PendingChatWriter::run()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || m_job; });
        if (m_job) {
            const Job job = std::move(*m_job);
            m_job.reset();
            save(job);
            m_changed.notify_all();
            continue;
        }
        return;
    }
}
