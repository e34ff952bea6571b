/*
 * Both constructors route triggered through slot_Triggered(), which emits it again with this
 * action as the argument and drops the checked flag.
 */
#include "client/shell/widgets/customaction.h"

CustomAction::CustomAction(QObject* parent)
    : QAction(parent)
{
    connect(this, &QAction::triggered, this, &CustomAction::slot_Triggered);
}

CustomAction::CustomAction(const QString& text, QObject* parent)
    : QAction(text, parent)
{
    connect(this, &QAction::triggered, this, &CustomAction::slot_Triggered);
}

void CustomAction::slot_Triggered()
{
    emit signal_Triggered(this);
}
