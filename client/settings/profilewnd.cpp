/*
 * Puts the personal, security and privacy pages in a stack and switches between them from a
 * navigation list. Requests travel outwards, from a page's signal to the window's signal of the
 * same name; answers travel inwards, from the window's slots to the pages. A list item and its
 * page share one index, in m_items as in the stack. showPage refreshes the pages before the window
 * appears.
 */
#include "client/settings/profilewnd.h"

#include "client/settings/navigationtreewidget.h"
#include "client/settings/pagepersonal.h"
#include "client/settings/pageprivacy.h"
#include "client/settings/pagesecurity.h"
#include "client/settings/profilemessage.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/commonbutton.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QStackedWidget>
#include <QTreeWidgetItem>

ProfileWnd::ProfileWnd(QWidget* parent)
    : PictureBkWndModel(parent)
{
    // The steps depend on each other. Selecting the first item runs slot_ChangePage, which needs
    // the stack from createPages and the connection from createNavigation; retranslateUi needs the
    // items.
    createPages();
    createNavigation();
    m_navigation->setCurrentItem(m_items[0]);
    createLayout();
    retranslateUi();
    SetWindowStyle(1);
    setFixedSize(650, 500);
}

ProfileWnd::~ProfileWnd() = default;

void ProfileWnd::SetSoundPlayer(std::function<void(const QString&)> player)
{
    ProfileMessage::SetSoundPlayer(std::move(player));
}

void ProfileWnd::createPages()
{
    m_personal = new PagePersonal(this);
    m_security = new PageSecurity(this);
    m_privacy = new PagePrivacy(this);
    // Direct: the payload, record and password buffers live only during the emit.
    connect(m_personal, SIGNAL(signal_UpdateProfile(int,LPBYTE,DWORD,StructFriendInfo&)), this,
            SIGNAL(signal_UpdateProfile(int,LPBYTE,DWORD,StructFriendInfo&)), Qt::DirectConnection);
    // The personal and privacy pages both feed this one signal, so a receiver cannot tell which of
    // them asked.
    connect(m_personal, SIGNAL(signal_SetUserPrivacy(int,int,int)), this, SIGNAL(signal_SetUserPrivacy(int,int,int)),
            Qt::DirectConnection);
    connect(m_security, SIGNAL(signal_UpdatePasswd(int,LPCTSTR,LPCTSTR)), this,
            SIGNAL(signal_UpdatePasswd(int,LPCTSTR,LPCTSTR)), Qt::DirectConnection);
    connect(m_privacy, SIGNAL(signal_SetUserPrivacy(int,int,int)), this, SIGNAL(signal_SetUserPrivacy(int,int,int)),
            Qt::DirectConnection);
    connect(m_privacy, SIGNAL(signal_GetUserPrivacy(int,LOGICGLOBALID)), this,
            SIGNAL(signal_GetUserPrivacy(int,LOGICGLOBALID)), Qt::DirectConnection);
    m_stack = new QStackedWidget;
    // The order of these calls fixes the page indexes 0, 1 and 2; the icons, the item texts and
    // showPage's argument follow the same order.
    m_stack->addWidget(m_personal);
    m_stack->addWidget(m_security);
    m_stack->addWidget(m_privacy);
    m_navigation = new NavigationTreeWidget(this);
    m_navigation->setIconSize(QSize(24, 24));
    m_navigation->setFixedWidth(120);
}

void ProfileWnd::createNavigation()
{
    const char* const icons[kPageCount] = {":/MainFrame/Resources/personal.png", ":/MainFrame/Resources/security.png",
                                           ":/MainFrame/Resources/privacy.png"};
    for (int i = 0; i < kPageCount; ++i) {
        // Giving the tree as parent appends the item at top level, so item i gets index i.
        m_items[i] = new QTreeWidgetItem(m_navigation);
        m_items[i]->setIcon(0, QIcon(QString::fromLatin1(icons[i])));
    }
    connect(m_navigation, SIGNAL(currentItemChanged(QTreeWidgetItem*,QTreeWidgetItem*)), this,
            SLOT(slot_ChangePage(QTreeWidgetItem*,QTreeWidgetItem*)));
}

void ProfileWnd::createLayout()
{
    auto* row = new QHBoxLayout;
    row->addWidget(m_navigation);
    row->addWidget(m_stack);
    // The stack was created without a parent; adding the row to the window's grid layout gives it
    // one.
    GetGridLayout()->addLayout(row, 1, 0);
}

void ProfileWnd::retranslateUi()
{
    setWindowTitle(tr("Profile"));
    SetTitle(tr("Profile"));
    m_items[0]->setText(0, tr("Profile"));
    m_items[1]->setText(0, tr("Security"));
    m_items[2]->setText(0, tr("Privacy"));
}

// Reloads on every call, even when the window is already open, so passwords typed but not sent are
// cleared.
void ProfileWnd::showPage(int page)
{
    m_personal->loadProfile();
    m_security->clearEdits();
    m_privacy->loadPrivacy();
    // A page of -1 or 3 fails the test and leaves the selection alone. Selecting the item that is
    // already current emits no change, and the stack is then right already.
    if (page >= 0 && page < kPageCount)
        m_navigation->setCurrentItem(m_items[page]);
    MoveToScreenCenter(650, 500);
    showNormal();
    activateWindow();
}

int ProfileWnd::currentPage() const
{
    return m_stack->currentIndex();
}

void ProfileWnd::slot_ChangePage(QTreeWidgetItem* current, QTreeWidgetItem* previous)
{
    // When the list loses its current item, the page of the previous one stays in view.
    QTreeWidgetItem* item = current ? current : previous;
    if (!item)
        return;
    // The index is -1 for an item that is not at top level; the stack then keeps its page.
    const int index = m_navigation->indexOfTopLevelItem(item);
    if (index >= 0)
        m_stack->setCurrentIndex(index);
}

// An enabled Update button stands for edits not yet sent; the base class's own test counts as
// well.
bool ProfileWnd::HoldsTypedWork() const
{
    return m_personal->updateButton()->isEnabled() || m_privacy->updateButton()->isEnabled()
           || PictureBkWndModel::HoldsTypedWork();
}

void ProfileWnd::OnClosed()
{
    emit singal_ProfileWidgetClose();
}

void ProfileWnd::slot_Logout()
{
    close();
}

void ProfileWnd::slot_OnModifiedMyInfo(int flag, int result)
{
    m_personal->OnModifiedMyInfo(flag, result);
}

void ProfileWnd::slot_OnModifiedPassword(int flag, int result)
{
    m_security->OnModifiedPassword(flag, result);
}

// The privacy page handles the answer even when the personal page sent the change.
void ProfileWnd::slot_OnSetPrivacy(int flag, int result)
{
    m_privacy->OnSetPrivacy(flag, result);
}

void ProfileWnd::slot_OnGetPrivacy(int, int result, LOGICGLOBALID id, int visibility, int privacyCode)
{
    // Zero is refused first, because it would otherwise match a current user whose own id is still
    // zero.
    if (id.nUnitID == 0 || id.nUnitID != Pentagon::GetCurrentUser()->GetGlobalId()->nUnitID)
        return;
    // Both pages need the answer, since each can send a privacy change, which carries the
    // visibility and the code together.
    m_personal->OnGetPrivacy(result, visibility, privacyCode);
    m_privacy->OnGetPrivacy(result, visibility, privacyCode);
}
