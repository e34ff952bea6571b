// The contact page of the main window: the contact tree and the recent
// contacts on two pages under a search line, and every window that comes and
// goes around contacts (own and incoming add-friend windows, contact cards,
// the advanced search window). It turns the communication manager's answers
// into tree changes and windows, and the user's actions into request signals.
//
// Every per-contact table is keyed by the unit id. The windows in the tables
// are top-level windows without parent; the page owns them.
//
// Request tags: 0 for plain requests; -999 for the card's contact check;
// 100/101 and 200/201 belong to the tree and the recent list. A verification
// message travels with VerifyTag(unit id), a range the chat manager's message
// numbers never reach, so a failure or an answer meant for chat is never taken
// for one of ours (and ours never for chat's).
#pragma once

#include "client/contacts/addfriendmsgtype.h"
#include "interfaces/logicrecords.h"

#include <QHash>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QWidget>

#include <functional>
#include <string>

class AbstractBtn;
class AddFriendWindow;
class AdvancedSearchWidget;
class ClearLineEdit;
class CommonButton;
class ContactInfo;
class ContactTreeWidget;
class QButtonGroup;
class QMouseEvent;
class QStackedLayout;
class RecentContactList;

class ContactMgr : public QWidget
{
    Q_OBJECT
public:
    enum EventType { EventDeleteSearchWindow = 3010 };
    // Persons (friends and service centres) the tree may hold.
    static constexpr int kContactLimit = 100;
    // A verification text goes out only when its UTF-8 form stays below this.
    static constexpr int kVerifyUtf8Limit = 900;
    static constexpr int kVerifyBufferUnits = 900;
    static constexpr int kVerifyTagBase = 0x40000000;
    static int VerifyTag(int unitId) { return kVerifyTagBase + (unitId & 0x3fffffff); }
    // The unit id a verification tag stands for; -1 for a tag of another range.
    static int UnitIdOfVerifyTag(int tag) { return tag >= kVerifyTagBase ? tag - kVerifyTagBase : -1; }
    // The lookup flag of the sender of a verification message.
    static constexpr int kPeerLookupFlag = 1;

    using SoundPlayer = std::function<void(const QString&)>;

    explicit ContactMgr(QWidget* parent = nullptr);
    ~ContactMgr() override;

    // Brings up the notice window waiting under the negated unit id of `id`,
    // centred at 250 by 350; nothing when there is none.
    void activateAddFriendWindow(LOGICGLOBALID id);
    // Stores a waiting notice window of another kind under its key (a
    // negative unit id's magnitude); the page owns it from then on.
    void setNoticeWindow(int key, QWidget* window);
    QWidget* noticeWindow(int key) const { return m_notices.value(key); }
    // Plays the alert for a verification message that waits unseen.
    void setSoundPlayer(SoundPlayer player) { m_soundPlayer = std::move(player); }

