// The "Chat Records" window: the contact tree on the left; on the right the
// records of the selected contact (paged) with the picked record's detail, or
// the contacts of the selected group. Searches, clears and refreshes.
#pragma once

#include "client/shell/widgets/picturebkwndmodel.h"
#include "interfaces/logicrecords.h"

#include <QString>
#include <QVariant>

class ChatContactTreeWidget;
class ChatHistoryCarrier;
class ChatHistoryWidget;
class ChatNodeTreeView;
class ClearLineEdit;
class CommonButton;
class ControlBarWidget;
class CustomSplitter;
class CustomToolButton;
class NoFrameToolbar;
class QComboBox;
class QLabel;
class QStackedLayout;
class RecordDetailTipWidget;

// The constructor creates the child widgets and Qt's parent ownership frees them with the window.
// Closing does not destroy it, so the code that creates one without a parent must listen to
// signal_Close and delete it.
class ChatHistoryManager : public PictureBkWndModel
{
    Q_OBJECT
public:
    explicit ChatHistoryManager(QWidget* parent = nullptr);

    void showContactHistory(const StructFriendInfo& contact);
    void retranslateUi() override;

    // The accessors lend out parts of the window: the pointers are set once in the constructor,
    // stay owned by the window and must not be kept after it is deleted.
    ChatContactTreeWidget* contactTree() const { return m_tree; }
    ChatHistoryCarrier* carrier() const { return m_carrier; }
    ChatNodeTreeView* nodeView() const { return m_nodeView; }
    ChatHistoryWidget* detailBrowser() const { return m_detail; }
    RecordDetailTipWidget* detailTip() const { return m_detailTip; }
    ControlBarWidget* controlBar() const { return m_controlBar; }
    QStackedLayout* stack() const { return m_stack; }
    CustomToolButton* refreshButton() const { return m_refreshBtn; }
    CustomToolButton* clearButton() const { return m_clearBtn; }
    QComboBox* rangeBox() const { return m_rangeBox; }
    ClearLineEdit* keywordEdit() const { return m_keywordEdit; }
    CommonButton* closeButton() const { return m_closeBtn; }
    NoFrameToolbar* toolbar() const { return m_toolbar; }
    QLabel* rangeLabel() const { return m_rangeLabel; }
    QLabel* searchLabel() const { return m_searchLabel; }

signals:
    // Emitted from inside closeEvent, before the window hides. Receivers have to put off deleting
    // the window until control is back in the event loop.
    void signal_Close();

public slots:
    void slot_PressedCertainNode(int kind, QVariant first, QVariant second);
    // Fills the detail with one record; the HTML is sanitized before it is inserted.
    void slot_Preivew(int senderAvatar, QString senderNickname, QString senderLoginId, int receiverAvatar,
                      QString receiverNickname, QString receiverLoginId, QString dateTime, QString html);
    void slot_GotoCertainPage(int page, int pageCount, int recordCount);
    // Acts on a left click only and accepts a null event, which does nothing.
    void slot_RefreshActionTriggered(QMouseEvent* event);
    void slot_ClearActionTriggered(QMouseEvent* event);
    void slot_ResetSearch();
    void slot_Search();
    // Called once a contact's history has been cleared, to show its records afresh.
    void slot_ClearHistory(QString loginId, QString nickname);

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Detail emptied, records page shown, the contact's last page loaded.
    void showContactRecords(const QString& loginId, const QString& nickname);
    // Empties both the browser and the line above it; they must change together to describe the
    // same record.
    void resetDetail();

    ChatContactTreeWidget* m_tree = nullptr;
    ChatHistoryCarrier* m_carrier = nullptr;
    ChatNodeTreeView* m_nodeView = nullptr;
    ChatHistoryWidget* m_detail = nullptr;
    RecordDetailTipWidget* m_detailTip = nullptr;
    ControlBarWidget* m_controlBar = nullptr;
    // Page 0 holds the records splitter, page 1 the group list. The layout belongs to the right
    // pane.
    QStackedLayout* m_stack = nullptr;
    CustomSplitter* m_recordsSplitter = nullptr;
    NoFrameToolbar* m_toolbar = nullptr;
    CustomToolButton* m_refreshBtn = nullptr;
    CustomToolButton* m_clearBtn = nullptr;
    QLabel* m_rangeLabel = nullptr;
    QComboBox* m_rangeBox = nullptr;
    QLabel* m_searchLabel = nullptr;
    ClearLineEdit* m_keywordEdit = nullptr;
    CommonButton* m_closeBtn = nullptr;
    // Translated texts kept by retranslateUi; the empty-keyword notice is read only when a search
    // is tried.
    QString m_allText;
    QString m_selectedFriendText;
    QString m_emptyKeywordText;
};
