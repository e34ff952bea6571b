/*
 * Builds the title from translated pieces held as members and the values of each show call. The
 * pieces are fetched once in the constructor and again on a language change, so they are ready
 * before the first show call. Icon and text stay empty until then.
 */
#include "client/chat/chathistorycarriertitle.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>

namespace {
const char kInfoPicture[] = ":/MainFrame/Resources/info_16x16.png";
} // namespace

ChatHistoryCarrierTitle::ChatHistoryCarrierTitle(QWidget* parent)
    : QWidget(parent)
{
    m_iconLabel = new QLabel(this);
    m_textLabel = new QLabel(this);
    m_textLabel->setObjectName(QStringLiteral("titleText"));
    // The nickname is typed by its owner: never read as markup.
    m_textLabel->setTextFormat(Qt::PlainText);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(m_iconLabel);
    layout->addSpacing(10);
    layout->addWidget(m_textLabel);
    layout->addStretch();
    retranslateUi();
}

void ChatHistoryCarrierTitle::retranslateUi()
{
    // The blank at the end matters, as the nickname follows the prefix directly.
    m_prefix = tr("The chat history with ");
    //: Follows "nickname(login id)" in the title; empty in English.
    m_suffix = tr("");
    m_searchResult = tr("Search Result");
}

void ChatHistoryCarrierTitle::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void ChatHistoryCarrierTitle::showSearchResult(int count)
{
    m_iconLabel->setPixmap(QPixmap(QLatin1String(kInfoPicture)));
    // Three hits read "Search Result: 3" in English; no hits are shown as 0.
    m_textLabel->setText(QStringLiteral("%1: %2").arg(m_searchResult).arg(count));
}

void ChatHistoryCarrierTitle::showContact(const QString& nickname, const QString& loginId)
{
    m_iconLabel->setPixmap(QPixmap(QLatin1String(kInfoPicture)));
    // Nickname "Ann" with login id "a17" gives the prefix, "Ann(a17)", then the suffix.
    m_textLabel->setText(
        QStringLiteral("%1%2%3").arg(m_prefix, QStringLiteral("%1(%2)").arg(nickname, loginId), m_suffix));
}
