/*
 * Keeps a short list of call records in step with a longer XML log. Loading streams through the
 * file and keeps the last records alone; the whole document is built when that fails or when a
 * record is added or deleted. Each row is tied to its record by position in m_positions, so
 * whatever adds or removes records must also correct those positions and m_recordCount. A change
 * runs in a fixed order: get the document, alter it and the rows, save, then tell the history
 * window to reload.
 */
#include "client/contacts/historytreewidget.h"

#include "interfaces/reservedunitids.h"
#include "client/shell/widgets/commonmenu.h"
#include "client/calls/historyitemwidget.h"
#include "client/shell/pentagon.h"
#include "client/contacts/recordlisthelper.h"
#include "platform/wintext.h"

#include <QContextMenuEvent>
#include <QFile>
#include <QXmlStreamReader>

namespace {

const QString kRecord = QStringLiteral("Record");
// Start times are written, read and shown in this one form, and the search reads the shown text.
// With another form the start times in existing files would no longer parse.
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd hh:mm:ss");
const QString kDurationFormat = QStringLiteral("hh:mm:ss");
// The record kind of a call that rang unanswered.
constexpr int kMissedCall = 2;

// Text that is not wholly a decimal number in int range gives 0: an empty text and "12a" both do.
int IntOf(const QString& text)
{
    bool ok = false;
    const int value = text.toInt(&ok, 10);
    return ok ? value : 0;
}

// A record from its attributes, whatever holds them (`attribute` gives an
// attribute's text, empty when missing).
template <typename Attribute>
RecordItem RecordFrom(Attribute attribute)
{
    RecordItem record;
    record.m_nKind = IntOf(attribute(QStringLiteral("Type")));
    record.m_startTime = QDateTime::fromString(attribute(QStringLiteral("StartDateTime")), kDateTimeFormat);
    // The text date form reads what kDurationFormat writes, such as "00:01:05".
    record.m_duration = QTime::fromString(attribute(QStringLiteral("Duration")), Qt::TextDate);
    StructFriendInfo participant;
    // Cut to the fields: a file may hold longer texts than a record can.
    platform::ToWide(attribute(QStringLiteral("LoginId")), participant.szLoginID);
    platform::ToWide(attribute(QStringLiteral("Nickname")), participant.szNickName);
    // Of the id's words the file holds just this one; callParticipant fills the others for a
    // telephone number.
    participant.globalID.nUnitID = IntOf(attribute(QStringLiteral("GlobalId")));
    record.m_participants.Add(participant);
    return record;
}

} // namespace

HistoryTreeWidget::HistoryTreeWidget(QWidget* parent)
    : QTreeWidget(parent)
    , m_file(QStringLiteral("EventLog"))
{
    setObjectName(QStringLiteral("historyTree"));
    RecordListHelper::SetUpList(this);
    // The columns must exist before they can be hidden. Their texts stay readable while hidden,
    // which the search depends on.
    setColumnCount(4);
    setHeaderHidden(true);
    for (int c = ColumnLoginId; c <= ColumnStart; ++c)
        setColumnHidden(c, true);

    // The actions start without text; retranslateUi names them, so it must run after all of them
    // exist.
    m_menu = new CommonMenu(this);
    m_chatAction = m_menu->addAction(QString(), this, &HistoryTreeWidget::slot_StartChat);
    m_callAction = m_menu->addAction(QString(), this, &HistoryTreeWidget::slot_StartCall);
    m_menu->addSeparator();
    m_deleteAction = m_menu->addAction(QString(), this, &HistoryTreeWidget::slot_DelCertainRecord);
    m_clearAction = m_menu->addAction(QString(), this, &HistoryTreeWidget::slot_ClearAllRecord);
    m_menu->addSeparator();
    m_optionAction = m_menu->addAction(QString(), this, &HistoryTreeWidget::signal_Option);
    m_menu->addSeparator();
    m_managerAction = m_menu->addAction(QString(), this, &HistoryTreeWidget::signal_HistoryManager);

    connect(this, &QTreeWidget::itemDoubleClicked, this, &HistoryTreeWidget::slot_TreeItemDoubleClicked);
    retranslateUi();
}

void HistoryTreeWidget::retranslateUi()
{
    m_chatAction->setText(tr("Start Chat"));
    m_callAction->setText(tr("Start Call"));
    m_deleteAction->setText(tr("Delete This Record"));
    m_clearAction->setText(tr("Clear All Records"));
    m_optionAction->setText(tr("Option..."));
    m_managerAction->setText(tr("History Manager"));
    m_clearQuestion = tr("Do you want to clear all records? (Attention : Unrecoverable)");
    m_phoneChatRefusal = tr("Sorry, you can not chat with phone.");
}

