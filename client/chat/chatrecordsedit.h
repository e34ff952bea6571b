// The upper pane of a chat window: the conversation with the tips around
// it and the font bar, and the writer of the chat records.
#pragma once

#include "interfaces/logicrecords.h"
#include "client/chat/messagestyle.h"

#include <QDateTime>
#include <QFont>
#include <QTimer>
#include <QWidget>

class QComboBox;
class QFontComboBox;
class QMouseEvent;
class QTextEdit;
class QTextCursor;
class QTextFrame;
class ChatHistoryWidget;
class AbstractBtn;
class CustomFontToolBar;
class EmbedTipWidget;
class InputImmediateTipWidget;
class ParticipantInfoWidget;
class TimerTip;

class ChatRecordsEdit : public QWidget
{
    Q_OBJECT
public:
    explicit ChatRecordsEdit(QWidget* parent = nullptr);

    // `html` is a display paragraph built by our own code from a cleaned
    // body (see ChatWireText::displayHtml).
    void appendMessage(const QString& html, const StructFriendInfo& contact, const StructFriendInfo& self,
                       const QDateTime& time, bool own);
    // One row of base_chat_history; false when the insert failed (the
    // message is shown all the same) or, since the history files every row
    // under it, when the participant's login id is empty.
    static bool saveChatRecord(const QString& participantLoginId, const QDateTime& time, const StructFriendInfo& sender,
                        const StructFriendInfo& receiver, const QFont& font, const QString& colour,
                        const QString& plainText, const QString& html);
    void setParticipantInfo(const StructFriendInfo& info);
    void setContactState(int presence);
    void showInputNowTip(const StructFriendInfo& contact);
    void showSendTooFastTip();
    void showFlashTooFastTip();
    void showSendFailedNotice(const QString& wireText);
    void showFlashReceivedNotice(const StructFriendInfo& contact);
    void showFlashSentNotice(const StructFriendInfo& contact);
    void scrollToBottom();

    // For the window and for tests.
    ChatHistoryWidget* view() const { return m_view; }
    EmbedTipWidget* embedTip() const { return m_embedTip; }
    InputImmediateTipWidget* typingTip() const { return m_typingTip; }
    ParticipantInfoWidget* participantTip() const { return m_participantTip; }
    TimerTip* timerTip() const { return m_timerTip; }
    CustomFontToolBar* fontBar() const { return m_fontBar; }
    QFontComboBox* familyBox() const { return m_familyBox; }
    QComboBox* sizeBox() const { return m_sizeBox; }
    AbstractBtn* boldButton() const { return m_boldButton; }
    AbstractBtn* italicButton() const { return m_italicButton; }
    bool isBold() const { return m_bold; }
    bool isItalic() const { return m_italic; }
    QTimer* typingTimer() { return &m_typingTimer; }

signals:
    void signal_FontChanged(QFont font);
    void signal_StartShowInputNowTitle(QString text);
    void signal_StopShowInputNowTitle();

public slots:
    void slot_FontActionTriggered(bool checked);
    void slot_FontChanged();
    void slot_Bold(QMouseEvent* event);
    void slot_Italic(QMouseEvent* event);
    void slot_InitFont(const QFont& font);

private slots:
    void slot_InputNowTipTimeout();

protected:
    void changeEvent(QEvent* event) override;

private:
    void setupUi();
    void retranslateUi();
    void setupLayout();
    void connectFontBar();
    void disconnectFontBar();
    void appendHeaderLine(QTextCursor& cursor, const QString& header, const QString& colour);
    void appendNotice(const QString& html);
    void trimToMaximum();
    void centreImages(QTextCursor cursor, QTextFrame* frame);
    void toggleBold();
    void toggleItalic();
    void updateBoldPictures();
    void updateItalicPictures();

    QTextEdit* m_frame = nullptr;
    EmbedTipWidget* m_embedTip = nullptr;
    ChatHistoryWidget* m_view = nullptr;
    InputImmediateTipWidget* m_typingTip = nullptr;
    ParticipantInfoWidget* m_participantTip = nullptr;
    TimerTip* m_timerTip = nullptr;
    CustomFontToolBar* m_fontBar = nullptr;
    QFontComboBox* m_familyBox = nullptr;
    QComboBox* m_sizeBox = nullptr;
    AbstractBtn* m_boldButton = nullptr;
    AbstractBtn* m_italicButton = nullptr;
    bool m_bold = false;
    bool m_italic = false;
    MessageStyle m_styles;
    QTimer m_typingTimer;
    QString m_typingText;
    QString m_failedText;
    QString m_flashReceivedText;
    QString m_flashSentText;
    QString m_tooFastText;
    QString m_flashTooFastText;
};
