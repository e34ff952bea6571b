/*
 * Keeps three things in step: the tree rows, the XML elements they came from and a map from unit
 * id to row. Adding and removing go through attachContact and takeRow, which update both look-ups,
 * and appends and single removals then rewrite the file. The menu slots act on the current row,
 * while the slots fed by row widgets get a contact and make its row current first. A call to a
 * phone number takes two steps: the contact is parked in m_pending while the privacy question is
 * out, and the answer slot finishes or refuses the call.
 */
#include "client/contacts/recentcontactlist.h"

#include "client/shell/phoneparticipant.h"
#include "client/shell/widgets/commonmenu.h"
#include "client/contacts/contactlistitem.h"
#include "client/contacts/historytreewidget.h"
#include "client/shell/pentagon.h"
#include "client/contacts/recordlisthelper.h"
#include "platform/wintext.h"

#include <QContextMenuEvent>

namespace {

const QString kContact = QStringLiteral("Contact");

} // namespace

RecentContactList::RecentContactList(QWidget* parent)
    : QTreeWidget(parent)
    , m_file(QStringLiteral("RecentContact"))
{
    setObjectName(QStringLiteral("recentContactList"));
    // Turns mouse tracking on among other things, so mouseMoveEvent also runs with no button held.
    RecordListHelper::SetUpList(this);
    setColumnCount(1);
    setHeaderHidden(true);

    // The actions are created without text; retranslateUi fills them in, both here and after a
    // language change.
    m_rowMenu = new CommonMenu(this);
    m_chatAction = m_rowMenu->addAction(QString(), this, &RecentContactList::slot_StartChat);
    m_callMenu = new CommonMenu(m_rowMenu);
    m_callContactAction = m_callMenu->addAction(QString(), this, &RecentContactList::slot_StartCall);
    m_callFixedAction = m_callMenu->addAction(QString(), this, &RecentContactList::slot_StartCallFixedphone);
    m_callCellAction = m_callMenu->addAction(QString(), this, &RecentContactList::slot_StartCallCellphone);
    m_callMenu->addSeparator();
    m_phoneBookAction = m_callMenu->addAction(QString(), this, &RecentContactList::slot_ViewBindPhones);
    m_rowMenu->addMenu(m_callMenu);
    m_chatRecordAction = m_rowMenu->addAction(QString(), this, &RecentContactList::slot_ViewChatRecord);
    m_rowMenu->addSeparator();
    m_removeAction = m_rowMenu->addAction(QString(), this, &RecentContactList::slot_RemoveCertainRecord);
    m_clearAction = m_rowMenu->addAction(QString(), this, &RecentContactList::slot_ClearAll);
    m_rowMenu->addSeparator();
    m_profileAction = m_rowMenu->addAction(QString(), this, &RecentContactList::slot_ViewProfile);
    m_emptyMenu = new CommonMenu(this);
    // The same action sits in both menus, so its text and slot are set up once.
    m_emptyMenu->addAction(m_clearAction);

    connect(this, &QTreeWidget::itemDoubleClicked, this, &RecentContactList::slot_TreeItemDoubleClicked);
    // Has to follow the menu set-up, because it writes through the action and menu pointers.
    retranslateUi();
}

void RecentContactList::retranslateUi()
{
    m_chatAction->setText(tr("Start Chat"));
    m_callMenu->setTitle(tr("Start Call"));
    m_callContactAction->setText(tr("Call This Contact"));
    m_callFixedAction->setText(tr("Call This Contact's Fixed Phone"));
    m_callCellAction->setText(tr("Call This Contact's Cellphone"));
    m_phoneBookAction->setText(tr("Open Phone book"));
    m_chatRecordAction->setText(tr("View Chat Record"));
    m_removeAction->setText(tr("Remove This Record"));
    m_clearAction->setText(tr("Clear Recent Contact List"));
    m_profileAction->setText(tr("View This Contact's Profile"));
    m_privacyRefusal = tr("Sorry, you cannot call the contact way because of the privacy.");
    m_noPhoneQuestion = tr("Sorry, the contact didn't set his phone information, do you want to view phone book?");
    // Row widgets hold texts of their own, so they are told one by one. On the call from the
    // constructor there are no rows yet.
    for (int i = 0; i < topLevelItemCount(); ++i) {
        if (ContactListItem* w = rowWidget(topLevelItem(i)))
            w->retranslateUi();
    }
}

