// The window: what an opening sends and shows, where the answers go, and
// what a close reports.
#include "profiletestsupport.h"

#include "client/settings/navigationtreewidget.h"
#include "client/settings/pagepersonal.h"
#include "client/settings/pageprivacy.h"
#include "client/settings/pagesecurity.h"
#include "client/shell/widgets/commonbutton.h"

#include <QComboBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSignalSpy>
#include <QTest>
#include <QTreeWidgetItem>

using ProfileWndTest = ProfileTest;

// The cases run on one window, so each starts from the page the last one left: 3 and -1 keep page
// 2, and 7 keeps page 0.
TEST_F(ProfileWndTest, EveryOpeningReloadsAllPagesAndAsksOnceForTheOwnPrivacy)
{
    struct Case
    {
        int page;
        int shown;
    };
    // Any other value keeps the page shown before (the first on a new window).
    const Case cases[] = {{1, 1}, {2, 2}, {3, 2}, {-1, 2}, {0, 0}, {7, 0}};
    for (const Case& c : cases) {
        // Typed text in two pages makes the reload visible: the password must be gone and the
        // nickname back to the hub's.
        window->securityPage()->oldEdit()->setText(QStringLiteral("999"));
        window->personalPage()->nicknameBox()->setText(QStringLiteral("typed"));
        comm.Clear();
        window->showPage(c.page);
        SCOPED_TRACE(c.page);
        EXPECT_EQ(window->currentPage(), c.shown);
        // The whole list is compared, so a second question or any other request during the opening
        // fails too. It is an ASSERT because first() below needs an entry.
        ASSERT_EQ(comm.order, QStringList{QStringLiteral("get")});
        EXPECT_EQ(comm.privacyQuestions.first(), OwnId());
        EXPECT_TRUE(window->securityPage()->oldEdit()->text().isEmpty());
        EXPECT_EQ(window->personalPage()->nicknameBox()->text(), QStringLiteral("Ada"));
        // Boxes filled by the program must not count as the user's edits, so there is nothing to
        // update yet.
        EXPECT_FALSE(window->personalPage()->updateButton()->isEnabled());
        EXPECT_FALSE(window->privacyPage()->updateButton()->isEnabled());
        EXPECT_TRUE(window->isVisible());
    }
    EXPECT_EQ(window->size(), QSize(650, 500));
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Profile"));
}

// Switching through the tree differs from showPage: it must not reload, so the typed "111"
// survives a visit to another page.
TEST_F(ProfileWndTest, NavigationSwitchesPagesThatKeepTheirContent)
{
    window->showPage(0);
    // Typed after showPage, which would have emptied it.
    window->securityPage()->oldEdit()->setText(QStringLiteral("111"));
    NavigationTreeWidget* nav = window->navigation();
    ASSERT_EQ(nav->topLevelItemCount(), 3);
    EXPECT_EQ(nav->topLevelItem(0)->text(0), QStringLiteral("Profile"));
    EXPECT_EQ(nav->topLevelItem(1)->text(0), QStringLiteral("Security"));
    EXPECT_EQ(nav->topLevelItem(2)->text(0), QStringLiteral("Privacy"));
    // Changing the current item from code sends the same signal as a click on it, and the window
    // switches in answer.
    nav->setCurrentItem(nav->topLevelItem(1));
    EXPECT_EQ(window->currentPage(), 1);
    nav->setCurrentItem(nav->topLevelItem(2));
    EXPECT_EQ(window->currentPage(), 2);
    nav->setCurrentItem(nav->topLevelItem(1));
    EXPECT_EQ(window->securityPage()->oldEdit()->text(), QStringLiteral("111"));
}

