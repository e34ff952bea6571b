#include "contactmgr.h"

#include "contacttreewidget.h"
#include "pentagon.h"
#include "wintext.h"

#include <QGuiApplication>
#include <QScreen>
#include <QVBoxLayout>

ContactMgr::ContactMgr(QWidget* parent)
    : QWidget(parent)
{
    m_tree = new ContactTreeWidget(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_tree);

    // The tree's requests leave the page unchanged.
    connect(m_tree, SIGNAL(signal_StartChat(StructFriendInfo)), this, SIGNAL(signal_StartChat(StructFriendInfo)));
    connect(m_tree, SIGNAL(signal_StartCall(CFriendInfoArray)), this, SIGNAL(signal_StartCall(CFriendInfoArray)));
    connect(m_tree, SIGNAL(signal_Option()), this, SIGNAL(signal_Option()));
    connect(m_tree, SIGNAL(signal_ViewChatRecord(StructFriendInfo&,StructFriendInfo&)), this,
            SIGNAL(signal_ViewChatRecord(StructFriendInfo&,StructFriendInfo&)));
    connect(m_tree, SIGNAL(signal_RemoveCertainFriend(int,LOGICGLOBALID)), this,
            SIGNAL(signal_RemoveCertainFriend(int,LOGICGLOBALID)));
    connect(m_tree, SIGNAL(signal_ViewProfile(int,LOGICGLOBALID)), this,
            SIGNAL(signal_ViewProfile(int,LOGICGLOBALID)));
    connect(m_tree, SIGNAL(signal_CreateNewGroup(QString)), this, SIGNAL(signal_CreateNewGroup(QString)));
    connect(m_tree, SIGNAL(signal_DelGroup(int)), this, SIGNAL(signal_DelGroup(int)));
    connect(m_tree, SIGNAL(signal_RenameGroup(int,QString)), this, SIGNAL(signal_RenameGroup(int,QString)));
    connect(m_tree, SIGNAL(signal_ChangeUserGroup(int,int,LOGICGLOBALID)), this,
            SIGNAL(signal_ChangeUserGroup(int,int,LOGICGLOBALID)));
    connect(m_tree, SIGNAL(signal_ViewBindPhones(StructFriendInfo)), this,
            SIGNAL(signal_ViewBindPhones(StructFriendInfo)));
    connect(m_tree, SIGNAL(signal_ServiceCenterStart(StructFriendInfo)), this,
            SIGNAL(signal_ServiceCenterStart(StructFriendInfo)));
    connect(m_tree, SIGNAL(signal_CheckIsCertainUserContact(int,LOGICGLOBALID)), this,
            SIGNAL(signal_CheckIsCertainUserContact(int,LOGICGLOBALID)));
}

void ContactMgr::activateAddFriendWindow(LOGICGLOBALID id)
{
    QWidget* window = m_notices.value(-id.nUnitID);
    if (!window)
        return;
    const QRect area = QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableGeometry()
                                                        : QRect(0, 0, 800, 600);
    window->setGeometry((area.width() - 250) / 2, (area.height() - 350) / 2, 250, 350);
    window->show();
    window->activateWindow();
}

void ContactMgr::setNoticeWindow(int key, QWidget* window)
{
    if (window)
        window->setParent(this, Qt::Window);
    m_notices.insert(key, window);
}

void ContactMgr::slot_OnLogined(int result, StructFriendInfo info)
{
    Q_UNUSED(info);
    if (result != 0)
        return;
    // The hub already holds the groups and friends of the answers before the
    // login result; the tree shows them.
    m_tree->clearAll();
    const CGroupInfoArray groupCopy = Pentagon::GetCurrentUser()->GetGroupList();
    for (const StructGroupInfo& group : groupCopy) {
        // "My Friends" and "Service Center" are always in the tree.
        if (!m_tree->groupRow(group.nGroupIndex))
            m_tree->addGroup(group.nGroupIndex, platform::FromWide(group.szGroupName, GROUP_NAME_LEN));
    }
    const CFriendInfoArray friendCopy = Pentagon::GetCurrentUser()->GetFriendList();
    for (const StructFriendInfo& person : friendCopy) {
        m_tree->addContact(person, person.nGroupIndex, false);
        m_tree->onFriendStatusChanged(person.globalID, Pentagon::GetCurrentUser()->GetFriendStatus(person.globalID));
    }
}

void ContactMgr::slot_OnGetGroupList(int, int, CGroupInfoArray&) {}
void ContactMgr::slot_OnGetFriendList(int, int, CFriendInfoArray&) {}

void ContactMgr::slot_OnGetServiceCenter(int, int result, CFriendInfoArray& centres)
{
    if (result != 0)
        return;
    for (const StructFriendInfo& centre : centres)
        m_tree->addServiceCenter(centre);
}

void ContactMgr::slot_OnRecvVerifyIdentifyRequest(StructFriendInfo, QString, int) {}
void ContactMgr::slot_OnSendOfflineVerifyMsg(int, int) {}
void ContactMgr::slot_OnRecvVerifyIdentifyResponse(int, LOGICGLOBALID, LPTSTR) {}
void ContactMgr::slot_RecvOfflineVerifyMsg(int, int, LPCTSTR, StructFriendInfo, LPCTSTR, int) {}
void ContactMgr::slot_OnGetPrivacy(int, int, LOGICGLOBALID, int, int) {}
void ContactMgr::slot_SendDataIncludeVerifyDataFailed(int, int) {}

void ContactMgr::slot_OnRemoveCertainFriend(int flag, int result, LOGICGLOBALID id)
{
    m_tree->onRemoveCertainFriend(flag, result, id);
}

void ContactMgr::slot_OnGetCertainUserInfoByGlobalID_Contact(int, int, StructFriendInfo&) {}

void ContactMgr::slot_OnFriendStatusChanged(LOGICGLOBALID id, int presence)
{
    m_tree->onFriendStatusChanged(id, presence);
}

void ContactMgr::slot_OnCreateCustomGroup(int, int, int) {}
void ContactMgr::slot_OnAdvancedSearch(int, int, CFriendInfoArray&, int) {}

void ContactMgr::slot_OnAddNewFriend(int, int result, StructFriendInfo info)
{
    if (result == 0 && !m_tree->isContact(info.globalID))
        m_tree->addContact(info, info.nGroupIndex, true);
}

void ContactMgr::slot_OnCheckIsCertainUserContact(int, int, LOGICGLOBALID, int, int, int) {}
void ContactMgr::slot_AppendRecentContact(StructFriendInfo) {}

void ContactMgr::slot_ChangeDisplayMode(int mode)
{
    m_displayMode = mode;
    m_tree->setDisplayMode(mode);
}

void ContactMgr::slot_Logout()
{
    m_tree->clearAll();
    for (const QPointer<QWidget>& window : std::as_const(m_notices))
        delete window.data();
    m_notices.clear();
}
