/*
 * Shows friends and service centres as person rows under group rows, and turns clicks, menus,
 * drags and presence changes into row changes and signals. The maps groupIndex, personIndex and
 * rowWidgets lead from group numbers and unit ids to rows and widgets, and must change together
 * with the tree. A new person goes through newPersonRow(), which fills the hidden sort and search
 * columns, and then attachRowWidget(), once the row is in the tree. orderRows() keeps the order,
 * and placeRowWidgets() builds and shows widgets for rows on screen. Deletions and phone checks
 * leave as signals and are finished in slots when the answer comes.
 */
#include "client/contacts/contacttreewidget.h"

#include "client/shell/phoneparticipant.h"
#include "client/contacts/addnewgroupwidget.h"
#include "client/shell/widgets/commonmenu.h"
#include "client/contacts/contactlistitem.h"
#include "client/contacts/contactlisttoplevelitem.h"
#include "client/contacts/contacttreerow.h"
#include "client/shell/widgets/customaction.h"
#include "client/shell/widgets/messagewindow.h"
#include "client/contacts/modifygroupwidget.h"
#include "client/shell/pentagon.h"
#include "platform/wintext.h"

#include <QActionGroup>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QGuiApplication>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionViewItem>
#include <QTimer>

#include <algorithm>
#include <ranges>

namespace {
const char kPinyinResource[] = ":/MainFrame/Resources/Pinyin.txt";
const char kArrowUp[] = ":/MainFrame/Resources/up.png";
const char kArrowDown[] = ":/MainFrame/Resources/down.png";

// State 1 sorts last: the prefix is the first character of both sort columns, so "1zoe" comes
// before "2adam". It must stay exactly one character long, because other methods cut it off with
// mid(1).
QString OnlinePrefix(int state) { return state == 1 ? QStringLiteral("2") : QStringLiteral("1"); }
} // namespace

ContactTreeWidget::ContactTreeWidget(QWidget* parent)
    : QTreeWidget(parent)
{
    QPalette pal = palette();
    pal.setColor(QPalette::Highlight, QColor(197, 231, 246));
    pal.setColor(QPalette::HighlightedText, Qt::black);
    setPalette(pal);
    setFocusPolicy(Qt::NoFocus);
    setIndentation(0);
    setRootIsDecorated(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setColumnCount(5);
    // Every row, group or person, is 25 pixels high (its widget's fixed
    // height): the view then places rows without measuring each one.
    setUniformRowHeights(true);
    header()->hide();
    // Only column 0 is seen, and it carries the row widgets. The other columns are storage for the
    // texts by which rows are sorted and searched.
    for (int c = 1; c <= 4; ++c)
        setColumnHidden(c, true);
    setTextElideMode(Qt::ElideRight);
    setDragEnabled(true);
    setAcceptDrops(true);
    setDropIndicatorShown(true);
    setMouseTracking(true);
    // Group rows toggle on a single click (mouseReleaseEvent); a double click
    // must not toggle them a second time behind the arrow's back.
    setExpandsOnDoubleClick(false);

    // The order of these calls matters: initFixedGroups() fills the move menu that createMenus()
    // makes, and retranslateUi() then names the actions and the two group headers, which are
    // created with empty names. The pinyin table has to be loaded before the first person row is
    // made, since newPersonRow() spells the nickname.
    createMenus();
    initFixedGroups();
    retranslateUi();
    loadPinyinTable();
    connect(this, &QTreeWidget::itemDoubleClicked, this, &ContactTreeWidget::slot_TreeItemDoubleClicked);
}

ContactTreeWidget::~ContactTreeWidget()
{
    // The dialogs are top-level windows without parent.
    delete m_newGroupDlg;
    delete m_renameDlg;
}

// ---------------------------------------------------------------- set-up

void ContactTreeWidget::createMenus()
{
    m_groupMenu = new CommonMenu(this);
    m_createGroupAct = new QAction(this);
    m_addContactAct = new QAction(this);
    m_renameGroupAct = new QAction(this);
    m_delGroupAct = new QAction(this);
    m_expandAllAct = new QAction(this);
    m_collapseAllAct = new QAction(this);
    m_onlineToggleAct = new QAction(this);
    m_sortMenu = new CommonMenu(this);
    m_sortByNicknameAct = new QAction(this);
    m_sortByUsernameAct = new QAction(this);
    m_sortByNicknameAct->setCheckable(true);
    m_sortByUsernameAct->setCheckable(true);
    // The exclusive group keeps one of the two actions checked, and sortColumn() reads that check
    // mark as the order in force. There is no separate member for it, so the start order is the
    // action checked here.
    m_sortGroup = new QActionGroup(this);
    m_sortGroup->setExclusive(true);
    m_sortGroup->addAction(m_sortByNicknameAct);
    m_sortGroup->addAction(m_sortByUsernameAct);
    m_sortByNicknameAct->setChecked(true);
    m_sortMenu->addAction(m_sortByNicknameAct);
    m_sortMenu->addAction(m_sortByUsernameAct);

    m_groupMenu->addAction(m_createGroupAct);
    m_groupMenu->addAction(m_addContactAct);
    m_groupMenu->addSeparator();
    m_groupMenu->addMenu(m_sortMenu);
    m_groupMenu->addSeparator();
    m_groupMenu->addAction(m_onlineToggleAct);
    m_groupMenu->addSeparator();
    m_groupMenu->addAction(m_expandAllAct);
    m_groupMenu->addAction(m_collapseAllAct);
    m_groupMenu->addSeparator();
    m_groupMenu->addAction(m_renameGroupAct);
    m_groupMenu->addAction(m_delGroupAct);

    m_contactMenu = new CommonMenu(this);
    m_serviceMenu = new CommonMenu(this);
    m_callMenu = new CommonMenu(this);
    m_callAct = new QAction(this);
    m_callFixedAct = new QAction(this);
    m_callCellAct = new QAction(this);
    m_viewProfileAct = new QAction(this);
    m_startChatAct = new QAction(this);
    m_viewChatRecordAct = new QAction(this);
    m_delContactAct = new QAction(this);
    m_openPhoneBookAct = new QAction(this);
    m_moveToMenu = new QMenu(this);

    m_callMenu->addAction(m_callAct);
    m_callMenu->addAction(m_callFixedAct);
    m_callMenu->addAction(m_callCellAct);
    m_callMenu->addSeparator();
    m_callMenu->addAction(m_openPhoneBookAct);
    m_contactMenu->addAction(m_startChatAct);
    m_contactMenu->addMenu(m_callMenu);
    m_contactMenu->addAction(m_viewChatRecordAct);
    m_contactMenu->addSeparator();
    m_contactMenu->addAction(m_delContactAct);
    m_contactMenu->addSeparator();
    m_contactMenu->addMenu(m_moveToMenu);
    m_contactMenu->addSeparator();
    m_contactMenu->addAction(m_viewProfileAct);
    // The same action sits in the call submenu of a friend and in the menu of the voice test row;
    // slot_StartCall() works on the current row and so serves both.
    m_serviceMenu->addAction(m_callAct);

    connect(m_createGroupAct, &QAction::triggered, this, &ContactTreeWidget::slot_CreateNewGroup);
    connect(m_addContactAct, &QAction::triggered, this, &ContactTreeWidget::slot_StartAdvancedSearch);
    connect(m_renameGroupAct, &QAction::triggered, this, &ContactTreeWidget::slot_PrepareRenameGroup);
    connect(m_delGroupAct, &QAction::triggered, this, &ContactTreeWidget::slot_DelGroup);
    connect(m_onlineToggleAct, &QAction::triggered, this, &ContactTreeWidget::slot_StateShow);
    connect(m_expandAllAct, &QAction::triggered, this, &ContactTreeWidget::slot_ExpandAll);
    connect(m_collapseAllAct, &QAction::triggered, this, &ContactTreeWidget::slot_CollapseAll);
    connect(m_sortGroup, &QActionGroup::triggered, this, &ContactTreeWidget::slot_SortActionTriggered);
    connect(m_startChatAct, &QAction::triggered, this, &ContactTreeWidget::slot_StartChat);
    connect(m_callAct, &QAction::triggered, this, &ContactTreeWidget::slot_StartCall);
    connect(m_callFixedAct, &QAction::triggered, this, &ContactTreeWidget::slot_StartCallFixedphone);
    connect(m_callCellAct, &QAction::triggered, this, &ContactTreeWidget::slot_StartCallCellphone);
    connect(m_openPhoneBookAct, &QAction::triggered, this, &ContactTreeWidget::slot_ViewBindPhones);
    connect(m_viewChatRecordAct, &QAction::triggered, this, &ContactTreeWidget::slot_ViewChatRecord);
    connect(m_delContactAct, &QAction::triggered, this, &ContactTreeWidget::slot_DelContact);
    connect(m_viewProfileAct, &QAction::triggered, this, &ContactTreeWidget::slot_ViewProfile);
}

void ContactTreeWidget::initFixedGroups()
{
    // This also runs from clearAll(), when old actions exist. They leave the menu before they are
    // deleted, and the map is emptied because addMoveToAction() does nothing for an index it still
    // finds there.
    m_moveToMenu->clear();
    qDeleteAll(moveToActions);
    moveToActions.clear();
    // Group 1 is made first because createGroupItem() inserts each later group in front of the
    // last row, which keeps group 1 at the bottom. It gets no move action, as friends cannot be
    // moved into it.
    createGroupItem(1, QString());
    createGroupItem(0, QString());
    addMoveToAction(0, QString());
}

void ContactTreeWidget::loadPinyinTable() { pinyinTable.Load(QLatin1String(kPinyinResource)); }

QString ContactTreeWidget::pinyinOf(const QString& nickname) const { return pinyinTable.Spell(nickname); }

void ContactTreeWidget::retranslateUi()
{
    m_deleteDoneText = tr("Delete contact done");
    m_deleteFailedText = tr("Delete contact failed");
    m_deleteWord = tr("Delete");
    m_deleteTail = tr("from contact list? (Unrecoverable)");
    m_privacyRefusalText = tr("Sorry, you cannot call the contact way because of the privacy.");
    m_noPhoneText = tr("Sorry, the contact didn't set his phone information, do you want to view phone book?");
    m_groupNotEmptyText = tr("Sorry, this group is not empty.");
    m_groupLimitText = QStringLiteral("%1 : %2")
                           .arg(tr("Sorry, the number of custom group is touch the maximum limitation"),
                                QString::number(MaxGroups));
    m_showAllText = tr("Show All  Contacts");
    m_showOnlineText = tr("Show Online Contacts");

    m_createGroupAct->setText(tr("Create New Group"));
    m_addContactAct->setText(tr("Add New Contact"));
    m_renameGroupAct->setText(tr("Rename Group"));
    m_delGroupAct->setText(tr("Delete Group"));
    m_expandAllAct->setText(tr("Expand All"));
    m_collapseAllAct->setText(tr("Collapse All"));
    m_sortByNicknameAct->setText(tr("Sort By Nickname"));
    m_sortByUsernameAct->setText(tr("Sort By Username"));
    m_callAct->setText(tr("Call This Contact"));
    m_callFixedAct->setText(tr("Call This Contact's Fixed Phone"));
    m_callCellAct->setText(tr("Call This Contact's Cellphone"));
    m_viewProfileAct->setText(tr("View This Contact's Profile"));
    m_startChatAct->setText(tr("Start Chat"));
    m_viewChatRecordAct->setText(tr("View Chat Record"));
    m_delContactAct->setText(tr("Delete This Contact"));
    m_openPhoneBookAct->setText(tr("Open Phone book"));
    m_sortMenu->setTitle(tr("Sort"));
    m_callMenu->setTitle(tr("Start Call"));
    m_moveToMenu->setTitle(QStringLiteral("%1...").arg(tr("Move to")));
    m_onlineToggleAct->setText(onlineOnly ? m_showAllText : m_showOnlineText);

    // Only the two fixed groups have translated names; custom groups keep the name they were
    // given. A header or action that does not exist is passed over, so the method may run at any
    // time after createMenus().
    if (ContactListTopLevelItem* h = groupHeader(groupIndex.value(0)))
        h->SetName(tr("My Friends"));
    if (ContactListTopLevelItem* h = groupHeader(groupIndex.value(1)))
        h->SetName(tr("Service Center"));
    if (CustomAction* a = moveToActions.value(0))
        a->setText(tr("My Friends"));
}

void ContactTreeWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QTreeWidget::changeEvent(event);
}

