// The item delegate of the rendered-message list; the stock one's behaviour.
#pragma once

#include <QItemDelegate>

class ChatHistoryDelegate : public QItemDelegate
{
    Q_OBJECT
public:
    explicit ChatHistoryDelegate(QObject* parent = nullptr);
};
