/*
 * Wraps one icon button that fills the widget and answers its click with the path and value last
 * given to SetItem(), so a receiver can tell which picture was chosen.
 */
#include "client/shell/widgets/customtablewidgetitem.h"

#include "client/shell/widgets/osdbutton.h"

#include <QHBoxLayout>
#include <QIcon>

CustomTableWidgetItem::CustomTableWidgetItem(QWidget* parent)
    : QWidget(parent)
{
    setAutoFillBackground(false);
    m_button = new OsdButton(this);
    m_button->SetFrameColor(QColor(0, 0, 255));
    connect(m_button, &OsdButton::clicked, this, &CustomTableWidgetItem::slot_Clicked);
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    box->addWidget(m_button);
}

void CustomTableWidgetItem::SetItem(const QString& path, int value)
{
    m_button->setIcon(QIcon(path));
    // Kept because the click signal reports the path itself, not the icon made from it.
    m_path = path;
    m_value = value;
}

void CustomTableWidgetItem::SetIconSize(const QSize& size)
{
    m_button->setIconSize(size);
}

void CustomTableWidgetItem::slot_Clicked()
{
    emit signal_Clicked(m_path, m_value);
}
