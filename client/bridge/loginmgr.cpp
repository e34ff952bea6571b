/*
 * Runs the login page: it shows the remembered users, gathers account, password and login state,
 * and sends them out through signal_Login. The answer comes back to slot_OnLogined, which
 * remembers the user, reports an error, asks for a visual check or starts the relogin countdown.
 * The button, the return key, the automatic login and the countdown all go through slot_Login, so
 * its checks cover each of them. m_users, the account box's items and m_shownUser describe the
 * same list by index and have to change together. The failure count and the countdown are static
 * and outlive a single page.
 */
#include "client/bridge/loginmgr.h"

#include "client/shell/accountfolder.h"
#include "client/shell/application.h"
#include "client/shell/widgets/colorfullabel.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/commonlog.h"
#include "client/shell/widgets/commonmenu.h"
#include "client/shell/encryptionmgr.h"
#include "client/shell/globalsettings.h"
#include "client/shell/widgets/osdbutton.h"
#include "client/shell/widgets/passwdlineedit.h"
#include "client/shell/pentagon.h"
#include "client/shell/settingshealth.h"
#include "client/bridge/staticcheckbox.h"
#include "client/bridge/staticcombobox.h"
#include "client/bridge/usersfile.h"
#include "client/bridge/visualvalidation.h"
#include "client/shell/widgets/vkeyboard.h"
#include "client/shell/widgets/messagewindow.h"
#include "platform/wintext.h"

#include <QAction>
#include <QActionGroup>
#include <QDir>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QMovie>
#include <QPointer>
#include <QRegularExpressionValidator>
#include <QTimer>
#include <QVBoxLayout>

// Wrong passwords since the last success or lock. Being static, it goes on counting when the page
// is destroyed and made again; ResetSharedCounters puts it back to zero.
int LoginMgr::s_failureCount = 0;
int LoginMgr::s_countdown = LoginMgr::RELOGIN_SECONDS;

namespace {
const char kRes[] = ":/MainFrame/Resources/";
// Length limit of both the login id and the password field; slot_CertainBtnClicked reads it back
// from the password field for the on-screen keys.
const int kMaxInput = 9;
// Longest nickname shown whole: ten characters appear as they are, eleven appear as the first ten
// followed by three dots.
const int kNicknameShown = 10;
const QColor kCaptionColour(13, 55, 85);
const char kErrorSound[] = "sound/error.wav";
// The web site of the service's registration and password pages.
const char kWebSiteKey[] = "WebSite";
// Used when the setting is absent. webPage adds the slash before the page name, so none is needed
// here.
const char kDefaultWebSite[] = "http://127.0.0.1";

// One login state of the menu. The value is what signal_Login sends and the users file stores, so
// changing one alters the meaning of files already written. Values must differ, as stateAction and
// retranslateUi find entries by them, and value 3 must stay in the table because createWidgets and
// slot_SetUserInformation use its action without a null check.
struct StateEntry
{
    int value;
    // Untranslated text, marked for the translation tools in the context LoginMgr; retranslateUi
    // passes it through tr() at run time, so a language change reaches the menu.
    const char* name;
    const char* icon;
};
// Menu order.
const StateEntry kStates[] = {
    {3, QT_TRANSLATE_NOOP("LoginMgr", "Online"), "state_online.png"},
    {2, QT_TRANSLATE_NOOP("LoginMgr", "Busy"), "state_busy.png"},
    {1, QT_TRANSLATE_NOOP("LoginMgr", "Hide"), "state_offline.png"},
    {4, QT_TRANSLATE_NOOP("LoginMgr", "Leave"), "state_leave.png"},
};

QString Res(const char* name)
{
    return QLatin1String(kRes) + QLatin1String(name);
}

// The single arg() at the end fills each %1 with the resource folder. A literal percent sign
// followed by a digit must not be added to the text, as it would be taken for a placeholder.
QString LoginStyleSheet()
{
    // The colour under each picture keeps the white text readable where a
    // picture is missing.
    return QStringLiteral(
        "QPushButton { color: white; background-color: rgb(0, 132, 251);"
        " border-image: url(%1login_normal_mid.png) 0 0 0 0 repeat repeat;"
        " border: 1px solid rgb(0, 132, 251); border-radius: 3px; min-width: 80px; min-height: 26px; }"
        "QPushButton:hover { background-color: rgb(40, 156, 255);"
        " border-image: url(%1login_hover_mid.png) 0 0 0 0 repeat repeat; }"
        "QPushButton:pressed { background-color: rgb(0, 108, 214);"
        " border-image: url(%1login_press_mid.png) 0 0 0 0 repeat repeat; }"
        "QPushButton:focus { outline: none; border: 2px solid rgb(0, 132, 251); }"
        "QPushButton:disabled { background-color: rgb(170, 170, 170);"
        " border-image: url(%1login_disable_mid.png) 0 0 0 0 repeat repeat;"
        " border: 1px solid rgb(128, 128, 128); }")
        .arg(QLatin1String(kRes));
}

// palette() gives a read-only reference, so a copy is changed and set again. The other colours of
// the widget stay as they were.
void SetTextColour(QWidget* widget, const QColor& colour)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

void SetSelectionColours(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Highlight, QColor(197, 231, 246));
    palette.setColor(QPalette::HighlightedText, Qt::black);
    widget->setPalette(palette);
}
} // namespace

// The order matters: createLayout and retranslateUi use the widgets without null checks, so
// createWidgets comes first. The remembered users are not read here but in loadUserList, which has
// to be called separately.
LoginMgr::LoginMgr(QWidget* parent)
    : QWidget(parent)
{
    setMouseTracking(true);
    createWidgets();
    createLayout();
    retranslateUi();
}

LoginMgr::~LoginMgr()
{
    // Both boxes are top-level windows of their own.
    delete m_verification.data();
    // The boxes are made without a parent, so Qt does not delete them along with this page. Each
    // is created on first use, and deleting a null pointer is harmless when that never happened.
    delete m_deleteBox.data();
}

