// The list of stored chat records in the chat-records window: one page of a
// contact (100 records, oldest page first) or the hits of a keyword search,
// over the hub's shared chat-history model. Pressing a row hands the record on.
#pragma once

#include <QString>
#include <QTreeView>

class QSqlQuery;

class ChatHistoryView : public QTreeView
{
    Q_OBJECT
public:
    static constexpr int PageSize = 100;

    explicit ChatHistoryView(QWidget* parent = nullptr);

    void retranslateUi();
    void setupColumns();
    // Kind 2 (a contact) makes the login id the contact of pages and of the
    // narrowed search; other kinds are ignored.
    void setNode(int kind, const QString& value);
    // Range 0: every contact; 1: the current contact; else nothing is run.
    // Answers the number of rows the list then holds.
    int search(int range, const QString& keyword);
    void gotoPage(int page, int pageCount, int recordCount);

    QString loginId() const { return m_loginId; }

    // Stored records of one contact; 0 when they cannot be counted.
    static int RecordCount(const QString& loginId);

signals:
    void signal_Preview(int senderAvatar, QString senderNickname, QString senderLoginId, int receiverAvatar,
                        QString receiverNickname, QString receiverLoginId, QString dateTime, QString html);

public slots:
    void slot_TableClicked(const QModelIndex& index);

protected:
    void changeEvent(QEvent* event) override;

private:
    // The contact's page that the list shows, as far as paging to its
    // neighbours needs it; page 0 when the list shows no such page.
    struct ShownPage
    {
        int page = 0;
        int rows = 0;
        qint64 firstId = 0;
        qint64 lastId = 0;
        QString loginId;
    };

    // Hands the statement to the model and shows its end: the newest record.
    // `rowsOf` names where the rows come from ("contact:" and the login id
    // for a contact's pages, empty for search hits).
    void runOnModel(QSqlQuery&& query, const QString& rowsOf);
    void fitContentColumns();
    void rememberShownPage(int page);

    QString m_loginId;
    ShownPage m_shown;
    // The model's column count when the columns were last set up.
    int m_columnsSetUp = -1;
    // Where the rows came from when the name and time columns last fitted
    // rows; empty when they fitted none.
    QString m_fittedTo;
};
