// The signed-in user's record: own record, account, password, presence,
// privacy, portal address, the borrowed country list, cipher and phone book,
// and the friend, presence and group maps. GUI thread only.
#pragma once

#include "interfaces/logicrecords.h"

#include <QElapsedTimer>
#include <QHash>
#include <QMap>
#include <QObject>
#include <QPair>
#include <QString>

#include <functional>

class ICountryList;
class IEncryptionMgr;
class IPhoneBook;

// Tells whoever shows or keeps a peer by his id alone that the service has
// named him (CurrentUserInfo::RememberPeer), whichever part of the client
// asked.
class KnownPeerNotifier : public QObject
{
    Q_OBJECT
signals:
    void signal_PeerNamed(const StructFriendInfo& record);
};

class CurrentUserInfo
{
public:
    using FriendStatusTable = QMap<int, QPair<int, StructFriendInfo>>;

    CurrentUserInfo() = default;
    CurrentUserInfo(const CurrentUserInfo&) = delete;
    CurrentUserInfo& operator=(const CurrentUserInfo&) = delete;

    // A record with unit id 0 keeps the identity of a record that has one.
    int SetUserInfo(const StructFriendInfo& info);
    int SetUserInfo(const StructFriendInfo* info);
    int GetUserInfo(StructFriendInfo& info) const;
    int GetUserInfo(StructFriendInfo* info) const;
    LOGICGLOBALID* GetGlobalId();

    int SetAccount(const QString& account);
    QString GetAccount() const;
    int SetPassword(const QString& password);
    QString GetPassword() const;
    // Own presence: 1 hidden, 2 busy, 3 online, 4 away.
    int SetPresence(int presence);
    int GetPresence() const;
    // Decimal digits: units = verification rule, tens = reject chat with
    // strangers, hundreds = reject calls from strangers.
    int SetPrivacy(int privacy);
    int GetPrivacy() const;
    int SetWebBaseUrl(const QString& url);
    QString GetWebBaseUrl() const;

    int SetCountryList(ICountryList* list);
    ICountryList* GetCountryList() const;
    int SetEncryptionMgr(IEncryptionMgr* mgr);
    IEncryptionMgr* GetEncryptionMgr() const;
    int SetPhoneBook(IPhoneBook* book);
    IPhoneBook* GetPhoneBook() const;

    // -1 when the unit id is already a friend; a new friend starts offline.
    int AddFriend(const StructFriendInfo& info);
    int RemoveFriend(int unitId);
    int UpdateFriend(const StructFriendInfo& info);
    int SetFriendStatus(int unitId, int presence);
    // 1 (offline) when nothing is stored for the unit id.
    int GetFriendStatus(LOGICGLOBALID id) const;
    bool IsFriend(int unitId) const;
    // The friend whose whole id is `id`, into *record; false when none is.
    bool FindFriend(const LOGICGLOBALID& id, StructFriendInfo* record) const;
    // A record that knows a peer by his id alone (his unit id as nickname).
    static StructFriendInfo BareRecord(const LOGICGLOBALID& id);

    // Who a peer is, as far as the client believes it. Only the id a peer's
    // message came under is vouched for (by the service); what he says of
    // himself or of others (login id, nickname, picture) never counts. His
    // record comes from the friend list (the friend with his whole id), or
    // from the service's answer about that id (RememberPeer), or the client
    // knows him by his id alone (BareRecord). Signing out (ClearContacts)
    // ends every answer kept; so does keeping more than MaxKnownPeers.
    bool FindKnownPeer(const LOGICGLOBALID& id, StructFriendInfo* record) const;
    // Keeps the service's answer about the id a lookup asked for and tells
    // PeerNotifier()'s listeners. An answer without a login id names nobody
    // and is not kept.
    void RememberPeer(const StructFriendInfo& answer);
    static constexpr int MaxKnownPeers = 10000;

    // The one way every part of the client names a peer it heard from:
    // FindKnownPeer into *record, true; else *record is BareRecord(id),
    // false, and `ask` sends the caller's own request to the service about
    // the id, unless it was asked about less than AskAgainMs ago. That
    // throttle is one for chat, contacts and calls alike; the answer, given
    // to RememberPeer, ends it and reaches every listener of PeerNotifier().
    // Signing out (ClearContacts) ends it too.
    bool FindOrAskPeer(const LOGICGLOBALID& id, StructFriendInfo* record, const std::function<void()>& ask);
    static constexpr qint64 AskAgainMs = 10000;
    KnownPeerNotifier* PeerNotifier() { return &m_peerNotifier; }

    // The next four answer with one process-wide object, refilled at each
    // call: a caller that keeps the result copies it first.
    StructFriendInfo& GetFriendInfo(int unitId) const;
    CFriendInfoArray& GetFriendList() const;
    // Unit id -> (presence, record); 0 for a friend with no stored presence.
    FriendStatusTable& GetFriendStatusTable() const;
    CGroupInfoArray& GetGroupList() const;
    // A copy of the friend map.
    QMap<int, StructFriendInfo> GetFriendMap() const;

    int AddGroup(const StructGroupInfo& group);
    int RemoveGroup(int groupIndex);
    int UpdateGroup(const StructGroupInfo& group);

    // Empties the friend, presence and group maps and the peers the service
    // named (FindKnownPeer), so the next account
    // signed in during this run starts without the last one's contacts.
    // The own record stays (its identity rule relies on it).
    void ClearContacts();

private:
    ICountryList* m_countryList = nullptr;
    IEncryptionMgr* m_encryptionMgr = nullptr;
    IPhoneBook* m_phoneBook = nullptr;
    StructFriendInfo m_userInfo;
    QString m_account = QStringLiteral("None");
    QString m_password;
    int m_presence = 3;
    int m_privacy = 0;
    QString m_webBaseUrl;
    // Ordered by unit id, so every listing is the same from run to run.
    QMap<int, StructFriendInfo> m_friends;
    QMap<int, int> m_friendStatus;
    QMap<int, StructGroupInfo> m_groups;
    // The service's answers about peers who are not friends, by unit id.
    QHash<int, StructFriendInfo> m_knownPeers;
    // The ids the service was asked about and has not answered, by unit id,
    // with when they were asked (at most MaxKnownPeers).
    struct PeerAsk
    {
        LOGICGLOBALID id;
        QElapsedTimer asked;
    };
    QHash<int, PeerAsk> m_peerAsks;
    KnownPeerNotifier m_peerNotifier;
};
