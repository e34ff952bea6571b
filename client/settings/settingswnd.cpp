#include "settingswnd.h"

#include "pentagon.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QStackedWidget>

SettingsWnd::SettingsWnd()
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

void SettingsWnd::showPage(int page)
{
    const int state = Pentagon::GetSharedState()->GetValue();
    m_signedInShown = state != 0 && state != 1;
    for (int i = kFirstSignedInPage; i < kPageCount; ++i)
        m_nav->item(i)->setHidden(!m_signedInShown);
    if (page < 0 || page >= kPageCount || (!m_signedInShown && page >= kFirstSignedInPage))
        page = 0;
    m_nav->setCurrentRow(page);
    resize(650, 500);
    MoveToScreenCenter(650, 500);
    show();
}

int SettingsWnd::currentPage() const
{
    return m_pages->currentIndex();
}

void SettingsWnd::slot_Logout()
{
    hide();
}

void SettingsWnd::OnClosed()
{
    emit signal_SettingsWidgetClose();
}

void SettingsWnd::retranslateUi()
{
    SetTitle(tr("Settings"));
    setWindowTitle(tr("Settings"));
    const QString names[kPageCount] = {tr("General"), tr("Network"),  tr("E-Box"),
                                       tr("Audio"),   tr("IP Call"), tr("Hot Keys")};
    for (int i = 0; i < kPageCount; ++i) {
        m_nav->item(i)->setText(names[i]);
        static_cast<QLabel*>(m_pages->widget(i))->setText(names[i]);
    }
}
