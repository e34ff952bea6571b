// The dial page: the check table, composing the dialled number, the keys and
// their tones, the recent-calls menu, sign-in and sign-out, and a language
// change.
#include "tests/client/calls/callstestsupport.h"

#include "client/bridge/commmgr.h"
#include "client/calls/callrecordmenu.h"
#include "client/calls/callrecordmenuitem.h"
#include "client/calls/dialmgr.h"
#include "client/calls/iphonebook.h"
#include "client/bridge/staticcombobox.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/clearlineedit.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/messagewindow.h"
#include "tests/client/bridge/recordingcallobject.h"

#include <QCompleter>
#include <QFile>
#include <QLabel>
#include <QSignalSpy>
#include <QStringListModel>
#include <QScrollBar>
#include <QTextBrowser>

namespace {

// A phone book that knows one number, country code and entry joined, and writes down each name
// lookup. That lets a test see what the page asked for as well as the name it used.
class FakePhoneBook : public IPhoneBook
{
public:
    bool IsCertainNumberExist(const QString&, const QString&, const QString&, bool) override { return false; }
    QString GetCertainNumberName(const QString& dialled) override
    {
        asked << dialled;
        return dialled == QLatin1String("0015551234567") ? QStringLiteral("Dora") : QString();
    }
    QStringList asked;
};

// Builds a dial page on the hub and country list of the base fixture, with a fake phone book and a
// recording sound player. Sign-in goes through a communication manager that is created when a test
// first needs it.
class DialMgrTest : public CallsTest
{
protected:
    void SetUp() override
    {
        CallsTest::SetUp();
        page = std::make_unique<DialMgr>();
        // In place of the page's own phone book, which the page hands to
        // the hub when it is built.
        Pentagon::GetCurrentUser()->SetPhoneBook(&book);
        // The client state is stored with the path at the moment of play, so error.wav in state 2
        // becomes "sound/error.wav@2" and a sound made in the wrong state fails the comparison.
        page->setSoundPlayer([this](const QString& path) {
            sounds << QStringLiteral("%1@%2").arg(path).arg(Pentagon::GetSharedState()->GetValue());
        });
        // The message window is one object for the process, so a box left open by an earlier test
        // would still be visible here.
        Singleton<MessageWindow>::Instance()->hide();
    }
    void TearDown() override
    {
        // The manager signals the page, so it goes first; both go before the base fixture destroys
        // the country list.
        comm.reset();
        page.reset();
        Singleton<MessageWindow>::Instance()->hide();
        CallsTest::TearDown();
    }
    void SelectCountry(const QString& code)
    {
        // Entries read like "China(0086)". Matching the end with both brackets keeps "001" from
        // finding a longer code that merely ends in those digits.
        const int i = page->countryBox()->findText(QStringLiteral("(%1)").arg(code), Qt::MatchEndsWith);
        ASSERT_GE(i, 0) << code.toStdString();
        page->countryBox()->setCurrentIndex(i);
    }
    // The sign-in as the communication manager runs it for the logic layer:
    // the request leaves the client in state 1, then come the login answer,
    // the group list and the friend list; the page hears of it by the
    // manager's signal, as the main window connects it.
    void SignInPage(const QString& account)
    {
        // A second sign-in within a test uses the same manager. Connecting again would make the
        // page hear each login twice.
        if (!comm) {
            comm = std::make_unique<CommMgr>(&layer, nullptr);
            QObject::connect(comm.get(), &CommMgr::signal_OnLogined, page.get(), &DialMgr::slot_OnLogined);
        }
        comm->slot_DoLogin(account, QStringLiteral("pw"), 2);
        ASSERT_EQ(Pentagon::GetSharedState()->GetValue(), 1);
        StructFriendInfo me;
        platform::ToWide(account, me.szLoginID, LOGIN_ID_LEN);
        platform::ToWide(QStringLiteral("Me"), me.szNickName, NICKNAME_LEN);
        me.globalID = {1, 2, 77};
        ASSERT_EQ(comm->OnLogined(0, &me), 0);
        CGroupInfoArray groups;
        ASSERT_EQ(comm->OnGetGroupList(0, 0, &groups), 0);
        CFriendInfoArray friends;
        ASSERT_EQ(comm->OnGetFriendList(0, 0, &friends), 0);
        ASSERT_EQ(Pentagon::GetSharedState()->GetValue(), 2);
    }
    QStringList RecentNumbers() const
    {
        QStringList out;
        for (QAction* a : page->recentCallsMenu()->actions()) {
            // The menu also holds three entries that are not calls; the cast passes over them.
            if (auto* item = qobject_cast<CallRecordMenuItem*>(a))
                out << item->number() + QLatin1Char('|') + item->nickname();
        }
        return out;
    }

