/*
 * Checks two modal message boxes that answer through signals. One is a single shared instance that
 * outlives each test, so its connections, type, text and visibility pass from one user to the
 * next, and a caller has to set them all up again before showing it. The other is created where it
 * is needed and adds a check box whose value its owner stores. Showing either box does not wait
 * for an answer, so the tests click its buttons afterwards and count the signals.
 */
#include "tests/client/shell/widgets/widgetevents.h"

#include "client/shell/widgets/abstractbtn.h"
#include "client/shell/widgets/btnlabel.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/configmessagewindow.h"
#include "client/shell/widgets/labelbutton.h"
#include "client/shell/widgets/messagewindow.h"

#include <QCheckBox>
#include <QLabel>
#include <QSettings>
#include <QSignalSpy>
#include <QTranslator>

#include <gtest/gtest.h>

namespace {

// The unnamed namespace keeps this class apart from the one of the same name in the window tests,
// even when both are linked into one program.
class MarkingTranslator : public QTranslator
{
public:
    bool isEmpty() const override { return false; }
    QString translate(const char* context, const char* source, const char* = nullptr, int = -1) const override
    {
        return QStringLiteral("[%1]%2").arg(QLatin1String(context), QString::fromUtf8(source));
    }
};

// A caller of the shared box that follows the protocol.
struct Caller : QObject {
    int confirmed = 0;
    // The order matters: old OK handlers go first, then the caller's own is connected, then type
    // and text are set, and the box is shown last. Without the first step, an OK for this question
    // would also run the handler of whoever asked before.
    void Ask(int type, const QString& text, bool wantsAnswer)
    {
        MessageWindow* box = Singleton<MessageWindow>::Instance();
        // With no receiver and no slot given, this drops every connection to the OK signal.
        // Connections to the Cancel signal are left in place.
        QObject::disconnect(box, &MessageWindow::OKBtnClickedSignal, nullptr, nullptr);
        if (wantsAnswer)
            QObject::connect(box, &MessageWindow::OKBtnClickedSignal, this, [this] { ++confirmed; });
        box->SetType(type);
        box->SetText(text);
        box->ShowMessage();
    }
};

QLabel* TextLabel(QWidget* box)
{
    return box->findChild<QLabel*>(QStringLiteral("textLabel"));
}

void ClickTitleClose(QWidget* box)
{
    auto* close = box->findChild<AbstractBtn*>(QStringLiteral("closeBtn"));
    testinput::Mouse(close, QEvent::MouseButtonPress, {5, 5});
    testinput::Mouse(close, QEvent::MouseButtonRelease, {5, 5});
}

// Clicks with the left button unless another is given. The release passes NoButton as the held
// state, because nothing is down any more once the button is up.
void LeftClick(QWidget* w, Qt::MouseButton button = Qt::LeftButton)
{
    testinput::Mouse(w, QEvent::MouseButtonPress, {5, 5}, button);
    testinput::Mouse(w, QEvent::MouseButtonRelease, {5, 5}, button, Qt::NoButton);
}

} // namespace

