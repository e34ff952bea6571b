// The user's own chat messages that still wait: for their receiver's answer,
// for the server's word that it keeps them, or for the account's next
// sign-in. Kept in a small file of the account's own folder, rewritten whole
// (through a copy and a rename) before a message is added and, in the
// background (PendingChatWriter), when messages are answered, so quitting, a
// crash, or another account's sign-in in between loses none of them (a crash
// may leave one just answered, which then goes again); only the same
// account's next sign-in leaves them with the server.
//
// The file ("pendingchat", UTF-8 text, one record a line):
//   oxu-pending-chat 1 <account>
//   <number>\t<place>\t<yyyy-MM-dd hh:mm:ss>\t<type>.<cluster>.<unit>\t<payload in base64>
// number: the message number it was first sent with; place: its place among
// the messages sent (the order they go in); the time it was first sent; the
// receiver's id; the chat payload as sent. A file of another account, or
// with another first line, is no store of this account; a line that does
// not read is skipped and named in the log, the others are kept, and an
// unreadable file is kept beside it ("pendingchat.unreadable") before the
// store is next written. Only a regular file is read, and nothing waits on
// what is in its place (a fifo, a device); what is there and is no regular
// file or link (a folder, a fifo) is set aside the same way before the
// store is written. Any thread; holds no state.
#pragma once

#include "interfaces/logicrecords.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <QHash>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

class PendingChatStore
{
public:
    struct Entry
    {
        int number = 0;
        int place = 0;
        QString sentTime;
        LOGICGLOBALID receiver;
        QByteArray payload;

        bool operator==(const Entry&) const = default;
    };

    static constexpr const char* FileName = "pendingchat";
    // Larger files are not read (a store holds a few messages).
    static constexpr qint64 MaxFileBytes = 4 * 1024 * 1024;

    // The account's waiting messages, in the order written.
    static QList<Entry> Load(const QString& account);
    // Replaces the account's store with `entries`; false (and a log line,
    // and why as an errno value in `errorNumber` when given) when nothing
    // was written.
    static bool Save(const QString& account, const QList<Entry>& entries, int* errorNumber = nullptr);

    static QByteArray Serialize(const QString& account, const QList<Entry>& entries);
    // What `bytes` holds for `account`; each problem is added to `problems`.
    static QList<Entry> Parse(const QByteArray& bytes, const QString& account, QStringList* problems);
};

// Writes one account's store at a time, in the order asked, the latest set
// winning: at once on the caller's thread (after a write under way), or in
// the background, where a set not yet written gives way to a later one. What
// waits is written before wait() returns and before the writer goes. A set
// the disk refused is owed: kept until a later set of its account, or
// retry(), is written; read() gives it rather than the older file.
class PendingChatWriter
{
public:
    // `written` is called after each write in the background, on the
    // writer's thread, without its lock held.
    explicit PendingChatWriter(std::function<void()> written = {});
    ~PendingChatWriter();
    PendingChatWriter(const PendingChatWriter&) = delete;
    PendingChatWriter& operator=(const PendingChatWriter&) = delete;

    bool writeNow(const QString& account, const QList<PendingChatStore::Entry>& entries);
    void writeLater(const QString& account, const QList<PendingChatStore::Entry>& entries);
    // Until nothing waits to be written or is being written.
    void wait();
    // What the account's store holds once what was asked is written: the
    // latest set asked for and not written yet, else the file's.
    QList<PendingChatStore::Entry> read(const QString& account);
    // Whether a store is owed a set, and why the disk refused the last one
    // (an errno value).
    bool owed() const;
    int owedError() const;
    // Writes every set owed; true when none is owed any more.
    bool retry();

private:
    struct Job
    {
        QString account;
        QList<PendingChatStore::Entry> entries;
    };
    void run();
    // With m_mutex held.
    bool save(const Job& job);

    mutable std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Job> m_job;
    QHash<QString, QList<PendingChatStore::Entry>> m_owed;
    int m_owedError = 0;
    std::function<void()> m_written;
    bool m_stop = false;
    std::thread m_thread;
};
