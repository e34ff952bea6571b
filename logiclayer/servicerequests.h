// Builds the requests of the client's operations. Each operation checks that
// the user is signed in, writes its whole message in a stream of the
// message's capacity and hands it to the request queue, which refuses a
// message that did not fit. Runs on the call object's thread.
#pragma once

#include "interfaces/logicrecords.h"
#include "interfaces/serviceprotocol.h"
#include "logiclayer/logiccontext.h"
#include "logiclayer/requestqueue.h"

namespace logiclayer {

class CServiceRequests
{
public:
    CServiceRequests(CLogicContext& context, CRequestQueue& queue);

    int GetFriendList(int nDiffFlag);
    int GetCertainUserInfoByGlobalID(int nDiffFlag, const LOGICGLOBALID& globalID);
    int SearchUserByLoginID(int nDiffFlag, LPCTSTR lpszLoginID);
    int GetCertainUserInfoByLoginID(int nDiffFlag, LPCTSTR lpszLoginID);
    int AddContact(int nDiffFlag, const LOGICGLOBALID& globalID);
    int RemoveCertainFriend(int nDiffFlag, const LOGICGLOBALID& globalID);
    int UpdateProfile(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize, const StructFriendInfo& newProfile);
    int UpdatePasswd(int nDiffFlag, LPCTSTR lpszOldPasswd, LPCTSTR lpszNewPasswd);
    int CheckBalance(int nDiffFlag);
    int GetGroupList(int nDiffFlag);
    int CreateNewGroup(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize);
    int DelGroup(int nDiffFlag, int nGroupIndex);
    int RenameGroup(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize);
    int ChangeUserGroup(int nDiffFlag, int nValue1, int nValue2, const LOGICGLOBALID& globalID);
    int QueryCertainUser(int nDiffFlag, const LOGICGLOBALID& globalID);
    int AdvancedSearch(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize);
    int GetPhoneBook(int nDiffFlag);
    int AddPhoneNumber(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize);
    int DelPhoneNumber(int nDiffFlag, int nIndex);
    int UpdateCertainNumberInfo(int nDiffFlag, const BYTE* lpData, DWORD dwDataSize);
    int GetOfflineMsg(int nDiffFlag);
    int SaveOfflineMsg(int nDiffFlag, int nChatID, const CLogicGlobalIDArray& receivers, LPCTSTR lpszTime,
                       const LOGICGLOBALID& globalID, LPCTSTR lpszText);
    int QueryPersonalUrl(int nDiffFlag);
    int GetSystemBroadcast(int nDiffFlag);
    int SetUserPrivacy(int nDiffFlag, int nInfoVisibility, int nVerifyIdentity);
    int GetUserPrivacy(int nDiffFlag, const LOGICGLOBALID& globalID);
    int SendVerifyIdentifyOfflineMsg(int nDiffFlag, LPCTSTR lpszTime, const LOGICGLOBALID& receiver,
                                     LPCTSTR lpszMsgContent, int nMsgType);
    int GetVerifyIdentifyOfflineMsg(int nDiffFlag);
    int GetServiceCenter(int nDiffFlag);
    int CheckIsCertainUserContact(int nDiffFlag, const LOGICGLOBALID& globalID);

private:
    using MessageType = serviceprotocol::MessageType;

    // Type, OWN and nDiffFlag.
    int SendSimpleRequest(int nKind, MessageType type, int nDiffFlag);
    // Type, OWN, nDiffFlag and an id.
    int SendIdRequest(int nKind, MessageType type, int nDiffFlag, const LOGICGLOBALID& id);
    // Type, OWN (when bOwnID), nDiffFlag and the client's block as it is.
    int SendBlockRequest(int nKind, MessageType type, int nDiffFlag, const BYTE* lpData, DWORD dwDataSize,
                         bool bOwnID);

    CLogicContext& m_Context;
    CRequestQueue& m_Queue;
};

} // namespace logiclayer
