// The privacy page: the controls an answer sets, when Update may be pressed,
// what it sends and what the answers to a change do.
#include "profiletestsupport.h"

#include "client/settings/pageprivacy.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/commonbutton.h"

#include <QCheckBox>
#include <QRadioButton>

namespace {
const QString kSuccess = QStringLiteral("Privacy has been modified successfully.");
const QString kFailure
    = QStringLiteral("Sorry, privacy has been modified failed. Please check your network state and try again.");
}

// The page works on one privacy code made of decimal digits: the units hold the mode from 0 to 2,
// the tens are 1 when chats are rejected and the hundreds are 1 when calls are. Answer plays the
// reply that makes a code known, and the clicks then build a new one, which Update compares with
// it.
class PagePrivacyTest : public ProfileTest
{
protected:
    PagePrivacy* page() const { return window->privacyPage(); }
    void Answer(int visibility, int code) { emit comm.signal_OnGetPrivacy(0, 0, OwnId(), visibility, code); }
    // A click as the user makes it: press, release, click (the page follows
    // released buttons).
    static void Click(QAbstractButton* button) { button->click(); }
    // Returns -1 when no mode is checked, which is how the page shows a code it cannot interpret.
    int CheckedMode() const
    {
        for (int id = 0; id < 3; ++id)
            if (page()->modeButton(id)->isChecked())
                return id;
        return -1;
    }
};

TEST_F(PagePrivacyTest, AnswerCodeSetsTheThreeChoices)
{
    struct Case
    {
        int code;
        int mode; // -1: none shown
        bool chat;
        bool call;
    };
    // For example 112 is mode 2 with chats and calls rejected, and 102 is the same mode with only
    // calls rejected. The codes 5 and -3 fit no mode: all three choices are cleared, yet the code
    // is still kept as the known one.
    const Case cases[] = {{0, 0, false, false},  {1, 1, false, false}, {10, 0, true, false}, {12, 2, true, false},
                          {102, 2, false, true}, {111, 1, true, true}, {112, 2, true, true}, {5, -1, false, false},
                          {-3, -1, false, false}};
    window->showPage(2);
    // The page is not reset between cases, so each answer also has to clear what the one before it
    // had set.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        Answer(1, c.code);
        EXPECT_EQ(CheckedMode(), c.mode);
        EXPECT_EQ(page()->rejectChatBox()->isChecked(), c.chat);
        EXPECT_EQ(page()->rejectCallBox()->isChecked(), c.call);
        EXPECT_EQ(page()->knownCode(), c.code);
        EXPECT_FALSE(page()->updateButton()->isEnabled());
    }
}

TEST_F(PagePrivacyTest, UpdateIsEnabledOnlyForACodeThatDiffersFromTheKnownOne)
{
    window->showPage(2);
    // No answer yet: nothing to compare with.
    Click(page()->modeButton(2));
    EXPECT_FALSE(page()->updateButton()->isEnabled());

    Answer(1, 1);
    Click(page()->modeButton(0));
    EXPECT_TRUE(page()->updateButton()->isEnabled());
    // Back at the known code 1 there is nothing left to send, so Update goes off again.
    Click(page()->modeButton(1));
    EXPECT_FALSE(page()->updateButton()->isEnabled());
    Click(page()->modeButton(2));
    Click(page()->rejectCallBox());
    comm.Clear();
    Click(page()->updateButton());
    ASSERT_EQ(comm.privacyChanges.size(), 1);
    EXPECT_EQ(comm.privacyChanges[0].flag, 0);
    // The visibility is not shown on this page; the value from the last answer is handed back
    // unchanged.
    EXPECT_EQ(comm.privacyChanges[0].visibility, 1);
    // Mode 2 plus 100 for rejected calls.
    EXPECT_EQ(comm.privacyChanges[0].code, 102);
}

TEST_F(PagePrivacyTest, AFailedChangeKeepsTheChoiceAndASuccessAsksAgain)
{
    window->showPage(2);
    Answer(0, 0);
    Click(page()->modeButton(1));
    Click(page()->rejectChatBox());
    Click(page()->updateButton());

    comm.Clear();
    emit comm.signal_OnSetPrivacy(0, 3);
    EXPECT_EQ(ShownMessage(), kFailure);
    EXPECT_TRUE(page()->updateButton()->isEnabled());
    // Mode 1 plus 10 for rejected chats. After a failure the choice and the button stay as they
    // were, so the user can press Update again without new clicks.
    EXPECT_EQ(page()->currentCode(), 11);
    EXPECT_TRUE(comm.order.isEmpty());
    CloseMessage();

    Click(page()->updateButton());
    ASSERT_EQ(comm.privacyChanges.size(), 1);
    EXPECT_EQ(comm.privacyChanges[0].code, 11);
    comm.Clear();
    emit comm.signal_OnSetPrivacy(0, 0);
    EXPECT_EQ(ShownMessage(), kSuccess);
    // The code that was sent becomes the user's own only on success, and the page then asks for
    // the privacy of its own id to confirm it.
    EXPECT_EQ(Pentagon::GetCurrentUser()->GetPrivacy(), 11);
    EXPECT_FALSE(page()->updateButton()->isEnabled());
    ASSERT_EQ(comm.privacyQuestions.size(), 1);
    EXPECT_EQ(comm.privacyQuestions[0], OwnId());
}

TEST_F(PagePrivacyTest, AnAnswerToTheOtherPagesChangeShowsNoMessage)
{
    window->showPage(2);
    Answer(0, 1);
    comm.Clear();
    // This page has sent no change, so the answer must belong to the personal page, which uses the
    // same signal. It asks for the new state but shows no message and leaves the user's stored
    // code alone.
    emit comm.signal_OnSetPrivacy(0, 0);
    EXPECT_TRUE(ShownMessage().isEmpty());
    EXPECT_EQ(comm.order, QStringList{QStringLiteral("get")});
    EXPECT_EQ(Pentagon::GetCurrentUser()->GetPrivacy(), 0);
    // A failure of the other page's change stays silent here as well.
    emit comm.signal_OnSetPrivacy(0, 4);
    EXPECT_TRUE(ShownMessage().isEmpty());
}
