// The contact tree: one row per group (a ContactListTopLevelItem) with the
// friends and service centres under it (ContactListItem rows), hidden text
// columns for search and sort, the context menus and double-click actions,
// moves between groups (menu, drag and drop) and the group dialogs.
//
// Group 0 "My Friends" is always the first row and group 1 "Service Center"
// the last; custom groups lie between them in order of creation. Every
// person table is keyed by unit id. The tree talks to the service only
// through its signals; the contact page calls the public operations when
// answers arrive.
#pragma once

#include "interfaces/logicrecords.h"
#include "client/contacts/pinyintable.h"

#include <QHash>
#include <QSet>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QTreeWidget>

#include <functional>

class AddNewGroupWidget;
class CommonMenu;
class ContactListItem;
class ContactListTopLevelItem;
class CustomAction;
class ModifyGroupWidget;
class QAction;
class QActionGroup;
class QMenu;

class ContactTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    // Hidden columns of a person row.
    enum Column { ColumnLoginId = 1, ColumnNickname = 2, ColumnPinyin = 3, ColumnUnitId = 4, ColumnUnitIdData = 10 };
    enum EventType { EventFinishMove = 2009, EventDeleteNewGroupDlg = 4010, EventDeleteRenameDlg = 4011 };
    static constexpr int MaxGroups = 50;
    // Presence changes in one pass of the event loop beyond this many are a
    // burst (the presence of a whole list after sign-in): their rows wait
    // for one sort at the end of the pass instead of moving one by one.
    static constexpr int kPresenceMovesPerPass = 64;

    explicit ContactTreeWidget(QWidget* parent = nullptr);
    ~ContactTreeWidget() override;

    bool isContact(const LOGICGLOBALID& id) const;
    int contactCount() const;
    void addGroup(int index, const QString& name);
    void addContact(const StructFriendInfo& info, int group, bool select);
    // A whole friend list in one pass (each friend placed as addContact
    // places it, never selected), each row with the presence `stateOf` gives
    // (may be empty: all offline), then one sort. The rows of any number of
    // friends cost one insertion per group and one widget each.
    using StateLookup = std::function<int(const LOGICGLOBALID&)>;
    void addContacts(const CFriendInfoArray& friends, const StateLookup& stateOf);
    void addServiceCenter(const StructFriendInfo& info);
    void onRemoveCertainFriend(int tag, int error, LOGICGLOBALID id);
    void updateContactInfo(const StructFriendInfo& info);
    void onFriendStatusChanged(LOGICGLOBALID id, int state);
    void clearAll();
    // Index -> name of every group but "Service Center", ordered by index
    // ("My Friends" first, the default for a new friend).
    void getGroups(QMap<int, QString>& groups) const;
    QMap<int, QString> getGroups() const;
    void moveContactToGroup(int unitId, int groupIndex);
    void refreshExpansion(bool collapseOthers);
    void setDisplayMode(int mode);
    void applyOnlineFilter();
    // The contact page's text filter over the hidden columns: login id,
    // nickname (both in the given, upper and lower case) and pinyin. An
    // empty text restores the rows as the online filter has them.
    void applyTextFilter(const QString& text);
    static bool MatchesFilter(const QString& loginId, const QString& nickname, const QString& pinyin,
                              const QString& text);
    void addVoiceTestContact();
    // The spelling the search column gets for a nickname.
    QString pinyinOf(const QString& nickname) const;

    // Look-ups for the contact page and for tests.
    QTreeWidgetItem* groupRow(int index) const { return groupIndex.value(index); }
    QTreeWidgetItem* personRow(int unitId) const { return personIndex.value(unitId); }
    ContactListItem* rowWidget(int unitId) const;
    // Marks the row of `unitId` as holding a waiting message (kept when the
    // row is rebuilt, dropped by clearAll).
    void setMessageWaiting(int unitId, bool waiting);
    // Drops every mark.
    void clearMessageWaiting();
    ContactListTopLevelItem* groupHeader(const QTreeWidgetItem* groupRow) const;
    // Group index of a group row; -1 when it is none.
    int groupIndexOf(const QTreeWidgetItem* groupRow) const;
    QList<int> serviceCenters() const { return serviceCenterIds; }
    bool isOnlineOnly() const { return onlineOnly; }
    int sortColumn() const;
    // Prepares the menu for a row (nullptr: the blank area) as the context
    // menu shows it; the caller pops it up.
    QMenu* prepareContextMenu(QTreeWidgetItem* row);
    // Where a context menu of `size` opens for a click at `global`: to the
    // left of the pointer when it would pass the screen's right edge, above
    // it when it would pass the bottom.
    static QPoint MenuPosition(const QPoint& global, const QSize& size, const QRect& screen);
    QMenu* moveToMenu() const { return m_moveToMenu; }
    QList<QAction*> moveToActionList() const;
    AddNewGroupWidget* newGroupDialog() const;
    ModifyGroupWidget* renameDialog() const;

    void retranslateUi();

