// Pages and switchers, balance answers, the language switch, the windows
// opened on demand and the web login link.
#include "tests/client/app/apptestsupport.h"

#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/application.h"
#include "client/bridge/commmgr.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/commonmenu.h"
#include "client/contacts/contactmgr.h"
#include "client/bridge/loginmgr.h"
#include "client/shell/widgets/osdbutton.h"
#include "client/shell/widgets/configmessagewindow.h"
#include "client/calls/dialmgr.h"
#include "client/contacts/historymanager.h"
#include "client/contacts/historymgr.h"
#include "client/shell/pentagon.h"
#include "client/settings/profilewnd.h"
#include "client/calls/sessionmgr.h"
#include "client/settings/settingswnd.h"

#include <QAction>
#include <QDesktopServices>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextBrowser>
#include <QStackedLayout>
#include <QTest>
#include <QUrl>

namespace {

using TextsTest = MainFrameTest;

// Prefix of the switcher pictures. The checks add a file name and compare resource paths, not
// pixels.
const QString kBar = QStringLiteral(":/MainFrame/Resources/mainbar/");

// The steps form one sequence: each starts from the page and pictures the step before it left, so
// they can't be reordered freely.
TEST_F(TextsTest, SwitchersChangePageOnLeftClickOnly)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    frame->show();
    // The right click comes first, while the contact page still shows. An unchanged page then
    // proves that the button was ignored.
    QTest::mouseClick(probe().switcher(MainFrame::SwitchHistory), Qt::RightButton, {}, QPoint(10, 10));
    EXPECT_EQ(probe().pages()->currentWidget(), probe().contactMgr());
    QTest::mouseClick(probe().switcher(MainFrame::SwitchHistory), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(probe().pages()->currentWidget(), probe().historyMgr());
    EXPECT_EQ(probe().switcherPicture(MainFrame::SwitchHistory), kBar + "history_cur.png");
    // The switcher that was left must fall back to its normal picture, or two would look selected
    // at once.
    EXPECT_EQ(probe().switcherPicture(MainFrame::SwitchContact), kBar + "contact_normal.png");

    // The range has to be set before the value, because a scroll bar clamps its value to its
    // range. With a maximum of 0 the 50 would become 0, and the check after the click would pass
    // without any scrolling.
    probe().dialMgr()->rulesText()->verticalScrollBar()->setRange(0, 100);
    probe().dialMgr()->rulesText()->verticalScrollBar()->setValue(50);
    QTest::mouseClick(probe().switcher(MainFrame::SwitchDial), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(probe().pages()->currentWidget(), probe().dialMgr());
    EXPECT_EQ(probe().dialMgr()->rulesText()->verticalScrollBar()->value(), 0);
    EXPECT_EQ(probe().switcherPicture(MainFrame::SwitchHistory), kBar + "history_normal.png");
    EXPECT_EQ(probe().switcherPicture(MainFrame::SwitchDial), kBar + "dial_cur.png");

    QTest::mouseClick(probe().switcher(MainFrame::SwitchWebLink), Qt::LeftButton, {}, QPoint(10, 10));
    EXPECT_EQ(probe().switcherPicture(MainFrame::SwitchWebLink), kBar + "OXU_cur.png");
    emit probe().dialMgr()->signal_ViewHistory();
    EXPECT_EQ(probe().pages()->currentWidget(), probe().historyMgr());
    // Moves off the history page without a switcher click. Otherwise the page would still be the
    // one the previous signal brought up, and the next check would prove nothing.
    probe().pages()->setCurrentWidget(probe().contactMgr());
    emit probe().sessionMgr()->signal_HighlightRecordItem(RecordItem());
    EXPECT_EQ(probe().pages()->currentWidget(), probe().historyMgr());
}

// The rows run in order against one signed-in window, and several expect the text an earlier row
// left on the button. Moving or removing a row can change what the later ones must show.
TEST_F(TextsTest, BalanceAnswers)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    EXPECT_EQ(probe().balanceBtn()->text(), QStringLiteral("  No balance info  "));
    struct Row
    {
        // The first four are the signal's arguments in their order; mention is the account's
        // stored setting, written before the answer is sent.
        int flag, result, amount, divisor, mention;
        const char* text;      // button text after the answer
        const char* notice;    // box text, or null when no box
    };
    // 12345 with divisor 100 reads 123.45, and with divisor -1 it is taken whole as 12345.00. The
    // answers with flags 900 and 910 leave that text alone: the amount 1 never appears. A result
    // of -1 with flag 0 also keeps the text but opens the box. An amount of -5 reads 0.00, not
    // -0.05.
    const Row rows[] = {
        {0, 0, 12345, 100, 0, "Balance : 123.45", nullptr},
        {0, 0, 12345, -1, 0, "Balance : 12345.00", nullptr},
        {900, 0, 1, -1, 0, "Balance : 12345.00", nullptr},
        {910, -1, 0, 0, 0, "Balance : 12345.00", nullptr},
        {0, -1, 0, 0, 0, "Balance : 12345.00", "Sorry, there is no balance info of your account."},
        {0, 0, 0, 100, 0, "Balance : 0.00", "Sorry, your account balance is not enough."},
        {0, 0, -5, 100, 2, "Balance : 0.00", nullptr},
        {0, 0, 700, 0, 2, "Balance : 0.00", nullptr},
    };
    for (const Row& row : rows) {
        // The key starts with the account name. It is written for every row, so no row inherits
        // the setting of the one before.
        Pentagon::GetGlobalSettings()->SetValue(QStringLiteral("alice/BalanceMention"), row.mention);
        // Box and sound list are cleared before each answer, so what is seen afterwards was caused
        // by this row alone.
        probe().balanceBox()->hide();
        sounds.clear();
        emit probe().commMgr()->signal_OnCheckBalance(row.flag, row.result, row.amount, row.divisor);
        EXPECT_EQ(probe().balanceBtn()->text(), QLatin1String(row.text)) << row.amount << "/" << row.divisor;
        EXPECT_EQ(probe().balanceBox()->isVisible(), row.notice != nullptr) << row.amount;
        if (row.notice) {
            EXPECT_EQ(probe().balanceBox()->Text(), QLatin1String(row.notice));
            // Comparing the whole list also catches a sound played twice.
            EXPECT_EQ(sounds, QStringList{"sound/error.wav"});
        }
    }
    // A zero divisor carries no balance.
    EXPECT_EQ(probe().balance(), MainFrame::kNoBalance);
    emit probe().balanceBox()->CheckConfig(2);
    EXPECT_EQ(Pentagon::GetGlobalSettings()->GetValue(QStringLiteral("alice/BalanceMention")).toInt(), 2);
}

TEST_F(TextsTest, LanguageSwitchRelabelsTheWholeWindow)
{
    // Without loaded translations every lookup would return its source text, so the test stops
    // early if the language is not available.
    Application::loadTranslations(QStringLiteral(OXU_TEST_LANG_DIR));
    ASSERT_TRUE(Application::availableLanguages().contains(QStringLiteral("oxu_ZH")));
    struct Row
    {
        // Index into the language actions: 0 selects oxu_ZH, 1 oxu_TR and 2 oxu_EN.
        int action;
        const char* key;
    };
    // Signed out, the key is the account the hub holds ("None" before any
    // login).
    const Row rows[] = {{0, "oxu_ZH"}, {1, "oxu_TR"}, {2, "oxu_EN"}, {2, "oxu_EN"}, {0, "oxu_ZH"}};
    // oxu_EN comes twice to cover choosing the language already in use, and oxu_ZH returns last to
    // cover leaving English again.
    for (const Row& row : rows) {
        probe().languageActions().at(row.action)->trigger();
        // Qt posts language changes to the windows as events, so the labels are read only after
        // the queue has run.
        QCoreApplication::processEvents();
        const QString account = Pentagon::GetCurrentUser()->GetAccount();
        EXPECT_EQ(Pentagon::GetGlobalSettings()->GetValue(account + QStringLiteral("/Language")).toString(),
                  QLatin1String(row.key));
        EXPECT_TRUE(probe().languageActions().at(row.action)->isChecked());
        // The expected texts are looked up anew on each pass and so follow the current language.
        // Equality alone would also hold if nothing were translated; the comparisons with the
        // English words below rule that out.
        const QString menu = QCoreApplication::translate("MainFrame", "Menu");
        const QString offline = QCoreApplication::translate("MainFrame", "OXU, Offline");
        EXPECT_EQ(probe().mainMenuBtn()->text(), menu);
        EXPECT_EQ(probe().trayIcon()->toolTip(), offline);
        // The menus' texts are asked for under their own context.
        const QString menusQuit = QCoreApplication::translate("MainFrameMenus", "&Quit");
        EXPECT_EQ(probe().quitAction()->text(), menusQuit);
        EXPECT_EQ(probe().statusMenu()->title(), QCoreApplication::translate("MainFrameMenus", "Change Status"));
        if (QLatin1String(row.key) != QLatin1String("oxu_EN")) {
            EXPECT_NE(menusQuit, QStringLiteral("&Quit")) << row.key;
        }
        if (QLatin1String(row.key) == QLatin1String("oxu_EN")) {
            EXPECT_EQ(menu, QStringLiteral("Menu"));
        } else {
            EXPECT_NE(menu, QStringLiteral("Menu")) << row.key;
        }
    }
    // The last row left oxu_ZH active, so this step goes from one translated language straight to
    // another, without English in between.
    const QString zhMenu = probe().mainMenuBtn()->text();
    probe().languageActions().at(1)->trigger();
    QCoreApplication::processEvents();
    EXPECT_NE(probe().mainMenuBtn()->text(), zhMenu);
    // Translators belong to the whole process. English is put back because other tests compare
    // with English texts.
    Application::setLanguage(QStringLiteral("oxu_EN"));
    QCoreApplication::processEvents();
}

TEST_F(TextsTest, SettingsWindowPagesAndAccount)
{
    probe().networkSettingsAction()->trigger();
    ASSERT_NE(probe().settingsWnd(), nullptr);
    EXPECT_EQ(probe().settingsWnd()->currentPage(), 1);
    EXPECT_EQ(probe().settingsWnd()->size(), QSize(650, 550));
    EXPECT_FALSE(probe().settingsWnd()->signedInPagesShown());
    // Signed out, the menu's empty account replaces the hub's.
    EXPECT_EQ(Pentagon::GetCurrentUser()->GetAccount(), QString());
    probe().optionsAction()->trigger();
    EXPECT_EQ(probe().settingsWnd()->currentPage(), 0);
    // Here the request brings its own account, and that name must reach the hub.
    emit probe().loginMgr()->signal_OpenSettingDlg(1, QStringLiteral("bob"));
    EXPECT_EQ(Pentagon::GetCurrentUser()->GetAccount(), QStringLiteral("bob"));

    // Closing and reopening at once gives a new window.
    QPointer<SettingsWnd> first = probe().settingsWnd();
    // The QPointer turns null when the window is destroyed, so it can be tested after the close
    // where a plain pointer would dangle.
    first->close();
    // Delivers only events posted to the frame itself. The window must be gone after that, without
    // a full turn of the event loop.
    QCoreApplication::sendPostedEvents(frame.get());
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(probe().settingsWnd(), nullptr);
    probe().optionsAction()->trigger();
    EXPECT_NE(probe().settingsWnd(), nullptr);

    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    emit probe().contactMgr()->signal_Option();
    EXPECT_TRUE(probe().settingsWnd()->signedInPagesShown());
    // Unlike the signed-out case above, opening the settings must leave the signed-in account in
    // the hub.
    EXPECT_EQ(Pentagon::GetCurrentUser()->GetAccount(), QStringLiteral("alice"));
}

TEST_F(TextsTest, ProfileWindowPages)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    probe().userPictureBtn()->click();
    // The pointer is kept to show that the password action turns the page of the open window and
    // does not create a second one.
    ProfileWnd* profile = probe().profileWnd();
    ASSERT_NE(profile, nullptr);
    EXPECT_EQ(profile->currentPage(), 0);
    probe().modifyPasswdAction()->trigger();
    EXPECT_EQ(probe().profileWnd(), profile);
    EXPECT_EQ(profile->currentPage(), 1);
    probe().modifyProfileAction()->trigger();
    EXPECT_EQ(profile->currentPage(), 0);
}

