/*
 * Runs one window for both sides of making a contact: the user's own request and the messages a
 * peer sends. m_type drives it: SetMsgType and SetPrivacy choose which parts are shown, and OK and
 * Cancel read it to choose the signal to send. An own request starts hidden with AFM_NEED_VERIFY
 * and waits until SetPrivacy brings the peer's policy. The window does no network or contact work
 * itself; it emits signals carrying the peer given to SetFriendInfo, so that call has to come
 * before the user can act. Ending the interaction hides the window, and a later close deletes it.
 */
#include "client/contacts/addfriendwindow.h"

#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/osdbutton.h"
#include "client/contacts/qmtextedit.h"
#include "client/shell/widgets/separator.h"
#include "platform/wintext.h"

#include <QAbstractItemView>
#include <QButtonGroup>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTextCursor>
#include <QVBoxLayout>

#include <vector>

namespace {
// The place is filled with the peer's picture index: index 3 names default_big_3.png.
const char* const kPicturePath = ":/MainFrame/Resources/avatar/64x64/default_big_%1.png";

// Button ids in m_actionGroup, by which the Return key finds the action to run.
enum ActionId { ActionOk = 0, ActionCancel = 1, ActionNewGroup = 2 };

QString Padded(const QString& word)
{
    return QStringLiteral("   %1   ").arg(word);
}

QLabel* PlainLabel(QWidget* parent)
{
    auto* label = new QLabel(parent);
    label->setTextFormat(Qt::PlainText);
    return label;
}
} // namespace

