// Row widget of one contact: presence icon, name, grey introduction and four
// buttons (chat, call, cell phone, fixed phone) that show while hovered. A
// left press starts a drag carrying the contact's unit id.
//
// Texts from peers (nickname, login id, introduction) are shown as plain
// text. The row may be taken out of its list while its own drag runs (the
// drop target moves the contact); it then stays alive until the drag ends
// and deletes itself afterwards.
//
// The row's parts (labels, buttons, layout) are made when it is first shown,
// or asked for, so that a list of thousands of rows off screen costs little;
// a list that places its rows itself defers them until it shows the row.
#pragma once

#include "interfaces/logicrecords.h"

#include <QWidget>

#include <functional>

class AbstractBtn;
class NoResponseClickedLabel;
class QDrag;
class QEnterEvent;
class QMimeData;
class QMouseEvent;

class ContactListItem : public QWidget
{
    Q_OBJECT
public:
    // Mime type of the drag data: one big-endian 32-bit unit id.
    static const char* const MimeType;

    ContactListItem(const StructFriendInfo& info, QWidget* parent = nullptr);
    ~ContactListItem() override;

    void SetFriendInfo(const StructFriendInfo& info);
    void GetFriendInfo(StructFriendInfo* out) const;
    // 1 offline, 2 busy, 3 online, 4 away; other values keep the icon.
    void SetState(int state);
    // A message from this contact waits to be read: the row shows the
    // contact's picture in place of the presence icon and the name in bold
    // (where no tray icon can remind the user).
    void SetMessageWaiting(bool waiting);
    bool IsMessageWaiting() const { return m_messageWaiting; }
    // 0 nickname, 1 login id, 2 "nickname(login id)"; other values keep the text.
    void SetDisplayMode(int mode);
    // The voice-test id (reservedunitids) call only, the telephone-number id
    // call and chat, anything else all four; applied at the next hover.
    void SetButtonMode(int mode);
    // The parts are made only by BuildParts (or when asked for), not when
    // the row is first shown: for a list that shows rows itself.
    void DeferParts() { m_deferParts = true; }
    void BuildParts();
    int ButtonMode() const { return m_buttonMode; }
    bool IsHovered() const { return m_hovered; }
    bool IsPressed() const { return m_pressed; }
    bool IsDragging() const { return m_dragging; }

    // Icon of a presence state; empty for an unknown state.
    static QString StateIcon(int state);
    // The introduction broken into tool-tip lines: first line 15 characters,
    // later ones 14.
    static QString IntroToolTip(const QString& intro);
    // Name text for a display mode; a null string for an unknown mode.
    static QString NameText(const StructFriendInfo& info, int mode);
    // The display mode of the signed-in account (0 when not set).
    static int StoredDisplayMode();
    static QMimeData* CreateDragData(int unitId);
    // False when the data has no unit id of the contact format.
    static bool ReadDragData(const QMimeData* data, int* unitId);

    // Runs a prepared drag to its end. Tests replace it to play the drop
    // without a pointer; empty restores QDrag::exec.
    using DragRunner = std::function<Qt::DropAction(QDrag*)>;
    static void SetDragRunner(DragRunner runner);

    QString NameLabelText() const;
    NoResponseClickedLabel* NameLabel() const { return Parts().m_nameLabel; }
    QString IntroLabelText() const;
    AbstractBtn* ChatButton() const { return Parts().m_chatBtn; }
    AbstractBtn* CallButton() const { return Parts().m_callBtn; }
    AbstractBtn* CellphoneButton() const { return Parts().m_cellphoneBtn; }
    AbstractBtn* FixedphoneButton() const { return Parts().m_fixedphoneBtn; }

    void retranslateUi();

signals:
    void signal_StartCall(const StructFriendInfo& info);
    void signal_StartChat(const StructFriendInfo& info);
    void signal_StartCallFixedphone(const StructFriendInfo& info);
    void signal_StartCallCellphone(const StructFriendInfo& info);

public slots:
    void slot_Call(QMouseEvent* event);
    void slot_Chat(QMouseEvent* event);
    void slot_CallCellPhone(QMouseEvent* event);
    void slot_FixedPhone(QMouseEvent* event);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    AbstractBtn* MakeButton(const QString& stem);
    const ContactListItem& Parts() const
    {
        const_cast<ContactListItem*>(this)->BuildParts();
        return *this;
    }
    void ApplyState();
    void ApplyToolTip();
    void ApplyTexts(int mode);
    void StartDrag(const QPoint& hotSpot);

    NoResponseClickedLabel* m_stateLabel = nullptr;
    NoResponseClickedLabel* m_nameLabel = nullptr;
    NoResponseClickedLabel* m_introLabel = nullptr;
    AbstractBtn* m_chatBtn = nullptr;
    AbstractBtn* m_callBtn = nullptr;
    AbstractBtn* m_cellphoneBtn = nullptr;
    AbstractBtn* m_fixedphoneBtn = nullptr;
    StructFriendInfo m_info;
    bool m_hovered = false;
    bool m_pressed = false;
    int m_buttonMode = -1;
    int m_state = 1;
    bool m_messageWaiting = false;
    bool m_dragging = false;
    bool m_deleteAfterDrag = false;
    bool m_deferParts = false;
    // The display mode the name text shows once the parts are made.
    int m_displayMode = 0;
};