// Takes the place of the desktop's URL opening: it records the addresses, so the test can count
// and take apart what would have been opened.
class UrlCatcher : public QObject
{
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // Has to be a slot, since QDesktopServices calls the handler by its method name.
    void open(const QUrl& url) { urls << url; }
};

TEST_F(TextsTest, WebLoginLinkIsEncodedAndOpenedOnlyForAWebAddress)
{
    EXPECT_EQ(MainFrame::WebLoginLink(QStringLiteral("http://b.example"), QStringLiteral("a"),
                                      QStringLiteral("p"), 9),
              QStringLiteral("http://b.example/OXULogin?account=a&password=p&id=9"));
    // Each reserved character must be escaped: a bare & would end the password, and a bare # would
    // start the fragment and cut off the id. So p&x#y=z% becomes p%26x%23y%3Dz%25, and the space
    // becomes %20.
    EXPECT_EQ(MainFrame::WebLoginLink(QStringLiteral("http://b.example"), QStringLiteral("a b"),
                                      QStringLiteral("p&x#y=z%"), 9),
              QStringLiteral("http://b.example/OXULogin?account=a%20b&password=p%26x%23y%3Dz%25&id=9"));

    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("http"), &catcher, "open");
    // File addresses are caught too, so a link opened as a local path would also show up in the
    // list and fail the emptiness check.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "open");
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    Pentagon::GetCurrentUser()->SetPassword(QStringLiteral("p&x#y"));
    probe().balanceBtn()->click(); // no portal address yet
    EXPECT_TRUE(catcher.urls.isEmpty());
    Pentagon::GetCurrentUser()->SetWebBaseUrl(QStringLiteral("http://portal.example"));
    probe().balanceBtn()->click();
    // Stops here unless there is exactly one address, because first() must not be called on an
    // empty list.
    ASSERT_EQ(catcher.urls.size(), 1);
    const QUrl url = catcher.urls.first();
    EXPECT_EQ(url.host(), QStringLiteral("portal.example"));
    EXPECT_EQ(url.path(), QStringLiteral("/OXULogin"));
    // The fully encoded form keeps %26 and %23 visible; a decoded query could not show whether
    // they were escaped.
    EXPECT_EQ(url.query(QUrl::FullyEncoded), QStringLiteral("account=alice&password=p%26x%23y&id=9"));
    // Both handlers point to the local catcher, so they must be removed before it goes out of
    // scope.
    QDesktopServices::unsetUrlHandler(QStringLiteral("http"));
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

TEST_F(TextsTest, ProfileChangeRefreshesTheHeader)
{
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    StructFriendInfo me = Person(7, QStringLiteral("alice"), QStringLiteral("Alicia"), 2);
    // The hub holds the new nickname before either answer arrives, so the title shows whether the
    // window took it over.
    Pentagon::GetCurrentUser()->SetUserInfo(me);
    // With -1 as the second argument the header must stay at Alice, although the hub already says
    // Alicia. Only the answer with 0 refreshes it.
    emit probe().commMgr()->signal_OnModifiedMyInfo(0, -1);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("OXU - Alice(alice)"));
    emit probe().commMgr()->signal_OnModifiedMyInfo(0, 0);
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("OXU - Alicia(alice)"));
    EXPECT_EQ(probe().stateBtn()->text(), QStringLiteral("Alicia (Online)"));
}

} // namespace

#include "texts_test.moc"
