// The E-Box page: which options show with each "Auto pick up calls" box,
// what a load marks, the forwarding password stored in the form the
// forwarding code reads back, and the service link.
#include "tests/client/settings/settingstestsupport.h"
#include "tests/client/settings/urlrecorder.h"

#include "client/settings/pageebox.h"
#include "client/settings/settingstable.h"
#include "client/shell/encryptionmgr.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/labelbutton.h"
#include "client/shell/widgets/messagewindow.h"
#include "platform/wintext.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QRegularExpression>
#include <QTest>
#include <QUrlQuery>

namespace {

using Values = QMap<QString, QString>;

// The unit id is what the page later reports for the chosen contact: a friend built with 501 reads
// back from autoForwardContactIn() as 501. Login and nick make up the list text, so "carol" and
// "Carol" show as "carol(Carol)".
StructFriendInfo Friend(int unitId, const char* login, const char* nick)
{
    StructFriendInfo info;
    platform::ToWide(QString::fromLatin1(login), info.szLoginID, LOGIN_ID_LEN);
    platform::ToWide(QString::fromLatin1(nick), info.szNickName, NICKNAME_LEN);
    info.nPictureIndex = 3;
    info.globalID.nUnitType = 1;
    info.globalID.nClusterId = 1;
    info.globalID.nUnitID = unitId;
    return info;
}

// Tests put values in the store first and call Open() afterwards, because the page takes its
// values when it is shown. The contacts, the cipher and the message window belong to objects
// shared by the whole process, so SetUp and TearDown put them back around each test.
class PageEBoxTest : public SettingsTest
{
protected:
    void SetUp() override
    {
        SettingsTest::SetUp();
        Pentagon::GetCurrentUser()->ClearContacts();
        // The forwarding password is encrypted through the current user's cipher, so it has to be
        // in place before a test clicks Modify.
        Pentagon::GetCurrentUser()->SetEncryptionMgr(&cipher);
    }
    void TearDown() override
    {
        // There is one message window for the process; left open by one test, it would still be
        // visible in the next.
        MessageWindow::Instance()->hide();
        Pentagon::GetCurrentUser()->ClearContacts();
        // The cipher is a member of this fixture and dies with it, while the user object lives on,
        // so the pointer is taken back here.
        Pentagon::GetCurrentUser()->SetEncryptionMgr(nullptr);
        SettingsTest::TearDown();
    }
    // State 2 is signed in. The account must be set before the page is shown, or the load would
    // not read alice's keys. Calling Open() again, as the row loops do, destroys the previous
    // window, so a page pointer fetched earlier must not be used afterwards.
    void Open(int state = 2)
    {
        UseAccount(QStringLiteral("alice"), true, state);
        window = std::make_unique<SettingsWnd>();
        window->setSoundPlayer([this](const QString& path) { sounds << path; });
        window->showPage(SettingsWnd::EBox);
    }
    PageEBox* page() const { return window->pageEBox(); }
    // Sends a press and a release of a chosen mouse button just inside the top left corner.
    // QAbstractButton's click() names no mouse button, so it could not show that the right one is
    // ignored.
    static void Release(QWidget* button, Qt::MouseButton which)
    {
        QTest::mouseClick(button, which, {}, QPoint(4, 4));
    }
    static QStringList Shown(PageEBox* page, const QList<QWidget*>& widgets)
    {
        QStringList shown;
        for (QWidget* w : widgets) {
            if (w->isVisibleTo(page))
                shown << w->objectName();
        }
        return shown;
    }

