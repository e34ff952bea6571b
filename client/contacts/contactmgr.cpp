/*
 * Runs the contacts page: the tree, the recent list, the text filter and the windows for
 * searching, adding and viewing people. Requests from these parts leave as signals, and the
 * answers come back through the slot_On... methods, which find the window concerned by unit id.
 * Own and incoming friend requests have separate window tables; a window closed while an add is
 * under way is only hidden, and slot_OnAddNewFriend reads the chosen group from it. Outgoing
 * verification texts stay in pendingVerifyMessages so that a failed send can be repeated as an
 * offline message.
 */
#include "client/contacts/contactmgr.h"

#include "client/shell/widgets/abstractbtn.h"
#include "client/contacts/addfriendwindow.h"
#include "client/contacts/advancedsearchwidget.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/contacts/contactinfo.h"
#include "client/contacts/contacttreewidget.h"
#include "client/shell/widgets/messagewindow.h"
#include "client/shell/pentagon.h"
#include "platform/programdir.h"
#include "client/contacts/recentcontactlist.h"
#include "client/shell/utf8buffer.h"
#include "platform/wintext.h"

#include <QApplication>
#include <QButtonGroup>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScreen>
#include <QStackedLayout>
#include <QVBoxLayout>

#include <vector>

namespace {

const char* const kAlertSound = "/sound/security.wav";
const int kAlertMs = 6000;

// A request from somebody who is already a contact is shown as a friend's.
int ShownType(int type, bool fromContact)
{
    // The forms of a request and of an add from a contact are the client's
    // own: whatever the peer calls them, whether he is one decides.
    if (type == AFM_RECV_REQUEST_FROM_FRIEND)
        type = AFM_RECV_REQUEST;
    else if (type == AFM_RECV_ADDED_BY_FRIEND)
        type = AFM_RECV_ADDED;
    // The type is back in its plain form here, so a stranger's message that calls itself a
    // friend's request is shown as an ordinary request.
    if (fromContact && type == AFM_RECV_REQUEST)
        return AFM_RECV_REQUEST_FROM_FRIEND;
    if (fromContact && type == AFM_RECV_ADDED)
        return AFM_RECV_ADDED_BY_FRIEND;
    return type;
}

// A range test that relies on the order of the enum: a new type for own requests must lie between
// these two values, and no incoming type may.
bool IsOwnRequestType(int type)
{
    return type >= AFM_WAIT_PRIVACY && type <= AFM_REFUSE_ALL;
}

QString PageButtonStyle()
{
    return QStringLiteral(
        "QPushButton{border:none;min-width:80px;min-height:25px;outline:none;"
        "background-image:url(:/MainFrame/Resources/btn_normal.png);background-repeat:repeat-x;}"
        "QPushButton:hover{background-image:url(:/MainFrame/Resources/btn_hover.png);}"
        "QPushButton:checked{background-image:url(:/MainFrame/Resources/btn_checked.png);}");
}

} // namespace

