/*
 * Builds the broadcast window once and refills it for each message. The constructor stacks
 * heading, text and close button in rows of the base window's grid; after that SetHtml swaps the
 * text without showing anything, and ShowPopup centres and shows the window. Visible texts and the
 * heading font are set in retranslateUi, so a new language needs only that call.
 */
#include "client/shell/widgets/popupwidget.h"

#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/linkbrowser.h"

#include <QApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QScrollBar>
#include <QSpacerItem>

PopupWidget::PopupWidget(QWidget* parent)
    : PictureBkWndModel(parent)
{
    SetWindowStyle(1);
    setFixedSize(400, 300);

    m_iconLabel = new QLabel(this);
    m_iconLabel->setObjectName(QStringLiteral("broadcastIcon"));
    m_iconLabel->setFixedSize(64, 64);
    m_iconLabel->setPixmap(QPixmap(QStringLiteral(":/MainFrame/Resources/Getinfo.png")));
    m_headingLabel = new QLabel(this);
    m_headingLabel->setObjectName(QStringLiteral("broadcastHeading"));
    m_textView = new LinkBrowser(this);
    m_textView->setObjectName(QStringLiteral("broadcastText"));
    // Distinct from the title bar's close button, which the base holds privately under the same
    // name.
    m_closeBtn = new CommonButton(this);
    m_closeBtn->setObjectName(QStringLiteral("broadcastClose"));
    connect(m_closeBtn, &QPushButton::clicked, this, &QWidget::close);

    QGridLayout* grid = GetGridLayout();
    auto* head = new QHBoxLayout;
    head->addWidget(m_iconLabel);
    head->addWidget(m_headingLabel);
    grid->addLayout(head, 1, 0);
    auto* body = new QHBoxLayout;
    body->addWidget(m_textView);
    grid->addLayout(body, 2, 0);
    auto* buttons = new QHBoxLayout;
    buttons->addItem(new QSpacerItem(1, 1, QSizePolicy::Expanding, QSizePolicy::Minimum));
    buttons->addWidget(m_closeBtn);
    grid->addLayout(buttons, 3, 0);
    LayoutTitleBar();
    // Must follow the creation of the heading label and the close button, which it writes to.
    // Called during construction, it runs this class's version.
    retranslateUi();
}

void PopupWidget::SetHtml(const QString& html)
{
    m_textView->clear();
    m_textView->InsertHtml(html);
}

void PopupWidget::ShowPopup()
{
    MoveToScreenCenter(400, 300);
    showNormal();
    // The reused view may still be scrolled down from the previous broadcast.
    m_textView->verticalScrollBar()->setValue(0);
}

void PopupWidget::retranslateUi()
{
    const QString title = tr("System Broadcast");
    setWindowTitle(title);
    SetTitle(title);
    m_closeBtn->setText(tr("Close"));
    QFont font = QApplication::font();
    font.setPointSize(14);
    m_headingLabel->setFont(font);
    m_headingLabel->setText(title);
}
