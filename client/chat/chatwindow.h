// The one-to-one chat window: the message display above the input box, the
// participants panel, the action bar and the send row. It never talks to the
// network itself: it shows and records messages and emits requests for the
// chat manager.
#pragma once

#include "client/chat/chatpayload.h"
#include "client/chat/receivedchatledger.h"
#include "interfaces/logicrecords.h"
#include "client/shell/widgets/picturebkwndmodel.h"

#include <QDateTime>
#include <QFont>
#include <QList>
#include <QHash>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <memory>

class AbstractBtn;
class CModifyCellPhone;
class CModifyFixedphone;
class ChatContentEdit;
class ChatParticipantsInfoWidget;
class ChatRecordsEdit;
class CommonButton;
class CommonMenu;
class CustomSplitter;
class CustomToolButton;
class NoFrameToolbar;
class QAction;
class QActionGroup;
class QLabel;
class QMouseEvent;

class ChatWindow : public PictureBkWndModel
{
    Q_OBJECT
public:
    using CountryTable = QHash<QString, QString>;
    // Milliseconds on a monotonic clock; replaceable for tests.
    using Clock = std::function<qint64()>;

    static constexpr int MinSendGapMs = 300;
    static constexpr int MinFlashGapMs = 3000;
    // UTF-8 bytes of a wire text at most; the sender's fields and the
    // participants may leave it less (ChatPayload::fits decides).
    static constexpr int MaxWireBytes = ChatPayload::MaxTextBytes;

    // A message the window showed but could not record yet: the history
    // files a record under the contact's login id, and an offline sender's
    // may not be known. Recorded, in order, once it is.
    struct HeldRecord
    {
        QDateTime time;
        bool sent = false;
        QFont font;
        QString colour;
        QString plainText;
        QString html;
        // Its place in the offline answer it came in, or -1: the history
        // row is written together with that place's mark.
        int offlinePlace = -1;
        // A received message: what it is known by once recorded.
        ReceivedChatLedger::Identity received;
    };

    ChatWindow();
    ~ChatWindow() override;

    void setChatId(int chatId);
    int chatId() const { return m_chatId; }
    void setParticipants(const StructFriendInfo& contact, const StructFriendInfo& self);
    void updateContactInfo(const StructFriendInfo& contact);
    void updateOwnInfo(const StructFriendInfo& self);
    void setContactState(int presence);
    void setCountryList(const CountryTable& countries);
    // The error sound of the number dialogs goes through the shell's sound path.
    void setSoundPlayer(const std::function<void(const QString&)>& player);
    // Shows the window with the input box ready: an input that holds no
    // draft is cleared, a draft stays as typed, with its undo.
    void activate();
    // What became of a message's record.
    enum class Recorded {
        Saved,
        // Waits for the contact's login id.
        Held,
        // Could not be written (the user is told, ChatHistoryHealth).
        Failed,
    };

    // Shows a message from the contact and saves its record.
    // An offline message gives its place in the server's answer; what the
    // message is known by is noted with its record.
    Recorded showReceivedMessage(const QString& text, const QString& sentTime, int offlinePlace = -1,
                             const ReceivedChatLedger::Identity& identity = {});
    void showInputNowTip();
    void showFlashReceived();
    void showSendFailed(const QString& wireText);

    // Records still waiting for the contact's login id; taking them empties
    // the window's list, adopting puts them before its own.
    QList<HeldRecord> takeHeldRecords();
    void adoptHeldRecords(const QList<HeldRecord>& records);
    int heldRecordCount() const { return int(m_held.size()); }
    const QList<HeldRecord>& heldRecords() const { return m_held; }
    // One row of the chat history for the conversation of `self` with
    // `contact`; false (nothing written) while the contact's login id is
    // empty, or when the row could not be written (the user is told).
    static bool SaveRecord(const HeldRecord& record, const StructFriendInfo& contact, const StructFriendInfo& self);

    void retranslateUi() override;
    void PaintExtra(QPainter* painter) override;

    // The contact's number pair in "sets.ini" (group "Cellphone" or "Fixedphone").
    QPair<QString, QString> storedPhone(const QString& group) const;

    void setClock(Clock clock) { m_clock = std::move(clock); }
    const StructFriendInfo& contact() const { return m_contact; }
    const StructFriendInfo& self() const { return m_self; }
    QString contactName() const;
    bool isShaking() const { return m_shakeTimer.isActive(); }
    bool isPanelShown() const { return m_panelShown; }

