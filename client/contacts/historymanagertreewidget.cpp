/*
 * Shows the event log as one row per record and carries out the menu and double-click actions on
 * it. loadEventLog() reads the file and fillFromEventLog() makes the rows, keeping for each row a
 * copy of the record and the XML element it came from. Chat, call and profile take the first
 * participant of the current row and emit a signal, while deleting detaches the stored element and
 * saves the file. Both maps are keyed by row pointer, so they must change together with the rows.
 */
#include "client/contacts/historymanagertreewidget.h"

#include "interfaces/reservedunitids.h"
#include "client/shell/widgets/commonmenu.h"
#include "client/calls/historyitemwidget.h"
#include "client/contacts/historytreewidget.h"
#include "client/contacts/recordlisthelper.h"
#include "platform/wintext.h"

#include <QContextMenuEvent>

namespace {
const QString kRecord = QStringLiteral("Record");
} // namespace

HistoryManagerTreeWidget::HistoryManagerTreeWidget(QWidget* parent)
    : QTreeWidget(parent)
    , m_file(QStringLiteral("EventLog"))
{
    setObjectName(QStringLiteral("historyManagerTree"));
    RecordListHelper::SetUpList(this);
    setAlternatingRowColors(true);
    setColumnCount(5);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setColumnWidth(ColumnType, 50);
    setColumnWidth(ColumnLoginId, 150);
    setColumnWidth(ColumnNickname, 150);
    setColumnWidth(ColumnStart, 170);

    m_menu = new CommonMenu(this);
    // The actions are created without text; retranslateUi() fills them in at the end of the
    // constructor and needs all of them to exist by then.
    m_chatAction = m_menu->addAction(QString(), this, &HistoryManagerTreeWidget::slot_StartChat);
    m_callAction = m_menu->addAction(QString(), this, &HistoryManagerTreeWidget::slot_StartCall);
    m_menu->addSeparator();
    m_deleteAction = m_menu->addAction(QString(), this, &HistoryManagerTreeWidget::slot_DelCertainRecord);
    m_clearAction = m_menu->addAction(QString(), this, &HistoryManagerTreeWidget::slot_ClearAllRecord);
    m_menu->addSeparator();
    // Connected straight to the signal, since this action needs no current record.
    m_optionAction = m_menu->addAction(QString(), this, &HistoryManagerTreeWidget::signal_Option);
    m_menu->addSeparator();
    m_profileAction = m_menu->addAction(QString(), this, &HistoryManagerTreeWidget::slot_ViewProfile);

    connect(this, &QTreeWidget::itemDoubleClicked, this, &HistoryManagerTreeWidget::slot_TreeItemDoubleClicked);
    retranslateUi();
}

void HistoryManagerTreeWidget::retranslateUi()
{
    m_chatAction->setText(tr("Start Chat"));
    m_callAction->setText(tr("Start Call"));
    m_deleteAction->setText(tr("Delete This Record"));
    m_clearAction->setText(tr("Clear All Records"));
    m_optionAction->setText(tr("Option..."));
    m_profileAction->setText(tr("View Profile"));
    m_clearQuestion = tr("Do you want to clear all records? (Attention : Unrecoverable)");
    m_phoneChatRefusal = tr("Sorry, you can not chat with phone.");
    m_phoneProfileRefusal = tr("Sorry, you can not view profile of a phone user.");
}

void HistoryManagerTreeWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QTreeWidget::changeEvent(event);
}

void HistoryManagerTreeWidget::removeAllRows()
{
    // clear() deletes the items, which leaves the map keys dangling until both maps are emptied
    // too. The document held by m_file is not touched.
    clear();
    m_elements.clear();
    m_records.clear();
}

void HistoryManagerTreeWidget::loadEventLog()
{
    // The old rows go before the load is tried, so a failed load leaves an empty list and not a
    // stale one.
    removeAllRows();
    if (m_file.load() != AccountXmlFile::Loaded)
        return;
    fillFromEventLog(m_file.root());
}