signals:
    void signal_StartChat(StructFriendInfo info);
    void signal_StartCall(CFriendInfoArray participants);
    void signal_Option();
    void signal_ViewChatRecord(StructFriendInfo& contact, StructFriendInfo& self);
    void signal_RemoveCertainFriend(int tag, LOGICGLOBALID id);
    void signal_ViewProfile(int tag, LOGICGLOBALID id);
    void signal_StartAdvancedSearch(QMap<int, QString> groups);
    void signal_CreateNewGroup(QString name);
    void signal_DelGroup(int index);
    void signal_RenameGroup(int index, QString name);
    void signal_ChangeUserGroup();
    void signal_ChangeUserGroup(int from, int to, LOGICGLOBALID id);
    void signal_ViewBindPhones(StructFriendInfo info);
    void signal_RecentContact(StructFriendInfo info);
    void signal_ServiceCenterStart(StructFriendInfo info);
    void signal_AddServiceContact(int tag, LOGICGLOBALID id);
    void signal_CheckIsCertainUserContact(int tag, LOGICGLOBALID id);

public slots:
    void slot_CreateNewGroup();
    void slot_AddNewGroupWidgetClose();
    void slot_RenameGroupDlgClose();
    void slot_OnCheckIsCertainUserContact(int tag, int error, LOGICGLOBALID peer, int visibility, int privacy,
                                          int relation);

    // Menu actions (also reachable by tests).
    void slot_DelGroup();
    void slot_PrepareRenameGroup();
    void slot_StartAdvancedSearch();
    void slot_RenameGroup(const QString& name);
    void slot_StateShow();
    void slot_ExpandAll();
    void slot_CollapseAll();
    void slot_SortActionTriggered(QAction* action);
    void slot_StartChat();
    void slot_StartCall();
    void slot_StartCallFixedphone();
    void slot_StartCallCellphone();
    void slot_ViewBindPhones();
    void slot_ViewChatRecord();
    void slot_DelContact();
    void slot_ConfirmDelete();
    void slot_ViewProfile();
    void slot_MoveTo(CustomAction* action);
    void slot_TreeItemDoubleClicked(QTreeWidgetItem* row, int column);
    void slot_CallCertainContact(StructFriendInfo info);
    void slot_ChatCertainContact(StructFriendInfo info);
    void slot_CallCertainContactFixedphone(StructFriendInfo info);
    void slot_CallCertainContactCellphone(StructFriendInfo info);

private slots:
    void slot_ViewPendingBindPhones();

protected:
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void customEvent(QEvent* event) override;
    // Places the row widgets (see placeRowWidgets) instead of the base's
    // search of the view for every widget's row.
    void updateEditorGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