ContactMgr::ContactMgr(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);

    m_tree = new ContactTreeWidget(this);
    m_recentList = new RecentContactList(this);
    m_filterEdit = new ClearLineEdit(this);
    m_filterEdit->setFixedHeight(20);
    // The edit takes the row's width less the search button; its own size
    // hint (the hint text and the clear button) must not push the button
    // under the edit or past the window's edge.
    m_filterEdit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    m_advancedSearchBtn = new AbstractBtn(this);
    m_advancedSearchBtn->setFixedSize(20, 20);
    m_advancedSearchBtn->SetNormalPixmap(QStringLiteral(":/MainFrame/Resources/ad_search_20x20_norm.png"));
    m_advancedSearchBtn->SetHoverPixmap(QStringLiteral(":/MainFrame/Resources/ad_search_20x20_hover.png"));
    m_advancedSearchBtn->SetPressPixmap(QStringLiteral(":/MainFrame/Resources/ad_search_20x20_pressed.png"));
    m_contactsPageBtn = new CommonButton(this);
    m_recentPageBtn = new CommonButton(this);
    for (CommonButton* b : {m_contactsPageBtn, m_recentPageBtn}) {
        b->setCheckable(true);
        b->SetStyleSheetText(PageButtonStyle());
        b->SetFlag(true);
        // The two share the page's width however long their captions are.
        b->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }
    m_contactsPageBtn->setChecked(true);
    m_pageButtons = new QButtonGroup(this);
    // The ids are the page numbers that slot_SwitchContactPage understands.
    m_pageButtons->addButton(m_contactsPageBtn, 0);
    m_pageButtons->addButton(m_recentPageBtn, 1);

    // The tree's requests leave the page unchanged.
    connect(m_tree, &ContactTreeWidget::signal_StartChat, this, &ContactMgr::signal_StartChat);
    connect(m_tree, &ContactTreeWidget::signal_StartCall, this, &ContactMgr::signal_StartCall);
    connect(m_tree, &ContactTreeWidget::signal_ViewChatRecord, this, &ContactMgr::signal_ViewChatRecord);
    connect(m_tree, &ContactTreeWidget::signal_RemoveCertainFriend, this, &ContactMgr::signal_RemoveCertainFriend);
    connect(m_tree, &ContactTreeWidget::signal_ViewProfile, this, &ContactMgr::signal_ViewProfile);
    connect(m_tree, &ContactTreeWidget::signal_DelGroup, this, &ContactMgr::signal_DelGroup);
    connect(m_tree, &ContactTreeWidget::signal_RenameGroup, this, &ContactMgr::signal_RenameGroup);
    // The tree has two signals of this name. This one, with arguments, is passed on; the one
    // without arguments, connected below, makes the page apply its filter again.
    connect(m_tree, qOverload<int, int, LOGICGLOBALID>(&ContactTreeWidget::signal_ChangeUserGroup), this,
            &ContactMgr::signal_ChangeUserGroup);
    connect(m_tree, &ContactTreeWidget::signal_ViewBindPhones, this, &ContactMgr::signal_ViewBindPhones);
    connect(m_tree, &ContactTreeWidget::signal_CheckIsCertainUserContact, this,
            &ContactMgr::signal_CheckIsCertainUserContact);
    // Goes straight out as an add, without the limit and duplicate checks of slot_AddContact.
    connect(m_tree, &ContactTreeWidget::signal_AddServiceContact, this, &ContactMgr::signal_AddContact);
    connect(m_tree, &ContactTreeWidget::signal_ServiceCenterStart, this, &ContactMgr::slot_ServiceCenterStart);
    connect(m_tree, &ContactTreeWidget::signal_StartAdvancedSearch, this, &ContactMgr::slot_StartAdvancedSearch);
    connect(m_tree, &ContactTreeWidget::signal_CreateNewGroup, this, &ContactMgr::slot_PrepareCreateNewGroup);
    connect(m_tree, qOverload<>(&ContactTreeWidget::signal_ChangeUserGroup), this, &ContactMgr::slot_ChangeUserGroup);
    // The form without a name sends an add-friend window's wish for a new group to the tree. The
    // tree's own request then comes back with the name to slot_PrepareCreateNewGroup.
    connect(this, qOverload<>(&ContactMgr::signal_CreateNewGroup), m_tree, &ContactTreeWidget::slot_CreateNewGroup);

    connect(m_recentList, &RecentContactList::signal_StartCall, this, &ContactMgr::signal_StartCall);
    connect(m_recentList, &RecentContactList::signal_StartChat, this, &ContactMgr::signal_StartChat);
    connect(m_recentList, &RecentContactList::signal_ViewBindPhones, this, &ContactMgr::signal_ViewBindPhones);
    connect(m_recentList, &RecentContactList::signal_ViewProfile, this, &ContactMgr::signal_ViewProfile);
    connect(m_recentList, &RecentContactList::signal_ViewChatRecord, this, &ContactMgr::signal_ViewChatRecord);
    connect(m_recentList, &RecentContactList::signal_CheckIsCertainUserContact, this,
            &ContactMgr::signal_CheckIsCertainUserContact);

    // The current user must exist before this page is built. Through this signal a late answer
    // about a sender's name reaches a window that is already open.
    connect(Pentagon::GetCurrentUser()->PeerNotifier(), &KnownPeerNotifier::signal_PeerNamed, this,
            &ContactMgr::slot_PeerNamed);
    // textEdited reports the user's typing but not setText(), so restoring the text on a page
    // switch does not run the filter a second time.
    connect(m_filterEdit, &QLineEdit::textEdited, this, &ContactMgr::slot_FilterContact);
    connect(m_advancedSearchBtn, &AbstractBtn::MouseReleased, this, &ContactMgr::slot_AdvancedSearchBtnClicked);
    connect(m_pageButtons, &QButtonGroup::idReleased, this, &ContactMgr::slot_SwitchContactPage);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* searchRow = new QHBoxLayout;
    searchRow->setContentsMargins(0, 0, 0, 0);
    searchRow->setSpacing(0);
    searchRow->addWidget(m_filterEdit);
    searchRow->addWidget(m_advancedSearchBtn);
    outer->addLayout(searchRow);
    auto* inner = new QVBoxLayout;
    inner->setContentsMargins(0, 0, 0, 0);
    inner->setSpacing(0);
    auto* buttonRow = new QHBoxLayout;
    buttonRow->addWidget(m_contactsPageBtn);
    buttonRow->addWidget(m_recentPageBtn);
    inner->addLayout(buttonRow);
    m_pages = new QStackedLayout;
    m_pages->setContentsMargins(0, 0, 0, 0);
    m_pages->addWidget(m_tree);
    m_pages->addWidget(m_recentList);
    inner->addLayout(m_pages);
    outer->addLayout(inner);

    // Comes last because it sets texts on the buttons and the edit made above.
    retranslateUi();
}

ContactMgr::~ContactMgr()
{
    // The top-level windows have no parent: the page takes them along.
    deleteWindows();
}

// The tables hold QPointers, so a window that is already gone reads as null and its delete does
// nothing. Called at sign-out and from the destructor; the tables are empty afterwards and ready
// for the next account.
void ContactMgr::deleteWindows()
{
    delete m_searchWindow.data();
    m_searchWindow = nullptr;
    for (auto* table : {&ownRequestWindows, &incomingRequestWindows})
        for (const QPointer<AddFriendWindow>& w : std::as_const(*table))
            delete w.data();
    for (const QPointer<ContactInfo>& card : std::as_const(contactCards))
        delete card.data();
    ownRequestWindows.clear();
    incomingRequestWindows.clear();
    contactCards.clear();
}

AdvancedSearchWidget* ContactMgr::searchWindow() const
{
    return m_searchWindow;
}

// Null when there is no window for this unit id, and also when the window was destroyed on its
// own; the other lookups behave alike.
AddFriendWindow* ContactMgr::ownRequestWindow(int unitId) const
{
    return ownRequestWindows.value(unitId);
}

AddFriendWindow* ContactMgr::incomingRequestWindow(int unitId) const
{
    return incomingRequestWindows.value(unitId);
}

ContactInfo* ContactMgr::contactCard(int unitId) const
{
    return contactCards.value(unitId);
}

