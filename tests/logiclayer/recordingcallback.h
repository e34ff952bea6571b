// Records every callback the logic layer makes into the client.
#pragma once

#include "interfaces/isendallogicobjectcallback.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

// One callback as the client saw it, copied so that a test can look at it after the callback has
// returned. A callback fills just the fields it has arguments for; the rest keep their defaults.
struct CallbackEvent
{
    std::string name;
    // Numbers in an order set by each callback below, not always that of its parameters. A global
    // id takes three places: unit type, cluster id, unit id.
    std::vector<long long> ints;
    // A null text is stored as an empty one, so a test can't tell the two apart.
    std::vector<std::u16string> texts;
    StructFriendInfo record;
    std::vector<StructGroupInfo> groups;
    std::vector<StructFriendInfo> friends;
    std::vector<StructPhoneBookItem> phones;
    std::vector<LOGICGLOBALID> ids;
    std::vector<BYTE> data;
    // Stays 0 for a null list and for an empty one alike.
    size_t listSize = 0;
    // Set when Add builds the event, which happens on the thread that made the callback, so a test
    // can check which thread that was.
    std::thread::id thread = std::this_thread::get_id();
};

// Returns 0 from every callback but OnRecvChatData, whose answer the test sets. No lock guards the
// members, so callbacks and the test's checks must not run at the same time.
class RecordingCallback : public ISendalLogicObjectCallback
{
public:
    std::vector<CallbackEvent> events;
    // Runs after each event is recorded, inside the callback, as a client
    // reacting at once would.
    std::function<void(const CallbackEvent&)> onEvent;
    // What OnRecvChatData answers: 0 kept, -1 dropped.
    int chatResult = 0;

    int Count(const std::string& name) const
    {
        int n = 0;
        for (const CallbackEvent& e : events)
            n += e.name == name;
        return n;
    }
    // Searches from the newest back and gives null if the name never occurred. The pointer goes
    // into events, so it is good only until an event is added or the vector is cleared; copy the
    // event to keep it longer.
    const CallbackEvent* Last(const std::string& name) const
    {
        for (auto it = events.rbegin(); it != events.rend(); ++it)
            if (it->name == name)
                return &*it;
        return nullptr;
    }

