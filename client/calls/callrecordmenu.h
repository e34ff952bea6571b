// The recent-calls menu of the dial page: the last five calls, newest
// first, then "View History" and "Clear Recent Calls". The calls are kept in
// the signed-in account's "recentlyrecords.ini" (INI array "RecentlyRecords",
// oldest first, no number twice). GUI thread; owned by the dial page.
#pragma once

#include "client/calls/recentcallrecord.h"

#include <QList>
#include <QMenu>

class CallRecordMenuItem;

class CallRecordMenu : public QMenu
{
    Q_OBJECT
public:
    static constexpr int MaxRecords = 5;

    explicit CallRecordMenu(QWidget* parent = nullptr);

    // Stores the entry's call (only its texts are read) and rebuilds the
    // menu; 0. Nothing is stored for a signed-out client.
    int addRecord(const CallRecordMenuItem& item);
    // Rebuilds the menu from the file; -1 (menu unchanged) when it is missing.
    int loadRecords();
    // Leaves only the fixed entries; the file stays. 0.
    int clearMenu();
    // Empties the file when it exists.
    void clearRecords();
    void retranslateUi();

    // "<program folder>/<account>/recentlyrecords.ini" of the signed-in
    // account; empty when the account names no folder.
    static QString RecordsPath();
    static QList<RecentCallRecord> ReadRecords(const QString& path);

    QAction* viewHistoryAction() const { return m_viewHistory; }
    QAction* clearAction() const { return m_clear; }

signals:
    void signal_ViewRecords();

public slots:
    void slot_ClearRecentlyRecords();

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupFixedEntries();
    void rebuild(const QList<RecentCallRecord>& records);

    QAction* m_separator = nullptr;
    QAction* m_viewHistory = nullptr;
    QAction* m_clear = nullptr;
};