    // The password test decrypts with a second manager built from the same key; change one and the
    // other must follow.
    EncryptionMgr cipher{QStringLiteral("quivotsm")};
    QStringList sounds;
};

TEST_F(PageEBoxTest, EachAutoPickUpBoxShowsItsOwnOptions)
{
    // Stored 2 is a checked box and 0 an unchecked one. The row {2, 0, 4, 0} therefore expects all
    // four incoming options and none of the six outgoing ones, which shows that neither box acts
    // on the other's group.
    const struct
    {
        int in;
        int out;
        int inShown;  // of the four incoming options
        int outShown; // of the six outgoing ones
    } rows[] = {{2, 2, 4, 6}, {0, 2, 0, 6}, {2, 0, 4, 0}, {0, 0, 0, 0}};
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << row.in << "/" << row.out);
        ResetStore();
        Store(QStringLiteral("alice/AutoPickupIn"), row.in);
        Store(QStringLiteral("alice/AutoPickupOut"), row.out);
        Open();
        PageEBox* p = page();
        const QList<QWidget*> in = {p->inNeedPasswdBox(), p->inAllowAutoForwardBox(), p->inContactList(),
                                    p->inAllowManualForwardBox()};
        const QList<QWidget*> out = {p->outNeedPasswdBox(), p->outAllowAutoForwardBox(), p->outNumberEdit(),
                                     p->outAllowManualForwardBox(), p->outRingDurationLabel(),
                                     p->outRingDurationBox()};
        int inShown = 0;
        // isVisibleTo() gives a bool that adds 0 or 1. It asks whether the widget would show if
        // the page did, so the count does not depend on the window being on screen.
        for (QWidget* w : in)
            inShown += w->isVisibleTo(p);
        int outShown = 0;
        for (QWidget* w : out)
            outShown += w->isVisibleTo(p);
        EXPECT_EQ(inShown, row.inShown);
        EXPECT_EQ(outShown, row.outShown);
        // The incoming group never shows a ring duration.
        EXPECT_FALSE(p->inRingDurationLabel()->isVisibleTo(p));
        EXPECT_FALSE(p->inRingDurationBox()->isVisibleTo(p));
        // Only the two boxes decide: the other boxes change nothing shown.
        p->inNeedPasswdBox()->click();
        p->outAllowAutoForwardBox()->click();
        int inAfter = 0;
        for (QWidget* w : in)
            inAfter += w->isVisibleTo(p);
        EXPECT_EQ(inAfter, row.inShown);
        // Unchecking then checking hides and shows again.
        p->inAutoPickupBox()->click();
        p->inAutoPickupBox()->click();
        // Two clicks bring the box back to its loaded state: from 2 it goes off and on and the
        // list shows, from 0 it goes on and off and the list is hidden.
        EXPECT_EQ(p->inContactList()->isVisibleTo(p), row.in == 2);
    }
}

TEST_F(PageEBoxTest, LoadShowsTheStoredValuesAndSaveWritesThemBack)
{
    // 15 is more than the page shows: it reads back as 10, and Save then writes 10 over the stored
    // 15.
    Store(QStringLiteral("alice/RingDurationOut"), 15);
    Store(QStringLiteral("alice/AutoForwardContactOut"), QStringLiteral("0086-10-555"));
    Store(QStringLiteral("alice/NeedPasswdIn"), 0);
    Open();
    EXPECT_EQ(page()->ringDurationOut(), 10);
    EXPECT_EQ(page()->autoForwardContactOut(), QStringLiteral("0086-10-555"));
    EXPECT_EQ(page()->needPasswdIn(), 0);
    // Two clicks end where they began, so the value saved below is still the checked 2.
    page()->inAllowManualForwardBox()->click();
    page()->inAllowManualForwardBox()->click();
    const Values written = KeysWrittenBy([&] { window->saveButton()->click(); });
    EXPECT_EQ(written.value("alice/RingDurationOut"), "10");
    EXPECT_EQ(written.value("alice/AutoForwardContactOut"), "0086-10-555");
    EXPECT_EQ(written.value("alice/AllowManualForwardIn"), "2");
    // Nobody touched this box. It is written because the first load changed what it shows and so
    // marked it.
    EXPECT_EQ(written.value("alice/AutoPickupIn"), "2");
}

TEST_F(PageEBoxTest, TheForwardingContactIsSavedOnlyWhenTheUserChoosesOne)
{
    CurrentUserInfo* user = Pentagon::GetCurrentUser();
    user->AddFriend(Friend(501, "carol", "Carol"));
    user->AddFriend(Friend(502, "dave", "Dave"));
    Open();
    ASSERT_EQ(page()->inContactList()->count(), 2);
    EXPECT_EQ(page()->inContactList()->itemText(0), QStringLiteral("carol(Carol)"));
    // The default -1 matches nobody: the first friend is shown, not chosen.
    EXPECT_EQ(page()->autoForwardContactIn(), 501);
    EXPECT_FALSE(MarkedFlags().contains(SettingsTable::AutoForwardContactIn));
    // Without a mark Save skips the key. Otherwise merely opening and saving the page would make
    // carol the forwarding contact.
    Values written = KeysWrittenBy([&] { window->saveButton()->click(); });
    EXPECT_FALSE(written.contains("alice/AutoForwardContactIn"));
    EXPECT_EQ(Stored(QStringLiteral("alice/AutoForwardContactIn")).toInt(), -1);

    // A stored friend is reselected; the user's choice is saved.
    Store(QStringLiteral("alice/AutoForwardContactIn"), 502);
    // Showing the page again in the same window reloads it from the store, which picks up the 502
    // written above.
    window->showPage(SettingsWnd::EBox);
    EXPECT_EQ(page()->autoForwardContactIn(), 502);
    // The list moves from dave at index 1 to carol at index 0. A combo box reports only a real
    // change of index, so choosing the entry already shown would mark nothing.
    page()->inContactList()->setCurrentIndex(0);
    written = KeysWrittenBy([&] { window->saveButton()->click(); });
    EXPECT_EQ(written.value("alice/AutoForwardContactIn"), "501");
}

