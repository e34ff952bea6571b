// The client face of the logic layer for logic-cli: prints what it is told
// and reports the events the driver waits for.
#pragma once

#include "interfaces/isendallogicobjectcallback.h"

#include <functional>
#include <string>

// Every hook is optional: an empty one is skipped and the line is still printed. The driver sets
// them before it signs in, and the object has to outlive the call object it was given to through
// Init. Callbacks return 0 whatever happened; results travel through the hooks instead. Overrides
// with a body of just return 0 neither print nor report, so a driver that waits for one of those
// answers has to give it a body first.
class ClientRecorder : public ISendalLogicObjectCallback
{
public:
    virtual ~ClientRecorder() = default;

    std::function<void(int nResult)> onLogined;
    // Called only on a successful sign-in that brought the user's own record, and before
    // onLogined.
    std::function<void(LOGICGLOBALID ownID)> onOwnID;
    std::function<void(int nReason)> onLogout;
    // An answer's name ("groups", "friends", "centres", ...) once printed;
    // "offline batch" after the last message of an offline answer, "offline"
    // for the answer that holds none.
    std::function<void(const std::string& name, int nResult)> onAnswer;

    int OnLogined(int nResult, StructFriendInfo* pMyInfo) override;
    int OnLogoutByError(int nReason) override;
    // Peer traffic: a chat received (sender, text), a chat acknowledged by
    // its receiver (tag), a send that failed (code, tag), a presence change.
    std::function<void(LOGICGLOBALID sender, const std::string& text)> onChat;
    // Gets the tag of the acknowledged chat, the same number the sender chose when sending it.
    std::function<void(int nDiffFlag)> onChatArrived;
    // May come for tags the driver did not choose, so it has to compare the tag with its own
    // range.
    std::function<void(int nCode, int nDiffFlag)> onSendFailed;
    // Gets a reference to the logic layer's array; the driver copies it to go on using it after
    // the call.
    std::function<void(const CFriendInfoArray& friends)> onFriends;

    int OnRecvChatData(int nDiffFlag, BYTE* lpData, DWORD dwDataSize, LOGICGLOBALID sender,
        LPTSTR lpszNickName) override;
    int OnRecvChatDataArriveResponse(int nDiffFlag, LOGICGLOBALID peer, LPTSTR) override;
    // Data other than chats is dropped without a line.
    int OnRecvData(LPBYTE, DWORD, LOGICGLOBALID, LPTSTR) override { return 0; }
    int OnRecvDataArriveResponse(int, LOGICGLOBALID, LPTSTR) override { return 0; }
    int OnSendDataFailed(int nCode, int nDiffFlag) override;
    int OnFriendStatusChanged(LOGICGLOBALID friendID, int nPresence) override;
    // The service's word that messages were left for this sign-in.
    std::function<void()> onMessagesWait;
    // Only the notice that messages wait leads to onMessagesWait; the ids and the last value are
    // not looked at.
    int OnPeerNotice(LOGICGLOBALID, int nValue1, int) override;
    int OnModifiedMyInfo(int, int nResult) override;
    int OnModifiedPassword(int, int nResult) override;
    int OnGetFriendList(int, int nResult, CFriendInfoArray* pArray) override;
    int OnGetCertainUserInfoByGlobalID(int, int nResult, StructFriendInfo* pInfo) override;
    int OnSearchUserByLoginID(int, int, CFriendInfoArray*, int) override { return 0; }
    int OnGetCertainUserInfoByLoginID(int, int, StructFriendInfo*) override { return 0; }
    int OnAddNewFriend(int, int, StructFriendInfo*) override { return 0; }
    int OnRemoveCertainFriend(int, int, LOGICGLOBALID, LPCTSTR) override { return 0; }
    // The address is empty when none was given. A created conference is not yet joined: the driver
    // passes address, port and id on to join it.
    std::function<void(int nResult, const std::u16string& address, int nPort, LOGICSESSIONID id)> onAudioCreated;
    // The session is for use only when the result is 0.
    std::function<void(int nResult, IAudioSessionCallObject* pSession)> onAudioJoined;
    std::function<void(int nCode)> onAudioError;
    int OnAudioSessionCreated(int nResult, LPTSTR lpszSvrAddr, unsigned short nSvrPort, LOGICSESSIONID id) override;
    int OnAudioSessionJoined(int nResult, LOGICSESSIONID id, IAudioSessionCallObject* pSession) override;
    int OnAudioSessionError(int nCode) override;
    int OnCheckBalance(int, int nResult, int nCurBalance, int nPrice) override;
    int OnGetGroupList(int, int nResult, CGroupInfoArray* pArray) override;
    int OnCreateCustomGroup(int, int, int, LPCTSTR) override { return 0; }
    int OnRenameGroup(int, int, int, LPCTSTR) override { return 0; }
    int OnDelGroup(int, int, int) override { return 0; }
    int OnChangeUserGroup(int, int, LOGICGLOBALID*, int, int) override { return 0; }
    int OnQueryCertainUser(int, int, int) override { return 0; }
    int OnAdvancedSearch(int, int, CFriendInfoArray*, int) override { return 0; }
    int OnGetPhonebook(int, int nResult, CPhoneBookItemArray* pArray) override;
    int OnAddPhoneNumber(int, int, int) override { return 0; }
    int OnDelPhoneNumber(int, int) override { return 0; }
    int OnUpdateCertainNumberInfo(int, int) override { return 0; }
    int OnRecvOfflineMsg(int, int nResult, int nChatID, CLogicGlobalIDArray* pReceivers, LPCTSTR lpszTime,
        LOGICGLOBALID sender, LPCTSTR lpszText, int nCount) override;
    // The result of leaving a chat with the service is dropped; the driver counts that chat as
    // done once it has asked.
    int OnSaveOfflineMsg(int, int) override { return 0; }
    int OnQueryPersonalUrl(int, int nResult, LPCTSTR lpszDomainName) override;
    int OnGetSystemBroadcast(int, int nResult, LPCTSTR lpszText) override;
    int OnSetPrivacy(int, int) override { return 0; }
    int OnGetPrivacy(int, int nResult, LOGICGLOBALID user, int nInfoVisibility, int nVerifyIdentity) override;
    int OnSendOfflineVerifyMsg(int, int) override { return 0; }
    int OnRecvOfflineVerifyMsg(int, int nResult, LPCTSTR lpszTime, StructFriendInfo* pSender, LPCTSTR lpszText,
        int nValue) override;
    int OnGetServiceCenter(int, int nResult, CFriendInfoArray* pArray) override;
    int OnCheckIsCertainUserContact(int, int, LOGICGLOBALID, int, int, int) override { return 0; }

private:
    void Answer(const std::string& name, int nResult);

    // Messages of the current offline answer seen so far. It runs from 0 up to the answer's count
    // and falls back to 0 when the batch is reported or an answer without messages comes.
    int m_offlineInAnswer = 0;
};
