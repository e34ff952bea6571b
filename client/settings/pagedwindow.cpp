/*
 * Builds a two-pane window in which a row of the navigation list and a widget of the page stack
 * share one index. SelectPage moves only the list's current row; the list's signal then turns the
 * stack, from which currentPage reads. Hiding a page hides its list entry alone, so the other
 * pages keep their numbers.
 */
#include "client/settings/pagedwindow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>

PagedWindow::PagedWindow(int pageCount)
    : PictureBkWndModel(nullptr)
    , m_pageCount(pageCount)
{
    SetWindowStyle(1);
    m_nav = new QListWidget(this);
    m_nav->setFixedWidth(140);
    m_pages = new QStackedWidget(this);
    for (int i = 0; i < pageCount; ++i) {
        m_nav->addItem(QString());
        auto* page = new QLabel(m_pages);
        page->setAlignment(Qt::AlignTop | Qt::AlignLeft);
        m_pages->addWidget(page);
    }
    auto* row = new QHBoxLayout;
    row->addWidget(m_nav);
    row->addWidget(m_pages, 1);
    GetGridLayout()->addLayout(row, 1, 0);
    connect(m_nav, SIGNAL(currentRowChanged(int)), m_pages, SLOT(setCurrentIndex(int)));
}

int PagedWindow::currentPage() const
{
    return m_pages->currentIndex();
}

void PagedWindow::SelectPage(int page)
{
    m_nav->setCurrentRow(page >= 0 && page < m_pageCount ? page : 0);
}

void PagedWindow::SetPageHidden(int page, bool hidden)
{
    if (page >= 0 && page < m_pageCount)
        m_nav->item(page)->setHidden(hidden);
}

void PagedWindow::SetPageNames(const QStringList& names)
{
    for (int i = 0; i < m_pageCount && i < names.size(); ++i) {
        m_nav->item(i)->setText(names[i]);
        // The cast holds because the constructor puts nothing but labels in the stack.
        static_cast<QLabel*>(m_pages->widget(i))->setText(names[i]);
    }
}

void PagedWindow::PlaceOnScreen()
{
    resize(650, 500);
    MoveToScreenCenter(650, 500);
}
