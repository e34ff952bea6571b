/*
 * Keeps at most one current chat records window, built on the first request and reused while open.
 * A closed window moves to m_closing and is deleted by a posted event; logout and destruction
 * delete everything at once.
 */
#include "client/chat/chathistorywindowcontrol.h"

#include "client/chat/chatcontacttreewidget.h"
#include "client/chat/chathistorymanager.h"

#include <QCoreApplication>
#include <QEvent>

#include <utility>

ChatHistoryWindowControl::ChatHistoryWindowControl(QObject* parent)
    : QObject(parent)
{
}

ChatHistoryWindowControl::~ChatHistoryWindowControl()
{
    deleteWindow();
}

void ChatHistoryWindowControl::slot_ViewChatRecords(StructFriendInfo& contact, StructFriendInfo&)
{
    if (!m_window) {
        // It has no parent, so this class must delete it.
        m_window = new ChatHistoryManager(nullptr);
        connect(m_window, &ChatHistoryManager::signal_Close, this,
                &ChatHistoryWindowControl::slot_DeleteChatHistoryManager);
    }
    m_window->showContactHistory(contact);
    m_window->show();
}

void ChatHistoryWindowControl::slot_DeleteChatHistoryManager()
{
    // The window is still inside its close handler: delete it later.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(DeleteHistoryWindowEvent)));
    // Forget it now, so a request before the event builds a new window
    // instead of showing the closed one.
    if (m_window) {
        m_window->disconnect(this);
        ChatHistoryManager* closed = m_window.data();
        m_window = nullptr;
        m_closing.append(closed);
        // Cleared only if it is still the closed window's tree, so another tree's registration
        // survives.
        if (ChatContactTreeWidget::instance() == closed->contactTree())
            ChatContactTreeWidget::clearInstance();
    }
}

void ChatHistoryWindowControl::customEvent(QEvent* event)
{
    if (int(event->type()) != DeleteHistoryWindowEvent) {
        QObject::customEvent(event);
        return;
    }
    // The list is emptied before deleting. If two windows closed, the first event deletes both and
    // the second finds nothing.
    for (const QPointer<ChatHistoryManager>& closed : std::exchange(m_closing, {}))
        delete closed.data();
}

void ChatHistoryWindowControl::slot_Logout()
{
    deleteWindow();
}

// Includes windows still waiting for their event, which would never arrive once this object is
// destroyed.
void ChatHistoryWindowControl::deleteWindow()
{
    for (const QPointer<ChatHistoryManager>& closed : std::exchange(m_closing, {}))
        delete closed.data();
    delete m_window.data();
    m_window = nullptr;
    ChatContactTreeWidget::clearInstance();
}
