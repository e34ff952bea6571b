#include "loginmgr.h"

#include "accountfolder.h"
#include "pentagon.h"

#include <QComboBox>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSettings>
#include <QVBoxLayout>

LoginMgr::LoginMgr(QWidget* parent)
    : QWidget(parent)
{
    m_accountLabel = new QLabel(this);
    m_account = new QComboBox(this);
    m_account->setEditable(true);
    m_passwordLabel = new QLabel(this);
    m_password = new QLineEdit(this);
    m_password->setEchoMode(QLineEdit::Password);
    m_loginBtn = new QPushButton(this);
    m_settingsBtn = new QPushButton(this);
    m_settingsBtn->setFlat(true);
    m_stateLabel = new QLabel(this);
    m_stateLabel->setAlignment(Qt::AlignCenter);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 40, 20, 20);
    layout->setSpacing(6);
    layout->addWidget(m_accountLabel);
    layout->addWidget(m_account);
    layout->addSpacing(6);
    layout->addWidget(m_passwordLabel);
    layout->addWidget(m_password);
    layout->addSpacing(12);
    layout->addWidget(m_loginBtn);
    layout->addWidget(m_stateLabel);
    layout->addStretch(1);
    layout->addWidget(m_settingsBtn, 0, Qt::AlignRight);

    connect(m_loginBtn, SIGNAL(clicked()), this, SLOT(slot_LoginClicked()));
    connect(m_password, SIGNAL(returnPressed()), this, SLOT(slot_LoginClicked()));
    connect(m_settingsBtn, SIGNAL(clicked()), this, SLOT(slot_SettingsClicked()));
    retranslateUi();
}

void LoginMgr::loadUserList()
{
    const QString path = AccountFolder::ProgramFolder() + QStringLiteral("/users.ini");
    QSettings file(path, QSettings::IniFormat);
    const QString recent = file.value(QStringLiteral("RecentLogin/user_loginid")).toString();
    m_account->clear();
    const int count = file.beginReadArray(QStringLiteral("Users"));
    for (int i = 0; i < count; ++i) {
        file.setArrayIndex(i);
        const QString id = file.value(QStringLiteral("user_loginid")).toString();
        if (!id.isEmpty() && m_account->findText(id) < 0)
            m_account->addItem(id);
    }
    file.endArray();
    const int index = m_account->findText(recent);
    if (index >= 0)
        m_account->setCurrentIndex(index);
    else
        m_account->setEditText(QString());
}

void LoginMgr::slot_LoginClicked()
{
    const QString account = m_account->currentText().trimmed();
    if (account.isEmpty() || m_password->text().isEmpty() || m_signingIn)
        return;
    m_signingIn = true;
    m_loginBtn->setEnabled(false);
    retranslateUi();
    emit signal_Login(account, m_password->text(), Pentagon::GetCurrentUser()->GetPresence());
}

void LoginMgr::slot_SettingsClicked()
{
    emit signal_OpenSettingDlg(1, m_account->currentText().trimmed());
}

void LoginMgr::slot_OnLogined(int result, StructFriendInfo info)
{
    Q_UNUSED(info);
    m_signingIn = false;
    m_loginBtn->setEnabled(true);
    if (result == 0)
        m_password->clear();
    retranslateUi();
}

void LoginMgr::slot_StartReloginProcess()
{
    // The countdown window comes with the full login window.
}

void LoginMgr::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void LoginMgr::retranslateUi()
{
    m_accountLabel->setText(tr("Account:"));
    m_passwordLabel->setText(tr("Password:"));
    m_loginBtn->setText(tr("Login"));
    m_settingsBtn->setText(tr("Network Settings"));
    m_stateLabel->setText(m_signingIn ? tr("Signing in...") : QString());
}
