/*
 * Shows a root, its groups and their contacts, built by reload() from the current user's lists and
 * the stranger table. Two hashes map items to group keys and to unit ids, and they also tell what
 * kind of node an item is. The hidden columns carry the plain values behind the visible label,
 * which the selection signal and the delete question read back. Deleting takes two steps:
 * requestClearHistory() notes the contact and asks, and slot_ConfirmClear() acts on the OK of the
 * shared message box.
 */
#include "client/chat/chatcontacttreewidget.h"

#include "client/chat/chathistoryview.h"
#include "client/chat/historylook.h"
#include "client/shell/pentagon.h"
#include "platform/wintext.h"
#include "client/shell/widgets/messagewindow.h"

#include <QEvent>
#include <QHeaderView>
#include <QSqlQuery>

namespace {

const char kOpenedGroup[] = ":/MainFrame/Resources/opened_group.png";
const char kClosedGroup[] = ":/MainFrame/Resources/closed_group.png";
// These three keys get rows in reload() whatever the user's group list holds; their names come
// from retranslateUi().
const int kMyFriendsKey = 0;
const int kServiceCenterKey = 1;
const int kStrangersKey = -1;

QString Label(const QString& name, int count)
{
    return QStringLiteral("%1(%2)").arg(name).arg(count);
}

} // namespace

ChatContactTreeWidget::ChatContactTreeWidget(QWidget* parent)
    : QTreeWidget(parent)
{
    // The tree created last is the one the static methods reach.
    s_instance = this;
    connect(this, &QTreeWidget::currentItemChanged, this, &ChatContactTreeWidget::slot_currentItemChanged);
    connect(this, &QTreeWidget::itemExpanded, this, &ChatContactTreeWidget::slot_itemExpanded);
    connect(this, &QTreeWidget::itemCollapsed, this, &ChatContactTreeWidget::slot_itemCollapsed);
    HistoryLook::ApplyListPalette(this, false);
    setIndentation(20);
    setColumnCount(3);
    header()->hide();
    setTextElideMode(Qt::ElideRight);
    // Column 1 holds a contact's login id or a group's name without the count, column 2 the
    // nickname. They are data for the code, not for display.
    setColumnHidden(1, true);
    setColumnHidden(2, true);
    reload();
}

ChatContactTreeWidget::~ChatContactTreeWidget()
{
    // The pointer is a QPointer; this only keeps another tree's entry intact.
    if (s_instance == this)
        s_instance = nullptr;
}

void ChatContactTreeWidget::reloadInstance()
{
    if (s_instance)
        s_instance->reload();
}

ChatContactTreeWidget* ChatContactTreeWidget::instance()
{
    return s_instance.data();
}

// Only forgets the pointer: the tree lives on, but reloadInstance() no longer reaches it.
void ChatContactTreeWidget::clearInstance()
{
    s_instance = nullptr;
}

// Searches the hash by value, as it is keyed by item; null when no group has the key.
QTreeWidgetItem* ChatContactTreeWidget::groupItem(int key) const
{
    for (auto it = m_groups.cbegin(); it != m_groups.cend(); ++it) {
        if (it.value() == key)
            return it.key();
    }
    return nullptr;
}

// Looks only in m_contacts, since a group key and a unit id are both plain numbers and may be
// equal.
QTreeWidgetItem* ChatContactTreeWidget::contactItem(int unitId) const
{
    // The first in tree order, so a friend wins over a stranger of the same id.
    QTreeWidgetItemIterator it(const_cast<ChatContactTreeWidget*>(this));
    for (; *it; ++it) {
        auto found = m_contacts.constFind(*it);
        if (found != m_contacts.cend() && found.value() == unitId)
            return *it;
    }
    return nullptr;
}

// The new row goes to the end of the root's children, so the order of calls in reload() is the
// order on screen.
QTreeWidgetItem* ChatContactTreeWidget::addGroup(const QString& name, int key)
{
    auto* item = new QTreeWidgetItem(m_root);
    item->setIcon(0, QIcon(QLatin1String(kOpenedGroup)));
    item->setText(0, name);
    item->setText(1, name);
    m_groups.insert(item, key);
    return item;
}

