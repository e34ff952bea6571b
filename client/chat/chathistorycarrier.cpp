/*
 * Stacks the title line over the record list and keeps the two in step. A search or a change of
 * contact updates both parts, while paging touches only the list. A record picked in the list
 * leaves through a signal joined directly to this widget's own.
 */
#include "client/chat/chathistorycarrier.h"

#include "client/chat/chathistorycarriertitle.h"
#include "client/chat/chathistoryview.h"

#include <QVBoxLayout>

ChatHistoryCarrier::ChatHistoryCarrier(QWidget* parent)
    : QWidget(parent)
{
    m_title = new ChatHistoryCarrierTitle(this);
    m_view = new ChatHistoryView(this);
    m_view->setFrameShape(QFrame::NoFrame);
    m_view->setFrameShadow(QFrame::Plain);
    connect(m_view, &ChatHistoryView::signal_Preview, this, &ChatHistoryCarrier::signal_Preview);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_title);
    layout->addWidget(m_view);
}

void ChatHistoryCarrier::search(int range, const QString& keyword)
{
    m_title->showSearchResult(m_view->search(range, keyword));
}

void ChatHistoryCarrier::showNode(int kind, const QString& loginId, const QString& nickname)
{
    // The title takes the nickname first, the reverse of the order here; both are strings, so a
    // swap would still compile.
    m_title->showContact(nickname, loginId);
    m_view->setNode(kind, loginId);
}

void ChatHistoryCarrier::gotoPage(int page, int pageCount, int recordCount)
{
    m_view->gotoPage(page, pageCount, recordCount);
}
