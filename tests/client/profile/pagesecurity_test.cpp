// The security page: its checks, the request it sends, and what an answer
// keeps in users.ini and the hub.
#include "profiletestsupport.h"

#include "client/settings/pagesecurity.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/commonbutton.h"

#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTextDocument>

namespace {
// The tests compare these with the shown message character for character, markup included, so the
// spaces in "color = red" of kMismatch count as much as the words.
const QString kOldEmpty = QStringLiteral("<font color=red>Old password is empty!</font>");
const QString kNewEmpty = QStringLiteral("<font color=red>New password is empty!</font>");
const QString kMismatch = QStringLiteral("<font color = red>New password does not match</font>");
const QString kFormat = QStringLiteral("Sorry, the new password must be made up of 6 to 9 digits");
const QString kSuccess = QStringLiteral("Password has been modified successfully.");
const QString kFailure
    = QStringLiteral("Sorry, password has been modified failed. Please check your network state and try again.");
const QString kWrongOld = QStringLiteral("Sorry, old password is wrong. Please check your input and try again.");
} // namespace

// Adds to ProfileTest a shortcut to the security page and two helpers that fill its three edits.
// SendChange goes through the real button, while a test that needs an input the button would block
// calls the page's slot itself.
class PageSecurityTest : public ProfileTest
{
protected:
    PageSecurity* page() const { return window->securityPage(); }
    void Type(const QString& oldPassword, const QString& newPassword, const QString& confirm)
    {
        page()->oldEdit()->setText(oldPassword);
        page()->newEdit()->setText(newPassword);
        page()->confirmEdit()->setText(confirm);
    }
    // Leaves one valid request waiting for its answer, with the old password that SetUp put in the
    // hub. The count must be exactly one, so a test that calls this more than once has to clear
    // comm in between. The ASSERT leaves only this helper, not the test that called it.
    void SendChange(const QString& newPassword)
    {
        // The page is opened before typing because an opening empties the edits.
        window->showPage(1);
        Type(QStringLiteral("123456"), newPassword, newPassword);
        page()->modifyButton()->click();
        ASSERT_EQ(comm.passwords.size(), 1);
    }
};

TEST_F(PageSecurityTest, ModifyIsEnabledOnlyWhileAllThreeEditsHoldText)
{
    window->showPage(1);
    EXPECT_FALSE(page()->modifyButton()->isEnabled());
    Type(QStringLiteral("1"), QString(), QString());
    EXPECT_FALSE(page()->modifyButton()->isEnabled());
    Type(QStringLiteral("1"), QStringLiteral("2"), QStringLiteral("3"));
    EXPECT_TRUE(page()->modifyButton()->isEnabled());
    page()->clearButton()->click();
    EXPECT_FALSE(page()->modifyButton()->isEnabled());
    // The limit equals the longest new password the format check accepts.
    EXPECT_EQ(page()->newEdit()->maxLength(), 9);
}