// ---------------------------------------------------------------- look-ups

ContactListItem* ContactTreeWidget::rowWidget(int unitId) const { return rowWidgets.value(unitId).data(); }

void ContactTreeWidget::setMessageWaiting(int unitId, bool waiting)
{
    // The id is remembered even when the person has no row yet: attachRowWidget() looks it up in
    // this set, so a mark that arrives before the contact does is not lost.
    if (waiting)
        m_messageWaiting.insert(unitId);
    else
        m_messageWaiting.remove(unitId);
    if (ContactListItem* w = rowWidget(unitId))
        w->SetMessageWaiting(waiting);
}

void ContactTreeWidget::clearMessageWaiting()
{
    for (int unitId : std::as_const(m_messageWaiting))
        if (ContactListItem* w = rowWidget(unitId))
            w->SetMessageWaiting(false);
    m_messageWaiting.clear();
}

ContactListTopLevelItem* ContactTreeWidget::groupHeader(const QTreeWidgetItem* row) const
{
    // Person rows and null give null here, so callers can pass whatever parent() or a map look-up
    // returned and test only the result.
    if (!row || row->parent())
        return nullptr;
    return dynamic_cast<ContactListTopLevelItem*>(itemWidget(const_cast<QTreeWidgetItem*>(row), 0));
}

int ContactTreeWidget::groupIndexOf(const QTreeWidgetItem* row) const
{
    // A plain search through the map by row pointer. Null and person rows give -1, so callers that
    // refuse every index below 2 refuse these together with the two fixed groups.
    for (auto it = groupIndex.constBegin(); it != groupIndex.constEnd(); ++it) {
        if (it.value() == row)
            return it.key();
    }
    return -1;
}

bool ContactTreeWidget::isPersonRow(const QTreeWidgetItem* row) const { return row && row->parent(); }

bool ContactTreeWidget::isContact(const LOGICGLOBALID& id) const { return personIndex.contains(id.nUnitID); }

int ContactTreeWidget::contactCount() const { return int(personIndex.size()); }

int ContactTreeWidget::sortColumn() const
{
    // The checked menu action decides, so rows must be ordered by this column whenever they are
    // sorted without the user choosing an order.
    return m_sortByNicknameAct->isChecked() ? ColumnNickname : ColumnLoginId;
}

AddNewGroupWidget* ContactTreeWidget::newGroupDialog() const { return m_newGroupDlg; }
ModifyGroupWidget* ContactTreeWidget::renameDialog() const { return m_renameDlg; }

QList<QAction*> ContactTreeWidget::moveToActionList() const { return m_moveToMenu->actions(); }

void ContactTreeWidget::getGroups(QMap<int, QString>& groups) const
{
    for (auto it = groupIndex.constBegin(); it != groupIndex.constEnd(); ++it) {
        // Group 1 is left out because friendTarget() lets no friend stay in it; the result lists
        // the groups a friend can be in.
        if (it.key() == 1)
            continue;
        if (ContactListTopLevelItem* h = groupHeader(it.value()))
            groups.insert(it.key(), h->GetName());
    }
}

QMap<int, QString> ContactTreeWidget::getGroups() const
{
    QMap<int, QString> groups;
    getGroups(groups);
    return groups;
}

bool ContactTreeWidget::currentRecord(StructFriendInfo* out) const
{
    // The record is taken from the row's widget, which holds the full data, while the row has only
    // a few texts. `out` is written only when true is returned, so callers must test the result
    // before they use it.
    QTreeWidgetItem* row = currentItem();
    if (!isPersonRow(row))
        return false;
    auto* w = dynamic_cast<ContactListItem*>(itemWidget(row, 0));
    if (!w)
        return false;
    w->GetFriendInfo(out);
    return true;
}

QTreeWidgetItem* ContactTreeWidget::currentGroupRow() const
{
    QTreeWidgetItem* row = currentItem();
    return (row && !row->parent()) ? row : nullptr;
}

StructFriendInfo ContactTreeWidget::ownRecord() const
{
    StructFriendInfo own;
    Pentagon::GetCurrentUser()->GetUserInfo(own);
    return own;
}