TEST_F(PageEBoxTest, NoFriendsSavesZeroAsTheContact)
{
    Open();
    EXPECT_EQ(page()->inContactList()->count(), 0);
    // An empty list has no unit id to give, and the value is then 0, not the stored default of -1.
    EXPECT_EQ(page()->autoForwardContactIn(), 0);
}

TEST_F(PageEBoxTest, AModifiedForwardingPasswordIsStoredInTheFormThatDecryptsBack)
{
    Open();
    // Every row starts from this value again, so a password accepted in one row cannot pass for a
    // change, or hide one, in the next.
    const QString before = Stored(QStringLiteral("alice/ForwardPasswd")).toString();
    // The mismatch row differs only in the case of its last letter, so the comparison must be case
    // sensitive. The empty row also has two unequal fields, yet expects the message for an empty
    // password: that check comes before the comparison. In the "$" row both fields agree, so only
    // the character itself can be refused.
    const struct
    {
        const char* name;
        QString typed;
        QString confirmed;
        bool stored;
        QString message;
    } rows[] = {
        {"nine characters", "abc123XYZ", "abc123XYZ", true, "Update password  OK!"},
        {"one character differs", "abc123XYZ", "abc123XYz", false,
         "Password does not match, please check your input."},
        {"empty new password", "", "abc", false, "Password can not be empty, please check your input."},
        {"the cipher's padding character", "pa$$", "pa$$", false,
         "The password can not contain \"$\", please check your input."},
        {"signs of a query", "a&b#c%d e", "a&b#c%d e", true, "Update password  OK!"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        sounds.clear();
        Store(QStringLiteral("alice/ForwardPasswd"), before);
        page()->newPasswordEdit()->setText(row.typed);
        page()->confirmPasswordEdit()->setText(row.confirmed);
        Release(page()->modifyButton(), Qt::LeftButton);
        const QString stored = Stored(QStringLiteral("alice/ForwardPasswd")).toString();
        if (row.stored) {
            EXPECT_NE(stored, before);
            // The whole stored text must be lowercase hex digits, at least 16 of them; \A and \z
            // leave no room for a stray line break.
            EXPECT_TRUE(QRegularExpression(QStringLiteral("\\A[0-9a-f]{16,}\\z")).match(stored).hasMatch()) << stored.toStdString();
            // A new manager does the decrypting, so the stored text alone, with the key, must be
            // enough to get the password back.
            EXPECT_EQ(EncryptionMgr(QStringLiteral("quivotsm")).DecryptString(stored), row.typed);
        } else {
            EXPECT_EQ(stored, before);
        }
        EXPECT_EQ(MessageWindow::Instance()->Text(), row.message);
        EXPECT_EQ(MessageWindow::Instance()->Type(), 0);
        // Success and refusal share the message type and the sound. Comparing the whole list also
        // proves that one click plays it just once.
        EXPECT_EQ(sounds, QStringList{QStringLiteral("sound/error.wav")});
        // Both fields are emptied whatever the outcome, so after a refusal the user types the
        // password twice again.
        EXPECT_TRUE(page()->newPasswordEdit()->text().isEmpty());
        EXPECT_TRUE(page()->confirmPasswordEdit()->text().isEmpty());
    }
    // Ten characters cannot be typed.
    QTest::keyClicks(page()->newPasswordEdit(), QStringLiteral("0123456789"));
    EXPECT_EQ(page()->newPasswordEdit()->text(), QStringLiteral("012345678"));
}

TEST_F(PageEBoxTest, OnlyTheLeftButtonActsAndClearStoresNothing)
{
    UrlRecorder browser;
    // With a usable base address a working Apply click would open a page. Without one, the empty
    // list of URLs below would prove nothing about the right button.
    Pentagon::GetCurrentUser()->SetWebBaseUrl(QStringLiteral("http://portal.example"));
    Open();
    const QString before = Stored(QStringLiteral("alice/ForwardPasswd")).toString();
    page()->newPasswordEdit()->setText(QStringLiteral("secret1"));
    page()->confirmPasswordEdit()->setText(QStringLiteral("secret1"));
    // The two fields hold a matching, valid password, so the mouse button is the only reason left
    // for nothing to be stored.
    Release(page()->modifyButton(), Qt::RightButton);
    Release(page()->applyButton(), Qt::RightButton);
    EXPECT_EQ(Stored(QStringLiteral("alice/ForwardPasswd")).toString(), before);
    EXPECT_EQ(page()->newPasswordEdit()->text(), QStringLiteral("secret1"));
    EXPECT_TRUE(browser.urls.isEmpty());
    Release(page()->clearButton(), Qt::LeftButton);
    EXPECT_TRUE(page()->newPasswordEdit()->text().isEmpty());
    EXPECT_TRUE(page()->confirmPasswordEdit()->text().isEmpty());
    EXPECT_EQ(Stored(QStringLiteral("alice/ForwardPasswd")).toString(), before);
    // No sound means that Clear gave no message either, unlike Modify, which plays one for each
    // result.
    EXPECT_TRUE(sounds.isEmpty());
}

TEST_F(PageEBoxTest, ApplyNowOpensTheServicePageWithEncodedValuesOverHttpOnly)
{
    UrlRecorder browser;
    CurrentUserInfo* user = Pentagon::GetCurrentUser();
    // Each of &, =, #, + and % has a meaning of its own in a URL. Escaped, "&" becomes %26, the
    // space %20 and "+" %2B, so the password stays a single query value.
    user->SetPassword(QStringLiteral("p&w=1#x +%"));
    // The https row has a base that ends in a slash, and the opened address must still have only
    // one before the path. The last three bases are empty or have another scheme, and nothing may
    // open for them.
    const struct
    {
        const char* base;
        const char* opened; // empty: nothing is opened
    } rows[] = {
        {"http://portal.example", "http://portal.example/LoginFromHalbrinServices?account=alice&password=p%26w%3D1%23x%20%2B%25&id=2"},
        {"https://portal.example:8443/", "https://portal.example:8443/LoginFromHalbrinServices?account=alice&password=p%26w%3D1%23x%20%2B%25&id=2"},
        {"", ""},
        {"file:///etc", ""},
        {"javascript:alert(1)", ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.base);
        browser.urls.clear();
        user->SetWebBaseUrl(QString::fromLatin1(row.base));
        Open();
        Release(page()->applyButton(), Qt::LeftButton);
        if (*row.opened) {
            // Stops the test here if nothing was opened, since at(0) below needs an entry.
            ASSERT_EQ(browser.urls.size(), 1);
            EXPECT_EQ(browser.urls.at(0).toString(QUrl::FullyEncoded), QString::fromLatin1(row.opened));
            EXPECT_EQ(QUrlQuery(browser.urls.at(0)).queryItemValue(QStringLiteral("password"), QUrl::FullyDecoded),
                      user->GetPassword());
        } else {
            EXPECT_TRUE(browser.urls.isEmpty());
        }
    }
    // The user object outlives the test, so the password and base address are taken back by hand.
    user->SetPassword(QString());
    user->SetWebBaseUrl(QString());
}

TEST_F(PageEBoxTest, HidingThePageClosesItsMessageAndSignedOutLoadsNothing)
{
    Open();
    page()->newPasswordEdit()->setText(QStringLiteral("x"));
    // The confirmation is still empty, so "x" is refused and the message is on screen for the next
    // check.
    Release(page()->modifyButton(), Qt::LeftButton);
    EXPECT_TRUE(MessageWindow::Instance()->isVisible());
    window->hide();
    EXPECT_FALSE(MessageWindow::Instance()->isVisible());

    ResetStore();
    Store(QStringLiteral("alice/AutoPickupIn"), 2);
    UseAccount(QStringLiteral("alice"), true, 1);
    // A new window is needed: the first one loaded its page while signed in and would still hold
    // those values. In state 1 this one never loads, so its box reads 0 although the store says 2.
    SettingsWnd w;
    w.showPage(SettingsWnd::EBox);
    EXPECT_EQ(w.pageEBox()->autoPickupIn(), 0);
    EXPECT_FALSE(MarkedFlags().contains(SettingsTable::AutoPickupIn));
}

} // namespace