// Static values survive the page, so a fresh start of the counting needs this call; a new LoginMgr
// alone does not give one.
void LoginMgr::ResetSharedCounters()
{
    s_failureCount = 0;
    s_countdown = RELOGIN_SECONDS;
}

int LoginMgr::failureCount()
{
    return s_failureCount;
}

int LoginMgr::reloginCountdown()
{
    return s_countdown;
}

QComboBox* LoginMgr::accountBox() const { return m_account; }
QLineEdit* LoginMgr::passwordEdit() const { return m_password; }
QPushButton* LoginMgr::loginButton() const { return m_loginBtn; }
QPushButton* LoginMgr::settingsButton() const { return m_settingsBtn; }
QPushButton* LoginMgr::cancelButton() const { return m_cancelBtn; }
QPushButton* LoginMgr::stateButton() const { return m_stateBtn; }
QPushButton* LoginMgr::retryLoginButton() const { return m_retryLoginBtn; }
QPushButton* LoginMgr::retryCancelButton() const { return m_retryCancelBtn; }

// There is no separate flag: the cancel button is shown exactly while showLoggingIn(true) is in
// force. isVisibleTo asks about visibility relative to this page, so the answer stays right when
// the window itself is hidden.
bool LoginMgr::isLoggingIn() const
{
    return m_cancelBtn->isVisibleTo(const_cast<LoginMgr*>(this));
}

// The menu's default action is the chosen state; slot_LoginStateChanged keeps it so. Without one
// the answer is 3, Online.
int LoginMgr::currentState() const
{
    QAction* action = m_stateMenu->defaultAction();
    return action ? action->data().toInt() : 3;
}

// Finds the action by the value kept in its data. The result is null for a value outside kStates,
// which can happen with a number read from the users file.
QAction* LoginMgr::stateAction(int state) const
{
    for (QAction* action : m_stateGroup->actions())
        if (action->data().toInt() == state)
            return action;
    return nullptr;
}