void ContactTreeWidget::showMessage(int type, const QString& text)
{
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    // The message window is one shared object, so a question asked earlier may still have its
    // handler connected. Without this, pressing OK on a plain notice could run that handler, for
    // example the one that deletes a contact.
    disconnect(box, &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
    box->SetType(type);
    box->SetText(text);
    box->ShowMessage();
}

void ContactTreeWidget::setArrow(QTreeWidgetItem* group, bool expanded)
{
    if (ContactListTopLevelItem* h = groupHeader(group))
        h->SetArrowPixmap(QLatin1String(expanded ? kArrowDown : kArrowUp));
}

// ---------------------------------------------------------------- groups

QTreeWidgetItem* ContactTreeWidget::createGroupItem(int index, const QString& name)
{
    auto* row = new QTreeWidgetItem(0);
    // A new group goes in front of the last row, which is group 1. With groups 0, 5, 1 the count
    // is 3, so group 7 is inserted at position 2 and the order becomes 0, 5, 7, 1.
    const int count = topLevelItemCount();
    if (count > 0)
        insertTopLevelItem(count - 1, row);
    else
        addTopLevelItem(row);
    // The row has to be in the tree by now, since setItemWidget() finds it by its model index.
    // From here on the view owns the header widget.
    setItemWidget(row, 0, new ContactListTopLevelItem(name));
    groupIndex.insert(index, row);
    return row;
}

void ContactTreeWidget::addMoveToAction(int index, const QString& name)
{
    if (moveToActions.contains(index))
        return;
    auto* action = new CustomAction(name, this);
    action->setData(index);
    // Keep the menu in group order: before the first action of a higher index.
    const auto next = moveToActions.upperBound(index);
    m_moveToMenu->insertAction(next == moveToActions.end() ? nullptr : next.value(), action);
    moveToActions.insert(index, action);
    connect(action, &CustomAction::signal_Triggered, this, &ContactTreeWidget::slot_MoveTo);
}

void ContactTreeWidget::removeMoveToAction(int index)
{
    CustomAction* action = moveToActions.take(index);
    if (!action)
        return;
    m_moveToMenu->removeAction(action);
    action->deleteLater();
}

void ContactTreeWidget::renameMoveToAction(int index, const QString& name)
{
    if (CustomAction* action = moveToActions.value(index))
        action->setText(name);
}

void ContactTreeWidget::addGroup(int index, const QString& name)
{
    // The group starts open. The arrow is a picture in the header widget and does not follow
    // setExpanded(), so the two are set together here and wherever a group opens or closes.
    QTreeWidgetItem* row = createGroupItem(index, name);
    row->setExpanded(true);
    setArrow(row, true);
    addMoveToAction(index, name);
}

void ContactTreeWidget::slot_CreateNewGroup()
{
    // The count takes in every top-level row, the two fixed groups too. Past this check only the
    // dialog opens; its signal is passed on, and the row itself is made by addGroup().
    if (topLevelItemCount() + 1 > MaxGroups) {
        showMessage(0, m_groupLimitText);
        return;
    }
    if (!m_newGroupDlg) {
        m_newGroupDlg = new AddNewGroupWidget(nullptr);
        connect(m_newGroupDlg, &AddNewGroupWidget::signal_CreateNewGroup, this,
                &ContactTreeWidget::signal_CreateNewGroup);
        connect(m_newGroupDlg, &AddNewGroupWidget::signal_CreateNewGroupDlgClose, this,
                &ContactTreeWidget::slot_AddNewGroupWidgetClose);
    }
    m_newGroupDlg->ShowWindow();
}

void ContactTreeWidget::slot_AddNewGroupWidgetClose()
{
    // The dialog is still running its own code when it sends this signal, so it is not deleted
    // here but in customEvent(), after control has returned to the event loop.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EventDeleteNewGroupDlg)));
}

void ContactTreeWidget::slot_RenameGroupDlgClose()
{
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EventDeleteRenameDlg)));
}

void ContactTreeWidget::slot_PrepareRenameGroup()
{
    QTreeWidgetItem* row = currentGroupRow();
    const int index = groupIndexOf(row);
    // The two fixed groups keep their translated names.
    if (index < 2)
        return;
    // Kept by number and not by row pointer: the dialog is not tied to the tree, and the group may
    // be deleted while it is open. slot_RenameGroup() looks the number up again and finds null in
    // that case.
    m_renameGroupIndex = index;
    if (!m_renameDlg) {
        m_renameDlg = new ModifyGroupWidget(nullptr);
        connect(m_renameDlg, &ModifyGroupWidget::signal_RenameGroup, this, &ContactTreeWidget::slot_RenameGroup);
        connect(m_renameDlg, &ModifyGroupWidget::signal_RenameGroupDlgClose, this,
                &ContactTreeWidget::slot_RenameGroupDlgClose);
    }
    m_renameDlg->showWithName(groupHeader(row)->GetName());
}

void ContactTreeWidget::slot_RenameGroup(const QString& name)
{
    // The group the dialog was opened for, even if another row became
    // current meanwhile.
    const int index = m_renameGroupIndex;
    QTreeWidgetItem* row = groupIndex.value(index);
    if (index < 2 || !row || name.isEmpty())
        return;
    emit signal_RenameGroup(index, name);
    // The new name is shown at once, in the header and in the move menu, without waiting for an
    // answer to the signal.
    groupHeader(row)->SetName(name);
    renameMoveToAction(index, name);
}

void ContactTreeWidget::slot_DelGroup()
{
    QTreeWidgetItem* row = currentGroupRow();
    const int index = groupIndexOf(row);
    if (index < 2)
        return;
    // Only an empty group may go, because deleting a group row would delete its person rows as
    // well and leave dangling pointers in personIndex.
    if (row->childCount() > 0) {
        showMessage(0, m_groupNotEmptyText);
        return;
    }
    emit signal_DelGroup(index);
    // The map entry and the menu action go first, so that no look-up can return the row once it is
    // deleted. `index` was read before this, as groupIndexOf() would no longer find it.
    groupIndex.remove(index);
    removeMoveToAction(index);
    delete takeTopLevelItem(indexOfTopLevelItem(row));
}

void ContactTreeWidget::slot_StartAdvancedSearch() { emit signal_StartAdvancedSearch(getGroups()); }

// ---------------------------------------------------------------- persons

ContactListItem* ContactTreeWidget::createContactItemWidget(const StructFriendInfo& info)
{
    auto* w = new ContactListItem(info, nullptr);
    if (info.globalID.nUnitID == reservedunitids::VOICE_TEST_UNIT_ID)
        w->SetButtonMode(reservedunitids::VOICE_TEST_UNIT_ID);
    // These signals bring the record of the widget that sent them, so a button in a row acts on
    // its own contact, whichever row is current at that moment.
    connect(w, &ContactListItem::signal_StartCall, this, &ContactTreeWidget::slot_CallCertainContact);
    connect(w, &ContactListItem::signal_StartChat, this, &ContactTreeWidget::slot_ChatCertainContact);
    connect(w, &ContactListItem::signal_StartCallFixedphone, this,
            &ContactTreeWidget::slot_CallCertainContactFixedphone);
    connect(w, &ContactListItem::signal_StartCallCellphone, this,
            &ContactTreeWidget::slot_CallCertainContactCellphone);
    return w;
}

QTreeWidgetItem* ContactTreeWidget::newPersonRow(QTreeWidgetItem* group, const StructFriendInfo& info, int state)
{
    const int unitId = info.globalID.nUnitID;
    ContactListTopLevelItem* h = groupHeader(group);
    // The header keeps the presence state of each member, and onFriendStatusChanged() and the
    // online filter read it from there. The person has to be a member before a state can be
    // stored.
    h->AddMember(info.globalID);
    if (state != 1)
        h->SetMemberState(info.globalID, state);
    auto* row = new ContactTreeRow;
    // Person rows never hold rows: the view's layout then asks them nothing
    // about children or expansion.
    row->setFlags(row->flags() | Qt::ItemNeverHasChildren);
    row->setData(ColumnUnitIdData, Qt::DisplayRole, unitId);
    const QString prefix = OnlinePrefix(state);
    const QString nick = platform::FromWide(info.szNickName, NICKNAME_LEN);
    // Both sort texts start with the presence prefix: a nickname "Ann" in state 1 is stored as
    // "2Ann". Pinyin and unit id are stored without it.
    row->setText(ColumnLoginId, prefix + platform::FromWide(info.szLoginID, LOGIN_ID_LEN));
    row->setText(ColumnNickname, prefix + nick);
    row->setText(ColumnUnitId, QString::number(unitId));
    row->setText(ColumnPinyin, pinyinOf(nick));
    // Registered at once, before the row is in the tree: a second record with the same unit id in
    // one addContacts() list then finds this entry and is skipped.
    personIndex.insert(unitId, row);
    return row;
}

