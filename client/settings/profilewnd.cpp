#include "profilewnd.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>

ProfileWnd::ProfileWnd()
    : PictureBkWndModel(nullptr)
{
    SetWindowStyle(1);
    m_nav = new QListWidget(this);
    m_nav->setFixedWidth(140);
    m_pages = new QStackedWidget(this);
    for (int i = 0; i < kPageCount; ++i) {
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
    retranslateUi();
}

void ProfileWnd::showPage(int page)
{
    m_nav->setCurrentRow(page >= 0 && page < kPageCount ? page : 0);
    resize(650, 500);
    MoveToScreenCenter(650, 500);
    showNormal();
    activateWindow();
}

int ProfileWnd::currentPage() const
{
    return m_pages->currentIndex();
}

void ProfileWnd::slot_OnModifiedMyInfo(int, int) {}
void ProfileWnd::slot_OnModifiedPassword(int, int) {}
void ProfileWnd::slot_OnSetPrivacy(int, int) {}
void ProfileWnd::slot_OnGetPrivacy(int, int, LOGICGLOBALID, int, int) {}

void ProfileWnd::slot_Logout()
{
    hide();
}

void ProfileWnd::OnClosed()
{
    emit singal_ProfileWidgetClose();
}

void ProfileWnd::retranslateUi()
{
    SetTitle(tr("Profile"));
    setWindowTitle(tr("Profile"));
    const QString names[kPageCount] = {tr("Personal"), tr("Security"), tr("Privacy")};
    for (int i = 0; i < kPageCount; ++i) {
        m_nav->item(i)->setText(names[i]);
        static_cast<QLabel*>(m_pages->widget(i))->setText(names[i]);
    }
}
