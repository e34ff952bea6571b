// Owns the one chat-records window for the chat manager: creates it on the
// first request, deletes it after the user closed it (from a posted event,
// never inside the window's own signal) and at logout. A closed window is
// never handed out again.
#pragma once

#include "interfaces/logicrecords.h"

#include <QList>
#include <QObject>
#include <QPointer>

class ChatHistoryManager;

class ChatHistoryWindowControl : public QObject
{
    Q_OBJECT
public:
    // Posted to itself to delete the closed window.
    static constexpr int DeleteHistoryWindowEvent = 2010;

    explicit ChatHistoryWindowControl(QObject* parent = nullptr);
    ~ChatHistoryWindowControl() override;

    ChatHistoryManager* window() const { return m_window.data(); }

public slots:
    // Opens the window on `contact`'s records; `self` is not used.
    void slot_ViewChatRecords(StructFriendInfo& contact, StructFriendInfo& self);
    void slot_DeleteChatHistoryManager();
    void slot_Logout();

protected:
    void customEvent(QEvent* event) override;

private:
    void deleteWindow();

    QPointer<ChatHistoryManager> m_window;
    // Closed windows waiting for the posted delete event.
    QList<QPointer<ChatHistoryManager>> m_closing;
};
