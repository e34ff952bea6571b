/*
 * Lets the user pick contacts for a conference by moving rows between two lists, then emits the
 * picks as a signal. m_contacts maps a unit id to a contact's data and to its current row in
 * either list, so moving, removing or clearing rows has to keep the map in step. LoadContacts()
 * fills the contacts first; ExcludeParticipants() then takes out those already in the session and
 * records their count, which limits further picks. Buttons and double clicks share the same add
 * and remove slots.
 */
#include "client/calls/invitationwidget.h"

#include "client/contacts/contactslistwidget.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/separator.h"
#include "platform/wintext.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

#include <algorithm>

namespace {

constexpr int OfflinePresence = 1;

} // namespace

InvitationWidget::InvitationWidget(QWidget* parent)
    : PictureBkWndModel(parent)
{
    SetWindowStyle(1);
    setWindowModality(Qt::ApplicationModal);
    setFixedWidth(500);
    // The window is wide enough for its whole title.
    TitleLabel()->setFixedWidth(360);

    m_contactsList = new ContactsListWidget(this);
    m_participantsList = new ContactsListWidget(this);
    m_iconLabel = new QLabel(this);
    m_iconLabel->setFixedWidth(64);
    m_iconLabel->setAlignment(Qt::AlignCenter);
    m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/MainFrame/Resources/invite_32x32.png")));
    m_description = new QLabel(this);
    m_description->setWordWrap(true);
    m_contactsTitle = new QLabel(this);
    m_participantsTitle = new QLabel(this);
    m_addBtn = new CommonButton(this);
    m_removeBtn = new CommonButton(this);
    m_startBtn = new CommonButton(this);
    m_cancelBtn = new CommonButton(this);
    m_addBtn->setEnabled(false);
    m_removeBtn->setEnabled(false);
    m_startBtn->setEnabled(false);

    connect(m_addBtn, &QPushButton::clicked, this, &InvitationWidget::slot_AddContactToSessionMember);
    connect(m_removeBtn, &QPushButton::clicked, this, &InvitationWidget::slot_RemoveSessionMember);
    connect(m_startBtn, &QPushButton::clicked, this, &InvitationWidget::slot_StartCall);
    connect(m_cancelBtn, &QPushButton::clicked, this, &InvitationWidget::slot_Cancel);
    connect(m_contactsList, &QTreeWidget::itemDoubleClicked, this, &InvitationWidget::slot_addParticipant);
    connect(m_participantsList, &QTreeWidget::itemDoubleClicked, this, &InvitationWidget::slot_removeParticipant);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(8, 0, 8, 8);
    auto* head = new QHBoxLayout;
    head->addWidget(m_iconLabel);
    head->addWidget(m_description, 1);
    content->addLayout(head);
    content->addWidget(new Separator(this));
    auto* lists = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->addWidget(m_contactsTitle);
    left->addWidget(m_contactsList);
    left->addWidget(m_addBtn, 0, Qt::AlignRight);
    auto* right = new QVBoxLayout;
    right->addWidget(m_participantsTitle);
    right->addWidget(m_participantsList);
    right->addWidget(m_removeBtn, 0, Qt::AlignLeft);
    lists->addLayout(left);
    lists->addSpacing(20);
    lists->addLayout(right);
    content->addLayout(lists);
    content->addWidget(new Separator(this));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_startBtn);
    buttons->addWidget(m_cancelBtn);
    content->addLayout(buttons);
    GetGridLayout()->addLayout(content, 1, 0);
    LayoutTitleBar();
    retranslateUi();
    hide();
}

InvitationWidget::~InvitationWidget() = default;

// The row carries its unit id in column 2 under the status tip role. A null row, or one without
// that value, gives 0.
int InvitationWidget::UnitOf(const QTreeWidgetItem* row)
{
    return row ? row->data(2, Qt::StatusTipRole).toInt() : 0;
}

// Builds the session's form of a contact as a copy, so it outlives the map entry; the login id and
// nickname are read within their array lengths.
CONCISEINFO InvitationWidget::MakeParticipant(const StructFriendInfo& info)
{
    CONCISEINFO record;
    platform::ToWide(platform::FromWide(info.szLoginID, LOGIN_ID_LEN), record.szLoginID);
    platform::ToWide(platform::FromWide(info.szNickName, NICKNAME_LEN), record.szNickName);
    record.nPictureIndex = info.nPictureIndex;
    record.nInitiator = 0;
    record.globalID = info.globalID;
    return record;
}

// clear() deletes the rows that the map points to, so the trees and the map are emptied together.
void InvitationWidget::ClearLists()
{
    m_contactsList->clear();
    m_participantsList->clear();
    m_contacts.clear();
}

void InvitationWidget::LoadContacts(const CurrentUserInfo::FriendStatusTable& friends)
{
    ClearLists();
    for (auto it = friends.cbegin(); it != friends.cend(); ++it) {
        const StructFriendInfo& info = it.value().second;
        const int unit = info.globalID.nUnitID;
        // A contact without a login id is not shown, and a unit listed twice keeps its first
        // entry.
        if (platform::FromWide(info.szLoginID, LOGIN_ID_LEN).isEmpty() || m_contacts.contains(unit))
            continue;
        // A status of 0 is listed as offline presence 1; other values pass unchanged.
        const int presence = it.value().first == 0 ? OfflinePresence : it.value().first;
        m_contacts.insert(unit, Contact{m_contactsList->addContactItem(info, presence), info});
    }
    m_addBtn->setEnabled(true);
}

