// Stands in for the communication manager towards the contact page: emits the
// answers a test scripts (keeping the hub as the real bridge does) and records
// every request the page sends. Wired with the main window's signatures.
#pragma once

#include "interfaces/logicrecords.h"

#include <QList>
#include <QObject>
#include <QString>

class ContactMgr;

class FakeCommBridge : public QObject
{
    Q_OBJECT
public:
    struct Request
    {
        QString name;
        int tag = 0;
        LOGICGLOBALID id;
        QString text;
        int kind = 0;
        int from = 0;
        int to = 0;
    };

    explicit FakeCommBridge(QObject* parent = nullptr);

    // Connects both directions the way the main window does.
    void wire(ContactMgr* page);
    // Group list, friend list (then the login result) and service centres.
    void runLoginChain(const CGroupInfoArray& groups, const CFriendInfoArray& friends,
                       const CFriendInfoArray& centres);
    // The service's answer to an add request (the hub learns the friend first).
    void answerAdd(const StructFriendInfo& info);

    QList<Request> requests;
    QList<Request> take(const QString& name);

signals:
    void signal_OnLogined(int, StructFriendInfo);
    void signal_OnGetGroupList(int, int, CGroupInfoArray&);
    void signal_OnGetFriendList(int, int, CFriendInfoArray&);
    void signal_OnGetServiceCenter(int, int, CFriendInfoArray&);
    void signal_OnRecvVerifyIdentifyRequest(StructFriendInfo, QString, int);
    void signal_OnSendOfflineVerifyMsg(int, int);
    void signal_OnRecvVerifyIdentifyResponse(int, LOGICGLOBALID, LPTSTR);
    void signal_RecvOfflineVerifyMsg(int, int, LPCTSTR, StructFriendInfo, LPCTSTR, int);
    void signal_OnGetPrivacy(int, int, LOGICGLOBALID, int, int);
    void signal_SendDataIncludeVerifyDataFailed(int, int);
    void signal_OnRemoveCertainFriend(int, int, LOGICGLOBALID);
    void signal_OnGetCertainUserInfoByGlobalID_Contact(int, int, StructFriendInfo&);
    void signal_OnFriendStatusChanged(LOGICGLOBALID, int);
    void signal_OnCreateCustomGroup(int, int, int);
    void signal_OnAdvancedSearch(int, int, CFriendInfoArray&, int);
    void signal_OnAddNewFriend(int, int, StructFriendInfo);
    void signal_OnCheckIsCertainUserContact(int, int, LOGICGLOBALID, int, int, int);

public slots:
    void slot_RemoveCertainFriend(int tag, LOGICGLOBALID id);
    void slot_GetCertainUserInfo_byGlobalID(int tag, LOGICGLOBALID id);
    void slot_CreateNewGroup(QString name);
    void slot_DelGroup(int index);
    void slot_RenameGroup(int index, QString name);
    void slot_AddContact(int tag, LOGICGLOBALID id);
    void slot_ChangeUserGroup(int from, int to, LOGICGLOBALID id);
    void slot_SendVerifyIdentifyMsg(int tag, LOGICGLOBALID id, LPCTSTR text, int kind);
    void slot_SendVerifyIdentifyOfflineMsg(int tag, LOGICGLOBALID id, LPCTSTR text, int kind);
    void slot_GetUserPrivacy(int tag, LOGICGLOBALID id);
    void slot_CheckIsCertainUserContact(int tag, LOGICGLOBALID id);

private:
    void record(const QString& name, int tag, const LOGICGLOBALID& id, const QString& text = QString(), int kind = 0);
};