void RecentContactList::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QTreeWidget::changeEvent(event);
}

// ---------------------------------------------------------------- file form

StructFriendInfo RecentContactList::contactFromElement(const QDomElement& e)
{
    StructFriendInfo info;
    // Cut to the fields: a file may hold longer texts than a record can.
    platform::ToWide(e.attribute(QStringLiteral("LoginID")), info.szLoginID);
    platform::ToWide(e.attribute(QStringLiteral("Nickname")), info.szNickName);
    platform::ToWide(e.attribute(QStringLiteral("Intro")), info.szIntro);
    // A missing or non-numeric attribute reads as 0, so a damaged element still gives a record,
    // though possibly one with unit id 0.
    info.nPictureIndex = RecordListHelper::IntAttribute(e, QStringLiteral("PicIndex"));
    info.globalID.nClusterId = RecordListHelper::IntAttribute(e, QStringLiteral("ClusterType"));
    info.globalID.nUnitType = RecordListHelper::IntAttribute(e, QStringLiteral("UnitType"));
    info.globalID.nUnitID = RecordListHelper::IntAttribute(e, QStringLiteral("UnitID"));
    return info;
}

QDomElement RecentContactList::elementFromContact(QDomDocument& doc, const StructFriendInfo& c)
{
    // Phone numbers are not among the stored fields. A contact read back from the file therefore
    // brings none, which is why the answer slot also looks in the current user's friend data.
    QDomElement e = doc.createElement(kContact);
    e.setAttribute(QStringLiteral("LoginID"),
                   AccountXmlFile::XmlSafe(platform::FromWide(c.szLoginID, LOGIN_ID_LEN)));
    e.setAttribute(QStringLiteral("Nickname"),
                   AccountXmlFile::XmlSafe(platform::FromWide(c.szNickName, NICKNAME_LEN)));
    e.setAttribute(QStringLiteral("Intro"),
                   AccountXmlFile::XmlSafe(platform::FromWide(c.szIntro, INTRO_LEN)));
    e.setAttribute(QStringLiteral("PicIndex"), QString::number(c.nPictureIndex));
    e.setAttribute(QStringLiteral("UnitID"), QString::number(c.globalID.nUnitID));
    e.setAttribute(QStringLiteral("UnitType"), QString::number(c.globalID.nUnitType));
    e.setAttribute(QStringLiteral("ClusterType"), QString::number(c.globalID.nClusterId));
    return e;
}

// ---------------------------------------------------------------- rows

ContactListItem* RecentContactList::rowWidget(QTreeWidgetItem* row) const
{
    // Accepts a null row, so callers can pass the result of a failed map look-up or an absent
    // current item directly.
    return row ? qobject_cast<ContactListItem*>(itemWidget(row, 0)) : nullptr;
}

QList<int> RecentContactList::shownUnitIds() const
{
    QList<int> ids;
    for (int i = 0; i < topLevelItemCount(); ++i) {
        // Declared inside the loop so that a row without a widget cannot repeat the id of the row
        // above it.
        StructFriendInfo info;
        if (ContactListItem* w = rowWidget(topLevelItem(i)))
            w->GetFriendInfo(&info);
        ids << info.globalID.nUnitID;
    }
    return ids;
}

