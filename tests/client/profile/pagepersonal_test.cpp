// The personal page: loading, the bytes of the profile update, the order of
// its requests, the answer's users.ini rewrite, the e-mail rule, the phone
// texts, the introduction limit and a language change.
#include "profiletestsupport.h"

#include "client/settings/headportrait.h"
#include "client/settings/pagepersonal.h"
#include "client/settings/profilepayload.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/headlist.h"
#include "client/shell/widgets/osdbutton.h"
#include "platform/wintext.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextCursor>
#include <QTextEdit>

namespace {
// The tests compare the shown message with these texts word for word, so a change of wording on
// the page must be made here too.
const QString kSuccess = QStringLiteral("Profile has been updated successfully.");
const QString kFailure = QStringLiteral("Sorry, profile has been updated failed. Please check your network state.");
} // namespace

// The tests drive the page through its widgets and read what it sends from the recording comm
// object. Answers are played back by emitting comm's signals by hand, so a test decides whether
// the page knows the privacy state before Update is pressed.
class PagePersonalTest : public ProfileTest
{
protected:
    PagePersonal* page() const { return window->personalPage(); }
    // Gives every editable field a value, with non-ASCII text in the nickname and introduction so
    // that character and byte counts differ. The phone numbers and the picture are set through the
    // page's slots, by name.
    void Fill()
    {
        page()->nicknameBox()->setText(QStringLiteral("Zoë 李"));
        page()->countryBox()->lineEdit()->setText(QStringLiteral("UK"));
        page()->provinceBox()->lineEdit()->setText(QStringLiteral("Greater London"));
        page()->cityBox()->lineEdit()->setText(QStringLiteral("London"));
        page()->emailBox()->setText(QStringLiteral("zoe.l@mail-box.example.com"));
        page()->homepageBox()->setText(QStringLiteral("http://z.example"));
        QMetaObject::invokeMethod(page(), "slot_ModifyFixedPhoneNumber", Q_ARG(QString, QStringLiteral("0044")),
                                  Q_ARG(QString, QStringLiteral("2079460000")));
        QMetaObject::invokeMethod(page(), "slot_ModifyCellPhoneNumber", Q_ARG(QString, QStringLiteral("0086")),
                                  Q_ARG(QString, QStringLiteral("13800000000")));
        page()->introductionBox()->setPlainText(QStringLiteral("Hi 你好"));
        page()->ageBox()->setText(QStringLiteral("30"));
        page()->genderBox()->setCurrentIndex(0);
        QMetaObject::invokeMethod(page(), "slot_ChangePicture", Q_ARG(int, 203));
    }
};

TEST_F(PagePersonalTest, AnOrdinaryAddressShowsWholeInTheAddressBoxes)
{
    window->showPage(0);
    const struct
    {
        QLineEdit* box;
        QString text;
    } rows[] = {
        {page()->emailBox(), QStringLiteral("demo.one@example.com")},
        {page()->homepageBox(), QStringLiteral("http://www.example.com/")},
    };
    for (const auto& row : rows) {
        row.box->setText(row.text);
        QStyleOptionFrame option;
        option.initFrom(row.box);
        // initFrom copies the state and rectangle of the widget but not the frame width, which the
        // style needs to work out the contents rectangle. Without it the text area would come out
        // too wide.
        option.lineWidth = row.box->hasFrame() ? row.box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth) : 0;
        const QRect contents = row.box->style()
                                   ->subElementRect(QStyle::SE_LineEditContents, &option, row.box)
                                   .marginsRemoved(row.box->textMargins());
        // The line edit keeps two pixels on each side of its text.
        EXPECT_LE(row.box->fontMetrics().horizontalAdvance(row.text), contents.width() - 4)
            << row.text.toStdString() << " in " << row.box->width();
        // Guards against making a box wide enough by letting it run past the edge of its parent.
        EXPECT_LE(row.box->geometry().right(), row.box->parentWidget()->contentsRect().right());
    }
}