void HistoryTreeWidget::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QTreeWidget::changeEvent(event);
}

// ---------------------------------------------------------------- file form

RecordItem HistoryTreeWidget::recordFromElement(const QDomElement& e)
{
    return RecordFrom([&e](const QString& name) { return e.attribute(name); });
}

QDomElement HistoryTreeWidget::elementFromRecord(QDomDocument& doc, const RecordItem& record)
{
    // A record without participants is written with an empty one, so the element has the same
    // attributes either way.
    const StructFriendInfo participant =
        record.m_participants.empty() ? StructFriendInfo() : record.m_participants.front();
    QDomElement e = doc.createElement(kRecord);
    e.setAttribute(QStringLiteral("Type"), QString::number(record.m_nKind));
    e.setAttribute(QStringLiteral("StartDateTime"), record.m_startTime.toString(kDateTimeFormat));
    e.setAttribute(QStringLiteral("Duration"), record.m_duration.toString(kDurationFormat));
    e.setAttribute(QStringLiteral("LoginId"),
                   AccountXmlFile::XmlSafe(platform::FromWide(participant.szLoginID, LOGIN_ID_LEN)));
    e.setAttribute(QStringLiteral("Nickname"),
                   AccountXmlFile::XmlSafe(platform::FromWide(participant.szNickName, NICKNAME_LEN)));
    e.setAttribute(QStringLiteral("GlobalId"), QString::number(participant.globalID.nUnitID));
    return e;
}

StructFriendInfo HistoryTreeWidget::callParticipant(const StructFriendInfo& participant)
{
    StructFriendInfo p = participant;
    // nUnitID alone marks a telephone number, since a record read from the file has no other word
    // of the id.
    if (p.globalID.nUnitID == reservedunitids::PHONE_NUMBER_UNIT_ID) {
        p.globalID.nUnitType = reservedunitids::PHONE_NUMBER_UNIT_ID;
        p.globalID.nClusterId = reservedunitids::PHONE_NUMBER_UNIT_ID;
    }
    return p;
}

int HistoryTreeWidget::doubleClickAction()
{
    // Looked up at each double click, so a changed setting or another account counts at once.
    const QString key =
        GlobalSettings::AccountKey(Pentagon::GetCurrentUser()->GetAccount(), QStringLiteral("DBClickAction"));
    return Pentagon::GetGlobalSettings()->GetValue(key).toInt();
}

// ---------------------------------------------------------------- loading

int HistoryTreeWidget::countRecords(const QDomElement& root) const
{
    int n = 0;
    // Only direct children named "Record" count. readNewest, recordAt and trimRecords number the
    // records by the same rule, which keeps positions comparable.
    for (QDomElement e = root.firstChildElement(kRecord); !e.isNull(); e = e.nextSiblingElement(kRecord))
        ++n;
    return n;
}

int HistoryTreeWidget::loadEventLog()
{
    removeAllRows();
    // The document is read only when a change needs it: a long history
    // would otherwise be held whole, as a tree of nodes, to show 31 rows.
    m_file.clear();
    m_recordCount = 0;
    QList<RecordItem> newest;
    int count = 0;
    if (readNewest(&newest, &count)) {
        m_recordCount = count;
        // The rows come oldest first and each goes on top, so the newest ends uppermost. With 100
        // records the 31 kept ones get positions 69 to 99.
        for (int i = 0; i < newest.size(); ++i)
            insertRecordItem(newest.at(i), count - int(newest.size()) + i);
        return count;
    }
    // Not readable as an event log: the document's reading moves a damaged
    // file aside.
    if (m_file.load() != AccountXmlFile::Loaded)
        return 0;
    const QDomElement root = m_file.root();
    // Reached when the stream reading failed but the document could still be built.
    m_recordCount = countRecords(root);
    fillFromEventLog(root, m_recordCount);
    return m_recordCount;
}

