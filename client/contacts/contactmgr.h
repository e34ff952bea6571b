// The contact page of the main window: the contact tree filled from the
// communication manager's answers, and the contact area's requests passed on
// as signals. Search, add-friend and verification windows, privacy and the
// strangers list are not kept here yet.
#pragma once

#include "logicrecords.h"

#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

class ContactTreeWidget;

class ContactMgr : public QWidget
{
    Q_OBJECT
public:
    explicit ContactMgr(QWidget* parent = nullptr);

    // Brings up the notice window waiting under the negated unit id of `id`,
    // centred at 250 by 350; nothing when there is none.
    void activateAddFriendWindow(LOGICGLOBALID id);
    // Stores a waiting notice window under its key (a negative unit id);
    // the page owns it from then on.
    void setNoticeWindow(int key, QWidget* window);
    QWidget* noticeWindow(int key) const { return m_notices.value(key); }

    ContactTreeWidget* contactTree() const { return m_tree; }
    int displayMode() const { return m_displayMode; }

signals:
    void signal_Option();
    void signal_MsgReminder(StructFriendInfo info);
    void signal_RemoveCertainFriend(int, LOGICGLOBALID);
    void signal_ViewProfile(int, LOGICGLOBALID);
    void signal_CreateNewGroup(QString);
    void signal_DelGroup(int);
    void signal_RenameGroup(int, QString);
    void signal_AdvancedSearch(int, LPBYTE, DWORD);
    void signal_AddContact(int, LOGICGLOBALID);
    void signal_ChangeUserGroup(int, int, LOGICGLOBALID);
    void signal_SendVerifyIdentifyMsg(int, LOGICGLOBALID, LPCTSTR, int);
    void signal_SendVerifyIdentifyOfflineMsg(int, LOGICGLOBALID, LPCTSTR, int);
    void signal_GetUserPrivacy(int, LOGICGLOBALID);
    void signal_CheckIsCertainUserContact(int, LOGICGLOBALID);
    void signal_StartChat(StructFriendInfo);
    void signal_ViewChatRecord(StructFriendInfo&, StructFriendInfo&);
    void signal_RefreshContactInfos(StructFriendInfo);
    void signal_StartCall(CFriendInfoArray);
    void signal_ServiceCenterStart(StructFriendInfo);
    void signal_ViewBindPhones(StructFriendInfo);

public slots:
    void slot_OnLogined(int result, StructFriendInfo info);
    void slot_OnGetGroupList(int flag, int result, CGroupInfoArray& groups);
    void slot_OnGetFriendList(int flag, int result, CFriendInfoArray& friends);
    void slot_OnGetServiceCenter(int flag, int result, CFriendInfoArray& centres);
    void slot_OnRecvVerifyIdentifyRequest(StructFriendInfo info, QString text, int kind);
    void slot_OnSendOfflineVerifyMsg(int flag, int result);
    void slot_OnRecvVerifyIdentifyResponse(int result, LOGICGLOBALID id, LPTSTR nickname);
    void slot_RecvOfflineVerifyMsg(int flag, int result, LPCTSTR time, StructFriendInfo info, LPCTSTR text,
                                   int kind);
    void slot_OnGetPrivacy(int flag, int result, LOGICGLOBALID id, int visibility, int verify);
    void slot_SendDataIncludeVerifyDataFailed(int code, int flag);
    void slot_OnRemoveCertainFriend(int flag, int result, LOGICGLOBALID id);
    void slot_OnGetCertainUserInfoByGlobalID_Contact(int flag, int result, StructFriendInfo& info);
    void slot_OnFriendStatusChanged(LOGICGLOBALID id, int presence);
    void slot_OnCreateCustomGroup(int flag, int result, int groupIndex);
    void slot_OnAdvancedSearch(int flag, int result, CFriendInfoArray& found, int total);
    void slot_OnAddNewFriend(int flag, int result, StructFriendInfo info);
    void slot_OnCheckIsCertainUserContact(int flag, int result, LOGICGLOBALID id, int visibility, int verify,
                                          int exist);
    void slot_AppendRecentContact(StructFriendInfo info);
    void slot_ChangeDisplayMode(int mode);
    void slot_Logout();

private:
    ContactTreeWidget* m_tree = nullptr;
    QMap<int, QPointer<QWidget>> m_notices;
    int m_displayMode = 0;
};
