// The contact card: fields, title, keyboard selection, the cascade, reuse
// and the details kept back until the contact check allows them.
#include "tests/client/contacts/cards/cardstestutil.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/contacts/contactinfo.h"

#include <QButtonGroup>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>
#include <QTest>
#include <QTextEdit>

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A card filled the way the contact page fills it.
std::unique_ptr<ContactInfo> Card(const StructFriendInfo& info, bool addable)
{
    // The add state goes in before the record, the same order the reuse test below follows when it
    // feeds a second answer to a card.
    auto card = std::make_unique<ContactInfo>();
    card->SetAddable(addable);
    card->SetFriendInfo(info);
    return card;
}

// keyClick() sends the press and the release straight to the card, so the tests can drive it
// before it is shown and without giving it the focus.
void Key(ContactInfo& card, Qt::Key key)
{
    QTest::keyClick(&card, key);
}

// The four details come in a fixed order: cell phone, phone, email, homepage. The expected vectors
// below must list them in the same order, since whole vectors are compared.
std::vector<QString> DetailTexts(const ContactInfo& card)
{
    return {card.CellPhoneField()->text(), card.PhoneField()->text(), card.EmailField()->text(),
            card.HomepageField()->text()};
}

} // namespace

TEST(ContactInfo, ShowsTheRecordReadOnly)
{
    SignInAlice();
    auto card = Card(MakeCarol(), true);
    EXPECT_EQ(card->UsernameField()->text(), QStringLiteral("carol"));
    EXPECT_EQ(card->NicknameField()->text(), QStringLiteral("Carol"));
    EXPECT_EQ(card->AgeField()->text(), QStringLiteral("31"));
    EXPECT_EQ(card->GenderField()->text(), QStringLiteral("Female"));
    EXPECT_EQ(card->CountryField()->text(), QStringLiteral("China"));
    EXPECT_EQ(card->ProvinceField()->text(), QStringLiteral("Beijing"));
    EXPECT_EQ(card->CityField()->text(), QStringLiteral("Haidian"));
    EXPECT_TRUE(card->UsernameField()->isReadOnly());
    EXPECT_TRUE(card->IntroField()->isReadOnly());
    // The peer's introduction is text, never markup.
    EXPECT_EQ(card->IntroField()->toPlainText(), QStringLiteral("<b>not bold</b> & more"));
    // Plain text comes out of toHtml() with its angle brackets escaped, so no raw tag may appear.
    // Had the tag been taken as markup, the plain text checked above would have lost it.
    EXPECT_FALSE(card->IntroField()->toHtml().contains(QStringLiteral("<b>not")));
    EXPECT_FALSE(card->PictureLabel()->pixmap().isNull());
    EXPECT_EQ(card->windowTitle(), QStringLiteral("Carol's Profile"));
    EXPECT_EQ(card->GetGlobalId(), MakeCarol().globalID);

    // The same card takes a second record, which must replace the first one's values. Gender 0
    // reads as Male, and the unknown picture index must clear the label instead of leaving Carol's
    // picture there.
    StructFriendInfo male = MakeCarol();
    male.nGender = 0;
    male.nPictureIndex = 28; // no such picture
    card->SetFriendInfo(male);
    EXPECT_EQ(card->GenderField()->text(), QStringLiteral("Male"));
    EXPECT_TRUE(card->PictureLabel()->pixmap().isNull());
}

TEST(ContactInfo, OwnCardIsMyProfileWithUpdateSelected)
{
    SignInAlice();
    auto card = Card(MakeUser(1, QStringLiteral("alice"), QStringLiteral("Alice")), false);
    EXPECT_EQ(card->windowTitle(), QStringLiteral("My Profile"));
    EXPECT_TRUE(card->AddButton()->isHidden());
    EXPECT_EQ(card->Buttons()->checkedId(), int(ContactInfo::UpdateId));
}

// One row of the table: keys are pressed in turn, and selections[i] is the checked button id after
// keys[i], so both lists need the same length.
struct KeyRow
{
    const char* name;
    bool addable;
    std::vector<Qt::Key> keys;
    std::vector<int> selections; // after each key
};

