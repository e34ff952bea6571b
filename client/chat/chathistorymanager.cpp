/*
 * Builds the chat records window and routes signals between its parts. A contact pressed in the
 * tree goes through showContactRecords, which empties the detail, points the carrier and the
 * paging bar at that contact and asks the bar for the last page; page numbers the bar signals are
 * handed on to the carrier. Other known nodes show the group list instead. A record previewed by
 * the carrier fills the detail below it. Closing hides the window and emits signal_Close, so
 * whoever owns the window decides when to delete it.
 */
#include "client/chat/chathistorymanager.h"

#include "client/chat/chatcontacttreewidget.h"
#include "client/chat/chathistorycarrier.h"
#include "client/chat/chathistorywidget.h"
#include "client/chat/chatnodetreeview.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/chat/controlbarwidget.h"
#include "client/shell/widgets/customsplitter.h"
#include "client/shell/widgets/customtoolbutton.h"
#include "client/chat/historylook.h"
#include "client/chat/htmlsanitizer.h"
#include "client/shell/widgets/noframetoolbar.h"
#include "client/chat/recorddetailtipwidget.h"
#include "client/shell/widgets/messagewindow.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QSplitter>
#include <QStackedLayout>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

const int kWidth = 800;
const int kHeight = 600;
// Stack indexes follow the order of the addWidget calls on m_stack in the constructor: the records
// splitter goes in first (0), the node view second (1). Change both places together.
const int kRecordsPage = 0;
const int kGroupPage = 1;


// A read-only text box that only frames the widgets laid out in it.
QTextEdit* MakeContainer(QWidget* parent, QWidget* top, QWidget* bottom)
{
    // Both widgets were created with another parent; adding them to a layout installed on the box
    // makes them its children, so they live and die with it.
    auto* box = new QTextEdit(parent);
    box->setReadOnly(true);
    // The frame takes no keyboard focus, so clicking or tabbing never lands in an empty text box.
    box->setFocusPolicy(Qt::NoFocus);
    auto* layout = new QVBoxLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(top);
    layout->addWidget(bottom);
    return box;
}

} // namespace

