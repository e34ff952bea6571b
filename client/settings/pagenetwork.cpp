#include "client/settings/pagenetwork.h"

#include "client/settings/settingstable.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

PageNetwork::PageNetwork(QWidget* parent)
    : QWidget(parent)
{
    m_groupBox = new QGroupBox(this);
    m_serverAddLabel = new QLabel(m_groupBox);
    m_serverAddEdit = new QLineEdit(m_groupBox);
    m_serverAddEdit->setObjectName(QStringLiteral("serverAddressEdit"));
    // Shown, not edited here. No length limit: a cut address would be saved
    // back by the next Save and break the sign-in.
    m_serverAddEdit->setEnabled(false);
    // Disabled, yet meant to be read.
    QPalette pal = m_serverAddEdit->palette();
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(64, 64, 64));
    m_serverAddEdit->setPalette(pal);
    m_serverAddEdit->setMinimumWidth(160);
    connect(m_serverAddEdit, &QLineEdit::textChanged, this, &PageNetwork::slot_ServerAddTextChanged);

    auto* row = new QHBoxLayout(m_groupBox);
    row->addWidget(m_serverAddLabel);
    row->addStretch();
    row->addWidget(m_serverAddEdit);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_groupBox);
    page->addStretch();

    retranslateUi();
}

void PageNetwork::loadSettings()
{
    // With the edit's signal connected: a load that changes the text marks
    // the address as an edit would.
    m_serverAddEdit->setText(SettingsTable::ReadText(QStringLiteral("ServerAddress")));
    m_serverAddEdit->setCursorPosition(0);
}

QString PageNetwork::serverAddress() const
{
    return m_serverAddEdit->text();
}

void PageNetwork::retranslateUi()
{
    m_groupBox->setTitle(tr("Network Settings"));
    m_serverAddLabel->setText(tr("Server Address"));
}

void PageNetwork::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void PageNetwork::slot_ServerAddTextChanged(const QString&)
{
    SettingsTable::Mark(SettingsTable::ServerAddress);
}