int RecentContactList::unitIdOf(QTreeWidgetItem* row) const
{
    // Searches the map by value, since it is keyed the other way round. The result 0 stands for a
    // row that no id leads to.
    for (auto it = m_rows.cbegin(); it != m_rows.cend(); ++it) {
        if (it.value() == row)
            return it.key();
    }
    return 0;
}

ContactListItem* RecentContactList::createContactItem(const StructFriendInfo& contact)
{
    // Created without a parent; setItemWidget in attachContact hands it to the tree, which owns it
    // from then on.
    auto* w = new ContactListItem(contact, nullptr);
    connect(w, &ContactListItem::signal_StartCall, this, &RecentContactList::slot_CallCertainContact);
    connect(w, &ContactListItem::signal_StartChat, this, &RecentContactList::slot_ChatCertainContact);
    connect(w, &ContactListItem::signal_StartCallFixedphone, this,
            &RecentContactList::slot_CallCertainContactFixedphone);
    connect(w, &ContactListItem::signal_StartCallCellphone, this,
            &RecentContactList::slot_CallCertainContactCellphone);
    return w;
}

void RecentContactList::insertContactRow(const StructFriendInfo& contact, const QDomElement& element)
{
    auto* row = new QTreeWidgetItem;
    // The row must be in the tree before attachContact runs, because setItemWidget needs a valid
    // index for it.
    insertTopLevelItem(0, row);
    attachContact(row, contact, element);
    RecordListHelper::SelectRow(this, row);
}

void RecentContactList::attachContact(QTreeWidgetItem* row, const StructFriendInfo& contact,
                                      const QDomElement& element)
{
    ContactListItem* w = createContactItem(contact);
    // The state is not stored in the file, so a new row asks the current user's data for it; later
    // changes arrive through updateContactState.
    w->SetState(Pentagon::GetCurrentUser()->GetFriendStatus(contact.globalID));
    setItemWidget(row, 0, w);
    m_elements.insert(row, element);
    // Inserting an id already in the map replaces its row there. The older row stays visible and
    // keeps its element, but look-ups by id now find the newer one.
    m_rows.insert(contact.globalID.nUnitID, row);
    row->setExpanded(true);
}

void RecentContactList::takeRow(QTreeWidgetItem* row)
{
    // Both look-ups hold raw row pointers, so the entries go before the row is deleted.
    m_elements.remove(row);
    // Erased by row and not by id: when two rows share a unit id, removing the older one must
    // leave the entry of the newer one alone.
    for (auto it = m_rows.begin(); it != m_rows.end();) {
        if (it.value() == row)
            it = m_rows.erase(it);
        else
            ++it;
    }
    removeItemWidget(row, 0);
    // Deleting a QTreeWidgetItem also takes it out of its tree.
    delete row;
}

void RecentContactList::removeAllRows()
{
    clear();
    m_elements.clear();
    m_rows.clear();
}

bool RecentContactList::saveRecentContacts()
{
    return m_file.save();
}

// ---------------------------------------------------------------- file

void RecentContactList::loadRecentContacts()
{
    // Emptied before the load, so a missing or unreadable file leaves an empty list and not the
    // rows of the previous load.
    removeAllRows();
    if (m_file.load() != AccountXmlFile::Loaded)
        return;
    fillFromRecentContacts(m_file.root());
}

void RecentContactList::fillFromRecentContacts(const QDomElement& root)
{
    // The whole file in one insertion, newest on top, and the top row
    // selected once: row by row, every insertion would shift and select
    // again all the rows before it.
    QList<QTreeWidgetItem*> rows;
    QList<QDomElement> elements;
    for (QDomElement e = root.firstChildElement(kContact); !e.isNull(); e = e.nextSiblingElement(kContact)) {
        // Rows are prepended while elements are appended, so the two lists run in opposite
        // directions. With three elements, element 0, the oldest, belongs to rows.at(2) at the
        // bottom and element 2 to rows.at(0) at the top.
        rows.prepend(new QTreeWidgetItem);
        elements.append(e);
    }
    if (rows.isEmpty())
        return;
    // The rows go in bare and get their widgets afterwards, as setItemWidget works only on rows
    // already in the tree.
    insertTopLevelItems(0, rows);
    // In file order, so that a later contact of a unit id takes its entry.
    for (qsizetype i = 0; i < elements.size(); ++i)
        attachContact(rows.at(rows.size() - 1 - i), contactFromElement(elements.at(i)), elements.at(i));
    RecordListHelper::SelectRow(this, rows.first());
}