void ContactMgr::retranslateUi()
{
    m_filterTooltip = tr("Input part of the nickname or username of the contact \nwho you are interested. Support Pinyin.");
    m_filterHint = tr("Enter keywords here");
    m_alreadyContactText = tr("Sorry, this user is already in your contact list!");
    m_yourselfText = tr("Sorry, you can not add yourself into contact list!");
    m_contactLimitText = QStringLiteral("%1 : %2")
                             .arg(tr("Sorry, the number of your contacts is touch the maximum limitation"))
                             .arg(kContactLimit);
    m_contactsPageBtn->setText(tr("Contact List"));
    m_contactsPageBtn->setToolTip(tr("Contact List"));
    m_recentPageBtn->setText(tr("Recent Contact"));
    m_recentPageBtn->setToolTip(tr("Recent Contact"));
    // The texts are kept in members because the edit shows them only on the contacts page. While
    // the recent page has it disabled it stays blank, and slot_SwitchContactPage puts the new
    // texts in on return.
    if (m_filterEdit->isEnabled()) {
        m_filterEdit->setToolTip(m_filterTooltip);
        m_filterEdit->SetHintText(m_filterHint);
    }
}

void ContactMgr::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void ContactMgr::mouseMoveEvent(QMouseEvent* event)
{
    setCursor(Qt::ArrowCursor);
    event->ignore();
}

// Second half of slot_AdvancedDlgClose: by the time this event is delivered, the handler in which
// the search window reported its closing has returned, and the window can be deleted.
void ContactMgr::customEvent(QEvent* event)
{
    if (int(event->type()) == EventDeleteSearchWindow) {
        delete m_searchWindow.data();
        m_searchWindow = nullptr;
    }
}

void ContactMgr::showMessage(const QString& text)
{
    if (m_searchWindow)
        m_searchWindow->EnableButtons();
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    // The message box is shared by the whole client. Whoever listened for its OK button for an
    // earlier message is cut off, so this message does not set off that action.
    disconnect(box, &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
    box->SetType(0);
    box->SetText(text);
    box->ShowMessage();
}

bool ContactMgr::isSelf(const LOGICGLOBALID& id) const
{
    const LOGICGLOBALID* own = Pentagon::GetCurrentUser()->GetGlobalId();
    // Without an own id nobody counts as the user himself.
    return own && own->nUnitID == id.nUnitID;
}

void ContactMgr::playAlert()
{
    if (m_soundPlayer)
        m_soundPlayer(QString::fromStdString(platform::ProgramDir()) + QLatin1String(kAlertSound));
}

// ---- notice windows -------------------------------------------------------

void ContactMgr::activateAddFriendWindow(LOGICGLOBALID id)
{
    // Reminders carry the unit id negated, as slot_OnRecvVerifyIdentifyRequest sends them.
    // Negating it again gives the table key: -42 leads to the window filed under 42. A request
    // window takes precedence over a notice filed under the same key.
    const int key = -id.nUnitID;
    if (AddFriendWindow* w = incomingRequestWindows.value(key)) {
        w->ShowWindow(true);
        return;
    }
    QWidget* window = m_notices.value(key);
    if (!window)
        return;
    QScreen* screen = QGuiApplication::primaryScreen();
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 800, 600);
    // Centres a window of 250 by 350 in the usable screen area. On the 800 by 600 stand-by area,
    // used when there is no screen, this gives x = 275 and y = 125.
    window->setGeometry(area.x() + (area.width() - 250) / 2, area.y() + (area.height() - 350) / 2, 250, 350);
    window->show();
    window->activateWindow();
}

void ContactMgr::setNoticeWindow(int key, QWidget* window)
{
    // The page becomes the owner, while the Qt::Window flag keeps it a window of its own rather
    // than a part of the page.
    if (window)
        window->setParent(this, Qt::Window);
    m_notices.insert(key, window);
}

// ---- sign-in, loading, sign-out ------------------------------------------

void ContactMgr::slot_OnLogined(int result, StructFriendInfo)
{
    if (result != 0)
        return;
    m_filterEdit->clearFocus();
    // The bridge delivers the group and friend lists before the result; a
    // group or friend the hub holds that no list brought is shown as well.
    CurrentUserInfo* hub = Pentagon::GetCurrentUser();
    const CGroupInfoArray groups = hub->GetGroupList();
    for (const StructGroupInfo& group : groups) {
        if (!m_tree->groupRow(group.nGroupIndex))
            m_tree->addGroup(group.nGroupIndex, platform::FromWide(group.szGroupName, GROUP_NAME_LEN));
    }
    const CFriendInfoArray friends = hub->GetFriendList();
    CFriendInfoArray missing;
    for (const StructFriendInfo& person : friends) {
        if (person.nGroupIndex != 1 && !m_tree->isContact(person.globalID))
            missing.Add(person);
    }
    // The missing friends go in with one call. The function passed along gives each the presence
    // the hub already holds, which may have been reported before there was a row.
    m_tree->addContacts(missing, [hub](const LOGICGLOBALID& id) { return hub->GetFriendStatus(id); });
    m_recentList->loadRecentContacts();
    m_contactsPageBtn->setChecked(true);
    // setChecked() does not send idReleased, so the page has to be switched by hand.
    slot_SwitchContactPage(0);
}

void ContactMgr::slot_OnGetGroupList(int, int, CGroupInfoArray& groups)
{
    for (const StructGroupInfo& group : groups) {
        // "My Friends" and "Service Center" are always in the tree, and a
        // group index the tree holds never gets a second row.
        if (!m_tree->groupRow(group.nGroupIndex))
            m_tree->addGroup(group.nGroupIndex, platform::FromWide(group.szGroupName, GROUP_NAME_LEN));
    }
}