ChatHistoryManager::ChatHistoryManager(QWidget* parent)
    : PictureBkWndModel(parent)
{
    setObjectName(QStringLiteral("chatHistoryManager"));
    m_tree = new ChatContactTreeWidget(this);
    m_carrier = new ChatHistoryCarrier(this);
    m_nodeView = new ChatNodeTreeView(this);
    m_detail = new ChatHistoryWidget(this);
    m_detail->setObjectName(QStringLiteral("detailBrowser"));
    m_detailTip = new RecordDetailTipWidget(this);
    m_controlBar = new ControlBarWidget(this);
    // Created without a parent; it gets its owner when it is set as the layout of the right pane
    // below.
    m_stack = new QStackedLayout;
    m_recordsSplitter = new CustomSplitter(Qt::Vertical, this);
    m_toolbar = new NoFrameToolbar(this);
    m_refreshBtn = HistoryLook::MakePictureButton(m_toolbar, ":/MainFrame/Resources/refresh_32x32.png", "refreshBtn");
    m_clearBtn = HistoryLook::MakePictureButton(m_toolbar, ":/MainFrame/Resources/clear_32x32.png", "clearBtn");
    m_rangeLabel = new QLabel(this);
    m_rangeBox = new QComboBox(this);
    m_rangeBox->setObjectName(QStringLiteral("rangeBox"));
    m_searchLabel = new QLabel(this);
    m_keywordEdit = new ClearLineEdit(this);
    m_keywordEdit->setObjectName(QStringLiteral("keywordEdit"));
    m_closeBtn = new CommonButton(this);
    m_closeBtn->setObjectName(QStringLiteral("closeBtn"));

    // Row 1: tool bar, range and keyword.
    m_toolbar->setIconSize(QSize(32, 32));
    m_toolbar->addWidget(m_refreshBtn);
    m_toolbar->addWidget(m_clearBtn);
    // White captions, greyed when disabled; the bar keeps the window's
    // background.
    const QColor caption(255, 255, 255);
    QPalette barPalette = m_toolbar->palette();
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText}) {
        barPalette.setColor(QPalette::Active, role, caption);
        barPalette.setColor(QPalette::Inactive, role, caption);
        barPalette.setColor(QPalette::Disabled, role, QColor(118, 116, 108));
    }
    m_toolbar->setPalette(barPalette);
    m_toolbar->setAutoFillBackground(false);
    for (QLabel* label : {m_rangeLabel, m_searchLabel}) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, caption);
        label->setPalette(pal);
    }
    m_keywordEdit->setFixedWidth(200);
    auto* topRow = new QHBoxLayout;
    topRow->addWidget(m_toolbar);
    topRow->addStretch();
    topRow->addWidget(m_rangeLabel);
    topRow->addSpacing(10);
    topRow->addWidget(m_rangeBox);
    topRow->addSpacing(10);
    topRow->addWidget(m_searchLabel);
    topRow->addSpacing(10);
    topRow->addWidget(m_keywordEdit);

    // Row 2: tree | stacked records page or group list.
    auto* recordsUpper = MakeContainer(m_recordsSplitter, m_carrier, m_controlBar);
    // The type selector also reaches any QTextEdit nested inside this box. The detail browser sits
    // in the other box, so its own background colour below is not affected.
    recordsUpper->setStyleSheet(QStringLiteral("QTextEdit {background: transparent;}"));
    m_detail->setFrameShape(QFrame::NoFrame);
    m_detail->setFrameShadow(QFrame::Plain);
    QPalette detailPalette = m_detail->palette();
    detailPalette.setColor(QPalette::Base, QColor(250, 251, 251));
    m_detail->setPalette(detailPalette);
    auto* recordsLower = MakeContainer(m_recordsSplitter, m_detailTip, m_detail);
    // The order matters: the stretch factors below go by index, 0 for the record list and 1 for
    // the detail, and favour the list when height is shared out.
    m_recordsSplitter->addWidget(recordsUpper);
    m_recordsSplitter->addWidget(recordsLower);
    m_recordsSplitter->setHandleWidth(2);
    m_recordsSplitter->setChildrenCollapsible(false);
    m_recordsSplitter->setStretchFactor(0, 7);
    m_recordsSplitter->setStretchFactor(1, 3);
    m_stack->addWidget(m_recordsSplitter);
    m_stack->addWidget(m_nodeView);
    m_stack->setCurrentIndex(kRecordsPage);

    auto* mainSplitter = new QSplitter(Qt::Horizontal, this);
    mainSplitter->setChildrenCollapsible(false);
    auto* right = new QWidget(mainSplitter);
    right->setLayout(m_stack);
    mainSplitter->addWidget(m_tree);
    mainSplitter->addWidget(right);
    // Only the right pane stretches, so widening the window leaves the tree at its width. The
    // starting split is 200 pixels for the tree and 800 - 200 = 600 for the records.
    mainSplitter->setStretchFactor(1, 1);
    // The records side needs the room for its paging bar and detail line.
    mainSplitter->setSizes({200, kWidth - 200});
    auto* middleRow = new QHBoxLayout;
    middleRow->addWidget(mainSplitter);
    // A spacer of no width that expands vertically makes this row claim the spare height, so the
    // tool row and the Close row stay at their natural heights.
    middleRow->addItem(new QSpacerItem(0, 1, QSizePolicy::Minimum, QSizePolicy::Expanding));

    // Row 3: Close.
    auto* bottomRow = new QHBoxLayout;
    bottomRow->addStretch();
    bottomRow->addWidget(m_closeBtn);

    QGridLayout* grid = GetGridLayout();
    grid->setVerticalSpacing(5);
    grid->addLayout(topRow, 1, 0);
    grid->addLayout(middleRow, 2, 0);
    grid->addLayout(bottomRow, 3, 0);
    LayoutTitleBar();

    // The tree reports a clear through this signal, and the slot then reloads the contact's
    // records.
    connect(m_tree, &ChatContactTreeWidget::signal_ClearChatHistory, this, &ChatHistoryManager::slot_ClearHistory);
    connect(m_controlBar, &ControlBarWidget::signal_GotoCertainPage, this,
            &ChatHistoryManager::slot_GotoCertainPage);
    connect(m_carrier, &ChatHistoryCarrier::signal_Preview, this, &ChatHistoryManager::slot_Preivew);
    connect(m_tree, &ChatContactTreeWidget::signal_PressedCertainNode, this,
            &ChatHistoryManager::slot_PressedCertainNode);
    // These buttons pass on the mouse event itself, which lets the slots check which mouse button
    // was used.
    connect(m_refreshBtn, &CustomToolButton::signal_clicked, this, &ChatHistoryManager::slot_RefreshActionTriggered);
    connect(m_clearBtn, &CustomToolButton::signal_clicked, this, &ChatHistoryManager::slot_ClearActionTriggered);
    connect(m_keywordEdit, &ClearLineEdit::signal_clearBtnClicked, this, &ChatHistoryManager::slot_ResetSearch);
    connect(m_keywordEdit, &QLineEdit::returnPressed, this, &ChatHistoryManager::slot_Search);
    // The Close button uses QWidget::close, so it ends in closeEvent and gets the same cancelling
    // and signalling as any other way of closing.
    connect(m_closeBtn, &QPushButton::clicked, this, &QWidget::close);

    // Runs after all widgets exist, because it sets texts on many of them without checking for
    // null.
    retranslateUi();
    resize(kWidth, kHeight);
    MoveToScreenCenter(kWidth, kHeight);
}