// Call after LoadContacts(), which would otherwise bring the members back. Members who are not
// contacts make RemoveContact() return -1, and that is ignored here.
void InvitationWidget::ExcludeParticipants(const CParticipantsArray& members)
{
    m_participantCount = members.GetSize();
    for (const CONCISEINFO& member : members)
        RemoveContact(member.globalID.nUnitID);
    UpdateButtons();
}

// With 2 people in the session and 1 picked, the room is MaxSessionMembers minus 3. A count above
// the maximum gives 0 instead of a negative number.
int InvitationWidget::RoomLeft() const
{
    return std::max(0, MaxSessionMembers - m_participantCount - m_participantsList->topLevelItemCount());
}

int InvitationWidget::RemoveContact(int unitId)
{
    auto it = m_contacts.find(unitId);
    if (it == m_contacts.end())
        return -1;
    QTreeWidgetItem* row = it->row;
    // The row is in one of the two lists; the second is tried only when the first does not answer
    // 0. Once taken out, the row belongs to no tree and is deleted here.
    if (m_contactsList->removeItem(row) == 0 || m_participantsList->removeItem(row) == 0)
        delete row;
    m_contacts.erase(it);
    m_addBtn->setEnabled(m_contactsList->topLevelItemCount() > 0);
    UpdateButtons();
    return 0;
}

// A move adds a copy and deletes the original, so pointers to the old row, the caller's included,
// are invalid afterwards. The unit id is read first because it is needed to point the map at the
// copy.
void InvitationWidget::MoveRow(QTreeWidgetItem* row, ContactsListWidget* from, ContactsListWidget* to)
{
    const int unit = UnitOf(row);
    QTreeWidgetItem* copy = to->addItemCopy(*row);
    from->removeItem(row);
    delete row;
    auto it = m_contacts.find(unit);
    if (it != m_contacts.end())
        it->row = copy;
}

void InvitationWidget::UpdateButtons()
{
    const bool picked = m_participantsList->topLevelItemCount() > 0;
    m_removeBtn->setEnabled(picked);
    m_startBtn->setEnabled(picked);
}

// Rows come from double clicks or from currentItem(), so a null item or one from another tree is
// turned away.
void InvitationWidget::slot_addParticipant(QTreeWidgetItem* item, int)
{
    // Never more than the session has room for, whatever the count given.
    if (!item || item->treeWidget() != m_contactsList || RoomLeft() <= 0)
        return;
    MoveRow(item, m_contactsList, m_participantsList);
    UpdateButtons();
}

void InvitationWidget::slot_removeParticipant(QTreeWidgetItem* item, int)
{
    if (!item || item->treeWidget() != m_participantsList)
        return;
    MoveRow(item, m_participantsList, m_contactsList);
    UpdateButtons();
}

void InvitationWidget::slot_AddContactToSessionMember()
{
    slot_addParticipant(m_contactsList->currentItem(), 0);
}

void InvitationWidget::slot_RemoveSessionMember()
{
    slot_removeParticipant(m_participantsList->currentItem(), 0);
}

void InvitationWidget::slot_StartCall()
{
    CParticipantsArray picked;
    QList<int> units;
    // RoomLeft() would count the picked rows as already taken, so the limit here starts from the
    // session's members alone.
    const int room = std::max(0, MaxSessionMembers - m_participantCount);
    for (int i = 0; i < m_participantsList->topLevelItemCount() && picked.GetSize() < room; ++i) {
        const int unit = UnitOf(m_participantsList->topLevelItem(i));
        auto it = m_contacts.constFind(unit);
        if (it == m_contacts.cend())
            continue;
        picked.Add(MakeParticipant(it->info));
        units << unit;
    }
    // These entries point at rows that the clear() below deletes, so they leave the map first. The
    // picked array holds copies and is not affected.
    for (int unit : units)
        m_contacts.remove(unit);
    emit signal_AddSessionParticipants(picked);
    m_participantsList->clear();
    UpdateButtons();
    close();
}

// The picks stay in their list; LoadContacts() clears them.
void InvitationWidget::slot_Cancel()
{
    close();
}

void InvitationWidget::retranslateUi()
{
    const QString title = tr("Start a Conference Call");
    setWindowTitle(title);
    SetTitle(title);
    SetCloseBtnToolTip(tr("Close"));
    SetMinBtnToolTip(tr("Minimize"));
    SetMaxBtnToolTip(tr("Maximize"));
    SetRestoreBtnToolTip(tr("Restore"));
    m_description->setText(
        tr("Prepare your conference participants list and click Start Button to start a conference call."));
    m_contactsTitle->setText(tr("Choose contacts"));
    m_participantsTitle->setText(tr("Conference participants (max. 3)"));
    // The arrows stay outside the translated word and point towards the list the row moves to.
    m_addBtn->setText(QStringLiteral("%1 >>").arg(tr("Add")));
    m_removeBtn->setText(QStringLiteral("<< %1").arg(tr("Remove")));
    m_startBtn->setText(QStringLiteral("  %1  ").arg(tr("Start")));
    m_cancelBtn->setText(QStringLiteral("  %1  ").arg(tr("Cancel")));
}