    ChatRecordsEdit* records() const { return m_records; }
    ChatContentEdit* input() const { return m_input; }
    ChatParticipantsInfoWidget* participants() const { return m_participants; }
    AbstractBtn* switchButton() const { return m_switchBtn; }
    CustomToolButton* inviteButton() const { return m_inviteBtn; }
    CustomToolButton* phoneButton() const { return m_phoneBtn; }
    CustomToolButton* cellphoneButton() const { return m_cellphoneBtn; }
    CModifyCellPhone* cellphoneDialog() const { return m_cellphoneDialog.get(); }
    CModifyFixedphone* fixedphoneDialog() const { return m_fixedphoneDialog.get(); }
    CustomToolButton* audioButton() const { return m_audioBtn; }
    CustomToolButton* recordButton() const { return m_recordBtn; }
    CommonButton* sendButton() const { return m_sendBtn; }
    CommonButton* closeButton() const { return m_closeBtn; }
    CommonButton* sendStyleButton() const { return m_sendStyleBtn; }
    CommonMenu* quickReplyMenu() const { return m_quickMenu; }
    CommonMenu* sendStyleMenu() const { return m_styleMenu; }
    QAction* enterAction() const { return m_enterAction; }
    QAction* ctrlEnterAction() const { return m_ctrlEnterAction; }

signals:
    void signal_SendGetCertainParticipantInfoRequest(int flag, LOGICGLOBALID id);
    void signal_StartCall(CFriendInfoArray participants);
    void signal_ViewBindPhones(StructFriendInfo contact);
    void signal_SendMsg(LPCTSTR wireText, StructFriendInfo contact, int chatId);
    void signal_ViewChatRecords(StructFriendInfo& contact, StructFriendInfo& self);
    void signal_InputNowTip(LOGICGLOBALID id);
    void signal_FlashScreen(LOGICGLOBALID id, int chatId);
    void signal_CloseChatWindow(int unitId);
    void signal_CheckIsCertainUserContact(int flag, LOGICGLOBALID id);

public slots:
    void slot_SwitchBtnClicked(QMouseEvent* event);
    void slot_InviteActionTriggered(QMouseEvent* event);
    void slot_CallPhoneAction(QMouseEvent* event);
    void slot_CallCellphoneActionTriggered(QMouseEvent* event);
    void slot_OnCheckIsCertainUserContact(int flag, int result, LOGICGLOBALID id, int a, int b, int c);
    void slot_AudioSessionActionTriggered(QMouseEvent* event);
    void slot_VideoSessionActionTriggered(QMouseEvent* event);
    void slot_TransferActionTriggered(QMouseEvent* event);
    void slot_ChatRecordsActionTriggered(QMouseEvent* event);
    void slot_SendMsg(const QFont& font, const QString& colour, const QString& html);
    void slot_SendGetParticipantInfoRequest();
    void slot_SendGetMyInfoRequest();
    void slot_ModifyCellphone(const QString& country, const QString& number);
    void slot_ModifyFixedPhone(const QString& country, const QString& number);
    void slot_InputNow();
    void slot_FlashScreen();
    void slot_ViewBindPhones();
    void slot_FlashOperation();
    void slot_StartShowInputNowTitle(const QString& text);
    void slot_StopShowInputNowTitle();
    void slot_SendBtnMouseReleased();
    void slot_SendStyleBtnClicked();
    void slot_SendDefaultMsg(QAction* action);
    void slot_ChangeHotKey();
    void slot_destroyWhatsThis();

    // The draft in the input box is typed work: Escape keeps the window.
    bool HoldsTypedWork() const override;

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Whatever the input box holds is the user's: typed, or a refused
    // message put back.
    bool inputHoldsDraft() const;
    // Saves the record, or holds it while the contact's login id is unknown.
    Recorded saveRecord(const HeldRecord& record);
    void saveHeldRecords();
    void setupUi();
    void setupLayout();
    void applyTitle();
    void setSwitchPictures(bool shown);
    void writePhone(const QString& group, const QString& country, const QString& number);
    QString hotkeyKey() const;
    void refuseMessage(const QString& html, const QString& tip);
    bool elapsedAtLeast(qint64 since, qint64 ms) const;

    CustomSplitter* m_splitter = nullptr;
    ChatRecordsEdit* m_records = nullptr;
    ChatContentEdit* m_input = nullptr;
    ChatParticipantsInfoWidget* m_participants = nullptr;
    AbstractBtn* m_switchBtn = nullptr;
    NoFrameToolbar* m_toolBar = nullptr;
    CustomToolButton* m_inviteBtn = nullptr;
    CustomToolButton* m_phoneBtn = nullptr;
    CustomToolButton* m_cellphoneBtn = nullptr;
    CustomToolButton* m_audioBtn = nullptr;
    CustomToolButton* m_videoBtn = nullptr;
    CustomToolButton* m_fileBtn = nullptr;
    CustomToolButton* m_recordBtn = nullptr;
    QLabel* m_linkLabel = nullptr;
    CommonButton* m_closeBtn = nullptr;
    CommonButton* m_sendBtn = nullptr;
    CommonMenu* m_quickMenu = nullptr;
    QActionGroup* m_quickGroup = nullptr;
    QAction* m_ohAction = nullptr;
    QAction* m_okAction = nullptr;
    CommonButton* m_sendStyleBtn = nullptr;
    CommonMenu* m_styleMenu = nullptr;
    QActionGroup* m_styleGroup = nullptr;
    QAction* m_enterAction = nullptr;
    QAction* m_ctrlEnterAction = nullptr;

    qint64 m_lastSend = -1;   // clock value of the last message sent, -1 before
    qint64 m_lastFlash = -1;  // clock value of the last shake request, -1 before
    int m_chatId = 0;
    StructFriendInfo m_contact;
    QList<HeldRecord> m_held;
    StructFriendInfo m_self;
    CountryTable m_countries;
    // The contact's number dialogs: windows of their own, freed with this one.
    std::unique_ptr<CModifyCellPhone> m_cellphoneDialog;
    std::unique_ptr<CModifyFixedphone> m_fixedphoneDialog;

    QString m_privacyText;
    QString m_noPhoneText;
    QString m_emptyText;
    QString m_tooLongText;
    QString m_inputCutText;
    QString m_imageWord;

    bool m_panelShown = true;
    QTimer m_shakeTimer;
    QRect m_shakeHome;
    int m_shakeStep = 0;
    Clock m_clock;
};
