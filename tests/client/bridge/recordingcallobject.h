// A logic-layer call object that records every operation as one line of
// text ("Name(arg,arg)") in a shared event list, so tests can compare the
// order of calls and signals.
#pragma once

#include "interfaces/isendallogiccallobject.h"
#include "interfaces/isendallogicobjectcallback.h"

#include <cstdio>
#include <string>
#include <vector>

// Nothing leaves the process here: an operation turns its arguments into text, hands the line to
// Add and returns 0. Login is the exception, as a test can choose its result. Raw buffers appear
// in a line by length only, and their bytes go to lastPayload through Keep. To check an operation
// fully, compare the line and then the payload.
class RecordingCallObject : public ISendalLogicCallObject
{
public:
    // With no list given, the lines go to the object's own vector. A list passed in is not copied
    // or owned, so it must outlive this object. Sharing one list among several recorders is what
    // makes their relative order visible.
    explicit RecordingCallObject(std::vector<std::string>* events = nullptr)
        : m_events(events ? events : &m_ownEvents)
    {
    }

    // Null until Init stores it. Tests can use it to answer as the logic layer would; the object
    // does not delete it.
    ISendalLogicObjectCallback* callback = nullptr;
    // Set this before the call under test to make Login report a failure.
    int loginResult = 0;
    // Copies taken by the latest Login, so they stay valid after the caller's buffers are gone. A
    // null argument is kept as empty text.
    std::u16string lastAccount, lastPassword, lastServer;
    // Bytes of the latest operation that went through Keep. Operations without a buffer leave it
    // unchanged, so read it straight after the call of interest.
    std::vector<unsigned char> lastPayload;

    std::vector<std::string>& Events() { return *m_events; }

    // Joins type, cluster and unit number in that order: type 1, cluster 2, unit 3 gives "1/2/3".
    static std::string Id(LOGICGLOBALID id)
    {
        return std::to_string(id.nUnitType) + "/" + std::to_string(id.nClusterId) + "/" + std::to_string(id.nUnitID);
    }
    static std::string Text(LPCTSTR t)
    {
        std::string out;
        for (; t && *t; ++t)
            out += char(*t < 128 ? *t : '?');
        return out;
    }