TEST_F(PagePersonalTest, LoadingShowsTheUsersRecord)
{
    window->showPage(0);
    EXPECT_EQ(page()->usernameBox()->text(), kAccount);
    EXPECT_EQ(page()->nicknameBox()->text(), QStringLiteral("Ada"));
    EXPECT_EQ(page()->emailBox()->text(), QStringLiteral("ada@example.com"));
    EXPECT_EQ(page()->phoneText()->text(), QStringLiteral("(0044)2071234567"));
    EXPECT_EQ(page()->cellPhoneText()->text(), QStringLiteral("13912345678"));
    EXPECT_EQ(page()->introductionBox()->toPlainText(), QStringLiteral("Hello"));
    EXPECT_EQ(page()->ageBox()->text(), QStringLiteral("36"));
    EXPECT_EQ(page()->genderBox()->currentIndex(), 1);
    EXPECT_EQ(page()->chosenPicture(), 5);
    // Filling the boxes from the record must not count as an edit.
    EXPECT_FALSE(page()->updateButton()->isEnabled());
    EXPECT_GT(page()->countryBox()->count(), 200);
}

TEST_F(PagePersonalTest, UpdateSendsTheProfileBytesAndTheWholeRecord)
{
    window->showPage(0);
    // The answer reports visibility 0, the value the page then holds, so Update has no privacy
    // change to send and the profile is the only request.
    emit comm.signal_OnGetPrivacy(0, 0, OwnId(), 0, 1);
    Fill();
    ASSERT_TRUE(page()->updateButton()->isEnabled());
    comm.Clear();
    page()->updateButton()->click();
    ASSERT_EQ(comm.order, QStringList{QStringLiteral("profile")});
    const FakeCommMgr::Profile& sent = comm.profiles.first();
    EXPECT_EQ(sent.flag, 0);
    // The exact bytes pin the order and the width of the fields. A change to the packing that
    // still looks right in the record below would fail here.
    EXPECT_EQ(sent.payload.toHex(),
              QByteArray("000000085a6fc3ab20e69d8e00000002554b0000000e47726561746572204c6f6e646f6e000000064c6f6e646f6e"
                         "0000001a7a6f652e6c406d61696c2d626f782e6578616d706c652e636f6d00000010687474703a2f2f7a2e6578"
                         "616d706c6500000010283030343429323037393436303030300000000b313338303030303030303000000009"
                         "486920e4bda0e5a5bd0000001e00000000000000cb"));
    const StructFriendInfo& r = sent.record;
    EXPECT_EQ(platform::FromWide(r.szLoginID), kAccount);
    EXPECT_EQ(platform::FromWide(r.szNickName), QStringLiteral("Zoë 李"));
    EXPECT_EQ(platform::FromWide(r.szProvince), QStringLiteral("Greater London"));
    // The record carries the joined form of the phone, with the country code in brackets.
    EXPECT_EQ(platform::FromWide(r.szPhone), QStringLiteral("(0044)2079460000"));
    EXPECT_EQ(platform::FromWide(r.szIntro), QStringLiteral("Hi 你好"));
    EXPECT_EQ(r.nAge, 30);
    EXPECT_EQ(r.nGender, 0);
    EXPECT_EQ(r.nPictureIndex, 203);
    EXPECT_EQ(r.nGroupIndex, 0);
    EXPECT_EQ(r.globalID, OwnId());
    // Sending uses up the edit: the button stays off until something changes again.
    EXPECT_FALSE(page()->updateButton()->isEnabled());
}

