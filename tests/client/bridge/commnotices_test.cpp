/*
 * Exercises the notices shown to the user: the shared message box, the broadcast window and the
 * sound hook. The widgets are real, so the tests look at their state after each call.
 */
#include "client/bridge/commnotices.h"

#include "client/shell/widgets/messagewindow.h"

#include <QApplication>
#include <QTextBrowser>

#include <gtest/gtest.h>

namespace {

QTextBrowser* BroadcastWindow()
{
    // Finds the window by type alone, so another top-level QTextBrowser could be returned instead.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* b = qobject_cast<QTextBrowser*>(w))
            return b;
    }
    return nullptr;
}

TEST(CommNoticesTest, MessageUsesTheSharedBoxWithoutEarlierReceivers)
{
    MessageWindow* box = Singleton<MessageWindow>::Instance();
    int earlier = 0;
    QObject::connect(box, &MessageWindow::OKBtnClickedSignal, [&earlier] { ++earlier; });
    // A type other than 0 beforehand proves that ShowMessage resets it.
    box->SetType(1);
    CommNotices notices;
    notices.ShowMessage(QStringLiteral("Network lost"));
    EXPECT_EQ(box->Type(), 0);
    EXPECT_EQ(box->Text(), QStringLiteral("Network lost"));
    // The lambda connected earlier must no longer be attached, so the count stays 0.
    emit box->OKBtnClickedSignal();
    EXPECT_EQ(earlier, 0);
    box->hide();
}

TEST(CommNoticesTest, BroadcastWindowIsReusedAndGoesAtClose)
{
    CommNotices notices;
    notices.ShowBroadcast(QStringLiteral("<b>first</b> <a href=\"http://example.invalid\">x</a>"));
    QTextBrowser* window = BroadcastWindow();
    ASSERT_NE(window, nullptr);
    EXPECT_FALSE(window->openLinks());
    EXPECT_FALSE(window->openExternalLinks());
    notices.ShowBroadcast(QStringLiteral("second"));
    EXPECT_EQ(BroadcastWindow(), window);
    EXPECT_EQ(window->toPlainText(), QStringLiteral("second"));
    notices.CloseBroadcast();
    EXPECT_EQ(BroadcastWindow(), nullptr);
    // Closing again with no window open must do no harm.
    notices.CloseBroadcast();

    QStringList played;
    // The replacement player records the path instead of playing it.
    notices.SetSoundPlayer([&played](const QString& p) { played << p; });
    notices.PlaySound(QStringLiteral("/x/sound/Logined.wav"));
    EXPECT_EQ(played, QStringList{QStringLiteral("/x/sound/Logined.wav")});
}

} // namespace