// Builds the parts for all types at once, in one column; SetMsgType and SetPrivacy then hide and
// show them, so no layout is rebuilt when the type changes.
AddFriendWindow::AddFriendWindow(QWidget* parent)
    : PictureBkWndModel(parent)
{
    SetWindowStyle(1);
    // The peer's nickname reaches the title bar of no window, but keep the
    // caption plain all the same.
    TitleLabel()->setTextFormat(Qt::PlainText);

    m_pictureBtn = new OsdButton(this);
    m_pictureBtn->setIconSize(QSize(64, 64));
    // The size hint follows the icon size, so the icon size has to be set first.
    m_pictureBtn->setFixedSize(m_pictureBtn->sizeHint());
    m_pictureBtn->setFocusPolicy(Qt::NoFocus);
    m_titleLine = PlainLabel(this);
    m_titleLine->setObjectName(QStringLiteral("titleLine"));
    m_loginIdLine = PlainLabel(this);
    m_nicknameLine = PlainLabel(this);
    m_separator = new Separator(this);

    m_verifyPrompt = PlainLabel(this);
    m_verifyEdit = new QMTextEdit(this);
    m_verifyEdit->setTabStopDistance(80);
    m_verifyEdit->setFixedHeight(40);
    m_verifyEdit->setUndoRedoEnabled(true);
    // Pasted text loses its formatting, which matches the plain text that is sent on.
    m_verifyEdit->setAcceptRichText(false);

    m_infoCaption = PlainLabel(this);
    m_infoBox = new QTextEdit(this);
    m_infoBox->setReadOnly(true);
    m_infoBox->setAcceptRichText(false);
    m_infoBox->setFixedHeight(40);
    m_infoBox->setStyleSheet(QStringLiteral("QTextEdit{border: 0px;background: transparent;}"));

    m_agreeAddOption = new QRadioButton(this);
    m_agreeOption = new QRadioButton(this);
    m_rejectOption = new QRadioButton(this);
    m_optionGroup = new QButtonGroup(this);
    m_optionGroup->setExclusive(true);
    // The option ids are the answer codes themselves, so a toggled id can be stored in m_response
    // without a table.
    m_optionGroup->addButton(m_agreeAddOption, AFM_RECV_AGREED_ADDED);
    m_optionGroup->addButton(m_agreeOption, AFM_RECV_AGREED);
    m_optionGroup->addButton(m_rejectOption, AFM_RECV_REJECTED);
    // Checked before idToggled is connected below, so this first choice does not run
    // slot_radioButtonReleased.
    m_agreeAddOption->setChecked(true);

    m_reasonCaption = PlainLabel(this);
    m_reasonEdit = new QLineEdit(this);
    m_reasonEdit->setMaxLength(kMaxReasonLength);
    m_placeholder = new QLineEdit(this);
    m_placeholder->setStyleSheet(
        QStringLiteral("QLineEdit{border: 1px solid transparent;background: transparent;}"));
    m_placeholder->setFocusPolicy(Qt::NoFocus);
    m_placeholder->setReadOnly(true);

    m_groupCaption = PlainLabel(this);
    m_groupList = new QComboBox(this);
    m_groupList->setMinimumWidth(70);
    m_groupList->setStyleSheet(
        QStringLiteral("QComboBox QAbstractItemView{selection-background-color: rgb(197, 231, 246);"
                       "selection-color: black;}"));
    m_newGroupBtn = new CommonButton(this);
    m_okBtn = new CommonButton(this);
    m_okBtn->setObjectName(QStringLiteral("okButton"));
    m_cancelBtn = new CommonButton(this);
    m_cancelBtn->setObjectName(QStringLiteral("cancelButton"));
    // The checked button is the keyboard selection; a focused button would
    // also click itself on Return and run the action twice.
    m_actionGroup = new QButtonGroup(this);
    m_actionGroup->setExclusive(true);
    for (auto [button, id] : {std::pair{m_okBtn, ActionOk}, std::pair{m_cancelBtn, ActionCancel},
                              std::pair{m_newGroupBtn, ActionNewGroup}}) {
        button->setCheckable(true);
        button->setFocusPolicy(Qt::NoFocus);
        m_actionGroup->addButton(button, id);
    }
    // Return therefore means OK until another button is clicked.
    m_okBtn->setChecked(true);

    connect(m_pictureBtn, &QAbstractButton::clicked, this, &AddFriendWindow::slot_PictureBtnClicked);
    connect(m_verifyEdit, &QTextEdit::textChanged, this, &AddFriendWindow::slot_VerifyLimit);
    connect(m_verifyEdit, &QMTextEdit::returnPressed, this, &AddFriendWindow::slot_returnPressed);
    connect(m_reasonEdit, &QLineEdit::returnPressed, this, &AddFriendWindow::slot_returnPressed);
    // Toggles, not releases: choosing an option with the arrow keys must
    // change the answer as well.
    connect(m_optionGroup, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        // An exclusive group reports a change twice, once for the option that goes off and once
        // for the one that comes on. Taking both would let the old option overwrite the answer.
        if (checked)
            slot_radioButtonReleased(id);
    });
    connect(m_newGroupBtn, &QAbstractButton::clicked, this, &AddFriendWindow::slot_AddNewGroup);
    connect(m_okBtn, &QAbstractButton::clicked, this, &AddFriendWindow::slot_OkBtnClicked);
    connect(m_cancelBtn, &QAbstractButton::clicked, this, &AddFriendWindow::slot_CancelBtnClicked);

    auto* content = new QVBoxLayout;
    content->setContentsMargins(10, 5, 10, 10);
    auto* header = new QHBoxLayout;
    header->addWidget(m_pictureBtn, 0, Qt::AlignTop);
    auto* lines = new QVBoxLayout;
    lines->addWidget(m_titleLine);
    lines->addWidget(m_loginIdLine);
    lines->addWidget(m_nicknameLine);
    lines->addStretch();
    header->addLayout(lines, 1);
    content->addLayout(header);
    content->addWidget(m_separator);
    content->addWidget(m_verifyPrompt);
    content->addWidget(m_verifyEdit);
    content->addWidget(m_infoCaption);
    content->addWidget(m_infoBox);
    auto* options = new QHBoxLayout;
    options->addWidget(m_agreeAddOption);
    options->addWidget(m_agreeOption);
    options->addWidget(m_rejectOption);
    options->addStretch();
    content->addLayout(options);
    auto* reason = new QHBoxLayout;
    reason->addWidget(m_reasonCaption);
    reason->addWidget(m_reasonEdit, 1);
    content->addLayout(reason);
    auto* group = new QHBoxLayout;
    group->addWidget(m_groupCaption);
    group->addWidget(m_groupList);
    group->addStretch();
    group->addWidget(m_newGroupBtn);
    content->addLayout(group);
    // Shown by slot_radioButtonReleased when neither the reason row nor the group row is, so that
    // the column keeps a line there.
    content->addWidget(m_placeholder);
    content->addStretch();
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_okBtn);
    buttons->addWidget(m_cancelBtn);
    content->addLayout(buttons);
    GetGridLayout()->addLayout(content, 1, 0);
    LayoutTitleBar();

    setMinimumWidth(350);
    // Comes after all the widgets exist, since it sets texts on most of them.
    retranslateUi();
}

