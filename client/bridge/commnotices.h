// The communication manager's notices as the client shows them: the shared
// message box and a broadcast pop-up. Sounds and the chat contact tree are
// reached through hooks the main window sets, since their owners live in
// other parts of the client.
#pragma once

#include "client/bridge/icommnotices.h"

#include <QPointer>

#include <functional>

class LinkBrowser;

class CommNotices : public ICommNotices
{
public:
    CommNotices() = default;
    ~CommNotices() override;

    void ShowMessage(const QString& text) override;
    void ShowBroadcast(const QString& html) override;
    void CloseBroadcast() override;
    void PlaySound(const QString& path) override;
    void ReloadChatContacts() override;

    void SetSoundPlayer(std::function<void(const QString&)> player) { m_player = std::move(player); }
    void SetChatContactsReloader(std::function<void()> reloader) { m_reloader = std::move(reloader); }

private:
    QPointer<LinkBrowser> m_broadcast;
    std::function<void(const QString&)> m_player;
    std::function<void()> m_reloader;
};
