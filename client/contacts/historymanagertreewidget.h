// The history window's list: every record of the account's event log, oldest
// at the top, in five columns (kind icon, login id, nickname, start,
// duration), from its own copy of the "EventLog.xml" document, reloaded each
// time the window shows or the history page changes the file.
#pragma once

#include "client/contacts/accountxmlfile.h"
#include "client/shell/recorditem.h"

#include <QDomElement>
#include <QHash>
#include <QTreeWidget>

class CommonMenu;
class QAction;

class HistoryManagerTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    enum Column { ColumnType = 0, ColumnLoginId = 1, ColumnNickname = 2, ColumnStart = 3, ColumnDuration = 4 };
    // Flag of the window's profile requests; the answer comes back by it.
    static constexpr int ProfileFlag = 101;

    explicit HistoryManagerTreeWidget(QWidget* parent = nullptr);

    void loadEventLog();
    RecordItem recordOf(QTreeWidgetItem* row) const { return m_records.value(row); }
    QDomElement elementOf(QTreeWidgetItem* row) const { return m_elements.value(row); }
    CommonMenu* contextMenu() const { return m_menu; }

    void retranslateUi();

signals:
    void signal_StartChat(const StructFriendInfo& info);
    void signal_StartCall(const CFriendInfoArray& participants);
    void signal_Option();
    void signal_ClearAll();
    void signal_DeleteCertainRecord();
    void signal_ViewProfile(int flag, LOGICGLOBALID id);

public slots:
    void slot_StartChat();
    void slot_StartCall();
    void slot_TreeItemDoubleClicked(QTreeWidgetItem* item, int column);
    void slot_ClearAllRecord();
    void slot_ConfirmClear();
    void slot_DelCertainRecord();
    void slot_ViewProfile();

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void fillFromEventLog(const QDomElement& root);
    bool saveEventLog();
    void removeAllRows();
    bool currentParticipant(StructFriendInfo& out) const;
    void startChatWith(const StructFriendInfo& participant);
    void startCallWith(const StructFriendInfo& participant);

    AccountXmlFile m_file;
    QHash<QTreeWidgetItem*, QDomElement> m_elements;
    QHash<QTreeWidgetItem*, RecordItem> m_records;
    CommonMenu* m_menu = nullptr;
    QAction* m_chatAction = nullptr;
    QAction* m_callAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_clearAction = nullptr;
    QAction* m_optionAction = nullptr;
    QAction* m_profileAction = nullptr;
    QString m_clearQuestion;
    QString m_phoneChatRefusal;
    QString m_phoneProfileRefusal;
};
