// The service's durable data in SQLite (QtSql, bound values only): accounts
// with salted PBKDF2 password hashes, groups, friends, phone books, stored
// offline and verification messages, failed sign-ins, and settings.
#pragma once

#include "service/userrecord.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <climits>
#include <optional>

struct PhoneItem
{
    int index = 0;
    QString name, number, countryKey, countryCode;
    int code = 0;
};

struct OfflineMessage
{
    qint64 rowId = 0;
    int chatId = 0;
    QByteArray receivers; // m ids, three words each, as they came
    int receiverCount = 0;
    QString time;
    qint64 sender = 0;
    QString text;
};

struct VerifyMessage
{
    qint64 rowId = 0;
    QString time;
    QString text;
    int type = 0;
    qint64 sender = 0;
};

struct SearchQuery
{
    QString login, nickname, email, country, province, city;
    int gender = 2;
    int ageUpper = 1000;
    int ageLower = 0;
};

class ServiceStore
{
public:
    ServiceStore();
    ~ServiceStore();
    ServiceStore(const ServiceStore&) = delete;
    ServiceStore& operator=(const ServiceStore&) = delete;

    bool Open(const QString& path, QString* error);
    void Close();

    // Accounts. Login ids are 1 to 9 digits.
    static bool ValidLogin(const QString& login);
    qint64 AddAccount(const UserRecord& record, const QString& password, QString* error);
    std::optional<UserRecord> FindById(qint64 id);
    std::optional<UserRecord> FindByLogin(const QString& login);
    // What a password is checked against: its salt, PBKDF2 hash and rounds.
    // Making and matching one touch no database and may run on any thread.
    struct PasswordProof {
        QByteArray salt;
        QByteArray hash;
        int iterations = 0;
    };
    std::optional<PasswordProof> ProofOf(qint64 id);
    bool SetProof(qint64 id, const PasswordProof& proof);
    static PasswordProof MakeProof(const QString& password);
    static bool Matches(const PasswordProof& proof, const QString& password);
    bool CheckPassword(qint64 id, const QString& password);
    bool SetPassword(qint64 id, const QString& password);
    bool UpdateProfile(const UserRecord& record);
    bool SetPrivacy(qint64 id, int visibility, int privacy);
    bool SetBalance(qint64 id, int balance, int price);
    bool SetServiceCentre(qint64 id, bool on);
    QList<UserRecord> ServiceCentres(int max);
    QList<UserRecord> Search(const SearchQuery& q, int max);

    // Failed sign-ins, kept across restarts, per account and source address
    // (the address text; empty when it is not known). Counting one key and
    // pruning go through indexes.
    void NoteLoginFailure(const QString& login, const QString& address, qint64 atMs);
    // The failures since then, counted up to `max`.
    int LoginFailuresSince(const QString& login, const QString& address, qint64 sinceMs, int max = INT_MAX);
    void ClearLoginFailures(const QString& login, const QString& address);
    // Deletes at most `max` failures from before then; how many went.
    int PruneLoginFailures(qint64 beforeMs, int max);
    qint64 LoginFailureRows();

    // The addresses each account last signed in from (a few per account).
    bool SignedInFrom(const QString& login, const QString& address);
    void NoteSignInAddress(const QString& login, const QString& address, qint64 atMs);

    // Friends and groups of one owner.
    QList<UserRecord> Friends(qint64 owner);
    bool IsFriend(qint64 owner, qint64 other);
    // The ids the owner lists as friends, in one query.
    QSet<qint64> FriendIds(qint64 owner);
    bool AddFriend(qint64 owner, qint64 other, int group);
    // How many the owner lists as friends.
    int FriendCount(qint64 owner);
    bool RemoveFriend(qint64 owner, qint64 other);
    bool MoveFriend(qint64 owner, qint64 other, int group);
    int FriendGroup(qint64 owner, qint64 other);
    QList<QPair<int, QString>> Groups(qint64 owner);
    int GroupCount(qint64 owner);
    bool HasGroup(qint64 owner, int index);
    int CreateGroup(qint64 owner, const QString& name);
    bool DeleteGroup(qint64 owner, int index);
    bool RenameGroup(qint64 owner, int index, const QString& name);

    // Phone book of one owner.
    QList<PhoneItem> PhoneBook(qint64 owner);
    int PhoneCount(qint64 owner);
    int AddPhone(qint64 owner, const PhoneItem& item);
    bool DeletePhone(qint64 owner, int index);
    bool ReplacePhone(qint64 owner, const PhoneItem& item);

    // How many stored messages of one kind a receiver holds: from one sender,
    // from those the receiver lists as friends, and from everybody else.
    struct StoredCounts {
        int fromSender = 0;
        int fromFriends = 0;
        int fromStrangers = 0;
    };
    // Stored messages for a receiver.
    StoredCounts OfflineCounts(qint64 receiver, qint64 sender);
    bool StoreOffline(qint64 receiver, const OfflineMessage& m);
    // The messages of the next sender in turn after `after` (by id, round
    // again past the last) among those the receiver lists as friends, or
    // among the others: up to `max` of his oldest chat's, oldest first, no
    // more of them than `textBytes` of text holds (one at least). They stay
    // stored until deleted.
    QList<OfflineMessage> OfflineChat(qint64 receiver, int max, qint64 after, int textBytes, bool friends);
    // Deletes those of the messages that are the receiver's.
    bool DeleteOffline(qint64 receiver, const QList<qint64>& rowIds);
    StoredCounts VerifyCounts(qint64 receiver, qint64 sender);
    bool StoreVerify(qint64 receiver, const VerifyMessage& m);
    // Up to `max` of the oldest, oldest first; they stay stored until
    // deleted.
    QList<VerifyMessage> VerifyBatch(qint64 receiver, int max);
    // Deletes those of the messages that are the receiver's.
    bool DeleteVerify(qint64 receiver, const QList<qint64>& rowIds);

    QString Setting(const QString& key, const QString& fallback = {});
    bool SetSetting(const QString& key, const QString& value);

    // Loads accounts, friendships, groups, service centres and settings from
    // a JSON seed; false with a reason on a malformed file.
    bool LoadSeed(const QString& path, QString* error);

private:
    bool Exec(const QString& sql, const QVariantList& values = {});
    StoredCounts CountStored(const QString& table, qint64 receiver, qint64 sender);
    bool DeleteRows(const QString& table, qint64 receiver, const QList<qint64>& rowIds);
    bool HasColumn(const QString& table, const QString& column);
    static UserRecord ReadUser(const class QSqlQuery& q);
    static QByteArray Digest(const QString& password, const QByteArray& salt, int iterations);

    QString m_connection;
};
