/*
 * Passes each trigger on with the action itself as the argument.
 */
#include "customaction.h"

CustomAction::CustomAction(const QString& text, QObject* parent)
    : QAction(text, parent)
{
    connect(this, &QAction::triggered, this, [this] { emit signal_Triggered(this); });
}
