/*
 * Holds the signed-in user's data in memory and answers who a peer is. Most setters just store a
 * value and return 0; the logic lies in the contact maps. FindOrAskPeer looks in the friends, then
 * in the kept answers, and otherwise records an ask and runs the caller's request; RememberPeer
 * later stores the answer, ends the ask and signals the listeners. The maps are keyed by unit id
 * alone, so peer lookups also compare the whole id. There is no locking, so calls must stay on one
 * thread.
 */
#include "client/shell/currentuserinfo.h"

#include "platform/wintext.h"

int CurrentUserInfo::SetUserInfo(const StructFriendInfo& info)
{
    // Saved before the assignment overwrites it, so the known identity can be put back when the
    // new record carries none.
    const LOGICGLOBALID previous = m_userInfo.globalID;
    m_userInfo = info;
    if (info.globalID.nUnitID == 0 && previous.nUnitID != 0)
        m_userInfo.globalID = previous;
    return 0;
}

int CurrentUserInfo::SetUserInfo(const StructFriendInfo* info)
{
    // Null gives -1 and leaves the stored record as it was.
    return info ? SetUserInfo(*info) : -1;
}

int CurrentUserInfo::GetUserInfo(StructFriendInfo& info) const
{
    info = m_userInfo;
    return 0;
}

int CurrentUserInfo::GetUserInfo(StructFriendInfo* info) const
{
    return info ? GetUserInfo(*info) : -1;
}

LOGICGLOBALID* CurrentUserInfo::GetGlobalId()
{
    // Points into the stored record, so a later SetUserInfo changes what the caller sees, and
    // writing through it changes the record.
    return &m_userInfo.globalID;
}

int CurrentUserInfo::SetAccount(const QString& account)
{
    m_account = account;
    return 0;
}

QString CurrentUserInfo::GetAccount() const
{
    return m_account;
}

int CurrentUserInfo::SetPassword(const QString& password)
{
    m_password = password;
    return 0;
}

QString CurrentUserInfo::GetPassword() const
{
    return m_password;
}

int CurrentUserInfo::SetPresence(int presence)
{
    m_presence = presence;
    return 0;
}

int CurrentUserInfo::GetPresence() const
{
    return m_presence;
}

int CurrentUserInfo::SetPrivacy(int privacy)
{
    m_privacy = privacy;
    return 0;
}

int CurrentUserInfo::GetPrivacy() const
{
    return m_privacy;
}

int CurrentUserInfo::SetWebBaseUrl(const QString& url)
{
    m_webBaseUrl = url;
    return 0;
}

QString CurrentUserInfo::GetWebBaseUrl() const
{
    return m_webBaseUrl;
}

int CurrentUserInfo::SetCountryList(ICountryList* list)
{
    // The pointer is only borrowed, like the cipher and phone book below: nothing here deletes it,
    // so its owner must keep it alive while it is set.
    m_countryList = list;
    return 0;
}

ICountryList* CurrentUserInfo::GetCountryList() const
{
    return m_countryList;
}

int CurrentUserInfo::SetEncryptionMgr(IEncryptionMgr* mgr)
{
    m_encryptionMgr = mgr;
    return 0;
}

IEncryptionMgr* CurrentUserInfo::GetEncryptionMgr() const
{
    return m_encryptionMgr;
}

int CurrentUserInfo::SetPhoneBook(IPhoneBook* book)
{
    m_phoneBook = book;
    return 0;
}

IPhoneBook* CurrentUserInfo::GetPhoneBook() const
{
    return m_phoneBook;
}

int CurrentUserInfo::AddFriend(const StructFriendInfo& info)
{
    const int unitId = info.globalID.nUnitID;
    // A duplicate leaves the stored record and presence untouched; UpdateFriend is the call that
    // replaces a record.
    if (m_friends.contains(unitId))
        return -1;
    m_friends.insert(unitId, info);
    m_friendStatus.insert(unitId, 1);
    return 0;
}

int CurrentUserInfo::RemoveFriend(int unitId)
{
    m_friends.remove(unitId);
    m_friendStatus.remove(unitId);
    return 0;
}

int CurrentUserInfo::UpdateFriend(const StructFriendInfo& info)
{
    // Also adds a friend who is not in the map, but stores no presence for him. Until one is set,
    // GetFriendStatus answers 1 and GetFriendStatusTable 0.
    m_friends.insert(info.globalID.nUnitID, info);
    return 0;
}

int CurrentUserInfo::SetFriendStatus(int unitId, int presence)
{
    // Accepts ids that are not friends. Such an entry stays out of GetFriendStatusTable, which
    // walks the friend map, and AddFriend resets it to 1.
    m_friendStatus.insert(unitId, presence);
    return 0;
}

int CurrentUserInfo::GetFriendStatus(LOGICGLOBALID id) const
{
    return m_friendStatus.value(id.nUnitID, 1);
}

bool CurrentUserInfo::IsFriend(int unitId) const
{
    return m_friends.contains(unitId);
}

bool CurrentUserInfo::FindFriend(const LOGICGLOBALID& id, StructFriendInfo* record) const
{
    const auto it = m_friends.constFind(id.nUnitID);
    // The key covers only the unit id, so a record whose other id parts differ must not pass as
    // this peer. On failure *record is not written.
    if (it == m_friends.constEnd() || it->globalID != id)
        return false;
    *record = it.value();
    return true;
}

bool CurrentUserInfo::FindKnownPeer(const LOGICGLOBALID& id, StructFriendInfo* record) const
{
    // The friend list goes first, so a friend's stored record wins over a kept answer.
    if (FindFriend(id, record))
        return true;
    const auto it = m_knownPeers.constFind(id.nUnitID);
    if (it == m_knownPeers.constEnd() || it->globalID != id)
        return false;
    *record = it.value();
    return true;
}

