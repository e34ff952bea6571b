/*
 * Hands the parent to QItemDelegate and overrides none of its behaviour.
 */
#include "client/chat/chathistorydelegate.h"

ChatHistoryDelegate::ChatHistoryDelegate(QObject* parent)
    : QItemDelegate(parent)
{
}
