#include "client/chat/chathistoryview.h"

#include "client/shell/customchathistorysqlquerymodel.h"
#include "client/chat/historylook.h"
#include "client/shell/pentagon.h"

#include <QEvent>
#include <QHeaderView>
#include <QSqlQuery>

namespace {

enum Column {
    ColId = 0,
    ColParticipant = 1,
    ColSenderAvatar = 2,
    ColSenderNickname = 3,
    ColSenderLoginId = 4,
    ColReceiverAvatar = 8,
    ColReceiverNickname = 9,
    ColReceiverLoginId = 10,
    ColDateTime = 14,
    ColFont = 15,
    ColColor = 16,
    ColPlainMsg = 17,
    ColMsg = 18,
};

} // namespace

ChatHistoryView::ChatHistoryView(QWidget* parent)
    : QTreeView(parent)
{
    HistoryLook::ApplyRowListLook(this, true);
    setFocusPolicy(Qt::NoFocus);
    setSortingEnabled(false);
    setWordWrap(false);
    // The avatar-index column is there only to be read: width 0 must stick.
    header()->setMinimumSectionSize(0);
    // One line to a record (no word wrap, a 20-pixel avatar): the height of
    // the first row is that of every row, so a page is laid out without
    // asking every cell for its size.
    setUniformRowHeights(true);

    connect(this, &QAbstractItemView::pressed, this, &ChatHistoryView::slot_TableClicked);
    if (CustomChatHistorySqlQueryModel* model = Pentagon::GetSqlModels()->GetChatHistoryModel())
        setModel(model);
    retranslateUi();
}

void ChatHistoryView::retranslateUi()
{
    setupColumns();
}

void ChatHistoryView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QTreeView::changeEvent(event);
}

void ChatHistoryView::setupColumns()
{
    QAbstractItemModel* m = model();
    if (!m)
        return;
    m_columnsSetUp = m->columnCount();
    for (int column : {ColId, ColParticipant, ColFont, ColColor, ColMsg})
        setColumnHidden(column, true);
    for (int column = ColSenderLoginId; column <= 13; ++column)
        setColumnHidden(column, true);
    m->setHeaderData(ColSenderNickname, Qt::Horizontal, tr("Nickname"), Qt::EditRole);
    m->setHeaderData(ColDateTime, Qt::Horizontal, tr("Time"), Qt::EditRole);
    m->setHeaderData(ColPlainMsg, Qt::Horizontal, tr("Message"), Qt::EditRole);
    header()->setSectionsMovable(false);
    if (header()->count() > ColPlainMsg) {
        header()->setSectionResizeMode(ColSenderAvatar, QHeaderView::Fixed);
        header()->setSectionResizeMode(ColSenderNickname, QHeaderView::Fixed);
        header()->setSectionResizeMode(ColPlainMsg, QHeaderView::Fixed);
    }
    setColumnWidth(ColSenderAvatar, 0);
    fitContentColumns();
}

void ChatHistoryView::fitContentColumns()
{
    resizeColumnToContents(ColSenderNickname);
    resizeColumnToContents(ColDateTime);
}

void ChatHistoryView::setNode(int kind, const QString& value)
{
    if (kind == 2)
        m_loginId = value;
}

int ChatHistoryView::RecordCount(const QString& loginId)
{
    QSqlQuery query;
    query.prepare(QStringLiteral("select count(id) from base_chat_history where chat_participant_loginid=?"));
    query.addBindValue(loginId);
    // A count that cannot be read is no records, never a previous count.
    if (query.exec() && query.last())
        return query.value(0).toInt();
    return 0;
}

int ChatHistoryView::search(int range, const QString& keyword)
{
    if (range != 0 && range != 1)
        return model() ? model()->rowCount() : 0;
    // The keyword is bound, so quotes in it are plain text; "%" and "_" keep
    // their like meaning ("%" alone lists every record of the range).
    QString statement = QStringLiteral("select * from base_chat_history where plain_msg like ?");
    if (range == 1)
        statement += QStringLiteral(" and chat_participant_loginid=?");
    statement += QStringLiteral(" order by id asc");
    QSqlQuery query;
    query.prepare(statement);
    query.addBindValue(QStringLiteral("%%1%").arg(keyword.trimmed()));
    if (range == 1)
        query.addBindValue(m_loginId);
    query.exec();
    // Hits may come from any contact: the columns fit them anew.
    runOnModel(std::move(query), QString());
    m_shown = ShownPage();
    return model() ? model()->rowCount() : 0;
}

