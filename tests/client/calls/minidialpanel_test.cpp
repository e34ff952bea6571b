// The in-call keypad: its forwarding dialogue as a table of ask operations
// and key presses, the masked password entry, the key tones and the mouse.
#include "client/calls/minidialpanel.h"
#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/clearlineedit.h"
#include "tests/client/calls/callstestsupport.h"

#include <QLabel>
#include <QSignalSpy>

#include <tuple>
#include <vector>

namespace {

using Step = std::pair<int, QString>;

// One table row: the actions played on a new panel and what must be true afterwards, namely the
// signals sent, the final state and the text left in the entry.
struct KeypadCase
{
    const char* name;
    const char* actions;  // blank-separated: T, P0, P1, N, a key 0-9 * #, or K<code>
    // Operation number and text of each signal_StepOperation, in the order sent. An empty list
    // demands that no signal came at all.
    std::vector<Step> sent;
    int state;
    const char* entry;
};

// Turns each word of a row into one call on the panel. The letter words are compared first, and
// what is left is read as a number. K with a number reaches codes that no written key has, such as
// 12. A misspelt word is not reported: toInt gives 0, so it presses the key 0.
void Play(MiniDialPanel& panel, const QString& actions)
{
    for (const QString& a : actions.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (a == QLatin1String("T"))
            panel.AskForwardType();
        else if (a == QLatin1String("P0"))
            panel.AskForwardPassword(false);
        else if (a == QLatin1String("P1"))
            panel.AskForwardPassword(true);
        else if (a == QLatin1String("N"))
            panel.AskPhoneNumber();
        else if (a == QLatin1String("*"))
            panel.PressKey(10);
        else if (a == QLatin1String("#"))
            panel.PressKey(11);
        else if (a.startsWith(QLatin1Char('K')))
            panel.PressKey(a.mid(1).toInt());
        else
            panel.PressKey(a.toInt());
    }
}

// In "P1 4 5 * 6 7 #" the star empties the typed 45, so pound sends 67 with operation 18 and the
// state ends at 6. In "T 1 1" the first 1 is the answer and moves the state to 2; the second finds
// no question open and stays in the entry.
const KeypadCase kCases[] = {
    {"automatic forwarding chosen", "T 1", {{16, "1"}}, 2, ""},
    {"manual forwarding chosen", "T 2", {{16, "2"}}, 2, ""},
    {"another digit is only typed", "T 3", {}, 1, "3"},
    {"the type is sent once", "T 1 1", {{16, "1"}}, 2, "1"},
    {"an empty password is sent empty", "P0 #", {{17, ""}}, 5, ""},
    {"star clears a password being typed", "P1 4 5 * 6 7 #", {{18, "67"}}, 6, ""},
    {"a manual request replaces an automatic one", "P0 1 2 P1 3 4 #", {{18, "34"}}, 6, ""},
    {"an automatic request replaces a manual one", "P1 P0 9 #", {{17, "9"}}, 5, ""},
    {"the number to call", "N 0 0 8 6 1 3 #", {{19, "008613"}}, 8, ""},
    {"nothing asked: pound sends nothing", "5 #", {}, 0, ""},
    {"codes 10 and 11 are star and pound", "N 1 K10 2 K11", {{19, "2"}}, 8, ""},
    {"code 12 does nothing", "N 1 K12", {}, 7, "1"},
    {"after the number is sent pound sends nothing", "N 1 # 2 #", {{19, "1"}}, 8, ""},
};

class MiniDialPanelTest : public CallsTest
{
};

TEST_F(MiniDialPanelTest, ForwardingDialogueFollowsTheTable)
{
    // Each row gets its own panel, so no state or typed text carries over from the row before.
    for (const KeypadCase& c : kCases) {
        SCOPED_TRACE(c.name);
        const LOGICGLOBALID peer{1, 2, 42};
        MiniDialPanel panel(peer, u"Peer");
        QSignalSpy spy(&panel, &MiniDialPanel::signal_StepOperation);
        Play(panel, QString::fromLatin1(c.actions));
        std::vector<Step> sent;
        for (const QList<QVariant>& args : spy) {
            // The signal carries its panel and the peer before the operation and its text, so a
            // receiver serving several panels can tell them apart.
            EXPECT_EQ(args.at(0).value<MiniDialPanel*>(), &panel);
            EXPECT_EQ(args.at(1).value<LOGICGLOBALID>(), peer);
            sent.emplace_back(args.at(2).toInt(), args.at(3).toString());
        }
        EXPECT_EQ(sent, c.sent);
        EXPECT_EQ(panel.StepStateValue(), c.state);
        EXPECT_EQ(panel.entry()->text(), QString::fromLatin1(c.entry));
    }
}

TEST_F(MiniDialPanelTest, PasswordIsMaskedOnlyWhileAsked)
{
    MiniDialPanel panel(LOGICGLOBALID{1, 2, 42}, u"Peer");
    panel.AskForwardPassword(false);
    EXPECT_EQ(panel.entry()->echoMode(), QLineEdit::Password);
    EXPECT_EQ(panel.promptLabel()->text(), QStringLiteral("Please input forward password."));
    panel.PressKey(7);
    // Code 11 is pound: it sends the password and thereby ends the masking, before another
    // question is asked.
    panel.PressKey(11);
    EXPECT_EQ(panel.entry()->echoMode(), QLineEdit::Normal);
    panel.AskPhoneNumber();
    EXPECT_EQ(panel.entry()->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(panel.promptLabel()->text(), QStringLiteral("Please input phone number you want to call."));
}

TEST_F(MiniDialPanelTest, KeysPlayTheirTonesAndOnlyTheLeftButtonPresses)
{
    MiniDialPanel panel(LOGICGLOBALID{1, 2, 42}, u"Peer");
    QStringList played;
    // Collects the file names in place of playing them, so the order of the tones can be compared.
    panel.setSoundPlayer([&](const QString& file) { played << file; });
    panel.AskForwardType();
    // Key 1 would answer the open type question, so an unchanged state proves that the right
    // button pressed nothing.
    QMouseEvent right = Release(Qt::RightButton);
    emit panel.keyButton(1)->MouseReleased(&right);
    EXPECT_TRUE(played.isEmpty());
    EXPECT_EQ(panel.StepStateValue(), MiniDialPanel::StepAskType);
    QSignalSpy spy(&panel, &MiniDialPanel::signal_StepOperation);
    QMouseEvent left = Release(Qt::LeftButton);
    // Key 2 answers the type question. Star and pound then still play their tones but send
    // nothing, which leaves one signal for three presses.
    emit panel.keyButton(2)->MouseReleased(&left);
    emit panel.keyButton(10)->MouseReleased(&left);
    emit panel.keyButton(11)->MouseReleased(&left);
    EXPECT_EQ(played, (QStringList{QStringLiteral("sound/sound_2.wav"), QStringLiteral("sound/sound_star.wav"),
                                   QStringLiteral("sound/sound_pound.wav")}));
    ASSERT_EQ(spy.count(), 1);
    EXPECT_EQ(spy.at(0).at(3).toString(), QStringLiteral("2"));
}

} // namespace