bool AddFriendWindow::AgreedAnswerAddsPeer(bool byOk, AddFriendMsgType type, bool peerIsContact)
{
    // An agreeing answer adds the peer only when the window was ended by OK and he is not a
    // contact yet, which keeps him from being added twice.
    return byOk && !peerIsContact && (type == AFM_RECV_AGREED || type == AFM_RECV_AGREED_ADDED);
}

// Lays the window out for a type. AFM_NEED_VERIFY resets it to a hidden, waiting own request; the
// types from 4 to 10 get their title, parts and button texts; the other own-request types are only
// stored.
void AddFriendWindow::SetMsgType(AddFriendMsgType type)
{
    m_type = type;
    if (type == AFM_NEED_VERIFY) {
        // A new own request: nothing to show until the peer's policy is known.
        m_titleLine->clear();
        for (QWidget* w : std::vector<QWidget*>{m_nicknameLine, m_loginIdLine, m_verifyPrompt, m_verifyEdit,
                                                m_infoCaption, m_infoBox, m_agreeAddOption, m_agreeOption,
                                                m_rejectOption, m_reasonCaption, m_reasonEdit, m_placeholder,
                                                m_groupCaption, m_groupList, m_newGroupBtn, m_okBtn,
                                                m_cancelBtn})
            w->hide();
        // Waiting, not AFM_NEED_VERIFY, is what is stored: OK does nothing in this state, and
        // SetPrivacy sets the real type once the policy is known.
        m_type = AFM_WAIT_PRIVACY;
        hide();
        return;
    }
    // This also guards the title table below, which has entries for the types 4 to 10 alone.
    if (type < AFM_RECV_REQUEST || type > AFM_RECV_ADDED_BY_FRIEND)
        return;

    // QT_TR_NOOP only marks the texts for translation; tr looks them up when the title is set, in
    // the language of that moment.
    static const char* const titles[] = {
        QT_TR_NOOP("Want to make friends with you"), QT_TR_NOOP("Add you as friend"),
        QT_TR_NOOP("Reject your request"),           QT_TR_NOOP("Agree your request"),
        QT_TR_NOOP("Agree and add you as a friend"), QT_TR_NOOP("Add you as friend"),
        QT_TR_NOOP("Add you as friend")};
    // AFM_RECV_REJECTED is 6, and 6 - 4 gives entry 2, "Reject your request". A type added to the
    // enum needs its entry at the same place here.
    m_titleLine->setText(tr(titles[type - AFM_RECV_REQUEST]));

    const bool request = type == AFM_RECV_REQUEST;
    const bool rejected = type == AFM_RECV_REJECTED;
    // The group choice goes with the types after which the peer may be put into the contact list.
    const bool groups = type == AFM_RECV_REQUEST || type == AFM_RECV_ADDED || type == AFM_RECV_AGREED ||
                        type == AFM_RECV_AGREED_ADDED;
    m_loginIdLine->show();
    m_nicknameLine->show();
    m_verifyPrompt->hide();
    m_verifyEdit->hide();
    m_infoCaption->setVisible(request || rejected);
    m_infoCaption->setText(rejected ? tr("Reject Information") : tr("Additional Information"));
    m_infoBox->setVisible(request || rejected);
    m_agreeAddOption->setVisible(request);
    m_agreeOption->hide();
    m_rejectOption->setVisible(request);
    ShowReasonParts(false);
    m_placeholder->hide();
    ShowGroupParts(groups);
    m_okBtn->show();
    m_cancelBtn->setVisible(request || type == AFM_RECV_ADDED);

    if (type == AFM_RECV_REQUEST || type == AFM_RECV_ADDED) {
        m_response = AFM_RECV_AGREED_ADDED;
        // Without the blocker a change of option would run slot_radioButtonReleased, which shows
        // parts on its own account. The answer is therefore set by hand above.
        const QSignalBlocker block(m_optionGroup);
        m_agreeAddOption->setChecked(true);
    }
    if (type == AFM_RECV_ADDED)
        SetOkText(tr("Add"));
    else if (rejected || type == AFM_RECV_ADDED_BY_FRIEND)
        SetOkText(tr("Close"));
    // Called last, when it is settled which buttons are hidden.
    KeepSelectionVisible();
}