void LoginMgr::createWidgets()
{
    m_avatar = new QLabel(this);
    m_nickname = new QLabel(this);
    // The remembered user's nickname, as the service gave it.
    m_nickname->setTextFormat(Qt::PlainText);
    SetTextColour(m_nickname, kCaptionColour);
    m_accountCaption = new QLabel(this);
    SetTextColour(m_accountCaption, kCaptionColour);

    m_account = new StaticComboBox(this);
    m_account->setEditable(true);
    // Typing never adds items: the items mirror the remembered users.
    m_account->setInsertPolicy(QComboBox::NoInsert);
    m_account->lineEdit()->setMaxLength(kMaxInput);
    // Accepts digits only, and also the empty text, so that the field can be cleared while typing.
    m_account->lineEdit()->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("\\d{0,9}")), m_account));
    SetSelectionColours(m_account);
    SetSelectionColours(m_account->lineEdit());
    // The slot reads m_password and m_loginBtn, which are made further down. No text may be put
    // into the account field before they exist.
    connect(m_account->lineEdit(), SIGNAL(textChanged(QString)), this, SLOT(slot_AllowLoginDetection()));
    connect(m_account->lineEdit(), SIGNAL(returnPressed()), this, SLOT(slot_Login()));
    // Picking a different entry from the list emits this signal and also activated, so the slot
    // runs twice with the same index. It must stay harmless to repeat.
    connect(m_account, SIGNAL(currentIndexChanged(int)), this, SLOT(slot_SetUserInformation(int)));
    // Picking the entry that was current before typing changes no index.
    connect(m_account, SIGNAL(activated(int)), this, SLOT(slot_SetUserInformation(int)));
    // textEdited comes only from the user's typing, not from text set by the code. Selecting an
    // entry in slot_SetUserInformation therefore does not come back through slot_AccountEdited.
    connect(m_account->lineEdit(), SIGNAL(textEdited(QString)), this, SLOT(slot_AccountEdited(QString)));

    m_registerLink = new QLabel(this);
    m_registerLink->setOpenExternalLinks(true);
    m_registerLink->setWordWrap(true);

    m_keyboardBtn = new OsdButton(this);
    m_keyboardBtn->setIcon(QIcon(Res("vk.png")));
    m_keyboardBtn->setIconSize(QSize(19, 20));
    m_keyboardBtn->setFixedSize(m_keyboardBtn->sizeHint());
    // Without focus of its own, the button leaves the cursor in the field the user was typing in.
    m_keyboardBtn->setFocusPolicy(Qt::NoFocus);
    connect(m_keyboardBtn, SIGNAL(clicked()), this, SLOT(slot_VKeyboard()));

    m_passwordCaption = new QLabel(this);
    SetTextColour(m_passwordCaption, kCaptionColour);
    m_password = new PasswdLineEdit(this);
    m_password->setMaxLength(kMaxInput);
    SetSelectionColours(m_password);
    connect(m_password, SIGNAL(returnPressed()), this, SLOT(slot_Login()));
    connect(m_password, SIGNAL(textChanged(QString)), this, SLOT(slot_AllowLoginDetection()));

    m_forgotLink = new QLabel(this);
    m_forgotLink->setOpenExternalLinks(true);
    // The page is as narrow as the main window; long translations wrap.
    m_forgotLink->setWordWrap(true);

    m_vkeyboard = new VKeyboard(this);
    // As a popup the keyboard is a window of its own that closes on a click outside it, although
    // this page stays its parent and deletes it.
    m_vkeyboard->setWindowFlags(Qt::Popup);
    m_vkeyboard->setFocusPolicy(Qt::NoFocus);
    m_vkeyboard->hide();
    connect(m_vkeyboard, SIGNAL(signal_CertainBtnClicked(int)), this, SLOT(slot_CertainBtnClicked(int)));

    m_retryPanel = new QWidget(this);
    m_retryPanel->setFixedWidth(180);
    m_retryPanel->hide();
    m_retryMessage = new QLabel(m_retryPanel);
    m_retryMessage->setWordWrap(true);
    m_retryLoginBtn = new CommonButton(m_retryPanel);
    connect(m_retryLoginBtn, SIGNAL(clicked()), this, SLOT(slot_LoginNowBtnClicked()));
    m_retryCancelBtn = new CommonButton(m_retryPanel);
    connect(m_retryCancelBtn, SIGNAL(clicked()), this, SLOT(slot_CancelRetryLogin()));

    m_loginBtn = new CommonButton(this);
    m_loginBtn->SetStyleSheetText(LoginStyleSheet());
    // Both fields start empty; slot_AllowLoginDetection enables the button once both hold text.
    m_loginBtn->setEnabled(false);
    connect(m_loginBtn, SIGNAL(clicked()), this, SLOT(slot_Login()));

    m_stateIcon = new QLabel(this);
    m_stateIcon->setFixedSize(16, 16);
    m_stateBtn = new CommonButton(this);
    m_stateBtn->setCheckable(true);
    connect(m_stateBtn, SIGNAL(clicked()), this, SLOT(slot_LoginStatusBtnClicked()));

    m_stateMenu = new CommonMenu(this);
    SetSelectionColours(m_stateMenu);
    m_stateGroup = new QActionGroup(this);
    m_stateGroup->setExclusive(true);
    for (const StateEntry& entry : kStates) {
        // The text is left empty here because retranslateUi fills it, for example as "State :
        // Online".
        QAction* action = m_stateMenu->addAction(QIcon(Res(entry.icon)), QString());
        action->setCheckable(true);
        action->setData(entry.value);
        m_stateGroup->addAction(action);
    }
    QAction* online = stateAction(3);
    online->setChecked(true);
    // Must be set before the first retranslateUi, which takes the state button's icon and text
    // from the default action.
    m_stateMenu->setDefaultAction(online);
    connect(m_stateGroup, SIGNAL(triggered(QAction*)), this, SLOT(slot_LoginStateChanged(QAction*)));

    m_rememberBox = new StaticCheckBox(this);
    m_autoLoginBox = new StaticCheckBox(this);
    m_deleteLink = new ColorfulLabel(this);
    m_deleteLink->SetTextColor(QColor(255, 0, 0));
    SetTextColour(m_deleteLink, QColor(0, 0, 255));
    connect(m_deleteLink, SIGNAL(signal_Clicked(QMouseEvent*)), this, SLOT(slot_DeleteRecentUserInfo(QMouseEvent*)));

    m_settingsBtn = new CommonButton(this);
    connect(m_settingsBtn, SIGNAL(clicked()), this, SLOT(slot_SettingBtnClicked()));

    m_waiting = new QLabel(this);
    m_waiting->setAlignment(Qt::AlignCenter);
    m_waiting->hide();
    // Without the picture m_movie is not created, and showLoggingIn skips the animation; the
    // waiting texts still appear.
    if (QFileInfo::exists(Res("waitingLogin.gif"))) {
        m_movie = new QMovie(Res("waitingLogin.gif"), QByteArray(), this);
        m_movie->setCacheMode(QMovie::CacheAll);
        m_waiting->setMovie(m_movie);
    }
    m_loginAccount = new QLabel(this);
    m_loginAccount->setAlignment(Qt::AlignCenter);
    m_loginAccount->hide();
    m_loadingText = new QLabel(this);
    m_loadingText->setAlignment(Qt::AlignCenter);
    m_loadingText->hide();
    m_cancelBtn = new CommonButton(this);
    m_cancelBtn->SetStyleSheetText(LoginStyleSheet());
    m_cancelBtn->hide();
    connect(m_cancelBtn, SIGNAL(clicked()), this, SLOT(slot_CancelBtnClicked()));

    // The key comes from the setting "CipherKey", as for every stored secret.
    m_cipher = std::make_unique<EncryptionMgr>();
    // The users file is handed a plain pointer to the cipher, which m_cipher goes on owning, so
    // the cipher has to be made first.
    m_usersFile = std::make_unique<UsersFile>(UsersFile::DefaultPath(), m_cipher.get());

    setTabOrder(m_account, m_password);
    setTabOrder(m_password, m_rememberBox);
    setTabOrder(m_rememberBox, m_autoLoginBox);
}

// The form and the waiting widgets share one column. Hidden widgets take no room in a Qt layout,
// so showLoggingIn can swap the two views by visibility alone.
void LoginMgr::createLayout()
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 9, 4, 9);
    layout->addWidget(m_avatar, 0, Qt::AlignHCenter);
    layout->addWidget(m_nickname, 0, Qt::AlignHCenter);
    layout->addSpacing(30);

    auto* form = new QGridLayout;
    form->addWidget(m_accountCaption, 0, 0);
    form->addWidget(m_account, 0, 2);
    form->addWidget(m_registerLink, 1, 2);
    form->addWidget(m_passwordCaption, 2, 0);
    form->addWidget(m_keyboardBtn, 2, 1);
    form->addWidget(m_password, 2, 2);
    form->addWidget(m_forgotLink, 4, 2);
    layout->addLayout(form);
    layout->setAlignment(form, Qt::AlignHCenter);

    layout->addWidget(m_waiting, 0, Qt::AlignHCenter);
    layout->addWidget(m_loginAccount, 0, Qt::AlignHCenter);
    layout->addWidget(m_loadingText, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    auto* retry = new QVBoxLayout(m_retryPanel);
    retry->addWidget(m_retryMessage);
    auto* retryButtons = new QHBoxLayout;
    retryButtons->addWidget(m_retryLoginBtn);
    retryButtons->addWidget(m_retryCancelBtn);
    retry->addLayout(retryButtons);
    layout->addWidget(m_retryPanel, 0, Qt::AlignHCenter);
    layout->addWidget(m_loginBtn, 0, Qt::AlignHCenter);
    layout->addWidget(m_cancelBtn, 0, Qt::AlignHCenter);
    layout->addStretch(1);

    auto* options = new QVBoxLayout;
    auto* state = new QHBoxLayout;
    state->setSpacing(0);
    state->addWidget(m_stateIcon);
    state->addWidget(m_stateBtn);
    options->addLayout(state);
    options->addWidget(m_rememberBox);
    options->addWidget(m_autoLoginBox);
    options->addWidget(m_deleteLink);
    layout->addLayout(options);
    layout->setAlignment(options, Qt::AlignHCenter);
    layout->addSpacing(10);
    layout->addWidget(m_settingsBtn, 0, Qt::AlignRight);
}