TEST_F(PagePersonalTest, TheLargestProfileFillsExactlyItsBufferAndALongerOneIsRefused)
{
    ProfilePayload p;
    p.nickname = QString(50, QLatin1Char('n'));
    p.country = QString(50, QLatin1Char('c'));
    p.province = QString(50, QLatin1Char('p'));
    p.city = QString(50, QLatin1Char('t'));
    p.email = QString(98, QLatin1Char('e'));
    p.homepage = QString(98, QLatin1Char('h'));
    p.phone = QString(98, QLatin1Char('1'));
    p.cellphone = QString(98, QLatin1Char('2'));
    // Each text one byte below its limit.
    p.introduction = QString(100, QChar(0x4f60)) + QStringLiteral("ab");
    // The texts take 4 * 50 + 4 * 98 + 302 = 894 bytes, the introduction being 100 characters of
    // three bytes plus two. Nine length fields and three numbers of four bytes each add 48, which
    // gives 942. One more byte for each of the nine texts gives the maximum of 951.
    EXPECT_EQ(p.Pack().size(), 942);
    EXPECT_EQ(ProfilePayload::MAX_BYTES, 951);
    for (QString* field : {&p.nickname, &p.phone, &p.introduction}) {
        const QString kept = *field;
        // The letter takes two bytes in UTF-8, so a text that was one byte below its limit is now
        // one byte above it: the nickname goes from 50 to 52 with a limit of 51. Pack reports this
        // with an empty result, not a shortened one.
        field->append(QStringLiteral("é"));
        EXPECT_TRUE(p.Pack().isEmpty());
        *field = kept;
    }

    // A phone text from the record whose UTF-8 form is too long is refused,
    // not cut and not written past the buffer.
    StructFriendInfo me = OwnRecord();
    // Sixty characters of three bytes make 180 bytes, well over the phone limit of 99, although
    // the text has only 60 characters.
    platform::ToWide(QString(60, QChar(0x4e00)), me.szPhone);
    Pentagon::GetCurrentUser()->SetUserInfo(me);
    window->showPage(0);
    emit comm.signal_OnGetPrivacy(0, 0, OwnId(), 0, 0);
    // Any edit will do; it only enables Update, since a click on a disabled button does nothing.
    page()->nicknameBox()->setText(QStringLiteral("Ada L"));
    comm.Clear();
    sounds.clear();
    page()->updateButton()->click();
    // The refusal comes before anything is sent, and the user gets one message and one sound.
    EXPECT_TRUE(comm.order.isEmpty());
    EXPECT_FALSE(ShownMessage().isEmpty());
    EXPECT_EQ(sounds.size(), 1);
}

TEST_F(PagePersonalTest, AChangedVisibilityGoesFirstWithTheKnownCode)
{
    window->showPage(0);
    // Before any privacy answer every choice differs from the unknown one.
    page()->nicknameBox()->setText(QStringLiteral("Ada L"));
    page()->updateButton()->click();
    ASSERT_EQ(comm.privacyChanges.size(), 1);
    EXPECT_EQ(comm.privacyChanges[0].visibility, 0);
    // The code -1 stands for a privacy code that is not known yet; it is sent as it is.
    EXPECT_EQ(comm.privacyChanges[0].code, -1);

    emit comm.signal_OnGetPrivacy(0, 0, OwnId(), 0, 111);
    comm.Clear();
    // Only the visibility belongs to this page. The code 111 from the last answer has to go back
    // unchanged, or the choices made on the privacy page would be lost.
    page()->visibilityBox()->setCurrentIndex(1);
    page()->updateButton()->click();
    EXPECT_EQ(comm.order, (QStringList{QStringLiteral("set"), QStringLiteral("profile")}));
    EXPECT_EQ(comm.privacyChanges[0].visibility, 1);
    EXPECT_EQ(comm.privacyChanges[0].code, 111);

    // The known visibility is now 1, the same as the box, so the next update leaves the privacy
    // request out.
    emit comm.signal_OnGetPrivacy(0, 0, OwnId(), 1, 111);
    comm.Clear();
    page()->nicknameBox()->setText(QStringLiteral("Ada M"));
    page()->updateButton()->click();
    EXPECT_EQ(comm.order, QStringList{QStringLiteral("profile")});
}