void AddFriendWindow::SetFriendInfo(const StructFriendInfo& info)
{
    // Kept whole, since the signals sent later carry the peer or his id.
    m_peer = info;
    m_pictureBtn->setIcon(QIcon(QString::fromLatin1(kPicturePath).arg(info.nPictureIndex)));
    m_nicknameLine->setText(platform::FromWide(info.szNickName, NICKNAME_LEN));
    m_loginIdLine->setText(platform::FromWide(info.szLoginID, LOGIN_ID_LEN));
}

void AddFriendWindow::SetGroups(const QMap<int, QString>& groups)
{
    m_groupList->clear();
    // QMap runs in ascending key order, so the groups are listed by number. The number goes along
    // as item data, which GetSelectedGroup reads back.
    for (auto it = groups.cbegin(); it != groups.cend(); ++it)
        m_groupList->addItem(it.value(), it.key());
}

int AddFriendWindow::GetSelectedGroup() const
{
    if (m_groupList->count() == 0)
        return 0;
    return m_groupList->currentData().toInt();
}

void AddFriendWindow::RequestPrivacy()
{
    emit signal_GetUserPrivacy(0, m_peer.globalID);
}

void AddFriendWindow::SetPrivacy(int mode)
{
    // The policy shapes an own request only. For a received message the parts stay as SetMsgType
    // left them, and the call just shows the window.
    if (m_type >= AFM_WAIT_PRIVACY && m_type <= AFM_REFUSE_ALL) {
        switch (mode) {
        case 0:
            m_titleLine->setText(tr("Who you will add"));
            m_loginIdLine->show();
            m_nicknameLine->show();
            ShowGroupParts(true);
            m_okBtn->show();
            m_cancelBtn->show();
            // Leaving AFM_WAIT_PRIVACY is what makes OK work: from here it sends
            // signal_AddContact.
            m_type = AFM_ADD_DIRECT;
            break;
        case 1:
            m_titleLine->setText(tr("Who you will add"));
            m_loginIdLine->show();
            m_nicknameLine->show();
            m_verifyPrompt->show();
            m_verifyEdit->show();
            m_okBtn->show();
            m_cancelBtn->show();
            // The type tells the receiver of signal_AddContact that the text of the verify edit
            // counts.
            m_type = AFM_NEED_VERIFY;
            break;
        case 2:
            m_titleLine->setText(tr("Who reject everyone"));
            m_loginIdLine->hide();
            m_nicknameLine->hide();
            m_okBtn->show();
            SetOkText(tr("Close"));
            m_cancelBtn->hide();
            // OK now finds no case of its own in slot_OkBtnClicked, so it merely hides the window
            // and reports the end.
            m_type = AFM_REFUSE_ALL;
            break;
        default:
            break;
        }
        KeepSelectionVisible();
    }
    show();
}

void AddFriendWindow::SetMessage(const QString& text)
{
    // Set as plain text, so markup in a peer's message is shown and not interpreted. An empty
    // message reads "(None)".
    m_infoBox->setPlainText(text.isEmpty() ? QStringLiteral("(%1)").arg(tr("None")) : text);
}

void AddFriendWindow::ShowWindow(bool centre)
{
    if (centre)
        MoveToScreenCenter(250, 350);
    // Brings a minimised window back before it is raised and given the focus.
    showNormal();
    raise();
    activateWindow();
}

void AddFriendWindow::SetSilentClose()
{
    // The next close then deletes the window without emitting signal_afWndClose.
    m_silentClose = true;
}