void ContactMgr::slot_OnGetFriendList(int, int, CFriendInfoArray& friends)
{
    CurrentUserInfo* user = Pentagon::GetCurrentUser();
    // Presence may have been reported before the list arrived.
    m_tree->addContacts(friends, [user](const LOGICGLOBALID& id) { return user->GetFriendStatus(id); });
    m_tree->refreshExpansion(true);
}

void ContactMgr::slot_OnGetServiceCenter(int, int result, CFriendInfoArray& centres)
{
    if (result != 0)
        return;
    for (const StructFriendInfo& centre : centres)
        m_tree->addServiceCenter(centre);
    m_tree->refreshExpansion(true);
}

// Clears what belongs to the account that leaves, so that the next one starts empty. The filter
// text must go from the member as well as from the edit, or the next switch to the contacts page
// would bring it back.
void ContactMgr::slot_Logout()
{
    m_contactsPageBtn->setChecked(true);
    m_filterEdit->clear();
    m_lastFilterText.clear();
    deleteWindows();
    // Mirrors incomingRequestWindows and has to be emptied with it.
    incomingRequestTypes.clear();
    // A leftover entry could be sent again in the name of the next account when a failure report
    // for the same unit id arrives.
    pendingVerifyMessages.clear();
    m_pendingGroupName.clear();
    m_tree->clearAll();
    for (const QPointer<QWidget>& window : std::as_const(m_notices))
        delete window.data();
    m_notices.clear();
}

// ---- presence, removal, display -----------------------------------------

void ContactMgr::slot_OnFriendStatusChanged(LOGICGLOBALID id, int presence)
{
    m_tree->onFriendStatusChanged(id, presence);
    m_recentList->updateContactState(id, presence);
}

void ContactMgr::slot_OnRemoveCertainFriend(int flag, int result, LOGICGLOBALID id)
{
    m_tree->onRemoveCertainFriend(flag, result, id);
    m_recentList->onFriendRemoved(flag, result, id);
}

void ContactMgr::slot_ChangeDisplayMode(int mode)
{
    m_displayMode = mode;
    m_tree->setDisplayMode(mode);
}

void ContactMgr::slot_AppendRecentContact(StructFriendInfo info)
{
    m_recentList->appendRecentContact(info);
}

void ContactMgr::slot_ServiceCenterStart(StructFriendInfo info)
{
    emit signal_ServiceCenterStart(info);
}

void ContactMgr::slot_GetUserPrivacy(int flag, LOGICGLOBALID id)
{
    emit signal_GetUserPrivacy(flag, id);
}

// ---- groups -----------------------------------------------------------------

void ContactMgr::slot_PrepareCreateNewGroup(QString name)
{
    // The answer brings only the new group's index, so the name waits here for
    // slot_OnCreateCustomGroup.
    m_pendingGroupName = name;
    emit signal_CreateNewGroup(name);
}

void ContactMgr::slot_OnCreateCustomGroup(int, int result, int groupIndex)
{
    // Ignores a failed request, an answer for which no name is held, and an index that already has
    // a row.
    if (result != 0 || m_pendingGroupName.isEmpty() || m_tree->groupRow(groupIndex))
        return;
    m_tree->addGroup(groupIndex, m_pendingGroupName);
    // Tells the open add-friend windows about the group; connectAddFriendWindow connected them to
    // this signal.
    emit signal_OnCreateNewGroup(groupIndex, m_pendingGroupName);
}

// Emits the overload without a name, which the constructor connected to the tree.
void ContactMgr::slot_CreateNewGroup()
{
    emit signal_CreateNewGroup();
}

// ---- text filter and pages ------------------------------------------------

void ContactMgr::slot_FilterContact(QString text)
{
    m_lastFilterText = text;
    m_tree->applyTextFilter(text);
}

void ContactMgr::slot_ChangeUserGroup()
{
    const QString text = m_filterEdit->text();
    // An empty edit means there is no filter to renew, and the hint text is not taken for a search
    // word.
    if (!text.isEmpty() && text != tr("Enter keywords here"))
        slot_FilterContact(text);
}

void ContactMgr::slot_SwitchContactPage(int id)
{
    if (id == 0) {
        m_filterEdit->setToolTip(m_filterTooltip);
        m_filterEdit->SetHintText(m_filterHint);
        m_filterEdit->setEnabled(true);
        // Brings back the words typed before the switch. The tree has kept its filter in the
        // meantime, so only the edit needs filling.
        if (!m_lastFilterText.isEmpty()) {
            m_filterEdit->setText(m_lastFilterText);
            m_filterEdit->setFocus();
        }
        m_pages->setCurrentWidget(m_tree);
    } else if (id == 1) {
        m_filterEdit->setToolTip(QString());
        m_filterEdit->SetHintText(QString());
        m_filterEdit->setEnabled(false);
        m_pages->setCurrentWidget(m_recentList);
    }
}

// ---- advanced search ----------------------------------------------------------

void ContactMgr::slot_AdvancedSearchBtnClicked(QMouseEvent* event)
{
    if (event && event->button() == Qt::LeftButton)
        slot_StartAdvancedSearch(m_tree->getGroups());
}

void ContactMgr::createAdvancedSearchWidget()
{
    // Made without a parent, hence a window of its own; customEvent or deleteWindows deletes it.
    m_searchWindow = new AdvancedSearchWidget(nullptr);
    connect(m_searchWindow, &AdvancedSearchWidget::signal_AdvancedSearch, this, &ContactMgr::signal_AdvancedSearch);
    // Of the two slots of this name, this is the one that runs the checks and opens a request
    // window.
    connect(m_searchWindow, &AdvancedSearchWidget::signal_AddContact, this,
            qOverload<StructFriendInfo>(&ContactMgr::slot_AddContact));
    connect(m_searchWindow, &AdvancedSearchWidget::signal_ViewProfile, this, &ContactMgr::signal_ViewProfile);
    connect(m_searchWindow, &AdvancedSearchWidget::signal_AdvancedDlgClose, this, &ContactMgr::slot_AdvancedDlgClose);
}