    int Init(ISendalLogicObjectCallback* cb) override
    {
        callback = cb;
        return Add("Init");
    }
    int Reserved() override { return Add("Reserved"); }
    int Login(LPCTSTR a, LPCTSTR p, LPCTSTR s, unsigned short port) override
    {
        // A u16string cannot be assigned from a null pointer, hence the fallback to empty text for
        // all three.
        lastAccount = a ? a : u"";
        lastPassword = p ? p : u"";
        lastServer = s ? s : u"";
        // The password is left out of the line, so a test that cares about it has to look at
        // lastPassword.
        Add("Login(" + Text(a) + "," + Text(s) + "," + std::to_string(port) + ")");
        return loginResult;
    }
    int Logout() override { return Add("Logout"); }
    int GetFriendList(int f) override { return Add("GetFriendList(" + std::to_string(f) + ")"); }
    int GetCertainUserInfoByGlobalID(int f, LOGICGLOBALID id) override
    {
        return Add("GetCertainUserInfoByGlobalID(" + std::to_string(f) + "," + Id(id) + ")");
    }
    int SearchUserByLoginID(int f, LPCTSTR t) override { return Add("SearchUserByLoginID(" + std::to_string(f) + "," + Text(t) + ")"); }
    int GetCertainUserInfoByLoginID(int f, LPCTSTR t) override
    {
        return Add("GetCertainUserInfoByLoginID(" + std::to_string(f) + "," + Text(t) + ")");
    }
    int AddContact(int f, LOGICGLOBALID id) override { return Add("AddContact(" + std::to_string(f) + "," + Id(id) + ")"); }
    int RemoveCertainFriend(int f, LOGICGLOBALID id) override
    {
        return Add("RemoveCertainFriend(" + std::to_string(f) + "," + Id(id) + ")");
    }
    int SetMyStatus(int p) override { return Add("SetMyStatus(" + std::to_string(p) + ")"); }
    // Of the profile record only the nickname is written to the line; a change in its other fields
    // would not show in a comparison.
    int UpdateProfile(int f, const BYTE* d, DWORD n, StructFriendInfo& info) override
    {
        Keep(d, n);
        return Add("UpdateProfile(" + std::to_string(f) + "," + std::to_string(n) + "," + Text(info.szNickName) + ")");
    }
    int UpdatePasswd(int f, LPCTSTR o, LPCTSTR n) override
    {
        return Add("UpdatePasswd(" + std::to_string(f) + "," + Text(o) + "," + Text(n) + ")");
    }
    int SendChatDataToCertainUser(int f, const BYTE* d, DWORD n, LOGICGLOBALID r) override
    {
        Keep(d, n);
        return Add("SendChatDataToCertainUser(" + std::to_string(f) + "," + std::to_string(n) + "," + Id(r) + ")");
    }
    int SendDataToCertainUser(int f, const BYTE* d, DWORD n, LOGICGLOBALID r) override
    {
        Keep(d, n);
        return Add("SendDataToCertainUser(" + std::to_string(f) + "," + std::to_string(n) + "," + Id(r) + ")");
    }
    int CreateAudioSession() override { return Add("CreateAudioSession"); }
    int DestroyAudioSession() override { return Add("DestroyAudioSession"); }
    // Only the first element of the session id is recorded. The callback is noted as present or
    // null, because its address would differ between runs and could not be compared.
    int JoinAudioSession(LPCTSTR a, unsigned short port, LOGICSESSIONID s, IAudioSessionCallback* cb) override
    {
        return Add("JoinAudioSession(" + Text(a) + "," + std::to_string(port) + "," + std::to_string(s.nID[0]) + ","
                   + (cb ? "cb" : "null") + ")");
    }
    int LeaveAudioSession() override { return Add("LeaveAudioSession"); }
    int CheckBalance(int f) override { return Add("CheckBalance(" + std::to_string(f) + ")"); }
    int GetGroupList(int f) override { return Add("GetGroupList(" + std::to_string(f) + ")"); }
    int CreateNewGroup(int f, const BYTE* d, DWORD n) override
    {
        Keep(d, n);
        return Add("CreateNewGroup(" + std::to_string(f) + "," + std::to_string(n) + ")");
    }
    int DelGroup(int f, int g) override { return Add("DelGroup(" + std::to_string(f) + "," + std::to_string(g) + ")"); }
    int RenameGroup(int f, const BYTE* d, DWORD n) override
    {
        Keep(d, n);
        return Add("RenameGroup(" + std::to_string(f) + "," + std::to_string(n) + ")");
    }
    // Both group numbers are written in the order received, so swapped arguments would change the
    // line.
    int ChangeUserGroup(int f, int a, int b, LOGICGLOBALID id) override
    {
        return Add("ChangeUserGroup(" + std::to_string(f) + "," + std::to_string(a) + "," + std::to_string(b) + ","
                   + Id(id) + ")");
    }
    int QueryCertainUser(int f, LOGICGLOBALID id) override { return Add("QueryCertainUser(" + std::to_string(f) + "," + Id(id) + ")"); }
    int AdvancedSearch(int f, const BYTE* d, DWORD n) override
    {
        Keep(d, n);
        return Add("AdvancedSearch(" + std::to_string(f) + "," + std::to_string(n) + ")");
    }
    int GetPhoneBook(int f) override { return Add("GetPhoneBook(" + std::to_string(f) + ")"); }
    int AddPhoneNumber(int f, const BYTE* d, DWORD n) override
    {
        Keep(d, n);
        return Add("AddPhoneNumber(" + std::to_string(f) + "," + std::to_string(n) + ")");
    }
    int DelPhoneNumber(int f, int i) override { return Add("DelPhoneNumber(" + std::to_string(f) + "," + std::to_string(i) + ")"); }
    int UpdateCertainNumberInfo(int f, const BYTE* d, DWORD n) override
    {
        Keep(d, n);
        return Add("UpdateCertainNumberInfo(" + std::to_string(f) + "," + std::to_string(n) + ")");
    }
    int GetOfflineMsg(int f) override { return Add("GetOfflineMsg(" + std::to_string(f) + ")"); }
    // The receivers are recorded by their number, not their ids: two receivers give "2" whoever
    // they are.
    int SaveOfflineMsg(int f, int chat, const CLogicGlobalIDArray& r, LPCTSTR t, LOGICGLOBALID u, LOGICGLOBALID g,
                       LPCTSTR text) override
    {
        return Add("SaveOfflineMsg(" + std::to_string(f) + "," + std::to_string(chat) + "," + std::to_string(r.size())
                   + "," + Text(t) + "," + Id(u) + "," + Id(g) + "," + Text(text) + ")");
    }
    int QueryPersonalUrl(int f) override { return Add("QueryPersonalUrl(" + std::to_string(f) + ")"); }
    int GetSystemBroadcast(int f) override { return Add("GetSystemBroadcast(" + std::to_string(f) + ")"); }
    int SetUserPrivacy(int f, int a, int b) override
    {
        return Add("SetUserPrivacy(" + std::to_string(f) + "," + std::to_string(a) + "," + std::to_string(b) + ")");
    }
    int GetUserPrivacy(int f, LOGICGLOBALID id) override { return Add("GetUserPrivacy(" + std::to_string(f) + "," + Id(id) + ")"); }
    int SendVerifyIdentifyOfflineMsg(int f, LPCTSTR time, LOGICGLOBALID own, LOGICGLOBALID r, LPCTSTR text,
                                     int kind) override
    {
        // The length is tested first, so the indexes 4 and 10 are read only in a text of 19
        // characters. A text of the expected shape becomes the word "time", which keeps the line
        // the same at whatever moment the test runs. Any other text is written out as it is, so a
        // failed comparison shows what arrived.
        const std::string t = Text(time);
        // The time is "yyyy-MM-dd hh:mm:ss": recorded by its shape only.
        const bool shaped = t.size() == 19 && t[4] == '-' && t[10] == ' ';
        return Add("SendVerifyIdentifyOfflineMsg(" + std::to_string(f) + "," + (shaped ? "time" : t) + "," + Id(own)
                   + "," + Id(r) + "," + Text(text) + "," + std::to_string(kind) + ")");
    }
    int GetVerifyIdentifyOfflineMsg(int f) override { return Add("GetVerifyIdentifyOfflineMsg(" + std::to_string(f) + ")"); }
    int GetServiceCenter(int f) override { return Add("GetServiceCenter(" + std::to_string(f) + ")"); }
    int CheckIsCertainUserContact(int f, LOGICGLOBALID id) override
    {
        return Add("CheckIsCertainUserContact(" + std::to_string(f) + "," + Id(id) + ")");
    }

private:
    // Returns 0 so that an operation can record its line and report success in a single statement.
    int Add(const std::string& line)
    {
        m_events->push_back(line);
        return 0;
    }
    // Replaces the previous payload. With a null pointer the count is ignored and the payload
    // becomes empty; otherwise d must point to at least n readable bytes.
    void Keep(const BYTE* d, DWORD n) { lastPayload.assign(d, d + (d ? n : 0)); }

    // Points either to the caller's list or to m_ownEvents, so the recording code need not know
    // which is in use.
    std::vector<std::string>* m_events;
    std::vector<std::string> m_ownEvents;
};