void RecentContactList::appendRecentContact(const StructFriendInfo& contact)
{
    // Moving a listed contact to the top is one change and one write: a
    // save without him first would lose him if the program stopped there.
    if (QTreeWidgetItem* listed = m_rows.value(contact.globalID.nUnitID); listed && m_elements.contains(listed))
        removeRowAndElement(listed, Save::Later);
    // Runs after the listed row has gone, so moving a contact within a list of 31 leaves 30 rows
    // here and costs nobody a place. A new contact on 31 rows drops the bottom one first; both
    // cases end at 31.
    trimToLimit();
    if (!m_file.exists())
        m_file.startNew();
    // A document lost since the last load is read again; a damaged file is
    // moved aside there, so appends always land.
    if (!m_file.hasRoot() && m_file.load() == AccountXmlFile::Missing)
        m_file.startNew();
    // Made only now, because starting or loading a file can replace the document, and an element
    // belongs to the document that created it.
    QDomElement element = elementFromContact(m_file.document(), contact);
    // Appended last in the file but inserted first in the list: the file runs from oldest to
    // newest, and loading reverses it.
    m_file.root().appendChild(element);
    insertContactRow(contact, element);
    // This one write also covers the removals above, which were made with Save::Later.
    saveRecentContacts();
}

void RecentContactList::removeContact(int unitId)
{
    QTreeWidgetItem* row = m_rows.value(unitId);
    // A contact that is not listed causes no write.
    if (!row || !m_elements.contains(row))
        return;
    removeRowAndElement(row);
}

void RecentContactList::trimToLimit()
{
    // Exactly 30 rows are left alone, as the append that follows may bring them to 31. One call
    // removes one row at most.
    if (topLevelItemCount() <= Limit)
        return;
    QTreeWidgetItem* bottom = topLevelItem(topLevelItemCount() - 1);
    if (!m_elements.contains(bottom) || unitIdOf(bottom) == 0)
        return;
    removeRowAndElement(bottom, Save::Later);
}

void RecentContactList::removeRowAndElement(QTreeWidgetItem* row, Save save)
{
    QDomElement root = m_file.root();
    if (root.isNull() || !row)
        return;
    // The element is looked up before takeRow, which drops it from m_elements.
    RecordListHelper::DetachElement(root, m_elements.value(row));
    takeRow(row);
    if (save == Save::Now)
        saveRecentContacts();
}

void RecentContactList::slot_RemoveCertainRecord()
{
    // With no current row this passes null, and removeRowAndElement returns without saving.
    removeRowAndElement(currentItem());
}

void RecentContactList::slot_ClearAll()
{
    removeAllRows();
    // Deletes the file instead of saving an empty one; the next append starts a new document when
    // none exists.
    m_file.remove();
}

void RecentContactList::onFriendRemoved(int, int result, LOGICGLOBALID id)
{
    // The removed friend's own row, whichever row is selected.
    if (result == 0)
        removeContact(id.nUnitID);
}

void RecentContactList::refreshContactInfo(const StructFriendInfo& info)
{
    // Updates the row's widget only. The element and the file keep the old fields until the
    // contact is appended again.
    if (ContactListItem* w = rowWidget(m_rows.value(info.globalID.nUnitID)))
        w->SetFriendInfo(info);
}

void RecentContactList::updateContactState(LOGICGLOBALID id, int state)
{
    if (ContactListItem* w = rowWidget(m_rows.value(id.nUnitID)))
        w->SetState(state);
}