TEST_F(PagePersonalTest, ChecksStopTheUpdate)
{
    window->showPage(0);
    struct Case
    {
        QString nickname;
        QString email;
        QString message;
    };
    // Each case changes at least one box compared with the case before it. That is needed because
    // a failed check disables Update, and only a new edit enables it for the next click.
    const Case cases[] = {{QString(), QStringLiteral("ada@example.com"), QStringLiteral("Nickname can not be Empty!")},
                          {QStringLiteral("Ada"), QStringLiteral("Ada@example.com"), QStringLiteral("Invalid E-Mail")},
                          {QStringLiteral("Ada"), QString(), QStringLiteral("Invalid E-Mail")}};
    for (const Case& c : cases) {
        page()->nicknameBox()->setText(c.nickname);
        page()->emailBox()->setText(c.email);
        comm.Clear();
        sounds.clear();
        page()->updateButton()->click();
        EXPECT_TRUE(comm.order.isEmpty());
        EXPECT_EQ(ShownMessage(), c.message);
        EXPECT_EQ(sounds, QStringList{QStringLiteral("sound/error.wav")});
        EXPECT_FALSE(page()->updateButton()->isEnabled());
        // Closes the message so that the next case cannot pass on the text left from this one.
        CloseMessage();
    }
    // Blanks are a nickname.
    page()->nicknameBox()->setText(QStringLiteral("   "));
    page()->emailBox()->setText(QStringLiteral("ada@example.com"));
    comm.Clear();
    page()->updateButton()->click();
    // No privacy answer was given in this test, so a visibility request is sent as well; hence the
    // check for the profile among the requests and not for it alone.
    EXPECT_TRUE(comm.order.contains(QStringLiteral("profile")));
}

TEST_F(PagePersonalTest, ASuccessfulAnswerRewritesTheUsersEntries)
{
    // The account appears twice, with another user between, to show that every matching entry is
    // rewritten and not just the first.
    WriteUsersIni({{kAccount, 2, Encrypt(QStringLiteral("123456")), QStringLiteral("Ada"), 5},
                   {QStringLiteral("100302"), 0, QString(), QStringLiteral("Bob"), 7},
                   {kAccount, 0, QString(), QStringLiteral("Ada"), 5}});
    window->showPage(0);
    emit comm.signal_OnGetPrivacy(0, 0, OwnId(), 0, 0);
    Fill();
    page()->updateButton()->click();
    ASSERT_EQ(comm.profiles.size(), 1);
    // A result other than 0 is a failure: the file must keep the old nickname.
    emit comm.signal_OnModifiedMyInfo(0, 5);
    EXPECT_EQ(ShownMessage(), kFailure);
    EXPECT_EQ(ReadUsersIni()[0].nickname, QStringLiteral("Ada"));
    // The bridge makes the sent record the user's own before it answers.
    Pentagon::GetCurrentUser()->SetUserInfo(comm.profiles.first().record);
    emit comm.signal_OnModifiedMyInfo(0, 0);
    EXPECT_EQ(ShownMessage(), kSuccess);
    const QList<Entry> after = ReadUsersIni();
    ASSERT_EQ(after.size(), 3);
    for (int i : {0, 2}) {
        EXPECT_EQ(after[i].nickname, QStringLiteral("Zoë 李"));
        EXPECT_EQ(after[i].picture, 203);
    }
    // The rewrite replaces nickname and picture only; the saved password has to survive it.
    EXPECT_EQ(Decrypt(after[0].password), QStringLiteral("123456"));
    EXPECT_EQ(after[1].nickname, QStringLiteral("Bob"));
    EXPECT_EQ(after[1].picture, 7);
}

