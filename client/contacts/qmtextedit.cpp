/*
 * Reports Return and keypad Enter through a signal instead of editing, and leaves other keys to
 * QTextEdit.
 */
#include "client/contacts/qmtextedit.h"

#include <QKeyEvent>

QMTextEdit::QMTextEdit(QWidget* parent)
    : QTextEdit(parent)
{
}

void QMTextEdit::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        emit returnPressed();
        return;
    }
    QTextEdit::keyPressEvent(event);
}