void HistoryManagerTreeWidget::fillFromEventLog(const QDomElement& root)
{
    // Rows are added in document order, and elements with another name are passed over.
    for (QDomElement e = root.firstChildElement(kRecord); !e.isNull(); e = e.nextSiblingElement(kRecord)) {
        const RecordItem record = HistoryTreeWidget::recordFromElement(e);
        // front() needs at least one participant, so this relies on recordFromElement() to supply
        // one. The reference points into `record` and is good for this pass only.
        const StructFriendInfo& p = record.m_participants.front();
        auto* row = new QTreeWidgetItem(this);
        const QString icon = HistoryItemWidget::KindIcon(record.m_nKind);
        if (!icon.isEmpty())
            row->setIcon(ColumnType, QIcon(icon));
        row->setText(ColumnLoginId, platform::FromWide(p.szLoginID, LOGIN_ID_LEN));
        row->setText(ColumnNickname, platform::FromWide(p.szNickName, NICKNAME_LEN));
        row->setText(ColumnStart, record.m_startTime.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
        row->setText(ColumnDuration, record.m_duration.toString(QStringLiteral("hh:mm:ss")));
        m_records.insert(row, record);
        // A QDomElement is a shared handle to its node, not a copy, so slot_DelCertainRecord() can
        // later detach this very node from the document.
        m_elements.insert(row, e);
    }
}

bool HistoryManagerTreeWidget::saveEventLog()
{
    return m_file.save();
}

bool HistoryManagerTreeWidget::currentParticipant(StructFriendInfo& out) const
{
    QTreeWidgetItem* row = currentItem();
    // With no current row the result is false and `out` stays as it was; the callers then do
    // nothing.
    if (!row || !m_records.contains(row))
        return false;
    const RecordItem record = m_records.value(row);
    out = record.m_participants.empty() ? StructFriendInfo() : record.m_participants.front();
    return true;
}

void HistoryManagerTreeWidget::startChatWith(const StructFriendInfo& participant)
{
    // Phone entries are known by their unit id. The test sits here so that the menu and the double
    // click refuse them alike.
    if (participant.globalID.nUnitID == reservedunitids::PHONE_NUMBER_UNIT_ID) {
        RecordListHelper::ShowInformation(m_phoneChatRefusal);
        return;
    }
    emit signal_StartChat(participant);
}

void HistoryManagerTreeWidget::startCallWith(const StructFriendInfo& participant)
{
    // Unlike chat, a call is not refused for a phone entry; the participant goes through
    // callParticipant() before it is put into the list.
    emit signal_StartCall(RecordListHelper::CallList(HistoryTreeWidget::callParticipant(participant)));
}

void HistoryManagerTreeWidget::slot_StartChat()
{
    StructFriendInfo p;
    if (currentParticipant(p))
        startChatWith(p);
}

void HistoryManagerTreeWidget::slot_StartCall()
{
    StructFriendInfo p;
    if (currentParticipant(p))
        startCallWith(p);
}

void HistoryManagerTreeWidget::slot_TreeItemDoubleClicked(QTreeWidgetItem*, int)
{
    StructFriendInfo p;
    if (!currentParticipant(p))
        return;
    // Read again at each double click, so a changed setting counts at once: 0 starts a chat, any
    // other value a call.
    if (HistoryTreeWidget::doubleClickAction() != 0)
        startCallWith(p);
    else
        startChatWith(p);
}

void HistoryManagerTreeWidget::slot_ViewProfile()
{
    StructFriendInfo p;
    if (!currentParticipant(p))
        return;
    if (p.globalID.nUnitID == reservedunitids::PHONE_NUMBER_UNIT_ID) {
        RecordListHelper::ShowInformation(m_phoneProfileRefusal);
        return;
    }
    emit signal_ViewProfile(ProfileFlag, p.globalID);
}

void HistoryManagerTreeWidget::slot_DelCertainRecord()
{
    QDomElement root = m_file.root();
    QTreeWidgetItem* row = currentItem();
    if (root.isNull() || !row)
        return;
    // The element is detached first because its lookup needs the map entry. Both entries then go
    // before the row is deleted, so neither map keeps a key to freed memory.
    RecordListHelper::DetachElement(root, m_elements.value(row));
    m_elements.remove(row);
    m_records.remove(row);
    delete row;
    // Saving comes before the signal, so a listener that reads the log again finds the record gone
    // once the save has succeeded.
    saveEventLog();
    emit signal_DeleteCertainRecord();
}

void HistoryManagerTreeWidget::slot_ClearAllRecord()
{
    // Nothing is cleared at this point; slot_ConfirmClear() does that and is handed over with the
    // question.
    RecordListHelper::AskQuestion(this, &HistoryManagerTreeWidget::slot_ConfirmClear, m_clearQuestion);
}

void HistoryManagerTreeWidget::slot_ConfirmClear()
{
    removeAllRows();
    m_file.remove();
    emit signal_ClearAll();
}

void HistoryManagerTreeWidget::contextMenuEvent(QContextMenuEvent* event)
{
    // A click beneath the last row hits no item, and no menu opens.
    QTreeWidgetItem* row = itemAt(event->pos());
    if (!row)
        return;
    // The menu's slots work on currentItem(), so the row under the pointer is selected before the
    // menu opens.
    RecordListHelper::SelectRow(this, row);
    RecordListHelper::PopupMenu(m_menu, event->globalPos());
}

void HistoryManagerTreeWidget::mouseMoveEvent(QMouseEvent*)
{
    // The base handler is not called, so dragging with the button held does not move the selection
    // from row to row.
    setCursor(Qt::ArrowCursor);
}