// Calls the slot directly for each row and expects either one request or one message with the
// error sound, never both.
TEST_F(PageSecurityTest, ChecksComeInOrderAndOnlyAValidChangeIsSent)
{
    struct Case
    {
        const char* oldPassword;
        const char* newPassword;
        const char* confirm;
        QString message; // empty: sent
    };
    // The rows fix which check wins when several would fail. An empty new password beside "123456"
    // is also a mismatch, yet reports kNewEmpty; "12345" typed twice matches but has five digits,
    // so it gets kFormat; "123456" against "123457" passes the format and fails only the
    // comparison. Nine digits are still accepted. The old password need not be digits, as "abc"
    // and "letters" are sent. The escaped row is six non-ASCII characters in UTF-8, so its length
    // is in range and only its content can be refused.
    const Case cases[] = {
        {"", "123456", "123456", kOldEmpty},
        {"abc", "", "123456", kNewEmpty},
        {"abc", "12345", "12345", kFormat},
        {"abc", "123456789", "123456789", QString()},
        {"abc", "12345a", "12345a", kFormat},
        {"abc", "123456", "123457", kMismatch},
        {"abc", "123 456", "123 456", kFormat},
        {"abc", "\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4\xd9\xa5\xd9\xa6", "\xd9\xa1\xd9\xa2\xd9\xa3\xd9\xa4\xd9\xa5\xd9\xa6",
         kFormat},
        {"letters", "654321", "654321", QString()},
    };
    window->showPage(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.newPassword);
        // One window, one recorder and one message box serve every row, so what the row before
        // left behind has to go first, or its request or message would be counted here.
        comm.Clear();
        sounds.clear();
        CloseMessage();
        // The edits themselves are only filled directly: an empty one cannot enable Modify.
        page()->oldEdit()->setText(QString::fromUtf8(c.oldPassword));
        page()->newEdit()->setText(QString::fromUtf8(c.newPassword));
        page()->confirmEdit()->setText(QString::fromUtf8(c.confirm));
        // A disabled button ignores click(), so the slot is called by name. The page lives in this
        // thread, so the call has finished when the checks below run.
        QMetaObject::invokeMethod(page(), "slot_ModifyBtnClicked");
        if (c.message.isEmpty()) {
            ASSERT_EQ(comm.passwords.size(), 1);
            EXPECT_EQ(comm.passwords[0].flag, 0);
            EXPECT_EQ(comm.passwords[0].oldPassword, QString::fromUtf8(c.oldPassword));
            EXPECT_EQ(comm.passwords[0].newPassword, QString::fromUtf8(c.newPassword));
            // With Modify off, a second click cannot send the same change again while the answer
            // is awaited.
            EXPECT_FALSE(page()->modifyButton()->isEnabled());
            // ShownMessage is empty while the box is hidden: nothing is reported before the answer
            // comes.
            EXPECT_TRUE(ShownMessage().isEmpty());
        } else {
            EXPECT_TRUE(comm.passwords.isEmpty());
            EXPECT_EQ(ShownMessage(), c.message);
            EXPECT_EQ(sounds, QStringList{QStringLiteral("sound/error.wav")});
            // A refusal leaves the typed text in place for the user to correct.
            EXPECT_EQ(page()->newEdit()->text(), QString::fromUtf8(c.newPassword));
        }
    }
}

