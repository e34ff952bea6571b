// The chat manager: owns the chat windows and takes the chat traffic of the
// communication manager. Chat windows, message packing and resend are not
// kept here yet; it answers as a manager without open windows.
#pragma once

#include "logicrecords.h"

#include <QString>
#include <QWidget>

class ChatMgr : public QWidget
{
    Q_OBJECT
public:
    explicit ChatMgr(QWidget* parent = nullptr);

    // -1 when no chat window of that user is open; else brings it to the
    // front and answers 0.
    int activateChatWindow(LOGICGLOBALID id);

signals:
    void signal_OnGetCertainUserInfoByGlobalID_Contact(int, int, StructFriendInfo&);
    void signal_MsgReminder(StructFriendInfo);
    void signal_ViewMsgInitiatively(LOGICGLOBALID);
    void signal_SendChatDataToCertainUser(int, LPBYTE, DWORD, LOGICGLOBALID);
    void signal_SaveOfflineMsg(int, int, CLogicGlobalIDArray, LPCTSTR, LOGICGLOBALID, LOGICGLOBALID, LPCTSTR);
    void signal_GetCertainUserInfoByGlobalID(int, LOGICGLOBALID);
    void signal_ShowInputNowTip(LOGICGLOBALID);
    void signal_SendGetCertainParticipantInfoRequest(int, LOGICGLOBALID);
    void signal_FlashScreen(LOGICGLOBALID, int);
    void signal_CheckIsCertainUserContact(int, LOGICGLOBALID);
    void signal_AppendRecentContact(StructFriendInfo);
    void signal_StartCall(CFriendInfoArray);
    void signal_ViewBindPhones(StructFriendInfo);

public slots:
    void slot_RecvChatData(int flag, LPBYTE data, DWORD size, StructFriendInfo sender, int chatRoomId,
                           CLogicGlobalIDArray receivers);
    void slot_RecvOfflineMsg(int flag, int result, int chatId, CLogicGlobalIDArray receivers, LPCTSTR time,
                             LOGICGLOBALID unused, LOGICGLOBALID sender, LPCTSTR text, int count);
    void slot_RecvGetUserInfoResponseByGlobalID(int flag, int result, StructFriendInfo info);
    void slot_OnRecvChatDataArriveResponse(int flag, LOGICGLOBALID peer, LPTSTR nickname);
    void slot_OnSaveOfflineMsg(int flag, int result);
    void slot_RecvInputNowTip(LOGICGLOBALID peer);
    void slot_OnFriendStatusChanged(LOGICGLOBALID id, int presence);
    void slot_OnModifiedMyInfo(int flag, int result);
    void slot_FlashCertainChatWindow(StructFriendInfo sender, int chatRoomId);
    void slot_SendDataIncludeChatDataFailed(int code, int flag);
    void slot_OnCheckIsCertainUserContact(int flag, int result, LOGICGLOBALID id, int visibility, int verify,
                                          int exist);
    void slot_StartChat(StructFriendInfo info);
    void slot_ViewChatRecords(StructFriendInfo& contact, StructFriendInfo& self);
    void slot_RefreshContactInfo(StructFriendInfo info);
    void slot_Logout();
};
