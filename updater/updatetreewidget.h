// The updater's file list: one row per file to update, with its state icon,
// name, version and a progress column that reads "Waiting", shows a progress
// bar while the file downloads and then reads "Finished" (or "Failed").
// GUI thread; a child of the updater's window.
#pragma once

#include "updater/updateentry.h"

#include <QHash>
#include <QTreeWidget>

class QTreeWidgetItem;

class UpdateTreeWidget : public QTreeWidget
{
    Q_OBJECT
public:
    enum Column { ColumnState = 0, ColumnName, ColumnVersion, ColumnProgress, ColumnCount };

    explicit UpdateTreeWidget(QWidget* parent = nullptr);

    void AddFile(const UpdateEntry& entry);
    // The named row becomes the current row, with a progress bar.
    void MarkDownloading(const QString& name);
    // Progress of the current row; a known total that is reached finishes the
    // row. An unknown total (0 or less) shows a busy bar.
    void SetProgress(qint64 done, qint64 total);
    // The download of the named row ended well (a row that has ended stays
    // as it is) or failed (whatever the row showed).
    void MarkFinished(const QString& name);
    void MarkFailed(const QString& name);

    void Retranslate();

    // For tests and the window: the row of a name, or none.
    QTreeWidgetItem* Row(const QString& name) const { return m_rows.value(name); }
    bool IsFinished(const QString& name) const;

protected:
    void changeEvent(QEvent* event) override;

private:
    void EndRow(QTreeWidgetItem* row, int state);

    QString m_waitingText;
    QString m_finishedText;
    QString m_failedText;
    QHash<QString, QTreeWidgetItem*> m_rows;
    QTreeWidgetItem* m_current = nullptr;
};
