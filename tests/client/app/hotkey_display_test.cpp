// The read-message hot key on a real X display: a custom key chosen on the
// settings window's Hotkeys page and saved reaches the main window when
// pressed (xdotool), with Num Lock off and on. Run by hotkey_display.sh
// inside its own Xvfb.
#include "tests/client/app/apptestsupport.h"

#include "client/app/globalhotkey.h"
#include "client/settings/pagehotkeys.h"
#include "client/settings/settingswnd.h"
#include "client/shell/pentagon.h"
#include "client/shell/widgets/commonbutton.h"
#include "client/shell/widgets/hotkeylineedit.h"

#include <QButtonGroup>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QSignalSpy>
#include <QTest>

#include <xcb/xcb.h>

namespace {

bool Xdotool(const QStringList& args)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), args);
    return tool.waitForFinished(5000) && tool.exitStatus() == QProcess::NormalExit && tool.exitCode() == 0;
}

template <typename Done>
bool WaitFor(Done done, int ms = 3000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done() && timer.elapsed() < ms)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

// The Num Lock state as the X server keeps it (Mod2 of the pointer's mask).
bool NumLockOn()
{
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    xcb_query_pointer_reply_t* reply =
        xcb_query_pointer_reply(connection, xcb_query_pointer(connection, screen->root), nullptr);
    const bool on = reply && (reply->mask & XCB_MOD_MASK_2);
    std::free(reply);
    return on;
}

class HotkeyDisplayTest : public MainFrameTest
{
};

TEST_F(HotkeyDisplayTest, ACustomKeySavedOnThePageReachesTheMainWindow)
{
    ASSERT_EQ(QGuiApplication::platformName(), QStringLiteral("xcb")) << "needs an X display";
    ASSERT_TRUE(Xdotool({QStringLiteral("getdisplaygeometry")})) << "xdotool does not answer";
    SignIn(QStringLiteral("alice"), QStringLiteral("Alice"));
    frame->show();
    GlobalHotkey* hotkey = probe().hotkey();
    ASSERT_TRUE(hotkey->HasBackend());
    ASSERT_TRUE(hotkey->IsRegistered(MainFrame::kHotkeyId)) << "Ctrl+Alt+X is not grabbed";

    // Choose Ctrl+Shift+R on the Hotkeys page and save.
    frame->slot_OpenSettingDlg(SettingsWnd::Hotkeys);
    SettingsWnd* settings = probe().settingsWnd();
    ASSERT_NE(settings, nullptr);
    PageHotkeys* page = settings->pageHotkeys();
    page->readMsgGroup()->button(1)->click();
    QTest::keyClick(page->hotkeyEdit(), Qt::Key_R, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_EQ(page->hotkeyEdit()->text(), QStringLiteral("Ctrl+Shift+R"));
    settings->saveButton()->click();
    QCoreApplication::processEvents();
    ASSERT_TRUE(hotkey->IsRegistered(MainFrame::kHotkeyId));

    QSignalSpy pressed(hotkey, &GlobalHotkey::activated);
    for (bool numLock : {false, true, false}) {
        SCOPED_TRACE(numLock ? "Num Lock on" : "Num Lock off");
        if (NumLockOn() != numLock) {
            ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("Num_Lock")}));
        }
        ASSERT_TRUE(WaitFor([&] { return NumLockOn() == numLock; })) << "Num Lock did not change";
        frame->hide();
        QCoreApplication::processEvents();
        const int before = pressed.count();
        // The old key no longer reaches the window.
        ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+alt+x")}));
        WaitFor([] { return false; }, 300);
        EXPECT_EQ(pressed.count(), before);
        EXPECT_FALSE(frame->isVisible());
        // The new one does: the main window is shown again.
        ASSERT_TRUE(Xdotool({QStringLiteral("key"), QStringLiteral("ctrl+shift+r")}));
        EXPECT_TRUE(WaitFor([&] { return frame->isVisible(); })) << "the window did not come back";
        EXPECT_EQ(pressed.count(), before + 1);
    }
    // The stored key is the page's.
    EXPECT_EQ(Pentagon::GetGlobalSettings()->GetValue(QStringLiteral("alice/CustomReadMsgHotkeyFlag")).toInt(), 6);
    EXPECT_EQ(Pentagon::GetGlobalSettings()->GetValue(QStringLiteral("alice/CustomReadMsgHotkeyKey")).toInt(),
              int(Qt::Key_R));
}

} // namespace
