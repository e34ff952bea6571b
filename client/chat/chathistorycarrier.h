// The records area of the chat-records window: the title line above the
// record list. It forwards the window's calls to the list and the list's
// picked record to the window.
#pragma once

#include <QString>
#include <QWidget>

class ChatHistoryCarrierTitle;
class ChatHistoryView;

class ChatHistoryCarrier : public QWidget
{
    Q_OBJECT
public:
    explicit ChatHistoryCarrier(QWidget* parent = nullptr);

    void search(int range, const QString& keyword);
    void showNode(int kind, const QString& loginId, const QString& nickname);
    void gotoPage(int page, int pageCount, int recordCount);

    ChatHistoryView* view() const { return m_view; }
    ChatHistoryCarrierTitle* title() const { return m_title; }

signals:
    void signal_Preview(int, QString, QString, int, QString, QString, QString, QString);

private:
    ChatHistoryView* m_view = nullptr;
    ChatHistoryCarrierTitle* m_title = nullptr;
};
