// What the history page's list, the history window's list and the recent
// contacts list have in common: their look, numbers read from their XML
// record files, rows taken out with their elements, menus kept on the
// screen, the call list they hand on and the shared message box.
#pragma once

#include "interfaces/logicrecords.h"
#include "client/shell/widgets/messagewindow.h"

#include <QDomElement>
#include <QString>

class QMenu;
class QPoint;
class QTreeWidget;
class QTreeWidgetItem;

class RecordListHelper
{
public:
    // Selection colours of the client's lists, no focus frame, flat rows
    // without indentation, no horizontal scroll bar, texts elided at the right.
    static void SetUpList(QTreeWidget* list);

    // A decimal attribute; 0 when it is absent or not a number.
    static int IntAttribute(const QDomElement& element, const QString& name);
    // Takes `element` out of `root` when it is still one of its children.
    static void DetachElement(QDomElement root, const QDomElement& element);

    // The row becomes the only selected one and the current one.
    static void SelectRow(QTreeWidget* list, QTreeWidgetItem* row);
    // Opens the menu at the global point; moved to the left of it, or else
    // above it, when it would leave the screen.
    static void PopupMenu(QMenu* menu, const QPoint& globalPos);

    // The participant followed by the signed-in user's own record: the
    // participant list a call starts with.
    static CFriendInfoArray CallList(const StructFriendInfo& participant);

    // The shared message box with its earlier OK receivers removed, type
    // (0 information, 1 question) and text set, not yet shown.
    static MessageWindow* PrepareMessageBox(int type, const QString& text);
    static void ShowInformation(const QString& text);
    // A question whose OK runs `slot` of `receiver`.
    template <class Receiver, class Slot>
    static void AskQuestion(Receiver* receiver, Slot slot, const QString& text)
    {
        MessageWindow* box = PrepareMessageBox(1, text);
        QObject::connect(box, &MessageWindow::OKBtnClickedSignal, receiver, slot);
        box->ShowMessage();
    }
};