QString LoginMgr::webPage(const QString& page) const
{
    QString site = Pentagon::GetGlobalSettings()
                       ->GetValue(QLatin1String(kWebSiteKey), QLatin1String(kDefaultWebSite))
                       .toString();
    // Trailing slashes are cut until none is left, so that a setting ending in two slashes still
    // gives exactly one before the page name. An empty setting ends the loop at once.
    while (site.endsWith(QLatin1Char('/')))
        site.chop(1);
    return site + QLatin1Char('/') + page;
}

// Sets the visible texts again from tr(). It runs once in the constructor and again at each
// language change, so it must not reset what the user has entered. The message texts are kept in
// members because they are shown later, when an error or a countdown needs them.
void LoginMgr::retranslateUi()
{
    m_newUserText = tr("New User");
    m_deleteQuestionText = tr("Delete all my information from local config files?");
    m_wrongUserText = tr("Username is wrong, please check your input.");
    m_wrongPasswordText = tr("Password is wrong, please check your input.");
    m_unexpectedText = tr("Unexpected error, please contact your network administrator.");
    m_bannedText = tr("Sorry, you have retried six times. Your account will be banned in ten minutes. "
                      "We are very sorry for the inconvenience.");
    m_retryText = tr("Network connection has disconnected abnormally. Retry interval");
    m_secondText = tr("second");
    m_secondsText = tr("seconds");

    m_accountCaption->setText(QStringLiteral("%1 ").arg(tr("OXU Card")));
    m_account->setToolTip(tr("Enter your username here"));
    m_registerLink->setToolTip(tr("Register a new account"));
    // The address comes from a setting, so it is escaped: a quotation mark in it would otherwise
    // end the href attribute early.
    m_registerLink->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                                .arg(webPage(QStringLiteral("regPersonalMsg.do")).toHtmlEscaped(), tr("Register")));
    m_passwordCaption->setText(QStringLiteral("%1 ").arg(tr("Password")));
    m_password->setToolTip(tr("Enter your password here"));
    m_forgotLink->setToolTip(tr("Get forgotten password"));
    m_forgotLink->setText(QStringLiteral("<a href=\"%1\">%2</a>")
                              .arg(webPage(QStringLiteral("regforgetpwd.do")).toHtmlEscaped(),
                                   tr("Get forgotten password")));
    m_retryLoginBtn->setText(tr("Login"));
    m_retryLoginBtn->setToolTip(tr("Click to login now"));
    m_retryCancelBtn->setText(tr("Cancel"));
    m_retryCancelBtn->setToolTip(tr("Cancel retry action"));
    m_loginBtn->setText(tr("Login"));
    m_stateBtn->setToolTip(tr("Change login state"));
    m_rememberBox->setText(tr("Remember my password"));
    m_rememberBox->setToolTip(tr("Remember my password"));
    m_autoLoginBox->setText(tr("Auto Login"));
    m_autoLoginBox->setToolTip(tr("Auto Login in next time"));
    m_deleteLink->setText(QStringLiteral("(%1)").arg(tr("Delete my information")));
    m_deleteLink->setToolTip(tr("Delete my information from local config files"));
    m_settingsBtn->setText(tr("Settings"));
    m_settingsBtn->setToolTip(tr("Click here to open Settings Dialog"));
    m_loadingText->setText(QStringLiteral("%1").arg(tr("Loading OXU")));
    m_cancelBtn->setText(tr("Cancel"));

    for (QAction* action : m_stateGroup->actions()) {
        for (const StateEntry& entry : kStates)
            if (entry.value == action->data().toInt())
                action->setText(QStringLiteral("%1 : %2").arg(tr("State"), tr(entry.name)));
    }
    // The button shows a copy of the action's text and does not follow it by itself, so it is
    // copied again after the menu has been translated.
    if (QAction* current = m_stateMenu->defaultAction()) {
        m_stateIcon->setPixmap(current->icon().pixmap(16, 16));
        m_stateBtn->setText(current->text());
    }
    // Only the placeholder is translated. A remembered user's nickname is data and stays.
    if (m_users.isEmpty() || m_shownUser < 0)
        m_nickname->setText(m_newUserText);
    updateRetryMessage(QStringLiteral("%1%2 : %3"));
}

void LoginMgr::updateRetryMessage(const QString& format)
{
    // The three values go in with one arg() call, so a percent sign inside a translated text is
    // not taken for a placeholder. The singular is used for 1 and also for 0.
    m_retryMessage->setText(format.arg(m_retryText, m_countdownText,
                                       s_countdown > 1 ? m_secondsText : m_secondText));
}

void LoginMgr::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// ---- Remembered users ----

