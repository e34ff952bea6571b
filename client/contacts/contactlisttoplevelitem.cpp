/*
 * Shows a contact group's heading and keeps its online and total counts. Both counts follow the
 * table of member states: the total equals its number of entries, and the online count equals the
 * entries whose state is not 1. The three member methods keep this balance and rewrite the text
 * when a count may have changed. The mouse handlers set two flags that paintEvent turns into a
 * background colour, and they pass the events on to the parent.
 */
#include "client/contacts/contactlisttoplevelitem.h"

#include <QEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>

namespace {
const QColor kHoverColour(219, 243, 251);
const QColor kPressedColour(197, 231, 246);
} // namespace

ContactListTopLevelItem::ContactListTopLevelItem(const QString& name, QWidget* parent)
    : QWidget(parent)
    , m_name(name)
{
    m_arrowLabel = new QLabel(this);
    m_arrowLabel->setFixedSize(16, 16);
    // With both labels transparent to the mouse, presses and moves over them reach the row itself.
    m_arrowLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_textLabel = new QLabel(this);
    // Group names come from the service and from other clients of the account.
    m_textLabel->setTextFormat(Qt::PlainText);
    m_textLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    SetArrowPixmap(QStringLiteral(":/MainFrame/Resources/up.png"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(m_arrowLabel);
    row->addWidget(m_textLabel);
    setFixedHeight(25);
    setMouseTracking(true);
    RefreshText();
}

ContactListTopLevelItem::~ContactListTopLevelItem() = default;

void ContactListTopLevelItem::AddMember(const LOGICGLOBALID& id)
{
    const auto it = m_memberStates.constFind(id.nUnitID);
    if (it != m_memberStates.constEnd()) {
        // Re-adding replaces the entry: it is offline again and counted once.
        if (it.value() != 1)
            --m_online;
        --m_total;
    }
    m_memberStates.insert(id.nUnitID, 1);
    ++m_total;
    RefreshText();
}

void ContactListTopLevelItem::RemoveMember(const LOGICGLOBALID& id)
{
    const auto it = m_memberStates.constFind(id.nUnitID);
    if (it == m_memberStates.constEnd())
        return;
    // Only a member in a state other than 1 was counted as online, so only such a one is taken
    // off.
    if (it.value() != 1)
        --m_online;
    m_memberStates.remove(id.nUnitID);
    --m_total;
    RefreshText();
}

void ContactListTopLevelItem::SetMemberState(const LOGICGLOBALID& id, int state)
{
    const auto it = m_memberStates.find(id.nUnitID);
    if (it == m_memberStates.end())
        return;
    // Only a change to or from state 1 moves the count: 1 to 3 adds one, 3 to 2 leaves it alone, 2
    // to 1 takes one off. The new state is stored in each case.
    const int old = it.value();
    if (state == 1 && old != 1) {
        --m_online;
        RefreshText();
    } else if (state != 1 && old == 1) {
        ++m_online;
        RefreshText();
    }
    it.value() = state;
}

int ContactListTopLevelItem::GetMemberState(const LOGICGLOBALID& id) const
{
    return m_memberStates.value(id.nUnitID, 0);
}

void ContactListTopLevelItem::SetName(const QString& name)
{
    m_name = name;
    RefreshText();
}

void ContactListTopLevelItem::SetArrowPixmap(const QString& path)
{
    m_arrowPath = path;
    m_arrowLabel->setPixmap(QPixmap(path));
}

QString ContactListTopLevelItem::Text() const { return m_textLabel->text(); }

void ContactListTopLevelItem::RefreshText()
{
    // One arg() call fills all three places in a single pass, so a group name containing "%2" is
    // shown as typed.
    m_textLabel->setText(QStringLiteral("%1 (%2/%3)").arg(m_name, QString::number(m_online), QString::number(m_total)));
}

void ContactListTopLevelItem::retranslateUi() {}

void ContactListTopLevelItem::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    update();
    event->ignore();
}

void ContactListTopLevelItem::enterEvent(QEnterEvent* event)
{
    m_hovered = true;
    update();
    event->ignore();
}

void ContactListTopLevelItem::leaveEvent(QEvent* event)
{
    m_hovered = false;
    m_pressed = false;
    update();
    event->ignore();
}

void ContactListTopLevelItem::paintEvent(QPaintEvent* event)
{
    if (m_hovered) {
        QPainter painter(this);
        painter.fillRect(rect(), kHoverColour);
        if (m_pressed)
            painter.fillRect(rect(), kPressedColour);
    }
    event->ignore();
}

void ContactListTopLevelItem::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}