// ---------------------------------------------------------------- chat and call

bool RecentContactList::currentContact(StructFriendInfo& out) const
{
    ContactListItem* w = rowWidget(currentItem());
    if (!w)
        return false;
    // The output is written only when true is returned; callers must not use it otherwise.
    w->GetFriendInfo(&out);
    return true;
}

void RecentContactList::makeCurrent(int unitId)
{
    // A contact without a row leaves the selection as it was.
    if (QTreeWidgetItem* row = m_rows.value(unitId))
        RecordListHelper::SelectRow(this, row);
}

void RecentContactList::slot_StartChat()
{
    StructFriendInfo c;
    if (currentContact(c))
        emit signal_StartChat(c);
}

void RecentContactList::slot_ChatCertainContact(const StructFriendInfo& contact)
{
    // Copied first, so that the record does not depend on the row: a receiver that appends this
    // contact deletes his row and builds a new one.
    const StructFriendInfo c = contact;
    makeCurrent(c.globalID.nUnitID);
    emit signal_StartChat(c);
}

void RecentContactList::slot_StartCall()
{
    StructFriendInfo c;
    // The menu entry joins the path of the row's own call signal, so both build the participants
    // in the same way.
    if (currentContact(c))
        slot_CallCertainContact(c);
}

void RecentContactList::slot_CallCertainContact(const StructFriendInfo& contact)
{
    const StructFriendInfo c = contact;
    makeCurrent(c.globalID.nUnitID);
    emit signal_StartCall(RecordListHelper::CallList(c));
}

void RecentContactList::slot_StartCallFixedphone()
{
    StructFriendInfo c;
    if (currentContact(c))
        slot_CallCertainContactFixedphone(c);
}

void RecentContactList::slot_StartCallCellphone()
{
    StructFriendInfo c;
    if (currentContact(c))
        slot_CallCertainContactCellphone(c);
}

void RecentContactList::askPhonePermission(const StructFriendInfo& contact, int flag)
{
    // There is a single pending slot, so a new request replaces one still unanswered. The whole
    // record is kept because the answer brings only an id and the privacy values, not the number
    // or name.
    m_pending = contact;
    m_pendingValid = true;
    makeCurrent(m_pending.globalID.nUnitID);
    emit signal_CheckIsCertainUserContact(flag, m_pending.globalID);
}

void RecentContactList::slot_CallCertainContactFixedphone(const StructFriendInfo& contact)
{
    askPhonePermission(contact, FixedPhoneFlag);
}

void RecentContactList::slot_CallCertainContactCellphone(const StructFriendInfo& contact)
{
    askPhonePermission(contact, CellphoneFlag);
}

bool RecentContactList::PrivacyRefusesCall(int visibility, int privacy, int relation)
{
    // Visibility 2 refuses everyone, while 1 refuses only when relation is 0. Privacy counts
    // through its hundreds: with visibility 0 and relation 0, 100 / 100 is 1 and refuses, but 99 /
    // 100 is 0 and allows. A non-zero relation passes both of the last two tests.
    return visibility == 2 || (visibility == 1 && relation == 0) || (privacy / 100 != 0 && relation == 0);
}