void LoginMgr::writeUsersFile(const QString& what, const std::function<bool(UsersFile&)>& write)
{
    // A write the disk refuses leaves the file as it was; the user is told,
    // and it is tried again until it lands.
    const QPointer<LoginMgr> self(this);
    // The write may be tried again later, when this page may be gone. The guarded pointer notices
    // that, and the task then returns true, since m_usersFile went with the page and there is
    // nothing left to write through. Whatever the callback needs must be captured by value for the
    // same reason.
    if (!SettingsHealth::Write(QStringLiteral("users.ini/") + what,
                               [self, write] { return !self || write(*self->m_usersFile); }))
        WriteCommonLog(nullptr, 1000, u"LoginMgr: users.ini cannot be written");
}

void LoginMgr::createUserFile()
{
    // Never again once made: a later write owed may have filled it.
    writeUsersFile(QStringLiteral("create"), [](UsersFile& file) { return file.Exists() || file.Create(); });
}

void LoginMgr::refillAccountBox()
{
    // clear() and addItem() change the current index, and without the blocker
    // slot_SetUserInformation would run against a half-filled box. Only the box is silenced: its
    // line edit still reports new text, so the login button keeps following the fields.
    const QSignalBlocker block(m_account);
    m_account->clear();
    for (const RecentUserInfo& user : m_users)
        m_account->addItem(user.loginId, user.nickname);
}

// Fills the page from the users file and may log in at once. An oversized file is set aside first,
// which leaves the path free for createUserFile; only then is anything read. An empty file or the
// "no recent login" mark ends in the blank form.
void LoginMgr::loadUserList()
{
    if (m_usersFile->SetAsideIfOversized())
        WriteCommonLog(nullptr, 1000, u"LoginMgr: an oversized users.ini was set aside as users.ini.damaged");
    if (!m_usersFile->Exists())
        createUserFile();
    const QString recent = m_usersFile->RecentLogin();
    if (m_usersFile->Size() <= 0 || recent == QLatin1String(UsersFile::NO_RECENT)) {
        slot_SetUserInformation(-1);
        focusFirstEmptyField();
        return;
    }
    int skipped = 0;
    m_users = m_usersFile->Read(&skipped);
    if (skipped > 0)
        WriteCommonLog(nullptr, 1000, u"LoginMgr: %d users.ini entries with unusable login ids skipped", skipped);
    // Stays -1 when the most recent login id is not among the entries read;
    // slot_SetUserInformation then shows "New User" with an empty password.
    int selected = -1;
    for (int i = 0; i < m_users.size(); ++i) {
        AccountFolder::Ensure(m_users.at(i).loginId);
        if (m_users.at(i).loginId == recent)
            selected = i;
    }
    // The box has to hold its items before a user is selected, because slot_SetUserInformation
    // sets the box's index to the user's place in m_users.
    refillAccountBox();
    slot_SetUserInformation(selected);
    focusFirstEmptyField();
    // 2 is Qt::Checked, the form in which saveUserList stores the tick. With no stored password
    // slot_Login returns without sending anything.
    if (selected >= 0 && m_users.at(selected).isAutoLogin == 2)
        slot_Login();
}

void LoginMgr::focusFirstEmptyField()
{
    // The field the user types into first has the focus when the window
    // comes up.
    if (m_account->currentText().isEmpty())
        m_account->setFocus();
    else
        m_password->setFocus();
}

// Called after a successful login. It takes id, nickname and picture from the service's answer and
// the rest from the form, then updates m_users, the box and the file in that order.
void LoginMgr::saveUserList(const StructFriendInfo& info)
{
    RecentUserInfo user;
    user.loginId = platform::FromWide(info.szLoginID, LOGIN_ID_LEN);
    user.nickname = platform::FromWide(info.szNickName, NICKNAME_LEN);
    user.pictureIndex = info.nPictureIndex;
    // The login id becomes a folder name and part of the label for the write, so an unusable one
    // is refused before anything is stored.
    if (!AccountFolder::IsValidName(user.loginId)) {
        WriteCommonLog(nullptr, 1000, u"LoginMgr: login answer without a usable login id, user not remembered");
        return;
    }
    // An unremembered password leaves the form now; the automatic relogin later takes it from the
    // current user's record instead.
    if (!m_rememberBox->isChecked())
        m_password->clear();
    user.loginState = currentState();
    // Stored as the number of the check state, 0 or 2, which slot_SetUserInformation compares with
    // 2 when it reads the entry back.
    user.isRegPwd = m_rememberBox->checkState();
    user.isAutoLogin = m_autoLoginBox->checkState();
    user.password = m_rememberBox->isChecked() ? m_password->text() : QString();

    int known = -1;
    for (int i = 0; i < m_users.size() && known < 0; ++i)
        if (m_users.at(i).loginId == user.loginId)
            known = i;
    if (known >= 0) {
        // The window keeps showing the old nickname and picture until the
        // next start; the file gets the new ones.
        RecentUserInfo& kept = m_users[known];
        kept.loginState = user.loginState;
        kept.isRegPwd = user.isRegPwd;
        kept.isAutoLogin = user.isAutoLogin;
        kept.password = user.password;
    }
    if (known < 0) {
        AccountFolder::Ensure(user.loginId);
        // New users go to the end, so the indexes of the others stay valid. With two users
        // remembered, the third gets index 2 in both m_users and the box.
        m_users.append(user);
        refillAccountBox();
        // The form already shows what the user entered. Without the blocker the index change would
        // run slot_SetUserInformation and fill the form again from the entry.
        const QSignalBlocker block(m_account);
        m_account->setCurrentIndex(int(m_users.size()) - 1);
        // Back on this page, the new user is no longer "New User".
        m_shownUser = int(m_users.size()) - 1;
        showUserPicture(user);
    }
    // A file that could not be made yet is made first.
    writeUsersFile(QStringLiteral("record/") + user.loginId,
                   [user](UsersFile& file) { return (file.Exists() || file.Create()) && file.Record(user); });
}

