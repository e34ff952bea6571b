// The session window's smaller parts: the duration clock and the
// participant row (state table, names, hover buttons, language change).
#include "client/calls/minidialpanel.h"
#include "client/calls/sessionparticipant.h"
#include "client/calls/sessiontimer.h"
#include "client/shell/widgets/abstractbtn.h"
#include "tests/client/calls/callstestsupport.h"
#include "tests/client/calls/fakesessionmgr.h"

#include <QEnterEvent>
#include <QLabel>
#include <QSignalSpy>
#include <QVBoxLayout>
#include <QTranslator>

namespace {

// Calls the clock's timeout slot by name, directly, so a count of seconds passes without waiting;
// 360000 ticks stand for 100 hours.
void Tick(SessionTimer& timer, int count)
{
    for (int i = 0; i < count; ++i)
        QMetaObject::invokeMethod(&timer, "slot_TimeOutOperation", Qt::DirectConnection);
}

class SessionPartsTest : public CallsTest
{
};

TEST_F(SessionPartsTest, ClockCountsWholeSecondsWithUnboundedHours)
{
    const struct
    {
        int ticks;
        // The values sit on both sides of each carry: 3599 is 59 * 60 + 59 and shows 00:59:59, one
        // more shows 01:00:00. At 100 * 3600 the hours take a third digit and do not wrap.
        const char* shown;
    } cases[] = {{0, "00:00:00"}, {59, "00:00:59"}, {60, "00:01:00"}, {3599, "00:59:59"},
                 {3600, "01:00:00"}, {100 * 3600, "100:00:00"}};
    for (const auto& c : cases) {
        SessionTimer timer;
        Tick(timer, c.ticks);
        EXPECT_EQ(timer.Text(), QString::fromLatin1(c.shown)) << c.ticks;
    }
    SessionTimer timer;
    timer.StartTimer();
    // 75 ticks are one minute and 15 seconds, so the minutes field must read 1 and not 75 / 60
    // rounded up.
    Tick(timer, 75);
    EXPECT_TRUE(timer.IsRunning());
    EXPECT_EQ(timer.GetElapsed()->minutes, 1);
    timer.ResetTimer();
    EXPECT_FALSE(timer.IsRunning());
    EXPECT_EQ(timer.Text(), QStringLiteral("00:00:00"));
    EXPECT_EQ(timer.GetElapsed()->hours + timer.GetElapsed()->minutes + timer.GetElapsed()->seconds, 0);
}

TEST_F(SessionPartsTest, RowStatesFollowTheTable)
{
    // Steps from a new row; -1 is a refused step that leaves the text.
    const struct
    {
        // Each step has its result at the same index. For {1, 5} the results are {0, -1}: 1 is
        // accepted, 5 is refused, and the row goes on showing "Ringing. . .", the text of 1.
        std::vector<int> steps;
        std::vector<int> results;
        const char* shown;
    } cases[] = {
        {{2}, {-1}, "Connecting. . ."},
        {{1, 2}, {0, 0}, "Accept invitation"},
        {{6, 3, 4, 5}, {0, 0, 0, 0}, "Call Ended"},
        {{1, 5}, {0, -1}, "Ringing. . ."},
        {{1, 3, 0}, {0, 0, -1}, "Join Session Successfully"},
        {{6, 1, 3}, {0, 0, 0}, "Join Session Successfully"},
        {{1, 3, 7}, {0, 0, 0}, "Start forwarding..."},
        {{9, 1, 7}, {0, -1, 0}, "Start forwarding..."},
    };
    for (const auto& c : cases) {
        SessionParticipant row(nullptr, Member(QStringLiteral("bob"), QStringLiteral("Bob"), 5));
        std::vector<int> results;
        // All results are gathered before the comparison, so a failure prints the whole path and
        // not just the first wrong step.
        for (int s : c.steps)
            results.push_back(row.SetState(s));
        EXPECT_EQ(results, c.results);
        EXPECT_EQ(row.stateLabel()->text(), QString::fromLatin1(c.shown));
    }
}

TEST_F(SessionPartsTest, NamesAreCutOnlyWhereTheRowHasNoRoom)
{
    // As wide as the session window's rows: a name of 11 characters and
    // more shows whole when it fits.
    for (const char* nick : {"Prompt Line", "Carol Lindqvist"}) {
        QWidget holder;
        auto* layout = new QVBoxLayout(&holder);
        // The layout hands the row to the holder as its parent, and the holder deletes it at the
        // end of each round.
        auto* row = new SessionParticipant(nullptr, Member(QStringLiteral("1010"), QString::fromUtf8(nick), 5));
        layout->addWidget(row);
        holder.resize(250, 60);
        holder.show();
        // The new size reaches the row through posted layout events; without delivering them the
        // label would still have its old width.
        QCoreApplication::sendPostedEvents();
        EXPECT_EQ(row->nameLabel()->text(), QStringLiteral("%1 (1010)").arg(QString::fromUtf8(nick)));
        EXPECT_TRUE(row->nameLabel()->toolTip().isEmpty());
        // Narrower than the name: an ellipsis, and the whole in the tip.
        holder.resize(110, 60);
        QCoreApplication::sendPostedEvents();
        EXPECT_TRUE(row->nameLabel()->text().endsWith(QChar(0x2026))) << row->nameLabel()->text().toStdString();
        // Measured in the label's own font: the shortened text, ellipsis included, must really
        // fit, not just end in an ellipsis.
        EXPECT_LE(row->nameLabel()->fontMetrics().horizontalAdvance(row->nameLabel()->text()),
                  row->nameLabel()->width());
        EXPECT_EQ(row->nameLabel()->toolTip(), QStringLiteral("%1 (1010)").arg(QString::fromUtf8(nick)));
    }
    SessionParticipant friendRow(nullptr, Member(QStringLiteral("bob"), QStringLiteral("Bob"), 5, 1));
    EXPECT_EQ(friendRow.nameLabel()->text(), QStringLiteral("Bob (bob)"));
    EXPECT_EQ(friendRow.hostLabel()->text(), QStringLiteral("Host"));
    // The number has 25 characters and is cut to its first 20 plus three dots, whatever the width,
    // while the nickname in front stays whole.
    SessionParticipant phone(nullptr, Member(QStringLiteral("0086123456789012345678901"), QStringLiteral("Office in town"),
                                             -911, 0, -911));
    EXPECT_EQ(phone.nameLabel()->text(), QStringLiteral("Office in town (00861234567890123456...)"));
    QSignalSpy profile(&phone, &SessionParticipant::signal_viewProfile);
    // The slot is called directly, as a click would do, and for an external phone it must not send
    // the signal.
    phone.slot_viewProfile();
    EXPECT_EQ(profile.count(), 0);
}

TEST_F(SessionPartsTest, HoverShowsOnlyTheButtonsTheRowAllows)
{
    const struct
    {
        int unit;
        int picture;
        bool hangupDisabled;
        // Expected buttons on hover. An ordinary user gets both, or chat alone when hanging up is
        // disabled; the service centre (-100) and an external phone (-911) get no chat button.
        bool chat;
        bool hangup;
    } cases[] = {{5, 1, false, true, true}, {5, 1, true, true, false}, {-100, -100, false, false, true},
                 {-911, -911, false, false, true}};
    for (const auto& c : cases) {
        SessionParticipant row(nullptr, Member(QStringLiteral("x"), QStringLiteral("X"), c.unit, 0, c.picture));
        row.SetHangupDisabled(c.hangupDisabled);
        // A child of a hidden widget never counts as visible, so the row must be shown before
        // isVisible says anything about the buttons.
        row.show();
        QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
        QCoreApplication::sendEvent(&row, &enter);
        EXPECT_EQ(row.chatButton()->isVisible(), c.chat) << c.unit;
        EXPECT_EQ(row.hangupButton()->isVisible(), c.hangup) << c.unit;
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(&row, &leave);
        EXPECT_FALSE(row.chatButton()->isVisible());
        EXPECT_FALSE(row.hangupButton()->isVisible());
    }
}

TEST_F(SessionPartsTest, LanguageChangeInForwardingShowsTheNewText)
{
    SessionParticipant row(nullptr, Member(QStringLiteral("bob"), QStringLiteral("Bob"), 5));
    // The state is set before the translator is installed, so the row already holds the English
    // text and has to replace it when the language event comes.
    row.SetState(SessionParticipant::StateForwarding);
    QTranslator chinese;
    ASSERT_TRUE(chinese.load(QStringLiteral(OXU_TEST_LANG_DIR "/oxu_ZH.qm")));
    QCoreApplication::installTranslator(&chinese);
    QCoreApplication::processEvents();
    const QString shown = row.stateLabel()->text();
    // Looks up a second text in the same catalogue. If it came back in English, the loaded file
    // would lack the forwarding texts.
    const QString prompt = QCoreApplication::translate("MiniDialPanel", "Please input forward password.");
    QCoreApplication::removeTranslator(&chinese);
    QCoreApplication::processEvents();
    // Checked after the translator is gone: the row has to return to English by itself, without a
    // new SetState.
    EXPECT_EQ(row.stateLabel()->text(), QStringLiteral("Start forwarding..."));
    EXPECT_NE(shown, QStringLiteral("Start forwarding..."));
    EXPECT_FALSE(shown.isEmpty());
    EXPECT_NE(prompt, QStringLiteral("Please input forward password."));
}

} // namespace