    int OnLogined(int nResult, StructFriendInfo* p) override
    {
        CallbackEvent& e = Add("OnLogined", {nResult});
        if (p)
            e.record = *p;
        return 0;
    }
    int OnLogoutByError(int n) override { Add("OnLogoutByError", {n}); return 0; }
    int OnRecvChatData(int f, BYTE* p, DWORD len, LOGICGLOBALID s, LPTSTR nick) override
    {
        // The bytes are copied in after Add has returned, so an onEvent handler sees the length in
        // ints[1] but empty data. The same holds for the records and lists in the callbacks below.
        CallbackEvent& e = Add("OnRecvChatData", {f, len, s.nUnitType, s.nClusterId, s.nUnitID}, {nick});
        if (p)
            e.data.assign(p, p + len);
        return chatResult;
    }
    int OnRecvChatDataArriveResponse(int f, LOGICGLOBALID s, LPTSTR nick) override
    {
        Add("OnRecvChatDataArriveResponse", {f, s.nUnitType, s.nClusterId, s.nUnitID}, {nick});
        return 0;
    }
    int OnRecvData(LPBYTE p, DWORD len, LOGICGLOBALID s, LPTSTR nick) override
    {
        // Data carries no tag, so the length is ints[0] here, while in OnRecvChatData it is
        // ints[1].
        CallbackEvent& e = Add("OnRecvData", {len, s.nUnitType, s.nClusterId, s.nUnitID}, {nick});
        if (p)
            e.data.assign(p, p + len);
        return 0;
    }
    int OnRecvDataArriveResponse(int f, LOGICGLOBALID s, LPTSTR nick) override
    {
        Add("OnRecvDataArriveResponse", {f, s.nUnitType, s.nClusterId, s.nUnitID}, {nick});
        return 0;
    }
    int OnSendDataFailed(int a, int b) override { Add("OnSendDataFailed", {a, b}); return 0; }
    int OnFriendStatusChanged(LOGICGLOBALID id, int p) override
    {
        Add("OnFriendStatusChanged", {id.nUnitType, id.nClusterId, id.nUnitID, p});
        return 0;
    }
    int OnPeerNotice(LOGICGLOBALID id, int a, int b) override
    {
        Add("OnPeerNotice", {id.nUnitType, id.nClusterId, id.nUnitID, a, b});
        return 0;
    }
    int OnModifiedMyInfo(int f, int r) override { Add("OnModifiedMyInfo", {f, r}); return 0; }
    int OnModifiedPassword(int f, int r) override { Add("OnModifiedPassword", {f, r}); return 0; }
    int OnGetFriendList(int f, int r, CFriendInfoArray* p) override { return List("OnGetFriendList", {f, r}, p); }
    int OnGetCertainUserInfoByGlobalID(int f, int r, StructFriendInfo* p) override { return Rec("OnGetCertainUserInfoByGlobalID", f, r, p); }
    int OnSearchUserByLoginID(int f, int r, CFriendInfoArray* p, int t) override
    {
        // t becomes ints[2], right after r, although it is the last parameter.
        return List("OnSearchUserByLoginID", {f, r, t}, p);
    }
    int OnGetCertainUserInfoByLoginID(int f, int r, StructFriendInfo* p) override { return Rec("OnGetCertainUserInfoByLoginID", f, r, p); }
    int OnAddNewFriend(int f, int r, StructFriendInfo* p) override { return Rec("OnAddNewFriend", f, r, p); }
    int OnRemoveCertainFriend(int f, int r, LOGICGLOBALID id, LPCTSTR t) override
    {
        Add("OnRemoveCertainFriend", {f, r, id.nUnitType, id.nClusterId, id.nUnitID}, {t});
        return 0;
    }
    int OnAudioSessionCreated(int r, LPTSTR a, unsigned short port, LOGICSESSIONID sid) override
    {
        // Only the first word of the session id goes into the event; createdSession keeps all of
        // it.
        Add("OnAudioSessionCreated", {r, port, sid.nID[0]}, {a});
        createdSession = sid;
        return 0;
    }
    LOGICSESSIONID createdSession;
    int OnAudioSessionJoined(int r, LOGICSESSIONID sid, IAudioSessionCallObject* face) override
    {
        Add("OnAudioSessionJoined", {r, sid.nID[0], face != nullptr});
        // Overwritten on each join, so a later one that hands over null clears it.
        audioFace = face;
        return 0;
    }
    IAudioSessionCallObject* audioFace = nullptr;
    int OnAudioSessionError(int e) override { Add("OnAudioSessionError", {e}); return 0; }
    int OnCheckBalance(int f, int r, int b, int p) override { Add("OnCheckBalance", {f, r, b, p}); return 0; }
    int OnGetGroupList(int f, int r, CGroupInfoArray* p) override
    {
        CallbackEvent& e = Add("OnGetGroupList", {f, r});
        if (p) {
            e.groups.assign(p->begin(), p->end());
            e.listSize = p->size();
        }
        return 0;
    }
    int OnCreateCustomGroup(int f, int r, int i, LPCTSTR t) override { Add("OnCreateCustomGroup", {f, r, i}, {t}); return 0; }
    int OnRenameGroup(int f, int r, int i, LPCTSTR t) override { Add("OnRenameGroup", {f, r, i}, {t}); return 0; }
    int OnDelGroup(int f, int r, int i) override { Add("OnDelGroup", {f, r, i}); return 0; }
    int OnChangeUserGroup(int f, int r, LOGICGLOBALID* id, int a, int b) override
    {
        // A null id is recorded as -1 in all three places. The values a and b stand before the id:
        // f 7, r 0, a 2, b 3 and a null id give {7, 0, 2, 3, -1, -1, -1}.
        Add("OnChangeUserGroup", {f, r, a, b, id ? id->nUnitType : -1, id ? id->nClusterId : -1, id ? id->nUnitID : -1});
        return 0;
    }
    int OnQueryCertainUser(int f, int r, int v) override { Add("OnQueryCertainUser", {f, r, v}); return 0; }
    int OnAdvancedSearch(int f, int r, CFriendInfoArray* p, int c) override { return List("OnAdvancedSearch", {f, r, c}, p); }
    int OnGetPhonebook(int f, int r, CPhoneBookItemArray* p) override
    {
        CallbackEvent& e = Add("OnGetPhonebook", {f, r});
        if (p) {
            e.phones.assign(p->begin(), p->end());
            e.listSize = p->size();
        }
        return 0;
    }
    int OnAddPhoneNumber(int f, int r, int v) override { Add("OnAddPhoneNumber", {f, r, v}); return 0; }
    int OnDelPhoneNumber(int f, int r) override { Add("OnDelPhoneNumber", {f, r}); return 0; }
    int OnUpdateCertainNumberInfo(int f, int r) override { Add("OnUpdateCertainNumberInfo", {f, r}); return 0; }
    int OnRecvOfflineMsg(int f, int r, int a, CLogicGlobalIDArray* p, LPCTSTR t, LOGICGLOBALID s, LPCTSTR x, int n) override
    {
        // The last parameter n is put fourth, before the sender's id, so the id fills ints[4] to
        // ints[6].
        CallbackEvent& e = Add("OnRecvOfflineMsg", {f, r, a, n, s.nUnitType, s.nClusterId, s.nUnitID}, {t, x});
        if (p) {
            e.ids.assign(p->begin(), p->end());
            e.listSize = p->size();
        }
        return 0;
    }
    int OnSaveOfflineMsg(int f, int r) override { Add("OnSaveOfflineMsg", {f, r}); return 0; }
    int OnQueryPersonalUrl(int f, int r, LPCTSTR t) override { Add("OnQueryPersonalUrl", {f, r}, {t}); return 0; }
    int OnGetSystemBroadcast(int f, int r, LPCTSTR t) override { Add("OnGetSystemBroadcast", {f, r}, {t}); return 0; }
    int OnSetPrivacy(int f, int r) override { Add("OnSetPrivacy", {f, r}); return 0; }
    int OnGetPrivacy(int f, int r, LOGICGLOBALID id, int a, int b) override
    {
        Add("OnGetPrivacy", {f, r, a, b, id.nUnitType, id.nClusterId, id.nUnitID});
        return 0;
    }
    int OnSendOfflineVerifyMsg(int f, int r) override { Add("OnSendOfflineVerifyMsg", {f, r}); return 0; }
    int OnRecvOfflineVerifyMsg(int f, int r, LPCTSTR t, StructFriendInfo* p, LPCTSTR x, int v) override
    {
        CallbackEvent& e = Add("OnRecvOfflineVerifyMsg", {f, r, v}, {t, x});
        if (p)
            e.record = *p;
        return 0;
    }
    int OnGetServiceCenter(int f, int r, CFriendInfoArray* p) override { return List("OnGetServiceCenter", {f, r}, p); }
    int OnCheckIsCertainUserContact(int f, int r, LOGICGLOBALID id, int a, int b, int c) override
    {
        Add("OnCheckIsCertainUserContact", {f, r, a, b, c, id.nUnitType, id.nClusterId, id.nUnitID});
        return 0;
    }

private:
    // The callbacks all come through here, some by way of List or Rec. Numbers and texts are in
    // place before the event is stored, and the returned reference lets the caller add the rest.
    // That must happen before another event is added, since a growing vector moves its elements.
    CallbackEvent& Add(const char* name, std::vector<long long> ints, std::vector<const char16_t*> texts = {})
    {
        CallbackEvent e;
        e.name = name;
        e.ints = std::move(ints);
        for (const char16_t* t : texts)
            e.texts.emplace_back(t ? t : u"");
        events.push_back(std::move(e));
        if (onEvent) {
            // The handler gets a copy because it may call back into the code under test and cause
            // further events; those can move the vector's storage and would leave a reference to
            // the element dangling.
            const CallbackEvent copy = events.back();
            onEvent(copy);
        }
        return events.back();
    }
    int List(const char* name, std::vector<long long> ints, CFriendInfoArray* p)
    {
        // The call is recorded even when the list is null, with friends left empty.
        CallbackEvent& e = Add(name, std::move(ints));
        if (p) {
            e.friends.assign(p->begin(), p->end());
            e.listSize = p->size();
        }
        return 0;
    }
    int Rec(const char* name, int f, int r, StructFriendInfo* p)
    {
        CallbackEvent& e = Add(name, {f, r});
        if (p)
            e.record = *p;
        return 0;
    }
};