// Removes one remembered user from the box, the file, the settings and the disk, then shows the
// first one left. It does nothing for an empty login id or when the box has no current entry.
void LoginMgr::deleteUserInfo(const QString& loginId)
{
    if (loginId.isEmpty() || m_account->currentIndex() < 0)
        return;
    {
        const QSignalBlocker block(m_account);
        m_account->removeItem(m_account->currentIndex());
    }
    m_password->clear();
    if (m_usersFile->RecentLogin() == QLatin1String(UsersFile::NO_RECENT) || m_usersFile->Size() <= 0)
        return;
    // The list is rebuilt from the file rather than from m_users, so entries on disk decide what
    // remains.
    QList<RecentUserInfo> remaining;
    for (const RecentUserInfo& user : m_usersFile->Read())
        if (user.loginId != loginId)
            remaining.append(user);
    m_users = remaining;
    // The callback carries its own copy of the list, so a repeated attempt does not depend on
    // later changes to m_users.
    writeUsersFile(QStringLiteral("rewrite"), [users = m_users](UsersFile& file) { return file.Rewrite(users); });
    refillAccountBox();
    // Only a name that can be an account folder reaches the settings and
    // the file system.
    if (AccountFolder::IsValidName(loginId)) {
        Pentagon::GetGlobalSettings()->Remove(loginId);
        removeUserFolder(AccountFolder::Path(loginId));
    }
    // With nobody left, index 0 is outside the empty list and the blank "New User" form appears.
    slot_SetUserInformation(0);
}

// Deletes an account folder without descending into sub-folders or following links. Files go
// first, then links, and the final rmdir succeeds only if nothing remains.
void LoginMgr::removeUserFolder(const QString& folder)
{
    const QFileInfo info(folder);
    const QString program = QFileInfo(AccountFolder::ProgramFolder()).absoluteFilePath();
    // Only a direct child of the program folder qualifies. A folder named 123 directly in it
    // passes; a folder inside 123 does not, because its parent is then 123.
    if (!AccountFolder::IsValidName(info.fileName()) || info.absolutePath() != program)
        return;
    // This test has to come before isDir(), which follows a link and would lead to emptying the
    // folder it points to. Only the link itself is removed.
    if (info.isSymLink()) {
        QFile::remove(folder);
        return;
    }
    if (!info.isDir())
        return;
    QDir dir(folder);
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    for (const QFileInfo& file : entries)
        QFile::remove(file.absoluteFilePath());
    // The first pass left the links out. Here the link is deleted and never its target, whether
    // that is a file or a folder; real sub-folders are passed over.
    for (const QFileInfo& link : dir.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot))
        if (link.isSymLink())
            QFile::remove(link.absoluteFilePath());
    // A folder that still holds a sub-folder stays.
    QDir(program).rmdir(info.fileName());
}

// ---- The form ----

void LoginMgr::applyAccountLanguage(const QString& account)
{
    // "None" is the hub's account while nobody is chosen or signed in.
    Pentagon::GetCurrentUser()->SetAccount(account.isEmpty() ? QStringLiteral("None") : account);
    GlobalSettings* settings = Pentagon::GetGlobalSettings();
    const QString language = account.isEmpty()
                                 ? settings->GetValue(QStringLiteral("Language")).toString()
                                 : settings->GetAccountValue(account, QStringLiteral("Language")).toString();
    Application::setLanguage(language);
}

// Fills the whole form from m_users at the index. An index outside the list, such as -1, or 0 in
// an empty list, gives the blank form with state Online and both ticks off.
void LoginMgr::slot_SetUserInformation(int index)
{
    if (index < 0 || index >= m_users.size()) {
        m_shownUser = -1;
        applyAccountLanguage(QString());
        m_avatarPath = Res("avatar/128x128/default_128x128_0.png");
        m_avatar->setPixmap(QPixmap(m_avatarPath));
        m_nickname->setText(m_newUserText);
        m_password->clear();
        QAction* online = stateAction(3);
        online->setChecked(true);
        // setChecked does not emit the group's triggered signal, so the icon, the button text and
        // the default action are brought along by this direct call.
        slot_LoginStateChanged(online);
        m_rememberBox->setChecked(false);
        m_autoLoginBox->setChecked(false);
        return;
    }
    // Set before the language is applied, because retranslateUi reads m_shownUser to decide
    // whether the nickname becomes "New User".
    m_shownUser = index;
    const RecentUserInfo& user = m_users.at(index);
    applyAccountLanguage(user.loginId);
    showUserPicture(user);
    // When a selection in the box led here, the index already matches. Otherwise the blocker keeps
    // currentIndexChanged from calling this slot again from within itself.
    if (m_account->currentIndex() != index) {
        const QSignalBlocker block(m_account);
        m_account->setCurrentIndex(index);
    }
    m_password->setText(user.password);
    m_rememberBox->setCheckState(user.isRegPwd == 2 ? Qt::Checked : Qt::Unchecked);
    m_autoLoginBox->setCheckState(user.isAutoLogin == 2 ? Qt::Checked : Qt::Unchecked);
    // A stored state that is not in the menu leaves the one shown before.
    if (QAction* state = stateAction(user.loginState)) {
        state->setChecked(true);
        slot_LoginStateChanged(state);
    }
}

void LoginMgr::showUserPicture(const RecentUserInfo& user)
{
    m_avatarPath = Res("avatar/128x128/default_128x128_%1.png").arg(user.pictureIndex);
    m_avatar->setPixmap(QPixmap(m_avatarPath));
    m_nickname->setText(user.nickname.size() > kNicknameShown
                            ? QStringLiteral("%1...").arg(user.nickname.left(kNicknameShown))
                            : user.nickname);
}