class CardKeyTable : public ::testing::TestWithParam<KeyRow>
{
};

TEST_P(CardKeyTable, MovesTheSelection)
{
    const KeyRow& row = GetParam();
    SignInAlice();
    auto card = Card(MakeCarol(), row.addable);
    // Stops the test before the loop could read past the end of a shorter selections list.
    ASSERT_EQ(row.keys.size(), row.selections.size());
    for (size_t i = 0; i < row.keys.size(); ++i) {
        Key(*card, row.keys[i]);
        EXPECT_EQ(card->Buttons()->checkedId(), row.selections[i]) << "after key " << i;
    }
}

// An addable card starts on button 0 and walks a ring of three: Right gives 1, 2 and back to 0,
// Left gives 2, 1, 0. Without Add the start is 1 and button 0 is skipped, so Right gives 2, 1, 2.
// The lambda turns the row's name into the test's name, so names must be unique and made of
// letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Keys, CardKeyTable,
    ::testing::Values(
        KeyRow{"addRight", true, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, {1, 2, 0}},
        KeyRow{"addLeft", true, {Qt::Key_Left, Qt::Key_Left, Qt::Key_Left}, {2, 1, 0}},
        KeyRow{"contactRight", false, {Qt::Key_Right, Qt::Key_Right, Qt::Key_Right}, {2, 1, 2}},
        KeyRow{"contactLeft", false, {Qt::Key_Left, Qt::Key_Left}, {2, 1}}),
    [](const ::testing::TestParamInfo<KeyRow>& info) { return std::string(info.param.name); });

TEST(ContactInfo, ReturnRunsTheSelectedButton)
{
    SignInAlice();
    auto card = Card(MakeCarol(), true);
    QSignalSpy add(card.get(), &ContactInfo::signal_AddContact);
    QSignalSpy update(card.get(), &ContactInfo::signal_UpdateContactInfo);
    QSignalSpy closed(card.get(), &ContactInfo::signal_CloseContactInfo);

    // An addable card opens with Add selected, so Return emits the add signal without any arrow
    // key first.
    Key(*card, Qt::Key_Return);
    ASSERT_EQ(add.count(), 1);
    EXPECT_EQ(add.at(0).at(0).value<StructFriendInfo>().globalID.nUnitID, 77);

    // One step right selects Update. Enter on the keypad must work like Return, and the signal
    // carries flag 0 followed by the card's id.
    Key(*card, Qt::Key_Right);
    Key(*card, Qt::Key_Enter);
    ASSERT_EQ(update.count(), 1);
    EXPECT_EQ(update.at(0).at(0).toInt(), 0);
    EXPECT_EQ(update.at(0).at(1).value<LOGICGLOBALID>(), MakeCarol().globalID);

    // The card is shown first because the check after closing is that it is still visible, which
    // would mean nothing for a card that never appeared.
    card->show();
    Key(*card, Qt::Key_Right);
    Key(*card, Qt::Key_Return);
    ASSERT_EQ(closed.count(), 1);
    EXPECT_EQ(closed.at(0).at(0).value<LOGICGLOBALID>(), MakeCarol().globalID);
    // Closing only reports; the owner deletes the card.
    EXPECT_TRUE(card->isVisible());
    // The earlier counts have not moved, so each confirming key ran the selected button and no
    // other.
    EXPECT_EQ(add.count(), 1);
    EXPECT_EQ(update.count(), 1);
}