bool HistoryTreeWidget::readNewest(QList<RecordItem>* newest, int* count) const
{
    QFile file(m_file.path());
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QXmlStreamReader xml(&file);
    // Another root name means this is no event log, even if the XML is well formed.
    if (!xml.readNextStartElement() || xml.name() != m_file.rootName())
        return false;
    // The shown ones: every record from the one fillFromEventLog starts at.
    constexpr int kept = ShownLimit + 1;
    int n = 0;
    // Attributes only: records are made of the kept ones alone.
    QList<QXmlStreamAttributes> last;
    while (xml.readNextStartElement()) {
        if (xml.name() == kRecord) {
            ++n;
            last.append(xml.attributes());
            // The oldest kept one falls out, so at most 31 sets of attributes are held however
            // long the file is.
            if (last.size() > kept)
                last.removeFirst();
        }
        // Moves to the end of this element, so that the next start element is its sibling and not
        // a child.
        xml.skipCurrentElement();
    }
    // Reads on past the root's end, so that damage behind it counts as an error too.
    while (!xml.atEnd())
        xml.readNext();
    if (xml.hasError())
        return false;
    // Filled in only after the whole file has proved readable; a false return leaves the caller's
    // list and count as they were.
    for (const QXmlStreamAttributes& attributes : std::as_const(last))
        newest->append(RecordFrom([&attributes](const QString& name) { return attributes.value(name).toString(); }));
    *count = n;
    return true;
}

void HistoryTreeWidget::fillFromEventLog(const QDomElement& root, int count)
{
    // With 100 records skip is 70 and the records counted 70 to 100 are shown, which makes 31.
    // With 31 records skip is 1 and nothing is left out.
    const int skip = count > ShownLimit ? count - ShownLimit : 0;
    int index = 0;
    for (QDomElement e = root.firstChildElement(kRecord); !e.isNull(); e = e.nextSiblingElement(kRecord)) {
        ++index;
        if (index < skip)
            continue;
        // index counts from 1, positions from 0.
        insertRecordItem(recordFromElement(e), index - 1);
    }
}

bool HistoryTreeWidget::readDocument()
{
    // A document already held may carry earlier changes, so it is used as it is and not read
    // again.
    if (m_file.hasRoot())
        return true;
    // A document lost since the last load (logout) or not read yet is read
    // now; a damaged file is moved aside there.
    const AccountXmlFile::LoadResult result = m_file.load();
    if (result == AccountXmlFile::Missing)
        m_file.startNew();
    // Without the loaded file the old positions point at no record. The rows stay, but deleting
    // one then finds position -1.
    if (result != AccountXmlFile::Loaded)
        m_positions.clear();
    m_recordCount = countRecords(m_file.root());
    return m_file.hasRoot();
}

QDomElement HistoryTreeWidget::recordAt(int position) const
{
    // Position -1, used for a row without a record, matches nothing and gives the null element.
    int index = 0;
    for (QDomElement e = m_file.root().firstChildElement(kRecord); !e.isNull();
         e = e.nextSiblingElement(kRecord), ++index) {
        if (index == position)
            return e;
    }
    return QDomElement();
}

void HistoryTreeWidget::insertRecordItem(const RecordItem& record, int position, bool atBottom)
{
    auto* row = new QTreeWidgetItem;
    row->setSizeHint(ColumnWidget, QSize(30, 32));
    // The row must be in the tree before setItemWidget can attach a widget to it.
    insertTopLevelItem(atBottom ? topLevelItemCount() : 0, row);
    setItemWidget(row, ColumnWidget, new HistoryItemWidget(record));
    const StructFriendInfo participant =
        record.m_participants.empty() ? StructFriendInfo() : record.m_participants.front();
    row->setText(ColumnLoginId, platform::FromWide(participant.szLoginID, LOGIN_ID_LEN));
    row->setText(ColumnNickname, platform::FromWide(participant.szNickName, NICKNAME_LEN));
    row->setText(ColumnStart, record.m_startTime.toString(kDateTimeFormat));
    m_positions.insert(row, position);
    emit signal_TreeEmpty(false);
}

// ---------------------------------------------------------------- changes

void HistoryTreeWidget::addRecord(const RecordItem& record)
{
    if (record.m_participants.GetSize() != 1)
        return;
    // Makes room for the new row: 31 become 30, then 31 again. The record of the row taken out
    // stays in the file.
    if (topLevelItemCount() > ShownLimit)
        takeRow(topLevelItem(topLevelItemCount() - 1));
    // After a clearing the old document may still be in memory; starting anew keeps its records
    // from being saved back into the file.
    if (!m_file.exists()) {
        m_file.startNew();
        m_recordCount = 0;
    }
    if (!readDocument())
        return;
    QDomElement element = elementFromRecord(m_file.document(), record);
    m_file.root().appendChild(element);
    // The new record's position is the count before it: with 5 records it gets 5 and the count
    // becomes 6.
    insertRecordItem(record, m_recordCount++);
    // Runs after the row is in, so that its position is corrected too, and before saving, so that
    // the file gets the trimmed document.
    trimRecords();
    saveEventLog();
    // Sent after saving, because the window takes its records from the file.
    emit signal_ManagerShouldReload();
}

