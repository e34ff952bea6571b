// The contact page's recent-contacts list: the users last chatted or talked
// with, newest on top, each a ContactListItem row, stored per account in
// "RecentContact.xml" (rewritten on every change). Rows are found by unit
// id; an append moves a listed contact to the top and keeps the list at 31.
#pragma once

#include "client/contacts/accountxmlfile.h"
#include "interfaces/logicrecords.h"

#include <QDomElement>
#include <QHash>
#include <QMap>
#include <QTreeWidget>

class CommonMenu;
class ContactListItem;
class QAction;

class RecentContactList : public QTreeWidget
{
    Q_OBJECT
public:
    // Before an append a list of more than this many rows loses its bottom row.
    static constexpr int Limit = 30;
    static constexpr int FixedPhoneFlag = 200;
    static constexpr int CellphoneFlag = 201;

    explicit RecentContactList(QWidget* parent = nullptr);

    void loadRecentContacts();
    void appendRecentContact(const StructFriendInfo& contact);
    void removeContact(int unitId);
    void refreshContactInfo(const StructFriendInfo& info);
    void updateContactState(LOGICGLOBALID id, int state);
    // A friend removal answered: that friend's row goes (if listed).
    void onFriendRemoved(int flag, int result, LOGICGLOBALID id);

    // Look-ups for the contact page and for tests.
    QTreeWidgetItem* rowOf(int unitId) const { return m_rows.value(unitId); }
    ContactListItem* rowWidget(QTreeWidgetItem* row) const;
    // Unit ids from the top row down.
    QList<int> shownUnitIds() const;
    const AccountXmlFile& file() const { return m_file; }
    CommonMenu* rowMenu() const { return m_rowMenu; }
    CommonMenu* emptyAreaMenu() const { return m_emptyMenu; }
    // The menu a right click at the viewport point would open; null for none.
    CommonMenu* menuAt(const QPoint& viewportPos);

    // The fields of a "Contact" element and back.
    static StructFriendInfo contactFromElement(const QDomElement& element);
    static QDomElement elementFromContact(QDomDocument& doc, const StructFriendInfo& contact);
    // True when the answer's privacy refuses a call to the contact's phone.
    static bool PrivacyRefusesCall(int visibility, int privacy, int relation);

    void retranslateUi();

signals:
    void signal_StartCall(const CFriendInfoArray& participants);
    void signal_StartChat(const StructFriendInfo& info);
    void signal_ViewBindPhones(const StructFriendInfo& info);
    void signal_ViewProfile(int flag, LOGICGLOBALID id);
    void signal_Option();
    void signal_ViewChatRecord(StructFriendInfo& contact, StructFriendInfo& own);
    void signal_CheckIsCertainUserContact(int flag, LOGICGLOBALID id);
    void signal_RecentContact(const StructFriendInfo& info);

public slots:
    void slot_OnCheckIsCertainUserContact(int flag, int result, LOGICGLOBALID id, int visibility, int privacy,
                                          int relation);
    void slot_RemoveCertainRecord();
    void slot_ClearAll();
    void slot_ChatCertainContact(const StructFriendInfo& contact);
    void slot_CallCertainContact(const StructFriendInfo& contact);
    void slot_CallCertainContactFixedphone(const StructFriendInfo& contact);
    void slot_CallCertainContactCellphone(const StructFriendInfo& contact);
    void slot_StartCall();
    void slot_StartCallFixedphone();
    void slot_StartCallCellphone();
    void slot_StartChat();
    void slot_ViewBindPhones();
    void slot_ViewProfile();
    void slot_ViewChatRecord();
    void slot_TreeItemDoubleClicked(QTreeWidgetItem* item, int column);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fillFromRecentContacts(const QDomElement& root);
    void insertContactRow(const StructFriendInfo& contact, const QDomElement& element);
    // Widget, maps and expansion of a row that is in the list.
    void attachContact(QTreeWidgetItem* row, const StructFriendInfo& contact, const QDomElement& element);
    ContactListItem* createContactItem(const StructFriendInfo& contact);
    // Drops the bottom row when the list is over its limit; not saved.
    void trimToLimit();
    void takeRow(QTreeWidgetItem* row);
    // The row and its element go; the file is saved unless the caller saves
    // the whole change itself (one change, one write).
    enum class Save { Now, Later };
    void removeRowAndElement(QTreeWidgetItem* row, Save save = Save::Now);
    bool saveRecentContacts();
    void removeAllRows();
    int unitIdOf(QTreeWidgetItem* row) const;
    bool currentContact(StructFriendInfo& out) const;
    void makeCurrent(int unitId);
    void askPhonePermission(const StructFriendInfo& contact, int flag);

    AccountXmlFile m_file;
    QHash<QTreeWidgetItem*, QDomElement> m_elements;
    QMap<int, QTreeWidgetItem*> m_rows;
    StructFriendInfo m_pending;
    bool m_pendingValid = false;

    CommonMenu* m_rowMenu = nullptr;
    CommonMenu* m_callMenu = nullptr;
    CommonMenu* m_emptyMenu = nullptr;
    QAction* m_chatAction = nullptr;
    QAction* m_callContactAction = nullptr;
    QAction* m_callFixedAction = nullptr;
    QAction* m_callCellAction = nullptr;
    QAction* m_phoneBookAction = nullptr;
    QAction* m_chatRecordAction = nullptr;
    QAction* m_removeAction = nullptr;
    QAction* m_clearAction = nullptr;
    QAction* m_profileAction = nullptr;
    QString m_privacyRefusal;
    QString m_noPhoneQuestion;
};