// Sends what the type calls for, then hides the window and reports the end with true. m_type
// itself is left unchanged, so the report carries the type the user answered.
void AddFriendWindow::slot_OkBtnClicked()
{
    switch (m_type) {
    case AFM_WAIT_PRIVACY:
        // Returns before the hide below: until the policy is known there is nothing to confirm,
        // and the request stays open.
        return;
    case AFM_NEED_VERIFY:
    case AFM_ADD_DIRECT:
    case AFM_RECV_ADDED:
        emit signal_AddContact(m_peer.globalID, m_verifyEdit->toPlainText(), m_type);
        break;
    case AFM_RECV_REQUEST:
        // Asks whether the edit would show if the window did, so the result does not depend on the
        // window itself being visible. The edit is shown for the rejecting answer alone; other
        // answers send no reason.
        if (m_reasonEdit->isVisibleTo(this)) {
            // The buffer lives on this stack frame, so a receiver has to use or copy the reason
            // during the emit; a queued one would get a dead pointer.
            WCHAR reason[kReasonBufferUnits] = {};
            platform::ToWide(m_reasonEdit->text(), reason);
            emit signal_SendResponseMsg(0, m_peer.globalID, reason, m_response);
        } else {
            emit signal_SendResponseMsg(0, m_peer.globalID, nullptr, m_response);
        }
        break;
    case AFM_RECV_REQUEST_FROM_FRIEND:
        // A contact's request offers no options, so the fixed code is sent and not m_response,
        // which may hold an earlier choice.
        emit signal_SendResponseMsg(0, m_peer.globalID, nullptr, AFM_RECV_REQUEST_FROM_FRIEND);
        break;
    default:
        break;
    }
    // Hidden before the report, so an owner who closes the window in answer to it is seen by
    // closeEvent as finished with it, and the window is deleted.
    hide();
    emit signal_afWndClose(true, m_type, m_peer);
}

void AddFriendWindow::slot_CancelBtnClicked()
{
    // A contact's request is agreed to either way.
    if (m_type == AFM_RECV_REQUEST_FROM_FRIEND)
        emit signal_SendResponseMsg(0, m_peer.globalID, nullptr, AFM_RECV_REQUEST_FROM_FRIEND);
    // A stranger's request gets no answer from Cancel; the owner just learns that the window ended
    // without OK.
    hide();
    emit signal_afWndClose(false, m_type, m_peer);
}

void AddFriendWindow::slot_AddNewGroup()
{
    // The group is made elsewhere and comes back through slot_OnCreateNewGroup.
    emit signal_CreateNewGroup();
}

void AddFriendWindow::slot_OnCreateNewGroup(int index, QString name)
{
    // index is the group's number, stored as item data, not a position in the list. The new entry
    // goes last and is selected at once.
    m_groupList->addItem(name, index);
    m_groupList->setCurrentIndex(m_groupList->count() - 1);
}

// Runs after the text has already changed and cuts it back to kMaxVerifyLength code units.
void AddFriendWindow::slot_VerifyLimit()
{
    // The removal below changes the text and so calls this slot again; the flag makes that inner
    // call return.
    if (m_limiting)
        return;
    const QString text = m_verifyEdit->toPlainText();
    const int excess = int(text.size()) - kMaxVerifyLength;
    if (excess <= 0)
        return;
    // Cut what was just typed or pasted, which ends at the cursor; when the
    // cursor does not have that much before it, keep the first characters.
    // One step, wherever the cursor is.
    QTextCursor cursor = m_verifyEdit->textCursor();
    const int position = cursor.position();
    // Were the limit 100 and the text 105 long, the excess is 5. A cursor at 40 removes 35 to 40,
    // the newest input; a cursor at 3 has too little before it, so 100 to 105 goes.
    int start = position >= excess ? position - excess : kMaxVerifyLength;
    int end = start + excess;
    // Never leave half of a surrogate pair behind.
    if (start > 0 && text.at(start).isLowSurrogate())
        --start;
    // Widening the cut at either end takes the whole pair, so the text may end up to two units
    // below the limit.
    if (end < text.size() && text.at(end).isLowSurrogate())
        ++end;
    m_limiting = true;
    cursor.setPosition(start);
    cursor.setPosition(end, QTextCursor::KeepAnchor);
    cursor.removeSelectedText();
    // textCursor gave a copy, so the edit's own cursor is placed at the cut by handing the copy
    // back.
    m_verifyEdit->setTextCursor(cursor);
    m_limiting = false;
}

// Stores the chosen answer and swaps the rows under the options: a reason for rejecting, the
// groups for agreeing and adding, the placeholder for agreeing alone.
void AddFriendWindow::slot_radioButtonReleased(int id)
{
    m_response = id;
    switch (id) {
    case AFM_RECV_REJECTED:
        m_placeholder->hide();
        ShowReasonParts(true);
        ShowGroupParts(false);
        break;
    case AFM_RECV_AGREED:
        m_placeholder->show();
        ShowReasonParts(false);
        ShowGroupParts(false);
        break;
    case AFM_RECV_AGREED_ADDED:
        m_placeholder->hide();
        ShowReasonParts(false);
        ShowGroupParts(true);
        break;
    default:
        break;
    }
    KeepSelectionVisible();
}