void ContactMgr::slot_StartAdvancedSearch(QMap<int, QString> groups)
{
    if (!m_searchWindow)
        createAdvancedSearchWidget();
    // The group list is renewed at each start, since an already open window is used again and
    // groups may have changed.
    m_searchWindow->SetGroups(groups);
    m_searchWindow->ShowWindow();
}

void ContactMgr::slot_OnAdvancedSearch(int flag, int result, CFriendInfoArray& found, int total)
{
    // An answer that arrives after the window was closed is dropped.
    if (m_searchWindow)
        m_searchWindow->OnSearchResult(flag, result, found, total);
}

void ContactMgr::slot_AdvancedDlgClose()
{
    // The search window sends this signal itself, so deleting it here would destroy an object that
    // is still running its own code. The posted event moves the deletion to customEvent.
    QCoreApplication::postEvent(this, new QEvent(QEvent::Type(EventDeleteSearchWindow)));
}

// ---- own friend requests ------------------------------------------------------

void ContactMgr::slot_AddContact(StructFriendInfo info)
{
    // The first rule that applies decides. With kContactLimit contacts in the tree the limit
    // message comes even for somebody already listed; with one fewer the add may go on. A window
    // is opened only for a person who is neither a contact nor the user himself.
    if (m_tree->contactCount() + 1 > kContactLimit)
        showMessage(m_contactLimitText);
    else if (m_tree->isContact(info.globalID))
        showMessage(m_alreadyContactText);
    else if (!isSelf(info.globalID))
        slot_AddFriendWindow(info);
    else
        showMessage(m_yourselfText);
}

void ContactMgr::slot_AddFriendWindow(StructFriendInfo info)
{
    // There is one own request per unit id: a second wish to add the same person brings up the
    // window that is open already.
    if (AddFriendWindow* w = ownRequestWindows.value(info.globalID.nUnitID)) {
        w->ShowWindow(false);
        return;
    }
    createAddFriendWindow(info)->ShowWindow(true);
}

// Wires what own and incoming request windows have in common; the privacy question is left to
// createAddFriendWindow, as only own requests ask it. The window must be connected before it can
// report anything, its closing included.
void ContactMgr::connectAddFriendWindow(AddFriendWindow* w)
{
    connect(this, &ContactMgr::signal_OnCreateNewGroup, w, &AddFriendWindow::slot_OnCreateNewGroup);
    connect(w, &AddFriendWindow::signal_AddContact, this,
            qOverload<LOGICGLOBALID, QString, AddFriendMsgType>(&ContactMgr::slot_AddContact));
    connect(w, &AddFriendWindow::signal_CreateNewGroup, this, &ContactMgr::slot_CreateNewGroup);
    connect(w, &AddFriendWindow::signal_SendResponseMsg, this, &ContactMgr::slot_SendResponseMsg);
    connect(w, &AddFriendWindow::signal_afWndClose, this, &ContactMgr::slot_afWndClose);
    connect(w, &AddFriendWindow::signal_PictureBtnClicked, this, &ContactMgr::signal_ViewProfile);
}

AddFriendWindow* ContactMgr::createAddFriendWindow(const StructFriendInfo& info)
{
    auto* w = new AddFriendWindow(nullptr);
    connectAddFriendWindow(w);
    connect(w, &AddFriendWindow::signal_GetUserPrivacy, this, &ContactMgr::slot_GetUserPrivacy);
    w->SetMsgType(AFM_NEED_VERIFY);
    w->SetFriendInfo(info);
    ownRequestWindows.insert(info.globalID.nUnitID, w);
    // Must follow the connection to slot_GetUserPrivacy, or the question would go nowhere, and the
    // entry in the table, where slot_OnGetPrivacy looks for the window when the answer comes.
    w->RequestPrivacy();
    w->SetGroups(m_tree->getGroups());
    return w;
}

void ContactMgr::slot_OnGetPrivacy(int flag, int, LOGICGLOBALID id, int, int verify)
{
    // Only the add-friend window's own question (tag 0) concerns it: the
    // sign-in's question about the user himself and the profile window's
    // answers carry other tags.
    if (flag != 0)
        return;
    // Only the last decimal digit of the value is passed on: 12 gives 2. If the window has been
    // closed, the answer has no effect.
    if (AddFriendWindow* w = ownRequestWindows.value(id.nUnitID))
        w->SetPrivacy(verify % 10);
}

// For a stranger this only asks for the add; the row is made when slot_OnAddNewFriend gets the
// answer. Somebody already in the tree is moved to the group chosen in the window, and stays where
// he is without a window or with a negative group.
void ContactMgr::addOrMoveContact(const LOGICGLOBALID& peer, AddFriendWindow* window)
{
    if (!m_tree->isContact(peer)) {
        emit signal_AddContact(0, peer);
        return;
    }
    if (window) {
        const int group = window->GetSelectedGroup();
        if (group >= 0)
            m_tree->moveContactToGroup(peer.nUnitID, group);
    }
}

