#include "chathistorydelegate.h"

ChatHistoryDelegate::ChatHistoryDelegate(QObject* parent)
    : QItemDelegate(parent)
{
}
