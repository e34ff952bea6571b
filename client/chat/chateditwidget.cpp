/*
 * Catches the send key before the text editor acts on it, turns dropped local files into signals,
 * and decides how pasted content goes in. The widget filters its own events: a key press is
 * checked against the account's hot key, and a match ends as signal_SendMsg instead of text.
 * Sending, clearing and file handling are left to whoever is connected to the signals.
 */
#include "client/chat/chateditwidget.h"

#include "client/chat/messagehtml.h"
#include "client/shell/pentagon.h"

#include <QDragEnterEvent>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMimeData>

ChatEditWidget::ChatEditWidget(QWidget* parent)
    : QTextEdit(parent)
{
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
    setAcceptDrops(true);
    installEventFilter(this);
}

int ChatEditWidget::hotkeyType()
{
    const QString account = Pentagon::GetCurrentUser()->GetAccount();
    const QVariant value =
        Pentagon::GetGlobalSettings()->GetValue(GlobalSettings::AccountKey(account, QStringLiteral("SendMsgHotkeyType")));
    return value.isValid() ? value.toInt() : 0;
}

bool ChatEditWidget::isSendKey(int key, Qt::KeyboardModifiers modifiers, int hotkeyType)
{
    // The keypad's Enter carries the keypad flag; it counts as Enter.
    modifiers &= ~Qt::KeypadModifier;
    if (key == Qt::Key_S && modifiers == Qt::AltModifier)
        return true;
    if (key != Qt::Key_Return && key != Qt::Key_Enter)
        return false;
    // The match is exact: with type 0, Shift+Return does not send and goes on to the editor as
    // usual. Any other type needs Ctrl alone, so Ctrl+Shift+Return does not send either.
    return hotkeyType == 0 ? modifiers == Qt::NoModifier : modifiers == Qt::ControlModifier;
}

bool ChatEditWidget::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == this && event->type() == QEvent::KeyPress && !isReadOnly()) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if (isSendKey(key->key(), key->modifiers(), hotkeyType())) {
            // The receiver packs and clears the text; it may also put a
            // refused message back, which must then stay.
            emit signal_SendMsg();
            // Stops the key here; passed on, Return would add a line break to a box the receiver
            // has just cleared or refilled.
            return true;
        }
    }
    return QTextEdit::eventFilter(watched, event);
}

void ChatEditWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list")))
        event->acceptProposedAction();
}

void ChatEditWidget::dragMoveEvent(QDragMoveEvent* event)
{
    event->accept();
}

void ChatEditWidget::dragLeaveEvent(QDragLeaveEvent* event)
{
    event->accept();
}

void ChatEditWidget::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (data->hasUrls()) {
        for (const QUrl& url : data->urls()) {
            const QFileInfo file(url.toLocalFile());
            // A web link has no local path and is skipped; several files give one signal each, in
            // the order of the list.
            if (url.isLocalFile() && file.exists() && file.isReadable())
                emit signal_fileDragged(file.absoluteFilePath());
        }
    }
    event->accept();
}

void ChatEditWidget::insertFromMimeData(const QMimeData* source)
{
    if (source->hasHtml()) {
        textCursor().insertHtml(cleanHtml(source->html()));
    } else if (source->hasText()) {
        // Plain text stays text: "a<b" or "x & y" must not be read as markup.
        textCursor().insertText(source->text());
    }
    ensureCursorVisible();
}