void ContactMgr::slot_AddContact(LOGICGLOBALID peer, QString text, AddFriendMsgType type)
{
    // Adding back somebody who added the user needs no message, so this branch ends here.
    if (type == AFM_RECV_ADDED) {
        addOrMoveContact(peer, incomingRequestWindows.value(peer.nUnitID));
        return;
    }
    // A direct add does both: it asks for the add and then goes on to send the message below.
    if (type == AFM_ADD_DIRECT)
        addOrMoveContact(peer, ownRequestWindows.value(peer.nUnitID));
    // Filled with zeros, and its size goes along as the limit for the conversion.
    std::vector<WCHAR> buffer(kVerifyBufferUnits, 0);
    platform::ToWide(text, buffer.data(), buffer.size());
    // The type sent is the one the receiver will see: a request if the add needs his consent,
    // otherwise the news that he was added.
    slot_SendVerifyIdentifyMsg(0, peer, buffer.data(), type == AFM_NEED_VERIFY ? AFM_RECV_REQUEST : AFM_RECV_ADDED);
}

// ---- verification messages -------------------------------------------------------

void ContactMgr::slot_SendVerifyIdentifyMsg(int, LOGICGLOBALID peer, LPCTSTR text, int kind)
{
    // A null text counts as an empty message.
    const QString message = text ? platform::FromWide(text) : QString();
    // The converted bytes are not used; the conversion only tests the length. A text that does not
    // fit in kVerifyUtf8Limit bytes, with one kept for the final zero, is neither sent nor stored.
    std::vector<char> utf8(kVerifyUtf8Limit, 0);
    // Room for the terminating zero.
    if (ToUtf8Buffer(message, utf8.data(), kVerifyUtf8Limit - 1) < 0)
        return;
    // The entry owns a copy of the text, because slot_SendOfflineVerifyMsg may need it long after
    // the caller's buffer is gone.
    PendingVerify entry;
    entry.peer = peer;
    entry.text = message.toStdU16String();
    entry.type = kind;
    const int unitId = peer.nUnitID;
    // The tag carries the unit id, which UnitIdOfVerifyTag recovers when an answer or a failure
    // comes back. The text pointer is good only during the emission, as the entry is moved into
    // the table afterwards.
    emit signal_SendVerifyIdentifyMsg(VerifyTag(unitId), peer, entry.text.c_str(), kind);
    pendingVerifyMessages.remove(unitId);
    // There is one pending message per person: a newer one takes the place of the older.
    pendingVerifyMessages.insert(unitId, std::move(entry));
}

void ContactMgr::slot_SendDataIncludeVerifyDataFailed(int code, int flag)
{
    const int unitId = UnitIdOfVerifyTag(flag);
    // Only this code leads to an offline message, and only while the text is still held. Tags of
    // other messages give no stored unit id and fall through.
    if (code == -20 && unitId >= 0 && pendingVerifyMessages.contains(unitId))
        slot_SendOfflineVerifyMsg(QVariant(unitId));
}

void ContactMgr::slot_SendOfflineVerifyMsg(QVariant unitIdValue)
{
    const int unitId = unitIdValue.toInt();
    const auto it = pendingVerifyMessages.constFind(unitId);
    if (it == pendingVerifyMessages.constEnd())
        return;
    // The entry's text stays alive during the emission; it goes after.
    emit signal_SendVerifyIdentifyOfflineMsg(VerifyTag(unitId), it->peer, it->text.c_str(), it->type);
    // Removed whatever comes of the offline message, so a further failure report finds nothing and
    // cannot start another round.
    pendingVerifyMessages.remove(unitId);
}

void ContactMgr::slot_OnRecvVerifyIdentifyResponse(int flag, LOGICGLOBALID id, LPTSTR)
{
    // Every peer message is confirmed the same way: only the confirmation of
    // the verification message itself retires it.
    if (UnitIdOfVerifyTag(flag) == id.nUnitID)
        pendingVerifyMessages.remove(id.nUnitID);
}

void ContactMgr::slot_OnSendOfflineVerifyMsg(int flag, int result)
{
    if (result != 0)
        return;
    const int unitId = UnitIdOfVerifyTag(flag);
    if (unitId >= 0)
        pendingVerifyMessages.remove(unitId);
}

// ---- incoming verification messages --------------------------------------------

AddFriendWindow* ContactMgr::createVerifyRequestWindow(int type, const StructFriendInfo& info)
{
    auto* w = new AddFriendWindow(nullptr);
    connectAddFriendWindow(w);
    // The type is worked out from the tree as it is now, not taken over from the message.
    const int t = ShownType(type, m_tree->isContact(info.globalID));
    w->SetMsgType(AddFriendMsgType(t));
    w->SetFriendInfo(info);
    w->SetGroups(m_tree->getGroups());
    const int unitId = info.globalID.nUnitID;
    incomingRequestWindows.insert(unitId, w);
    incomingRequestTypes.remove(unitId);
    // Filed under the same key as the window. slot_OnAddNewFriend reads it to decide whether a
    // hidden window was waiting for an add, so the two entries must come and go together.
    incomingRequestTypes.insert(unitId, t);
    return w;
}

StructFriendInfo ContactMgr::vouchedPeer(const LOGICGLOBALID& id)
{
    // A verification message names its sender as the current user's record
    // knows him; else the service is asked about the id (as often as
    // CurrentUserInfo::FindOrAskPeer lets anyone ask), and until someone's
    // answer comes (slot_PeerNamed) the window names the id alone.
    StructFriendInfo known;
    // The function may be called to send the question; it holds its own copy of the id. The answer
    // returns under kPeerLookupFlag, which keeps it from opening a contact card.
    Pentagon::GetCurrentUser()->FindOrAskPeer(id, &known, [this, id] { emit signal_ViewProfile(kPeerLookupFlag, id); });
    return known;
}