TEST(MessageWindow, OneSharedModalBox)
{
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    EXPECT_EQ(box, Singleton<MessageWindow>::Instance());
    EXPECT_EQ(box->parentWidget(), nullptr);
    EXPECT_EQ(box->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(box->size(), QSize(300, 200));
    // Qt keeps the opacity in steps of 1/255, so 0.9 may read back as about 0.898 and an exact
    // comparison would fail.
    EXPECT_NEAR(box->windowOpacity(), 0.9, 0.01);
    EXPECT_FALSE(box->IsResizable());
    EXPECT_TRUE(box->windowFlags() & Qt::FramelessWindowHint);
}

TEST(MessageWindow, TwoCallersInARowDoNotShareAnswers)
{
    Caller first, second;
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    first.Ask(1, QStringLiteral("Delete the contact?"), true);
    // ShowMessage returned at once with the box up.
    EXPECT_TRUE(box->isVisible());
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Confirmation"));
    // Type 1 is a question with a Cancel button. Type 0, used next, hides that button again and
    // changes the title, since the box still carries the look of the last question.
    EXPECT_FALSE(box->CancelButton()->isHidden());
    box->OKButton()->click();
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(first.confirmed, 1);

    second.Ask(0, QStringLiteral("Saved."), false);
    EXPECT_EQ(box->windowTitle(), QStringLiteral("Information"));
    EXPECT_TRUE(box->CancelButton()->isHidden());
    EXPECT_EQ(TextLabel(box)->text(), QStringLiteral("Saved."));
    box->OKButton()->click();
    EXPECT_EQ(first.confirmed, 1); // the first caller's slot is gone

    second.Ask(1, QStringLiteral("Clear the history?"), true);
    box->OKButton()->click();
    EXPECT_EQ(first.confirmed, 1);
    EXPECT_EQ(second.confirmed, 1);
}

TEST(MessageWindow, EnterOnAFreshQuestionAnswersCancel)
{
    Caller caller;
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    // Ask clears only the OK connections, so this spy keeps counting although it is attached
    // before the question is asked.
    QSignalSpy cancelled(box, &MessageWindow::CancelBtnClickedSignal);
    caller.Ask(1, QStringLiteral("Quit?"), true);
    QApplication::setActiveWindow(box);
    // An assertion, because the key press below goes to whatever has the focus. With Cancel
    // focused, Enter cannot confirm a question by accident.
    ASSERT_EQ(box->focusWidget(), box->CancelButton());
    testinput::Key(box->focusWidget(), QEvent::KeyPress, Qt::Key_Return);
    EXPECT_EQ(cancelled.count(), 1);
    EXPECT_EQ(caller.confirmed, 0);
    EXPECT_FALSE(box->isVisible());
}

TEST(MessageWindow, TitleCloseDismissesWithoutSignals)
{
    Caller caller;
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    QSignalSpy ok(box, &MessageWindow::OKBtnClickedSignal);
    QSignalSpy cancel(box, &MessageWindow::CancelBtnClickedSignal);
    caller.Ask(1, QStringLiteral("Really?"), true);
    ClickTitleClose(box);
    EXPECT_FALSE(box->isVisible());
    EXPECT_EQ(ok.count(), 0);
    // Closing from the title bar is not reported as a Cancel, so a caller must not wait for that
    // signal to learn that the box is gone.
    EXPECT_EQ(cancel.count(), 0);
}

TEST(MessageWindow, LanguageChangeKeepsTheCallersText)
{
    Caller caller;
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    caller.Ask(1, QStringLiteral("Already translated"), false);
    MarkingTranslator translator;
    ASSERT_TRUE(QCoreApplication::installTranslator(&translator));
    QCoreApplication::processEvents();
    EXPECT_EQ(box->OKButton()->text(), QStringLiteral("[MessageWindow]OK"));
    EXPECT_EQ(box->CancelButton()->text(), QStringLiteral("[MessageWindow]Cancel"));
    EXPECT_EQ(box->windowTitle(), QStringLiteral("[MessageWindow]Confirmation"));
    EXPECT_EQ(box->findChild<AbstractBtn*>(QStringLiteral("closeBtn"))->toolTip(), QStringLiteral("[MessageWindow]Close"));
    // The caller hands over finished text, which the box keeps as it is. Its own texts are looked
    // up again, with the title still following type 1.
    EXPECT_EQ(TextLabel(box)->text(), QStringLiteral("Already translated"));
    QCoreApplication::removeTranslator(&translator);
    QCoreApplication::processEvents();
    EXPECT_EQ(box->OKButton()->text(), QStringLiteral("OK"));
    // The shared box outlives this test, so it would otherwise stay up, modal, for the tests that
    // follow.
    box->hide();
}

TEST(ConfigMessageWindow, DoNotAskAgainIsStoredByTheOwner)
{
    QSettings settings(QStringLiteral("OXU"), QStringLiteral("GlobalSettings"));
    // Starts from 0, so that a 2 found later must come from the check box.
    settings.setValue(QStringLiteral("QuitMsg"), 0);

    // The owner wires the box as the main window does for quitting.
    ConfigMessageWindow box;
    int quits = 0;
    QObject::connect(&box, &ConfigMessageWindow::OKBtnClickedSignal, [&] { ++quits; });
    QObject::connect(&box, &ConfigMessageWindow::CheckConfig, [&](int value) {
        QSettings(QStringLiteral("OXU"), QStringLiteral("GlobalSettings")).setValue(QStringLiteral("QuitMsg"), value);
    });
    QSignalSpy config(&box, &ConfigMessageWindow::CheckConfig);
    QSignalSpy cancel(&box, &ConfigMessageWindow::CancelBtnClickedSignal);
    EXPECT_EQ(box.windowTitle(), QStringLiteral("Confirmation"));
    EXPECT_EQ(box.windowModality(), Qt::ApplicationModal);
    box.SetText(QStringLiteral("Quit the program?"));
    box.show();

    box.CheckBox()->setChecked(true);
    ASSERT_EQ(config.count(), 1);
    // The value is that of Qt::Checked, which is 2, and not a plain 1 for true.
    EXPECT_EQ(config.at(0).at(0).toInt(), 2);
    settings.sync();
    EXPECT_EQ(settings.value(QStringLiteral("QuitMsg")).toInt(), 2); // before any answer

    // The choice was stored on ticking, so cancelling does not undo it: no second CheckConfig
    // follows, and the setting still reads 2 at the end.
    LeftClick(box.CancelButton());
    EXPECT_EQ(cancel.count(), 1);
    EXPECT_FALSE(box.isVisible());
    EXPECT_EQ(quits, 0);

    box.show();
    box.CheckBox()->setChecked(false); // un-ticking takes nothing back
    EXPECT_EQ(config.count(), 1);
    LeftClick(box.OKButton(), Qt::RightButton);
    EXPECT_TRUE(box.isVisible());
    LeftClick(box.OKButton());
    EXPECT_EQ(quits, 1);
    EXPECT_FALSE(box.isVisible());
    settings.sync();
    EXPECT_EQ(settings.value(QStringLiteral("QuitMsg")).toInt(), 2);
}

TEST(ConfigMessageWindow, ButtonsShareOneWidthAndTitleCloseIsSilent)
{
    ConfigMessageWindow box;
    // The texts differ in length, so the common width has to come from the wider one.
    EXPECT_EQ(box.OKButton()->width(), box.CancelButton()->width());
    EXPECT_EQ(box.OKButton()->TextLabel()->text(), QStringLiteral("    OK    "));
    EXPECT_EQ(box.CancelButton()->TextLabel()->text(), QStringLiteral("    Cancel    "));
    EXPECT_EQ(box.OKButton()->height(), 20);
    EXPECT_EQ(box.size(), QSize(300, 200));
    box.show();
    // Lets the layout settle, as the label position is read next.
    QCoreApplication::processEvents();
    // The narrower text sits centred in its button.
    const int okText = box.OKButton()->GetTextWidth();
    // Each half is rounded down by itself. A width of 60 and a text of 41 give 30 - 20 = 10, where
    // halving the difference of 19 would give 9.
    EXPECT_EQ(box.OKButton()->TextLabel()->x(), box.OKButton()->width() / 2 - okText / 2);

    QSignalSpy ok(&box, &ConfigMessageWindow::OKBtnClickedSignal);
    QSignalSpy cancel(&box, &ConfigMessageWindow::CancelBtnClickedSignal);
    ClickTitleClose(&box);
    EXPECT_FALSE(box.isVisible());
    // Counts cannot be negative, so a sum of zero means that neither signal was sent.
    EXPECT_EQ(ok.count() + cancel.count(), 0);
}