void ContactTreeWidget::attachRowWidget(QTreeWidgetItem* row, const StructFriendInfo& info, int state)
{
    // The row must already hang under its group. setItemWidget() works through the row's model
    // index, and a row outside the tree has none, so its widget would not be attached.
    const int unitId = info.globalID.nUnitID;
    ContactListItem* w = createContactItemWidget(info);
    if (state != 1)
        w->SetState(state);
    w->SetMessageWaiting(m_messageWaiting.contains(unitId));
    // Its parts are made when its row first comes on screen.
    w->DeferParts();
    setItemWidget(row, 0, w);
    // Shown when its row is on screen (placeRowWidgets).
    w->hide();
    rowWidgets.insert(unitId, w);
}

void ContactTreeWidget::buildPersonRow(QTreeWidgetItem* group, const StructFriendInfo& info, bool select)
{
    QTreeWidgetItem* row = newPersonRow(group, info, 1);
    group->addChild(row);
    attachRowWidget(row, info, 1);
    // The row was appended at the end and is probably out of order. With -1 the next orderRows()
    // sorts the whole tree instead of trusting the order for a single move.
    m_orderedBy = -1;
    if (select)
        setCurrentItem(row);
}

QTreeWidgetItem* ContactTreeWidget::friendTarget(const StructFriendInfo& info, int group)
{
    QTreeWidgetItem* target = groupIndex.value(group);
    // A friend recorded in group 1 is put into group 0, and the signal reports that change. A
    // group number with no row, say 7 when there is no group 7, also ends in group 0, but without
    // a signal.
    if (target == groupIndex.value(1)) {
        // Friends never stay in the service-centre group.
        target = groupIndex.value(0);
        emit signal_ChangeUserGroup(group, 0, info.globalID);
    }
    if (!target)
        target = groupIndex.value(0);
    return target;
}

void ContactTreeWidget::addContact(const StructFriendInfo& info, int group, bool select)
{
    if (personIndex.contains(info.globalID.nUnitID))
        return;
    if (QTreeWidgetItem* target = friendTarget(info, group))
        buildPersonRow(target, info, select);
}

void ContactTreeWidget::addContacts(const CFriendInfoArray& friends, const StateLookup& stateOf)
{
    struct Made
    {
        QTreeWidgetItem* row;
        const StructFriendInfo* info;
        int state;
    };
    // The work is done in three passes: make all rows, add them to their groups, then attach the
    // widgets. Each entry points into `friends`, which stays unchanged during the call.
    QList<Made> made;
    // Rows by group in list order, each group's taken in at once.
    QList<QPair<QTreeWidgetItem*, QList<QTreeWidgetItem*>>> byGroup;
    for (const StructFriendInfo& info : friends) {
        if (personIndex.contains(info.globalID.nUnitID))
            continue;
        QTreeWidgetItem* target = friendTarget(info, info.nGroupIndex);
        if (!target)
            continue;
        // Without a look-up function everyone starts in state 1, as in buildPersonRow(), and later
        // presence changes correct it.
        const int state = stateOf ? stateOf(info.globalID) : 1;
        QTreeWidgetItem* row = newPersonRow(target, info, state);
        auto entry = std::find_if(byGroup.begin(), byGroup.end(), [&](const auto& g) { return g.first == target; });
        if (entry == byGroup.end())
            byGroup.append(qMakePair(target, QList<QTreeWidgetItem*>{row}));
        else
            entry->second.append(row);
        made.append({row, &info, state});
    }
    if (made.isEmpty())
        return;
    // One insertion for each group tells the view about all its new rows together, where adding
    // them singly would make it react to every one.
    for (const auto& group : std::as_const(byGroup))
        group.first->addChildren(group.second);
    for (const Made& m : std::as_const(made))
        attachRowWidget(m.row, *m.info, m.state);
    // Rows were appended in list order, so the old order no longer holds; one full sort puts all
    // of them in place.
    m_orderedBy = -1;
    orderRows(sortColumn(), nullptr);
}

void ContactTreeWidget::addServiceCenter(const StructFriendInfo& info)
{
    const int unitId = info.globalID.nUnitID;
    LOGICGLOBALID* own = Pentagon::GetCurrentUser()->GetGlobalId();
    // Nothing is added for the user's own id, for an id already listed, or while group 1 has no
    // row.
    if ((own && own->nUnitID == unitId) || !groupIndex.value(1) || serviceCenterIds.contains(unitId))
        return;
    // The tag 5 marks this removal, so that onRemoveCertainFriend() can tell it from one the user
    // asked for. It then calls this method again, and this time personIndex no longer holds the
    // id.
    if (personIndex.contains(unitId)) {
        // A friend that is also a service centre: removed as a friend first;
        // the remove answer brings it back here.
        emit signal_RemoveCertainFriend(5, info.globalID);
        return;
    }
    serviceCenterIds.append(unitId);
    buildPersonRow(groupIndex.value(1), info, false);
}

void ContactTreeWidget::removePersonRow(int unitId, StructFriendInfo* removed)
{
    QTreeWidgetItem* row = personIndex.value(unitId);
    if (!row)
        return;
    // Everything that needs the row or its widget comes before the delete: the record is copied
    // out for the caller, and the header is reached through the row's parent.
    ContactListItem* w = rowWidgets.value(unitId);
    if (removed && w)
        w->GetFriendInfo(removed);
    LOGICGLOBALID id;
    id.nUnitID = unitId;
    if (ContactListTopLevelItem* h = groupHeader(row->parent()))
        h->RemoveMember(id);
    // m_rowToSelect and m_hiddenRows hold bare row pointers, so the row is struck from both before
    // it is deleted. m_orderedBy can stay, since taking a row out leaves the others in order.
    if (m_rowToSelect == row)
        m_rowToSelect = nullptr;
    m_hiddenRows.remove(row);
    // Deleting the row releases its widget (deleted later, so a drag that
    // this row runs can still finish).
    delete row;
    personIndex.remove(unitId);
    rowWidgets.remove(unitId);
    serviceCenterIds.removeAll(unitId);
}

void ContactTreeWidget::onRemoveCertainFriend(int tag, int error, LOGICGLOBALID id)
{
    // Any tag but 5 answers a deletion by the user, who is told how it ended. A friend that is not
    // in the tree any more gets neither a change nor a message.
    if (tag != 5) {
        if (error != 0) {
            showMessage(0, m_deleteFailedText);
            return;
        }
        if (personIndex.contains(id.nUnitID)) {
            removePersonRow(id.nUnitID, nullptr);
            showMessage(0, m_deleteDoneText);
        }
        return;
    }
    if (error != 0 || !personIndex.contains(id.nUnitID))
        return;
    // Tag 5 is the answer to addServiceCenter(): the record is saved while the friend's row goes,
    // and the same person is then built again under group 1 without any message.
    StructFriendInfo record;
    removePersonRow(id.nUnitID, &record);
    addServiceCenter(record);
}

void ContactTreeWidget::updateContactInfo(const StructFriendInfo& info)
{
    if (ContactListItem* w = rowWidget(info.globalID.nUnitID))
        w->SetFriendInfo(info);
}

void ContactTreeWidget::onFriendStatusChanged(LOGICGLOBALID id, int state)
{
    QTreeWidgetItem* row = personIndex.value(id.nUnitID);
    if (!row)
        return;
    ContactListTopLevelItem* h = groupHeader(row->parent());
    if (!h)
        return;
    // The old state must be read before SetMemberState() replaces it. The prefix changes only when
    // state 1 is entered or left: from 1 to 3 "2Ann" becomes "1Ann", while from 2 to 3 the texts,
    // and so the row's place, stay the same.
    const int old = h->GetMemberState(id);
    if ((old == 1) != (state == 1)) {
        const QString prefix = OnlinePrefix(state);
        row->setText(ColumnLoginId, prefix + row->text(ColumnLoginId).mid(1));
        row->setText(ColumnNickname, prefix + row->text(ColumnNickname).mid(1));
    }
    h->SetMemberState(id, state);
    if (ContactListItem* w = rowWidget(id.nUnitID))
        w->SetState(state);
    // The first change of a pass starts a zero timer, which fires when the event loop runs again.
    // Until then the counter shows how many changes came in together, and endPresencePass() resets
    // it.
    if (m_presenceThisPass++ == 0)
        QTimer::singleShot(0, this, &ContactTreeWidget::endPresencePass);
    // The counter already includes this change: if the limit were 3, the first three changes would
    // move their rows here and the fourth would start the burst handling.
    if (m_presenceThisPass > kPresenceMovesPerPass) {
        // Moving each row of a burst costs a pass over the whole list every
        // time; left where they stand, its rows are sorted once.
        m_orderedBy = -1;
        m_burstLastUnit = id.nUnitID;
        return;
    }
    // The row is made current first because refreshExpansion() opens the group of the current row
    // and then runs the online filter, which reads the state stored above.
    makeCurrentInPlace(row);
    orderRows(sortColumn(), row);
    refreshExpansion(false);
}

