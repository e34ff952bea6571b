// The "Start a Conference Call" window: during a voice session the user
// moves friends from the contacts list into the participants list (at most
// as many as the session still has room for) and confirms; the picked
// friends leave as CONCISEINFO records in signal_AddSessionParticipants.
// Created once by the session window, hidden on close and reused. GUI thread.
#pragma once

#include "client/shell/currentuserinfo.h"
#include "client/shell/widgets/picturebkwndmodel.h"
#include "interfaces/logicrecords.h"

#include <QHash>
#include <QPair>

class CommonButton;
class ContactsListWidget;
class QLabel;
class QTreeWidgetItem;

class InvitationWidget : public PictureBkWndModel
{
    Q_OBJECT
public:
    // The session's member count, the local user included, may not exceed
    // this.
    static constexpr int MaxSessionMembers = 4;

    explicit InvitationWidget(QWidget* parent = nullptr);
    ~InvitationWidget() override;

    // Empties both lists and offers every friend with a login id, once per
    // unit id. Presence 0 (nothing known) shows as offline.
    void LoadContacts(const CurrentUserInfo::FriendStatusTable& friends);
    // Remembers how many are in the session and takes them out of the lists.
    void ExcludeParticipants(const CParticipantsArray& members);

    // How many more may still be picked.
    int RoomLeft() const;
    // The record an invited friend is sent as: zero-filled, login id and
    // nickname cut to their fields with the terminating zero, initiator 0.
    static CONCISEINFO MakeParticipant(const StructFriendInfo& info);

    ContactsListWidget* contactsList() const { return m_contactsList; }
    ContactsListWidget* participantsList() const { return m_participantsList; }
    CommonButton* addButton() const { return m_addBtn; }
    CommonButton* removeButton() const { return m_removeBtn; }
    CommonButton* startButton() const { return m_startBtn; }
    CommonButton* cancelButton() const { return m_cancelBtn; }

    void retranslateUi() override;

signals:
    void signal_AddSessionParticipants(const CParticipantsArray& participants);

public slots:
    void slot_AddContactToSessionMember();
    void slot_RemoveSessionMember();
    void slot_StartCall();
    void slot_Cancel();
    void slot_addParticipant(QTreeWidgetItem* item, int column);
    void slot_removeParticipant(QTreeWidgetItem* item, int column);

private:
    struct Contact
    {
        QTreeWidgetItem* row = nullptr;
        StructFriendInfo info;
    };

    static int UnitOf(const QTreeWidgetItem* row);
    int RemoveContact(int unitId);
    // Moves `row` into `to` as a copy and frees the original.
    void MoveRow(QTreeWidgetItem* row, ContactsListWidget* from, ContactsListWidget* to);
    void UpdateButtons();
    void ClearLists();

    ContactsListWidget* m_contactsList = nullptr;
    ContactsListWidget* m_participantsList = nullptr;
    QLabel* m_iconLabel = nullptr;
    QLabel* m_description = nullptr;
    QLabel* m_contactsTitle = nullptr;
    QLabel* m_participantsTitle = nullptr;
    CommonButton* m_addBtn = nullptr;
    CommonButton* m_removeBtn = nullptr;
    CommonButton* m_startBtn = nullptr;
    CommonButton* m_cancelBtn = nullptr;
    int m_participantCount = 0;
    QHash<int, Contact> m_contacts;
};