void RecentContactList::slot_OnCheckIsCertainUserContact(int flag, int result, LOGICGLOBALID id, int visibility,
                                                         int privacy, int relation)
{
    if (result != 0 || (flag != FixedPhoneFlag && flag != CellphoneFlag))
        return;
    // Only the answer about the contact asked for: a late answer about an
    // earlier request must not apply one user's privacy to another's number.
    if (!m_pendingValid || id.nUnitID != m_pending.globalID.nUnitID)
        return;
    // Cleared before any box is shown or signal sent, so a repeated answer to the same request
    // does nothing.
    m_pendingValid = false;
    if (PrivacyRefusesCall(visibility, privacy, relation)) {
        RecordListHelper::ShowInformation(m_privacyRefusal);
        return;
    }
    // The flag that comes back with the answer picks the number: 200 the fixed phone, 201 the
    // cellphone.
    const bool fixed = flag == FixedPhoneFlag;
    QString number = platform::FromWide(fixed ? m_pending.szPhone : m_pending.szCellphone, LONG_FIELD_LEN);
    QString name = platform::FromWide(m_pending.szNickName, NICKNAME_LEN);
    // The participant is shown by nickname, or by login id when the nickname is empty.
    if (name.isEmpty())
        name = platform::FromWide(m_pending.szLoginID, LOGIN_ID_LEN);
    if (number.isEmpty()) {
        // The pending record may lack the number, so the current user's friend data is tried next.
        // A unit id of 0 there means no such friend was found.
        const StructFriendInfo known = Pentagon::GetCurrentUser()->GetFriendInfo(m_pending.globalID.nUnitID);
        if (known.globalID.nUnitID != 0)
            number = platform::FromWide(fixed ? known.szPhone : known.szCellphone, LONG_FIELD_LEN);
    }
    if (!number.isEmpty()) {
        emit signal_StartCall(RecordListHelper::CallList(PhoneParticipant(number, name)));
        return;
    }
    // The slot given to the question reads the current row, which askPhonePermission set to this
    // contact when the request went out.
    RecordListHelper::AskQuestion(this, &RecentContactList::slot_ViewBindPhones, m_noPhoneQuestion);
}

void RecentContactList::slot_ViewBindPhones()
{
    StructFriendInfo c;
    if (currentContact(c))
        emit signal_ViewBindPhones(c);
}

void RecentContactList::slot_ViewProfile()
{
    StructFriendInfo c;
    if (currentContact(c))
        emit signal_ViewProfile(0, c.globalID);
}

void RecentContactList::slot_ViewChatRecord()
{
    StructFriendInfo c;
    if (!currentContact(c))
        return;
    // The signal takes both records by non-const reference, so they are passed as locals and a
    // receiver's changes do not reach the row.
    StructFriendInfo own;
    Pentagon::GetCurrentUser()->GetUserInfo(own);
    emit signal_ViewChatRecord(c, own);
}

void RecentContactList::slot_TreeItemDoubleClicked(QTreeWidgetItem* item, int)
{
    ContactListItem* w = rowWidget(item);
    if (!w)
        return;
    StructFriendInfo c;
    w->GetFriendInfo(&c);
    // Read at each double click, so a changed setting applies to the next one. Zero starts a chat,
    // any other value a call.
    if (HistoryTreeWidget::doubleClickAction() != 0) {
        emit signal_StartCall(RecordListHelper::CallList(c));
    } else {
        emit signal_StartChat(c);
    }
}

// ---------------------------------------------------------------- look

CommonMenu* RecentContactList::menuAt(const QPoint& viewportPos)
{
    QTreeWidgetItem* row = itemAt(viewportPos);
    if (row) {
        // The menu's slots work on the current row, so the row under the pointer has to become
        // current before the menu opens.
        RecordListHelper::SelectRow(this, row);
        return m_rowMenu;
    }
    // Below the rows only the clear action is offered, and with no rows there is no menu at all.
    return m_rows.isEmpty() ? nullptr : m_emptyMenu;
}

void RecentContactList::contextMenuEvent(QContextMenuEvent* event)
{
    // A scroll area gets its context menu events from the viewport, so the position already suits
    // itemAt.
    CommonMenu* menu = menuAt(event->pos());
    if (menu)
        RecordListHelper::PopupMenu(menu, event->globalPos());
}

void RecentContactList::mouseMoveEvent(QMouseEvent*)
{
    // The base handler is not called, so dragging with the button held does not move the selection
    // across rows.
    setCursor(Qt::ArrowCursor);
}