void ContactTreeWidget::makeCurrentInPlace(QTreeWidgetItem* row)
{
    // Current, without scrolling the list to it: with many friends coming
    // and going the list would never hold still under the user's eyes.
    const bool scroll = hasAutoScroll();
    setAutoScroll(false);
    setCurrentItem(row);
    setAutoScroll(scroll);
}

void ContactTreeWidget::endPresencePass()
{
    // Below the limit each row was already put in place by onFriendStatusChanged(), so only the
    // counter needs its reset. It is cleared before anything else, so that the next change starts
    // a new pass.
    const bool burst = m_presenceThisPass > kPresenceMovesPerPass;
    m_presenceThisPass = 0;
    if (!burst)
        return;
    // As if its changes had come one by one: the last changed row current,
    // every row in its place.
    if (QTreeWidgetItem* row = personIndex.value(m_burstLastUnit))
        makeCurrentInPlace(row);
    m_burstLastUnit = 0;
    orderRows(sortColumn(), nullptr);
    refreshExpansion(false);
}

void ContactTreeWidget::setDisplayMode(int mode)
{
    for (const auto& w : std::as_const(rowWidgets)) {
        if (w)
            w->SetDisplayMode(mode);
    }
}

void ContactTreeWidget::clearAll()
{
    // Maps and sets are emptied before clear() deletes the rows they point to, so a look-up made
    // meanwhile finds nothing instead of a dead row. m_shownRowWidgets needs no such care: its
    // QPointers turn null when their widgets are destroyed.
    groupIndex.clear();
    personIndex.clear();
    rowWidgets.clear();
    m_hiddenRows.clear();
    m_orderedBy = -1;
    m_messageWaiting.clear();
    serviceCenterIds.clear();
    m_rowToSelect = nullptr;
    m_callCheckPending = false;
    m_burstLastUnit = 0;
    clear();
    // The fixed groups are made again with empty names, and retranslateUi() has to follow to fill
    // them in, as in the constructor.
    initFixedGroups();
    retranslateUi();
}

void ContactTreeWidget::addVoiceTestContact()
{
    StructFriendInfo r;
    platform::ToWide(QStringLiteral("00000"), r.szLoginID);
    platform::ToWide(QStringLiteral("语音测试"), r.szNickName);
    platform::ToWide(tr("Welcome to use OXU"), r.szIntro);
    r.nPictureIndex = reservedunitids::VOICE_TEST_UNIT_ID;
    r.globalID.nUnitType = reservedunitids::VOICE_TEST_UNIT_ID;
    r.globalID.nClusterId = reservedunitids::VOICE_TEST_UNIT_ID;
    r.globalID.nUnitID = reservedunitids::VOICE_TEST_UNIT_ID;
    // Built straight into "Service Center": adding it as a friend would move
    // it to "My Friends" and ask the service to regroup a contact that does
    // not exist. Listed with the service centres, so it is never dragged.
    if (personIndex.contains(reservedunitids::VOICE_TEST_UNIT_ID) || !groupIndex.value(1))
        return;
    serviceCenterIds.append(reservedunitids::VOICE_TEST_UNIT_ID);
    buildPersonRow(groupIndex.value(1), r, false);
    // The row is built in state 1 and then raised to 3 by the usual path, which updates the
    // prefix, the header and the widget together and sorts the row in.
    onFriendStatusChanged(r.globalID, 3);
}

// ---------------------------------------------------------------- order and filters

void ContactTreeWidget::sortContacts(int column)
{
    orderRows(column, nullptr);
    refreshExpansion(false);
}

void ContactTreeWidget::orderRows(int column, QTreeWidgetItem* changed)
{
    // A single row can be moved only while all the others are known to be in order by this same
    // column. m_orderedBy says so; -1 matches no column and leads to the full sort.
    if (changed && m_orderedBy == column) {
        placeRow(changed, column);
        return;
    }
    // The view's sort moves rows with their widgets, selection and hidden
    // state; group rows have no texts and keep their order.
    sortItems(column, Qt::AscendingOrder);
    m_orderedBy = column;
}

void ContactTreeWidget::placeRow(QTreeWidgetItem* row, int column)
{
    QTreeWidgetItem* group = row->parent();
    if (!group)
        return;
    // Example: the group holds 1a, 1c, 1e, 2b, and the row at index 1 has just become 2c. The
    // others are 1a, 1e, 2b; all three go before it, so `lo` is 3 and the row moves from 1 to 3.
    const int from = group->indexOfChild(row);
    const int others = group->childCount() - 1;
    const QString key = row->text(column);
    // The group's other rows, numbered as if the row were not there.
    auto other = [&](int j) { return group->child(j < from ? j : j + 1); };
    // As a stable sort places it: after every smaller text, and among equal
    // texts where it stood.
    auto goesBefore = [&](int j) {
        const int c = other(j)->text(column).compare(key);
        return c < 0 || (c == 0 && j < from);
    };
    // A binary search, which is right only because the other rows are in order. The result counts
    // the other rows that go before, and that is also the row's index once it is back among them.
    const int lo = *std::ranges::partition_point(std::views::iota(0, others), goesBefore);
    if (lo == from)
        return;
    QList<ContactTreeRow*> ranked;
    ranked.reserve(others + 1);
    for (int j = 0; j < others; ++j)
        ranked.append(dynamic_cast<ContactTreeRow*>(other(j)));
    auto* moving = dynamic_cast<ContactTreeRow*>(row);
    // A rank means something only between rows of class ContactTreeRow, as their comparison casts
    // the other row to it. If a cast gave null, the ordinary sort does the work.
    if (!moving || ranked.contains(nullptr)) {
        sortItems(column, Qt::AscendingOrder);
        return;
    }
    // The others keep their order and leave a gap at `lo`. With three others and `lo` 1 they get
    // the ranks 0, 2 and 3, and the moving row gets 1.
    for (int j = 0; j < others; ++j)
        ranked[j]->setRank(j < lo ? j : j + 1);
    moving->setRank(lo);
    // Ranked, the view's sort moves just this row, widget and all.
    group->sortChildren(column, Qt::AscendingOrder);
    // The ranks count for this one sort only. Left in place, they would override the texts in the
    // next comparison, and rows added later have none.
    for (ContactTreeRow* r : std::as_const(ranked))
        r->setRank(-1);
    moving->setRank(-1);
}

void ContactTreeWidget::updateEditorGeometries()
{
    // A layout still pending runs first (and places the widgets itself).
    executeDelayedItemsLayout();
    placeRowWidgets();
}