TEST(ContactInfo, CardsCascadeAndACardClosedFreesItsStep)
{
    SignInAlice();
    // The count of placed cards is shared by the whole process. The test can start from 0 only if
    // the cards of earlier tests have been destroyed.
    ASSERT_EQ(ContactInfo::PlacedCards(), 0);
    auto a = Card(MakeUser(11, "a", "A"), true);
    auto b = Card(MakeUser(12, "b", "B"), true);
    auto c = Card(MakeUser(13, "c", "C"), true);
    // ShowCard() sets the position at once, so pos() can be read without running the event loop,
    // although the card becomes visible later.
    a->ShowCard();
    b->ShowCard();
    c->ShowCard();
    EXPECT_EQ(ContactInfo::PlacedCards(), 3);
    const QPoint origin = a->pos();
    EXPECT_EQ(b->pos() - origin, QPoint(20, 20));
    EXPECT_EQ(c->pos() - origin, QPoint(40, 40));

    // With A and B open, A closes: the next card lands at offset 20, over B.
    c.reset();
    a.reset();
    EXPECT_EQ(ContactInfo::PlacedCards(), 1);
    // Only B is still placed, so the new offset is 1 x 20 = 20. It follows the number of placed
    // cards and does not look for the gap A left at 0.
    auto d = Card(MakeUser(14, "d", "D"), true);
    d->ShowCard();
    EXPECT_EQ(d->pos() - origin, QPoint(20, 20));
    b.reset();
    d.reset();
    EXPECT_EQ(ContactInfo::PlacedCards(), 0);

    // A card that was never placed holds no step.
    auto unplaced = Card(MakeUser(15, "e", "E"), true);
    auto placed = Card(MakeUser(16, "f", "F"), true);
    placed->ShowCard();
    // Only one of the two cards went through ShowCard(). Destroying the other must leave the count
    // at 1; a destructor that always counted down would make it 0.
    unplaced.reset();
    EXPECT_EQ(ContactInfo::PlacedCards(), 1);
}

TEST(ContactInfo, ShowCardRaisesTheCardShortlyAfter)
{
    SignInAlice();
    auto card = Card(MakeCarol(), true);
    card->ShowCard();
    // The card is not visible on return from ShowCard(). It appears from the event loop, which
    // qWaitFor() keeps running for up to two seconds.
    EXPECT_FALSE(card->isVisible());
    EXPECT_TRUE(QTest::qWaitFor([&] { return card->isVisible(); }, 2000));
}

TEST(ContactInfo, DetailsWaitForTheCheckAndAReusedCardKeepsItsState)
{
    SignInAlice();
    auto card = Card(MakeCarol(), true);
    card->ShowCard();
    const QPoint placed = card->pos();
    // Four null strings, which compare equal to the empty texts of the fields.
    const std::vector<QString> empty(4);
    EXPECT_EQ(DetailTexts(*card), empty);
    card->ShowContactDetails(true);
    const std::vector<QString> shown{"139-0000", "010-1234", "carol@example.org", "http://carol.example.org"};
    EXPECT_EQ(DetailTexts(*card), shown);

    // A second answer about the same user: reused, Add state and place kept,
    // details kept until the next check answer.
    StructFriendInfo fresh = MakeCarol();
    platform::ToWide(QStringLiteral("020-9999"), fresh.szPhone, LONG_FIELD_LEN);
    platform::ToWide(QStringLiteral("Caz"), fresh.szNickName, NICKNAME_LEN);
    // The card is marked as reused before the new values arrive. That is what makes the following
    // SetAddable(false) leave the Add button shown and selected.
    card->SetReused();
    card->SetAddable(false);
    card->SetFriendInfo(fresh);
    // Moves the card as a user might. Showing it again must neither put it back on the cascade nor
    // count it a second time.
    card->move(card->pos() + QPoint(3, 3));
    card->ShowCard();
    EXPECT_EQ(card->pos(), placed + QPoint(3, 3));
    EXPECT_EQ(ContactInfo::PlacedCards(), 1);
    EXPECT_FALSE(card->AddButton()->isHidden());
    EXPECT_EQ(card->Buttons()->checkedId(), int(ContactInfo::AddId));
    // The nickname changes with the record at once, while the four details still show the first
    // answer.
    EXPECT_EQ(card->NicknameField()->text(), QStringLiteral("Caz"));
    EXPECT_EQ(DetailTexts(*card), shown);
    // The new phone number appears only with the next positive check, and a negative one empties
    // all four details again.
    card->ShowContactDetails(true);
    EXPECT_EQ(card->PhoneField()->text(), QStringLiteral("020-9999"));
    card->ShowContactDetails(false);
    EXPECT_EQ(DetailTexts(*card), empty);
}
