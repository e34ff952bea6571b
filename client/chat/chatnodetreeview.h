// The list the chat-records window shows for a tree node that is not a
// contact: all friends, one friend group, or the strangers.
#pragma once

#include <QTreeView>
#include <QVariant>

class ChatNodeTreeView : public QTreeView
{
    Q_OBJECT
public:
    explicit ChatNodeTreeView(QWidget* parent = nullptr);

    // Kind 0: all friends; 1: the friends of group `value`; 3: the strangers.
    // Other kinds change nothing.
    void showNode(int kind, const QVariant& value);
    void setupColumns();
};