    ContactTreeWidget* contactTree() const { return m_tree; }
    RecentContactList* recentList() const { return m_recentList; }
    ClearLineEdit* filterEdit() const { return m_filterEdit; }
    AbstractBtn* advancedSearchButton() const { return m_advancedSearchBtn; }
    CommonButton* contactsPageButton() const { return m_contactsPageBtn; }
    CommonButton* recentPageButton() const { return m_recentPageBtn; }
    QStackedLayout* pages() const { return m_pages; }
    AdvancedSearchWidget* searchWindow() const;
    AddFriendWindow* ownRequestWindow(int unitId) const;
    AddFriendWindow* incomingRequestWindow(int unitId) const;
    int incomingRequestType(int unitId) const { return incomingRequestTypes.value(unitId, -1); }
    bool hasPendingVerifyMessage(int unitId) const { return pendingVerifyMessages.contains(unitId); }
    ContactInfo* contactCard(int unitId) const;
    int displayMode() const { return m_displayMode; }
    QString lastFilterText() const { return m_lastFilterText; }

signals:
    void signal_StartChat(StructFriendInfo info);
    void signal_StartCall(CFriendInfoArray participants);
    void signal_ServiceCenterStart(StructFriendInfo info);
    void signal_Option();
    void signal_ViewChatRecord(StructFriendInfo&, StructFriendInfo&);
    void signal_RemoveCertainFriend(int, LOGICGLOBALID);
    void signal_ViewProfile(int, LOGICGLOBALID);
    void signal_AdvancedSearch(int, LPBYTE, DWORD);
    void signal_CreateNewGroup(QString);
    void signal_DelGroup(int);
    void signal_RenameGroup(int, QString);
    void signal_ChangeUserGroup(int, int, LOGICGLOBALID);
    void signal_ViewBindPhones(StructFriendInfo info);
    void signal_AddContact(int, LOGICGLOBALID);
    // Opens the tree's new-group dialog (an add-friend window's "Add New Group").
    void signal_CreateNewGroup();
    void signal_OnCreateNewGroup(int index, QString name);
    void signal_SendVerifyIdentifyMsg(int, LOGICGLOBALID, LPCTSTR, int);
    void signal_SendVerifyIdentifyOfflineMsg(int, LOGICGLOBALID, LPCTSTR, int);
    void signal_GetUserPrivacy(int, LOGICGLOBALID);
    void signal_MsgReminder(StructFriendInfo info);
    void signal_RefreshContactInfos(StructFriendInfo info);
    void signal_CheckIsCertainUserContact(int, LOGICGLOBALID);

public slots:
    void slot_OnGetGroupList(int flag, int result, CGroupInfoArray& groups);
    void slot_OnGetFriendList(int flag, int result, CFriendInfoArray& friends);
    void slot_OnGetServiceCenter(int flag, int result, CFriendInfoArray& centres);
    void slot_OnRemoveCertainFriend(int flag, int result, LOGICGLOBALID id);
    void slot_OnGetCertainUserInfoByGlobalID_Contact(int flag, int result, StructFriendInfo& info);
    void slot_OnFriendStatusChanged(LOGICGLOBALID id, int presence);
    void slot_OnCreateCustomGroup(int flag, int result, int groupIndex);
    void slot_OnAdvancedSearch(int flag, int result, CFriendInfoArray& found, int total);
    void slot_AddContact(StructFriendInfo info);
    void slot_AddContact(LOGICGLOBALID peer, QString text, AddFriendMsgType type);
    void slot_OnAddNewFriend(int flag, int result, StructFriendInfo info);
    void slot_OnLogined(int result, StructFriendInfo info);
    void slot_Logout();
    void slot_ChangeDisplayMode(int mode);
    void slot_AppendRecentContact(StructFriendInfo info);
    void slot_AddFriendWindow(StructFriendInfo info);
    void slot_CreateNewGroup();
    void slot_OnRecvVerifyIdentifyRequest(StructFriendInfo claimed, QString text, int kind);
    void slot_SendResponseMsg(int flag, LOGICGLOBALID peer, LPCTSTR text, int kind);
    void slot_afWndClose(bool byOk, AddFriendMsgType type, StructFriendInfo info);
    void slot_OnSendOfflineVerifyMsg(int flag, int result);
    void slot_OnRecvVerifyIdentifyResponse(int result, LOGICGLOBALID id, LPTSTR nickname);
    void slot_RecvOfflineVerifyMsg(int flag, int result, LPCTSTR time, StructFriendInfo info, LPCTSTR text,
                                   int kind);
    void slot_SendDataIncludeVerifyDataFailed(int code, int flag);
    void slot_OnGetPrivacy(int flag, int result, LOGICGLOBALID id, int visibility, int verify);
    void slot_GetUserPrivacy(int flag, LOGICGLOBALID id);
    void slot_ServiceCenterStart(StructFriendInfo info);
    void slot_CloseContactInfo(LOGICGLOBALID id);
    void slot_ChangeUserGroup();
    void slot_AdvancedDlgClose();
    void slot_OnCheckIsCertainUserContact(int flag, int result, LOGICGLOBALID id, int visibility, int verify,
                                          int exist);

private slots:
    void slot_PrepareCreateNewGroup(QString name);
    void slot_StartAdvancedSearch(QMap<int, QString> groups);
    void slot_FilterContact(QString text);
    void slot_AdvancedSearchBtnClicked(QMouseEvent* event);
    void slot_SwitchContactPage(int id);
    void slot_SendVerifyIdentifyMsg(int flag, LOGICGLOBALID peer, LPCTSTR text, int kind);
    void slot_SendOfflineVerifyMsg(QVariant unitId);
    // The service named a peer, whoever asked: his request's window takes it.
    void slot_PeerNamed(const StructFriendInfo& info);

protected:
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void customEvent(QEvent* event) override;

private:
    // Who the peer with `id` is, as far as the client knows it for sure.
    StructFriendInfo vouchedPeer(const LOGICGLOBALID& id);
    struct PendingVerify
    {
        LOGICGLOBALID peer;
        std::u16string text; // owned copy, handed again to the offline resend
        int type = 0;
    };

    void retranslateUi();
    // Deletes the search window, the add-friend windows and the cards.
    void deleteWindows();
    AddFriendWindow* createAddFriendWindow(const StructFriendInfo& info);
    AddFriendWindow* createVerifyRequestWindow(int type, const StructFriendInfo& info);
    void connectAddFriendWindow(AddFriendWindow* window);
    void createAdvancedSearchWidget();
    void showMessage(const QString& text);
    // Asks the service to add the peer, or, when he is already a contact,
    // moves him to the group chosen in `window`.
    void addOrMoveContact(const LOGICGLOBALID& peer, AddFriendWindow* window);
    // Puts a newly added friend into group `group` (or moves him there) and
    // shows the presence the hub knows for him.
    void placeNewFriend(const StructFriendInfo& info, int group);
    // Marks the window silent and closes it: it is destroyed, however it was
    // closed, and never reports back.
    static void dropWindow(AddFriendWindow* window);
    void playAlert();
    bool isSelf(const LOGICGLOBALID& id) const;

    ContactTreeWidget* m_tree = nullptr;
    RecentContactList* m_recentList = nullptr;
    QPointer<AdvancedSearchWidget> m_searchWindow;
    ClearLineEdit* m_filterEdit = nullptr;
    AbstractBtn* m_advancedSearchBtn = nullptr;
    CommonButton* m_contactsPageBtn = nullptr;
    CommonButton* m_recentPageBtn = nullptr;
    QButtonGroup* m_pageButtons = nullptr;
    QStackedLayout* m_pages = nullptr;
    QString m_pendingGroupName;
    QString m_alreadyContactText;
    QString m_yourselfText;
    QString m_contactLimitText;
    QString m_filterTooltip;
    QString m_filterHint;
    QString m_lastFilterText;
    QHash<int, QPointer<AddFriendWindow>> ownRequestWindows;
    QHash<int, QPointer<AddFriendWindow>> incomingRequestWindows;
    QHash<int, int> incomingRequestTypes;
    QHash<int, PendingVerify> pendingVerifyMessages;
    QHash<int, QPointer<ContactInfo>> contactCards;

    QMap<int, QPointer<QWidget>> m_notices;
    SoundPlayer m_soundPlayer;
    int m_displayMode = 0;
};