void ChatHistoryView::gotoPage(int page, int pageCount, int recordCount)
{
    Q_UNUSED(recordCount);
    QSqlQuery query;
    const int target = pageCount <= 1 ? 1 : qBound(1, page, pageCount);
    // Rows are only ever added after a contact's last one, and removed all
    // at once: the page next to the one shown starts right after its last
    // id (or ends right before its first), found in the contact index
    // without walking past the pages before it.
    const bool shownFull = m_shown.page > 0 && m_shown.loginId == m_loginId && m_shown.rows == PageSize;
    if (pageCount <= 1) {
        query.prepare(QStringLiteral(
            "select * from base_chat_history where chat_participant_loginid=? order by id asc"));
        query.addBindValue(m_loginId);
    } else if (shownFull && target == m_shown.page + 1) {
        query.prepare(QStringLiteral("select * from base_chat_history where chat_participant_loginid=? and id>? "
                                     "order by id asc limit ?"));
        query.addBindValue(m_loginId);
        query.addBindValue(m_shown.lastId);
        query.addBindValue(PageSize);
    } else if (shownFull && target == m_shown.page - 1) {
        query.prepare(QStringLiteral("select * from (select * from base_chat_history where "
                                     "chat_participant_loginid=? and id<? order by id desc limit ?) order by id asc"));
        query.addBindValue(m_loginId);
        query.addBindValue(m_shown.firstId);
        query.addBindValue(PageSize);
    } else {
        // Every page, the last one too, reads a whole page's worth: a record
        // that arrived after the count still shows on the last page.
        query.prepare(QStringLiteral("select * from base_chat_history where chat_participant_loginid=? "
                                     "order by id asc limit ?, ?"));
        query.addBindValue(m_loginId);
        query.addBindValue((target - 1) * PageSize);
        query.addBindValue(PageSize);
    }
    query.exec();
    runOnModel(std::move(query), QStringLiteral("contact:") + m_loginId);
    rememberShownPage(pageCount <= 1 ? 0 : target);
}

void ChatHistoryView::rememberShownPage(int page)
{
    m_shown = ShownPage();
    const QAbstractItemModel* m = model();
    if (page <= 0 || !m || m->rowCount() == 0)
        return;
    bool firstOk = false;
    bool lastOk = false;
    m_shown.firstId = m->index(0, ColId).data().toLongLong(&firstOk);
    m_shown.lastId = m->index(m->rowCount() - 1, ColId).data().toLongLong(&lastOk);
    if (!firstOk || !lastOk)
        return;
    m_shown.page = page;
    m_shown.rows = m->rowCount();
    m_shown.loginId = m_loginId;
}

void ChatHistoryView::runOnModel(QSqlQuery&& query, const QString& rowsOf)
{
    auto* sqlModel = qobject_cast<QSqlQueryModel*>(model());
    if (!sqlModel)
        return;
    sqlModel->setQuery(std::move(query));
    // Fetch everything so the row count is the real hit count and the end of
    // the list is the newest record, not the end of the first batch.
    while (sqlModel->canFetchMore())
        sqlModel->fetchMore();
    // Hidden columns, widths and header texts outlive a new statement of the
    // same columns; they are set again only when the columns change. The
    // name and time columns fit the rows of each new contact or search,
    // not each page of the same contact (the same two people, times of one
    // width).
    if (sqlModel->columnCount() != m_columnsSetUp)
        setupColumns();
    else if (rowsOf.isEmpty() || rowsOf != m_fittedTo)
        fitContentColumns();
    m_fittedTo = sqlModel->rowCount() > 0 ? rowsOf : QString();
    scrollToBottom();
}

void ChatHistoryView::slot_TableClicked(const QModelIndex& index)
{
    if (!index.isValid() || !model())
        return;
    const QAbstractItemModel* m = model();
    auto cell = [m, &index](int column) { return m->index(index.row(), column).data(Qt::DisplayRole); };
    emit signal_Preview(cell(ColSenderAvatar).toInt(), cell(ColSenderNickname).toString(),
                        cell(ColSenderLoginId).toString(), cell(ColReceiverAvatar).toInt(),
                        cell(ColReceiverNickname).toString(), cell(ColReceiverLoginId).toString(),
                        cell(ColDateTime).toString(), cell(ColMsg).toString());
}