void ChatContactTreeWidget::addContact(QTreeWidgetItem* group, const QString& loginId, const QString& nickname,
                                       int pictureIndex, int unitId)
{
    // A contact without a nickname shows the login id twice: "bob" becomes "bob(bob)", and with
    // the nickname "Bob" it is "Bob(bob)".
    const QString shown = nickname.isEmpty() ? loginId : nickname;
    auto* item = new QTreeWidgetItem(group);
    item->setText(0, QStringLiteral("%1(%2)").arg(shown, loginId));
    item->setText(1, loginId);
    item->setText(2, shown);
    item->setIcon(0, QIcon(QStringLiteral(":/MainFrame/Resources/avatar/32x32/default_small_%1.png").arg(pictureIndex)));
    m_contacts.insert(item, unitId);
}

void ChatContactTreeWidget::reload()
{
    // The selection is kept as a kind and a number, because clear() deletes the items and a kept
    // pointer would dangle. With nothing selected the root is chosen.
    enum { KeepRoot, KeepGroup, KeepContact } keep = KeepRoot;
    int keptValue = 0;
    if (QTreeWidgetItem* current = currentItem()) {
        if (m_contacts.contains(current)) {
            keep = KeepContact;
            keptValue = m_contacts.value(current);
        } else if (m_groups.contains(current)) {
            keep = KeepGroup;
            keptValue = m_groups.value(current);
        }
    }

    // Rebuilding moves the current item around; the restored one is reported
    // once at the end instead.
    blockSignals(true);
    // The hashes are keyed by item pointers, so they must be emptied along with the items.
    clear();
    m_groups.clear();
    m_contacts.clear();
    m_root = new QTreeWidgetItem(this);
    m_root->setIcon(0, QIcon(QLatin1String(kOpenedGroup)));

    addGroup(QString(), kMyFriendsKey)->setText(1, QString());
    CurrentUserInfo* user = Pentagon::GetCurrentUser();
    for (const StructGroupInfo& group : user->GetGroupList()) {
        // The fixed groups have their own rows; a record of one of their keys
        // would list the same friends twice.
        if (group.nGroupIndex == kMyFriendsKey || group.nGroupIndex == kServiceCenterKey ||
            group.nGroupIndex == kStrangersKey)
            continue;
        addGroup(platform::FromWide(group.szGroupName, GROUP_NAME_LEN), group.nGroupIndex);
    }
    addGroup(QString(), kServiceCenterKey)->setText(1, QString());

    const CFriendInfoArray friends = user->GetFriendList();
    // Runs before the strangers row exists, so that row takes its contacts from the database
    // alone. A friend whose group index matches no row gets no item.
    for (int i = 0; i < m_root->childCount(); ++i) {
        QTreeWidgetItem* group = m_root->child(i);
        const int key = m_groups.value(group);
        for (const StructFriendInfo& info : friends) {
            if (info.nGroupIndex != key)
                continue;
            addContact(group, platform::FromWide(info.szLoginID, LOGIN_ID_LEN),
                       platform::FromWide(info.szNickName, NICKNAME_LEN), info.nPictureIndex, info.globalID.nUnitID);
        }
        // The fixed groups have an empty column 1 and read like "(3)" for the moment;
        // retranslateUi() below gives them their names.
        group->setText(0, Label(group->text(1), group->childCount()));
    }

    QTreeWidgetItem* strangers = addGroup(QString(), kStrangersKey);
    strangers->setText(1, QString());
    QSqlQuery query;
    // The column order here is what the value() indexes below rely on. If the query fails, the
    // strangers group stays empty.
    if (query.exec(QStringLiteral("select stranger_pictureindex, stranger_loginid, stranger_nickname, "
                                  "stranger_globalid_unitid from stranger"))) {
        while (query.next())
            addContact(strangers, query.value(1).toString(), query.value(2).toString(), query.value(0).toInt(),
                       query.value(3).toInt());
    }

    // Fits the opened icon that the groups got when they were made: with signals blocked,
    // slot_itemExpanded() would not set it.
    expandAll();
    retranslateUi();
    // Must come before setCurrentItem(), or the restored selection would not be reported.
    blockSignals(false);

    QTreeWidgetItem* restore = nullptr;
    switch (keep) {
    case KeepRoot:
        restore = m_root;
        break;
    case KeepGroup:
        restore = groupItem(keptValue);
        break;
    case KeepContact:
        restore = contactItem(keptValue);
        break;
    }
    // Null when the kept group or contact is gone; then nothing is selected here.
    if (restore)
        setCurrentItem(restore);
}

void ChatContactTreeWidget::selectRoot()
{
    if (m_root)
        setCurrentItem(m_root);
}

void ChatContactTreeWidget::selectContact(int unitId)
{
    if (QTreeWidgetItem* item = contactItem(unitId))
        setCurrentItem(item);
}

