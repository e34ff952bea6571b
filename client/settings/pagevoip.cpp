/*
 * Builds the page, fills its two fields from the global settings and notes which of them changed.
 * Nothing is written to the store here: a text change only marks the matching key in
 * SettingsTable, and the accessors return the current texts. loadSettings goes through the same
 * text change signals, so loading and marking are linked.
 */
#include "client/settings/pagevoip.h"

#include "client/settings/settingstable.h"
#include "client/shell/pentagon.h"

#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

PageVoIP::PageVoIP(QWidget* parent)
    : QWidget(parent)
{
    // Neither field is edited here, so neither has a length limit: a value
    // cut to fit would be saved back by the next Save and break the calls.
    m_serverBox = new QGroupBox(this);
    m_serverAddLabel = new QLabel(m_serverBox);
    m_serverAddEdit = new QLineEdit(m_serverBox);
    m_serverAddEdit->setObjectName(QStringLiteral("voipServerAddressEdit"));
    // Disabling stops typing only; setText still works and still emits textChanged.
    m_serverAddEdit->setEnabled(false);
    m_serverAddEdit->setMinimumWidth(160);
    // Disabled, yet meant to be read.
    QPalette pal = m_serverAddEdit->palette();
    // Only the disabled group is changed, so the field would take its normal colour if it were
    // enabled.
    pal.setColor(QPalette::Disabled, QPalette::Text, QColor(64, 64, 64));
    m_serverAddEdit->setPalette(pal);
    connect(m_serverAddEdit, &QLineEdit::textChanged, this, &PageVoIP::slot_VoIPServerAddTextChanged);
    auto* serverRow = new QHBoxLayout(m_serverBox);
    serverRow->addWidget(m_serverAddLabel);
    serverRow->addStretch();
    serverRow->addWidget(m_serverAddEdit);

    m_otherBox = new QGroupBox(this);
    m_showNumberLabel = new QLabel(m_otherBox);
    m_showNumberEdit = new QLineEdit(m_otherBox);
    m_showNumberEdit->setObjectName(QStringLiteral("showNumberEdit"));
    connect(m_showNumberEdit, &QLineEdit::textChanged, this, &PageVoIP::slot_ShowNumberTextChanged);
    auto* otherRow = new QHBoxLayout(m_otherBox);
    otherRow->addWidget(m_showNumberLabel);
    otherRow->addStretch();
    otherRow->addWidget(m_showNumberEdit);
    // Label and edit are hidden on their own as well as with their box, so showing m_otherBox
    // alone would not bring them back.
    m_showNumberLabel->hide();
    m_showNumberEdit->hide();
    m_otherBox->hide();

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->addWidget(m_serverBox);
    page->addWidget(m_otherBox);
    page->addStretch();

    retranslateUi();
}

// Without a signed-in user the fields keep what they hold and no key is marked. Loading a value
// equal to the field's text emits no textChanged, so a second load of unchanged settings marks
// nothing.
void PageVoIP::loadSettings()
{
    if (!SettingsTable::SignedIn())
        return;
    GlobalSettings* store = Pentagon::GetGlobalSettings();
    // With the signals connected: a value that differs from the field marks
    // its key for the next Save.
    m_serverAddEdit->setText(store->GetValue(SettingsTable::Key(QStringLiteral("VoIPServerAddress"))).toString());
    // setText leaves the cursor at the end, which would scroll a long address so that its
    // beginning is out of sight.
    m_serverAddEdit->setCursorPosition(0);
    m_showNumberEdit->setText(store->GetValue(SettingsTable::Key(QStringLiteral("VoIPShowNumber"))).toString());
}

void PageVoIP::retranslateUi()
{
    m_serverBox->setTitle(tr("VoIP Server"));
    m_serverAddLabel->setText(tr("Server Address"));
    m_otherBox->setTitle(tr("Other Settings"));
    m_showNumberLabel->setText(tr("Show number"));
}

void PageVoIP::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

QString PageVoIP::voipServerAddress() const
{
    return m_serverAddEdit->text();
}

QString PageVoIP::showNumber() const
{
    return m_showNumberEdit->text();
}

// The new text is ignored because only the key is marked; the value stays in the field, where
// voipServerAddress reads it.
void PageVoIP::slot_VoIPServerAddTextChanged(const QString&)
{
    SettingsTable::Mark(SettingsTable::VoIPServerAddress);
}

// Works for the hidden field too, since loadSettings changes its text.
void PageVoIP::slot_ShowNumberTextChanged(const QString&)
{
    SettingsTable::Mark(SettingsTable::VoIPShowNumber);
}
