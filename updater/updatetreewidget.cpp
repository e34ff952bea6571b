/*
 * Shows the files of an update as rows whose progress column moves from waiting through a progress
 * bar to an end text. AddFile must come first, because the other calls find their row by name and
 * do nothing for an unknown one. MarkDownloading then picks the row that SetProgress feeds, since
 * progress itself carries no name. A row ends through EndRow, either when the bytes reach a known
 * total or when the caller reports the result.
 */
#include "updater/updatetreewidget.h"

#include <QEvent>
#include <QHeaderView>
#include <QProgressBar>

#include <algorithm>

namespace {

const QString kWaitingIcon = QStringLiteral(":/MainFrame/Resources/waiting.png");
const QString kDownloadIcon = QStringLiteral(":/MainFrame/Resources/download.png");
const QString kDoneIcon = QStringLiteral(":/MainFrame/Resources/done.png");
const QString kFailedIcon = QStringLiteral(":/MainFrame/Resources/failed.png");
constexpr int kBarHeight = 20;
// A row's state, whatever the language of its text.
constexpr int kStateRole = Qt::UserRole + 1;
// The order matters: MarkFinished treats every value below Finished as still open.
enum RowState { Waiting = 0, Downloading, Finished, Failed };

// A row without stored state reads as 0, which is Waiting.
RowState StateOf(const QTreeWidgetItem* row)
{
    return RowState(row->data(UpdateTreeWidget::ColumnProgress, kStateRole).toInt());
}

} // namespace

UpdateTreeWidget::UpdateTreeWidget(QWidget* parent)
    : QTreeWidget(parent)
{
    QPalette palette = this->palette();
    palette.setColor(QPalette::Highlight, QColor(197, 231, 246));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    setPalette(palette);
    setFocusPolicy(Qt::NoFocus);
    setIndentation(0);
    setRootIsDecorated(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The columns must exist before their header sections can be resized.
    setColumnCount(ColumnCount);
    setTextElideMode(Qt::ElideRight);
    header()->resizeSection(ColumnState, 60);
    header()->resizeSection(ColumnName, 240);
    Retranslate();
}

// AddFile and EndRow copy these texts into rows, so the constructor calls this before a row can be
// added.
void UpdateTreeWidget::Retranslate()
{
    m_waitingText = tr("Waiting");
    m_finishedText = tr("Finished");
    m_failedText = tr("Failed");
    setHeaderLabels({tr("State"), tr("Name"), tr("Version"), tr("Progress")});
}

void UpdateTreeWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        Retranslate();
    QTreeWidget::changeEvent(event);
}

void UpdateTreeWidget::AddFile(const UpdateEntry& entry)
{
    auto* row = new QTreeWidgetItem(this);
    row->setIcon(ColumnState, QIcon(kWaitingIcon));
    row->setText(ColumnName, entry.Name);
    row->setText(ColumnVersion, entry.Version);
    row->setText(ColumnProgress, m_waitingText);
    row->setData(ColumnProgress, kStateRole, Waiting);
    m_rows.insert(entry.Name, row);
}

void UpdateTreeWidget::MarkDownloading(const QString& name)
{
    QTreeWidgetItem* row = m_rows.value(name);
    if (!row)
        return;
    row->setIcon(ColumnState, QIcon(kDownloadIcon));
    // Cleared so that the waiting text does not show behind the bar.
    row->setText(ColumnProgress, QString());
    auto* bar = new QProgressBar;
    bar->setRange(0, 100);
    bar->setFixedHeight(kBarHeight);
    setItemWidget(row, ColumnProgress, bar);
    row->setData(ColumnProgress, kStateRole, Downloading);
    m_current = row;
}

void UpdateTreeWidget::SetProgress(qint64 done, qint64 total)
{
    if (!m_current)
        return;
    // EndRow removes the bar but m_current stays set, so a late progress call for an ended row
    // stops here.
    auto* bar = qobject_cast<QProgressBar*>(itemWidget(m_current, ColumnProgress));
    if (!bar)
        return;
    if (total <= 0) {
        // The server did not say how large the file is.
        bar->setRange(0, 0);
        return;
    }
    // Restores the percent scale after a busy bar.
    bar->setRange(0, 100);
    // Rounds down: 999 of 1000 bytes gives 99. The clamp holds the bar at 100 when more than the
    // total arrives.
    bar->setValue(int(std::clamp<qint64>(done * 100 / total, 0, 100)));
    if (done < total)
        return;
    EndRow(m_current, Finished);
}

void UpdateTreeWidget::MarkFinished(const QString& name)
{
    // Covers downloads of unknown size, which SetProgress never ends, and keeps a failed row
    // failed.
    if (QTreeWidgetItem* row = m_rows.value(name); row && StateOf(row) < Finished)
        EndRow(row, Finished);
}

void UpdateTreeWidget::MarkFailed(const QString& name)
{
    // Also after every byte arrived: the file may still not be installed.
    if (QTreeWidgetItem* row = m_rows.value(name))
        EndRow(row, Failed);
}

bool UpdateTreeWidget::IsFinished(const QString& name) const
{
    const QTreeWidgetItem* row = m_rows.value(name);
    return row && StateOf(row) == Finished;
}

void UpdateTreeWidget::EndRow(QTreeWidgetItem* row, int state)
{
    removeItemWidget(row, ColumnProgress);
    const bool finished = state == Finished;
    row->setIcon(ColumnState, QIcon(finished ? kDoneIcon : kFailedIcon));
    row->setText(ColumnProgress, finished ? m_finishedText : m_failedText);
    row->setData(ColumnProgress, kStateRole, state);
}
