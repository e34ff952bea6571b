#include "client/settings/weblinkmgr.h"

#include <QEvent>
#include <QLabel>
#include <QVBoxLayout>

WebLinkMgr::WebLinkMgr(QWidget* parent)
    : QWidget(parent)
{
    m_title = new QLabel(this);
    m_title->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_title);
    layout->addStretch(1);
    retranslateUi();
}

void WebLinkMgr::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void WebLinkMgr::retranslateUi()
{
    m_title->setText(tr("Personal Control Panel"));
}