void ChatHistoryManager::retranslateUi()
{
    const QString title = tr("Chat Records");
    setWindowTitle(title);
    SetTitle(title);
    m_refreshBtn->SetText(tr("Refresh"));
    m_refreshBtn->setToolTip(tr("Refresh"));
    m_clearBtn->SetText(tr("Clear"));
    m_clearBtn->setToolTip(tr("Clear"));
    m_rangeLabel->setText(tr("Range"));
    m_allText = tr("All");
    m_selectedFriendText = tr("Selected Friend");
    // Refilling the box puts the choice back on the first entry. The order is a contract with
    // slot_Search, which passes on the index and not the text: 0 is all contacts, 1 the selected
    // one.
    m_rangeBox->clear();
    m_rangeBox->addItem(m_allText);
    m_rangeBox->addItem(m_selectedFriendText);
    m_searchLabel->setText(tr("Search"));
    m_keywordEdit->setToolTip(tr("Enter keyword here"));
    m_closeBtn->setText(QStringLiteral("  %1  ").arg(tr("Close")));
    m_emptyKeywordText = tr("Please input keyword to search!");
}

void ChatHistoryManager::changeEvent(QEvent* event)
{
    PictureBkWndModel::changeEvent(event);
}

// Ignoring the event after hiding keeps Qt from finishing the close itself. The signal goes out
// before hide(), so a receiver must not delete the window inside its slot: this handler still uses
// it afterwards.
void ChatHistoryManager::closeEvent(QCloseEvent* event)
{
    // A clear question left open must not delete anything once the window
    // is gone.
    m_tree->cancelClearRequest();
    emit signal_Close();
    hide();
    event->ignore();
}

// Selects the contact in the tree by its unit id and brings the records page forward. No records
// are requested here; loading depends on the tree reporting the node through
// signal_PressedCertainNode.
void ChatHistoryManager::showContactHistory(const StructFriendInfo& contact)
{
    m_tree->selectContact(contact.globalID.nUnitID);
    m_stack->setCurrentIndex(kRecordsPage);
}

void ChatHistoryManager::resetDetail()
{
    m_detail->clear();
    // Avatar -1 with empty texts stands for "no record", so the line above the detail does not
    // keep the people of an earlier one.
    m_detailTip->setRecord(-1, QString(), QString(), -1, QString(), QString(), QString());
}

