#include "chatmgr.h"

ChatMgr::ChatMgr(QWidget* parent)
    : QWidget(parent)
{
}

int ChatMgr::activateChatWindow(LOGICGLOBALID)
{
    return -1;
}

void ChatMgr::slot_RecvChatData(int, LPBYTE, DWORD, StructFriendInfo sender, int, CLogicGlobalIDArray)
{
    // No chat window takes the message yet: the main window keeps it waiting.
    emit signal_MsgReminder(sender);
}

void ChatMgr::slot_RecvOfflineMsg(int, int, int, CLogicGlobalIDArray, LPCTSTR, LOGICGLOBALID, LOGICGLOBALID,
                                  LPCTSTR, int)
{
}

void ChatMgr::slot_RecvGetUserInfoResponseByGlobalID(int, int, StructFriendInfo) {}
void ChatMgr::slot_OnRecvChatDataArriveResponse(int, LOGICGLOBALID, LPTSTR) {}
void ChatMgr::slot_OnSaveOfflineMsg(int, int) {}
void ChatMgr::slot_RecvInputNowTip(LOGICGLOBALID) {}
void ChatMgr::slot_OnFriendStatusChanged(LOGICGLOBALID, int) {}
void ChatMgr::slot_OnModifiedMyInfo(int, int) {}
void ChatMgr::slot_FlashCertainChatWindow(StructFriendInfo, int) {}
void ChatMgr::slot_SendDataIncludeChatDataFailed(int, int) {}
void ChatMgr::slot_OnCheckIsCertainUserContact(int, int, LOGICGLOBALID, int, int, int) {}
void ChatMgr::slot_StartChat(StructFriendInfo) {}
void ChatMgr::slot_ViewChatRecords(StructFriendInfo&, StructFriendInfo&) {}
void ChatMgr::slot_RefreshContactInfo(StructFriendInfo) {}
void ChatMgr::slot_Logout() {}
