// The client's callback interface of the client logic layer. Operation order
// is the binary interface. Pointers, records, lists and texts handed in are
// valid only during the call. Every operation returns 0 when the event was
// handled and -1 when it was dropped; the logic layer ignores the value.
#pragma once

#include "interfaces/logicrecords.h"

// Carries the logic layer's results and events to the client as plain calls on one object that the
// client implements. Answers to requests bring nResult and, apart from the login and voice-session
// calls, the nDiffFlag the request was sent with, which lets the client match them to what it
// asked. Chat, presence and notice calls arrive unasked. The call-object class is only named here,
// because nothing but a pointer to it passes through.
class IAudioSessionCallObject;

// All 42 operations are pure, so an implementer must define each one. A new operation belongs
// after slot 41: placed before slot 16, it would make a caller built earlier reach the wrong
// function from there on.
class ISendalLogicObjectCallback
{
public:
    // The login answer is the one answer without an echoed flag. The service's failures include
    // -15 for an unknown account, -16 for a wrong password and -44 for a locked one.
    virtual int OnLogined(int nResult, StructFriendInfo* pMyInfo) = 0;                                 // 0
    virtual int OnLogoutByError(int nReason) = 0;                                                       // 1
    // Take the payload's length from dwDataSize; do not rely on a terminator.
    virtual int OnRecvChatData(int nDiffFlag, BYTE* lpData, DWORD dwDataSize, LOGICGLOBALID sender,
                               LPTSTR lpszNickName) = 0;                                                // 2
    virtual int OnRecvChatDataArriveResponse(int nDiffFlag, LOGICGLOBALID peer, LPTSTR lpszNickName) = 0; // 3
    virtual int OnRecvData(LPBYTE lpData, DWORD dwDataSize, LOGICGLOBALID sender, LPTSTR lpszNickName) = 0; // 4
    virtual int OnRecvDataArriveResponse(int nDiffFlag, LOGICGLOBALID peer, LPTSTR lpszNickName) = 0;   // 5
    // Here the flag comes second, unlike in the answers. Both are int, so the compiler accepts
    // swapped arguments.
    virtual int OnSendDataFailed(int nCode, int nDiffFlag) = 0;                                         // 6
    virtual int OnFriendStatusChanged(LOGICGLOBALID friendID, int nPresence) = 0;                       // 7
    // nValue1 1 means a watched user's profile changed, with its length in nValue2. 2 means
    // messages wait at the service and must be asked for again.
    virtual int OnPeerNotice(LOGICGLOBALID peer, int nValue1, int nValue2) = 0;                         // 8
    virtual int OnModifiedMyInfo(int nDiffFlag, int nResult) = 0;                                       // 9
    virtual int OnModifiedPassword(int nDiffFlag, int nResult) = 0;                                     // 10
    virtual int OnGetFriendList(int nDiffFlag, int nResult, CFriendInfoArray* pArrayFriendInfo) = 0;    // 11
    virtual int OnGetCertainUserInfoByGlobalID(int nDiffFlag, int nResult, StructFriendInfo* pInfo) = 0; // 12
    virtual int OnSearchUserByLoginID(int nDiffFlag, int nResult, CFriendInfoArray* pArray, int nTotal) = 0; // 13
    virtual int OnGetCertainUserInfoByLoginID(int nDiffFlag, int nResult, StructFriendInfo* pInfo) = 0; // 14
    // The service answers -2 when the user is already a friend.
    virtual int OnAddNewFriend(int nDiffFlag, int nResult, StructFriendInfo* pInfo) = 0;                // 15
    virtual int OnRemoveCertainFriend(int nDiffFlag, int nResult, LOGICGLOBALID friendID,
                                      LPCTSTR lpszLoginID) = 0;                                         // 16
    virtual int OnAudioSessionCreated(int nResult, LPTSTR lpszSvrAddr, unsigned short nSvrPort,
                                      LOGICSESSIONID LogicSessionID) = 0;                               // 17
    virtual int OnAudioSessionJoined(int nResult, LOGICSESSIONID LogicSessionID,
                                     IAudioSessionCallObject* pAudioSessionCallObject) = 0;             // 18
    virtual int OnAudioSessionError(int nError) = 0;                                                    // 19
    virtual int OnCheckBalance(int nDiffFlag, int nResult, int nCurBalance, int nPrice) = 0;            // 20
    // Groups 0 and 1 are built into the client and never sent, so user-made groups start at index
    // 2.
    virtual int OnGetGroupList(int nDiffFlag, int nResult, CGroupInfoArray* pArrayGroupInfo) = 0;       // 21
    virtual int OnCreateCustomGroup(int nDiffFlag, int nResult, int nGroupIndex, LPCTSTR lpszName) = 0; // 22
    virtual int OnRenameGroup(int nDiffFlag, int nResult, int nGroupIndex, LPCTSTR lpszName) = 0;       // 23
    virtual int OnDelGroup(int nDiffFlag, int nResult, int nGroupIndex) = 0;                            // 24
    virtual int OnChangeUserGroup(int nDiffFlag, int nResult, LOGICGLOBALID* pFriendID, int nValue,
                                  int nNewGroupIndex) = 0;                                              // 25
    // The service's presence value for a user who is not signed in is 1, so a test for zero misses
    // it.
    virtual int OnQueryCertainUser(int nDiffFlag, int nResult, int nValue) = 0;                         // 26
    // Hidden users are left out of searches, so an empty result does not prove that an account is
    // missing.
    virtual int OnAdvancedSearch(int nDiffFlag, int nResult, CFriendInfoArray* pArray, int nCount) = 0; // 27
    virtual int OnGetPhonebook(int nDiffFlag, int nResult, CPhoneBookItemArray* pArray) = 0;            // 28
    virtual int OnAddPhoneNumber(int nDiffFlag, int nResult, int nValue) = 0;                           // 29
    virtual int OnDelPhoneNumber(int nDiffFlag, int nResult) = 0;                                       // 30
    virtual int OnUpdateCertainNumberInfo(int nDiffFlag, int nResult) = 0;                              // 31
    virtual int OnRecvOfflineMsg(int nDiffFlag, int nResult, int nChatID, CLogicGlobalIDArray* pReceivers,
                                 LPCTSTR lpszTime, LOGICGLOBALID sender, LPCTSTR lpszText, int nCount) = 0; // 32
    virtual int OnSaveOfflineMsg(int nDiffFlag, int nResult) = 0;                                       // 33
    virtual int OnQueryPersonalUrl(int nDiffFlag, int nResult, LPCTSTR lpszDomainName) = 0;             // 34
    virtual int OnGetSystemBroadcast(int nDiffFlag, int nResult, LPCTSTR lpszText) = 0;                 // 35
    virtual int OnSetPrivacy(int nDiffFlag, int nResult) = 0;                                           // 36
    // In the protocol's privacy word the units digit is the add-friend policy, the tens digit
    // rejects strangers' chats and the hundreds digit their calls: 112 gives AddPolicy 2, nobody
    // may add, with both rejected.
    virtual int OnGetPrivacy(int nDiffFlag, int nResult, LOGICGLOBALID user, int nInfoVisibility,
                             int nVerifyIdentity) = 0;                                                  // 37
    virtual int OnSendOfflineVerifyMsg(int nDiffFlag, int nResult) = 0;                                 // 38
    virtual int OnRecvOfflineVerifyMsg(int nDiffFlag, int nResult, LPCTSTR lpszTime, StructFriendInfo* pSender,
                                       LPCTSTR lpszText, int nValue) = 0;                               // 39
    virtual int OnGetServiceCenter(int nDiffFlag, int nResult, CFriendInfoArray* pArray) = 0;           // 40
    virtual int OnCheckIsCertainUserContact(int nDiffFlag, int nResult, LOGICGLOBALID user, int nInfoVisibility,
                                            int nVerifyIdentity, int nExist) = 0;                       // 41

protected:
    // Protected, so deleting through this interface does not compile; not virtual, so it takes no
    // slot.
    ~ISendalLogicObjectCallback() = default;
};