void ContactTreeWidget::placeRowWidgets()
{
    if (topLevelItemCount() == 0)
        return;
    // The first row is a group row and stands for all others, since row heights are uniform.
    // Without a height or a header widget there is nothing to measure by, and the pass ends.
    const QModelIndex first = model()->index(0, 0);
    const int height = indexRowSizeHint(first);
    QWidget* probe = indexWidget(first);
    if (height <= 0 || !probe)
        return;
    const bool perItem = verticalScrollMode() == QAbstractItemView::ScrollPerItem;
    const int scroll = verticalScrollBar()->value();
    const int left = columnViewportPosition(0);
    const int width = columnWidth(0);
    auto cellOf = [&](int row) {
        return QRect(left, perItem ? (row - scroll) * height : row * height - scroll, width, height);
    };
    // The view rows on screen; the person widgets of all others are hidden.
    const int visible = std::max(1, viewport()->height());
    // Example with rows 25 high in a view 100 high: scrolled by 60 pixels, the rows on screen are
    // 60 / 25 = 2 to (60 + 99) / 25 = 6. When scrolling goes by rows and stands at 2, they are 2
    // to 2 + 99 / 25 = 5.
    const int firstShown = perItem ? scroll : scroll / height;
    const int lastShown = perItem ? scroll + (visible - 1) / height : (scroll + visible - 1) / height;
    // The delegate's margins around a widget, the same for every row: asked
    // once, of the first group's widget.
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = cellOf(0);
    itemDelegateForIndex(first)->updateEditorGeometry(probe, option, first);
    const QMargins margins(probe->x() - option.rect.x(), probe->y() - option.rect.y(),
                           option.rect.right() - probe->geometry().right(),
                           option.rect.bottom() - probe->geometry().bottom());
    auto place = [&](QWidget* w, int row) {
        const QRect target = cellOf(row).marginsRemoved(margins);
        // Geometry and visibility are touched only when they differ, because this runs on every
        // scroll step and each needless change would cost events and repainting.
        if (w->geometry() != target)
            w->setGeometry(target);
        if (w->isHidden())
            w->show();
    };
    QList<QPointer<ContactListItem>> shown;
    auto placePerson = [&](QTreeWidgetItem* person, int row) {
        if (ContactListItem* w = rowWidget(person->data(ColumnUnitIdData, Qt::DisplayRole).toInt())) {
            // Parts that were deferred when the widget was made are built here, before it is
            // shown, so a long list pays only for the rows that were looked at.
            w->BuildParts();
            place(w, row);
            shown.append(w);
        }
    };
    int row = 0;
    for (int g = 0; g < topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = topLevelItem(g);
        // Header widgets are placed on every pass, on screen or not, and are never hidden. Only
        // person widgets are limited to the visible range.
        if (QWidget* header = itemWidget(group, 0))
            place(header, row);
        ++row;
        if (!group->isExpanded())
            continue;
        const int count = group->childCount();
        // `row` now numbers the group's first person. Example: persons start at row 1, there are
        // 200 of them, and rows 40 to 50 are on screen; only children 39 to 49 are touched,
        // however long the group is.
        if (m_hiddenRows.isEmpty()) {
            // Every row of the group is shown: its rows on screen follow
            // from their indexes.
            for (int r = std::max(firstShown, row); r <= std::min(lastShown, row + count - 1); ++r)
                placePerson(group->child(r - row), r);
            row += count;
            continue;
        }
        // Hidden rows take no place in the view, so child index and view row drift apart and the
        // rows have to be counted one by one.
        for (int i = 0; i < count; ++i) {
            QTreeWidgetItem* person = group->child(i);
            if (m_hiddenRows.contains(person))
                continue;
            if (row >= firstShown && row <= lastShown)
                placePerson(person, row);
            ++row;
        }
    }
    // Only widgets shown by the last pass can need hiding, so the others are not looked at. A null
    // pointer is a widget that was destroyed since then.
    for (const QPointer<ContactListItem>& w : std::as_const(m_shownRowWidgets)) {
        if (w && !shown.contains(w) && !w->isHidden())
            w->hide();
    }
    m_shownRowWidgets = shown;
}

void ContactTreeWidget::scrollContentsBy(int dx, int dy)
{
    // The base class moves the contents first; the pass after it brings in widgets for rows that
    // came on screen and hides those that left.
    QTreeWidget::scrollContentsBy(dx, dy);
    placeRowWidgets();
}

void ContactTreeWidget::setPersonRowHidden(QTreeWidgetItem* row, bool hidden)
{
    // m_hiddenRows must mirror the hidden flag of every person row, because placeRowWidgets()
    // counts view rows by it. Hide rows through this method only; a direct setHidden() would put
    // widgets on the wrong lines.
    if (hidden == m_hiddenRows.contains(row))
        return;
    if (hidden)
        m_hiddenRows.insert(row);
    else
        m_hiddenRows.remove(row);
    row->setHidden(hidden);
}

void ContactTreeWidget::refreshExpansion(bool collapseOthers)
{
    QTreeWidgetItem* current = currentItem();
    // The group to open is the one the current row belongs to, or the current row itself if it is
    // a group, or group 0 when nothing is current.
    QTreeWidgetItem* group = current ? (current->parent() ? current->parent() : current) : groupIndex.value(0);
    if (collapseOthers) {
        QTreeWidgetItem* first = groupIndex.value(0);
        for (int g = 0; g < topLevelItemCount(); ++g) {
            QTreeWidgetItem* row = topLevelItem(g);
            if (row != first && row != group) {
                row->setExpanded(false);
                setArrow(row, false);
            }
        }
    }
    if (group) {
        // Opened (closing it first would lay every row out twice for nothing).
        if (!group->isExpanded())
            group->setExpanded(true);
        setArrow(group, true);
    }
    applyOnlineFilter();
}

void ContactTreeWidget::applyOnlineFilter()
{
    // With every row shown and all to be shown, there is nothing to walk.
    for (int g = 0; (onlineOnly || !m_hiddenRows.isEmpty()) && g < topLevelItemCount(); ++g) {
        // The loop condition is tested again for each group, so with onlineOnly off the walk stops
        // as soon as no hidden row is left.
        QTreeWidgetItem* group = topLevelItem(g);
        ContactListTopLevelItem* h = groupHeader(group);
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem* row = group->child(i);
            LOGICGLOBALID id;
            id.nUnitID = row->data(ColumnUnitIdData, Qt::DisplayRole).toInt();
            if (!rowWidget(id.nUnitID))
                continue;
            // With onlineOnly on, members in state 1 are hidden; with it off, every row is shown
            // again, including those hidden by the text filter.
            setPersonRowHidden(row, onlineOnly && h && h->GetMemberState(id) == 1);
        }
    }
    // The signal without arguments goes out after a move, or whenever the online filter is on.
    // m_moved is cleared first, so that a receiver that leads back here does not report the same
    // move twice.
    const bool notify = m_moved || onlineOnly;
    m_moved = false;
    if (notify)
        emit signal_ChangeUserGroup();
}

bool ContactTreeWidget::MatchesFilter(const QString& loginId, const QString& nickname, const QString& pinyin,
                                      const QString& text)
{
    const QString upper = text.toUpper();
    const QString lower = text.toLower();
    // Each field is searched for the text as typed, all upper case and all lower case. The
    // nickname is also compared below with case ignored altogether: "aLi" finds the nickname
    // "Alice" only there.
    for (const QString* field : {&loginId, &nickname, &pinyin}) {
        if (field->contains(text) || field->contains(upper) || field->contains(lower))
            return true;
    }
    return nickname.toUpper().contains(upper) || nickname.toLower().contains(lower);
}

void ContactTreeWidget::applyTextFilter(const QString& text)
{
    // An empty text ends the search: the online filter takes over and shows the rows the search
    // had hidden. While there is text, matches are shown in any presence state.
    if (text.isEmpty()) {
        applyOnlineFilter();
        return;
    }
    for (int g = 0; g < topLevelItemCount(); ++g) {
        QTreeWidgetItem* group = topLevelItem(g);
        bool shown = false;
        for (int i = 0; i < group->childCount(); ++i) {
            QTreeWidgetItem* row = group->child(i);
            // mid(1) drops the presence prefix. Otherwise typing "1" or "2" would match people by
            // their state and not by their name.
            const bool match = MatchesFilter(row->text(ColumnLoginId).mid(1), row->text(ColumnNickname).mid(1),
                                             row->text(ColumnPinyin), text);
            setPersonRowHidden(row, !match);
            shown = shown || match;
        }
        if (shown && !group->isExpanded()) {
            group->setExpanded(true);
            setArrow(group, true);
        }
    }
}

void ContactTreeWidget::slot_StateShow()
{
    onlineOnly = !onlineOnly;
    m_onlineToggleAct->setText(onlineOnly ? m_showAllText : m_showOnlineText);
    applyOnlineFilter();
}

void ContactTreeWidget::slot_ExpandAll()
{
    // expandAll() and collapseAll() do not reach the header widgets, so the arrows are set group
    // by group afterwards.
    expandAll();
    for (int g = 0; g < topLevelItemCount(); ++g)
        setArrow(topLevelItem(g), true);
}

void ContactTreeWidget::slot_CollapseAll()
{
    collapseAll();
    for (int g = 0; g < topLevelItemCount(); ++g)
        setArrow(topLevelItem(g), false);
}

void ContactTreeWidget::slot_SortActionTriggered(QAction* action)
{
    // The group has already moved the check mark when this runs, so later calls of sortColumn()
    // agree with the order chosen here.
    sortContacts(action == m_sortByUsernameAct ? ColumnLoginId : ColumnNickname);
}

