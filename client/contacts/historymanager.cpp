/*
 * Builds the history window, a search row above the record tree, and passes the tree's signals on
 * under the same names, so that users of the window need not connect to the tree. showHistory()
 * reloads the rows from the event log before it shows the window. slot_Search() only hides and
 * shows rows by the rule in MatchesFilter(); the records and the file stay untouched.
 */
#include "client/contacts/historymanager.h"

#include "client/shell/widgets/clearlineedit.h"
#include "client/contacts/historymanagertreewidget.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QSpacerItem>
#include <QVBoxLayout>

HistoryManager::HistoryManager(QWidget* parent)
    : PictureBkWndModel(parent)
{
    setObjectName(QStringLiteral("historyManager"));
    m_searchLabel = new QLabel(this);
    m_searchLabel->setObjectName(QStringLiteral("searchLabel"));
    // Dark text: the search row lies on the light part of the background,
    // where white would not show.
    QPalette pal = m_searchLabel->palette();
    pal.setColor(QPalette::WindowText, QColor(40, 60, 80));
    m_searchLabel->setPalette(pal);
    m_searchEdit = new ClearLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("searchEdit"));
    m_searchEdit->setFixedSize(200, 20);
    m_tree = new HistoryManagerTreeWidget(this);

    QGridLayout* grid = GetGridLayout();
    auto* searchRow = new QHBoxLayout;
    searchRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    searchRow->addWidget(m_searchLabel);
    searchRow->addItem(new QSpacerItem(10, 1, QSizePolicy::Fixed, QSizePolicy::Minimum));
    searchRow->addWidget(m_searchEdit);
    grid->addLayout(searchRow, 1, 0);
    auto* listBox = new QVBoxLayout;
    listBox->addWidget(m_tree);
    grid->addLayout(listBox, 2, 0);
    grid->setVerticalSpacing(5);
    LayoutTitleBar();
    retranslateUi();
    resize(Width, Height);

    connect(m_searchEdit, &QLineEdit::textChanged, this, &HistoryManager::slot_Search);
    connect(m_tree, &HistoryManagerTreeWidget::signal_StartChat, this, &HistoryManager::signal_StartChat);
    connect(m_tree, &HistoryManagerTreeWidget::signal_StartCall, this, &HistoryManager::signal_StartCall);
    connect(m_tree, &HistoryManagerTreeWidget::signal_Option, this, &HistoryManager::signal_Option);
    connect(m_tree, &HistoryManagerTreeWidget::signal_ClearAll, this, &HistoryManager::signal_ClearAll);
    connect(m_tree, &HistoryManagerTreeWidget::signal_DeleteCertainRecord, this,
            &HistoryManager::signal_DeleteCertainRecord);
    connect(m_tree, &HistoryManagerTreeWidget::signal_ViewProfile, this, &HistoryManager::signal_ViewProfile);
}

void HistoryManager::retranslateUi()
{
    const QString title = tr("Event History");
    setWindowTitle(title);
    SetTitle(title);
    // The column headers are set here, while the tree's own retranslateUi() covers its menu and
    // messages.
    m_tree->setHeaderLabels({tr("Type"), tr("Username"), tr("Nickname"), tr("Date and time"), tr("Duration")});
    m_searchLabel->setText(tr("Search"));
    m_searchEdit->setToolTip(tr("Enter keyword here"));
    m_tree->retranslateUi();
}

void HistoryManager::showHistory()
{
    reloadHistory();
    if (isMinimized())
        showNormal();
    else
        show();
    // Centring works from the default size of 750 by 550, which does not fit a maximized window.
    if (!IsMaximized())
        MoveToScreenCenter(Width, Height);
    // show() does not bring a window that is already visible to the front, so it is raised and
    // activated as well.
    raise();
    activateWindow();
}

void HistoryManager::reloadHistory()
{
    m_tree->loadEventLog();
}

bool HistoryManager::MatchesFilter(const QStringList& columns, const QString& nickname, const QString& text)
{
    // An empty text matches every row, so clearing the search edit brings all hidden rows back.
    if (text.isEmpty())
        return true;
    // contains() is case sensitive by default, so each column is tried with the text as typed, in
    // upper case and in lower case. Typing "anna" finds the login id "ANNA7" through the
    // upper-case form, but not "Anna7".
    const QString upper = text.toUpper();
    const QString lower = text.toLower();
    for (const QString& column : columns) {
        if (column.contains(text) || column.contains(upper) || column.contains(lower))
            return true;
    }
    // The nickname is matched without regard to case, as both sides are converted: "aNN" finds
    // "Anna" because "ANNA" contains "ANN".
    return nickname.toUpper().contains(upper) || nickname.toLower().contains(lower);
}

void HistoryManager::slot_Search(const QString& text)
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_tree->topLevelItem(i);
        // The type column is left out, since it carries an icon and no text.
        const QStringList columns = {row->text(HistoryManagerTreeWidget::ColumnLoginId),
                                     row->text(HistoryManagerTreeWidget::ColumnNickname),
                                     row->text(HistoryManagerTreeWidget::ColumnStart),
                                     row->text(HistoryManagerTreeWidget::ColumnDuration)};
        // Each row is judged afresh, so a shortened text can bring back rows hidden before.
        row->setHidden(!MatchesFilter(columns, row->text(HistoryManagerTreeWidget::ColumnNickname), text));
    }
}
