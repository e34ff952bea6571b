// The "Event History" window: a search field over every call record of the
// account (HistoryManagerTreeWidget). Closing only hides it; the history
// page destroys it at logout.
#pragma once

#include "interfaces/logicrecords.h"
#include "client/shell/widgets/picturebkwndmodel.h"

class ClearLineEdit;
class HistoryManagerTreeWidget;
class QLabel;

class HistoryManager : public PictureBkWndModel
{
    Q_OBJECT
public:
    static constexpr int Width = 750;
    static constexpr int Height = 550;

    explicit HistoryManager(QWidget* parent = nullptr);

    void showHistory();
    void reloadHistory();

    HistoryManagerTreeWidget* historyTree() const { return m_tree; }
    ClearLineEdit* searchEdit() const { return m_searchEdit; }
    QLabel* searchLabel() const { return m_searchLabel; }

    // The search rule over a row's login id, nickname, start and duration.
    static bool MatchesFilter(const QStringList& columns, const QString& nickname, const QString& text);

    void retranslateUi() override;

signals:
    void signal_Option();
    void signal_StartChat(const StructFriendInfo& info);
    void signal_StartCall(const CFriendInfoArray& participants);
    void signal_ClearAll();
    void signal_DeleteCertainRecord();
    void signal_ViewProfile(int flag, LOGICGLOBALID id);

public slots:
    void slot_Search(const QString& text);

private:
    QLabel* m_searchLabel = nullptr;
    ClearLineEdit* m_searchEdit = nullptr;
    HistoryManagerTreeWidget* m_tree = nullptr;
};