// ---------------------------------------------------------------- moves

bool ContactTreeWidget::moveContactToItem(int unitId, QTreeWidgetItem* target)
{
    // Returning false means that nothing was changed or sent. That covers a move to the contact's
    // present group, and dropEvent() relies on it.
    QTreeWidgetItem* row = personIndex.value(unitId);
    ContactListItem* oldWidget = rowWidget(unitId);
    if (!row || !target || !oldWidget || row->parent() == target)
        return false;
    ContactListTopLevelItem* oldHeader = groupHeader(row->parent());
    ContactListTopLevelItem* newHeader = groupHeader(target);
    if (!oldHeader || !newHeader)
        return false;
    StructFriendInfo r;
    oldWidget->GetFriendInfo(&r);
    const int from = groupIndexOf(row->parent());
    const int to = groupIndexOf(target);
    // Sent before the tree changes, with the old and new group numbers, while the row can still be
    // asked for its parent.
    emit signal_ChangeUserGroup(from, to, r.globalID);

    // The state lives in the group header, so it is read from the old one before RemoveMember()
    // and handed to the new one. Otherwise the online filter would judge the contact by a wrong
    // state.
    const int state = oldHeader->GetMemberState(r.globalID);
    newHeader->AddMember(r.globalID);
    newHeader->SetMemberState(r.globalID, state);
    oldHeader->RemoveMember(r.globalID);

    // The clone keeps texts and flags but no widget, because a widget is tied to its row's index.
    // A new one is made from the saved record, deferred and hidden as in attachRowWidget().
    QTreeWidgetItem* clone = row->clone();
    target->addChild(clone);
    ContactListItem* w = createContactItemWidget(r);
    w->SetState(state);
    w->DeferParts();
    setItemWidget(clone, 0, w);
    w->hide();
    if (m_rowToSelect == row)
        m_rowToSelect = nullptr;
    m_hiddenRows.remove(row);
    // The old widget is released with its row and deleted later.
    delete row;
    // Both maps are pointed at the new row and widget under the same unit id; the entries for the
    // deleted row are overwritten.
    personIndex.insert(unitId, clone);
    rowWidgets.insert(unitId, w);
    m_orderedBy = -1;

    // Selecting and sorting wait for the posted event, because this may run inside a drop while
    // the old row's drag is still being finished. If several moves come first, the last row is the
    // one selected.
    m_rowToSelect = clone;
    m_moved = true;
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EventFinishMove)));
    return true;
}

void ContactTreeWidget::moveContactToGroup(int unitId, int groupIndexValue)
{
    if (QTreeWidgetItem* target = groupIndex.value(groupIndexValue))
        moveContactToItem(unitId, target);
}

void ContactTreeWidget::slot_MoveTo(CustomAction* action)
{
    if (!action)
        return;
    QTreeWidgetItem* target = groupIndex.value(action->data().toInt());
    StructFriendInfo r;
    if (target && currentRecord(&r))
        moveContactToItem(r.globalID.nUnitID, target);
}

void ContactTreeWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QLatin1String(ContactListItem::MimeType)))
        event->accept();
    else
        event->ignore();
}

void ContactTreeWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->mimeData()->hasFormat(QLatin1String(ContactListItem::MimeType))) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ContactTreeWidget::dropEvent(QDropEvent* event)
{
    QTreeWidgetItem* row = itemAt(event->position().toPoint());
    int unitId = 0;
    if (!row || !ContactListItem::ReadDragData(event->mimeData(), &unitId)) {
        event->ignore();
        return;
    }
    // A drop on a person counts as a drop on that person's group; the position among the rows does
    // not matter, as they are sorted anyway.
    if (row->parent())
        row = row->parent();
    // Group 1 is closed both ways: nothing is dropped into it, and a service centre cannot be
    // moved out of it.
    if (row == groupIndex.value(1) || serviceCenterIds.contains(unitId))
        return;
    // Only a contact that really changed group is a move: the source row
    // closes itself after a move, which must not happen to a row that stays.
    if (moveContactToItem(unitId, row)) {
        event->setDropAction(Qt::MoveAction);
        event->accept();
    } else {
        event->ignore();
    }
}

void ContactTreeWidget::customEvent(QEvent* event)
{
    switch (int(event->type())) {
    case EventFinishMove: {
        // The pointer is taken and cleared first, so a second event from another move finds null
        // and only sorts.
        QTreeWidgetItem* row = m_rowToSelect;
        m_rowToSelect = nullptr;
        // The row may have been deleted since the event was posted, so its pointer is only
        // compared with the live rows and is not used until it is found among them.
        const QList<QTreeWidgetItem*> rows = personIndex.values();
        if (row && rows.contains(row))
            setCurrentItem(row);
        // The move left m_orderedBy at -1, so this sorts everything. It also runs the online
        // filter, which sends the signal that m_moved has been waiting for.
        sortContacts(sortColumn());
        break;
    }
    case EventDeleteNewGroupDlg:
        // The dialog may have been opened again between the close signal and this event; a visible
        // one is therefore kept.
        if (m_newGroupDlg && !m_newGroupDlg->isVisible())
            delete m_newGroupDlg;
        break;
    case EventDeleteRenameDlg:
        if (m_renameDlg && !m_renameDlg->isVisible())
            delete m_renameDlg;
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------- mouse and menus

void ContactTreeWidget::mouseMoveEvent(QMouseEvent* event)
{
    // Drags start in the row widgets, never in the view itself.
    setCursor(Qt::ArrowCursor);
    event->ignore();
}

void ContactTreeWidget::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    QTreeWidgetItem* row = itemAt(event->position().toPoint());
    if (!row || row->parent())
        return;
    // Read before the change, so that the arrow and the row get the same new value.
    const bool expand = !row->isExpanded();
    setArrow(row, expand);
    row->setExpanded(expand);
}

QMenu* ContactTreeWidget::prepareContextMenu(QTreeWidgetItem* row)
{
    if (!row) {
        // A click on empty space gives the group menu without rename and delete, since there is no
        // group they could apply to.
        m_renameGroupAct->setVisible(false);
        m_delGroupAct->setVisible(false);
        return m_groupMenu;
    }
    // The menu slots all work on the current row, so the row under the mouse has to become current
    // before the menu opens.
    setCurrentItem(row);
    if (!row->parent()) {
        const int index = groupIndexOf(row);
        const bool fixed = index == 0 || index == 1;
        m_renameGroupAct->setVisible(!fixed);
        // Delete is offered only for an empty custom group; slot_DelGroup() checks the same again
        // when it runs.
        m_delGroupAct->setVisible(!fixed && row->childCount() == 0);
        return m_groupMenu;
    }
    const bool inServiceGroup = row->parent() == groupIndex.value(1);
    if (inServiceGroup && row->data(ColumnUnitIdData, Qt::DisplayRole).toInt() == reservedunitids::VOICE_TEST_UNIT_ID)
        return m_serviceMenu;
    // Two top-level rows are the fixed groups, and with only those a friend has nowhere to go.
    // From the third row on there is a custom group to choose.
    m_moveToMenu->setEnabled(!inServiceGroup && topLevelItemCount() > 2);
    m_delContactAct->setVisible(!inServiceGroup);
    return m_contactMenu;
}

QPoint ContactTreeWidget::MenuPosition(const QPoint& global, const QSize& size, const QRect& screen)
{
    QPoint pos = global;
    if (!screen.isValid())
        return pos;
    // The menu flips to the other side of the mouse when it would cross the edge. On a 1920 by
    // 1080 screen at 0,0, a menu of 200 by 300 opened at 1800,900 goes to 1600,600.
    if (global.x() + size.width() > screen.x() + screen.width())
        pos.setX(global.x() - size.width());
    if (global.y() + size.height() > screen.y() + screen.height())
        pos.setY(global.y() - size.height());
    return pos;
}

void ContactTreeWidget::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu* menu = prepareContextMenu(itemAt(event->pos()));
    const QPoint global = event->globalPos();
    // Null when the point lies on no screen. The primary screen is used then, and if there is
    // none, the empty rectangle makes MenuPosition() return the point unchanged.
    QScreen* screen = QGuiApplication::screenAt(global);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    menu->popup(MenuPosition(global, menu->sizeHint(), screen ? screen->geometry() : QRect()));
}

// ---------------------------------------------------------------- chat, call, profile

