/*
 * Shows one emoticon as a flat tool button and turns the plain click of QToolButton into
 * buttonClicked, which hands the emoticon itself to the receiver.
 */
#include "client/chat/emoticonsbutton.h"

EmoticonsButton::EmoticonsButton(QWidget* parent)
    : QToolButton(parent)
{
    setAutoRaise(true);
    connect(this, &QToolButton::clicked, this, &EmoticonsButton::buttonClickedSlot);
}

void EmoticonsButton::setEmoticon(const Emoticon& emoticon)
{
    m_emoticon = emoticon;
    setIcon(QIcon(m_emoticon.buttonPicture));
    setIconSize(m_emoticon.buttonPicture.size());
    if (!m_emoticon.text.isEmpty())
        setToolTip(m_emoticon.text);
}

void EmoticonsButton::buttonClickedSlot()
{
    emit buttonClicked(m_emoticon);
}
