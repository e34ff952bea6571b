// The editor of the chat input box: sends on the account's hot key, pastes
// without formatting and turns dropped files into file requests.
#pragma once

#include <QTextEdit>

class ChatEditWidget : public QTextEdit
{
    Q_OBJECT
public:
    explicit ChatEditWidget(QWidget* parent = nullptr);

    // True when the key press sends with the given "SendMsgHotkeyType"
    // (0: Return, else Ctrl+Return; Alt+S always).
    static bool isSendKey(int key, Qt::KeyboardModifiers modifiers, int hotkeyType);
    // The account's "SendMsgHotkeyType", read anew on each call (0 when unset).
    static int hotkeyType();

signals:
    void signal_SendMsg();
    void signal_fileDragged(QString path);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;
};
