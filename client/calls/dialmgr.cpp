#include "client/calls/dialmgr.h"

#include "client/shell/pentagon.h"
#include "platform/programdir.h"
#include "platform/wintext.h"

#include <QEvent>
#include <QFile>
#include <QGridLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

DialMgr* DialMgr::s_instance = nullptr;

namespace {
// Keys of the pad, row by row; the int each key sends.
struct PadKey
{
    const char* text;
    int code;
};
constexpr PadKey kPadKeys[] = {{"1", 1}, {"2", 2}, {"3", 3}, {"4", 4},  {"5", 5}, {"6", 6},
                               {"7", 7}, {"8", 8}, {"9", 9}, {"*", 10}, {"0", 0}, {"#", 11}};
} // namespace

DialMgr::DialMgr(QWidget* parent)
    : QWidget(parent)
{
    s_instance = this;
    m_scroll = new QScrollArea(this);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    auto* pad = new QWidget(m_scroll);
    auto* padLayout = new QVBoxLayout(pad);
    m_number = new QLineEdit(pad);
    padLayout->addWidget(m_number);
    auto* keys = new QGridLayout;
    int i = 0;
    for (const PadKey& key : kPadKeys) {
        auto* button = new QPushButton(QString::fromLatin1(key.text), pad);
        button->setProperty("padCode", key.code);
        button->setFixedHeight(32);
        connect(button, SIGNAL(clicked()), this, SLOT(slot_KeyClicked()));
        keys->addWidget(button, i / 3, i % 3);
        ++i;
    }
    padLayout->addLayout(keys);
    m_callBtn = new QPushButton(pad);
    m_historyBtn = new QPushButton(pad);
    padLayout->addWidget(m_callBtn);
    padLayout->addWidget(m_historyBtn);
    padLayout->addStretch(1);
    m_scroll->setWidget(pad);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_scroll);
    connect(m_callBtn, SIGNAL(clicked()), this, SLOT(slot_CallClicked()));
    connect(m_historyBtn, SIGNAL(clicked()), this, SIGNAL(signal_ViewHistory()));
    retranslateUi();
}

DialMgr::~DialMgr()
{
    if (s_instance == this)
        s_instance = nullptr;
}

void DialMgr::resetScroll()
{
    m_scroll->verticalScrollBar()->setValue(0);
}

void DialMgr::reloadInstanceCountryList()
{
    if (s_instance)
        ++s_instance->m_countryReloads;
}

QString DialMgr::RememberedNumbersPath(const QString& account)
{
    if (account.isEmpty() || account == QLatin1String(".") || account == QLatin1String("..")
        || account.contains(QLatin1Char('/')) || account.contains(QLatin1Char('\\')))
        return {};
    return QString::fromStdString(platform::ProgramDir()) + QLatin1Char('/') + account
        + QStringLiteral("/phonenumbers.txt");
}

void DialMgr::slot_KeyClicked()
{
    const auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    m_number->insert(button->text());
    emit signal_DialBtn(button->property("padCode").toInt());
}

void DialMgr::slot_CallClicked()
{
    const QString number = m_number->text().trimmed();
    if (number.isEmpty())
        return;
    StructFriendInfo target;
    platform::ToWide(number, target.szPhone, LONG_FIELD_LEN);
    platform::ToWide(number, target.szNickName, NICKNAME_LEN);
    CFriendInfoArray participants;
    participants.Add(target);
    emit signal_CallCertainPhone(participants);
}

void DialMgr::slot_OnLogined(int, StructFriendInfo) {}
void DialMgr::slot_OnGetPhonebook(int, int, CPhoneBookItemArray) {}
void DialMgr::slot_OnAddPhoneNumber(int, int, int) {}
void DialMgr::slot_ViewBindPhones(StructFriendInfo) {}

void DialMgr::slot_Logout()
{
    m_number->clear();
    resetScroll();
    const QString path = RememberedNumbersPath(Pentagon::GetCurrentUser()->GetAccount());
    if (!path.isEmpty())
        QFile::remove(path);
}

void DialMgr::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void DialMgr::retranslateUi()
{
    m_number->setPlaceholderText(tr("Phone number"));
    m_callBtn->setText(tr("Call"));
    m_historyBtn->setText(tr("Call records"));
}