void HistoryTreeWidget::trimRecords()
{
    if (m_recordCount <= MaxRecords)
        return;
    // Missed calls go first (the only records a caller makes without the
    // user), and of them the oldest of whoever has the most: a caller who
    // rings on and on pushes out his own, not the user's other records.
    QList<QDomElement> elements;
    // For each caller, the positions of the missed calls in ascending order, thus oldest first.
    QHash<QString, QList<int>> missed;
    for (QDomElement e = m_file.root().firstChildElement(kRecord); !e.isNull(); e = e.nextSiblingElement(kRecord)) {
        if (IntOf(e.attribute(QStringLiteral("Type"))) == kMissedCall) {
            // Telephone callers share one unit id and are told apart by login id. The slash keeps
            // "1" with "23" from equalling "12" with "3".
            const QString who =
                    e.attribute(QStringLiteral("GlobalId")) + QLatin1Char('/') + e.attribute(QStringLiteral("LoginId"));
            missed[who].append(int(elements.size()));
        }
        elements.append(e);
    }
    // How many of a caller's missed calls are already marked, which is also the index of the next
    // oldest one.
    QHash<QString, int> given;
    // Records are only marked at first; the document stays whole, so the positions hold while the
    // choice is made.
    QList<bool> dropped(elements.size(), false);
    int oldest = 0;
    for (int left = int(elements.size()); left > MaxRecords; --left) {
        QString most;
        int mostCount = 0;
        int mostFirst = -1;
        for (auto it = missed.cbegin(); it != missed.cend(); ++it) {
            const int taken = given.value(it.key());
            // Missed calls at 4, 9 and 12 with one taken leave a count of 2, and 9 is the next to
            // go.
            const int count = int(it.value().size()) - taken;
            if (count == 0)
                continue;
            const int first = it.value().at(taken);
            // On equal counts the older call goes. A hash has no fixed order, so without this the
            // choice would vary.
            if (count > mostCount || (count == mostCount && first < mostFirst)) {
                most = it.key();
                mostCount = count;
                mostFirst = first;
            }
        }
        if (mostFirst >= 0) {
            given[most] += 1;
        } else {
            // No missed call is left, so the oldest remaining record goes. The search cannot run
            // off the end, as more than MaxRecords are still unmarked.
            while (dropped[oldest])
                ++oldest;
            mostFirst = oldest;
        }
        dropped[mostFirst] = true;
    }
    // The rows shown keep their records' new positions; a row whose record
    // went goes too.
    QList<int> droppedBefore(elements.size() + 1, 0);
    // Entry i counts the records dropped before i. If 2 and 5 go, the record at 7 moves to 5; the
    // last entry is the total.
    for (int i = 0; i < elements.size(); ++i)
        droppedBefore[i + 1] = droppedBefore[i] + (dropped[i] ? 1 : 0);
    // Collected first, because takeRow removes from m_positions and would upset the loop over it.
    QList<QTreeWidgetItem*> gone;
    for (auto it = m_positions.begin(); it != m_positions.end(); ++it) {
        const int position = it.value();
        if (position < 0 || position >= elements.size())
            continue;
        if (dropped[position])
            gone.append(it.key());
        else
            it.value() = position - droppedBefore[position];
    }
    for (QTreeWidgetItem* row : std::as_const(gone))
        takeRow(row);
    for (int i = 0; i < elements.size(); ++i) {
        if (dropped[i])
            RecordListHelper::DetachElement(m_file.root(), elements.at(i));
    }
    m_recordCount = int(elements.size()) - droppedBefore[elements.size()];
    // Rows that went leave room for the next older records.
    while (topLevelItemCount() <= ShownLimit) {
        // Finds the oldest record shown. If the rows begin at 70, record 69 is added at the
        // bottom; without rows it starts from the newest record.
        int first = m_recordCount;
        for (const int position : std::as_const(m_positions))
            first = qMin(first, position);
        // The very first record is already shown, so nothing older can fill the space.
        if (first <= 0)
            break;
        insertRecordItem(recordFromElement(recordAt(first - 1)), first - 1, true);
    }
}

