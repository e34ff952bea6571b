/*
 * Paints its band through the palette's background brush, with no paintEvent of its own. The brush
 * depends on the height, so each resize builds it anew.
 */
#include "client/shell/widgets/grouptitleitem.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QSpacerItem>

GroupTitleItem::GroupTitleItem(QWidget* parent)
    : QWidget(parent)
{
    // Without this the widget would not fill itself with the brush that UpdateBackground sets.
    setAutoFillBackground(true);
    m_titleLabel = new QLabel(this);
    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(5, 0, 5, 0);
    box->addWidget(m_titleLabel);
    box->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    UpdateBackground();
    setFixedHeight(20);
}

void GroupTitleItem::SetTitle(const QString& title)
{
    m_titleLabel->setText(title);
}

void GroupTitleItem::SetTitleFont(const QFont& font)
{
    m_titleLabel->setFont(font);
}

void GroupTitleItem::resizeEvent(QResizeEvent*)
{
    UpdateBackground();
}

void GroupTitleItem::UpdateBackground()
{
    // The gradient is in widget coordinates: at height 20 it is palest at y 10 and returns to the
    // edge colour at 20.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0.0, QColor(219, 241, 249));
    gradient.setColorAt(0.5, QColor(243, 250, 252));
    gradient.setColorAt(1.0, QColor(219, 241, 249));
    QPalette pal;
    pal.setBrush(backgroundRole(), QBrush(gradient));
    setPalette(pal);
}
