/*
 * Shows a line of fixed height with a small looping picture beside a plain text. setTipText()
 * fills the line, while showTip() and hideTip() switch both labels and run or stop the movie along
 * with them. showTip() brings the picture back even after setTipText() hid it, so a text without
 * picture needs setTipText() called last.
 */
#include "client/chat/inputimmediatetipwidget.h"

#include "client/chat/tiplook.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QMovie>
#include <QSpacerItem>

InputImmediateTipWidget::InputImmediateTipWidget(QWidget* parent)
    : QWidget(parent)
{
    m_picture = new QLabel(this);
    m_picture->setFixedSize(24, 24);
    m_picture->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
    m_movie = new QMovie(QStringLiteral(":/MainFrame/Resources/inputing.gif"), QByteArray(), this);
    m_movie->setCacheMode(QMovie::CacheAll);
    m_picture->setMovie(m_movie);
    m_text = new QLabel(this);
    // The text holds the contact's name.
    m_text->setTextFormat(Qt::PlainText);

    auto* box = new QHBoxLayout(this);
    box->setContentsMargins(5, 0, 0, 2);
    box->addWidget(m_picture);
    box->addWidget(m_text);
    box->addItem(new QSpacerItem(0, 15, QSizePolicy::Minimum, QSizePolicy::Fixed));

    setFixedHeight(24);
    QPalette pal = TipLook::twoColourPalette(QColor(255, 255, 255));
    pal.setColor(QPalette::WindowText, QColor(159, 159, 160));
    setPalette(pal);
}

void InputImmediateTipWidget::setTipText(const QString& text, bool showPicture)
{
    m_text->setText(text);
    m_picture->setVisible(showPicture);
}

void InputImmediateTipWidget::showTip()
{
    m_picture->show();
    m_text->show();
    m_movie->start();
}

void InputImmediateTipWidget::hideTip()
{
    m_picture->hide();
    m_text->hide();
    m_movie->stop();
}

QString InputImmediateTipWidget::text() const
{
    return m_text->text();
}

bool InputImmediateTipWidget::isTipShown() const
{
    // Reads the label's own hidden flag; isVisible() would also be false while a parent is hidden.
    // The picture's state has no say.
    return !m_text->isHidden();
}
