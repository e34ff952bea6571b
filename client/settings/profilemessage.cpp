/*
 * Shows a text in the client's shared message box and passes the error sound to a replaceable
 * player.
 */
#include "client/settings/profilemessage.h"

#include "client/shell/widgets/messagewindow.h"

namespace {
// Created on first use, so it is ready however early a caller sets the player.
ProfileMessage::SoundPlayer& Player()
{
    static ProfileMessage::SoundPlayer player;
    return player;
}
} // namespace

void ProfileMessage::SetSoundPlayer(SoundPlayer player)
{
    Player() = std::move(player);
}

void ProfileMessage::Show(const QString& text, bool sound)
{
    MessageWindow* box = MessageWindow::Instance();
    // Drops all receivers of the OK click, so a handler connected for an earlier message does not
    // run for this one.
    QObject::disconnect(box, SIGNAL(OKBtnClickedSignal()), nullptr, nullptr);
    box->SetType(0);
    box->SetText(text);
    box->ShowMessage();
    if (sound)
        PlayErrorSound();
}

void ProfileMessage::PlayErrorSound()
{
    // Calling an empty std::function would throw.
    if (Player())
        Player()(QString::fromLatin1(ERROR_SOUND));
}

void ProfileMessage::Hide()
{
    MessageWindow::Instance()->hide();
}