TEST_F(ProfileWndTest, PrivacyAnswerAboutTheUserReachesBothPagesAndOneAboutAnotherIsIgnored)
{
    window->showPage(0);
    LOGICGLOBALID other = OwnId();
    // Differs from the own id in the unit alone, 4243 instead of 4242, so a comparison that leaves
    // out this field would let the answer through.
    other.nUnitID = kOwnUnit + 1;
    emit comm.signal_OnGetPrivacy(0, 0, other, 2, 112);
    // Both values are still -1, which marks that no answer has been taken in yet.
    EXPECT_EQ(window->personalPage()->knownVisibility(), -1);
    EXPECT_EQ(window->privacyPage()->knownCode(), -1);
    EXPECT_EQ(window->personalPage()->visibilityBox()->currentIndex(), 0);

    // One answer feeds two pages: the personal page takes visibility 1 and code 12, and the
    // privacy page takes the code and checks mode 2 for it.
    emit comm.signal_OnGetPrivacy(0, 0, OwnId(), 1, 12);
    EXPECT_EQ(window->personalPage()->knownVisibility(), 1);
    EXPECT_EQ(window->personalPage()->knownPrivacyCode(), 12);
    EXPECT_EQ(window->personalPage()->visibilityBox()->currentIndex(), 1);
    EXPECT_EQ(window->privacyPage()->knownCode(), 12);
    EXPECT_TRUE(window->privacyPage()->modeButton(2)->isChecked());
    EXPECT_FALSE(window->personalPage()->updateButton()->isEnabled());

    // Now another user's answer would have made the personal page send that
    // user's code as the own one.
    emit comm.signal_OnGetPrivacy(0, 0, other, 0, 0);
    window->personalPage()->nicknameBox()->setText(QStringLiteral("Ada L"));
    // Drops the question sent by the opening, so order holds just what the click sends.
    comm.Clear();
    window->personalPage()->updateButton()->click();
    // Only the nickname differs from what is known, so the profile goes out alone, without a
    // privacy change.
    EXPECT_TRUE(comm.privacyChanges.isEmpty());
    EXPECT_EQ(comm.order, QStringList{QStringLiteral("profile")});
}

TEST_F(ProfileWndTest, CloseReportsAndHidesAndLogoutCloses)
{
    // The signal is looked up by its text, so the spelling must be the declared one; otherwise the
    // spy would count nothing.
    QSignalSpy closed(window.get(), SIGNAL(singal_ProfileWidgetClose()));
    window->showPage(1);
    window->close();
    EXPECT_EQ(closed.count(), 1);
    EXPECT_FALSE(window->isVisible());
    window->showPage(0);
    // Logout must report the close as well as hide the window, which takes the count from 1 to 2.
    window->slot_Logout();
    EXPECT_EQ(closed.count(), 2);
    EXPECT_FALSE(window->isVisible());
}

TEST_F(ProfileWndTest, EscapeClosesItFromAnyPageAndField)
{
    QSignalSpy closed(window.get(), SIGNAL(singal_ProfileWidgetClose()));
    for (int page : {0, 1, 2}) {
        // Each round opens the window again, since the key closed it in the round before.
        window->showPage(page);
        // Typed into the e-mail box on the personal page: the key passes up.
        if (page == 0)
            window->personalPage()->emailBox()->setFocus();
        // The key goes to the field that has the focus within the window, or to the window itself
        // if none has. A field that does not use Escape passes it on to its parent.
        QWidget* target = window->focusWidget() ? window->focusWidget() : window.get();
        QTest::keyClick(target, Qt::Key_Escape);
        EXPECT_FALSE(window->isVisible()) << page;
    }
    EXPECT_EQ(closed.count(), 3);
}

TEST_F(ProfileWndTest, LanguageChangeRetitlesTheWindow)
{
    // Both texts are emptied first, so the expected ones can only come from the handling of the
    // event. No translator is installed, so they are the English source texts.
    window->setWindowTitle(QString());
    window->navigation()->topLevelItem(2)->setText(0, QString());
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(window.get(), &change);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("Profile"));
    EXPECT_EQ(window->navigation()->topLevelItem(2)->text(0), QStringLiteral("Privacy"));
}