// Follows a change from the click to the stored file: the answer must update the hub and the
// matching remembered entries and leave the other entries as they were.
TEST_F(PageSecurityTest, SuccessStoresTheNewPasswordOnlyWhereItIsRemembered)
{
    const QString oldStored = Encrypt(QStringLiteral("123456"));
    // Four cases in one file: the own account with a stored password, another account, the own
    // account with isRegPwd 0 and no password, and the own account a second time. Only entries 0
    // and 3 may change.
    WriteUsersIni({{kAccount, 2, oldStored, QStringLiteral("Ada"), 5},
                   {QStringLiteral("100302"), 2, oldStored, QStringLiteral("Bob"), 7},
                   {kAccount, 0, QString(), QStringLiteral("Ada"), 5},
                   {kAccount, 2, oldStored, QStringLiteral("Ada"), 5}});
    SendChange(QStringLiteral("24680135"));
    // A result of 0 means success. The signal is connected directly, so the window has handled the
    // answer when emit returns.
    emit comm.signal_OnModifiedPassword(0, 0);

    EXPECT_EQ(ShownMessage(), kSuccess);
    EXPECT_EQ(Pentagon::GetCurrentUser()->GetPassword(), QStringLiteral("24680135"));
    const QList<Entry> after = ReadUsersIni();
    ASSERT_EQ(after.size(), 4);
    // The new password is compared after decryption, while the untouched entry below must keep its
    // very same encrypted text.
    EXPECT_EQ(Decrypt(after[0].password), QStringLiteral("24680135"));
    EXPECT_EQ(after[1].password, oldStored);
    EXPECT_EQ(after[2].password, QString());
    EXPECT_EQ(Decrypt(after[3].password), QStringLiteral("24680135"));
    // Rewriting the passwords must not lose or mix up the other fields.
    for (const Entry& e : after)
        EXPECT_EQ(e.nickname, e.loginId == kAccount ? QStringLiteral("Ada") : QStringLiteral("Bob"));
    // The file holds stored passwords, so after the update neither the group nor others may have
    // read permission.
    EXPECT_EQ(QFile::permissions(UsersIniPath()) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
    EXPECT_TRUE(page()->newEdit()->text().isEmpty());
    EXPECT_FALSE(page()->modifyButton()->isEnabled());
}

TEST_F(PageSecurityTest, RefusedChangesStoreNothingAndSayWhy)
{
    const QString oldStored = Encrypt(QStringLiteral("123456"));
    // Result -7 has its own message about the old password; 5 stands for the other failures, which
    // share the general one.
    for (const auto& [result, message] : {std::pair{-7, kWrongOld}, std::pair{5, kFailure}}) {
        // Each round starts from a fresh file and an empty recorder; without Clear the second
        // SendChange would count two requests.
        WriteUsersIni({{kAccount, 2, oldStored, QStringLiteral("Ada"), 5}});
        comm.Clear();
        SendChange(QStringLiteral("777777"));
        emit comm.signal_OnModifiedPassword(0, result);
        EXPECT_EQ(ShownMessage(), message);
        EXPECT_EQ(Pentagon::GetCurrentUser()->GetPassword(), QStringLiteral("123456"));
        EXPECT_EQ(ReadUsersIni().first().password, oldStored);
        // Unlike a local check, a refusal by the answer empties the edit.
        EXPECT_TRUE(page()->oldEdit()->text().isEmpty());
    }
}

// This window has sent no change, so it has no new password to store. The success message still
// appears, but the hub and users.ini must keep the old password rather than receive an empty one.
TEST_F(PageSecurityTest, AnAnswerToAChangeSentByAnEarlierWindowStoresNothing)
{
    const QString oldStored = Encrypt(QStringLiteral("123456"));
    WriteUsersIni({{kAccount, 2, oldStored, QStringLiteral("Ada"), 5}});
    window->showPage(1);
    emit comm.signal_OnModifiedPassword(0, 0);
    EXPECT_EQ(ShownMessage(), kSuccess);
    EXPECT_EQ(Pentagon::GetCurrentUser()->GetPassword(), QStringLiteral("123456"));
    EXPECT_EQ(ReadUsersIni().first().password, oldStored);
}

// SetUp has removed users.ini, so the success path runs without a file and must not create one.
TEST_F(PageSecurityTest, NoUsersFileIsCreatedWhenNoneExists)
{
    SendChange(QStringLiteral("112233"));
    emit comm.signal_OnModifiedPassword(0, 0);
    EXPECT_EQ(ShownMessage(), kSuccess);
    EXPECT_FALSE(QFile::exists(UsersIniPath()));
}

TEST_F(PageSecurityTest, TheNoteShowsWholeOnThePage)
{
    window->showPage(1);
    // Layout changes are posted as events. Delivering them now gives the label its final size
    // before it is measured.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    QLabel* note = page()->noteLabel();
    ASSERT_TRUE(note->isVisible());
    // The label's text may hold markup. Converting it to plain text makes the width below count
    // only characters that are drawn.
    QTextDocument plain;
    plain.setHtml(note->text());
    const QString text = plain.toPlainText();
    ASSERT_TRUE(text.endsWith(QLatin1String("at most 9 digits."))) << text.toStdString();
    // A wrapping label can only be cut off at the bottom, so its needed height is checked; one
    // without wrapping can only be cut off at the side, so its width is.
    const QRect room = note->contentsRect();
    if (note->wordWrap())
        EXPECT_LE(note->heightForWidth(room.width()), note->height());
    else
        EXPECT_LE(note->fontMetrics().horizontalAdvance(text), room.width());
}