void ContactMgr::slot_PeerNamed(const StructFriendInfo& info)
{
    AddFriendWindow* w = incomingRequestWindows.value(info.globalID.nUnitID);
    // The table is keyed by unit id alone, so the full id is compared before a name is put into
    // the window.
    if (w && w->GetFriendInfo().globalID == info.globalID)
        w->SetFriendInfo(info);
}

void ContactMgr::slot_OnRecvVerifyIdentifyRequest(StructFriendInfo claimed, QString text, int kind)
{
    // Only the types a verification message may carry open a window.
    if (kind < AFM_RECV_REQUEST || kind > AFM_RECV_ADDED_BY_FRIEND)
        return;
    const int unitId = claimed.globalID.nUnitID;
    // Messages from the user himself are dropped. The unit id must be positive because the
    // reminder below marks a request by its negative value.
    if (isSelf(claimed.globalID) || unitId <= 0)
        return;
    // From here on only the sender's id comes from the message; the names in the claimed record
    // are not used.
    const StructFriendInfo info = vouchedPeer(claimed.globalID);
    const int t = ShownType(kind, m_tree->isContact(info.globalID));
    AddFriendWindow* w = incomingRequestWindows.value(unitId);
    // A further message from the same person goes into the window that exists, with its type,
    // record and groups brought up to date, so nobody can fill the screen with windows.
    if (w) {
        w->SetMsgType(AddFriendMsgType(t));
        w->SetFriendInfo(info);
        w->SetGroups(m_tree->getGroups());
        incomingRequestTypes.insert(unitId, t);
    } else {
        w = createVerifyRequestWindow(kind, info);
    }
    w->SetMessage(text);

    // Also true for a new window, which has not been shown yet. It is not opened unasked: the user
    // gets a sound and a reminder, and activateAddFriendWindow opens it later from the negated id,
    // -42 for unit id 42.
    if (w->isHidden()) {
        playAlert();
        StructFriendInfo notice = info;
        notice.globalID.nUnitID = -unitId;
        emit signal_MsgReminder(notice);
    } else if (w->isMinimized()) {
        playAlert();
        QApplication::alert(w, kAlertMs);
    } else {
        w->ShowWindow(true);
    }
}

// Messages stored while the user was away take the same path as live ones and so meet the same
// checks. The result must be 0, and a null text becomes an empty one.
void ContactMgr::slot_RecvOfflineVerifyMsg(int, int result, LPCTSTR, StructFriendInfo info, LPCTSTR text, int kind)
{
    if (result != 0)
        return;
    slot_OnRecvVerifyIdentifyRequest(info, text ? platform::FromWide(text) : QString(), kind);
}

void ContactMgr::slot_SendResponseMsg(int flag, LOGICGLOBALID peer, LPCTSTR text, int kind)
{
    // This answer agrees and adds the peer in turn, so the add or the move to the chosen group
    // starts before the message goes out.
    if (kind == AFM_RECV_AGREED_ADDED)
        addOrMoveContact(peer, incomingRequestWindows.value(peer.nUnitID));
    // A request from a friend is answered as agreed and added, since he is in the list already;
    // other kinds are sent unchanged.
    slot_SendVerifyIdentifyMsg(flag, peer, text,
                               kind == AFM_RECV_REQUEST_FROM_FRIEND ? int(AFM_RECV_AGREED_ADDED) : kind);
}

// ---- closing add-friend windows ---------------------------------------------------

void ContactMgr::dropWindow(AddFriendWindow* window)
{
    if (!window)
        return;
    // The silent mark must come before close(), as slot_afWndClose is one of the callers and
    // listens to the window's close signal. The callers also take the window out of its table
    // first, so a repeated report would find nothing.
    window->SetSilentClose();
    window->close();
}

void ContactMgr::slot_afWndClose(bool byOk, AddFriendMsgType type, StructFriendInfo info)
{
    const int unitId = info.globalID.nUnitID;
    if (IsOwnRequestType(type)) {
        AddFriendWindow* w = ownRequestWindows.value(unitId);
        // A report counts only if it comes from the window now filed for this person. A direct
        // call, which has no sender, is let through.
        if (!w || (sender() && sender() != w))
            return;
        // The window is kept and hidden because it holds the group chosen for the new friend.
        // slot_OnAddNewFriend takes being hidden as the sign that the user has finished with it.
        if (type == AFM_ADD_DIRECT && byOk) {
            w->hide(); // the add answer finishes it
            return;
        }
        ownRequestWindows.remove(unitId);
        dropWindow(w);
        return;
    }

    AddFriendWindow* w = incomingRequestWindows.value(unitId);
    if (!w || (sender() && sender() != w))
        return;
    const bool contact = m_tree->isContact(info.globalID);
    bool keep = false;
    switch (type) {
    case AFM_RECV_REQUEST:
    case AFM_RECV_ADDED:
        // Kept for the add answer only when an add was asked for.
        keep = byOk && !contact && (type == AFM_RECV_ADDED || w->GetResponse() == AFM_RECV_AGREED_ADDED);
        break;
    case AFM_RECV_AGREED:
    case AFM_RECV_AGREED_ADDED:
        // Either the peer is still to be added, and the window stays for the answer, or he is a
        // contact already and is only moved. A negative group means no move.
        if (AddFriendWindow::AgreedAnswerAddsPeer(byOk, type, contact)) {
            emit signal_AddContact(0, info.globalID);
            keep = true;
        } else if (contact) {
            const int group = w->GetSelectedGroup();
            if (group >= 0)
                m_tree->moveContactToGroup(unitId, group);
        }
        break;
    default:
        break;
    }
    // The entries in both tables stay in this case, because slot_OnAddNewFriend looks up the
    // window and its filed type.
    if (keep) {
        w->hide();
        return;
    }
    incomingRequestWindows.remove(unitId);
    incomingRequestTypes.remove(unitId);
    dropWindow(w);
}

