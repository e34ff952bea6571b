// The call object of the client logic layer (SendalLogicDll). Operation order
// is the binary interface. The object is freed only by the library's
// DestroySendalLogicCallObject, so the interface has no destructor.
//
// Request operations return -5 when not logged in and 0 otherwise (sent at
// once or queued until the service channel arrives); -1 refuses arguments
// that cannot be carried (texts longer than their message allows).
#pragma once

#include "interfaces/logicrecords.h"

// Both callback types are used below only as pointers, so they need no include; StructFriendInfo
// and the ID types do, and come from logicrecords.h.
class ISendalLogicObjectCallback;
class IAudioSessionCallback;

// Callers reach each operation by its position in the virtual table, so both sides must be built
// with the same order. If a new operation were inserted before Login, a caller built earlier would
// still call slot 2 and land in the new one with the wrong arguments. Adding after slot 40 leaves
// the existing numbers as they are.
class ISendalLogicCallObject
{
public:
    virtual int Init(ISendalLogicObjectCallback* pCallback) = 0;                                        // 0
    // Keeps slot 1 occupied; removing it would move Login from slot 2 to slot 1 and shift each
    // later operation down by one.
    virtual int Reserved() = 0;                                                                         // 1
    virtual int Login(LPCTSTR lpszAccount, LPCTSTR lpszPassword, LPCTSTR lpszSvrAddr,
                      unsigned short nSvrPort) = 0;                                                     // 2
    virtual int Logout() = 0;                                                                           // 3
    // The list does not come back through this call: a return of 0 says only that the request was
    // sent or queued, so the caller must not treat it as the answer. The same holds for the other
    // requests that fetch something.
    virtual int GetFriendList(int nDiffFlag) = 0;                                                       // 4
    virtual int GetCertainUserInfoByGlobalID(int nDiffFlag, LOGICGLOBALID globalID) = 0;                // 5
    virtual int SearchUserByLoginID(int nDiffFlag, LPCTSTR lpszLoginID) = 0;                            // 6
    virtual int GetCertainUserInfoByLoginID(int nDiffFlag, LPCTSTR lpszLoginID) = 0;                    // 7
    virtual int AddContact(int nDiffFlag, LOGICGLOBALID globalID) = 0;                                  // 8
    virtual int RemoveCertainFriend(int nDiffFlag, LOGICGLOBALID globalID) = 0;                         // 9
    virtual int SetMyStatus(int nPresence) = 0;                                                         // 10
    // newProfile is a non-const reference, so the caller needs a real StructFriendInfo object, not
    // a temporary, and must expect that the callee is able to change it. The byte block travels
    // separately with its own length.
    virtual int UpdateProfile(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                              StructFriendInfo& newProfile) = 0;                                        // 11
    virtual int UpdatePasswd(int nDiffFlag, LPCTSTR lpszOldPasswd, LPCTSTR lpszNewPasswd) = 0;          // 12
    virtual int SendChatDataToCertainUser(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                                          LOGICGLOBALID receiver) = 0;                                  // 13
    // Has the same parameter list as SendChatDataToCertainUser, so the compiler cannot notice when
    // one is called in place of the other.
    virtual int SendDataToCertainUser(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                                      LOGICGLOBALID receiver) = 0;                                      // 14
    // Takes no address or session ID, unlike JoinAudioSession, which has to be told the server,
    // port and session to enter.
    virtual int CreateAudioSession() = 0;                                                               // 15
    virtual int DestroyAudioSession() = 0;                                                              // 16
    virtual int JoinAudioSession(LPCTSTR lpszSvrAddr, unsigned short nSvrPort, LOGICSESSIONID LogicSessionID,
                                 IAudioSessionCallback* pAudioSessionCallback) = 0;                     // 17
    virtual int LeaveAudioSession() = 0;                                                                // 18
    virtual int CheckBalance(int nDiffFlag) = 0;                                                        // 19
    virtual int GetGroupList(int nDiffFlag) = 0;                                                        // 20
    virtual int CreateNewGroup(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize) = 0;                // 21
    virtual int DelGroup(int nDiffFlag, int nGroupIndex) = 0;                                           // 22
    virtual int RenameGroup(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize) = 0;                   // 23
    // The two plain integers stand side by side, so swapping them compiles without a warning;
    // check their order at each call.
    virtual int ChangeUserGroup(int nDiffFlag, int nValue1, int nValue2, LOGICGLOBALID globalID) = 0;   // 24
    virtual int QueryCertainUser(int nDiffFlag, LOGICGLOBALID globalID) = 0;                            // 25
    virtual int AdvancedSearch(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize) = 0;                // 26
    virtual int GetPhoneBook(int nDiffFlag) = 0;                                                        // 27
    virtual int AddPhoneNumber(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize) = 0;                // 28
    virtual int DelPhoneNumber(int nDiffFlag, int nIndex) = 0;                                          // 29
    virtual int UpdateCertainNumberInfo(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize) = 0;       // 30
    virtual int GetOfflineMsg(int nDiffFlag) = 0;                                                       // 31
    // One call can name several receivers through the array. The two single IDs after the time
    // text have the same type, and the meaningful one is the second; an ID passed one place too
    // early still compiles.
    virtual int SaveOfflineMsg(int nDiffFlag, int nChatID, const CLogicGlobalIDArray& receivers, LPCTSTR lpszTime,
                               LOGICGLOBALID unused, LOGICGLOBALID globalID, LPCTSTR lpszText) = 0;     // 32
    virtual int QueryPersonalUrl(int nDiffFlag) = 0;                                                    // 33
    virtual int GetSystemBroadcast(int nDiffFlag) = 0;                                                  // 34
    virtual int SetUserPrivacy(int nDiffFlag, int nInfoVisibility, int nVerifyIdentity) = 0;            // 35
    virtual int GetUserPrivacy(int nDiffFlag, LOGICGLOBALID globalID) = 0;                              // 36
    // As in SaveOfflineMsg, the placeholder ID comes before the real one, so the receiver belongs
    // in the fourth argument, not the third.
    virtual int SendVerifyIdentifyOfflineMsg(int nDiffFlag, LPCTSTR lpszTime, LOGICGLOBALID unused,
                                             LOGICGLOBALID ReceiverGlobalID, LPCTSTR lpszMsgContent,
                                             int nMsgType) = 0;                                         // 37
    virtual int GetVerifyIdentifyOfflineMsg(int nDiffFlag) = 0;                                         // 38
    virtual int GetServiceCenter(int nDiffFlag) = 0;                                                    // 39
    virtual int CheckIsCertainUserContact(int nDiffFlag, LOGICGLOBALID globalID) = 0;                   // 40

protected:
    // Being protected, it makes a delete through an interface pointer fail to compile. It is also
    // non-virtual and so takes no place in the table; making it virtual would change the binary
    // interface.
    ~ISendalLogicCallObject() = default;
};

// Entry points of SendalLogicDll, resolved by name.
extern "C" {
// Lookup by name checks no signature, so these four types must match the library's exports
// exactly; a mismatch shows up only when the call is made.
typedef void (*PFN_SendalLogicInitialize)();
typedef void (*PFN_SendalLogicUninitialize)();
typedef ISendalLogicCallObject* (*PFN_CreateSendalLogicCallObject)();
// Takes the pointer that the create function returned; the pointer must not be used after this
// call.
typedef int (*PFN_DestroySendalLogicCallObject)(ISendalLogicCallObject*);
}
