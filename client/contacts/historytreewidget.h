// The history page's list: the newest call records of the account's event
// log, newest on top, with its own copy of the "EventLog.xml" document. A
// row's column 0 holds its HistoryItemWidget; hidden columns 1 to 3 hold the
// login id, nickname and start text that the page's search reads.
//
// The history window keeps a second copy of the same file; the two stay in
// step through the file and signal_ManagerShouldReload.
#pragma once

#include "client/contacts/accountxmlfile.h"
#include "client/shell/recorditem.h"

#include <QDomElement>
#include <QHash>
#include <QTreeWidget>

class CommonMenu;
class HistoryItemWidget;
class QAction;

class HistoryTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    enum Column { ColumnWidget = 0, ColumnLoginId = 1, ColumnNickname = 2, ColumnStart = 3 };
    // Rows beyond this many are dropped from the view (31 stay shown).
    static constexpr int ShownLimit = 30;
    // Records the file keeps; past them a new record pushes out the oldest
    // one of whoever has the most (trimRecords).
    static constexpr int MaxRecords = 3000;
    explicit HistoryTreeWidget(QWidget* parent = nullptr);

    // Number of "Record" elements of the file; 0 when there is none.
    int loadEventLog();
    void addRecord(const RecordItem& record);
    void resetHistory();
    // Takes every row out (the document stays).
    void removeAllRows();

    // The file's record form, shared with the history window.
    static RecordItem recordFromElement(const QDomElement& element);
    static QDomElement elementFromRecord(QDomDocument& doc, const RecordItem& record);
    // A participant ready for a call: a telephone number gets
    // reservedunitids::PHONE_NUMBER_UNIT_ID in all three words of its id.
    static StructFriendInfo callParticipant(const StructFriendInfo& participant);
    // The per-account "DBClickAction" (0 chat, other values call).
    static int doubleClickAction();

    HistoryItemWidget* rowWidget(QTreeWidgetItem* row) const;
    int mappedRowCount() const { return int(m_positions.size()); }
    const AccountXmlFile& file() const { return m_file; }
    CommonMenu* contextMenu() const { return m_menu; }

    void retranslateUi();

signals:
    void signal_Option();
    void signal_StartChat(const StructFriendInfo& info);
    void signal_StartCall(const CFriendInfoArray& participants);
    void signal_TreeEmpty(bool empty);
    void signal_HistoryManager();
    void signal_ManagerShouldReload();

public slots:
    void slot_StartChat();
    void slot_StartCall();
    void slot_DelCertainRecord();
    void slot_ClearAllRecord();
    void slot_ConfirmClear();
    void slot_TreeItemDoubleClicked(QTreeWidgetItem* item, int column);

protected:
    void contextMenuEvent(QContextMenuEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    int countRecords(const QDomElement& root) const;
    void fillFromEventLog(const QDomElement& root, int count);
    // The newest shown records of the file and the number of all, read
    // without building the document; false when the file cannot be read as
    // an event log.
    bool readNewest(QList<RecordItem>* newest, int* count) const;
    // The document, read when a change needs it (a new one for a missing
    // file); false when there is none to change.
    bool readDocument();
    // The record element at a position among the file's records; null past them.
    QDomElement recordAt(int position) const;
    // A row on top (or at the bottom) for the record at `position` among
    // the file's records.
    void insertRecordItem(const RecordItem& record, int position, bool atBottom = false);
    void takeRow(QTreeWidgetItem* row);
    // Takes records out of the document until it holds MaxRecords.
    void trimRecords();
    bool saveEventLog();
    bool currentParticipant(StructFriendInfo& out) const;
    void startChatWith(const StructFriendInfo& participant);
    void startCallWith(const StructFriendInfo& participant);

    AccountXmlFile m_file;
    // Each row's record by its position among the file's records.
    QHash<QTreeWidgetItem*, int> m_positions;
    int m_recordCount = 0;
    CommonMenu* m_menu = nullptr;
    QAction* m_chatAction = nullptr;
    QAction* m_callAction = nullptr;
    QAction* m_deleteAction = nullptr;
    QAction* m_clearAction = nullptr;
    QAction* m_optionAction = nullptr;
    QAction* m_managerAction = nullptr;
    QString m_clearQuestion;
    QString m_phoneChatRefusal;
};
