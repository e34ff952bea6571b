/*
 * Shows a small notice window and brings it in with one of two effects. Both start the same way:
 * running effects are stopped, the window is placed in its corner, its starting look is set, and
 * only then is it shown and animated. The reveal works through the window mask, with m_revealed as
 * the state shared by the animation and UpdateMask; the fade works through the window opacity. A
 * left click on the link sends out the stored participant record.
 */
#include "client/shell/widgets/fadeinwidget.h"

#include "client/shell/widgets/labelbutton.h"

#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QScreen>
#include <QSpacerItem>
#include <QStyle>
#include <QVariantAnimation>

#include <cstring>
#include <iterator>

namespace {

// Indexed by the type given to SetIconType, so the order is part of that method's contract.
const char* const kIcons[] = {
    ":/MainFrame/Resources/information.png",
    ":/MainFrame/Resources/warning.png",
    ":/MainFrame/Resources/attention.png",
};

} // namespace

FadeInWidget::FadeInWidget(QWidget* parent)
    : PictureBkWndModel(parent)
{
    SetWindowStyle(5);
    setFixedSize(250, 200);
    // A notice must not take the keyboard from whatever the user is typing in.
    setAttribute(Qt::WA_ShowWithoutActivating);

    QPalette white;
    white.setColor(QPalette::WindowText, QColor(255, 255, 255));
    m_textLabel = new QLabel(this);
    m_textLabel->setObjectName(QStringLiteral("noticeText"));
    // Notices name callers by their nicknames: never markup.
    m_textLabel->setTextFormat(Qt::PlainText);
    m_iconLabel = new QLabel(this);
    m_iconLabel->setObjectName(QStringLiteral("noticeIcon"));
    m_iconLabel->setFixedSize(64, 64);
    m_viewLink = new LabelButton(this);
    m_viewLink->setObjectName(QStringLiteral("viewLink"));
    m_viewLink->setFixedHeight(20);
    m_viewLink->setPalette(white);
    connect(m_viewLink, &LabelButton::MouseReleased, this, &FadeInWidget::slot_ViewDetails);

    // Has to follow the creation of the link, which it dereferences. A virtual call made while the
    // base class was being constructed would not have reached this override.
    retranslateUi();

    QGridLayout* grid = GetGridLayout();
    // The stretching rows 1 and 3 keep the icon and text in row 2 vertically centred between them.
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding), 1, 0);
    auto* content = new QHBoxLayout;
    content->addItem(new QSpacerItem(10, 1, QSizePolicy::Fixed, QSizePolicy::Minimum));
    content->addWidget(m_iconLabel);
    content->addWidget(m_textLabel);
    grid->addLayout(content, 2, 0);
    grid->addItem(new QSpacerItem(1, 1, QSizePolicy::Minimum, QSizePolicy::Expanding), 3, 0);
    auto* linkRow = new QHBoxLayout;
    linkRow->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    linkRow->addWidget(m_viewLink);
    grid->addLayout(linkRow, 4, 0);
    LayoutTitleBar();

    m_reveal = new QVariantAnimation(this);
    m_reveal->setDuration(kEffectMsec);
    connect(m_reveal, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        // The end value equals the height, so the last step already turns into -1: at height 200,
        // a value of 200 lifts the limit while 199 still hides one row.
        m_revealed = value.toInt() >= height() ? -1 : value.toInt();
        UpdateMask();
    });
    connect(m_reveal, &QVariantAnimation::finished, this, [this] {
        m_revealed = -1;
        UpdateMask();
    });
    m_fade = new QPropertyAnimation(this, "windowOpacity", this);
    m_fade->setDuration(kEffectMsec);
    m_fade->setStartValue(0.0);
    m_fade->setEndValue(1.0);
}

void FadeInWidget::SetText(const QString& text)
{
    m_textLabel->setText(text);
}

void FadeInWidget::SetIconType(int type)
{
    if (type < 0 || type >= int(std::size(kIcons)))
        return;
    m_iconLabel->setPixmap(QPixmap(QLatin1String(kIcons[type])));
}

void FadeInWidget::SetIconPath(const QString& path)
{
    m_iconLabel->setPixmap(QPixmap(path));
}

void FadeInWidget::SetInfo(const CONCISEINFO& info)
{
    // A byte-for-byte copy, which is valid only while CONCISEINFO stays trivially copyable.
    std::memcpy(static_cast<void*>(&m_info), &info, sizeof(m_info));
}

QRect FadeInWidget::NoticeGeometry(const QSize& size, const QRect& area, Qt::LayoutDirection direction)
{
    // For a 250 by 200 notice in an area of 1920 by 1040 at the origin, the top left corner is
    // (1670, 840). With a right-to-left direction alignedRect mirrors AlignRight, and the notice
    // goes to the left edge.
    return QStyle::alignedRect(direction, Qt::AlignRight | Qt::AlignBottom, size, area);
}

void FadeInWidget::PlaceNotice()
{
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    setGeometry(NoticeGeometry(size(), screen->availableGeometry(), layoutDirection()));
}

void FadeInWidget::StopEffects()
{
    m_reveal->stop();
    m_fade->stop();
    m_revealed = -1;
    // A fade stopped halfway leaves the window translucent, which would carry over into a
    // following reveal.
    setWindowOpacity(1.0);
}

void FadeInWidget::ShowFadeIn()
{
    StopEffects();
    PlaceNotice();
    m_reveal->setStartValue(1);
    m_reveal->setEndValue(height());
    // Limits the mask to one row before show(), so the whole notice does not flash up ahead of the
    // animation.
    m_revealed = 1;
    UpdateMask();
    show();
    raise();
    m_reveal->start();
}

void FadeInWidget::ShowFade()
{
    StopEffects();
    PlaceNotice();
    // StopEffects has reset m_revealed but not the mask; this removes what an interrupted reveal
    // left cut off.
    UpdateMask();
    setWindowOpacity(0.0);
    show();
    raise();
    m_fade->start();
}

void FadeInWidget::UpdateMask()
{
    // The base class sets the window's shape first, and the reveal then only cuts that shape down.
    // Intersecting with the previous mask instead would never let it grow.
    PictureBkWndModel::UpdateMask();
    if (m_revealed < 0 || m_revealed >= height())
        return;
    // At least one row: an empty mask would mean no mask at all.
    const int rows = qMax(1, m_revealed);
    // With 50 rows revealed of 200, the rectangle starts at y 150 and is 50 high, so the notice
    // appears to rise from its bottom edge.
    setMask(mask().intersected(QRect(0, height() - rows, width(), rows)));
    // The window system shows newly uncovered rows unpainted otherwise.
    update();
}

void FadeInWidget::retranslateUi()
{
    m_viewLink->SetText(tr("  View  "));
    m_viewLink->setFixedWidth(m_viewLink->GetTextWidth());
}

void FadeInWidget::slot_ViewDetails(QMouseEvent* event)
{
    // Other mouse buttons, and a null event, are ignored.
    if (event && event->button() == Qt::LeftButton)
        emit signal_ViewBtnClicked(m_info);
}
