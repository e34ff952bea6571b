#include "client/chat/pendingchatstore.h"

#include "client/chat/chatpayload.h"
#include "client/shell/accountfolder.h"
#include "platform/owneronly.h"

#include <QDateTime>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <utility>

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

// What is in the store's place and is no regular file (a folder, a fifo, a
// device; a link is replaced by the store itself) goes aside, as an
// unreadable store does, so that the store can be written there. False
// when it stays.
bool SetAsideOddThing(const QString& path)
{
    struct stat st {};
    const QByteArray name = QFile::encodeName(path);
    if (::lstat(name.constData(), &st) != 0 || S_ISREG(st.st_mode) || S_ISLNK(st.st_mode))
        return true;
    // The usual name may hold something that cannot be replaced by it (a
    // folder over a file, or the reverse): a name of its own then.
    const QByteArray aside = QFile::encodeName(UnreadableCopy(path));
    const QByteArray own = aside + '.' + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    for (const QByteArray& target : {aside, own}) {
        if (::rename(name.constData(), target.constData()) == 0) {
            qWarning().noquote() << QStringLiteral("Waiting chat messages (%1): not a regular file, kept as %2")
                                        .arg(path, QFile::decodeName(target));
            return true;
        }
    }
    return false;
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

bool PendingChatStore::Save(const QString& account, const QList<Entry>& entries, int* errorNumber)
{
    const QString folder = AccountFolder::Path(account);
    const QString path = AccountFolder::FilePath(account, QString::fromLatin1(FileName));
    struct stat st {};
    if (entries.isEmpty() && ::lstat(QFile::encodeName(path).constData(), &st) != 0)
        return true;
    const auto failed = [errorNumber](int error) {
        if (errorNumber)
            *errorNumber = error;
        return false;
    };
    if (folder.isEmpty() || (!QFileInfo(folder).isDir() && !AccountFolder::Ensure(account))) {
        const int error = errno;
        qWarning().noquote() << QStringLiteral("Waiting chat messages: no folder for account %1").arg(account);
        return failed(error);
    }
    QString error;
    if (SetAsideOddThing(path) && platform::OwnerOnly::WriteWhole(path, Serialize(account, entries), &error))
        return true;
    const int number = errno;
    if (error.isEmpty())
        error = QString::fromLocal8Bit(std::strerror(number));
    qWarning().noquote() << QStringLiteral("Waiting chat messages (%1) not written: %2").arg(path, error);
    return failed(number);
}

PendingChatWriter::PendingChatWriter(std::function<void()> written)
    : m_written(std::move(written))
    , m_thread([this] { run(); })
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
    int error = 0;
    if (PendingChatStore::Save(job.account, job.entries, &error)) {
        m_owed.remove(job.account);
        return true;
    }
    m_owed.insert(job.account, job.entries);
    m_owedError = error;
    return false;
}

QList<PendingChatStore::Entry> PendingChatWriter::read(const QString& account)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_job && m_job->account == account)
        return m_job->entries;
    const auto owed = m_owed.constFind(account);
    if (owed != m_owed.cend())
        return *owed;
    return PendingChatStore::Load(account);
}

bool PendingChatWriter::owed() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return !m_owed.isEmpty();
}

int PendingChatWriter::owedError() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_owedError;
}

bool PendingChatWriter::retry()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    const QHash<QString, QList<PendingChatStore::Entry>> owed = m_owed;
    for (auto it = owed.cbegin(); it != owed.cend(); ++it) {
        // A later set of the account waits already: it is written instead.
        if (!m_job || m_job->account != it.key())
            save({it.key(), it.value()});
    }
    return m_owed.isEmpty();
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
            if (m_written) {
                lock.unlock();
                m_written();
                lock.lock();
            }
            continue;
        }
        return;
    }
}