// The carrier must learn the contact before the bar is asked for a page: slot_GotoCertainPage
// passes only numbers, so the carrier has to know already whose page is meant.
void ChatHistoryManager::showContactRecords(const QString& loginId, const QString& nickname)
{
    resetDetail();
    m_stack->setCurrentIndex(kRecordsPage);
    m_carrier->showNode(ChatContactTreeWidget::ContactNode, loginId, nickname);
    m_controlBar->setLoginId(loginId);
    m_controlBar->gotoLastPage();
}

// The meaning of the values depends on the kind. For a contact they are login id and nickname; for
// the root, a group or the strangers only the first is used, by the node view. Unknown kinds
// change nothing.
void ChatHistoryManager::slot_PressedCertainNode(int kind, QVariant first, QVariant second)
{
    switch (kind) {
    case ChatContactTreeWidget::RootNode:
    case ChatContactTreeWidget::GroupNode:
    case ChatContactTreeWidget::StrangersNode:
        m_stack->setCurrentIndex(kGroupPage);
        m_nodeView->showNode(kind, first);
        break;
    case ChatContactTreeWidget::ContactNode:
        showContactRecords(first.toString(), second.toString());
        break;
    default:
        break;
    }
}

void ChatHistoryManager::slot_Preivew(int senderAvatar, QString senderNickname, QString senderLoginId,
                                      int receiverAvatar, QString receiverNickname, QString receiverLoginId,
                                      QString dateTime, QString html)
{
    m_detailTip->setRecord(senderAvatar, senderNickname, senderLoginId, receiverAvatar, receiverNickname,
                           receiverLoginId, dateTime);
    // Emptied first, since insertHtml adds at the cursor and would otherwise join this record to
    // the one before. Inserting through a cursor works even on a read-only browser.
    m_detail->clear();
    // Stored records may come from old imports or peers: shown cleaned.
    m_detail->textCursor().insertHtml(HtmlSanitizer::sanitize(html));
}

void ChatHistoryManager::slot_GotoCertainPage(int page, int pageCount, int recordCount)
{
    m_carrier->gotoPage(page, pageCount, recordCount);
}

void ChatHistoryManager::slot_RefreshActionTriggered(QMouseEvent* event)
{
    // A missing event or any button but the left one is ignored; the clear slot follows the same
    // rule.
    if (event && event->button() == Qt::LeftButton)
        m_tree->reload();
}

// Only starts the request. The view changes later, when the tree emits signal_ClearChatHistory and
// slot_ClearHistory runs.
void ChatHistoryManager::slot_ClearActionTriggered(QMouseEvent* event)
{
    if (event && event->button() == Qt::LeftButton)
        m_tree->requestClearHistory();
}

// Leaves the search by going back to the root node; if the tree reports that as a press, the group
// list replaces the hits.
void ChatHistoryManager::slot_ResetSearch()
{
    m_tree->selectRoot();
}

void ChatHistoryManager::slot_Search()
{
    const int range = m_rangeBox->currentIndex();
    const QString keyword = m_keywordEdit->text();
    if (keyword.isEmpty()) {
        MessageWindow* box = MessageWindow::Instance();
        // The message window is a shared instance. Handlers that earlier users connected to its OK
        // button are dropped, so confirming this notice cannot set off somebody else's action.
        disconnect(box, &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
        box->SetType(0);
        box->SetText(m_emptyKeywordText);
        box->ShowMessage();
        // Returning here leaves the shown page, the detail and the paging bar as they were.
        return;
    }
    // The detail may belong to a record that is not among the hits, so it is emptied before the
    // search runs.
    resetDetail();
    m_stack->setCurrentIndex(kRecordsPage);
    m_carrier->search(range, keyword);
    // Hits are not a contact's pages, so the bar is left without a contact while they are shown.
    m_controlBar->setLoginId(QString());
}

// Deletes nothing itself: it reloads the contact as a press on its node would, which also removes
// a detail that may show a record now gone.
void ChatHistoryManager::slot_ClearHistory(QString loginId, QString nickname)
{
    showContactRecords(loginId, nickname);
}