private:
    void createMenus();
    void initFixedGroups();
    void loadPinyinTable();
    QTreeWidgetItem* createGroupItem(int index, const QString& name);
    void addMoveToAction(int index, const QString& name);
    void removeMoveToAction(int index);
    void renameMoveToAction(int index, const QString& name);
    ContactListItem* createContactItemWidget(const StructFriendInfo& info);
    // The group a friend goes to (see addContact); nullptr when none.
    QTreeWidgetItem* friendTarget(const StructFriendInfo& info, int group);
    // A person row with its search columns, counted in the group's header
    // with `state`, not yet in the tree; filed in personIndex.
    QTreeWidgetItem* newPersonRow(QTreeWidgetItem* group, const StructFriendInfo& info, int state);
    // The row widget of a row that is in the tree.
    void attachRowWidget(QTreeWidgetItem* row, const StructFriendInfo& info, int state);
    void buildPersonRow(QTreeWidgetItem* group, const StructFriendInfo& info, bool select);
    void removePersonRow(int unitId, StructFriendInfo* removed);
    // True when the contact changed group.
    bool moveContactToItem(int unitId, QTreeWidgetItem* target);
    void sortContacts(int column);
    // Puts the person rows in the order of `column`. When only `changed`
    // can be out of place, that one row is moved; otherwise all are sorted.
    // Row widgets stay with their rows either way.
    void orderRows(int column, QTreeWidgetItem* changed);
    void placeRow(QTreeWidgetItem* row, int column);
    // Makes a row current without scrolling the list to it.
    void makeCurrentInPlace(QTreeWidgetItem* row);
    // The end of an event-loop pass that brought presence changes: a burst
    // among them is put in order now, with one sort.
    void endPresencePass();
    // Hides or shows a person row, remembering which rows are hidden so
    // that a filter touches only the rows it changes.
    void setPersonRowHidden(QTreeWidgetItem* row, bool hidden);
    // Puts the group widgets and the person widgets of the rows on screen
    // on their rows (rows are all one height, so places follow from row
    // indexes); every other person widget is hidden. Work grows with the
    // groups and the rows on screen, not with the list.
    void placeRowWidgets();
    bool currentRecord(StructFriendInfo* out) const;
    QTreeWidgetItem* currentGroupRow() const;
    bool isPersonRow(const QTreeWidgetItem* row) const;
    StructFriendInfo ownRecord() const;
    void startPhoneCheck(const StructFriendInfo& info, int tag);
    void showMessage(int type, const QString& text);
    void setArrow(QTreeWidgetItem* group, bool expanded);

    CommonMenu* m_groupMenu = nullptr;
    QAction* m_createGroupAct = nullptr;
    QAction* m_addContactAct = nullptr;
    QAction* m_renameGroupAct = nullptr;
    QAction* m_delGroupAct = nullptr;
    QAction* m_expandAllAct = nullptr;
    QAction* m_collapseAllAct = nullptr;
    QAction* m_onlineToggleAct = nullptr;
    CommonMenu* m_contactMenu = nullptr;
    CommonMenu* m_serviceMenu = nullptr;
    CommonMenu* m_sortMenu = nullptr;
    QAction* m_sortByNicknameAct = nullptr;
    QAction* m_sortByUsernameAct = nullptr;
    QActionGroup* m_sortGroup = nullptr;
    CommonMenu* m_callMenu = nullptr;
    QAction* m_callAct = nullptr;
    QAction* m_callFixedAct = nullptr;
    QAction* m_callCellAct = nullptr;
    QAction* m_viewProfileAct = nullptr;
    QAction* m_startChatAct = nullptr;
    QAction* m_viewChatRecordAct = nullptr;
    QAction* m_delContactAct = nullptr;
    QAction* m_openPhoneBookAct = nullptr;
    QMenu* m_moveToMenu = nullptr;
    // Ordered by group index so the menu lists groups the same way each run.
    QMap<int, CustomAction*> moveToActions;
    QPointer<AddNewGroupWidget> m_newGroupDlg;
    QPointer<ModifyGroupWidget> m_renameDlg;
    PinyinTable pinyinTable;
    QHash<int, QTreeWidgetItem*> groupIndex;
    QHash<int, QTreeWidgetItem*> personIndex;
    QHash<int, QPointer<ContactListItem>> rowWidgets;
    QSet<int> m_messageWaiting;
    QSet<QTreeWidgetItem*> m_hiddenRows;
    // The person widgets placeRowWidgets last showed.
    QList<QPointer<ContactListItem>> m_shownRowWidgets;
    // The column every group's rows are in order by; -1 while rows added or
    // moved since the last sort may stand anywhere.
    int m_orderedBy = -1;
    int m_presenceThisPass = 0;
    // The contact of a burst's last change, made current when it is sorted.
    int m_burstLastUnit = 0;

    QString m_deleteDoneText;
    QString m_deleteFailedText;
    QString m_deleteWord;
    QString m_deleteTail;
    QString m_privacyRefusalText;
    QString m_noPhoneText;
    QString m_groupNotEmptyText;
    QString m_groupLimitText;
    QString m_showAllText;
    QString m_showOnlineText;

    QTreeWidgetItem* m_rowToSelect = nullptr;
    QList<int> serviceCenterIds;
    bool onlineOnly = false;
    bool m_moved = false;
    StructFriendInfo pendingCallTarget;
    bool m_callCheckPending = false;
    // The contact a delete question or a no-phone question is about, so a
    // row made current meanwhile (a presence change) cannot take its place.
    StructFriendInfo m_deleteTarget;
    StructFriendInfo m_bindPhonesTarget;
    int m_renameGroupIndex = -1;
};
