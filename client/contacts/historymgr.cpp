/*
 * Joins the parts of the history page: what the list and the history window report is passed on
 * under the page's own signals or answered here by reloading, clearing or showing the label. A
 * successful login fills the list, a new record goes through the list into the file, and a logout
 * empties the list and drops the window. Changes made in the list and in the window reach each
 * other through this class.
 */
#include "client/contacts/historymgr.h"

#include "interfaces/reservedunitids.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/contacts/historymanager.h"
#include "client/contacts/historytreewidget.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

HistoryMgr::HistoryMgr(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("historyPage"));
    m_searchEdit = new ClearLineEdit(this);
    m_searchEdit->setObjectName(QStringLiteral("historySearch"));
    m_searchEdit->setFixedHeight(20);
    m_tree = new HistoryTreeWidget(this);
    // The label belongs to no layout: it floats over the list, and resizeEvent places it.
    m_emptyLabel = new QLabel(this);
    m_emptyLabel->setObjectName(QStringLiteral("emptyHistoryLabel"));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_searchEdit);
    layout->addWidget(m_tree);

    // textEdited comes from typing alone, so a text set by the program does not filter the list.
    connect(m_searchEdit, &QLineEdit::textEdited, this, &HistoryMgr::slot_FilterContact);
    connect(m_tree, &HistoryTreeWidget::signal_StartChat, this, &HistoryMgr::signal_StartChat);
    connect(m_tree, &HistoryTreeWidget::signal_StartCall, this, &HistoryMgr::signal_StartCall);
    connect(m_tree, &HistoryTreeWidget::signal_Option, this, &HistoryMgr::signal_Option);
    connect(m_tree, &HistoryTreeWidget::signal_TreeEmpty, this, &HistoryMgr::slot_TreeEmpty);
    connect(m_tree, &HistoryTreeWidget::signal_HistoryManager, this, &HistoryMgr::slot_HistoryManager);
    connect(m_tree, &HistoryTreeWidget::signal_ManagerShouldReload, this, &HistoryMgr::slot_ManagerShouldReload);

    retranslateUi();
    m_emptyLabel->raise();
}

HistoryMgr::~HistoryMgr()
{
    // The window has no parent to delete it. The pointer is null once the window is gone, and
    // deleting null does nothing.
    delete m_manager;
}

void HistoryMgr::retranslateUi()
{
    m_emptyLabel->setText(tr("No records yet"));
    m_emptyLabel->adjustSize();
    // A search the user typed stays; only a shown hint is replaced.
    const QString shown = m_searchEdit->text();
    if (shown.isEmpty() || shown == m_searchEdit->HintText())
        m_searchEdit->SetHintText(tr("Enter keywords here"));
    m_searchEdit->setToolTip(tr("Enter keywords here to search record"));
    m_tree->retranslateUi();
}

void HistoryMgr::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void HistoryMgr::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_emptyLabel->move(width() / 2 - 35, height() / 3);
}

void HistoryMgr::slot_OnLogined(int result, const StructFriendInfo&)
{
    if (result == 0)
        slot_LoadHistory();
}

void HistoryMgr::slot_AddRecord(const RecordItem& record)
{
    // front() below needs a participant, and the list takes no record with several.
    if (record.m_participants.GetSize() != 1)
        return;
    m_tree->addRecord(record);
    const StructFriendInfo& participant = record.m_participants.front();
    // The recent contacts are listed by login id: a caller the service had
    // not named yet is in the history but not among them.
    if (participant.globalID.nUnitID != reservedunitids::PHONE_NUMBER_UNIT_ID && participant.szLoginID[0] != 0)
        emit signal_RecentContact(participant);
}

void HistoryMgr::slot_LoadHistory()
{
    // The count is of the file's records, not of the rows shown; a file that could not be read
    // also gives 0.
    m_emptyLabel->setVisible(m_tree->loadEventLog() == 0);
}

void HistoryMgr::slot_TreeEmpty(bool empty)
{
    m_emptyLabel->setVisible(empty);
}

void HistoryMgr::slot_Logout()
{
    m_tree->resetHistory();
    m_emptyLabel->setVisible(true);
    // Later, not now: the logout may run inside one of the window's own
    // signals.
    if (HistoryManager* window = m_manager) {
        // Cleared before the delayed deletion, so that slot_HistoryManager makes a new window
        // instead of showing the one about to go.
        m_manager = nullptr;
        window->hide();
        window->deleteLater();
    }
}

bool HistoryMgr::MatchesFilter(const QString& loginId, const QString& nickname, const QString& start,
                               const QString& text)
{
    if (text.isEmpty())
        return true;
    const QString upper = text.toUpper();
    const QString lower = text.toLower();
    // The login id and start text match only as typed, all upper or all lower case: "aBc" finds
    // "ABC" and "abc" here but not "Abc". The nickname gets a caseless comparison below, which
    // finds "Abc" too.
    for (const QString* column : {&loginId, &nickname, &start}) {
        if (column->contains(text) || column->contains(upper) || column->contains(lower))
            return true;
    }
    return nickname.toUpper().contains(upper) || nickname.toLower().contains(lower);
}

void HistoryMgr::slot_FilterContact(const QString& text)
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* row = m_tree->topLevelItem(i);
        row->setHidden(!MatchesFilter(row->text(HistoryTreeWidget::ColumnLoginId),
                                      row->text(HistoryTreeWidget::ColumnNickname),
                                      row->text(HistoryTreeWidget::ColumnStart), text));
    }
}

void HistoryMgr::slot_HistoryManager()
{
    // The connections are made once, along with the window; made at each showing they would
    // deliver every signal several times.
    if (!m_manager) {
        m_manager = new HistoryManager(nullptr);
        connect(m_manager, &HistoryManager::signal_StartChat, this, &HistoryMgr::signal_StartChat);
        connect(m_manager, &HistoryManager::signal_StartCall, this, &HistoryMgr::signal_StartCall);
        connect(m_manager, &HistoryManager::signal_Option, this, &HistoryMgr::signal_Option);
        connect(m_manager, &HistoryManager::signal_ClearAll, this, &HistoryMgr::slot_ClearAllFromManager);
        // A deletion there shifts the positions the list keeps for its rows, so the list is read
        // again from the file.
        connect(m_manager, &HistoryManager::signal_DeleteCertainRecord, this, &HistoryMgr::slot_LoadHistory);
        connect(m_manager, &HistoryManager::signal_ViewProfile, this, &HistoryMgr::signal_ViewProfile);
    }
    m_manager->showHistory();
}

void HistoryMgr::slot_ClearAllFromManager()
{
    // This sends no signal_TreeEmpty, so the label is shown from here.
    m_tree->removeAllRows();
    m_emptyLabel->setVisible(true);
}

void HistoryMgr::slot_ManagerShouldReload()
{
    if (m_manager)
        m_manager->reloadHistory();
}

void HistoryMgr::slot_OnGetCertainUserInfoByGlobalID_History(int, int result, StructFriendInfo& info)
{
    if (result == 0)
        emit signal_OnGetCertainUserInfoByGlobalID_Contact(0, 0, info);
}