// ---- a friend was added -----------------------------------------------------------

void ContactMgr::placeNewFriend(const StructFriendInfo& info, int group)
{
    const int unitId = info.globalID.nUnitID;
    if (m_tree->isContact(info.globalID)) {
        m_tree->moveContactToGroup(unitId, group);
    } else {
        // The tree shows a new friend in the chosen group, and this signal passes the same choice
        // on outside the page.
        emit signal_ChangeUserGroup(0, group, info.globalID);
        m_tree->addContact(info, group, true);
    }
    // The presence may have been reported before the row existed, so it is fetched from the
    // current user's record and applied now.
    m_tree->onFriendStatusChanged(info.globalID, Pentagon::GetCurrentUser()->GetFriendStatus(info.globalID));
}

void ContactMgr::slot_OnAddNewFriend(int, int result, StructFriendInfo info)
{
    if (result != 0)
        return;
    const int unitId = info.globalID.nUnitID;
    AddFriendWindow* own = ownRequestWindows.value(unitId);
    // An open window is left alone: the user is still working in it, and its group is not yet a
    // decision. The own request is tried before an incoming one.
    if (own && own->isHidden()) {
        placeNewFriend(info, own->GetSelectedGroup());
        ownRequestWindows.remove(unitId);
        dropWindow(own);
        return;
    }
    AddFriendWindow* incoming = incomingRequestWindows.value(unitId);
    // -1 stands for no filed type and matches none of the types tested below.
    const int filed = incomingRequestTypes.value(unitId, -1);
    if (incoming && incoming->isHidden()
        && (filed == AFM_RECV_REQUEST || filed == AFM_RECV_ADDED || filed == AFM_RECV_AGREED
            || filed == AFM_RECV_AGREED_ADDED)) {
        placeNewFriend(info, incoming->GetSelectedGroup());
        incomingRequestWindows.remove(unitId);
        incomingRequestTypes.remove(unitId);
        dropWindow(incoming);
        return;
    }
    // Whatever windows are open, a friend the service added is shown.
    if (!m_tree->isContact(info.globalID))
        placeNewFriend(info, 0);
}

// ---- contact cards and checks -------------------------------------------------------

void ContactMgr::slot_OnGetCertainUserInfoByGlobalID_Contact(int flag, int result, StructFriendInfo& info)
{
    // The answer to a lookup made by vouchedPeer is only remembered and opens no card. It counts
    // only with a login id in it.
    if (flag == kPeerLookupFlag && result == 0 && info.szLoginID[0] != 0) {
        // Reaches every part of the client waiting for it (slot_PeerNamed).
        Pentagon::GetCurrentUser()->RememberPeer(info);
        return;
    }
    if (flag != 0 || result != 0)
        return;
    const int unitId = info.globalID.nUnitID;
    ContactInfo* card = contactCards.value(unitId);
    // There is one card per person; a repeated question refreshes the card that is open.
    if (card) {
        card->SetReused();
    } else {
        card = new ContactInfo(nullptr);
        connect(card, &ContactInfo::signal_AddContact, this, qOverload<StructFriendInfo>(&ContactMgr::slot_AddContact));
        connect(card, &ContactInfo::signal_UpdateContactInfo, this, &ContactMgr::signal_ViewProfile);
        connect(card, &ContactInfo::signal_CloseContactInfo, this, &ContactMgr::slot_CloseContactInfo);
        contactCards.insert(unitId, card);
    }
    // The button for adding makes sense only for somebody who is neither a contact nor the user
    // himself.
    card->SetAddable(!m_tree->isContact(info.globalID) && !isSelf(info.globalID));
    card->SetFriendInfo(info);
    card->ShowCard();
    m_tree->updateContactInfo(info);
    m_recentList->refreshContactInfo(info);
    // Asks how this person relates to the user. The answer comes back under the same tag, -999, to
    // slot_OnCheckIsCertainUserContact, which then decides whether the card shows its details.
    emit signal_CheckIsCertainUserContact(-999, info.globalID);
    emit signal_RefreshContactInfos(info);
}

void ContactMgr::slot_CloseContactInfo(LOGICGLOBALID id)
{
    // The card reports from its own close handler: deleted later.
    if (ContactInfo* card = contactCards.take(id.nUnitID))
        card->deleteLater();
}

void ContactMgr::slot_OnCheckIsCertainUserContact(int flag, int result, LOGICGLOBALID id, int visibility, int verify,
                                                  int exist)
{
    // The flag is the tag sent with the question and tells which part asked: the recent list, the
    // tree or a contact card. Answers with other tags are ignored.
    switch (flag) {
    case RecentContactList::FixedPhoneFlag:
    case RecentContactList::CellphoneFlag:
        m_recentList->slot_OnCheckIsCertainUserContact(flag, result, id, visibility, verify, exist);
        break;
    case 100:
    case 101:
        m_tree->slot_OnCheckIsCertainUserContact(flag, result, id, visibility, verify, exist);
        break;
    case -999:
        // Details are shown on the user's own card, for visibility 0, and for visibility 1 if
        // exist is not 0. So visibility 1 with exist 0 hides them, as does 2 for somebody else. A
        // card closed in the meantime is skipped.
        if (ContactInfo* card = contactCards.value(id.nUnitID))
            card->ShowContactDetails(isSelf(id) || visibility == 0 || (visibility == 1 && exist != 0));
        break;
    default:
        break;
    }
}