void LoginMgr::slot_AccountEdited(const QString& text)
{
    // The page follows the typed login id: a remembered user's picture and
    // name, else "New User". A remembered password never goes with another
    // login id.
    int index = -1;
    for (int i = 0; i < m_users.size() && index < 0; ++i)
        if (m_users.at(i).loginId == text)
            index = i;
    // Also true when both are -1: typing on from one unknown login id to another, say 12 to 123,
    // keeps a password that has already been entered.
    if (index == m_shownUser)
        return;
    if (index >= 0) {
        // Selecting the entry may rewrite the field's text and move the cursor, which would
        // disturb someone typing in the middle of a number, so the position is put back.
        const int cursor = m_account->lineEdit()->cursorPosition();
        slot_SetUserInformation(index);
        m_account->lineEdit()->setCursorPosition(cursor);
        return;
    }
    // Nobody remembered matches. The picture, name, password and ticks are reset, while the chosen
    // login state and the language stay as they are.
    m_shownUser = -1;
    m_avatarPath = Res("avatar/128x128/default_128x128_0.png");
    m_avatar->setPixmap(QPixmap(m_avatarPath));
    m_nickname->setText(m_newUserText);
    m_password->clear();
    m_rememberBox->setChecked(false);
    m_autoLoginBox->setChecked(false);
}

void LoginMgr::slot_AllowLoginDetection()
{
    m_loginBtn->setEnabled(!m_account->currentText().isEmpty() && !m_password->text().isEmpty());
}

void LoginMgr::slot_LoginStatusBtnClicked()
{
    // The button is checkable and each click turns it on; it is turned off again so that it does
    // not stay pressed after the menu closes.
    m_stateBtn->setChecked(false);
    m_stateMenu->popup(m_stateBtn->mapToGlobal(m_stateBtn->rect().bottomLeft()));
}

void LoginMgr::slot_LoginStateChanged(QAction* action)
{
    if (!action)
        return;
    m_stateIcon->setPixmap(action->icon().pixmap(16, 16));
    m_stateBtn->setText(action->text());
    m_stateMenu->setDefaultAction(action);
}

void LoginMgr::slot_VKeyboard()
{
    m_vkeyboard->move(m_keyboardBtn->mapToGlobal(m_keyboardBtn->rect().bottomLeft()));
    // The keys are built anew before the visibility is switched, so the keyboard never appears
    // with an outdated layout.
    m_vkeyboard->BuildKeys();
    m_vkeyboard->setVisible(!m_vkeyboard->isVisible());
}

void LoginMgr::slot_CertainBtnClicked(int digit)
{
    // The field's own length limit applies, as for typed keys.
    const QString text = QStringLiteral("%1%2").arg(m_password->text()).arg(digit);
    // A digit that would make the text longer than nine characters is dropped and the field stays
    // as it was.
    if (text.size() <= m_password->maxLength())
        m_password->setText(text);
}

void LoginMgr::slot_SettingBtnClicked()
{
    const QString account = m_account->currentText();
    emit signal_OpenSettingDlg(1, account.isEmpty() ? QStringLiteral("None") : account);
}

void LoginMgr::slot_DeleteRecentUserInfo(QMouseEvent* event)
{
    // A call without an event counts as a left click.
    if ((event && event->button() != Qt::LeftButton) || m_users.isEmpty())
        return;
    if (m_account->currentText().isEmpty()) {
        m_password->clear();
        return;
    }
    // The box is made once and then reused, so OK is connected a single time; connecting at each
    // click would run slot_ConfirmDel several times for one answer.
    if (!m_deleteBox) {
        m_deleteBox = new MessageWindow();
        connect(m_deleteBox.data(), SIGNAL(OKBtnClickedSignal()), this, SLOT(slot_ConfirmDel()));
    }
    m_deleteBox->SetType(1);
    m_deleteBox->SetText(m_deleteQuestionText);
    m_deleteBox->ShowMessage();
    playErrorSound();
}

void LoginMgr::slot_ConfirmDel()
{
    // The login id is read when OK is pressed, not when the question was put.
    deleteUserInfo(m_account->currentText());
}

// ---- Login and its outcome ----

void LoginMgr::slot_Login()
{
    // While locked, no login is sent by any route; the visual check is shown instead, until
    // slot_Unlock clears the flag.
    if (m_locked) {
        showVerification();
        return;
    }
    CurrentUserInfo* hub = Pentagon::GetCurrentUser();
    const QString account = m_account->currentText();
    QString password = m_password->text();
    // The automatic relogin after a broken connection must not depend on a
    // remembered password: the form forgets an unremembered one after the
    // login, while the session still holds it.
    const bool relogin = m_relogin && account == hub->GetAccount();
    // The session's password is used only when the form names the current user's account, so it
    // cannot be sent with another login id. A password still in the field takes precedence.
    if (relogin && password.isEmpty())
        password = hub->GetPassword();
    if (account.isEmpty() || password.isEmpty())
        return;
    m_loginAccount->setText(account);
    m_vkeyboard->hide();
    showLoggingIn(true);
    // The automatic relogin restores the presence of the running session instead of the state
    // chosen in the form. The flag is used up here, so the next manual login takes the form's
    // state again.
    if (relogin) {
        m_relogin = false;
        emit signal_Login(account, password, hub->GetPresence());
    } else {
        emit signal_Login(account, password, currentState());
    }
}

void LoginMgr::slot_CancelBtnClicked()
{
    // The pending login is called off before the form comes back.
    emit signal_Logout();
    showLoggingIn(false);
}

// Switches between the form and the waiting view. The retry label and buttons are listed too, but
// they sit in m_retryPanel, so making them visible shows nothing until the panel itself is shown.
void LoginMgr::showLoggingIn(bool on)
{
    const QList<QWidget*> form = {m_avatar,        m_nickname,      m_accountCaption, m_passwordCaption,
                                  m_account,       m_registerLink,  m_forgotLink,     m_keyboardBtn,
                                  m_password,      m_retryMessage,  m_retryLoginBtn,  m_retryCancelBtn,
                                  m_loginBtn,      m_stateIcon,     m_stateBtn,       m_rememberBox,
                                  m_autoLoginBox,  m_deleteLink,    m_settingsBtn};
    for (QWidget* widget : form)
        widget->setVisible(!on);
    for (QWidget* widget : {static_cast<QWidget*>(m_waiting), static_cast<QWidget*>(m_loginAccount),
                            static_cast<QWidget*>(m_loadingText), static_cast<QWidget*>(m_cancelBtn)})
        widget->setVisible(on);
    if (m_movie) {
        if (on)
            m_movie->start();
        else
            m_movie->stop();
    }
}

