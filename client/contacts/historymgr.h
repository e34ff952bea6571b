// The history page of the main window: a search box over the newest call
// records (HistoryTreeWidget), a floating "No records yet" label, and the
// history window (HistoryManager), created on first use and destroyed at
// logout.
#pragma once

#include "interfaces/logicrecords.h"
#include "client/shell/recorditem.h"

#include <QPointer>
#include <QWidget>

class ClearLineEdit;
class HistoryManager;
class HistoryTreeWidget;
class QLabel;

class HistoryMgr : public QWidget
{
    Q_OBJECT
public:
    explicit HistoryMgr(QWidget* parent = nullptr);
    ~HistoryMgr() override;

    HistoryTreeWidget* historyTree() const { return m_tree; }
    ClearLineEdit* searchEdit() const { return m_searchEdit; }
    QLabel* emptyLabel() const { return m_emptyLabel; }
    HistoryManager* historyManager() const { return m_manager; }

    // The search rule over a row's login id, nickname and start text.
    static bool MatchesFilter(const QString& loginId, const QString& nickname, const QString& start,
                              const QString& text);

    void retranslateUi();

signals:
    void signal_Option();
    void signal_StartChat(const StructFriendInfo& info);
    void signal_StartCall(const CFriendInfoArray& participants);
    void signal_ViewProfile(int flag, LOGICGLOBALID id);
    void signal_OnGetCertainUserInfoByGlobalID_Contact(int flag, int result, StructFriendInfo& info);
    void signal_RecentContact(const StructFriendInfo& info);

public slots:
    void slot_OnLogined(int result, const StructFriendInfo& info);
    void slot_AddRecord(const RecordItem& record);
    void slot_LoadHistory();
    void slot_TreeEmpty(bool empty);
    void slot_Logout();
    void slot_FilterContact(const QString& text);
    void slot_HistoryManager();
    void slot_ClearAllFromManager();
    void slot_ManagerShouldReload();
    void slot_OnGetCertainUserInfoByGlobalID_History(int flag, int result, StructFriendInfo& info);

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    ClearLineEdit* m_searchEdit = nullptr;
    HistoryTreeWidget* m_tree = nullptr;
    QLabel* m_emptyLabel = nullptr;
    QPointer<HistoryManager> m_manager;
};