TEST_F(PagePersonalTest, EmailRuleAcceptsWhatThePatternAcceptsInOnePass)
{
    const std::pair<const char*, bool> cases[] = {
        {"ab@cd.ef", true},         {"a.b_c-d@x-y.z.org", true}, {"a@b.cd", false},     {"Ab@cd.ef", false},
        {"ab@cd", false},           {"ab@cd.", false},           {"ab@c..d", false},    {"ab.@cd.ef", false},
        {"ab@cd-ef", false},        {"ab@cd.ef-gh", false},      {"ab@cd-ef.gh", true}, {"ab@@cd.ef", false},
        {"ab@cd.ef\n", false},      {"", false},                 {"a_b@1.2", true},     {"ab@-cd.ef", false},
    };
    for (const auto& [email, valid] : cases)
        EXPECT_EQ(PagePersonal::IsValidEmail(QString::fromLatin1(email)), valid) << email;

    // Every string over a small alphabet up to six characters gets the
    // answer of the address pattern the service side has always used.
    const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral(
        "^[a-z0-9]+[\\._a-z0-9-]*[a-z0-9]+@[a-z0-9]+((-|\\.)?[a-z0-9]+)*[a-z0-9]*\\.[a-z0-9]+$")));
    // One character for each kind the rule tells apart: letter, digit, dot, hyphen, underscore, @
    // and a capital, which is not allowed.
    const QString alphabet = QStringLiteral("a0.-_@A");
    int checked = 0;
    for (int length = 1; length <= 6; ++length) {
        QList<int> digits(length, 0);
        // The digits count like an odometer in base 7, each one an index into the alphabet. The
        // rightmost moves first; when it passes 6 it returns to 0 and the carry goes left, so {0,
        // 6} becomes {1, 0}. When all of them wrap, more stays false and the length is finished.
        for (bool more = true; more;) {
            QString s;
            for (int d : digits)
                s += alphabet.at(d);
            // Stops at the first difference and prints the string, which spares the output
            // thousands of further failures.
            ASSERT_EQ(PagePersonal::IsValidEmail(s), pattern.match(s).hasMatch()) << s.toStdString();
            ++checked;
            more = false;
            for (int i = length - 1; i >= 0; --i) {
                if (++digits[i] < alphabet.size()) {
                    more = true;
                    break;
                }
                digits[i] = 0;
            }
        }
    }
    // Lengths 1 to 6 over seven characters give 7 + 49 + 343 + 2401 + 16807 + 117649 = 137256
    // strings. The bound catches a counting loop that ends too early.
    EXPECT_GT(checked, 100000);

    // Inputs that make the old pattern backtrack without end are refused.
    EXPECT_FALSE(PagePersonal::IsValidEmail(QStringLiteral("aa@") + QString(28, QLatin1Char('a')) + QLatin1Char('!')));
    // The domain has no dot, so the answer is no, and the length shows that the check copes with
    // very long input. The pattern itself is not run on these two strings.
    EXPECT_FALSE(PagePersonal::IsValidEmail(QStringLiteral("aa@") + QString(100000, QLatin1Char('a'))));
}

TEST_F(PagePersonalTest, PhoneTextsSplitAndJoin)
{
    using Pair = std::pair<QString, QString>;
    // Only a leading code in brackets is split off. A text without brackets comes back whole as
    // the number with an empty code, and a text that is only a code gives an empty number.
    EXPECT_EQ(PagePersonal::SplitPhone(QStringLiteral("(0044)2071234567")),
              Pair(QStringLiteral("0044"), QStringLiteral("2071234567")));
    EXPECT_EQ(PagePersonal::SplitPhone(QStringLiteral("13912345678")), Pair(QString(), QStringLiteral("13912345678")));
    EXPECT_EQ(PagePersonal::SplitPhone(QStringLiteral("(0044)")), Pair(QStringLiteral("0044"), QString()));
    // The code 0086 is dropped when joining, so it cannot be recovered by splitting the result;
    // other codes are kept in brackets.
    EXPECT_EQ(PagePersonal::JoinPhone(QStringLiteral("0086"), QStringLiteral("139")), QStringLiteral("139"));
    EXPECT_EQ(PagePersonal::JoinPhone(QStringLiteral("001"), QStringLiteral("555")), QStringLiteral("(001)555"));
}

