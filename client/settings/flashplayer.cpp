#include "client/settings/flashplayer.h"

FlashPlayer::FlashPlayer(QWidget* parent)
    : QWidget(parent)
{
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void FlashPlayer::openFlash()
{
    if (!m_open)
        ++m_opens;
    m_open = true;
}

void FlashPlayer::closeFlash()
{
    m_open = false;
}