void CurrentUserInfo::RememberPeer(const StructFriendInfo& answer)
{
    if (answer.szLoginID[0] == 0)
        return;
    // A flood of lookups costs the kept answers, which are asked again.
    if (m_knownPeers.size() >= MaxKnownPeers && !m_knownPeers.contains(answer.globalID.nUnitID))
        m_knownPeers.clear();
    m_knownPeers.insert(answer.globalID.nUnitID, answer);
    // Only an ask for the same whole id is settled; one for another id with this unit id keeps
    // waiting.
    const auto ask = m_peerAsks.constFind(answer.globalID.nUnitID);
    if (ask != m_peerAsks.cend() && ask->id == answer.globalID)
        m_peerAsks.erase(ask);
    // Emitted after the maps are updated, so a listener that calls FindKnownPeer at once gets the
    // new record.
    emit m_peerNotifier.signal_PeerNamed(answer);
}

bool CurrentUserInfo::FindOrAskPeer(const LOGICGLOBALID& id, StructFriendInfo* record,
                                    const std::function<void()>& ask)
{
    if (FindKnownPeer(id, record))
        return true;
    *record = BareRecord(id);
    // Asked at 0 ms, the same id is held back up to and including 10000 ms and asked again after
    // that. A different whole id under the same unit id is not held back; it takes over the entry.
    const auto asked = m_peerAsks.constFind(id.nUnitID);
    if (asked != m_peerAsks.cend() && asked->id == id && !asked->asked.hasExpired(AskAgainMs))
        return false;
    // Room is needed only for a new key, as an existing entry is reused and the table does not
    // grow.
    if (asked == m_peerAsks.cend() && m_peerAsks.size() >= MaxKnownPeers) {
        // Full: the asks whose wait is over go, and if none is, the one
        // that has waited longest.
        for (auto it = m_peerAsks.begin(); it != m_peerAsks.end();) {
            if (it->asked.hasExpired(AskAgainMs))
                it = m_peerAsks.erase(it);
            else
                ++it;
        }
        if (m_peerAsks.size() >= MaxKnownPeers) {
            auto oldest = m_peerAsks.begin();
            for (auto it = m_peerAsks.begin(); it != m_peerAsks.end(); ++it) {
                if (it->asked.elapsed() > oldest->asked.elapsed())
                    oldest = it;
            }
            m_peerAsks.erase(oldest);
        }
    }
    // Entered before ask() runs: an immediate answer can then remove the entry, and a nested call
    // for the same id is throttled. The reference must not be used after ask(), because
    // RememberPeer may have erased the entry.
    PeerAsk& entry = m_peerAsks[id.nUnitID];
    entry.id = id;
    entry.asked.start();
    if (ask)
        ask();
    // The answer may come at once.
    if (FindKnownPeer(id, record))
        return true;
    *record = BareRecord(id);
    return false;
}

StructFriendInfo CurrentUserInfo::BareRecord(const LOGICGLOBALID& id)
{
    // Unit id 1234 gives the nickname "1234"; the fields not set here keep their defaults.
    StructFriendInfo r;
    r.globalID = id;
    platform::ToWide(QString::number(id.nUnitID), r.szNickName);
    return r;
}

StructFriendInfo& CurrentUserInfo::GetFriendInfo(int unitId) const
{
    static StructFriendInfo result;
    // Reset first, so an unknown unit id yields a default record and not the one from the previous
    // call.
    result = StructFriendInfo();
    const auto it = m_friends.constFind(unitId);
    if (it != m_friends.constEnd())
        result = it.value();
    return result;
}

CFriendInfoArray& CurrentUserInfo::GetFriendList() const
{
    static CFriendInfoArray result;
    result.RemoveAll();
    for (const StructFriendInfo& info : m_friends)
        result.Add(info);
    return result;
}

CurrentUserInfo::FriendStatusTable& CurrentUserInfo::GetFriendStatusTable() const
{
    static FriendStatusTable result;
    result.clear();
    // Walks the friends rather than the presences, so each friend appears once, with or without a
    // stored presence.
    for (auto it = m_friends.constBegin(); it != m_friends.constEnd(); ++it)
        result.insert(it.key(), qMakePair(m_friendStatus.value(it.key(), 0), it.value()));
    return result;
}

CGroupInfoArray& CurrentUserInfo::GetGroupList() const
{
    static CGroupInfoArray result;
    result.RemoveAll();
    for (const StructGroupInfo& group : m_groups)
        result.Add(group);
    return result;
}

QMap<int, StructFriendInfo> CurrentUserInfo::GetFriendMap() const
{
    return m_friends;
}

int CurrentUserInfo::AddGroup(const StructGroupInfo& group)
{
    // A group index in use is refused with -1 and the old group stays, while UpdateGroup
    // overwrites or adds.
    if (m_groups.contains(group.nGroupIndex))
        return -1;
    m_groups.insert(group.nGroupIndex, group);
    return 0;
}

int CurrentUserInfo::RemoveGroup(int groupIndex)
{
    m_groups.remove(groupIndex);
    return 0;
}

int CurrentUserInfo::UpdateGroup(const StructGroupInfo& group)
{
    m_groups.insert(group.nGroupIndex, group);
    return 0;
}

void CurrentUserInfo::ClearContacts()
{
    m_friends.clear();
    m_friendStatus.clear();
    m_groups.clear();
    m_knownPeers.clear();
    // Without this, the next account would wait out the throttle of asks made by the previous one.
    m_peerAsks.clear();
}