void LoginMgr::slot_OnLogined(int result, StructFriendInfo info)
{
    // Must come before the result is handled: it makes the login button visible again, and for
    // result -10 the retry panel then hides it. In the opposite order the button and the panel
    // would stand side by side.
    showLoggingIn(false);
    switch (result) {
    case 0:
        saveUserList(info);
        s_failureCount = 0;
        break;
    case -15:
        showError(m_wrongUserText);
        break;
    case -16:
        // The count is raised before the comparison, so the wrong password that reaches the limit
        // locks at once and shows the visual check instead of the error text. Other errors do not
        // count, and after the lock counting starts again at zero.
        if (++s_failureCount >= WRONG_PASSWORDS_BEFORE_LOCK) {
            s_failureCount = 0;
            m_locked = true;
            showVerification();
        } else {
            showError(m_wrongPasswordText);
        }
        break;
    case -10:
        slot_StartReloginProcess();
        break;
    case -44:
        showError(m_bannedText);
        break;
    default:
        showError(QStringLiteral("%1: %2").arg(result).arg(m_unexpectedText));
        break;
    }
}

void LoginMgr::showError(const QString& text)
{
    // This is the box shared with other parts of the program. The question about deleting a user
    // has its own MessageWindow, so its connection to slot_ConfirmDel is not cut here.
    MessageWindow* box = MessageWindow::Instance();
    // An earlier confirmation connected to the shared box must not be
    // triggered by this box's OK.
    QObject::disconnect(box, SIGNAL(OKBtnClickedSignal()), nullptr, nullptr);
    box->SetType(0);
    box->SetText(text);
    box->ShowMessage();
    playErrorSound();
}

void LoginMgr::playErrorSound()
{
    // Without a player set the page stays silent.
    if (m_soundPlayer)
        m_soundPlayer(AccountFolder::ProgramFolder() + QLatin1Char('/') + QLatin1String(kErrorSound));
}

void LoginMgr::showVerification()
{
    if (!m_verification) {
        m_verification = new VisualValidation();
        connect(m_verification.data(), SIGNAL(signal_Unlock()), this, SLOT(slot_Unlock()));
    }
    m_verification->resetAndShow();
}

void LoginMgr::slot_Unlock()
{
    m_locked = false;
}

// ---- Relogin countdown ----

void LoginMgr::showRetryPanel()
{
    setRetryPanelShown(true);
}

void LoginMgr::hideRetryPanel()
{
    setRetryPanelShown(false);
}

// While the panel counts down, the inputs stay as they are.
void LoginMgr::setRetryPanelShown(bool shown)
{
    // The panel and the login button take each other's place. Disabling the inputs also keeps the
    // account unchanged, which slot_Login compares with the current user's when the countdown
    // ends.
    m_retryPanel->setVisible(shown);
    m_loginBtn->setVisible(!shown);
    for (QWidget* input : {static_cast<QWidget*>(m_account), static_cast<QWidget*>(m_password),
                           static_cast<QWidget*>(m_rememberBox), static_cast<QWidget*>(m_autoLoginBox),
                           static_cast<QWidget*>(m_deleteLink), static_cast<QWidget*>(m_keyboardBtn)})
        input->setEnabled(!shown);
}

// Starts the countdown, or begins it anew if one is running. The timer is created once, because a
// second connection to timeout would take off two per second.
void LoginMgr::slot_StartReloginProcess()
{
    showRetryPanel();
    if (!m_reloginTimer) {
        m_reloginTimer = new QTimer(this);
        connect(m_reloginTimer, SIGNAL(timeout()), this, SLOT(slot_RetryLoginAction()));
    }
    s_countdown = RELOGIN_SECONDS;
    m_reloginTimer->stop();
    m_reloginTimer->start(1000);
    m_countdownText = QString::number(s_countdown);
    m_retryMessage->setText(QStringLiteral("%1%2%3").arg(m_retryText, m_countdownText, m_secondsText));
}

void LoginMgr::slot_RetryLoginAction()
{
    // Zero is still shown for one tick, and the login starts on the following one: from 2, the
    // ticks show 1, then 0, and the third logs in. The timer is stopped first so that it does not
    // tick during the login, and m_relogin is set before slot_Login because that is where it is
    // read.
    if (s_countdown < 1) {
        s_countdown = RELOGIN_SECONDS;
        m_reloginTimer->stop();
        hideRetryPanel();
        m_relogin = true;
        slot_Login();
    }
    --s_countdown;
    m_countdownText = QString::number(s_countdown);
    updateRetryMessage(QStringLiteral("%1%2%3"));
}

void LoginMgr::slot_LoginNowBtnClicked()
{
    s_countdown = RELOGIN_SECONDS;
    // A running timer means the user is only shortening the wait, so this still counts as a
    // relogin and may use the session's password. Without one it is an ordinary login from the
    // form. The test has to be made before the timer is stopped.
    if (m_reloginTimer && m_reloginTimer->isActive()) {
        m_reloginTimer->stop();
        m_relogin = true;
    } else {
        m_relogin = false;
    }
    hideRetryPanel();
    slot_Login();
}

// Gives up the countdown and returns to the form, with its inputs enabled again. The timer may not
// exist yet, as it is made only by the first countdown.
void LoginMgr::slot_CancelRetryLogin()
{
    s_countdown = RELOGIN_SECONDS;
    if (m_reloginTimer)
        m_reloginTimer->stop();
    hideRetryPanel();
}
