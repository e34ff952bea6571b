// The one window through which the user asks to add a contact and answers
// other users' add requests. It decides nothing about contacts: its owner
// (the contact page) feeds it the peer, the groups, the message type and the
// peer's add policy, and acts on its signals.
//
// Lifetime: a close request never destroys the window by itself; it hides and
// reports signal_afWndClose (false, ...). An owner that is done with a window
// marks it with SetSilentClose() and closes it: the window then destroys
// itself (deferred), so dropped windows do not pile up hidden.
//
// An "agreed" answer (types 7 and 8) may come from anybody, so an owner adds
// the peer only when the user confirmed with OK: see AgreedAnswerAddsPeer.
#pragma once

#include "client/contacts/addfriendmsgtype.h"
#include "interfaces/logicrecords.h"
#include "client/shell/widgets/picturebkwndmodel.h"

#include <QMap>
#include <QString>

class CommonButton;
class OsdButton;
class QButtonGroup;
class QComboBox;
class QLabel;
class QLineEdit;
class QMTextEdit;
class QPushButton;
class QRadioButton;
class QTextEdit;
class Separator;

class AddFriendWindow : public PictureBkWndModel
{
    Q_OBJECT
public:
    // Limits of the verification text and the reject reason, in characters.
    static constexpr int kMaxVerifyLength = 50;
    static constexpr int kMaxReasonLength = 32;
    // Size of the buffer the reject reason is handed over in, in UTF-16 units.
    static constexpr int kReasonBufferUnits = 900;

    explicit AddFriendWindow(QWidget* parent = nullptr);

    void SetMsgType(AddFriendMsgType type);
    AddFriendMsgType GetMsgType() const { return m_type; }
    void SetFriendInfo(const StructFriendInfo& info);
    const StructFriendInfo& GetFriendInfo() const { return m_peer; }
    void SetGroups(const QMap<int, QString>& groups);
    int GetSelectedGroup() const;
    void RequestPrivacy();
    void SetPrivacy(int mode);
    void SetMessage(const QString& text);
    void ShowWindow(bool centre);
    void SetSilentClose();
    bool IsSilentClose() const { return m_silentClose; }
    int GetResponse() const { return m_response; }

    // Whether the owner, told by signal_afWndClose that a window of `type`
    // closed, is to ask the service to add the peer: only for an "agreed"
    // answer (7 or 8) from a peer who is not yet a contact, and only when the
    // user closed it with OK. Closing such a window any other way must not
    // turn a stranger's unasked "agreed" into an add request.
    static bool AgreedAnswerAddsPeer(bool byOk, AddFriendMsgType type, bool peerIsContact);

    // Parts, for the owner's tests and for screenshots.
    QLabel* TitleLine() const { return m_titleLine; }
    QLabel* LoginIdLine() const { return m_loginIdLine; }
    QLabel* NicknameLine() const { return m_nicknameLine; }
    QLabel* VerifyPrompt() const { return m_verifyPrompt; }
    QMTextEdit* VerifyEdit() const { return m_verifyEdit; }
    QLabel* InfoCaption() const { return m_infoCaption; }
    QTextEdit* InfoBox() const { return m_infoBox; }
    QRadioButton* AgreeAddOption() const { return m_agreeAddOption; }
    QRadioButton* AgreeOption() const { return m_agreeOption; }
    QRadioButton* RejectOption() const { return m_rejectOption; }
    QLabel* ReasonCaption() const { return m_reasonCaption; }
    QLineEdit* ReasonEdit() const { return m_reasonEdit; }
    QLineEdit* Placeholder() const { return m_placeholder; }
    QLabel* GroupCaption() const { return m_groupCaption; }
    QComboBox* GroupList() const { return m_groupList; }
    CommonButton* NewGroupButton() const { return m_newGroupBtn; }
    CommonButton* OkButton() const { return m_okBtn; }
    CommonButton* CancelButton() const { return m_cancelBtn; }
    OsdButton* PictureButton() const { return m_pictureBtn; }
    QButtonGroup* ActionGroup() const { return m_actionGroup; }

signals:
    void signal_AddContact(LOGICGLOBALID id, QString text, AddFriendMsgType type);
    void signal_CreateNewGroup();
    void signal_GetUserPrivacy(int tag, LOGICGLOBALID id);
    // `text` is valid only during the emission.
    void signal_SendResponseMsg(int tag, LOGICGLOBALID id, LPCTSTR text, int response);
    void signal_afWndClose(bool byOk, AddFriendMsgType type, StructFriendInfo info);
    void signal_PictureBtnClicked(int tag, LOGICGLOBALID id);

public slots:
    void slot_OkBtnClicked();
    void slot_CancelBtnClicked();
    void slot_AddNewGroup();
    void slot_OnCreateNewGroup(int index, QString name);
    void slot_VerifyLimit();
    void slot_radioButtonReleased(int id);
    void slot_returnPressed();
    void slot_PictureBtnClicked();

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void retranslateUi() override;

private:
    void SetOkText(const QString& word);
    void ShowGroupParts(bool shown);
    void ShowReasonParts(bool shown);
    // A hidden button must not stay the one Return triggers.
    void KeepSelectionVisible();

    OsdButton* m_pictureBtn = nullptr;
    QLabel* m_titleLine = nullptr;
    QLabel* m_loginIdLine = nullptr;
    QLabel* m_nicknameLine = nullptr;
    Separator* m_separator = nullptr;
    QLabel* m_verifyPrompt = nullptr;
    QMTextEdit* m_verifyEdit = nullptr;
    QLabel* m_infoCaption = nullptr;
    QTextEdit* m_infoBox = nullptr;
    QRadioButton* m_agreeAddOption = nullptr;
    QRadioButton* m_agreeOption = nullptr;
    QRadioButton* m_rejectOption = nullptr;
    QButtonGroup* m_optionGroup = nullptr;
    QLabel* m_reasonCaption = nullptr;
    QLineEdit* m_reasonEdit = nullptr;
    QLineEdit* m_placeholder = nullptr;
    QLabel* m_groupCaption = nullptr;
    QComboBox* m_groupList = nullptr;
    CommonButton* m_newGroupBtn = nullptr;
    CommonButton* m_okBtn = nullptr;
    CommonButton* m_cancelBtn = nullptr;
    QButtonGroup* m_actionGroup = nullptr;

    AddFriendMsgType m_type = AFM_WAIT_PRIVACY;
    int m_response = AFM_RECV_AGREED_ADDED;
    StructFriendInfo m_peer;
    bool m_silentClose = false;
    bool m_limiting = false;
};