void ChatContactTreeWidget::retranslateUi()
{
    m_serviceCenterText = tr("Service Center");
    m_myFriendsText = tr("My Friends");
    m_strangersText = tr("Strangers");
    m_allGroupsText = tr("All Groups");
    m_questionText = tr("Do you really want to delete chat history with");
    //: Ends the delete question after the contact's name; empty in English.
    m_questionEndText = tr("");
    if (m_root)
        m_root->setText(0, m_allGroupsText);
    // Only the fixed groups are renamed; the user's own groups keep the names from the group list.
    labelGroup(kMyFriendsKey, m_myFriendsText);
    labelGroup(kServiceCenterKey, m_serviceCenterText);
    labelGroup(kStrangersKey, m_strangersText);
}

// Counts the children anew, so the label is right only once the contacts have been added.
void ChatContactTreeWidget::labelGroup(int key, const QString& name)
{
    if (QTreeWidgetItem* item = groupItem(key))
        item->setText(0, Label(name, item->childCount()));
}

void ChatContactTreeWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QTreeWidget::changeEvent(event);
}

// The root is in neither hash, so it is compared first. The service centre group is reported as a
// GroupNode with key 1, while the strangers have a kind of their own.
void ChatContactTreeWidget::slot_currentItemChanged(QTreeWidgetItem* current, QTreeWidgetItem*)
{
    if (!current)
        return;
    if (current == m_root) {
        emit signal_PressedCertainNode(RootNode, QVariant(), QVariant());
    } else if (m_groups.contains(current)) {
        const int key = m_groups.value(current);
        if (key == kStrangersKey)
            emit signal_PressedCertainNode(StrangersNode, QVariant(kStrangersKey), QVariant());
        else
            emit signal_PressedCertainNode(GroupNode, QVariant(key), QVariant());
    } else if (m_contacts.contains(current)) {
        emit signal_PressedCertainNode(ContactNode, QVariant(current->text(1)), QVariant(current->text(2)));
    }
}

void ChatContactTreeWidget::slot_itemExpanded(QTreeWidgetItem* item)
{
    if (item)
        item->setIcon(0, QIcon(QLatin1String(kOpenedGroup)));
}

void ChatContactTreeWidget::slot_itemCollapsed(QTreeWidgetItem* item)
{
    if (item)
        item->setIcon(0, QIcon(QLatin1String(kClosedGroup)));
}

void ChatContactTreeWidget::requestClearHistory()
{
    QTreeWidgetItem* current = currentItem();
    // Only a contact has records of its own: a group's name is no login id.
    if (!current || !m_contacts.contains(current))
        return;
    const QString loginId = current->text(1);
    const int count = ChatHistoryView::RecordCount(loginId);
    if (count <= 0)
        return;

    // Noted now, because the selection may move while the question is open.
    m_pendingLoginId = loginId;
    m_pendingNickname = current->text(2);
    MessageWindow* box = MessageWindow::Instance();
    // The box is shared: dropping all receivers of its OK keeps an earlier question from being
    // answered by this one, and a repeated request from connecting twice.
    disconnect(box, &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
    connect(box, &MessageWindow::OKBtnClickedSignal, this, &ChatContactTreeWidget::slot_ConfirmClear);
    box->SetType(1);
    // The box text holds markup, so the contact's label is escaped; a "<" in a nickname then shows
    // as itself.
    box->SetText(QStringLiteral("%1 <font color=blue>%2</font> %3?")
                     .arg(m_questionText, current->text(0).toHtmlEscaped(), m_questionEndText));
    box->ShowMessage();
}

void ChatContactTreeWidget::cancelClearRequest()
{
    m_pendingLoginId.clear();
    m_pendingNickname.clear();
    disconnect(MessageWindow::Instance(), &MessageWindow::OKBtnClickedSignal, this,
               &ChatContactTreeWidget::slot_ConfirmClear);
}

void ChatContactTreeWidget::slot_ConfirmClear()
{
    // Copied first, because cancelClearRequest() empties both members.
    const QString loginId = m_pendingLoginId;
    const QString nickname = m_pendingNickname;
    // One answer per question: a later use of the box must not delete again.
    cancelClearRequest();
    if (loginId.isEmpty())
        return;
    QSqlQuery query;
    query.prepare(QStringLiteral("delete from base_chat_history where chat_participant_loginid=?"));
    // Bound as a value, so quotes in a login id cannot change the statement.
    query.addBindValue(loginId);
    query.exec();
    emit signal_ClearChatHistory(loginId, nickname);
}
