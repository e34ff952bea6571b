/*
 * Drops a selection as soon as it appears; deselecting raises the signal again, and that second
 * call finds nothing selected and stops.
 */
#include "client/shell/widgets/passwdlineedit.h"

#include <QContextMenuEvent>

PasswdLineEdit::PasswdLineEdit(QWidget* parent)
    : QLineEdit(parent)
{
    setEchoMode(QLineEdit::Password);
    connect(this, &QLineEdit::selectionChanged, this, &PasswdLineEdit::slot_SelChanged);
}

void PasswdLineEdit::slot_SelChanged()
{
    if (hasSelectedText())
        deselect();
}

void PasswdLineEdit::contextMenuEvent(QContextMenuEvent* event)
{
    event->accept();
}