TEST_F(PagePersonalTest, TheIntroductionNeverExceedsAHundredCharacters)
{
    window->showPage(0);
    QTextEdit* intro = page()->introductionBox();
    intro->clear();
    intro->insertPlainText(QString(200, QLatin1Char('x')));
    EXPECT_EQ(intro->toPlainText().size(), 100);

    intro->setPlainText(QString(100, QLatin1Char('y')));
    intro->moveCursor(QTextCursor::End);
    // The text is already full and the cursor is at its end, so the added character is the one
    // that goes.
    intro->insertPlainText(QStringLiteral("z"));
    EXPECT_EQ(intro->toPlainText(), QString(100, QLatin1Char('y')));

    // A short paste in front of existing text loses its own end; a long one
    // keeps itself and pushes the old end out.
    intro->setPlainText(QString(80, QLatin1Char('b')));
    intro->moveCursor(QTextCursor::Start);
    intro->insertPlainText(QString(60, QLatin1Char('a')));
    // 60 + 80 is 40 over the limit. The paste loses those 40 from its end and keeps 20, and the
    // old text stays whole.
    EXPECT_EQ(intro->toPlainText(), QString(20, QLatin1Char('a')) + QString(80, QLatin1Char('b')));
    intro->setPlainText(QString(80, QLatin1Char('b')));
    intro->moveCursor(QTextCursor::Start);
    intro->insertPlainText(QString(70, QLatin1Char('a')));
    // 70 + 80 is 50 over the limit. This time the old text loses the 50 and keeps 30.
    EXPECT_EQ(intro->toPlainText(), QString(70, QLatin1Char('a')) + QString(30, QLatin1Char('b')));
}

TEST_F(PagePersonalTest, ALanguageChangeKeepsGenderVisibilityAndTheUpdateButton)
{
    window->showPage(0);
    emit comm.signal_OnGetPrivacy(0, 0, OwnId(), 2, 0);
    ASSERT_EQ(page()->genderBox()->currentIndex(), 1);
    ASSERT_FALSE(page()->updateButton()->isEnabled());
    // The event is sent straight to the page, so its texts have been renewed by the time sendEvent
    // returns.
    QEvent change(QEvent::LanguageChange);
    QCoreApplication::sendEvent(page(), &change);
    EXPECT_EQ(page()->genderBox()->currentIndex(), 1);
    EXPECT_EQ(page()->visibilityBox()->currentIndex(), 2);
    // The counts show that the entries were replaced and not added a second time.
    EXPECT_EQ(page()->genderBox()->count(), 2);
    EXPECT_EQ(page()->visibilityBox()->count(), 3);
    // Refilling the boxes moves their current index for a moment; that must not be taken for an
    // edit by the user.
    EXPECT_FALSE(page()->updateButton()->isEnabled());
}

TEST_F(PagePersonalTest, ThePictureChosenInTheDialogIsSent)
{
    window->showPage(0);
    emit comm.signal_OnGetPrivacy(0, 0, OwnId(), 0, 0);
    page()->pictureButton()->click();
    HeadPortrait* dialog = page()->headPortrait();
    ASSERT_TRUE(dialog->isVisible());
    EXPECT_EQ(dialog->chosenIndex(), 5);
    // Picture 101 is on row 30, so 104 is on row 33; asking RowOfPicture keeps the test free of
    // that number.
    dialog->avatarList()->setCurrentRow(HeadPortrait::RowOfPicture(104));
    dialog->saveButton()->click();
    EXPECT_EQ(page()->chosenPicture(), 104);
    comm.Clear();
    page()->updateButton()->click();
    ASSERT_EQ(comm.profiles.size(), 1);
    EXPECT_EQ(comm.profiles[0].record.nPictureIndex, 104);
    // The picture is the last field of the payload, a four-byte number with the high byte first:
    // 104 is 0x68.
    EXPECT_EQ(comm.profiles[0].payload.right(4).toHex(), QByteArray("00000068"));
}