// Answers Return inside the verify and reason edits with the checked button's action. With the
// new-group button checked it does nothing.
void AddFriendWindow::slot_returnPressed()
{
    const int id = m_actionGroup->checkedId();
    if (id == ActionOk)
        slot_OkBtnClicked();
    else if (id == ActionCancel)
        slot_CancelBtnClicked();
}

void AddFriendWindow::slot_PictureBtnClicked()
{
    emit signal_PictureBtnClicked(0, m_peer.globalID);
}

// Handles a close in two stages: the user's close hides the window and reports it, and the owner's
// later close deletes it.
void AddFriendWindow::closeEvent(QCloseEvent* event)
{
    // Refused in each case, so that hiding and deleting are decided here and not by Qt.
    event->ignore();
    // The owner closes a window it has finished with (marked silent, or
    // already hidden by OK or Cancel): nobody will show it again.
    const bool finished = m_silentClose || !isVisible();
    // finished is worked out above because hide() makes isVisible() false, and a first close by
    // the user would then look like the owner's.
    if (!m_silentClose) {
        hide();
        emit signal_afWndClose(false, m_type, m_peer);
    }
    // The flag is read again because a receiver of the signal may have called SetSilentClose
    // meanwhile. deleteLater waits for the event loop, so the object outlives the event being
    // handled.
    if (finished || m_silentClose)
        deleteLater();
}

void AddFriendWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // The reason edit has already answered this key through returnPressed
        // (which may have ended the interaction and hidden the window).
        if (focusWidget() == m_reasonEdit || isHidden()) {
            event->accept();
            return;
        }
        // The actions return without calling the base class, so one key press is not handled a
        // second time there.
        switch (m_actionGroup->checkedId()) {
        case ActionOk:
            slot_OkBtnClicked();
            return;
        case ActionCancel:
            slot_CancelBtnClicked();
            return;
        case ActionNewGroup:
            slot_AddNewGroup();
            return;
        default:
            break;
        }
    }
    PictureBkWndModel::keyPressEvent(event);
}

void AddFriendWindow::retranslateUi()
{
    setWindowTitle(tr("Add Friend"));
    SetTitle(tr("Add Friend"));
    m_verifyPrompt->setText(tr("Please input the verify info."));
    // Chosen by the current type, so that a new language does not turn a rejection's caption into
    // the general one.
    m_infoCaption->setText(m_type == AFM_RECV_REJECTED ? tr("Reject Information")
                                                       : tr("Additional Information"));
    m_agreeAddOption->setText(tr("Agree and add"));
    m_agreeOption->setText(tr("Agree"));
    m_rejectOption->setText(tr("Reject"));
    m_reasonCaption->setText(tr("Reason"));
    m_groupCaption->setText(tr("Select Group"));
    m_newGroupBtn->setText(Padded(tr("Add New Group")));
    // The plain word comes first; SetMsgType and SetPrivacy put "Add" or "Close" in its place
    // where the type needs it.
    SetOkText(tr("OK"));
    m_cancelBtn->setText(Padded(tr("Cancel")));
}

void AddFriendWindow::SetOkText(const QString& word)
{
    m_okBtn->setText(Padded(word));
}

void AddFriendWindow::ShowGroupParts(bool shown)
{
    m_groupCaption->setVisible(shown);
    m_groupList->setVisible(shown);
    m_newGroupBtn->setVisible(shown);
}

void AddFriendWindow::ShowReasonParts(bool shown)
{
    m_reasonCaption->setVisible(shown);
    m_reasonEdit->setVisible(shown);
}

// Moves the keyboard selection to OK when the checked button has been hidden, then fits the window
// to its parts. Code that hides or shows parts calls it afterwards.
void AddFriendWindow::KeepSelectionVisible()
{
    QAbstractButton* checked = m_actionGroup->checkedButton();
    // isHidden tells of the button alone, while isVisible would be false for all buttons before
    // the window is shown. If Cancel was checked and a rejection hides it, Return now runs OK and
    // not an unseen button.
    if (checked && checked->isHidden())
        m_okBtn->setChecked(true);
    // Parts come and go: the window follows, shrinking as well as growing.
    adjustSize();
}
