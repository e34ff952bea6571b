/*
 * Holds the three texts of a call and builds a two-line widget from them whenever Qt shows the
 * action in a menu.
 */
#include "client/calls/callrecordmenuitem.h"

#include "client/calls/customhovereffectwidget.h"
#include "client/shell/widgets/noresponseclickedlabel.h"

#include <QVBoxLayout>

CallRecordMenuItem::CallRecordMenuItem(const QString& number, const QString& date, const QString& nickname,
                                       QObject* parent)
    : QWidgetAction(parent)
    , m_number(number)
    , m_date(date)
    , m_nickname(nickname)
{
}

QWidget* CallRecordMenuItem::createWidget(QWidget* parent)
{
    auto* widget = new CustomHoverEffectWidget(parent);
    // CustomHoverEffectWidget changes nothing but its palette; without this flag a plain child
    // widget would not paint the Window colour and the hover would not show.
    widget->setAutoFillBackground(true);
    // Names come from the service's phone book: shown as text, never markup.
    const QString upper = m_nickname.isEmpty() ? m_number : m_nickname;
    auto* upperLabel = new NoResponseClickedLabel(widget);
    upperLabel->setObjectName(QStringLiteral("upperLine"));
    // The label text is HTML, so the name is escaped before it goes in: A&B becomes A&amp;B and
    // reads as A&B on screen.
    upperLabel->setText(QStringLiteral("<font size=3>%1</font>").arg(upper.toHtmlEscaped()));
    auto* lowerLabel = new NoResponseClickedLabel(widget);
    lowerLabel->setObjectName(QStringLiteral("lowerLine"));
    lowerLabel->setText(QStringLiteral("<font color=gray><font size=2>(%1)</font></font>").arg(m_date.toHtmlEscaped()));
    auto* layout = new QVBoxLayout(widget);
    layout->setSpacing(1);
    layout->setContentsMargins(5, 2, 5, 2);
    layout->addWidget(upperLabel);
    layout->addWidget(lowerLabel);
    return widget;
}