void HistoryTreeWidget::takeRow(QTreeWidgetItem* row)
{
    if (!row)
        return;
    // Taken out of the map before the row is deleted, so that no entry keeps a dead pointer.
    m_positions.remove(row);
    removeItemWidget(row, ColumnWidget);
    delete row;
}

void HistoryTreeWidget::removeAllRows()
{
    // Deletes the rows, so the positions keyed by their pointers must go with them.
    clear();
    m_positions.clear();
}

void HistoryTreeWidget::resetHistory()
{
    removeAllRows();
    // With no document held, the next change reads the file again through readDocument.
    m_file.clear();
    m_recordCount = 0;
}

bool HistoryTreeWidget::saveEventLog()
{
    return m_file.save();
}

void HistoryTreeWidget::slot_DelCertainRecord()
{
    QTreeWidgetItem* row = currentItem();
    if (!row || !m_file.exists() || !readDocument())
        return;
    // Looked up after readDocument, which may have cleared the positions.
    const int position = m_positions.value(row, -1);
    RecordListHelper::DetachElement(m_file.root(), recordAt(position));
    if (position >= 0) {
        --m_recordCount;
        // Later records move up by one: after deleting position 5, the record at 6 is at 5.
        for (auto it = m_positions.begin(); it != m_positions.end(); ++it) {
            if (it.value() > position)
                --it.value();
        }
    }
    takeRow(row);
    if (topLevelItemCount() == 0)
        emit signal_TreeEmpty(true);
    saveEventLog();
    emit signal_ManagerShouldReload();
}

void HistoryTreeWidget::slot_ClearAllRecord()
{
    // Only asks; the clearing itself is in slot_ConfirmClear, handed over here.
    RecordListHelper::AskQuestion(this, &HistoryTreeWidget::slot_ConfirmClear, m_clearQuestion);
}

void HistoryTreeWidget::slot_ConfirmClear()
{
    // The document stays: the next record finds no file and starts anew.
    removeAllRows();
    m_file.remove();
    // Sent once the file is removed, so that a reload does not bring the old records back.
    emit signal_ManagerShouldReload();
    emit signal_TreeEmpty(true);
}

// ---------------------------------------------------------------- chat and call

HistoryItemWidget* HistoryTreeWidget::rowWidget(QTreeWidgetItem* row) const
{
    return row ? qobject_cast<HistoryItemWidget*>(itemWidget(row, ColumnWidget)) : nullptr;
}

bool HistoryTreeWidget::currentParticipant(StructFriendInfo& out) const
{
    // The participant comes from the row's widget, so a chat or call needs no document.
    HistoryItemWidget* w = rowWidget(currentItem());
    if (!w)
        return false;
    w->firstParticipant(out);
    return true;
}

void HistoryTreeWidget::startChatWith(const StructFriendInfo& participant)
{
    if (participant.globalID.nUnitID == reservedunitids::PHONE_NUMBER_UNIT_ID) {
        RecordListHelper::ShowInformation(m_phoneChatRefusal);
        return;
    }
    emit signal_StartChat(participant);
}

void HistoryTreeWidget::startCallWith(const StructFriendInfo& participant)
{
    emit signal_StartCall(RecordListHelper::CallList(callParticipant(participant)));
}

void HistoryTreeWidget::slot_StartChat()
{
    StructFriendInfo p;
    if (currentParticipant(p))
        startChatWith(p);
}

void HistoryTreeWidget::slot_StartCall()
{
    StructFriendInfo p;
    if (currentParticipant(p))
        startCallWith(p);
}

void HistoryTreeWidget::slot_TreeItemDoubleClicked(QTreeWidgetItem*, int)
{
    // Works on the current row; the item passed by the signal is not used.
    StructFriendInfo p;
    if (!currentParticipant(p))
        return;
    if (doubleClickAction() != 0)
        startCallWith(p);
    else
        startChatWith(p);
}

// ---------------------------------------------------------------- look

void HistoryTreeWidget::contextMenuEvent(QContextMenuEvent* event)
{
    QTreeWidgetItem* row = itemAt(event->pos());
    if (!row)
        return;
    // The menu's actions work on the current row, so the row under the pointer is selected before
    // the menu opens.
    RecordListHelper::SelectRow(this, row);
    RecordListHelper::PopupMenu(m_menu, event->globalPos());
}

void HistoryTreeWidget::mouseMoveEvent(QMouseEvent*)
{
    // The base class is not called, so dragging over the rows does not select them.
    setCursor(Qt::ArrowCursor);
}