    FakePhoneBook book;
    RecordingCallObject layer;
    std::unique_ptr<CommMgr> comm;
    std::unique_ptr<DialMgr> page;
    QStringList sounds;
};

// A fresh page shows China with its example number; choosing the United Kingdom's code hides the
// example. The three menu actions are the ones present with no recent call, which the later counts
// build on.
TEST_F(DialMgrTest, CreatedWithTheCommonCountriesAndChinaSelected)
{
    EXPECT_EQ(page->countryBox()->count(), 12);
    EXPECT_EQ(page->countryBox()->currentText(), QStringLiteral("China(0086)"));
    EXPECT_EQ(page->codeLabel()->text(), QStringLiteral("0086"));
    EXPECT_FALSE(page->exampleNumber()->isHidden());
    SelectCountry("0044");
    EXPECT_EQ(page->codeLabel()->text(), QStringLiteral("0044"));
    EXPECT_TRUE(page->exampleNumber()->isHidden());
    EXPECT_TRUE(page->rulesPanel()->isHidden());
    EXPECT_EQ(page->completer(), nullptr);
    EXPECT_EQ(page->recentCallsMenu()->actions().size(), 3);
    EXPECT_EQ(page->numberEdit()->maxLength(), 18);
    EXPECT_TRUE(page->rulesText()->toPlainText().contains(QStringLiteral("Input number directly, without zero")));
}

// Runs each row through the entry field and the Return key. A refused row gives a message box and
// the error sound and leaves the entry for correction; an accepted one gives one call with the
// dialled party and the signed-in user, and empties the entry.
TEST_F(DialMgrTest, CheckingAndComposingTheDialledNumber)
{
    SignInPage("alice");
    QSignalSpy calls(page.get(), &DialMgr::signal_CallCertainPhone);
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    struct Case
    {
        const char* code;
        const char* entry;
        const char* message;  // empty: the call is placed
        const char* dialled;
        const char* name;
    };
    const char* const empty = "Phone number can not be empty, please check your input.";
    const char* const tooShort = "The number you entered is too short. Please correct the number.";
    const char* const invalid = "The number you entered is invalid. Please correct the number and try again.";
    // China's code is left out of the dialled number, while the other codes go in front: 001 and
    // 5551234567 give 0015551234567. Three digits under 0086 are too short, four under 0044 pass.
    // A star is refused here even though the keypad can type it.
    const Case cases[] = {
        {"0086", "13800138000", "", "13800138000", ""},
        {"001", "5551234567", "", "0015551234567", "Dora"},
        {"0086", "", empty, nullptr, nullptr},
        {"0086", "123", tooShort, nullptr, nullptr},
        {"0086", "12a45", invalid, nullptr, nullptr},
        {"0086", "1234*", invalid, nullptr, nullptr},
        {"0044", "1234", "", "00441234", ""},
    };
    for (const Case& c : cases) {
        calls.clear();
        sounds.clear();
        book.asked.clear();
        box->hide();
        SelectCountry(QString::fromLatin1(c.code));
        page->numberEdit()->setText(QString::fromLatin1(c.entry));
        QTest::keyClick(page->numberEdit(), Qt::Key_Return);
        // Every attempt is remembered first, whatever the check says.
        EXPECT_TRUE(ReadText(AccountFile("alice", "phonenumbers.txt")).split('\n').contains(QString::fromLatin1(c.entry)))
            << c.entry;
        if (*c.message) {
            EXPECT_EQ(calls.count(), 0) << c.entry;
            EXPECT_TRUE(box->isVisible());
            EXPECT_EQ(box->Text(), QString::fromLatin1(c.message)) << c.entry;
            EXPECT_EQ(sounds, QStringList{"sound/error.wav@2"});
            EXPECT_EQ(page->numberEdit()->text(), QString::fromLatin1(c.entry));
            // Refused rows carry null for the dialled number and name, so they must not reach the
            // checks of a placed call.
            continue;
        }
        ASSERT_EQ(calls.count(), 1) << c.entry;
        const auto participants = calls[0][0].value<CFriendInfoArray>();
        ASSERT_EQ(participants.size(), 2u);
        const StructFriendInfo& party = participants[0];
        EXPECT_EQ(LoginOf(party), QString::fromLatin1(c.dialled));
        EXPECT_EQ(NickOf(party), QString::fromLatin1(c.name));
        // A telephone party carries -911 in the picture index and in the three parts of its ID,
        // which sets it apart from a real user such as alice with unit 77.
        EXPECT_EQ(party.nPictureIndex, -911);
        EXPECT_EQ(party.globalID.nUnitType, -911);
        EXPECT_EQ(party.globalID.nClusterId, -911);
        EXPECT_EQ(party.globalID.nUnitID, -911);
        EXPECT_EQ(LoginOf(participants[1]), QStringLiteral("alice"));
        EXPECT_EQ(participants[1].globalID.nUnitID, 77);
        // The lookup uses code and entry joined even for China: the call dials 13800138000, but
        // the book is asked for 008613800138000. Comparing whole lists also proves that there was
        // a single lookup.
        EXPECT_EQ(book.asked, QStringList{QString::fromLatin1(c.code) + QString::fromLatin1(c.entry)});
        EXPECT_TRUE(page->numberEdit()->text().isEmpty());
        EXPECT_EQ(RecentNumbers().first(), QString::fromLatin1(c.entry) + QLatin1Char('|') + QString::fromLatin1(c.name));
    }
}

// Calls from the phone book bypass the entry field: name, code and number come as arguments, and
// the remembered numbers stay as they were.
TEST_F(DialMgrTest, PhoneBookCallsAreCleanedAndNotChecked)
{
    SignInPage("alice");
    QSignalSpy calls(page.get(), &DialMgr::signal_CallCertainPhone);
    struct Case
    {
        const char* code;
        const char* number;
        const char* dialled;
    };
    // Code and number are joined and stripped of separators and key signs. Under 0086 the code is
    // left out, so 010-8928 12(34) becomes 01089281234. A code of 0 is left out as well, and the
    // resulting 555 passes although the entry field refuses three digits.
    const Case cases[] = {
        {"0086", "010-8928 12(34)", "01089281234"},
        {"0", "5-55", "555"},
        {"0044", "20 7946#*", "0044207946"},
        {"-0044", "1-2", "004412"},  // no "-" reaches the IP-call command line
    };
    for (const Case& c : cases) {
        calls.clear();
        page->slot_CallCertainNumber(QStringLiteral("Bob"), QString::fromLatin1(c.code), QString::fromLatin1(c.number));
        ASSERT_EQ(calls.count(), 1);
        const auto participants = calls[0][0].value<CFriendInfoArray>();
        EXPECT_EQ(LoginOf(participants[0]), QString::fromLatin1(c.dialled)) << c.number;
        EXPECT_EQ(NickOf(participants[0]), QStringLiteral("Bob"));
        // The recent list gets the number before cleaning, dashes and brackets included.
        EXPECT_EQ(RecentNumbers().first(), QString::fromLatin1(c.number) + QStringLiteral("|Bob"));
    }
    // Nothing was remembered: only the empty text of the sign-in.
    EXPECT_EQ(ReadText(AccountFile("alice", "phonenumbers.txt")), QStringLiteral("\n"));
    // A name far longer than the record's field stays inside it.
    page->slot_CallCertainNumber(QString(200, QLatin1Char('N')), QStringLiteral("0086"), QStringLiteral("1234"));
    // The last place of the field is for the terminating null, so of 200 letters NICKNAME_LEN - 1
    // remain.
    EXPECT_EQ(NickOf(calls.last()[0].value<CFriendInfoArray>()[0]).size(), NICKNAME_LEN - 1);
}

// A key inserts its character and sends its value in states 0, 2 and 3, but sounds only in state
// 2.
TEST_F(DialMgrTest, KeysInsertTextSendValuesAndPlayTonesOnlyWhenIdle)
{
    QSignalSpy keys(page.get(), &DialMgr::signal_DialBtn);
    // Both tables list the same keys in the same order, because the loop reads them with one
    // index. Key 10 types "*" and plays sound_star.wav.
    const std::pair<int, const char*> pad[] = {{1, "1"}, {5, "5"}, {9, "9"}, {0, "0"}, {10, "*"}, {11, "#"}};
    const std::pair<int, const char*> tones[] = {{1, "1"}, {5, "5"}, {9, "9"}, {0, "0"}, {10, "star"}, {11, "pound"}};
    for (int state : {0, 2, 3}) {
        Pentagon::GetSharedState()->SetValue(state);
        page->numberEdit()->clear();
        keys.clear();
        sounds.clear();
        QString typed;
        QStringList expectedSounds;
        for (size_t i = 0; i < std::size(pad); ++i) {
            QMouseEvent release = Release(Qt::LeftButton);
            emit page->keyButton(pad[i].first)->MouseReleased(&release);
            typed += QLatin1String(pad[i].second);
            if (state == 2)
                expectedSounds << QStringLiteral("sound/sound_%1.wav@2").arg(QLatin1String(tones[i].second));
        }
        EXPECT_EQ(page->numberEdit()->text(), typed) << state;
        ASSERT_EQ(keys.count(), 6);
        for (size_t i = 0; i < std::size(pad); ++i)
            EXPECT_EQ(keys[int(i)][0].toInt(), pad[i].first);
        EXPECT_EQ(sounds, expectedSounds) << state;
    }
    // Right clicks do nothing, on a key, the call button or the phone book.
    keys.clear();
    QSignalSpy calls(page.get(), &DialMgr::signal_CallCertainPhone);
    QMouseEvent right = Release(Qt::RightButton);
    emit page->keyButton(3)->MouseReleased(&right);
    emit page->callButton()->MouseReleased(&right);
    emit page->phoneBookButton()->MouseReleased(&right);
    EXPECT_EQ(keys.count(), 0);
    EXPECT_EQ(calls.count(), 0);
    // At 18 characters nothing more goes in, but the value is still sent.
    page->numberEdit()->setText(QString(18, QLatin1Char('1')));
    QMouseEvent left = Release(Qt::LeftButton);
    emit page->keyButton(2)->MouseReleased(&left);
    EXPECT_EQ(page->numberEdit()->text(), QString(18, QLatin1Char('1')));
    EXPECT_EQ(keys.count(), 1);
}

// Recent calls refill the entry with the number alone and leave the chosen country as it is.
TEST_F(DialMgrTest, ChoosingARecentCallRefillsTheEntry)
{
    SignInPage("alice");
    // These 22 digits exceed the entry's limit of 18, so choosing this call later must give the
    // first 18: 123456789012345678.
    page->slot_CallCertainNumber(QString(), QStringLiteral("0086"), QStringLiteral("1234567890123456789012"));
    page->slot_CallCertainNumber(QStringLiteral("Bob"), QStringLiteral("0086"), QStringLiteral("5550001"));
    QSignalSpy history(page.get(), &DialMgr::signal_ViewHistory);
    SelectCountry("0044");
    page->numberEdit()->setText(QStringLiteral("99"));
    const QList<QAction*> actions = page->recentCallsMenu()->actions();
    // Two calls and the three fixed actions. The newest call comes first, so Bob is at 0 and the
    // long number at 1.
    ASSERT_EQ(actions.size(), 5);
    actions[1]->trigger();  // the long one
    EXPECT_EQ(page->numberEdit()->text(), QStringLiteral("123456789012345678"));
    EXPECT_EQ(page->codeLabel()->text(), QStringLiteral("0044"));
    actions[0]->trigger();
    EXPECT_EQ(page->numberEdit()->text(), QStringLiteral("5550001"));
    page->recentCallsMenu()->viewHistoryAction()->trigger();
    EXPECT_EQ(history.count(), 1);
    EXPECT_EQ(page->numberEdit()->text(), QStringLiteral("5550001"));

    // A finished session adds its telephone participant.
    RecordItem record;
    // The contact stands first in the record and the telephone second, so simply taking the first
    // participant would give the wrong entry.
    StructFriendInfo friendParty;
    friendParty.globalID = {1, 1, 42};
    StructFriendInfo phone;
    platform::ToWide(QStringLiteral("0216666"), phone.szLoginID, LOGIN_ID_LEN);
    phone.globalID = {-911, -911, -911};
    record.m_participants.Add(friendParty);
    record.m_participants.Add(phone);
    record.m_startTime = QDateTime(QDate(2026, 5, 6), QTime(7, 8, 9));
    page->slot_AddRecord(record);
    EXPECT_EQ(RecentNumbers().first(), QStringLiteral("0216666|"));
}

// Sign-out clears what the page shows and deletes the remembered numbers, but the recent calls
// stay on disk for the next sign-in.
TEST_F(DialMgrTest, SignOutResetsThePageAndNothingComesBack)
{
    SignInPage("alice");
    page->slot_CallCertainNumber(QStringLiteral("Bob"), QStringLiteral("0086"), QStringLiteral("5550001"));
    page->numberEdit()->setText(QStringLiteral("4444"));
    page->slot_CallAction();
    page->rulesButton()->click();
    EXPECT_FALSE(page->rulesPanel()->isHidden());
    SelectCountry("001");
    page->numberEdit()->setText(QStringLiteral("77"));
    const QString numbers = AccountFile("alice", "phonenumbers.txt");
    const QString recent = AccountFile("alice", "recentlyrecords.ini");
    // Without this check the later proof that the file is gone would also pass if it had never
    // been written.
    ASSERT_TRUE(QFile::exists(numbers));

    // The page is told while the client state is still 2; SignOut then lowers it to 0.
    page->slot_Logout();
    SignOut();
    EXPECT_TRUE(page->rulesPanel()->isHidden());
    EXPECT_TRUE(page->numberEdit()->text().isEmpty());
    EXPECT_EQ(page->codeLabel()->text(), QStringLiteral("0086"));
    EXPECT_EQ(page->recentCallsMenu()->actions().size(), 3);
    EXPECT_FALSE(QFile::exists(numbers));
    EXPECT_TRUE(QFile::exists(recent));

    // Calls tried while signed out re-create nothing.
    page->numberEdit()->setText(QStringLiteral("13800138000"));
    page->slot_CallAction();
    EXPECT_FALSE(QFile::exists(numbers));
    // Still 4444 and 5550001: the attempt with 13800138000 was not recorded.
    EXPECT_EQ(CallRecordMenu::ReadRecords(recent).size(), 2);

    // The next sign-in shows the recent calls again; the numbers start anew.
    SignInPage("alice");
    EXPECT_EQ(RecentNumbers(), (QStringList{"4444|", "5550001|Bob"}));
    EXPECT_EQ(ReadText(numbers), QStringLiteral("\n"));
    ASSERT_NE(page->completer(), nullptr);
    EXPECT_EQ(page->numberEdit()->completer(), page->completer());
}

TEST_F(DialMgrTest, LanguageChangeSelectsChinaAgain)
{
    SelectCountry("0081");
    DialMgr::reloadInstanceCountryList();
    EXPECT_EQ(page->codeLabel()->text(), QStringLiteral("0086"));
    // With an empty range setValue(40) would be cut to 0, and a reset could not be told from doing
    // nothing.
    page->rulesText()->verticalScrollBar()->setRange(0, 100);
    page->rulesText()->verticalScrollBar()->setValue(40);
    page->resetScroll();
    EXPECT_EQ(page->rulesText()->verticalScrollBar()->value(), 0);
    page.reset();
    DialMgr::reloadInstanceCountryList();  // no page: nothing happens
    EXPECT_EQ(DialMgr::instance(), nullptr);
}

} // namespace