void ContactTreeWidget::slot_TreeItemDoubleClicked(QTreeWidgetItem* row, int)
{
    if (!isPersonRow(row))
        return;
    auto* w = dynamic_cast<ContactListItem*>(itemWidget(row, 0));
    if (!w)
        return;
    StructFriendInfo r;
    w->GetFriendInfo(&r);
    // A record without a usable unit id is replaced by one put together from the row's own texts,
    // with the presence prefix cut off.
    if (r.globalID.nUnitID < 1) {
        StructFriendInfo plain;
        platform::ToWide(row->text(ColumnLoginId).mid(1), plain.szLoginID);
        platform::ToWide(row->text(ColumnNickname).mid(1), plain.szNickName);
        plain.globalID.nUnitID = row->text(ColumnUnitId).toInt();
        r = plain;
    }
    const QString account = Pentagon::GetCurrentUser()->GetAccount();
    const int action = Pentagon::GetGlobalSettings()
                           ->GetValue(QStringLiteral("%1/%2").arg(account, QStringLiteral("DBClickAction")))
                           .toInt();
    // The setting is stored per account. Any value but 0 starts a call; 0 opens a chat, except for
    // the voice test contact, which is called instead.
    if (action != 0) {
        CFriendInfoArray list;
        list.Add(r);
        list.Add(ownRecord());
        emit signal_StartCall(list);
    } else if (r.globalID.nUnitID == reservedunitids::VOICE_TEST_UNIT_ID) {
        slot_StartCall();
    } else {
        emit signal_StartChat(r);
    }
}

void ContactTreeWidget::slot_StartChat()
{
    StructFriendInfo r;
    if (currentRecord(&r))
        emit signal_StartChat(r);
}

void ContactTreeWidget::slot_ChatCertainContact(StructFriendInfo info)
{
    // The request may come from a button in a row that is not current. Making it current keeps the
    // menu slots and the selection on the same contact.
    if (QTreeWidgetItem* row = personIndex.value(info.globalID.nUnitID))
        setCurrentItem(row);
    emit signal_StartChat(info);
}

void ContactTreeWidget::slot_StartCall()
{
    StructFriendInfo r;
    if (!currentRecord(&r))
        return;
    slot_CallCertainContact(r);
}

void ContactTreeWidget::slot_CallCertainContact(StructFriendInfo info)
{
    if (QTreeWidgetItem* row = personIndex.value(info.globalID.nUnitID))
        setCurrentItem(row);
    // The voice test contact has its own signal and no participant list; every other call lists
    // the peer first and the user's own record after it.
    if (info.globalID.nUnitID == reservedunitids::VOICE_TEST_UNIT_ID) {
        emit signal_ServiceCenterStart(info);
        return;
    }
    CFriendInfoArray list;
    list.Add(info);
    list.Add(ownRecord());
    emit signal_StartCall(list);
}

void ContactTreeWidget::slot_ViewChatRecord()
{
    StructFriendInfo r;
    if (!currentRecord(&r))
        return;
    StructFriendInfo own = ownRecord();
    emit signal_ViewChatRecord(r, own);
}

void ContactTreeWidget::slot_ViewProfile()
{
    StructFriendInfo r;
    if (currentRecord(&r))
        emit signal_ViewProfile(0, r.globalID);
}

void ContactTreeWidget::slot_ViewBindPhones()
{
    StructFriendInfo r;
    if (currentRecord(&r))
        emit signal_ViewBindPhones(r);
}

void ContactTreeWidget::slot_ViewPendingBindPhones() { emit signal_ViewBindPhones(m_bindPhonesTarget); }

void ContactTreeWidget::startPhoneCheck(const StructFriendInfo& info, int tag)
{
    if (QTreeWidgetItem* row = personIndex.value(info.globalID.nUnitID))
        setCurrentItem(row);
    // One check can be open at a time: a second request overwrites the first, and the answer to
    // the first is then dropped unless it is about the same contact. The tag, 100 or 101, comes
    // back with the answer and picks the number.
    pendingCallTarget = info;
    m_callCheckPending = true;
    emit signal_CheckIsCertainUserContact(tag, info.globalID);
}

void ContactTreeWidget::slot_StartCallFixedphone()
{
    StructFriendInfo r;
    if (currentRecord(&r))
        startPhoneCheck(r, 100);
}

void ContactTreeWidget::slot_StartCallCellphone()
{
    StructFriendInfo r;
    if (currentRecord(&r))
        startPhoneCheck(r, 101);
}

void ContactTreeWidget::slot_CallCertainContactFixedphone(StructFriendInfo info) { startPhoneCheck(info, 100); }
void ContactTreeWidget::slot_CallCertainContactCellphone(StructFriendInfo info) { startPhoneCheck(info, 101); }

void ContactTreeWidget::slot_OnCheckIsCertainUserContact(int tag, int error, LOGICGLOBALID peer, int visibility,
                                                         int privacy, int relation)
{
    if (error != 0 || (tag != 100 && tag != 101))
        return;
    // Only the answer about the contact asked for: an earlier, slower answer
    // must not apply another peer's privacy to this number.
    if (!m_callCheckPending || peer.nUnitID != pendingCallTarget.globalID.nUnitID)
        return;
    m_callCheckPending = false;
    const StructFriendInfo& target = pendingCallTarget;
    // Visibility 2 refuses everyone, and visibility 1 refuses when relation is 0. So does a
    // privacy value of 100 or more: 110 / 100 is 1 and refuses with relation 0, while 11 / 100 is
    // 0 and does not.
    if (visibility == 2 || (visibility == 1 && relation == 0) || (privacy / 100 != 0 && relation == 0)) {
        showMessage(0, QStringLiteral("%1").arg(m_privacyRefusalText));
        return;
    }
    // The number comes from the record saved when the check began, not from the current row, which
    // may be another contact by now.
    const QString number = tag == 100 ? platform::FromWide(target.szPhone, LONG_FIELD_LEN)
                                      : platform::FromWide(target.szCellphone, LONG_FIELD_LEN);
    QString name = platform::FromWide(target.szNickName, NICKNAME_LEN);
    // A phone participant needs a name to show, so the login id steps in for an empty nickname.
    if (name.isEmpty())
        name = platform::FromWide(target.szLoginID, LOGIN_ID_LEN);
    if (!number.isEmpty()) {
        CFriendInfoArray list;
        list.Add(PhoneParticipant(number, name));
        list.Add(ownRecord());
        emit signal_StartCall(list);
        return;
    }
    // Copied to a member of its own, because pendingCallTarget is overwritten by the next check,
    // which may start while this question is still open.
    m_bindPhonesTarget = target;
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    // Old handlers go before the new one is connected. Otherwise each repeated question would add
    // a connection, and one press of OK would open the phone book several times.
    disconnect(box, &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
    box->SetType(1);
    box->SetText(QStringLiteral("%1").arg(m_noPhoneText));
    connect(box, &MessageWindow::OKBtnClickedSignal, this, &ContactTreeWidget::slot_ViewPendingBindPhones);
    box->ShowMessage();
}

// ---------------------------------------------------------------- delete

void ContactTreeWidget::slot_DelContact()
{
    StructFriendInfo r;
    if (!currentRecord(&r))
        return;
    // The target is fixed now. The box does not stop the tree from changing, and the current row
    // may be a different one by the time OK is pressed.
    m_deleteTarget = r;
    // Nickname and login id come from peers: escaped, and filled in one pass
    // so a "%3" typed in a nickname stays text.
    const QString text = QStringLiteral("%1 <font color=blue>%2(%3) %4")
                             .arg(m_deleteWord.toHtmlEscaped(),
                                  platform::FromWide(r.szNickName, NICKNAME_LEN).toHtmlEscaped(),
                                  platform::FromWide(r.szLoginID, LOGIN_ID_LEN).toHtmlEscaped(),
                                  m_deleteTail.toHtmlEscaped());
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    disconnect(box, &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
    box->SetType(1);
    box->SetText(text);
    connect(box, &MessageWindow::OKBtnClickedSignal, this, &ContactTreeWidget::slot_ConfirmDelete);
    box->ShowMessage();
}

void ContactTreeWidget::slot_ConfirmDelete()
{
    // The contact may have left the list while the question was open; in that case OK does
    // nothing.
    if (!personIndex.contains(m_deleteTarget.globalID.nUnitID))
        return;
    // The row stays for now. Tag 0 marks a deletion by the user, and onRemoveCertainFriend() takes
    // the row out when the answer reports no error.
    emit signal_RemoveCertainFriend(0, m_deleteTarget.globalID);
}
