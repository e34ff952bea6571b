/*
 * Stateless helpers that give the record lists one look, one way of selecting rows and one way of
 * opening menus and message boxes. The message box is a single shared instance, so it is prepared
 * afresh for every use.
 */
#include "client/contacts/recordlisthelper.h"

#include "client/shell/pentagon.h"

#include <QGuiApplication>
#include <QMenu>
#include <QScreen>
#include <QTreeWidget>

void RecordListHelper::SetUpList(QTreeWidget* list)
{
    list->setMouseTracking(true);
    QPalette pal = list->palette();
    pal.setColor(QPalette::Highlight, QColor(197, 231, 246));
    pal.setColor(QPalette::HighlightedText, Qt::black);
    list->setPalette(pal);
    list->setFocusPolicy(Qt::NoFocus);
    list->setIndentation(0);
    list->setRootIsDecorated(false);
    list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    list->setTextElideMode(Qt::ElideRight);
}

int RecordListHelper::IntAttribute(const QDomElement& element, const QString& name)
{
    bool ok = false;
    const int value = element.attribute(name).toInt(&ok, 10);
    // Empty text and text that is not decimal, such as "0x1F", both give 0.
    return ok ? value : 0;
}

void RecordListHelper::DetachElement(QDomElement root, const QDomElement& element)
{
    // A QDomElement is a handle to a shared node, so removing through this copy of root changes
    // the caller's document.
    if (!root.isNull() && !element.isNull() && element.parentNode() == root)
        root.removeChild(element);
}

void RecordListHelper::SelectRow(QTreeWidget* list, QTreeWidgetItem* row)
{
    list->clearSelection();
    row->setSelected(true);
    list->setCurrentItem(row);
}

void RecordListHelper::PopupMenu(QMenu* menu, const QPoint& globalPos)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->geometry() : QRect();
    const QSize size = menu->sizeHint();
    QPoint pos = globalPos;
    if (area.isValid()) {
        // A menu that would cross the right edge opens to the left of the pointer. On a screen
        // 1920 wide, right() is 1919, so a 200-wide menu at x 1800 moves to 1600.
        if (globalPos.x() + size.width() > area.right())
            pos = QPoint(globalPos.x() - size.width(), globalPos.y());
        else if (globalPos.y() + size.height() > area.bottom())
            pos = QPoint(globalPos.x(), globalPos.y() - size.height());
    }
    menu->popup(pos);
}

CFriendInfoArray RecordListHelper::CallList(const StructFriendInfo& participant)
{
    StructFriendInfo own;
    Pentagon::GetCurrentUser()->GetUserInfo(own);
    CFriendInfoArray list;
    list.Add(participant);
    // The user himself always comes second, after the other participant.
    list.Add(own);
    return list;
}

MessageWindow* RecordListHelper::PrepareMessageBox(int type, const QString& text)
{
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    // Drops what an earlier use connected to OK, so confirming this text cannot trigger that
    // action again.
    QObject::disconnect(box, &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
    box->SetType(type);
    box->SetText(QStringLiteral("%1").arg(text));
    return box;
}

void RecordListHelper::ShowInformation(const QString& text)
{
    PrepareMessageBox(0, text)->ShowMessage();
}
